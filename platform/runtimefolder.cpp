/*
 * Finds a folder for a running program's files that only this user can reach, and tells who is at
 * the other end of a local socket. Candidate folders are checked by problemOf, which uses lstat so
 * that a symbolic link is not followed. PeerUid reads the socket's SO_PEERCRED credentials, and
 * PeerIsThisUser compares them with the effective user id.
 */
#include "platform/runtimefolder.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Without a password entry or a name in it, the numeric id keeps the fallback folder's name unique
// to this user.
QString userName()
{
    const uid_t uid = ::geteuid();
    if (const passwd* pw = ::getpwuid(uid); pw && pw->pw_name && *pw->pw_name)
        return QFile::decodeName(pw->pw_name);
    return QString::number(uid);
}

// Tells once per folder why it is not taken.
void sayRefused(const QString& path, const QString& why)
{
    // The set lasts for the whole process, so each folder is reported once however often it is
    // asked for.
    static QSet<QString> told;
    if (told.contains(path)) return;
    told.insert(path);
    std::fprintf(stderr, "quorvella: %s is not a private folder of this user (%s); it is not used\n",
                 QFile::encodeName(path).constData(), why.toLocal8Bit().constData());
}

// Why path is not a private folder of this user; "" when it is.
QString problemOf(const QString& path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return QString::fromLocal8Bit(std::strerror(errno));
    if (!S_ISDIR(st.st_mode)) return QStringLiteral("not a folder");
    if (st.st_uid != ::geteuid()) return QStringLiteral("owned by user %1").arg(st.st_uid);
    // Any permission bit for group or others refuses the folder; the mode is shown as four octal
    // digits, for example "mode 0755".
    if ((st.st_mode & 077) != 0) return QStringLiteral("mode %1").arg(st.st_mode & 07777, 4, 8, QLatin1Char('0'));
    return {};
}

} // namespace

bool IsPrivateFolder(const QString& path) { return !path.isEmpty() && problemOf(path).isEmpty(); }

QString PrivateRuntimeFolder()
{
    const QString given = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (IsPrivateFolder(given)) return given;

    const QString fallback = QDir::tempPath() + QStringLiteral("/runtime-") + userName();
    // Made here with the right mode, or found: then it must be ours and private.
    if (::mkdir(QFile::encodeName(fallback).constData(), 0700) == 0 || errno == EEXIST) {
        const QString problem = problemOf(fallback);
        if (problem.isEmpty()) return fallback;
        sayRefused(fallback, problem);
        return {};
    }
    sayRefused(fallback, QString::fromLocal8Bit(std::strerror(errno)));
    return {};
}

long long PeerUid(long long socketDescriptor)
{
    if (socketDescriptor < 0) return -1;
    ucred cred {};
    socklen_t len = sizeof cred;
    // A reply shorter than the structure counts as failure.
    if (::getsockopt(static_cast<int>(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 ||
        len != sizeof cred)
        return -1;
    return cred.uid;
}

bool PeerIsThisUser(long long socketDescriptor)
{
    return PeerUid(socketDescriptor) == static_cast<long long>(::geteuid());
}

} // namespace platform
