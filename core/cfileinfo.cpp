/*
 * Fills a CFileInfo from the Linux file system. setFullPathName makes the given path absolute and
 * calls Refresh, which runs statx and rebuilds the name, folder and full path with the spelling
 * stored on disc. Refresh also maps the mode and statx attribute bits to FILE_ATTRIBUTE_ flags and
 * looks up the type name and icon through the MIME database. The attribute and time setters write
 * to the file and call Refresh only when the write succeeded. The Format helpers use none of the
 * object's fields.
 */
#include "core/cfileinfo.h"
#include "core/fileroutines.h"
#include "platform/filesizetext.h"
#include "platform/uilanguage.h"
#include "platform/vbstr.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLocale>
#include <QMimeDatabase>
#include <QStyle>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace core {

namespace {

bool isDrivePath(const QString& p)
{
    // Matches "C:\x" or "C:/x"; a bare "C:" is too short and does not count.
    return p.size() >= 3 && p[0].isLetter() && p[1] == u':' && (p[2] == u'\\' || p[2] == u'/');
}

// The spelling of `name` as stored in `folder`: the exact name when an entry
// has it, else the first entry that matches with letter case ignored (file
// systems that ignore case find such a file), else the name as given.
QString storedName(const QString& folder, const QString& name)
{
    QString caseBlind;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        const QString e = it.fileName();
        // An exact match wins even when a case-blind one came earlier; among case-blind matches,
        // the first the iterator lists is kept.
        if (e == name) return e;
        if (caseBlind.isEmpty() && e.compare(name, Qt::CaseInsensitive) == 0) caseBlind = e;
    }
    return caseBlind.isEmpty() ? name : caseBlind;
}

QDateTime toLocal(const struct statx_timestamp& ts)
{
    return QDateTime::fromSecsSinceEpoch(ts.tv_sec);  // local time, whole seconds
}

QMimeType mimeTypeOf(const QString& path, mode_t mode)
{
    QMimeDatabase db;
    // Directories and special files get fixed type names; only regular files are looked up by name
    // and content. Any other mode gives an invalid type.
    if (S_ISDIR(mode)) return db.mimeTypeForName(QStringLiteral("inode/directory"));
    if (S_ISREG(mode)) return db.mimeTypeForFile(path, QMimeDatabase::MatchDefault);
    // Never read from devices, pipes or sockets.
    if (S_ISCHR(mode)) return db.mimeTypeForName(QStringLiteral("inode/chardevice"));
    if (S_ISBLK(mode)) return db.mimeTypeForName(QStringLiteral("inode/blockdevice"));
    if (S_ISFIFO(mode)) return db.mimeTypeForName(QStringLiteral("inode/fifo"));
    if (S_ISSOCK(mode)) return db.mimeTypeForName(QStringLiteral("inode/socket"));
    return {};
}

QIcon iconOf(const QMimeType& mt, bool folder)
{
    QIcon icon;
    if (mt.isValid()) {
        icon = QIcon::fromTheme(mt.iconName());
        if (icon.isNull()) icon = QIcon::fromTheme(mt.genericIconName());
    }
    // Themed icon by specific, then generic, name; a style icon only when the application is a
    // QApplication, since a plain QCoreApplication has no style.
    if (icon.isNull() && qobject_cast<QApplication*>(QCoreApplication::instance()))
        icon = QApplication::style()->standardIcon(folder ? QStyle::SP_DirIcon : QStyle::SP_FileIcon);
    return icon;
}

// The locale's long time format without the time zone.
QString longTimeFormatWithoutZone(const QLocale& loc)
{
    const QString f = loc.timeFormat(QLocale::LongFormat);
    QString out;
    bool quoted = false;
    for (const QChar c : f) {
        if (c == u'\'') quoted = !quoted;
        // Drops the unquoted time-zone letter t and keeps quoted text; simplified() then removes
        // the space it leaves, e.g. "HH:mm:ss t" becomes "HH:mm:ss".
        if (!quoted && c == u't') continue;
        out += c;
    }
    return out.simplified();
}

} // namespace

void CFileInfo::setFullPathName(const QString& path)
{
    QString p = LocalPathOf(path);
    // An empty local path leaves every field, and the previous file, unchanged.
    if (p.isEmpty()) return;
    // A drive path no disc answers for stays as it is (and is not found).
    if (!isDrivePath(p)) p = QDir::cleanPath(QDir::current().absoluteFilePath(p));
    fullPathName_ = p;
    Refresh();
}

