// Where the program's web services live. Host and port come from the
// settings (core/settingkeys.h), so a site can point them at its own
// servers. Until then both services default to the maker's placeholder host
// (core/makerinfo.h), which no network answers: the program then says that
// the network may be at fault, and touches no third party's host.
#pragma once

#include <QString>

namespace tools {

// "http://host" or "http://host:port" of the web search service (MP3 and
// lyrics searches): keys SearchHost and SearchPort. A host given as
// "https://host" gives "https://host" (port 443 unless the port key says
// otherwise).
QString WebSearchServiceBase();
// The same for the update service (channel lists, tips, version file):
// keys UpdateHost and UpdatePort.
QString UpdateServiceBase();

// What the user is told when a service cannot be reached.
inline const QString NetworkTroubleText = QStringLiteral("网络连接可能有问题！请重试！");

} // namespace tools
