// Optical drives under the drive letters the program's lists use.
//
// Real drives (/dev/srN, in that order) get the letters D, E, ... (the first
// letter can be configured). A letter can also be mapped to a CD image
// (.cue sheet), which then behaves as a drive with that disc inserted.
// Configuration: $XDG_CONFIG_HOME/quorvella/drives.ini, section [Drives]:
//   FirstLetter=D
//   E=/path/to/disc.cue
#pragma once

#include <QChar>
#include <QList>
#include <QString>
#include <optional>

namespace platform {

struct OpticalDrive {
    QChar letter;     // upper case
    QString device;   // /dev/srN, or the .cue file of an image
    bool image = false;
    QString root() const { return QString(letter) + QStringLiteral(":\\"); }
};

constexpr int DRIVE_UNKNOWN = 0;
constexpr int DRIVE_NO_ROOT_DIR = 1;
constexpr int DRIVE_FIXED = 3;
constexpr int DRIVE_CDROM = 5;

// All optical drives in letter order.
QList<OpticalDrive> OpticalDrives();
std::optional<OpticalDrive> OpticalDriveByLetter(QChar letter);
// The drive type of a root such as "D:\" (5 for an optical drive, 1 when unknown).
int DriveType(const QString& root);
// Where the disc of a drive is mounted ("" when not mounted or an image).
QString MountPointOf(const OpticalDrive& drive);

QString DrivesConfigPath();

} // namespace platform
