// What saves cut short by a kill leave beside the program's files, and its
// removal at the next start.
//
// A save writes its new content into a temporary file and renames that over
// the file (savetemporary.h): killed between the two, it leaves the
// temporary, ".<name>.quorvella-save-<pid>-XXXXXX", beside the file. Only
// such a file is ever removed, and only when all of this holds: its whole
// name carries the mark, for a file the program saves in that folder; it
// is a regular file of this user with no other name; the process that wrote
// it has ended; and no process holds it open (a copy of the program still
// saving holds its temporary until the rename). Where that last cannot be
// told (no /proc, a process of this user whose files cannot be looked at),
// it stays. Anything else in the folder is the user's and is never touched,
// whatever its name.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace platform {

// Removes from `folder` the leftovers of saves of the files `savedHere`
// accepts (by name). The paths removed; nothing in a folder that is
// refused (ownfolder.h).
QStringList RemoveSaveLeftovers(const QString& folder, const std::function<bool(const QString& name)>& savedHere);

} // namespace platform
