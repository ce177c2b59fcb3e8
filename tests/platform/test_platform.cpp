#include "tests/support/permissionbits.h"
#include "tests/support/testenv.h"

#include "platform/drives.h"
#include "platform/exitrequest.h"
#include "platform/profile.h"
#include "platform/progfolder.h"
#include "platform/registry.h"
#include "platform/savefailure.h"
#include "platform/settings.h"
#include "platform/textcodec.h"
#include "platform/tick.h"
#include "platform/vb.h"
#include "platform/vbstr.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <chrono>
#include <cstdio>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace platform;

class PlatformTest : public ::testing::Test {
protected:
    void SetUp() override { testenv::FreshHome(); }
};

TEST(Vb, RoundsHalfToEvenAndChecksRanges)
{
    struct { double in; qint64 out; } cases[] = {
        {0.5, 0}, {1.5, 2}, {2.5, 2}, {-0.5, 0}, {-1.5, -2}, {59.5, 60}, {3725.4, 3725}, {2.4999, 2}, {2.5001, 3},
    };
    for (auto c : cases) EXPECT_EQ(vb::RoundToInt(c.in), c.out) << c.in;
    EXPECT_EQ(vb::ToInteger(32767.4).value(), 32767);
    EXPECT_FALSE(vb::ToInteger(32767.5).has_value());  // rounds to 32768
    EXPECT_EQ(vb::ToInteger(-32768.5).value(), -32768);  // half to even stays in range
    EXPECT_FALSE(vb::ToLong(2147483648.0).has_value());
    EXPECT_EQ(vb::TwipsToPixels(6800), 453);
    EXPECT_EQ(vb::PixelsToTwips(688), 10320);
}

TEST(Vb, StringFunctionsCountFromOne)
{
    EXPECT_EQ(vb::Mid("abcdef", 2, 3), "bcd");
    EXPECT_EQ(vb::Mid("abc", 5), "");
    EXPECT_EQ(vb::InStr("aXbX", "X"), 2);
    EXPECT_EQ(vb::InStr(3, "aXbX", "X"), 4);
    EXPECT_EQ(vb::InStr("abc", "z"), 0);
    EXPECT_EQ(vb::InStrRev("a.b.c", "."), 4);
    EXPECT_EQ(vb::Trim("  a b\t "), "a b\t");
    EXPECT_EQ(vb::Right("abc", 5), "abc");
}

TEST(TextCodec, ReadsUtf8OrGb18030AndWritesUtf8CrLf)
{
    const QString text = QStringLiteral("我的收藏");
    EXPECT_EQ(DecodeAnsi(text.toUtf8()), text);
    EXPECT_EQ(DecodeAnsi(EncodeGbk(text)), text);  // a file written by the Windows program
    EXPECT_EQ(GbkLength(text), 8);
    EXPECT_EQ(CutToGbkBytes(QStringLiteral("a我b"), 2), "a");  // never half a character
    EXPECT_EQ(CutToAnsiBytes(QStringLiteral("我我"), 5), QStringLiteral("我"));

    EXPECT_EQ(SplitLines("a\r\nb\nc\r\n"), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(SplitLines("a\r\n\r\n"), (QStringList{"a", ""}));
    EXPECT_TRUE(SplitLines("").isEmpty());
}

// Each line decodes on its own: UTF-8 where it is valid UTF-8, else GB18030.
TEST(TextCodec, EveryLineIsDecodedOnItsOwn)
{
    const QString utf = QStringLiteral("歌曲一");
    const QString gbk = QStringLiteral("老歌");
    struct Case {
        const char* name;
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"GBK line between UTF-8 lines", utf.toUtf8() + "\r\n" + EncodeGbk(gbk) + "\r\n" + utf.toUtf8(),
         utf + "\r\n" + gbk + "\r\n" + utf},
        {"lone CR and LF end lines too", EncodeGbk(gbk) + "\r" + utf.toUtf8() + "\n" + EncodeGbk(gbk),
         gbk + "\r" + utf + "\n" + gbk},
        {"a mark at the start of the file goes", "\xEF\xBB\xBF" + utf.toUtf8() + "\n" + EncodeGbk(gbk), utf + "\n" + gbk},
        {"a mark further down stays", EncodeGbk(gbk) + "\n\xEF\xBB\xBF" + utf.toUtf8(),
         gbk + "\n" + QChar(0xFEFF) + utf},
        {"only the first of two marks goes", "\xEF\xBB\xBF\xEF\xBB\xBF" + utf.toUtf8(), QChar(0xFEFF) + utf},
        {"the whole file in GBK", EncodeGbk(gbk + "\r\n" + gbk), gbk + "\r\n" + gbk},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DecodeAnsi(c.bytes), c.text) << c.name;
        EXPECT_EQ(DecodeAnsi(EncodeAnsi(c.text)), c.text) << c.name;  // written and read again
    }
}

