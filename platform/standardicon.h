// The style's standard icons, looked up when first drawn. Asking the style
// for one reads the desktop's icon theme (its index files, then the icon
// file), which costs the first window several milliseconds for pictures
// that sit in hidden panels; these icons do that work on first paint.
#pragma once

#include <QIcon>
#include <QStyle>

namespace platform {

// The application style's icon `which`, resolved when it is first drawn or
// measured.
QIcon StandardIcon(QStyle::StandardPixmap which);

} // namespace platform
