/*
 * Checks the core helpers that classify and split play-list items, the registry and profile-backed
 * settings, CD drive listing, the shared playback state, language captions and ID3 genre names.
 * Tests built on CoreTest start from testenv::FreshHome() and a reset playback state, because
 * PlayerKindOf, IsRemoteAddress and ListCdDrives leave their findings in the shared state returned
 * by PS(), and the language and drive tests write profile files. Tests declared with plain TEST
 * call only helpers that need no such setup.
 */
#include "tests/support/testenv.h"

#include "core/fileroutines.h"
#include "core/genres.h"
#include "core/language.h"
#include "core/playbackstate.h"
#include "core/playerchoice.h"
#include "platform/drives.h"
#include "platform/profile.h"
#include "platform/progfolder.h"
#include "platform/settings.h"
#include "platform/textcodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace core;

// Fixture for tests that read or change shared state; resetting before each test keeps a current
// extension, protocol or drive list left by one test out of the next.
class CoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testenv::FreshHome();
        ResetPlaybackState();
    }
};

TEST(PlayerChoice, ChoosesByLocalityProtocolAndExtension)
{
    struct { const char* path; QString kind; } cases[] = {
        {"C:\\music\\track01.cda", PK_CD},
        {"D:\\TRACK02.CDA", PK_CD},
        {"/home/u/a.mp3", PK_REAL},
        {"/home/u/noext", PK_REAL},          // local without extension
        {"/home/u/a.xyz", PK_REAL},          // local, no list claims it
        {"/home/u/a.swf", PK_REAL},          // "swf" has no dot in the list
        {"C:\\a.wav", PK_WMA},
        {"file:///home/u/a.wmv", PK_WMA},
        {"/home/u/a.mp", PK_REAL},           // prefix of ".mp3"
        {"/home/u/a.mpg0", PK_WMA},          // prefix of ".mpg01"
        {"mms://host/a.mp3", PK_WMA},         // protocol first
        {"MMST://host/x", PK_WMA},
        {"rtsp://host/a.wmv", PK_REAL},
        {"pnm://host/a", PK_REAL},
        {"http://host/a.wma", PK_WMA},
        {"http://host/a.rm", PK_REAL},
        {"http://host/index.html", PK_UNKNOWN},
        {"http://host/dir/", PK_UNKNOWN},
        {"http://host/a.swf", PK_UNKNOWN},
        {"http://host/a.cda", PK_UNKNOWN},    // the CD test is for local items only
        {"\\\\server\\share\\a.mp3", PK_REAL},  // remote by path, listed extension
        {"relative/a.html", PK_UNKNOWN},
    };
    for (const auto& c : cases) EXPECT_EQ(PlayerKindOf(c.path), c.kind) << c.path;
}

// PlayerKindOf trims the item and stores its extension and protocol in the shared state as a side
// effect; each call overwrites both, so the second call clears the extension left by the first.
TEST_F(CoreTest, PlayerKindOfRecordsExtensionAndProtocol)
{
    PS().CurrentIsRemote = true;
    EXPECT_EQ(PlayerKindOf("  /music/song.mp3  "), PK_REAL);
    EXPECT_EQ(PS().CurrentExtension, "mp3");
    EXPECT_EQ(PS().CurrentProtocol, "");
    EXPECT_TRUE(PS().CurrentIsRemote);  // untouched by PlayerKindOf
    PlayerKindOf("mms://host/live");
    EXPECT_EQ(PS().CurrentProtocol, "mms");
    EXPECT_EQ(PS().CurrentExtension, "");

    EXPECT_EQ(ProtocolOf("a://x"), "");           // one character before "://"
    EXPECT_EQ(ProtocolOf(" rtsp ://x"), "rtsp");   // blanks removed
    EXPECT_EQ(ProtocolOf("no protocol"), "");

    EXPECT_FALSE(IsRemoteAddress("/abs/path.mp3"));  // a POSIX path is local
    EXPECT_FALSE(PS().CurrentIsRemote);
    EXPECT_TRUE(IsRemoteAddress(" C:\\untrimmed"));
    EXPECT_TRUE(PS().CurrentIsRemote);
    EXPECT_FALSE(IsRemoteAddress("FILE://C:/x.mp3"));
}