TEST_F(PlatformTest, AtomicWriteKeepsOldFileOnFailure)
{
    const QString dir = testenv::Root() + "/atomic";
    QDir().mkpath(dir);
    const QString path = dir + "/list.dat";
    ASSERT_TRUE(WriteAnsiLines(path, {QStringLiteral("一"), "two"}));
    EXPECT_EQ(testenv::ReadFile(path), QByteArray("\xe4\xb8\x80\r\ntwo\r\n"));

    // Something in the way of the rename: the save fails, says why, nothing changes.
    QDir().mkpath(dir + "/blocked.dat");
    QString why;
    EXPECT_FALSE(WriteAnsiLines(dir + "/blocked.dat", {"x"}, &why));
    EXPECT_FALSE(why.isEmpty());
    EXPECT_TRUE(QFileInfo(dir + "/blocked.dat").isDir());

    // A read-only folder: the save fails, says why, and the old file stays.
    QFile::setPermissions(dir, QFile::ReadOwner | QFile::ExeOwner);
    QString err;
    bool ok = false;
    {
        testenv::AsOrdinaryUser user;
        REQUIRE_PERMISSION_BITS(user);
        ok = WriteAnsiLines(path, {"new"}, &err);
    }
    QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_FALSE(ok);
    EXPECT_FALSE(err.isEmpty());
    EXPECT_EQ(testenv::ReadFile(path), QByteArray("\xe4\xb8\x80\r\ntwo\r\n"));
}

// A file the user saves into a folder another user owns and lets others
// write in (a shared music folder) is saved: only the program's own folders
// must be the user's.
TEST_F(PlatformTest, AtomicWriteSavesIntoASharedFolder)
{
    const QString dir = testenv::Root() + "/shared";
    QDir().mkpath(dir);
    const QByteArray name = QFile::encodeName(dir);
    if (::chown(name.constData(), 65534, 65534) != 0) GTEST_SKIP() << "no other owner can be given here";
    ::chmod(name.constData(), 0777);
    QString why;
    EXPECT_TRUE(WriteAnsiLines(dir + "/party.lst", {"a.mp3"}, &why)) << why.toStdString();
    EXPECT_EQ(testenv::ReadFile(dir + "/party.lst"), QByteArray("a.mp3\r\n"));
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList{"party.lst"});
}

TEST_F(PlatformTest, ProfileStringsBehaveLikeTheClassicFunctions)
{
    const QString ini = testenv::Root() + "/lang.ini";
    int count = -1;
    EXPECT_EQ(GetProfileString("CHINESE", "Label1", "def", ini, 256, &count), "def");  // no file

    ASSERT_TRUE(WriteProfileString("CHINESE", "Label1", QStringLiteral("标签"), ini));
    ASSERT_TRUE(WriteProfileString("ENGLISH", "Label1", "Label", ini));
    ASSERT_TRUE(WriteProfileString("CHINESE", "Label10 ", "ten", ini));  // key with a trailing blank
    EXPECT_EQ(GetProfileString("chinese", "LABEL1", "", ini), QStringLiteral("标签"));  // case-blind
    EXPECT_EQ(GetProfileString("CHINESE", "Label10 ", "", ini), "ten");
    EXPECT_EQ(GetProfileString("ENGLISH", "Label1", "", ini), "Label");

    // In-place edit: the line is replaced, order kept, new keys join their section.
    ASSERT_TRUE(WriteProfileString("CHINESE", "label1", "x", ini));
    ASSERT_TRUE(WriteProfileString("CHINESE", "Label2", "y", ini));
    QStringList lines;
    ASSERT_TRUE(ReadAnsiLines(ini, &lines));
    EXPECT_EQ(lines, (QStringList{"[CHINESE]", "Label1=x", "Label10=ten", "Label2=y", "", "[ENGLISH]", "Label1=Label"}));

    // Hand-written files: blanks around = and quotes around values.
    testenv::WriteFile(ini, "[A]\r\n  key  =  \"quoted value\"  \r\n;c=1\r\n");
    EXPECT_EQ(GetProfileString("A", "key", "", ini), "quoted value");
    EXPECT_EQ(GetProfileString("A", ";c", "none", ini), "none");

    // A value that does not fit the buffer is cut at a character boundary.
    const QString longValue = QString(200, QChar(u'汉'));  // 600 bytes of UTF-8
    ASSERT_TRUE(WriteProfileString("A", "long", longValue, ini));
    const QString got = GetProfileString("A", "long", "", ini, 256, &count);
    EXPECT_EQ(got, QString(85, QChar(u'汉')));  // 255 bytes
    EXPECT_EQ(count, 85);

    ASSERT_TRUE(WriteProfileString("A", "key", std::nullopt, ini));  // delete
    EXPECT_EQ(GetProfileString("A", "key", "gone", ini), "gone");

    // What is written reads back as it was given, blanks and quotes too.
    for (const QString& v : {QStringLiteral("Load "), QStringLiteral("  two"), QStringLiteral("\"quoted\""),
                            QStringLiteral("'single'"), QStringLiteral("\""), QStringLiteral("a \"b\" c")}) {
        ASSERT_TRUE(WriteProfileString("B", "v", v, ini));
        EXPECT_EQ(GetProfileString("B", "v", "", ini), v);
        platform::ProfileSection section(ini, "C");
        section.set("v", v);
        ASSERT_TRUE(section.save());
        EXPECT_EQ(GetProfileString("C", "v", "", ini), v);
    }
}

