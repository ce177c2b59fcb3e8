/*
 * Maps drive letters to optical drives, disc images and folders, and reads disc tables through
 * libcdio loaded at first use. readConfig keeps drives.ini parsed until its path, existence, size
 * or time changes; realDevices keeps the device list for three seconds; OpticalDrives merges the
 * two each time it is asked. Door state sits in a per-letter table, and real trays are asked and
 * moved only outside test mode. Drive paths such as D:\dir\file resolve to a file below a folder
 * or mount point or, on a disc with audio, to its root listing or to one TrackNN.cda.
 */
#include "platform/drives.h"
#include "platform/effects.h"
#include "platform/profile.h"
#include "platform/runtimefolder.h"
#include "platform/sharedlibrary.h"
#include "platform/settings.h"
#include "platform/textcodec.h"
#include "platform/tick.h"
#include "platform/wholefile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <cdio/cdio.h>
#include <cdio/logging.h>
#include <cdio/mmc.h>
#include <cstdio>
#include <unistd.h>

namespace platform {

namespace {

// libcdio, loaded when the program first looks at a disc or a drive.
#define QUORVELLA_CDIO_FUNCTIONS(X) \
    X(cdio_close_tray) \
    X(cdio_destroy) \
    X(cdio_eject_media_drive) \
    X(cdio_free_device_list) \
    X(cdio_get_devices) \
    X(cdio_get_first_track_num) \
    X(cdio_get_num_tracks) \
    X(cdio_get_track_format) \
    X(cdio_get_track_lsn) \
    X(cdio_open) \
    X(mmc_get_tray_status) \
    X(cdio_loglevel_default)

struct CdioApi {
    QUORVELLA_CDIO_FUNCTIONS(QUORVELLA_LIBRARY_SLOT)
};

// Null when the library cannot be loaded: no drive is then found and no disc read.
const CdioApi* Cdio()
{
    // The static keeps the first result for the whole process, so a failed load is not retried.
    static const CdioApi* const api = LoadLibraryTable<CdioApi>(
        "libcdio.so.19", [](CdioApi& t, auto resolve) { return QUORVELLA_CDIO_FUNCTIONS(QUORVELLA_LIBRARY_RESOLVE) true; });
    return api;
}

} // namespace

QString DrivesConfigPath() { return ConfigFolder() + QStringLiteral("/drives.ini"); }

// ---------------------------------------------------------------- the table

namespace {

// How long a look for real drives holds (they come and go with the hardware).
constexpr int64_t kDeviceListMs = 3000;

// path, exists, size and modified are what a later call is checked against; mapped and firstLetter
// are what was parsed.
struct ConfigCache {
    QString path;
    bool exists = false;
    qint64 size = -1;
    QDateTime modified;
    QList<QPair<QChar, QString>> mapped;  // letter -> sheet or folder, as configured
    QChar firstLetter = u'D';
};

ConfigCache& configCache()
{
    static ConfigCache c;
    return c;
}

const ConfigCache& readConfig()
{
    ConfigCache& c = configCache();
    const QString path = DrivesConfigPath();
    const QFileInfo fi(path);
    const bool exists = fi.exists();
    // Unchanged file: the earlier parse is returned without reading.
    if (path == c.path && exists == c.exists && fi.size() == c.size && fi.lastModified() == c.modified) return c;
    // Starting from an empty cache drops letters that were removed from the file.
    c = ConfigCache();
    c.path = path;
    c.exists = exists;
    c.size = fi.size();
    c.modified = fi.lastModified();
    // No file: no mapped letters, and D as the first letter.
    if (!exists) return c;
    // One read of the file for all its keys.
    QStringList keys{QStringLiteral("FirstLetter")};
    for (char l = 'A'; l <= 'Z'; ++l) keys << QString(QChar(l));
    const ProfileSection drives(path, QStringLiteral("Drives"), keys);
    for (char l = 'A'; l <= 'Z'; ++l) {
        const QString target = drives.value(QString(QChar(l)), 4096).value_or(QString());
        // A letter with an empty value maps nothing.
        if (!target.isEmpty()) c.mapped.append({QChar(l), target});
    }
    const QString first = drives.value(QStringLiteral("FirstLetter")).value_or(QStringLiteral("D"));
    // Only the first character counts, upper-cased, and anything outside A..Z gives D: 'e' gives
    // E, '1' gives D.
    QChar f = first.isEmpty() ? QChar(u'D') : first[0].toUpper();
    c.firstLetter = (f < u'A' || f > u'Z') ? QChar(u'D') : f;
    return c;
}

QStringList realDevices()
{
    static QStringList devices;
    static int64_t readAt = -1;
    const int64_t now = TickCount();
    // At most one libcdio query per three seconds; the first call always queries because readAt
    // starts at -1.
    if (readAt >= 0 && now - readAt < kDeviceListMs) return devices;
    readAt = now;
    devices.clear();
    const CdioApi* cd = Cdio();
    // Without libcdio the list stays empty.
    if (char** list = cd ? cd->cdio_get_devices(DRIVER_DEVICE) : nullptr) {
        for (char** p = list; *p; ++p) devices << QString::fromLocal8Bit(*p);
        cd->cdio_free_device_list(list);
    }
    // Sorted by length, then text, so /dev/sr2 comes before /dev/sr10 and letters follow the drive
    // numbers.
    std::sort(devices.begin(), devices.end(), [](const QString& a, const QString& b) {
        if (a.size() != b.size()) return a.size() < b.size();
        return a < b;
    });
    // Duplicates are adjacent after the sort, so each device keeps one entry.
    devices.removeDuplicates();
    return devices;
}

} // namespace

QList<OpticalDrive> OpticalDrives()
{
    const ConfigCache& cfg = readConfig();
    QList<OpticalDrive> out;
    bool used[26] = {};

    // Images and folders mapped to letters.
    for (const auto& [letter, target] : cfg.mapped) {
        OpticalDrive d;
        d.letter = letter;
        d.device = target;
        // Decided on each call: a target that is a folder now is a Folder, and anything else, a
        // missing path included, is an Image.
        d.kind = QFileInfo(target).isDir() ? OpticalDrive::Kind::Folder : OpticalDrive::Kind::Image;
        d.image = true;
        out << d;
        used[letter.unicode() - 'A'] = true;
    }

    // Real drives, /dev/srN order.
    QChar next = cfg.firstLetter;
    // Mapped letters are kept even below firstLetter; devices take free letters upward from it and
    // are dropped past Z. FirstLetter=D with E mapped and two devices: D gets the first device, E
    // stays the image, F gets the second.
    for (const QString& dev : realDevices()) {
        while (next <= u'Z' && used[next.unicode() - 'A']) next = QChar(next.unicode() + 1);
        if (next > u'Z') break;
        OpticalDrive d;
        d.letter = next;
        d.device = dev;
        out << d;
        used[next.unicode() - 'A'] = true;
    }
    std::sort(out.begin(), out.end(), [](const OpticalDrive& a, const OpticalDrive& b) { return a.letter < b.letter; });
    return out;
}

std::optional<OpticalDrive> OpticalDriveByLetter(QChar letter)
{
    // Lower case matches too: 'd' finds D. The whole list is rebuilt on each call, which the two
    // caches keep cheap.
    const QChar up = letter.toUpper();
    for (const OpticalDrive& d : OpticalDrives())
        if (d.letter == up) return d;
    return std::nullopt;
}

int DriveType(const QString& root)
{
    // The root must start with a letter and ':'; letters missing from the drive table count as no
    // root.
    if (root.size() < 2 || root[1] != u':') return DRIVE_NO_ROOT_DIR;
    return OpticalDriveByLetter(root[0]) ? DRIVE_CDROM : DRIVE_NO_ROOT_DIR;
}

QString MountPointOf(const OpticalDrive& drive)
{
    // Only real devices have a mount point.
    if (drive.kind != OpticalDrive::Kind::Device) return {};
    QString mounts;
    if (!ReadAnsiFile(QStringLiteral("/proc/mounts"), &mounts)) return {};
    // Both sides are made canonical, so a link such as /dev/cdrom matches a mount listed under the
    // device it points to.
    const QString dev = QFileInfo(drive.device).canonicalFilePath();
    for (const QString& line : SplitLines(mounts)) {
        const QStringList f = line.split(u' ');
        if (f.size() < 2) continue;
        const QString src = QFileInfo(f[0]).canonicalFilePath();
        // A source that does not exist comes out empty; the check keeps it from matching a device
        // path that also came out empty.
        if (!src.isEmpty() && src == dev) {
            QString mp = f[1];
            // /proc/mounts writes a space in a path as \040, which is turned back into a space
            // here.
            mp.replace(QStringLiteral("\\040"), QStringLiteral(" "));
            return mp;
        }
    }
    return {};
}

// ---------------------------------------------------------------- doors

namespace {
QHash<QChar, bool>& doors()
{
    // The remembered door state by letter: the only state for images, folders and test mode, and
    // for real drives the state last set.
    static QHash<QChar, bool> d;
    return d;
}

// Real drives are moved only outside the tests.
bool realDoorsMove(const OpticalDrive& drive) { return drive.kind == OpticalDrive::Kind::Device && !TestMode(); }
} // namespace

bool DoorOpen(const OpticalDrive& drive)
{
    // Letters never set read as closed.
    if (!realDoorsMove(drive)) return doors().value(drive.letter, false);
    const CdioApi* cd = Cdio();
    if (!cd) return false;
    CdIo_t* p = cd->cdio_open(QFile::encodeName(drive.device).constData(), DRIVER_DEVICE);
    if (!p) return false;
    // mmc_get_tray_status gives 1 for an open tray, so any other answer, an error included, reads
    // as closed.
    const int status = cd->mmc_get_tray_status(p);
    cd->cdio_destroy(p);
    return status == 1;
}

bool SetDoorOpen(const OpticalDrive& drive, bool open)
{
    // Only real devices move; for images and folders the remembered state alone changes, and while
    // it reads open DiscSource gives nothing.
    if (drive.kind == OpticalDrive::Kind::Device) {
        const QByteArray dev = QFile::encodeName(drive.device);
        if (TestMode()) {
            // Test mode records the move as an effect instead of touching the drive.
            RecordEffect(QStringLiteral("cd door %1 %2").arg(open ? "open" : "closed", drive.device));
        } else if (!Cdio()) {
            return false;
        } else if (open) {
            const CdioApi* cd = Cdio();
            // The drive by name: an open handle would be freed by the eject.
            if (cd->cdio_eject_media_drive(dev.constData()) != DRIVER_OP_SUCCESS) return false;
        } else {
            const CdioApi* cd = Cdio();
            driver_id_t driver = DRIVER_DEVICE;
            if (cd->cdio_close_tray(dev.constData(), &driver) != DRIVER_OP_SUCCESS) return false;
        }
    }
    // Reached only when the move succeeded, so a failed eject leaves the remembered state as it
    // was.
    doors().insert(drive.letter, open);
    return true;
}

// Every door reads as closed again afterwards.
void ResetDoors() { doors().clear(); }

// ---------------------------------------------------------------- the disc

const DiscTrack* DiscToc::track(int number) const
{
    for (const DiscTrack& t : tracks)
        if (t.number == number) return &t;
    return nullptr;
}

// The last track in list order whose start is at or before frame: starts 0, 15000 and 30000 with
// frame 20000 give the second track. A frame before every start still gives the first track; an
// empty list gives null.
const DiscTrack* DiscToc::trackAt(int32_t frame) const
{
    const DiscTrack* found = tracks.isEmpty() ? nullptr : &tracks.first();
    for (const DiscTrack& t : tracks)
        if (t.start <= frame) found = &t;
    return found;
}

bool DiscToc::hasAudio() const
{
    return std::any_of(tracks.begin(), tracks.end(), [](const DiscTrack& t) { return t.audio; });
}

namespace {

const QRegularExpression& fileLine()
{
    // Group 1 is a quoted name, which may hold spaces; group 2 is a bare one.
    static const QRegularExpression rx(QStringLiteral("^\\s*FILE\\s+(?:\"([^\"]*)\"|(\\S+))"),
                                       QRegularExpression::CaseInsensitiveOption);
    return rx;
}

// Where the copies of sheets go: the user's private runtime folder, else a
// folder of this process's own (made by mkdtemp, so nobody else holds it).
QString runtimeFolder()
{
    const QString dir = PrivateRuntimeFolder();
    if (!dir.isEmpty()) return dir + QStringLiteral("/quorvella-discs");
    // The static folder lives until the process ends and is removed then; an invalid one gives an
    // empty path, which stops the copy.
    static QTemporaryDir own(QDir::tempPath() + QStringLiteral("/quorvella-discs-XXXXXX"));
    return own.isValid() ? own.path() : QString();
}

// Writes bytes to path unless it already holds them.
bool writeIfChanged(const QString& path, const QByteArray& bytes)
{
    QFile old(path);
    // A file that cannot be opened is simply rewritten.
    if (old.open(QIODevice::ReadOnly) && old.readAll() == bytes) return true;
    return WriteFileAtomic(path, bytes);
}

// Points the link at path to target unless it already does.
bool linkTo(const QString& path, const QString& target)
{
    // The link is made under a second name and renamed over path, so a reader finds the old link
    // or the new one, never none.
    if (QFileInfo(path).symLinkTarget() == target) return true;
    const QString tmp = path + QStringLiteral(".new");
    // Clears a leftover from an earlier try, which would make the link fail.
    QFile::remove(tmp);
    if (!QFile::link(target, tmp)) return false;
    return ::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(path).constData()) == 0;
}

// A sheet libcdio and libmpv read as written: its one file is "<sheet>.bin".
QString playableSheet(const OpticalDrive& drive)
{
    QByteArray raw;
    // A sheet is a regular file: a pipe in its place would hold the reader.
    if (ReadWholeFile(drive.device, &raw) != WholeFile::Read) return {};
    // Sheets are ANSI text: those made on Chinese Windows name their file in GBK.
    const QString text = DecodeAnsi(raw);
    // Split on LF only; CR endings stay on the lines and are kept when the copy is joined again.
    QStringList lines = text.split(u'\n');
    int fileLineIndex = -1;
    QString named;
    for (int i = 0; i < lines.size(); ++i) {
        const QRegularExpressionMatch m = fileLine().match(lines[i]);
        if (!m.hasMatch()) continue;
        // More than one FILE line gives nothing, as an unreadable sheet does.
        if (fileLineIndex >= 0) return {};  // several files: not a disc we play
        fileLineIndex = i;
        named = m.captured(1).isNull() ? m.captured(2) : m.captured(1);
    }
    if (fileLineIndex < 0 || named.isEmpty()) return {};
    const QFileInfo sheet(drive.device);
    // A relative name is taken from the sheet's folder; an absolute one stands as it is.
    const QFileInfo data(QDir(sheet.absolutePath()).absoluteFilePath(named));
    if (!data.isFile()) return {};
    const QFileInfo expected(sheet.absolutePath() + u'/' + sheet.completeBaseName() + QStringLiteral(".bin"));
    // When the data file already is <sheet name>.bin beside the sheet, the sheet itself is used:
    // disc.cue naming disc.bin.
    if (expected.exists() && expected.canonicalFilePath() == data.canonicalFilePath()) return sheet.absoluteFilePath();

    // A copy of the sheet beside a link of the name they read.
    const QString folder = runtimeFolder();
    if (folder.isEmpty()) return {};
    // One folder per letter, so two drives whose sheets share a name do not overwrite each other's
    // copy.
    const QString dir = folder + u'/' + drive.letter;
    if (!QDir().mkpath(dir)) return {};
    const QString base = sheet.completeBaseName();
    // Only the FILE line changes, and its type becomes BINARY: game.cue naming "Track 01.img" gets
    // FILE "game.bin" BINARY, and game.bin links to the real data file.
    lines[fileLineIndex] = QStringLiteral("FILE \"%1.bin\" BINARY").arg(base);
    if (!linkTo(dir + u'/' + base + QStringLiteral(".bin"), data.canonicalFilePath())) return {};
    const QString copy = dir + u'/' + base + QStringLiteral(".cue");
    // The copy is written as UTF-8, whatever encoding the sheet had.
    if (!writeIfChanged(copy, lines.join(u'\n').toUtf8())) return {};
    return copy;
}

void quietLibcdio()
{
    static bool done = false;
    if (done) return;
    done = true;
    // Set once, before the first disc is opened, so libcdio logs only errors.
    if (const CdioApi* cd = Cdio()) *cd->cdio_loglevel_default = CDIO_LOG_ERROR;
}

} // namespace

