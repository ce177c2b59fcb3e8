#include "platform/wholefile.h"
#include "platform/reasons.h"
#include "platform/savefailure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Bytes asked of the system at a time.
constexpr qint64 ChunkBytes = 1 << 20;

// Files refused as too large and already reported: each is told once, until
// it is set aside (a new one of that name is told again).
QSet<QString>& toldTooLarge()
{
    static QSet<QString> s;
    return s;
}

QString keyOf(const QString& path) { return QFileInfo(path).absoluteFilePath(); }

void refuse(const QString& path)
{
    if (toldTooLarge().contains(keyOf(path))) return;
    toldTooLarge().insert(keyOf(path));
    ReportFileNotice(TooLargeText(path));
}

QString noRegularFile() { return ReasonText(QStringLiteral("not a regular file")); }

// Renames from to to unless to exists. 0, or the error number.
int renameNoReplace(const QByteArray& from, const QByteArray& to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // A file system without that kind of rename: a second name, then the first one goes.
    if (::link(from.constData(), to.constData()) != 0) {
        if (errno == EEXIST) return EEXIST;
        if (errno != EPERM && errno != EOPNOTSUPP) return errno;
        // Nor links: look, then rename.
        struct stat st {};
        if (::lstat(to.constData(), &st) == 0) return EEXIST;
        return ::rename(from.constData(), to.constData()) == 0 ? 0 : errno;
    }
    return ::unlink(from.constData()) == 0 ? 0 : errno;
}

} // namespace

QString TooLargeText(const QString& path)
{
    return QStringLiteral("文件“") + QDir::toNativeSeparators(path) +
           QStringLiteral("”超过 %1 MB，没有读取").arg(WholeFileLimit >> 20);
}

QString SetAsideText(const QString& path, const QString& newName)
{
    return QStringLiteral("文件“") + QDir::toNativeSeparators(path) +
           QStringLiteral("”超过 %1 MB，已改名为“").arg(WholeFileLimit >> 20) + newName + QStringLiteral("”保留");
}

QString TooLargeToSaveText() { return QStringLiteral("内容超过 %1 MB，原文件保留").arg(WholeFileLimit >> 20); }

WholeFile ReadWholeFile(const QString& path, QByteArray* bytes, QString* why)
{
    bytes->clear();
    if (why) why->clear();
    if (path.isEmpty()) return WholeFile::Missing;
    // Not blocking: opening a pipe would wait for a writer.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        const int e = errno;
        if (e == ENOENT || e == ENOTDIR) return WholeFile::Missing;
        if (why) *why = SystemReason(e);
        return WholeFile::Unreadable;
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        if (why) *why = SystemReason(errno);
        return WholeFile::Unreadable;
    }
    if (!S_ISREG(st.st_mode)) {
        if (why) *why = noRegularFile();
        return WholeFile::Unreadable;
    }
    if (st.st_size > WholeFileLimit) {
        refuse(path);
        if (why) *why = TooLargeText(path);
        return WholeFile::TooLarge;
    }
    // The size is a hint only: a file may grow while it is read, and some
    // (those of /proc) say 0 and have lines all the same.
    QByteArray out;
    const qint64 hint = st.st_size;
    out.reserve(static_cast<qsizetype>(hint) + 1);
    for (;;) {
        const qint64 room = WholeFileLimit + 1 - out.size();
        if (room <= 0) break;
        const qsizetype at = out.size();
        // Up to the size the file gave (and one byte to see its end), then
        // growing steps for a file that goes on: a small file never asks
        // for a large buffer.
        const qint64 want = std::min(room, at < hint ? hint - at + 1 : std::clamp<qint64>(at, 4096, ChunkBytes));
        out.resize(at + static_cast<qsizetype>(want));
        const ssize_t n = ::read(fd, out.data() + at, static_cast<size_t>(want));
        if (n < 0) {
            out.resize(at);
            if (errno == EINTR) continue;
            if (why) *why = SystemReason(errno);
            return WholeFile::Unreadable;
        }
        out.resize(at + n);
        if (n == 0) break;
    }
    if (out.size() > WholeFileLimit) {
        refuse(path);
        if (why) *why = TooLargeText(path);
        return WholeFile::TooLarge;
    }
    *bytes = std::move(out);
    return WholeFile::Read;
}

bool IsTooLargeToRead(const QString& path)
{
    struct stat st {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0) return false;
    return S_ISREG(st.st_mode) && st.st_size > WholeFileLimit;
}

bool IsNoRegularFile(const QString& path)
{
    struct stat st {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0) return false;
    return !S_ISREG(st.st_mode);
}

bool SetAsideTooLarge(const QString& path, QString* why)
{
    if (why) why->clear();
    if (!IsTooLargeToRead(path)) return true;
    const QByteArray from = QFile::encodeName(path);
    const QString name = QFileInfo(path).fileName();
    const QString folder = QFileInfo(path).absolutePath();
    // Earlier copies stay: the first free name is taken.
    for (int n = 1; n <= 1000; ++n) {
        const QString newName = name + QStringLiteral(".toolarge") + (n > 1 ? QString::number(n) : QString());
        const int e = renameNoReplace(from, QFile::encodeName(folder + u'/' + newName));
        if (e == EEXIST) continue;
        if (e != 0) {
            if (why) *why = QStringLiteral("无法将过大的原文件改名保留：") + SystemReason(e);
            return false;
        }
        toldTooLarge().remove(keyOf(path));
        ReportFileNotice(SetAsideText(path, newName));
        return true;
    }
    if (why) *why = QStringLiteral("无法将过大的原文件改名保留：已有太多同名的副本");
    return false;
}

} // namespace platform