TEST(FileRoutines, PathAndAddressPieces)
{
    // ExtensionOf takes what follows the last dot anywhere in the text, even past a folder
    // separator ("a.b\\cd" gives "b\\cd"), and gives empty when that part is empty or longer than
    // five characters: "abcde" passes, "abcdef" does not.
    struct { const char* in; const char* ext; } exts[] = {
        {"C:\\a\\b.mp3", "mp3"}, {"a.b\\cd", "b\\cd"}, {"x.abcdef", ""}, {"x.abcde", "abcde"},
        {"x.", ""}, {"noext", ""}, {"/home/a.b/cd", "b/cd"},
    };
    for (auto e : exts) EXPECT_EQ(ExtensionOf(e.in), e.ext) << e.in;

    // UrlExtension gives empty for a trailing folder, a text without a dot, the mailto form and
    // "a.b" as the last segment, yet "ab.c" gives "c" and a bare ".mp3" gives "mp3"; these rows
    // mark the edges of its rule.
    struct { const char* in; const char* ext; } urls[] = {
        {"http://h/a.mp3", "mp3"}, {"http://h/dir/", ""}, {"http://h/dir/x.ra", "ra"},
        {"mailto:a@b.mp3", ""}, {"http://h/a.rmvb", "rmvb"}, {"http://h/x/a.b", ""}, {"http://h/x/ab.c", "c"},
        {".mp3", "mp3"}, {"mp3", ""}, {"http://h/abc", ""},
    };
    for (auto u : urls) EXPECT_EQ(UrlExtension(u.in), u.ext) << u.in;

    // FolderOfPath keeps the trailing separator of either style; a text with no separator at all
    // comes back with "/" appended.
    EXPECT_EQ(FolderOfPath("C:\\music\\a.mp3"), "C:\\music\\");
    EXPECT_EQ(FolderOfPath("C:\\"), "C:\\");
    EXPECT_EQ(FolderOfPath("/home/u/a.mp3"), "/home/u/");
    EXPECT_EQ(FolderOfPath("a.mp3"), "a.mp3/");

    // ContainsText compares without letter case, and an empty needle is found in any text.
    EXPECT_TRUE(ContainsText("anything", ""));
    EXPECT_TRUE(ContainsText(".RM;.MP3", ".mp3"));
    EXPECT_FALSE(ContainsText(".rm", ".mp3"));

    // SecondsToClock rounds to whole seconds; the rows expect 59.5 to round up to one minute and
    // 0.5 to round down to zero. Hours are not capped at two digits: 360000 s is 100 hours.
    struct { double s; const char* clock; } clocks[] = {
        {0, "00:00:00"}, {59.5, "00:01:00"}, {3725.4, "01:02:05"}, {360000, "100:00:00"}, {0.5, "00:00:00"},
    };
    for (auto c : clocks) EXPECT_EQ(SecondsToClock(c.s), c.clock) << c.s;

    // The MinNonZero helpers give the smallest argument that is not zero, or zero when all are;
    // only zero is skipped, so -1 wins over 5.
    EXPECT_EQ(MinNonZero3(0, 7, 3), 3);
    EXPECT_EQ(MinNonZero3(0, 0, 0), 0);
    EXPECT_EQ(MinNonZero6(9, 0, 4, 0, 8, 5), 4);
    EXPECT_EQ(MinNonZero2(-1, 5), -1);
}

TEST_F(CoreTest, ExistenceChecksAreLiteralAndKnowFileAddresses)
{
    const QString dir = testenv::Root() + "/exist dir";
    const QString file = testenv::WriteFile(dir + "/a song.mp3", "x");
    testenv::WriteFile(dir + "/star.mp3", "x");

    EXPECT_TRUE(LocalItemExists(file));
    EXPECT_TRUE(LocalItemExists("file://" + file));
    EXPECT_TRUE(LocalItemExists("file://" + QString(file).replace(" ", "%20")));
    EXPECT_FALSE(LocalItemExists(""));
    EXPECT_FALSE(LocalItemExists(dir));                 // a folder is no item
    EXPECT_FALSE(LocalItemExists(dir + "/*.mp3"));      // no wildcards
    EXPECT_FALSE(LocalItemExists(dir + "/st?r.mp3"));
    EXPECT_FALSE(LocalItemExists("C:\\music\\a.mp3"));  // a Windows path reports missing
    EXPECT_TRUE(DiskFileExists(file));
    EXPECT_FALSE(DiskFileExists("file://" + file));     // no address handling
    EXPECT_TRUE(FolderExists(dir));
    EXPECT_TRUE(FolderExists(file));
    EXPECT_FALSE(FolderExists(dir + "/*"));
    EXPECT_EQ(LocalPathOf("file://C:/a/b.mp3"), "C:\\a\\b.mp3");
}

