#include "platform/ownfolder.h"
#include "platform/reasons.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

QByteArray passwordDatabaseHome()
{
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    if (size <= 0) size = 16384;
    std::vector<char> buffer(static_cast<size_t>(size));
    passwd entry {};
    passwd* found = nullptr;
    while (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE && buffer.size() < (1u << 20))
        buffer.resize(buffer.size() * 2);
    if (!found || !found->pw_dir || found->pw_dir[0] != '/') return {};
    return QByteArray(found->pw_dir);
}

// The owner a file shows inside a user namespace (a sandbox) when its real
// owner is not mapped there, root above all; none outside one, where that
// number is a user like any other.
uid_t unmappedOwner()
{
    static const uid_t shown = [] {
        QFile map(QStringLiteral("/proc/self/uid_map"));
        if (!map.open(QIODevice::ReadOnly) || map.readAll().simplified() == "0 0 4294967295") return uid_t(-1);
        QFile overflow(QStringLiteral("/proc/sys/kernel/overflowuid"));
        bool ok = false;
        const uint id = overflow.open(QIODevice::ReadOnly) ? overflow.readAll().trimmed().toUInt(&ok) : 0;
        return ok ? uid_t(id) : uid_t(65534);
    }();
    return shown;
}

// Owned by neither this user nor root.
bool anotherUsers(uid_t owner) { return owner != ::geteuid() && owner != 0 && owner != unmappedOwner(); }

QString refusal(const QByteArray& path)
{
    return ReasonText(QStringLiteral("folder “%1” belongs to another user")).arg(QFile::decodeName(path));
}

// The first part of `path` (itself, then each folder above it) that lstat
// finds another user's, following nothing; "" when none.
QString foreignOnTheWay(QByteArray path)
{
    while (!path.isEmpty()) {
        struct stat st {};
        if (::lstat(path.constData(), &st) == 0 && anotherUsers(st.st_uid)) return refusal(path);
        const qsizetype slash = path.lastIndexOf('/');
        path.truncate(slash <= 0 ? 0 : slash);
    }
    return {};
}

} // namespace

QString HomeFolder()
{
    const QByteArray home = qgetenv("HOME");
    if (!home.isEmpty()) return QFile::decodeName(home);
    return QFile::decodeName(passwordDatabaseHome());
}

void SettleHomeFolder()
{
    const char* home = std::getenv("HOME");
    if (home && *home) return;
    const QByteArray found = passwordDatabaseHome();
    if (!found.isEmpty()) ::setenv("HOME", found.constData(), 1);
}

QString ForeignFolderReason(const QString& folder)
{
    if (folder.isEmpty()) return {};
    const QByteArray given = QFile::encodeName(QDir::cleanPath(QDir(folder).absolutePath()));
    // The folders as named, links included (a link is judged by its owner)...
    QString why = foreignOnTheWay(given);
    if (!why.isEmpty()) return why;
    // ...and the folders the links lead to. Of a path not made yet, its part that is there.
    QByteArray there = given;
    while (!there.isEmpty() && ::access(there.constData(), F_OK) != 0) {
        const qsizetype slash = there.lastIndexOf('/');
        there.truncate(slash <= 0 ? 0 : slash);
    }
    char resolved[PATH_MAX];
    if (!there.isEmpty() && ::realpath(there.constData(), resolved)) return foreignOnTheWay(QByteArray(resolved));
    return {};
}

bool MakeOwnFolder(const QString& folder, QString* why)
{
    QString refused = ForeignFolderReason(folder);
    if (refused.isEmpty() && !QDir().mkpath(folder)) {
        // The toolkit does not say why: the last step again does.
        const int e = ::mkdir(QFile::encodeName(folder).constData(), 0755) == 0 ? 0 : errno;
        refused = e == 0 ? QString() : FileReason(e == EEXIST ? ENOTDIR : e, folder);
    }
    // Made, it is judged again: a link put in the way meanwhile counts too.
    if (refused.isEmpty()) refused = ForeignFolderReason(folder);
    if (why) *why = refused;
    return refused.isEmpty();
}

} // namespace platform
