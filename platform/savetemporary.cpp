#include "platform/savetemporary.h"
#include "platform/reasons.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// The process's umask, read without changing it (a second thread may be
// making files meanwhile); the usual one where the system does not say.
mode_t processUmask()
{
    static const mode_t mask = [] {
        mode_t m = 022;
        if (FILE* f = std::fopen("/proc/self/status", "re")) {
            char line[128];
            unsigned value = 0;
            while (std::fgets(line, sizeof line, f))
                if (std::sscanf(line, "Umask: %o", &value) == 1) {
                    m = static_cast<mode_t>(value & 0777);
                    break;
                }
            std::fclose(f);
        }
        return m;
    }();
    return mask;
}

// A file that is a link stands for the file it leads to (as far as links go).
QString finalFile(const QString& file)
{
    QFileInfo fi(file);
    for (int depth = 0; depth < 40 && fi.isSymLink(); ++depth) fi.setFile(fi.symLinkTarget());
    return fi.isSymLink() ? QFileInfo(file).absoluteFilePath() : fi.absoluteFilePath();
}

// The bytes of a name cut to at most `bytes`, never inside a character.
QByteArray cutName(const QByteArray& name, qsizetype bytes)
{
    if (name.size() <= bytes) return name;
    qsizetype end = bytes;
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
    return name.left(end);
}

} // namespace

bool ParseSaveTemporaryName(const QString& name, QString* target, pid_t* writer)
{
    // "." + name + mark + digits + "-" + six letters or digits, nothing else.
    const qsizetype mark = name.lastIndexOf(QLatin1String(kSaveTemporaryMark));
    if (!name.startsWith(u'.') || mark <= 1) return false;
    const QString tail = name.mid(mark + qsizetype(sizeof kSaveTemporaryMark) - 1);
    const qsizetype dash = tail.indexOf(u'-');
    if (dash < 1 || dash > 9 || tail.size() != dash + 7) return false;
    for (qsizetype i = 0; i < tail.size(); ++i) {
        const char16_t c = tail[i].unicode();
        const bool digit = c >= '0' && c <= '9';
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (i < dash ? !digit : i == dash ? c != '-' : !(digit || letter)) return false;
    }
    const long pid = tail.left(dash).toLong();
    if (pid <= 0) return false;
    if (target) *target = name.mid(1, mark - 1);
    if (writer) *writer = static_cast<pid_t>(pid);
    return true;
}

SaveTemporary::SaveTemporary(const QString& file) : target_(finalFile(file)) {}

SaveTemporary::~SaveTemporary() { discard(); }

bool SaveTemporary::fail(int error, QString* why)
{
    if (why) *why = FileReason(error, target_);
    discard();
    return false;
}

bool SaveTemporary::open(QString* why)
{
    discard();
    const QFileInfo fi(target_);
    // Any folder the user may write in takes a save (a list saved into a
    // shared folder, say): the temporary is a new file of a name nobody can
    // make ready in advance. The program's own folders are judged where they
    // are chosen (ownfolder.h).
    const QString folder = fi.absolutePath();
    const QByteArray file = QFile::encodeName(target_);
    struct stat st {};
    if (::stat(file.constData(), &st) == 0) {
        // A folder is never replaced, nor a file the user may not write.
        if (S_ISDIR(st.st_mode)) return fail(EISDIR, why);
        if (::faccessat(AT_FDCWD, file.constData(), W_OK, AT_EACCESS) != 0 && errno == EACCES) return fail(EACCES, why);
    }
    const QByteArray lead = QFile::encodeName(folder) + "/.";
    const QByteArray tail = kSaveTemporaryMark + QByteArray::number(::getpid()) + "-XXXXXX";
    // A name too long for the folder's entries is cut: the mark is what counts.
    const QByteArray name = cutName(QFile::encodeName(fi.fileName()), NAME_MAX - 1 - tail.size());
    QByteArray templ = lead + name + tail;
    fd_ = ::mkostemp(templ.data(), O_CLOEXEC | O_NOFOLLOW);
    if (fd_ < 0) return fail(errno, why);
    path_ = QFile::decodeName(templ);
    return true;
}

bool SaveTemporary::write(const QByteArray& bytes, QString* why)
{
    if (fd_ < 0) return fail(EBADF, why);
    const char* at = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd_, at, static_cast<size_t>(left));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return fail(n < 0 ? errno : EIO, why);
        at += n;
        left -= n;
    }
    return true;
}

bool SaveTemporary::commit(QString* why)
{
    if (fd_ < 0) return fail(EBADF, why);
    const QByteArray file = QFile::encodeName(target_);
    struct stat st {};
    const mode_t mode = ::stat(file.constData(), &st) == 0 ? (st.st_mode & 0777) : (0666 & ~processUmask());
    if (::fchmod(fd_, mode) != 0 || ::fsync(fd_) != 0) return fail(errno, why);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) return fail(errno, why);
    if (::rename(QFile::encodeName(path_).constData(), file.constData()) != 0) return fail(errno, why);
    path_.clear();
    return true;
}

void SaveTemporary::discard()
{
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!path_.isEmpty()) ::unlink(QFile::encodeName(path_).constData());
    path_.clear();
}

} // namespace platform
