// The user's home, and the folders the program may write in.
//
// Without HOME (a service, a cron job, "env -i") the home is the one the
// password database gives the user; the process start puts it into HOME,
// so every part of the program and the libraries it loads find the same
// home. A folder the program keeps its files in (the configuration folder,
// the program folder) must be the user's: one that another user owns, or
// that lies inside such a folder or is reached through a link another user
// owns, is refused. Nothing is written there, and the user is told.
// Folders of root (/, /home, /tmp) do not count as another user's, nor,
// inside a user namespace (a sandbox), those of owners it does not map.
#pragma once

#include <QString>

namespace platform {

// $HOME when it is set and not empty, else the user's home in the password
// database; "" when neither names one.
QString HomeFolder();

// Puts the password database's home into HOME when HOME is unset or empty.
// Called first thing by the program's executables, before any thread runs.
void SettleHomeFolder();

// Why the program must not keep files in `folder` ("" when it may): the
// folder, a folder above it, or a link on the way to it belongs to another
// user (neither this user nor root). Parts that do not exist yet are
// passed over: they would be made by this user.
QString ForeignFolderReason(const QString& folder);

// Makes `folder` (and what is missing above it) unless it is refused. False,
// with the reason in `why`, when it is refused or cannot be made.
bool MakeOwnFolder(const QString& folder, QString* why = nullptr);

} // namespace platform
