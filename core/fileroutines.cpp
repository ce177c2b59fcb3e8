#include "core/fileroutines.h"
#include "core/playbackstate.h"
#include "platform/drives.h"
#include "platform/vb.h"
#include "platform/vbstr.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <algorithm>
#include <initializer_list>

using namespace vb;

namespace core {

QString RegReadString(HKEY root, const QString& subKey, const QString& name, const QString& def)
{
    const auto v = platform::Registry::instance().queryValue(root, subKey, name);
    if (!v || v->type != platform::REG_SZ) return def;
    // The value reads only up to its first NUL character.
    const qsizetype nul = v->text.indexOf(QChar(0));
    return nul < 0 ? v->text : v->text.left(nul);
}

bool RegSetOrDeleteString(HKEY root, const QString& subKey, const QString& name, const QString& value, bool set)
{
    auto& reg = platform::Registry::instance();
    // The key must already exist. Unlike SetRegDefault, this never creates one.
    if (!reg.keyExists(root, subKey)) return false;
    if (set) return reg.setValue(root, subKey, name, platform::RegValue::String(value));
    return reg.deleteValue(root, subKey, name);
}

bool IsLocalDiskPath(const QString& entry)
{
    // Mid is 1-based: characters 2 and 3 of "C:\music" are ":\". A path starting with "//" is not
    // taken as local.
    if (vb::Mid(entry, 2, 2) == QLatin1String(":\\")) return true;
    return entry.startsWith(u'/') && !entry.startsWith(QLatin1String("//"));
}

bool SetRegDefault(HKEY root, const QString& key, const QString& data)
{
    auto& reg = platform::Registry::instance();
    if (!reg.createKey(root, key)) return false;
    const auto v = reg.queryValue(root, key, QString());
    // Equal data leaves the value untouched, so repeated calls write nothing.
    if (v && v->type == platform::REG_SZ && v->text == data) return true;
    return reg.setValue(root, key, QString(), platform::RegValue::String(data));
}

namespace {
bool isDrivePath(const QString& p) { return platform::IsDrivePath(p); }

// A drive path of an optical drive: the file or folder it names on the disc
// (names matched without regard to letter case); any other path as it is.
QString mapDrivePath(const QString& p)
{
    const platform::DrivePathTarget t = platform::ResolveDrivePath(p);
    return t.kind == platform::DrivePathTarget::Kind::Local ? t.local : p;
}

// A drive path naming a track of an audio disc ("D:\Track01.cda").
bool isAudioTrackPath(const QString& p)
{
    return isDrivePath(p) && platform::ResolveDrivePath(p).kind == platform::DrivePathTarget::Kind::AudioTrack;
}
} // namespace

QString LocalPathOf(const QString& entry)
{
    QString p = entry;
    if (LCase(Left(p, 7)) == QLatin1String("file://")) {
        QString rest = p.mid(7);
        if (rest.startsWith(u'/')) {
            // file:///home/... : a POSIX path, percent-encoded as addresses are.
            const QUrl u(QStringLiteral("file://") + rest);
            const QString local = u.isValid() ? u.toLocalFile() : QString();
            // When QUrl gives no local file, the undecoded rest is kept instead of an empty path.
            p = local.isEmpty() ? rest : local;
        } else {
            rest.replace(u'/', u'\\');
            p = rest;
        }
    }
    if (isDrivePath(p)) return mapDrivePath(p);
    return p;
}

namespace {
bool fileExistsLiteral(const QString& path)
{
    if (path.isEmpty()) return false;
    const QFileInfo fi(path);
    return fi.exists() && !fi.isDir();
}
} // namespace

bool LocalItemExists(const QString& entry)
{
    if (entry.isEmpty()) return false;
    const QString path = LocalPathOf(entry);
    // An audio disc track has no file behind it, so it counts as existing when the drive resolver
    // recognises it.
    return fileExistsLiteral(path) || isAudioTrackPath(path);
}

bool ContainsText(const QString& text, const QString& part)
{
    return part.isEmpty() || text.contains(part, Qt::CaseInsensitive);
}

QString ExtensionOf(const QString& path)
{
    const qsizetype p = InStrRev(path, QStringLiteral("."));
    const qsizetype n = path.size();
    // InStrRev is 1-based and gives 0 when there is no dot. Example: "song.mp3" has n 8 and p 5,
    // so Right gives "mp3". "a.mpeg4x" has n - p of 6 and gives "".
    if (p != 0 && n - p < 6) return Right(path, n - p);
    return {};
}

QString FolderOfPath(const QString& path)
{
    // Whichever separator style comes last wins: "C:\a/b.mp3" gives "C:\a/".
    const qsizetype p = std::max(path.lastIndexOf(u'\\'), path.lastIndexOf(u'/'));
    if (p < 0) {
        // A bare name: append the separator of the path style in use.
        return path + (isDrivePath(path) || path.contains(u'\\') ? u'\\' : u'/');
    }
    return path.left(p + 1);
}

QString SecondsToClock(double seconds)
{
    // Example: 3725.4 rounds to 3725, which is 1 hour, 2 minutes and 5 seconds, so "01:02:05".
    const qint64 s = RoundToInt(seconds);
    const qint64 h = s / 3600;
    const qint64 m = (s % 3600) / 60;
    const qint64 sec = (s % 3600) % 60;
    return QStringLiteral("%1:%2:%3")
        .arg(h, 2, 10, QLatin1Char('0'))
        .arg(m, 2, 10, QLatin1Char('0'))
        .arg(sec, 2, 10, QLatin1Char('0'));
}

bool FolderExists(const QString& path)
{
    if (path.isEmpty()) return false;
    // A drive path: anything on the disc in that drive, its root included.
    if (isDrivePath(path)) return platform::ResolveDrivePath(path).kind != platform::DrivePathTarget::Kind::None;
    return QFileInfo::exists(path);
}

bool DiskFileExists(const QString& path)
{
    if (path.isEmpty()) return false;
    if (isAudioTrackPath(path)) return true;
    return fileExistsLiteral(isDrivePath(path) ? mapDrivePath(path) : path);
}

namespace {
int32_t minNonZero(std::initializer_list<int32_t> values)
{
    int32_t best = 0;
    // Zeros are skipped and the first nonzero value seeds best. Example: {0, 5, 3} gives 3.
    for (int32_t v : values)
        if (v != 0 && (best == 0 || v < best)) best = v;
    return best;
}
} // namespace

int32_t MinNonZero2(int32_t a, int32_t b) { return minNonZero({a, b}); }
int32_t MinNonZero3(int32_t a, int32_t b, int32_t c) { return minNonZero({a, b, c}); }
int32_t MinNonZero4(int32_t a, int32_t b, int32_t c, int32_t d) { return minNonZero({a, b, c, d}); }
int32_t MinNonZero5(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e) { return minNonZero({a, b, c, d, e}); }
int32_t MinNonZero6(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f)
{
    return minNonZero({a, b, c, d, e, f});
}

QString UrlExtension(const QString& address)
{
    if (LCase(Left(address, 7)) == QLatin1String("mailto:")) return {};
    if (Right(address, 4).contains(u'/')) return {};
    const qsizetype n = address.size();
    // With a slash fifth from the end, at most four characters can follow a dot.
    const int m = Right(address, 5).contains(u'/') ? 4 : 5;
    for (int k = 1; k <= m; ++k) {
        // Stops before reading in front of the start of a short address.
        if (n - k < 1) return {};
        if (address[n - k - 1] == u'.') return Right(address, k);
    }
    return {};
}

void ListCdDrives()
{
    QStringList roots;
    for (const platform::OpticalDrive& d : platform::OpticalDrives()) {
        if (roots.size() >= 11) break;  // room for eleven drives, as ever
        roots << d.root();
    }
    // Even with no drives, the list holds this one entry.
    roots << QString();
    PS().CdDriveRoots = roots;
}

// A fixed folder; the system is not asked.
QString GetSystemFolder() { return QStringLiteral("/usr/bin"); }

} // namespace core