QString DiscSource(const OpticalDrive& drive)
{
    // An open door means no disc, whatever the kind.
    if (DoorOpen(drive)) return {};
    switch (drive.kind) {
    case OpticalDrive::Kind::Device:
        return drive.device;
    case OpticalDrive::Kind::Image:
        return playableSheet(drive);
    case OpticalDrive::Kind::Folder:
        return {};
    }
    return {};
}

bool ReadDiscToc(const OpticalDrive& drive, DiscToc* toc)
{
    *toc = DiscToc();
    const QString source = DiscSource(drive);
    if (source.isEmpty()) return false;
    const CdioApi* cd = Cdio();
    if (!cd) return false;
    quietLibcdio();
    const QByteArray s = QFile::encodeName(source);
    // Images open through the BIN/CUE driver, real drives through the device driver.
    CdIo_t* p = cd->cdio_open(s.constData(), drive.kind == OpticalDrive::Kind::Image ? DRIVER_BINCUE : DRIVER_DEVICE);
    if (!p) return false;
    const track_t first = cd->cdio_get_first_track_num(p);
    const track_t count = cd->cdio_get_num_tracks(p);
    bool ok = first != CDIO_INVALID_TRACK && count != CDIO_INVALID_TRACK && count > 0;
    if (ok) {
        toc->leadout = cd->cdio_get_track_lsn(p, CDIO_CDROM_LEADOUT_TRACK);
        // Numbers run from the first track on: first 1 and count 12 give tracks 1 to 12.
        for (int t = first; t < first + count; ++t) {
            DiscTrack track;
            track.number = t;
            track.start = cd->cdio_get_track_lsn(p, static_cast<track_t>(t));
            track.audio = cd->cdio_get_track_format(p, static_cast<track_t>(t)) == TRACK_FORMAT_AUDIO;
            toc->tracks << track;
        }
        for (qsizetype i = 0; i < toc->tracks.size(); ++i) {
            // Each track runs to the next one's start and the last to the lead-out: starts 0 and
            // 15000 with lead-out 40000 give 15000 and 25000 frames; a negative span counts as 0.
            const int32_t end = i + 1 < toc->tracks.size() ? toc->tracks[i + 1].start : toc->leadout;
            toc->tracks[i].frames = std::max<int32_t>(0, end - toc->tracks[i].start);
        }
        // A lead-out at or below zero counts as a failed read.
        ok = toc->leadout > 0;
    }
    cd->cdio_destroy(p);
    if (!ok) *toc = DiscToc();
    return ok;
}

