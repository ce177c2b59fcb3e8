// What saves cut short by a kill leave beside the program's files, and its
// removal at the next start.
//
// A save writes its new content into a temporary file and renames that over
// the file (WriteFileAtomic, and the settings): killed between the two, it
// leaves "<name>.XXXXXX" (six letters or digits) beside the file for good,
// holding the whole new content. A settings save killed while it holds its
// lock leaves "<name>.lock". A leftover is removed only when it is stale:
// a temporary file that no process holds open (a save running in another
// copy of the program holds its file open until the rename), a lock whose
// process has ended.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace platform {

// Removes from `folder` the temporary files that saves of the files
// `savedHere` accepts (by name) left; with `locks`, also their stale lock
// files. The paths removed.
QStringList RemoveSaveLeftovers(const QString& folder, const std::function<bool(const QString& name)>& savedHere,
                                bool locks = false);

} // namespace platform