TEST_F(PlatformTest, SettingsKeepChineseNamesReadable)
{
    EXPECT_EQ(GetSetting(ProgramTitle(), QStringLiteral("选项设置"), "check9", "1"), "1");
    SaveSetting(ProgramTitle(), QStringLiteral("选项设置"), "check9", "0");
    SaveSetting(ProgramTitle(), QStringLiteral("连续播放"), QStringLiteral("是否"), "1");
    EXPECT_EQ(GetSetting(ProgramTitle(), QStringLiteral("选项设置"), "check9", "1"), "0");
    EXPECT_EQ(GetProgramSetting(QStringLiteral("连续播放"), QStringLiteral("是否")), "1");

    const QByteArray file = testenv::ReadFile(SettingsFilePath(ProgramTitle()));
    EXPECT_TRUE(file.contains(QStringLiteral("[选项设置]").toUtf8())) << file.constData();
    EXPECT_TRUE(file.contains(QStringLiteral("是否=1").toUtf8())) << file.constData();

    // Another process's write is seen on the next read.
    ResetSettingsCache();
    EXPECT_EQ(GetProgramSetting(QStringLiteral("选项设置"), "check9"), "0");
    DeleteSetting(ProgramTitle(), QStringLiteral("选项设置"), "check9");
    EXPECT_EQ(GetProgramSetting(QStringLiteral("选项设置"), "check9", "d"), "d");
}

// What is saved reads back exactly, also from the file by a fresh start.
TEST_F(PlatformTest, SettingsReadBackEveryValueAndKeyExactly)
{
    struct Case {
        const char* name;
        QString section, key, value;
    } cases[] = {
        {"backslash and n", "选项设置", "path", "C:\\new folder"},
        {"escape-like texts", "s", "k", "\\n \\\\ \\s \\x41 \\"},
        {"blanks at the ends", "s", "blanks", "  two before, one after "},
        {"only blanks", "s", "space", "   "},
        {"line breaks", "s", "lines", "a\r\nb\nc\rd\n"},
        {"tab and control", "s", "ctl", QStringLiteral("a\tb") + QChar(1) + QChar(0x7F)},
        {"comment marks", "s", "comments", ";not #a comment"},
        {"empty value", "s", "empty", ""},
        {"chinese", "连续播放", "是否", "是的"},
        {"key with =", "s", "a=b", "x=y"},
        {"key starting ;", "s", ";key", "1"},
        {"key starting #", "s", "#key", "2"},
        {"key starting [", "s", "[key]", "3"},
        {"key with blanks and slashes", "s", " a/b\\c ", "4"},
        {"key with percent", "s", "%2F%", "5"},
        {"section with brackets", "[sec]\\", "k", "6"},
        {"section with slash", "a/b", "k", "7"},
    };
    for (const Case& c : cases) SaveSetting(ProgramTitle(), c.section, c.key, c.value);
    for (int pass = 0; pass < 2; ++pass) {
        for (const Case& c : cases)
            EXPECT_EQ(GetSetting(ProgramTitle(), c.section, c.key, "default"), c.value) << c.name << " pass " << pass;
        ResetSettingsCache();  // the second pass reads the file afresh
    }
    EXPECT_TRUE(SettingKeys(ProgramTitle(), "s").contains(" a/b\\c "));
    // The file stays readable: plain names, plain values.
    const QByteArray file = testenv::ReadFile(SettingsFilePath(ProgramTitle()));
    EXPECT_TRUE(file.contains(QStringLiteral("是否=是的").toUtf8())) << file.constData();
}

