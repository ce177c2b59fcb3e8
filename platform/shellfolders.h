// The user's folders that the desktop names: the XDG user directories and
// the caches under $XDG_CACHE_HOME.
#pragma once

#include <QString>
#include <QStringList>

namespace platform {

// XDG_DESKTOP_DIR and XDG_DOCUMENTS_DIR as the user's user-dirs.dirs sets
// them ($HOME/Desktop and $HOME/Documents when unset).
QString DesktopFolder();
QString DocumentsFolder();

// $XDG_CACHE_HOME ($HOME/.cache when unset): the local cache of every program.
QString UserCacheFolder();

// The web browsers' caches under UserCacheFolder() that exist, in a fixed
// order (Firefox, Chromium, Chrome, Brave, Edge, Opera, Vivaldi, Epiphany,
// Falkon, Konqueror).
QStringList BrowserCacheFolders();

} // namespace platform
