// The serial number of the volume that holds a file: a 32-bit number that
// tells one disk from another, so that a remembered file is found again only
// on the disk it was on.
//
// Where it comes from, in this order:
//  1. the file system's UUID as udev publishes it for the block device the
//     file lives on (/dev/disk/by-uuid). FAT and exFAT UUIDs ("2B3C-4D5E") are
//     the volume serial itself, NTFS UUIDs carry it in their last 8 digits;
//     longer UUIDs (ext4, btrfs, ISO 9660 dates ...) are folded to 32 bits;
//  2. without such an entry, the file system id of statfs, folded to 32 bits
//     (ext4 and btrfs derive it from their UUID, others from the device);
//  3. when that is 0, the device number itself.
// The UUID is preferred because the device number follows the port or the
// order a removable disk was plugged in, not the disk.
#pragma once

#include <QString>
#include <cstdint>

namespace platform {

enum class VolumeSerialResult {
    Ok,
    CannotOpen,  // the file could not be opened for reading
};

// Opens the file for reading and gives the serial of its volume.
VolumeSerialResult VolumeSerialOf(const QString& path, uint32_t* serial);
// The same, looking the UUID up in byUuidFolder instead of /dev/disk/by-uuid.
VolumeSerialResult VolumeSerialOf(const QString& path, uint32_t* serial, const QString& byUuidFolder);

// A file-system UUID as a 32-bit serial (see above); 0 for a UUID without hex digits.
uint32_t SerialOfUuid(const QString& uuid);

// The serial as text: upper-case hexadecimal digits without leading zeros.
QString VolumeSerialText(uint32_t serial);

} // namespace platform