// A settings file that cannot be written says which and why, once.
TEST_F(PlatformTest, AFailedSettingsSaveSaysSo)
{
    QStringList reported;
    SetSaveFailureHandler([&](const QString& text) { reported << text; });
    SaveSetting(ProgramTitle(), "s", "k", "1");
    const QString file = SettingsFilePath(ProgramTitle());
    // A folder in the way of the file: nothing can replace it.
    QFile::remove(file);
    QDir().mkpath(file);
    SaveSetting(ProgramTitle(), "s", "k", "2");
    SetSaveFailureHandler({});
    ASSERT_EQ(reported.size(), 1) << reported.join("|").toStdString();
    EXPECT_TRUE(reported[0].startsWith(QStringLiteral("无法保存“") + file + QStringLiteral("”："))) << reported[0].toStdString();
    QDir(file).removeRecursively();
}

TEST_F(PlatformTest, RegistryHasOpenKeySemanticsAndTypedValues)
{
    auto& reg = Registry::instance();
    EXPECT_FALSE(reg.setValue(HKEY_CLASSES_ROOT, ".mp3", "", RegValue::String("x")));  // key missing
    ASSERT_TRUE(reg.createKey(HKEY_CLASSES_ROOT, "quorvella\\shell\\open\\command"));
    EXPECT_TRUE(reg.keyExists(HKEY_CLASSES_ROOT, "Quorvella\\Shell"));  // case-blind, parents created
    ASSERT_TRUE(reg.setValue(HKEY_CLASSES_ROOT, "quorvella\\shell\\open\\command", "", RegValue::String("\"/bin/q\" \"%1\"")));
    ASSERT_TRUE(reg.setValue(HKEY_CLASSES_ROOT, "quorvella", "n", RegValue::Dword(7)));
    EXPECT_EQ(reg.queryValue(HKEY_CLASSES_ROOT, "QUORVELLA\\shell\\open\\command", "")->text, "\"/bin/q\" \"%1\"");
    EXPECT_EQ(reg.queryValue(HKEY_CLASSES_ROOT, "quorvella", "N")->dword, 7u);
    EXPECT_EQ(reg.subKeys(HKEY_CLASSES_ROOT, "quorvella"), QStringList{"shell"});

    reg.reload();  // persisted
    EXPECT_EQ(reg.queryValue(HKEY_CLASSES_ROOT, "quorvella", "n")->type, REG_DWORD);
    EXPECT_TRUE(reg.deleteValue(HKEY_CLASSES_ROOT, "quorvella", "n"));
    EXPECT_FALSE(reg.deleteValue(HKEY_CLASSES_ROOT, "quorvella", "n"));
    EXPECT_TRUE(reg.deleteKey(HKEY_CLASSES_ROOT, "quorvella"));
    EXPECT_FALSE(reg.keyExists(HKEY_CLASSES_ROOT, "quorvella\\shell\\open"));
    EXPECT_FALSE(reg.createKey(0x1234, "x"));  // unknown root
}

// A run of registrations is stored once, when its last batch ends; until
// then the store reads back from memory.
TEST_F(PlatformTest, ARegistryBatchStoresItsChangesOnceAtItsEnd)
{
    auto& reg = Registry::instance();
    const QString file = reg.filePath();
    ASSERT_FALSE(QFile::exists(file));
    {
        const Registry::Batch batch;
        ASSERT_TRUE(reg.createKey(HKEY_CLASSES_ROOT, ".mp3"));
        ASSERT_TRUE(reg.setValue(HKEY_CLASSES_ROOT, ".mp3", "", RegValue::String("quorvella")));
        {
            const Registry::Batch inner;
            ASSERT_TRUE(reg.createKey(HKEY_CLASSES_ROOT, ".wma"));
            ASSERT_TRUE(reg.setValue(HKEY_CLASSES_ROOT, ".wma", "", RegValue::String("quorvella")));
        }
        EXPECT_FALSE(QFile::exists(file)) << "stored before the batch ended";
        EXPECT_EQ(reg.queryValue(HKEY_CLASSES_ROOT, ".wma", "")->text, "quorvella");
    }
    ASSERT_TRUE(QFile::exists(file));
    reg.reload();
    EXPECT_EQ(reg.queryValue(HKEY_CLASSES_ROOT, ".mp3", "")->text, "quorvella");
    EXPECT_EQ(reg.queryValue(HKEY_CLASSES_ROOT, ".wma", "")->text, "quorvella");
}

