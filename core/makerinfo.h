// Where the program's maker can be reached: the web site (home page, feature
// and support pages, downloads) and the mail address.
#pragma once

#include <QString>

namespace core {

inline const QString MakerSite = QStringLiteral("http://www.brontavel.example");
inline const QString MakerMail = QStringLiteral("quorvella@brontavel.example");

} // namespace core
