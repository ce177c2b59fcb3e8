/*
 * Builds, reads and writes the 128-byte ID3v1 record at a file's end. Make joins the marker, five
 * GBK text fields cut and blank-padded by Field, and a genre byte; the private text reader turns a
 * field back into a string. ReadId3v1Tag and WriteId3v1Tag open only regular files through
 * openRegular and move bytes with the positional helpers, which never use or move the file offset.
 * WriteId3v1Tag overwrites a record that starts with the marker or else appends one, and on
 * failure puts back the old record or cuts the file back to its old length.
 */
#include "core/id3v1tag.h"
#include "platform/reasons.h"
#include "platform/textcodec.h"
#include "platform/vbstr.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The tag's position is computed as st_size - 128, so the file offset type must hold sizes past 2
// GiB.
static_assert(sizeof(off_t) == 8, "file positions must be 64-bit");

namespace core {

QByteArray Id3v1Tag::Field(const QString& text, int width)
{
    QByteArray b = platform::EncodeGbk(platform::CutToGbkBytes(text, width));
    if (b.size() > width) b.truncate(width);  // cannot happen; never write past the field
    // leftJustified only pads, so a 4-byte year "99" becomes "99" plus two blanks.
    return b.leftJustified(width, ' ');
}

Id3v1Tag Id3v1Tag::Make(const QString& title, const QString& artist, const QString& album, const QString& year,
                        const QString& comment, int genre)
{
    Id3v1Tag t;
    // Sizes add to 3 + 30 + 30 + 30 + 4 + 30 + 1 = 128, so the copy fills the array exactly; the
    // genre is clamped, so -5 gives 0 and 300 gives 255.
    QByteArray raw = "TAG";
    raw += Field(title, 30);
    raw += Field(artist, 30);
    raw += Field(album, 30);
    raw += Field(year, 4);
    raw += Field(comment, 30);
    raw += static_cast<char>(static_cast<unsigned char>(std::clamp(genre, 0, 255)));
    std::copy(raw.cbegin(), raw.cend(), t.bytes.begin());
    return t;
}

bool Id3v1Tag::HasMarker() const { return std::memcmp(bytes.data(), "TAG", 3) == 0; }

QString Id3v1Tag::text(int offset, int width) const
{
    QByteArray b(bytes.data() + offset, width);
    // Fields that other writers padded with NUL bytes end at the first NUL, and trailing blanks
    // are trimmed after decoding.
    const qsizetype nul = b.indexOf('\0');
    if (nul >= 0) b.truncate(nul);
    return vb::RTrim(platform::DecodeGbk(b));
}

namespace {

// Loops until exactly n bytes are read, retrying on EINTR and on short reads; an early end of file
// (0) or an error gives false.
bool preadAll(int fd, char* buf, size_t n, off_t at)
{
    size_t done = 0;
    while (done < n) {
        const ssize_t r = ::pread(fd, buf + done, n - done, at + static_cast<off_t>(done));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        done += static_cast<size_t>(r);
    }
    return true;
}

bool pwriteAll(int fd, const char* buf, size_t n, off_t at)
{
    size_t done = 0;
    while (done < n) {
        const ssize_t r = ::pwrite(fd, buf + done, n - done, at + static_cast<off_t>(done));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return false;
        // A write that makes no progress is reported as EIO, so the caller still has an errno to
        // turn into a reason.
        if (r == 0) {
            errno = EIO;
            return false;
        }
        done += static_cast<size_t>(r);
    }
    return true;
}

// Opens a regular file; -1 (errno set) otherwise. O_NONBLOCK keeps a pipe
// that carries a media name from stalling the window.
int openRegular(const QString& path, int flags, struct stat* st)
{
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return -1;
    // The error is kept because close may change errno before the caller reads it.
    int e = 0;
    if (::fstat(fd, st) != 0) e = errno;
    else if (!S_ISREG(st->st_mode)) e = EINVAL;
    if (e != 0) {
        ::close(fd);
        errno = e;
        return -1;
    }
    return fd;
}

} // namespace

Id3v1Read ReadId3v1Tag(const QString& path, Id3v1Tag* tag)
{
    struct stat st {};
    const int fd = openRegular(path, O_RDONLY, &st);
    if (fd < 0) return Id3v1Read::Failed;
    Id3v1Read result = Id3v1Read::NoTag;
    // A file shorter than 128 bytes is NoTag without any read; a short read is Failed, and *tag is
    // written only on Found.
    if (st.st_size >= Id3v1TagSize) {
        Id3v1Tag t;
        if (!preadAll(fd, t.bytes.data(), Id3v1TagSize, st.st_size - Id3v1TagSize)) result = Id3v1Read::Failed;
        else if (t.HasMarker()) {
            *tag = t;
            result = Id3v1Read::Found;
        }
    }
    ::close(fd);
    return result;
}

bool WriteId3v1Tag(const QString& path, const Id3v1Tag& tag, QString* error)
{
    struct stat st {};
    const int fd = openRegular(path, O_RDWR, &st);
    if (fd < 0) {
        if (error) *error = platform::SystemReason(errno);
        return false;
    }
    const off_t size = st.st_size;
    Id3v1Tag old;
    // A failed read of the old bytes counts as untagged, so the new tag is appended rather than
    // written over them.
    const bool tagged = size >= Id3v1TagSize && preadAll(fd, old.bytes.data(), Id3v1TagSize, size - Id3v1TagSize) &&
                        old.HasMarker();
    // For a tagged 1000-byte file the tag goes at 872 and the length stays 1000; untagged, it goes
    // at 1000 and the file grows to 1128.
    const off_t at = tagged ? size - Id3v1TagSize : size;

    bool ok = pwriteAll(fd, tag.bytes.data(), Id3v1TagSize, at);
    if (ok && ::fsync(fd) != 0) ok = false;
    // The first failure's errno is kept before the restoring calls can overwrite it.
    const int e = errno;
    if (!ok) {
        // Put the file back as it was: the old tag, or the old length.
        if (tagged) (void)pwriteAll(fd, old.bytes.data(), Id3v1TagSize, at);
        else (void)::ftruncate(fd, size);
    }
    // A close error after a successful write is reported with its own errno; after a failed write
    // the earlier error is reported instead.
    if (::close(fd) != 0 && ok) {
        ok = false;
        if (error) *error = platform::SystemReason(errno);
        return false;
    }
    if (!ok && error) *error = platform::SystemReason(e);
    return ok;
}

} // namespace core