TEST_F(PlatformTest, ProgramFolderLooksUpNamesCaseBlind)
{
    const QString folder = ProgramFolder();
    EXPECT_EQ(folder, qEnvironmentVariable("QUORVELLA_HOME"));
    testenv::WriteFile(folder + "/Tipofday.txt", "tip");
    EXPECT_EQ(ProgramFile("TipOfDay.TXT"), folder + "/Tipofday.txt");
    EXPECT_EQ(ProgramFile("\\TList.dat"), folder + "/TList.dat");  // missing: as given
}

TEST_F(PlatformTest, DriveTableMapsLettersToImages)
{
    const QString cfg = DrivesConfigPath();
    QDir().mkpath(QFileInfo(cfg).absolutePath());
    ASSERT_TRUE(WriteProfileString("Drives", "F", "/tmp/disc.cue", cfg));
    ASSERT_TRUE(WriteProfileString("Drives", "E", "/tmp/other.cue", cfg));
    const auto drives = OpticalDrives();
    QStringList roots;
    for (const auto& d : drives)
        if (d.image) roots << d.root();
    EXPECT_EQ(roots, (QStringList{"E:\\", "F:\\"}));
    EXPECT_EQ(DriveType("F:\\"), DRIVE_CDROM);
    EXPECT_EQ(DriveType("Q:\\"), DRIVE_NO_ROOT_DIR);
    EXPECT_EQ(OpticalDriveByLetter(u'f')->device, "/tmp/disc.cue");
}

TEST(Tick, IsMonotonicAndWaitsProcessingEvents)
{
    const auto a = TickCount();
    WaitProcessingEvents(0.05);
    const auto b = TickCount();
    EXPECT_GE(b - a, 50);
    bool stop = true;
    const auto c = TickCount();
    WaitProcessingEvents(30.0, &stop);  // returns at once
    EXPECT_LT(TickCount() - c, 10000);
}

// The exit's watchdog, in a child process each time: it ends an exit whose
// thread stands still or never finishes, saying what was lost, and lets one
// that goes on slowly, as on a busy machine, finish its saves.
namespace {
// Processor work on this thread for `ms` (a loop, not a wait).
void Work(int ms)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    volatile uint64_t n = 0;
    while (std::chrono::steady_clock::now() < until) n = n + 1;
}
} // namespace

TEST(ExitWatchdog, EndsAnExitThatStandsStillOrNeverFinishes)
{
    const char* lost = "the exit did not finish in time; the last changes are not saved";
    // Blocked, with no processor time: ended after the watchdog's time.
    EXPECT_EXIT(
        {
            InstallExitWatchdog(300);
            RequestExit(true);
            ::sleep(60);
            ::_exit(0);
        },
        ::testing::ExitedWithCode(1), lost);
    // Busy for ever: ended after four times that.
    EXPECT_EXIT(
        {
            InstallExitWatchdog(300);
            RequestExit(true);
            Work(60000);
            ::_exit(0);
        },
        ::testing::ExitedWithCode(1), lost);
    // Stuck once the saves are through: ended with the exit's own status, nothing lost.
    EXPECT_EXIT(
        {
            InstallExitWatchdog(300);
            RequestExit(true);
            SetExitSaved();
            ::sleep(60);
            ::_exit(3);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(ExitWatchdog, AnExitThatGoesOnSlowlyFinishesItsSaves)
{
    // At work for longer than the watchdog's time, as an exit is on a
    // machine that gives it a fraction of a processor.
    EXPECT_EXIT(
        {
            InstallExitWatchdog(1000);
            RequestExit(true);
            Work(2000);
            SetExitSaved();
            std::fputs("saved\n", stderr);
            ::_exit(0);
        },
        ::testing::ExitedWithCode(0), "saved");
}
