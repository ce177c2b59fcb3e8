// What the desktop sees of the program's file types, protocols and
// autostart, written under the XDG folders of the user:
//   - the program's desktop entry, $XDG_DATA_HOME/applications/quorvella.desktop,
//     with its Exec line and the MIME types it handles;
//   - the defaults in $XDG_CONFIG_HOME/mimeapps.list ([Default Applications]),
//     for the MIME types of file extensions and x-scheme-handler/<protocol>;
//   - a shared-mime-info package, $XDG_DATA_HOME/mime/packages/quorvella.xml,
//     defining a type for every extension the desktop does not know, after
//     which update-mime-database refreshes $XDG_DATA_HOME/mime;
//   - autostart entries in $XDG_CONFIG_HOME/autostart.
// Files are rewritten only when their content changes, and atomically.
#pragma once

#include <QString>
#include <QStringList>

namespace platform {

// The XDG base folders ($XDG_DATA_HOME, $XDG_CONFIG_HOME, with their defaults).
QString XdgDataHome();
QString XdgConfigHome();

// File name (desktop file id) of the program's desktop entry.
QString DesktopEntryId();
QString DesktopEntryPath();
QString MimeAppsListPath();
QString MimePackagePath();
QString AutostartEntryPath(const QString& fileName);

// One argument of an Exec line: quoted when it holds a blank or another
// reserved character, with the escapes the desktop entry format asks for.
QString DesktopExecArgument(const QString& arg);

// True when `typed` can name a file extension: not empty once one leading
// dot is taken off, and free of path and list separators, blanks, control
// characters and wildcards.
bool IsAcceptableExtension(const QString& typed);

// The MIME types the desktop gives files with this extension (with or
// without its dot). When it knows none, the program's own type for it
// ("application/x-quorvella-<ext>") and *ownType = true.
QStringList MimeTypesForExtension(const QString& extension, bool* ownType = nullptr);

// Makes the program at exePath the desktop's handler of files with the
// given extensions and of addresses with the given protocols: the desktop
// entry (its Exec pointing at exePath, its MimeType growing by the new
// types), the mimeapps.list defaults, and the MIME package for unknown
// extensions. Extensions that IsAcceptableExtension refuses are skipped.
// True when every file was written.
bool RegisterDesktopHandlers(const QString& exePath, const QStringList& extensions, const QStringList& protocols);

// Writes or removes an autostart entry that runs exePath with args at log-in.
bool WriteAutostartEntry(const QString& fileName, const QString& exePath, const QStringList& args = {});
bool RemoveAutostartEntry(const QString& fileName);

} // namespace platform
