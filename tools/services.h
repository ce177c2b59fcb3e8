// Where the program's web services live. Host and port come from the
// settings (section "网络服务"), so a site can point them elsewhere; the
// defaults are the services' public addresses.
#pragma once

#include <QString>

namespace tools {

inline const QString ServicesSection = QStringLiteral("网络服务");

// "http://host" or "http://host:port" of the web search service (MP3 and
// lyrics searches): keys SearchHost and SearchPort. A host given as
// "https://host" gives "https://host" (port 443 unless the port key says
// otherwise).
QString WebSearchServiceBase();
// The same for the update service (channel lists, tips, version file):
// keys UpdateHost and UpdatePort.
QString UpdateServiceBase();

} // namespace tools
