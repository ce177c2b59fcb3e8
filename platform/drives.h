// Optical drives under the drive letters the program's lists use.
//
// Real drives (/dev/srN, in that order) get the letters D, E, ... (the first
// letter can be configured). A letter can also be mapped to a CD image (a
// .cue sheet), which then behaves as a drive with that disc inserted, or to a
// folder, which stands for a mounted data disc (a video CD, a disc of MP3s).
// Configuration: $XDG_CONFIG_HOME/quorvella/drives.ini, section [Drives]:
//   FirstLetter=D
//   E=/path/to/disc.cue
//   F=/path/to/folder
//
// Drive paths ("D:\Track01.cda", "F:\Mpegav\AVSEQ01.DAT") resolve through
// this table: an audio disc's root lists its audio tracks as Track01.cda ...,
// a data disc's names are looked up below its mount point (or mapped folder)
// without regard to letter case. A drive whose door is open holds no disc.
#pragma once

#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace platform {

struct OpticalDrive {
    enum class Kind {
        Device,  // a real drive, /dev/srN
        Image,   // a CD image: the .cue sheet
        Folder,  // a folder standing for a mounted data disc
    };
    QChar letter;     // upper case
    QString device;   // /dev/srN, the .cue sheet, or the folder, as configured
    Kind kind = Kind::Device;
    bool image = false;  // an image or a folder (no door mechanism of its own)
    QString root() const { return QString(letter) + QStringLiteral(":\\"); }
};

constexpr int DRIVE_UNKNOWN = 0;
constexpr int DRIVE_NO_ROOT_DIR = 1;
constexpr int DRIVE_FIXED = 3;
constexpr int DRIVE_CDROM = 5;

// All optical drives in letter order. The table is read again when the
// configuration file changes; real drives are looked for at most every few
// seconds.
QList<OpticalDrive> OpticalDrives();
std::optional<OpticalDrive> OpticalDriveByLetter(QChar letter);
// The drive type of a root such as "D:\" (5 for an optical drive, 1 when unknown).
int DriveType(const QString& root);
// Where the disc of a drive is mounted ("" when not mounted or an image).
QString MountPointOf(const OpticalDrive& drive);

QString DrivesConfigPath();

// ---- the disc in a drive

// One track of a disc's table of contents. Positions are in frames
// (1/75 s) from the start of the disc's program area.
struct DiscTrack {
    int number = 0;
    int32_t start = 0;
    int32_t frames = 0;
    bool audio = true;
};

struct DiscToc {
    QList<DiscTrack> tracks;  // in disc order
    int32_t leadout = 0;      // the frame after the last track
    const DiscTrack* track(int number) const;
    // The track that holds frame (the first one before the first track's start).
    const DiscTrack* trackAt(int32_t frame) const;
    bool hasAudio() const;
};

// What libcdio and libmpv open for the drive's disc: the device, or for an
// image a sheet they can read. Both read "<sheet name>.bin" beside the sheet
// whatever its FILE line says; for a sheet naming another single file a copy
// of the sheet with a ".bin" link beside it is made in the runtime folder.
// A sheet is read as the program's other text files are (UTF-8 when valid,
// else GB18030), so one made on Chinese Windows finds its file.
// "" when there is no disc: the door is open, the sheet or its file is
// missing, the sheet names several files, or the drive is a folder.
QString DiscSource(const OpticalDrive& drive);
// The table of contents of the disc in the drive; false when there is none
// (no disc, door open, unreadable). Nothing stays open afterwards.
bool ReadDiscToc(const OpticalDrive& drive, DiscToc* toc);
// The names an audio disc's root lists: "Track01.cda" ... for its audio tracks.
QStringList AudioTrackNames(const DiscToc& toc);

// ---- doors

// The drive's door is open. An image's or folder's door is a state of this
// process (open = no disc), as is that of a real drive under QUORVELLA_TEST.
bool DoorOpen(const OpticalDrive& drive);
// Opens or closes the door; false when the drive refused. A real drive is
// ejected or closed through libcdio; under QUORVELLA_TEST=1 that is recorded
// ("cd door open /dev/sr0") instead.
bool SetDoorOpen(const OpticalDrive& drive, bool open);
// Every door closed again (tests).
void ResetDoors();

// ---- drive paths

// A drive path: a letter, a colon and a backslash or slash ("D:\...").
bool IsDrivePath(const QString& path);

// What a drive path names.
struct DrivePathTarget {
    enum class Kind {
        None,        // nothing (no such drive, no disc, no such name)
        AudioRoot,   // the root of an audio disc
        AudioTrack,  // one of its tracks (track holds the number)
        Local,       // a file or folder on the file system (local holds its path)
    };
    Kind kind = Kind::None;
    QString local;
    int track = 0;
    QStringList names;  // AudioRoot: the track files the root lists
};
// Resolves a drive path of an optical drive. Paths of other letters give None.
DrivePathTarget ResolveDrivePath(const QString& path);
// A drive path in one spelling: upper-case letter, backslashes, no trailing
// backslash except at the root, "." and ".." parts resolved.
QString NormalDrivePath(const QString& path);

} // namespace platform