// RegSetOrDeleteString writes when its last argument is true and deletes the value when false; it
// fails on a key that does not exist and when deleting a value already gone. RegReadString gives
// the default for a missing key or a value that is not a string, and with no default named a
// deleted value reads as empty.
TEST_F(CoreTest, RegistryStringsReadOnlyTextValues)
{
    using namespace platform;
    auto& reg = Registry::instance();
    ASSERT_TRUE(reg.createKey(HKEY_CURRENT_USER, "Software\\Q"));
    EXPECT_FALSE(RegSetOrDeleteString(HKEY_CURRENT_USER, "Software\\Missing", "v", "x", true));  // not created
    EXPECT_TRUE(RegSetOrDeleteString(HKEY_CURRENT_USER, "Software\\Q", "v", QStringLiteral("值"), true));
    EXPECT_EQ(RegReadString(HKEY_CURRENT_USER, "Software\\Q", "v", "d"), QStringLiteral("值"));
    ASSERT_TRUE(reg.setValue(HKEY_CURRENT_USER, "Software\\Q", "n", RegValue::Dword(5)));
    EXPECT_EQ(RegReadString(HKEY_CURRENT_USER, "Software\\Q", "n", "d"), "d");  // not REG_SZ
    EXPECT_EQ(RegReadString(HKEY_CURRENT_USER, "Software\\None", "v", "d"), "d");
    EXPECT_TRUE(RegSetOrDeleteString(HKEY_CURRENT_USER, "Software\\Q", "v", "", false));
    EXPECT_FALSE(RegSetOrDeleteString(HKEY_CURRENT_USER, "Software\\Q", "v", "", false));
    EXPECT_EQ(RegReadString(HKEY_CURRENT_USER, "Software\\Q", "v"), "");
}

// ListCdDrives rebuilds PS().CdDriveRoots on each call, ending with one empty entry. Drives named
// in the Drives section of the drive profile are added as drive roots just before that entry, X
// before Y though Y was written first.
TEST_F(CoreTest, CdDrivesListTheirRootsThenOneEmptyEntry)
{
    const QString cfg = platform::DrivesConfigPath();
    // Creates the folder of the drive profile so the profile writes below have a place to create
    // the file.
    QDir().mkpath(QFileInfo(cfg).absolutePath());
    ListCdDrives();
    // How many roots are found without the profile depends on the machine, so the later size is
    // compared to this count rather than to a fixed number.
    const qsizetype before = PS().CdDriveRoots.size();
    ASSERT_GE(before, 1);
    EXPECT_EQ(PS().CdDriveRoots.last(), "");

    platform::WriteProfileString("Drives", "Y", "/x/b.cue", cfg);
    platform::WriteProfileString("Drives", "X", "/x/a.cue", cfg);
    ListCdDrives();
    const QStringList roots = PS().CdDriveRoots;
    ASSERT_EQ(roots.size(), before + 2);
    EXPECT_EQ(roots.mid(roots.size() - 3), (QStringList{"X:\\", "Y:\\", ""}));
}

// After ResetPlaybackState every counter is zero and PlayListEntry gives empty for any index,
// negative ones and ones past the end included.
TEST_F(CoreTest, PlaybackStateStartsZeroed)
{
    const PlaybackState& s = PS();
    EXPECT_EQ(s.ItemCount, 0);
    EXPECT_EQ(s.CurrentIndex, 0);
    EXPECT_TRUE(s.CurrentPlayState.isEmpty());
    EXPECT_FALSE(s.ContinuousPlay);
    EXPECT_EQ(s.PlayListEntry(0), "");
    EXPECT_EQ(s.PlayListEntry(-3), "");
    EXPECT_EQ(s.PlayListEntry(100), "");
}

// ReadLanguageCaption reads a key from the language file and writes the default back when the key
// is missing or empty, so the file fills itself, while a stored value wins. Values longer than 255
// bytes come back cut at a whole character: of 100 stored three-byte characters, 85 make exactly
// 255 bytes.
TEST_F(CoreTest, LanguageCaptionsFillTheFileThemselves)
{
    // Points the caption reader at a file that does not exist yet.
    LanguageFilePath() = platform::ProgramFolder() + "/language.dat";
    ASSERT_FALSE(QFile::exists(LanguageFilePath()));
    EXPECT_EQ(ReadLanguageCaption("CHINESE", "Label1", QStringLiteral("标签")), QStringLiteral("标签"));
    EXPECT_EQ(platform::GetProfileString("CHINESE", "Label1", "", LanguageFilePath()), QStringLiteral("标签"));

    // A stored value wins and the default is not written.
    platform::WriteProfileString("ENGLISH", "Label1", "Tag", LanguageFilePath());
    EXPECT_EQ(ReadLanguageCaption("ENGLISH", "Label1", "Other"), "Tag");
    EXPECT_EQ(platform::GetProfileString("ENGLISH", "Label1", "", LanguageFilePath()), "Tag");

    // An empty value is replaced by the default.
    platform::WriteProfileString("ENGLISH", "Label2", "", LanguageFilePath());
    EXPECT_EQ(ReadLanguageCaption("ENGLISH", "Label2", "Two"), "Two");
    EXPECT_EQ(platform::GetProfileString("ENGLISH", "Label2", "", LanguageFilePath()), "Two");

    // Keys with a trailing blank, and values longer than 255 bytes (cut whole).
    EXPECT_EQ(ReadLanguageCaption("CHINESE", "lblType ", QStringLiteral("类型")), QStringLiteral("类型"));
    EXPECT_EQ(ReadLanguageCaption("CHINESE", "lblType ", "x"), QStringLiteral("类型"));
    platform::WriteProfileString("CHINESE", "Long", QString(100, QChar(u'长')), LanguageFilePath());
    EXPECT_EQ(ReadLanguageCaption("CHINESE", "Long", ""), QString(85, QChar(u'长')));
}

