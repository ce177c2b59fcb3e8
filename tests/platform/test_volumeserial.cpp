// The serial number of a file's volume: its text form, UUIDs turned into
// serials, one serial per file system, and the UUID lookup through udev's
// by-uuid folder.
#include "tests/support/testenv.h"

#include "platform/volumeserial.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

using namespace platform;

TEST(VolumeSerial, TextIsUpperCaseHexWithoutLeadingZeros)
{
    EXPECT_EQ(VolumeSerialText(0x001A2B3C), QStringLiteral("1A2B3C"));
    EXPECT_EQ(VolumeSerialText(0x002B3C4D), QStringLiteral("2B3C4D"));
    EXPECT_EQ(VolumeSerialText(0xDEADBEEF), QStringLiteral("DEADBEEF"));
    EXPECT_EQ(VolumeSerialText(0), QStringLiteral("0"));
}

TEST(VolumeSerial, UuidsBecomeSerials)
{
    struct Case {
        const char* uuid;
        uint32_t serial;
    };
    const Case cases[] = {
        {"2B3C-4D5E", 0x2B3C4D5E},         // FAT and exFAT: the serial itself
        {"001a-2b3c", 0x001A2B3C},
        {"0123456789ABCDEF", 0x89ABCDEF},  // NTFS: the low half of the 64-bit number
        // Anything longer folds to 32 bits, every digit counting.
        {"01234567-89ab-cdef-0011-223344556677", 0x01234567u ^ 0x89ABCDEFu ^ 0x00112233u ^ 0x44556677u},
        {"2023-01-01-12-00-00-00", 0x20230101u ^ 0x12000000u},  // ISO 9660 date
        {"", 0},
        {"--", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(SerialOfUuid(QString::fromLatin1(c.uuid)), c.serial) << c.uuid;
}

TEST(VolumeSerial, OneSerialPerFileSystem)
{
    const QString root = testenv::Root();
    const QString a = testenv::WriteFile(root + QStringLiteral("/vs/a.wav"), "a");
    const QString b = testenv::WriteFile(root + QStringLiteral("/vs/deeper/歌.mp3"), "b");
    uint32_t sa = 1, sb = 2;
    ASSERT_EQ(VolumeSerialOf(a, &sa), VolumeSerialResult::Ok);
    ASSERT_EQ(VolumeSerialOf(b, &sb), VolumeSerialResult::Ok);
    EXPECT_EQ(sa, sb);
    uint32_t again = 0;
    ASSERT_EQ(VolumeSerialOf(a, &again), VolumeSerialResult::Ok);
    EXPECT_EQ(again, sa);

    EXPECT_EQ(VolumeSerialOf(root + QStringLiteral("/vs/missing.wav"), &again), VolumeSerialResult::CannotOpen);
    EXPECT_EQ(VolumeSerialOf(QString(), &again), VolumeSerialResult::CannotOpen);

    // A file on another file system (the shared-memory tmpfs) has another serial.
    struct stat here = {}, shm = {};
    if (::stat("/dev/shm", &shm) != 0 || ::stat(QFile::encodeName(a).constData(), &here) != 0 ||
        here.st_dev == shm.st_dev)
        GTEST_SKIP() << "no second file system to compare with";
    const QString other = QStringLiteral("/dev/shm/quorvella-vs-%1.wav").arg(QCoreApplication::applicationPid());
    if (!QFile(other).open(QIODevice::WriteOnly)) GTEST_SKIP() << "/dev/shm not writable";
    uint32_t so = 0;
    EXPECT_EQ(VolumeSerialOf(other, &so), VolumeSerialResult::Ok);
    QFile::remove(other);
    EXPECT_NE(so, sa);
}

TEST(VolumeSerial, TheFileSystemUuidOfTheBlockDeviceComesFirst)
{
    const QString file = testenv::WriteFile(testenv::Root() + QStringLiteral("/vs2/a.wav"), "a");
    struct stat st = {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
    const QString sys = QFileInfo(QStringLiteral("/sys/dev/block/%1:%2").arg(major(st.st_dev)).arg(minor(st.st_dev)))
                            .canonicalFilePath();
    const QString device = QStringLiteral("/dev/") + QFileInfo(sys).fileName();
    if (sys.isEmpty() || !QFileInfo::exists(device)) GTEST_SKIP() << "the test folder is on no block device";

    // udev's folder: one link per UUID to its device.
    const QString byUuid = testenv::Root() + QStringLiteral("/by-uuid");
    QDir().mkpath(byUuid);
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), byUuid + QStringLiteral("/1111-2222")));
    ASSERT_TRUE(QFile::link(device, byUuid + QStringLiteral("/2B3C-4D5E")));
    uint32_t serial = 0;
    ASSERT_EQ(VolumeSerialOf(file, &serial, byUuid), VolumeSerialResult::Ok);
    EXPECT_EQ(serial, 0x2B3C4D5Eu);

    // Without an entry for the device, the file system id stands in.
    uint32_t fallback = 0;
    ASSERT_EQ(VolumeSerialOf(file, &fallback, testenv::Root() + QStringLiteral("/no-such-folder")),
              VolumeSerialResult::Ok);
    EXPECT_NE(fallback, 0u);
}
