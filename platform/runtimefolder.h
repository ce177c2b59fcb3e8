// The user's private folder for the files of a running program (the
// single-instance socket, the copies of CD sheets), and who is at the other
// end of a local socket.
//
// The folder is $XDG_RUNTIME_DIR when that is a folder of this user that
// nobody else may enter; otherwise "runtime-<user>" in the temporary folder,
// made with mode 0700 and taken only when it is this user's and private. A
// folder that another user made, or that others may enter, is never used:
// whoever holds it could take the socket or swap the files.
#pragma once

#include <QString>

namespace platform {

// The private folder, made when needed; "" when no private folder can be
// had (the fallback is held by someone else). Says so on standard error
// the first time it finds the fallback unusable.
QString PrivateRuntimeFolder();

// True when path is a folder (not a link to one) owned by this user, with
// no access for group or others.
bool IsPrivateFolder(const QString& path);

// The user id of the process at the other end of a connected local socket;
// -1 when it cannot be told.
long long PeerUid(long long socketDescriptor);

// True when the other end of a connected local socket runs as this user.
bool PeerIsThisUser(long long socketDescriptor);

} // namespace platform
