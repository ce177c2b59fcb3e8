/*
 * Finds a 32-bit serial for a file's volume: the file's device number leads through sysfs to a
 * block device name, whose by-uuid link gives the file-system UUID, which SerialOfUuid folds.
 * Without a UUID, the statfs id is used, and the device number when that is 0.
 */
#include "platform/volumeserial.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace platform {

namespace {

const QString kByUuid = QStringLiteral("/dev/disk/by-uuid");

// XOR of the two halves: 0x0000000100000002 gives 3.
uint32_t fold64(uint64_t v) { return static_cast<uint32_t>(v) ^ static_cast<uint32_t>(v >> 32); }

// The block device (vda1, sdb1 ...) of a device number; "" when the number
// names no block device (tmpfs, btrfs subvolumes, network file systems).
QString blockDeviceOf(dev_t dev)
{
    const QString link = QStringLiteral("/sys/dev/block/%1:%2").arg(major(dev)).arg(minor(dev));
    // The sysfs entry is a symlink, so its resolved last part is the device name;
    // canonicalFilePath gives "" when no entry exists.
    const QString target = QFileInfo(link).canonicalFilePath();
    return target.isEmpty() ? QString() : QFileInfo(target).fileName();
}

// The UUID whose entry in `folder` leads to /dev/<device>; "" when none does.
QString uuidOfDevice(const QString& device, const QString& folder)
{
    if (device.isEmpty()) return {};
    // Both sides are resolved, so relative links such as "../../vda1" compare equal to the device.
    const QString wanted = QFileInfo(QStringLiteral("/dev/") + device).canonicalFilePath();
    if (wanted.isEmpty()) return {};
    const QDir dir(folder);
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo& e : entries)
        if (e.isSymLink() && e.canonicalFilePath() == wanted) return e.fileName();
    return {};
}

} // namespace

uint32_t SerialOfUuid(const QString& uuid)
{
    static const QRegularExpression fat(QStringLiteral("^[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}$"));
    static const QRegularExpression ntfs(QStringLiteral("^[0-9A-Fa-f]{16}$"));
    QString hex;
    for (const QChar c : uuid)
        if (c.isDigit() || (c.toLower() >= u'a' && c.toLower() <= u'f')) hex += c;
    if (hex.isEmpty()) return 0;
    if (fat.match(uuid).hasMatch()) return hex.toUInt(nullptr, 16);
    // NTFS: a 64-bit number whose low half is the serial the disk shows.
    if (ntfs.match(uuid).hasMatch()) return hex.right(8).toUInt(nullptr, 16);
    // Other UUIDs are XORed in 8-digit chunks, a short last chunk padded with zeros on the right:
    // "12345678ab" gives 0x12345678 ^ 0xAB000000.
    uint32_t v = 0;
    for (qsizetype i = 0; i < hex.size(); i += 8) {
        QString chunk = hex.mid(i, 8);
        chunk = chunk.leftJustified(8, u'0');
        v ^= chunk.toUInt(nullptr, 16);
    }
    return v;
}

QString VolumeSerialText(uint32_t serial) { return QString::number(serial, 16).toUpper(); }

VolumeSerialResult VolumeSerialOf(const QString& path, uint32_t* serial) { return VolumeSerialOf(path, serial, kByUuid); }

VolumeSerialResult VolumeSerialOf(const QString& path, uint32_t* serial, const QString& byUuidFolder)
{
    if (path.isEmpty()) return VolumeSerialResult::CannotOpen;
    const QByteArray native = QFile::encodeName(path);
    // Non-blocking, so that a named pipe does not hold the program.
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return VolumeSerialResult::CannotOpen;
    struct stat st = {};
    struct statfs fs = {};
    const bool haveStat = ::fstat(fd, &st) == 0;
    // A failed fstatfs only skips the file-system id; fstat alone decides success.
    const bool haveFs = ::fstatfs(fd, &fs) == 0;
    ::close(fd);
    if (!haveStat) return VolumeSerialResult::CannotOpen;

    const QString uuid = uuidOfDevice(blockDeviceOf(st.st_dev), byUuidFolder);
    uint32_t v = 0;
    if (!uuid.isEmpty()) {
        v = SerialOfUuid(uuid);
    } else {
        if (haveFs) {
            int parts[2] = {0, 0};
            // Copied as two ints, so its halves can be XORed without naming the struct's fields.
            static_assert(sizeof(parts) == sizeof(fs.f_fsid));
            std::memcpy(parts, &fs.f_fsid, sizeof(parts));
            v = static_cast<uint32_t>(parts[0]) ^ static_cast<uint32_t>(parts[1]);
        }
        if (v == 0) v = fold64(static_cast<uint64_t>(st.st_dev));
    }
    // A null serial is allowed: the call then only reports whether the file opened.
    if (serial) *serial = v;
    return VolumeSerialResult::Ok;
}

} // namespace platform