// The language switch reads all its keys at once: the captions and the file
// it leaves must be those of reading them one by one.
TEST_F(CoreTest, ManyLanguageCaptionsReadAtOnceAsOneByOne)
{
    // Both files start from the same text: CRLF line ends, one quoted value, one empty value and a
    // key found only in the other section.
    const QByteArray start = "[ENGLISH]\r\nMenu2=&Add\r\nEmpty=\r\nQuoted=\"Play\"\r\n\r\n[CHINESE]\r\nLabel4=加载\r\n";
    const QList<QPair<QString, QString>> keys = {
        {"Menu2", "加载点歌单(&A)"},              // stored: the file's value
        {"Empty", "空"},                          // stored empty: replaced by the default
        {"Quoted", "x"},                          // quotes are not part of the value
        {"lblType ", "类型:"},                    // missing, with a trailing blank
        {"Label4", "加载点歌单"},                 // only in the other section: added here
        {"Long", QString(100, QChar(u'长'))},     // a default is stored whole
        {"MENU2", "other"},                       // keys compare without letter case
    };
    const QString one = platform::ProgramFolder() + "/one.dat";
    const QString all = platform::ProgramFolder() + "/all.dat";
    testenv::WriteFile(one, start);
    testenv::WriteFile(all, start);

    // One file is read key by key, the other in one batch; afterwards the captions and the bytes
    // of both files must match.
    LanguageFilePath() = one;
    QStringList expected;
    for (const auto& [key, def] : keys) expected << ReadLanguageCaption("ENGLISH", key, def);
    LanguageFilePath() = all;
    EXPECT_EQ(ReadLanguageCaptions("ENGLISH", keys), expected);
    EXPECT_EQ(testenv::ReadFile(all), testenv::ReadFile(one));
    EXPECT_EQ(expected[0], "&Add");
    EXPECT_EQ(expected[2], "Play");

    // Nothing missing: the file is left as it is; the long value comes back cut to 255 bytes.
    const QByteArray before = testenv::ReadFile(all);
    // A second batch finds every key stored and writes nothing; the long default was stored whole
    // but reads back cut, hence the changed sixth entry.
    QStringList again = expected;
    again[5] = QString(85, QChar(u'长'));
    EXPECT_EQ(ReadLanguageCaptions("ENGLISH", keys), again);
    EXPECT_EQ(testenv::ReadFile(all), before);

    // A file that cannot be written: the defaults come back all the same.
    LanguageFilePath() = platform::ProgramFolder();  // a folder
    EXPECT_EQ(ReadLanguageCaptions("ENGLISH", {{"Menu2", "加载"}}), QStringList{"加载"});
}

// Id3GenreName maps numbers to genre names up to 147; 148 and beyond, and negative numbers, give
// "Unknown". The rows fix exact spellings and punctuation, such as "Psychadelic" at 67 beside
// "Psychedelic Rock" at 93, so any change to the table's text shows up here.
TEST(Genres, NamesByNumber)
{
    EXPECT_EQ(Id3GenreName(0), "Blues");
    EXPECT_EQ(Id3GenreName(40), "Alt. Rock");
    EXPECT_EQ(Id3GenreName(67), "Psychadelic");
    EXPECT_EQ(Id3GenreName(93), "Psychedelic Rock");
    EXPECT_EQ(Id3GenreName(81), "Folk/Rock");
    EXPECT_EQ(Id3GenreName(84), "Fast-Fusion");
    EXPECT_EQ(Id3GenreName(123), "A Cappella");
    EXPECT_EQ(Id3GenreName(147), "Synthpop");
    for (int n : {148, 255, -1}) EXPECT_EQ(Id3GenreName(n), "Unknown") << n;
}
