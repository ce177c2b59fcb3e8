// Where the program's maker can be reached: the web site (home page, feature
// and support pages, downloads) and the mail address.
#pragma once

#include <QString>

namespace core {

inline constexpr char MakerHost[] = "www.brontavel.example";
inline const QString MakerSite = QStringLiteral("http://") + QLatin1String(MakerHost);
inline const QString MakerMail = QStringLiteral("quorvella@brontavel.example");
// Further addresses of the maker that suggestion mails go to (cc and bcc).
inline const QString MakerMailCc = QStringLiteral("support@brontavel.example");
inline const QString MakerMailBcc = QStringLiteral("archive@brontavel.example");

} // namespace core