void CFileInfo::Refresh()
{
    struct statx sx {};
    const QByteArray native = QFile::encodeName(fullPathName_);
    if (fullPathName_.isEmpty() || isDrivePath(fullPathName_) ||
        statx(AT_FDCWD, native.constData(), AT_STATX_SYNC_AS_STAT, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) {
        // Only fileExists_ changes on failure; the size, times, names and pathExists_ keep the
        // values of the last successful Refresh.
        fileExists_ = false;
        return;
    }

    fileSize_ = static_cast<qint64>(sx.stx_size);
    fileExists_ = true;
    pathExists_ = true;
    // The birth time is set only when the file system reports one; otherwise it is an invalid
    // QDateTime.
    creationTime_ = (sx.stx_mask & STATX_BTIME) ? toLocal(sx.stx_btime) : QDateTime();
    lastAccessTime_ = toLocal(sx.stx_atime);
    modifyTime_ = toLocal(sx.stx_mtime);

    const qsizetype slash = fullPathName_.lastIndexOf(u'/');
    // "/home/u/a.txt" gives folder "/home/u" and name "a.txt"; "/x" (slash at 0) gives folder "/".
    const QString folder = slash <= 0 ? QStringLiteral("/") : fullPathName_.left(slash);
    const QString given = fullPathName_.mid(slash + 1);
    // The root path "/" leaves an empty name, which skips the folder scan.
    fileName_ = given.isEmpty() ? given : storedName(folder, given);

    QString longFolder = LongPathOf(folder);
    if (longFolder.isEmpty()) longFolder = folder;  // vanished meanwhile: keep the given spelling
    // LongPathOf already ends in '/'; only the fallback spelling can need the slash.
    if (!longFolder.endsWith(u'/')) longFolder += u'/';
    filePath_ = longFolder;
    fullPathName_ = filePath_ + fileName_;

    const qsizetype dot = fileName_.lastIndexOf(u'.');
    // The extension follows the last dot: ".bashrc" gives "bashrc", and a name with no dot gives
    // an empty extension.
    fileExtension_ = dot < 0 ? QString() : fileName_.mid(dot + 1);

    shortName_ = fileName_;
    shortPathName_ = fullPathName_;
    shortPath_ = filePath_;

    // statx counts allocated blocks in 512-byte units, so a sparse file can show less than its
    // size.
    compressedFileSize_ = static_cast<qint64>(sx.stx_blocks) * 512;

    const mode_t mode = sx.stx_mode;
    int32_t bits = 0;
    const bool immutable =
        (sx.stx_attributes_mask & STATX_ATTR_IMMUTABLE) && (sx.stx_attributes & STATX_ATTR_IMMUTABLE);
    // Read-only when the owner write bit is clear or the immutable attribute is both supported and
    // set.
    if (!(mode & S_IWUSR) || immutable) bits |= FILE_ATTRIBUTE_READONLY;
    if (fileName_.startsWith(u'.')) bits |= FILE_ATTRIBUTE_HIDDEN;
    if (!S_ISREG(mode) && !S_ISDIR(mode)) bits |= FILE_ATTRIBUTE_SYSTEM;
    if (S_ISDIR(mode)) bits |= FILE_ATTRIBUTE_DIRECTORY;
    if ((sx.stx_attributes_mask & STATX_ATTR_COMPRESSED) && (sx.stx_attributes & STATX_ATTR_COMPRESSED))
        bits |= FILE_ATTRIBUTE_COMPRESSED;
    attributes_ = bits;

    icon_ = QIcon();
    const QMimeType mt = mimeTypeOf(fullPathName_, mode);
    displayName_ = fileName_;
    if (mt.isValid() && !mt.isDefault()) {
        // The MIME comment is read while inUiLanguage is in scope.
        const platform::UiLocaleAsDefault inUiLanguage;
        typeName_ = mt.comment();
    } else {
        typeName_.clear();
    }
    icon_ = iconOf(mt, S_ISDIR(mode));

    if (vb::Trim(typeName_).isEmpty())
        typeName_ = vb::Trim(vb::UCase(fileExtension_) + QStringLiteral(" File"));
}

QString CFileInfo::LongPathOf(const QString& folder)
{
    QString cur = QStringLiteral("/");
    // Walks the folder one part at a time from the root, taking each part's stored spelling; a
    // part that is missing or not a directory makes the whole result empty. The result always ends
    // in '/', and an empty folder gives "/".
    for (const QString& part : folder.split(u'/', Qt::SkipEmptyParts)) {
        const QString next = cur + storedName(cur, part);
        struct stat st {};
        if (::stat(QFile::encodeName(next).constData(), &st) != 0 || !S_ISDIR(st.st_mode)) return {};
        cur = next + u'/';
    }
    return cur;
}

void CFileInfo::setAttributes(int32_t bits)
{
    if (bits == attributes_) return;
    // Refresh runs only when the write succeeded; bits other than read-only are not written, and
    // Refresh recomputes all bits from the file.
    if (ApplyAttributes(bits)) Refresh();
}

bool CFileInfo::ApplyAttributes(int32_t bits)
{
    if (!fileExists_) return false;
    // Only the read-only bit has a counterpart here: the write permissions.
    const QByteArray native = QFile::encodeName(fullPathName_);
    struct stat st {};
    if (::stat(native.constData(), &st) != 0) return false;
    // Keeps the special bits (setuid, setgid, sticky) along with the permissions.
    const mode_t mode = st.st_mode & 07777;
    mode_t wanted = mode;
    if (bits & FILE_ATTRIBUTE_READONLY) wanted &= ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH);
    else wanted |= S_IWUSR;
    // No chmod is needed when nothing changes; this still counts as success, so setAttributes
    // refreshes.
    if (wanted == mode) return true;
    return ::chmod(native.constData(), wanted) == 0;
}

