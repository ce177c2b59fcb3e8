#include "players/cutvcd.h"

#include "core/errorbox.h"
#include "platform/events.h"
#include "platform/reasons.h"
#include "platform/savefailure.h"
#include "platform/savetemporary.h"
#include "platform/vbdialogs.h"
#include "platform/vbinputs.h"
#include "players/form_cutvcd.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace players {

namespace {

// Closes a descriptor when it goes out of scope.
struct Fd {
    int fd = -1;
    ~Fd()
    {
        if (fd >= 0) ::close(fd);
    }
    bool close()
    {
        const int r = ::close(fd);
        fd = -1;
        return r == 0;
    }
};

// The hourglass over the cutter window and its progress bar, while it is there.
class CutProgress {
public:
    explicit CutProgress(int64_t blocks)
    {
        if (CForm_CutVCD* f = platform::FormIfLoaded<CForm_CutVCD>()) {
            form_ = f;
            f->setCursor(Qt::WaitCursor);
            f->Ba1->setVisible(true);
            f->Ba1->setValue(0);
            f->Ba1->setMax(double(blocks));
            f->Ba1->setMin(0);
        }
    }
    ~CutProgress()
    {
        if (form_) form_->unsetCursor();
    }
    void step(int64_t k)
    {
        if (form_) form_->Ba1->setValue(double(k));
        platform::DoEvents();
    }

private:
    QPointer<CForm_CutVCD> form_;
};

ssize_t readAll(int fd, char* buf, size_t n, off_t at)
{
    size_t got = 0;
    while (got < n) {
        const ssize_t r = ::pread(fd, buf + got, n - got, at + off_t(got));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return -1;
        if (r == 0) break;
        got += size_t(r);
    }
    return ssize_t(got);
}

bool writeAll(int fd, const char* buf, size_t n)
{
    size_t put = 0;
    while (put < n) {
        const ssize_t r = ::write(fd, buf + put, n - put);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return false;
        if (r == 0) {
            errno = EIO;  // nothing written, and no reason given
            return false;
        }
        put += size_t(r);
    }
    return true;
}

// The file a target path stands for: an existing link's final file, else the path.
QString realTarget(const QString& target)
{
    const QFileInfo fi(target);
    if (fi.exists()) {
        const QString canonical = fi.canonicalFilePath();
        if (!canonical.isEmpty()) return canonical;
    }
    return fi.absoluteFilePath();
}

QString readFailureText(const QString& file, const QString& reason)
{
    return QStringLiteral("无法读取“") + file + QStringLiteral("”：") + reason;
}

} // namespace

bool CopyVcdRange(const QString& source, int64_t start, int64_t length, const QString& target, QString* error)
{
    if (error) error->clear();
    // Why the system refused, naming the file (the cutter's fields show its
    // folder), or the folder when that is what is missing.
    auto cannotRead = [&](int e) {
        if (error) *error = readFailureText(QFileInfo(source).fileName(), platform::FileReason(e, source));
        return false;
    };
    auto cannotSave = [&](int e) {
        if (error) *error = platform::SaveFailureText(QFileInfo(target).fileName(), platform::FileReason(e, target));
        return false;
    };

    // A file size limit ends a write with an error here, not the process.
    static std::once_flag ignoreSizeSignal;
    std::call_once(ignoreSizeSignal, [] { std::signal(SIGXFSZ, SIG_IGN); });

    if (length < kCutBlockBytes) {
        CutProgress hourglass(0);
        core::ShowError(QStringLiteral("截取的文件长度不能小于1兆字节!"), core::ErrorBox::Message(platform::vbExclamation));
        return false;
    }
    if (start < 0 || source.isEmpty() || target.isEmpty()) return false;

    Fd in;
    in.fd = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC);
    struct stat src {};
    if (in.fd < 0 || ::fstat(in.fd, &src) != 0) return cannotRead(errno);
    if (S_ISDIR(src.st_mode)) return cannotRead(EISDIR);
    if (!S_ISREG(src.st_mode)) return false;
    const QByteArray out = QFile::encodeName(realTarget(target));
    struct stat dst {};
    if (::stat(out.constData(), &dst) == 0) {
        if (dst.st_dev == src.st_dev && dst.st_ino == src.st_ino) return false;  // never over its own source
        if (S_ISDIR(dst.st_mode)) return cannotSave(EISDIR);
        if (!S_ISREG(dst.st_mode)) return false;
    }
    const int64_t available = src.st_size > start ? int64_t(src.st_size) - start : 0;
    const int64_t total = std::min(length, available);
    if (total <= 0) return false;
    const int64_t blocks = (total + kCutBlockBytes - 1) / kCutBlockBytes;

    // Written beside the target, renamed onto it when complete.
    platform::SaveTemporary tmp(QFile::decodeName(out));
    QString why;
    if (!tmp.open(&why)) {
        if (error) *error = platform::SaveFailureText(QFileInfo(target).fileName(), why);
        return false;
    }
    // The temporary file goes; the reason stays.
    auto fail = [&](auto say, int e) {
        tmp.discard();
        return say(e);
    };

    CutProgress progress(blocks);
    std::vector<char> block(static_cast<size_t>(kCutBlockBytes));
    for (int64_t k = 1; k <= blocks; ++k) {
        const int64_t offset = start + (k - 1) * kCutBlockBytes;
        const size_t want = size_t(k < blocks ? kCutBlockBytes : total - (blocks - 1) * kCutBlockBytes);
        const ssize_t got = readAll(in.fd, block.data(), want, off_t(offset));
        // A source that shrank meanwhile has no more to read at that place.
        if (got != ssize_t(want)) return fail(cannotRead, got < 0 ? errno : EIO);
        if (!writeAll(tmp.handle(), block.data(), want)) return fail(cannotSave, errno);
        progress.step(k);
    }
    if (!tmp.commit(&why)) {
        if (error) *error = platform::SaveFailureText(QFileInfo(target).fileName(), why);
        return false;
    }
    return true;
}

} // namespace players
