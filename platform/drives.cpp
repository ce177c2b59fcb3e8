#include "platform/drives.h"
#include "platform/profile.h"
#include "platform/settings.h"
#include "platform/textcodec.h"

#include <QFile>
#include <QFileInfo>
#include <cdio/cdio.h>

namespace platform {

QString DrivesConfigPath() { return ConfigFolder() + QStringLiteral("/drives.ini"); }

QList<OpticalDrive> OpticalDrives()
{
    const QString cfg = DrivesConfigPath();
    QList<OpticalDrive> out;
    bool used[26] = {};

    // Images mapped to letters.
    for (char c = 'A'; c <= 'Z'; ++c) {
        const QString cue = GetProfileString(QStringLiteral("Drives"), QString(QChar(c)), QString(), cfg, 4096);
        if (cue.isEmpty()) continue;
        OpticalDrive d;
        d.letter = QChar(c);
        d.device = cue;
        d.image = true;
        out << d;
        used[c - 'A'] = true;
    }

    // Real drives, /dev/srN order.
    QString first = GetProfileString(QStringLiteral("Drives"), QStringLiteral("FirstLetter"), QStringLiteral("D"), cfg);
    QChar next = first.isEmpty() ? QChar(u'D') : first[0].toUpper();
    if (next < u'A' || next > u'Z') next = u'D';
    QStringList devices;
    if (char** list = cdio_get_devices(DRIVER_DEVICE)) {
        for (char** p = list; *p; ++p) devices << QString::fromLocal8Bit(*p);
        cdio_free_device_list(list);
    }
    std::sort(devices.begin(), devices.end(), [](const QString& a, const QString& b) {
        if (a.size() != b.size()) return a.size() < b.size();
        return a < b;
    });
    devices.removeDuplicates();
    for (const QString& dev : devices) {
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
    const QChar up = letter.toUpper();
    for (const OpticalDrive& d : OpticalDrives())
        if (d.letter == up) return d;
    return std::nullopt;
}

int DriveType(const QString& root)
{
    if (root.size() < 2 || root[1] != u':') return DRIVE_NO_ROOT_DIR;
    return OpticalDriveByLetter(root[0]) ? DRIVE_CDROM : DRIVE_NO_ROOT_DIR;
}

QString MountPointOf(const OpticalDrive& drive)
{
    if (drive.image) return {};
    QString mounts;
    if (!ReadAnsiFile(QStringLiteral("/proc/mounts"), &mounts)) return {};
    const QString dev = QFileInfo(drive.device).canonicalFilePath();
    for (const QString& line : SplitLines(mounts)) {
        const QStringList f = line.split(u' ');
        if (f.size() < 2) continue;
        const QString src = QFileInfo(f[0]).canonicalFilePath();
        if (!src.isEmpty() && src == dev) {
            QString mp = f[1];
            mp.replace(QStringLiteral("\\040"), QStringLiteral(" "));
            return mp;
        }
    }
    return {};
}

} // namespace platform