QStringList AudioTrackNames(const DiscToc& toc)
{
    QStringList names;
    for (const DiscTrack& t : toc.tracks)
        if (t.audio) names << QStringLiteral("Track%1.cda").arg(t.number, 2, 10, QChar(u'0'));
    return names;
}

// ---------------------------------------------------------------- drive paths

bool IsDrivePath(const QString& p)
{
    // An ASCII letter, ':', then '\' or '/': 'd:/x' passes; 'D:' and 'D:x' do not.
    return p.size() >= 3 && p[0].isLetter() && p[0].unicode() < 128 && p[1] == u':' && (p[2] == u'\\' || p[2] == u'/');
}

namespace {

// The parts of a drive path after its root, "." and ".." resolved.
QStringList partsOf(const QString& path)
{
    QStringList parts;
    // Either slash separates parts, and '..' at the root stays at the root: D:\a\..\..\b gives
    // just b.
    for (const QString& part : path.mid(3).split(QRegularExpression(QStringLiteral("[\\\\/]")), Qt::SkipEmptyParts)) {
        if (part == QLatin1String(".")) continue;
        if (part == QLatin1String("..")) {
            if (!parts.isEmpty()) parts.removeLast();
            continue;
        }
        parts << part;
    }
    return parts;
}

// The file or folder below base whose names match parts without regard to case.
QString findBelow(const QString& base, const QStringList& parts)
{
    // With no parts, the base folder itself is the result.
    if (!QFileInfo(base).isDir()) return {};
    QString cur = QFileInfo(base).absoluteFilePath();
    for (const QString& part : parts) {
        const QString exact = cur + u'/' + part;
        // The exact name is tried first; otherwise the first entry equal to it ignoring case is
        // taken, so a name typed in any case is found on a case-sensitive mount.
        if (QFileInfo::exists(exact)) {
            cur = exact;
            continue;
        }
        const QStringList names =
            QDir(cur).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        auto it = std::find_if(names.begin(), names.end(),
                               [&](const QString& n) { return n.compare(part, Qt::CaseInsensitive) == 0; });
        if (it == names.end()) return {};
        cur += u'/' + *it;
    }
    return cur;
}

const QRegularExpression& trackName()
{
    // Two or three digits: Track05.cda and track123.cda match, Track5.cda does not.
    static const QRegularExpression rx(QStringLiteral("^track(\\d{2,3})\\.cda$"), QRegularExpression::CaseInsensitiveOption);
    return rx;
}

} // namespace