void CFileInfo::setCreationTime(const QDateTime& t)
{
    // The creation time is selector 0, which WriteFileTimes always refuses, so this never writes
    // or refreshes.
    if (WriteFileTimes(t, 0)) Refresh();
}

void CFileInfo::setLastAccessTime(const QDateTime& t)
{
    if (WriteFileTimes(t, 1)) Refresh();
}

void CFileInfo::setModifyTime(const QDateTime& t)
{
    if (WriteFileTimes(t, 2)) Refresh();
}

bool CFileInfo::WriteFileTimes(const QDateTime& t, int which)
{
    if (!fileExists_ || !t.isValid()) return false;
    // The birth time is kept by the file system alone.
    if (which != 1 && which != 2) return false;
    struct timespec times[2];
    // UTIME_OMIT leaves a time untouched; slot 0 is the access time and slot 1 the modification
    // time, so only the chosen one changes.
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_nsec = UTIME_OMIT;
    struct timespec& chosen = times[which == 1 ? 0 : 1];
    chosen.tv_sec = static_cast<time_t>(t.toSecsSinceEpoch());
    // Only whole seconds are written; the fraction of the given time is dropped.
    chosen.tv_nsec = 0;
    return ::utimensat(AT_FDCWD, QFile::encodeName(fullPathName_).constData(), times, 0) == 0;
}

QString CFileInfo::FormatFileDate(const QDateTime& t, const QLocale& loc)
{
    if (!t.isValid()) return {};
    const QDateTime local = t.toLocalTime();
    // Long date, a space, then the long time without its zone.
    return loc.toString(local.date(), QLocale::LongFormat) + u' ' +
           loc.toString(local.time(), longTimeFormatWithoutZone(loc));
}

QString CFileInfo::FormatFileDateShort(const QDateTime& t, const QLocale& loc, bool seconds)
{
    if (!t.isValid()) return {};
    const QDateTime local = t.toLocalTime();
    return loc.toString(local.date(), platform::ShortDateFormat(loc)) + u' ' +
           loc.toString(local.time(), seconds ? longTimeFormatWithoutZone(loc) : loc.timeFormat(QLocale::ShortFormat));
}

QString CFileInfo::FormatFileSize(qint64 size)
{
    // Below 1024 bytes only the byte count is shown; from 1024 up, the short size text is followed
    // by the byte count in parentheses.
    if (size < 1024) return platform::ByteCountText(size);
    return FormatFileSizeShort(size) + QStringLiteral(" (") + platform::ByteCountText(size) + u')';
}

QString CFileInfo::FormatFileSizeShort(qint64 size) { return platform::FileSizeText(size); }

} // namespace core