QString NormalDrivePath(const QString& path)
{
    if (!IsDrivePath(path)) return path;
    const QStringList parts = partsOf(path);
    // d:/a/./b/../c gives D:\a\c; the names keep their case, and paths that are not drive paths
    // pass unchanged.
    return QString(path[0].toUpper()) + QStringLiteral(":\\") + parts.join(u'\\');
}

DrivePathTarget ResolveDrivePath(const QString& path)
{
    DrivePathTarget t;
    // The door must be closed and the letter known, else the default target comes back.
    if (!IsDrivePath(path)) return t;
    const auto drive = OpticalDriveByLetter(path[0]);
    if (!drive || DoorOpen(*drive)) return t;
    const QStringList parts = partsOf(path);

    QString base;
    if (drive->kind == OpticalDrive::Kind::Folder) base = drive->device;
    else if (drive->kind == OpticalDrive::Kind::Device) base = MountPointOf(*drive);
    // Folders and mounted devices resolve to a real file below their base; an image or an
    // unmounted device is read as a disc instead.
    if (!base.isEmpty()) {
        t.local = findBelow(base, parts);
        if (!t.local.isEmpty()) t.kind = DrivePathTarget::Kind::Local;
        // A base with nothing found below it gives the target with its default kind and no local
        // path.
        return t;
    }

    // An audio disc: its root and the tracks listed there.
    DiscToc toc;
    // A disc without audio tracks, or a path deeper than one name, resolves to nothing.
    if (!ReadDiscToc(*drive, &toc) || !toc.hasAudio() || parts.size() > 1) return t;
    if (parts.isEmpty()) {
        t.kind = DrivePathTarget::Kind::AudioRoot;
        t.names = AudioTrackNames(toc);
        return t;
    }
    const QRegularExpressionMatch m = trackName().match(parts.first());
    if (!m.hasMatch()) return t;
    const DiscTrack* track = toc.track(m.captured(1).toInt());
    // The named track must exist and hold audio: Track02.cda on a disc whose track 2 is data
    // resolves to nothing.
    if (!track || !track->audio) return t;
    t.kind = DrivePathTarget::Kind::AudioTrack;
    t.track = track->number;
    return t;
}

} // namespace platform
