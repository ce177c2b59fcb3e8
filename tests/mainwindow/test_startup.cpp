// The program's start-up in a home of its own: with and without a command
// line, with each of its settings, and with missing or broken tip, favourites,
// resume and skin files; then the window, PlaybackState and the files.
#include "tests/mainwindow/startup_fixture.h"
#include "tests/support/permissionbits.h"
#include "tests/support/userinput.h"

#include "platform/vb.h"

#include <QFrame>

#include "core/language.h"
#include "platform/desktopintegration.h"
#include "platform/hotkey.h"
#include "platform/regions.h"
#include "platform/registry.h"
#include "platform/savetemporary.h"
#include "platform/tick.h"
#include "platform/vbfilecontrols.h"
#include "platform/version.h"
#include "players/form_mmplayer.h"
#include "softbtn/classstore.h"

#include <QBuffer>
#include <QEvent>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLockFile>
#include <QProcess>
#include <QPointer>
#include <QScreen>
#include <QStringEncoder>
#include <QUrl>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace platform;

namespace {

QRect screenRect() { return QGuiApplication::primaryScreen()->geometry(); }

QByteArray bmp(int w, int h, QColor c)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "BMP");
    return out;
}

} // namespace

TEST_F(StartUpTest, CleanStartWithoutCommandLine)
{
    const int64_t before = SystemTickCount();
    CReal& r = start();
    const core::PlaybackState& s = core::PS();

    EXPECT_EQ(messages, 0) << message.toStdString();
    EXPECT_EQ(r.StartUpErr.Number, 0);
    EXPECT_FALSE(r.isUnloaded());

    // PlaybackState as the sequence leaves it.
    EXPECT_TRUE(s.MainFormLoaded);
    EXPECT_EQ(s.CurrentPlayState, core::PS_STOPPED);
    EXPECT_EQ(s.ShutdownTimerMinutes, 90);
    EXPECT_FALSE(s.ShutdownTimerArmed);
    EXPECT_GE(s.ShutdownTimerStartTick, before);
    EXPECT_LE(s.ShutdownTimerStartTick, SystemTickCount());
    EXPECT_EQ(s.CurrentIndex, 0);
    EXPECT_EQ(s.ItemCount, 0);
    EXPECT_TRUE(s.AutoRecordPosition);
    EXPECT_TRUE(s.AutoHideVisible);
    EXPECT_EQ(s.CurrentPlayerKind, QString());

    // The window.
    for (VbMenu* m : {r.Menu1, r.Menu2, r.Menu3, r.Menu4, r.Menu5}) EXPECT_FALSE(m->Visible()) << m->Name().toStdString();
    EXPECT_EQ(r.Label13->Caption(), QStringLiteral("V%1.%2.%3").arg(VersionMajor).arg(VersionMinor).arg(VersionRevision));
    EXPECT_EQ(r.Label13->Caption(), QStringLiteral("V1.0.0"));
    EXPECT_TRUE(r.Picture().isNull());
    EXPECT_EQ(r.List1->HorizontalExtent(), 800);
    // The status line: 200 twips high across its frame, its text whole in it.
    EXPECT_EQ(r.Label5->height(), vb::TwipsToPixels(200));
    EXPECT_LE(r.Label5->fontMetrics().height(), r.Label5->height());
    EXPECT_EQ(r.Tips.size(), 4);  // the built-in ones only
    EXPECT_EQ(r.Label5->Caption(), QStringLiteral("请加载点歌单!"));
    EXPECT_EQ(r.Label5->parentWidget(), r.Frame1);
    EXPECT_EQ(r.TreeView1->NodeCount(), 7);
    EXPECT_EQ(r.TreeView1->SelectedNode(), r.TreeView1->Node(7));
    EXPECT_EQ(r.txtGenre->ListCount(), 148);
    EXPECT_EQ(r.Combo3->ListCount(), 8);
    EXPECT_GT(r.Combo1->ListCount(), 0);
    EXPECT_FALSE(r.Menu_AutoRECPosition->Checked());
    EXPECT_FALSE(r.Menu_DisableHide->Checked());
    EXPECT_TRUE(r.Timer1->Enabled());
    for (VbTimer* t : {r.Timer2, r.Timer3, r.Timer4, r.Timer5, r.Timer6}) EXPECT_FALSE(t->Enabled());
    EXPECT_FALSE(r.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(r.Menu_PauseRec->Enabled());
    EXPECT_FALSE(r.Menu_ConPause->Enabled());
    EXPECT_FALSE(r.Menu_ClearPauseRec->Enabled());
    EXPECT_EQ(r.Dir1->Path(), NormalFolderPath(VbDriveListBox::VolumeOf(QDir::homePath())));
    EXPECT_FALSE(r.isVisible());  // the process start shows it

    // Centred on the screen.
    EXPECT_NEAR(r.Left(), (screenRect().width() * 15 - r.Width()) / 2, 15);
    EXPECT_NEAR(r.Top(), (screenRect().height() * 15 - r.Height()) / 2, 15);

    // The tray icon's way in, the hot key, no screen saver.
    EXPECT_TRUE(MainWindowHooked());
    EXPECT_EQ(HookedWindow.data(), &r);
    EXPECT_TRUE(TrayIconAdded);
    EXPECT_NE(WindowHotKeyKind(&r), HotKeyKind::None);
    EXPECT_TRUE(QString::fromUtf8(testenv::ReadFile(qEnvironmentVariable("QUORVELLA_EFFECTS_LOG")))
                    .contains(QStringLiteral("screensaver inhibit")));

    // The files: a fresh favourites file, the language file's place, the desktop's view.
    EXPECT_EQ(fileLines("TList.dat"),
              (QStringList{"我的收藏,", "最爱,我的收藏", "较好,我的收藏", "MP3,我的收藏", "MIDI,我的收藏",
                           "RM,我的收藏", "临时,我的收藏"}));
    EXPECT_EQ(core::LanguageFilePath(), prog("language.dat"));
    EXPECT_TRUE(QFile::exists(DesktopEntryPath()));
    const QString defaults = QString::fromUtf8(testenv::ReadFile(MimeAppsListPath()));
    EXPECT_TRUE(defaults.contains(QStringLiteral("x-scheme-handler/rtsp=quorvella.desktop"))) << defaults.toStdString();
    EXPECT_TRUE(defaults.contains(QStringLiteral("audio/mpeg=quorvella.desktop"))) << defaults.toStdString();
    EXPECT_FALSE(QFile::exists(AutostartEntryPath(CReal::RunOnceEntryFile)));
    EXPECT_FALSE(FormLoaded<CForm_Option>());
}

TEST_F(StartUpTest, RunsOncePerProcess)
{
    start();
    discardWindow();
    // A new main window in the same process: its load does nothing.
    CReal& again = start();
    EXPECT_EQ(again.Label13->Caption(), QString());
    EXPECT_EQ(again.TreeView1->NodeCount(), 0);
    EXPECT_FALSE(TrayIconAdded);
}

TEST_F(StartUpTest, ListSevenComesBackAndTheSavedStateIsTheNextStartsState)
{
    writeProg("DocTempList.dat", "/music/one.mp3\r\n\r\n   \r\nrtsp://host/two.rm\r\n");
    CReal& r = start();
    EXPECT_EQ(r.List1->Items(), (QStringList{"/music/one.mp3", "rtsp://host/two.rm"}));
    EXPECT_EQ(r.List3->ListCount(), 2);
    const core::PlaybackState& s = core::PS();
    EXPECT_EQ(s.ItemCount, 2);
    EXPECT_EQ(s.CurrentIndex, 1);  // the rebuild after the command line step
    EXPECT_EQ(s.PlayListEntry(2), QStringLiteral("rtsp://host/two.rm"));
    EXPECT_EQ(r.Label5->Caption(), QStringLiteral("多媒体文件列表已被更新！"));
    EXPECT_EQ(r.List3->Items(), (QStringList{"one.mp3", "two.rm"}));

    // A list read and not changed is not written back, at the start or at the exit.
    const QByteArray asRead = "/music/one.mp3\r\n\r\n   \r\nrtsp://host/two.rm\r\n";
    EXPECT_EQ(testenv::ReadFile(prog("DocTempList.dat")), asRead);
    r.Menu_Refrash_Click();
    EXPECT_EQ(testenv::ReadFile(prog("DocTempList.dat")), asRead);
    discardWindow();
    EXPECT_EQ(testenv::ReadFile(prog("DocTempList.dat")), asRead);
}

TEST_F(StartUpTest, AChangedListIsStoredAsItStands)
{
    writeProg("DocTempList.dat", "/music/one.mp3\r\n\r\n");
    CReal& r = start();
    r.List1->AddItem(QStringLiteral("/music/two.mp3"));
    r.Menu_Refrash_Click();
    EXPECT_EQ(testenv::ReadFile(prog("DocTempList.dat")), QByteArray("/music/one.mp3\r\n/music/two.mp3\r\n"));
    // Replaced behind the program's back, the file is written again at the next save.
    writeProg("DocTempList.dat", "/elsewhere.mp3\r\n");
    r.Menu_Refrash_Click();
    EXPECT_EQ(testenv::ReadFile(prog("DocTempList.dat")), QByteArray("/music/one.mp3\r\n/music/two.mp3\r\n"));
}

// ---------------------------------------------------------------- the command line

struct CommandLineCase {
    const char* name;
    std::function<QString(const QString& dir)> commandLine;  // dir: an existing folder of the test
    std::function<QString(const QString& dir)> entry;        // the first play-list entry afterwards
    bool local;            // Dir1 follows the entry's folder
    const char* message;   // the start-up's message, "" for a clean start
};

class CommandLine : public StartUpTest, public ::testing::WithParamInterface<CommandLineCase> {};

TEST_P(CommandLine, PutsTheEntryOnTopAndWaitsAboveTheScreen)
{
    const CommandLineCase& c = GetParam();
    const QString dir = testenv::Root() + QStringLiteral("/媒体 文件%1").arg(::getpid());
    QDir().mkpath(dir + "/sub");
    writeProg("DocTempList.dat", "/music/old.mp3\r\n");
    const QString oldCwd = QDir::currentPath();
    QDir::setCurrent(dir);
    core::PS().AutoHideVisible = true;
    setOption("check8", "0");

    CReal& r = start(c.commandLine(dir));
    QDir::setCurrent(oldCwd);

    const QString entry = c.entry(dir);
    EXPECT_EQ(r.List1->Items(), (QStringList{entry, "/music/old.mp3"}));
    EXPECT_EQ(fileLines("DocTempList.dat"), (QStringList{entry, "/music/old.mp3"}));
    EXPECT_EQ(core::PS().ItemCount, 2);
    EXPECT_EQ(core::PS().CurrentIndex, 1);  // the command-line item is the one played
    EXPECT_EQ(r.Top(), -r.Height());
    EXPECT_TRUE(core::PS().AutoHideVisible);  // not touched with a command line
    // Dir1 shows the item's folder; for an address the browser stays where it was.
    const QString folder = c.local ? QFileInfo(entry).path() : QDir::homePath();
    EXPECT_EQ(r.Dir1->Path(), NormalFolderPath(folder));
    EXPECT_EQ(message, QString::fromUtf8(c.message));
}

INSTANTIATE_TEST_SUITE_P(
    StartUp, CommandLine,
    ::testing::Values(
        CommandLineCase{"QuotedPath", [](const QString& d) { return u'"' + d + "/My Song.mp3\""; },
                        [](const QString& d) { return d + "/My Song.mp3"; }, true, ""},
        CommandLineCase{"UnquotedPath", [](const QString& d) { return d + "/sub/a.mp3"; },
                        [](const QString& d) { return d + "/sub/a.mp3"; }, true, ""},
        // Two quoted paths are one entry: both paths and the blank between them.
        // Its "folder" does not exist, which the start-up reports.
        CommandLineCase{"TwoQuotedPaths",
                        [](const QString& d) { return u'"' + d + "/a.mp3\" \"" + d + "/b.mp3\""; },
                        [](const QString& d) { return d + "/a.mp3 " + d + "/b.mp3"; }, false, "76Path not found"},
        CommandLineCase{"Address", [](const QString&) { return QStringLiteral("rtsp://media.example/live/a.rm"); },
                        [](const QString&) { return QStringLiteral("rtsp://media.example/live/a.rm"); }, false, ""},
        CommandLineCase{"QuotedAddress", [](const QString&) { return QStringLiteral("\"HTTP://host/a b.mp3\""); },
                        [](const QString&) { return QStringLiteral("HTTP://host/a b.mp3"); }, false, ""},
        // The desktop hands over local files as file:// addresses too.
        CommandLineCase{"FileAddress",
                        [](const QString& d) { return QString::fromUtf8(QUrl::fromLocalFile(d + "/My Song.mp3").toEncoded()); },
                        [](const QString& d) { return d + "/My Song.mp3"; }, true, ""},
        // Only quotes that enclose a name go; a quote inside one stays.
        CommandLineCase{"QuoteInsideAName", [](const QString& d) { return d + "/a\"b.mp3"; },
                        [](const QString& d) { return d + "/a\"b.mp3"; }, true, ""},
        CommandLineCase{"QuotedNameWithAQuote", [](const QString& d) { return u'"' + d + "/a\"b.mp3\""; },
                        [](const QString& d) { return d + "/a\"b.mp3"; }, true, ""},
        // A relative path counts from the folder the program was started in.
        CommandLineCase{"RelativePath", [](const QString&) { return QStringLiteral("sub/../sub/a.mp3"); },
                        [](const QString& d) { return d + "/sub/a.mp3"; }, true, ""}),
    [](const ::testing::TestParamInfo<CommandLineCase>& i) { return std::string(i.param.name); });

TEST_F(StartUpTest, TheSameItemAgainIsNotInsertedTwice)
{
    const QString dir = testenv::Root() + "/again";
    QDir().mkpath(dir);
    writeProg("DocTempList.dat", (dir + "/a.mp3\r\n/music/b.mp3\r\n").toUtf8());
    CReal& r = start(u'"' + dir + "/a.mp3\"");
    EXPECT_EQ(r.List1->Items(), (QStringList{dir + "/a.mp3", "/music/b.mp3"}));
    EXPECT_EQ(messages, 0);
}

// A list line cannot hold a line break: such a command line adds nothing and says why,
// whether the break stands in the text or in a file address that decodes to one.
TEST_F(StartUpTest, ACommandLineWithALineBreakIsRefused)
{
    for (const char* line :
         {"/music/a\nb.mp3", "\"/music/a\r\nb.mp3\"", "/music/a\rb.mp3", "file:///music/a%0Ab.mp3", "file:/music/a%0d.mp3"}) {
        TearDown();
        SetUp();  // a start of its own for each
        writeProg("DocTempList.dat", "/old.mp3\r\n");
        CReal& r = start(QString::fromUtf8(line));
        EXPECT_EQ(r.List1->Items(), QStringList{"/old.mp3"}) << line;
        EXPECT_EQ(fileLines("DocTempList.dat"), QStringList{"/old.mp3"}) << line;
        EXPECT_EQ(r.Label5->Caption(), QStringLiteral("命令行中的文件名含有换行符，无法加入播放列表！")) << line;
        EXPECT_GE(r.Top(), 0) << line;  // no item to play: the window stands on the screen
    }
}

TEST_F(StartUpTest, ACommandLineOfBlanksIsNone)
{
    writeProg("DocTempList.dat", "/a.mp3\r\n");
    CReal& r = start(QStringLiteral("  \"\"  "));
    EXPECT_EQ(r.List1->Items(), QStringList{"/a.mp3"});
    EXPECT_GE(r.Top(), 0);
    EXPECT_TRUE(core::PS().AutoHideVisible);
}

// ---------------------------------------------------------------- settings

struct SettingCase {
    const char* name;
    const char* section;
    const char* key;
    const char* value;
    bool commandLine;
    std::function<void(CReal&)> check;
};

class Setting : public StartUpTest, public ::testing::WithParamInterface<SettingCase> {};

TEST_P(Setting, TakesEffectAtStartUp)
{
    const SettingCase& c = GetParam();
    SaveProgramSetting(QString::fromUtf8(c.section), QString::fromUtf8(c.key), QString::fromUtf8(c.value));
    core::PS().AutoHideVisible = true;
    CReal& r = start(c.commandLine ? QStringLiteral("rtsp://host/a.rm") : QString());
    EXPECT_EQ(messages, 0) << message.toStdString();
    c.check(r);
}

INSTANTIATE_TEST_SUITE_P(
    StartUp, Setting,
    ::testing::Values(
        SettingCase{"AssociationsFromTheOptionsDialog", "选项设置", "check2", "1", false,
                    [](CReal&) {
                        // Applied through the dialog's Apply, which is loaded but not shown.
                        ASSERT_TRUE(FormLoaded<CForm_Option>());
                        EXPECT_FALSE(Form_Option().isVisible());
                        EXPECT_EQ(Form_Option().SSTab1->Tab(), 0);
                    }},
        SettingCase{"NoAssociationsFromTheDialog", "选项设置", "check2", "0", false,
                    [](CReal&) { EXPECT_FALSE(FormLoaded<CForm_Option>()); }},
        SettingCase{"Topmost", "选项设置", "check7", "1", false,
                    [](CReal& r) { EXPECT_TRUE(r.windowFlags() & Qt::WindowStaysOnTopHint); }},
        SettingCase{"TopmostOnlyForExactlyOne", "选项设置", "check7", "1 ", false,
                    [](CReal& r) { EXPECT_FALSE(r.windowFlags() & Qt::WindowStaysOnTopHint); }},
        SettingCase{"AutomaticResumePoints", "选项设置", "AutoRECPosition", "True", false,
                    [](CReal& r) {
                        EXPECT_TRUE(r.Menu_AutoRECPosition->Checked());
                        EXPECT_FALSE(core::PS().AutoRecordPosition);
                    }},
        SettingCase{"AutomaticResumePointsOtherCase", "选项设置", "AutoRECPosition", "true", false,
                    [](CReal& r) {
                        EXPECT_FALSE(r.Menu_AutoRECPosition->Checked());
                        EXPECT_TRUE(core::PS().AutoRecordPosition);
                    }},
        SettingCase{"AutoHide", "选项设置", "check6", "1", false,
                    [](CReal& r) {
                        EXPECT_TRUE(r.Menu_DisableHide->Checked());
                        EXPECT_TRUE(r.Timer2->Enabled());
                    }},
        SettingCase{"HiddenStart", "选项设置", "check8", "1", false,
                    [](CReal& r) {
                        EXPECT_EQ(r.Top(), -r.Height());
                        EXPECT_FALSE(core::PS().AutoHideVisible);
                    }},
        SettingCase{"HiddenStartWithCommandLine", "选项设置", "check8", "1", true,
                    [](CReal& r) {
                        EXPECT_EQ(r.Top(), -r.Height());
                        EXPECT_TRUE(core::PS().AutoHideVisible);  // left alone
                    }},
        SettingCase{"VisibleStart", "选项设置", "check8", "0", false,
                    [](CReal& r) {
                        EXPECT_GE(r.Top(), 0);
                        EXPECT_TRUE(core::PS().AutoHideVisible);
                    }},
        SettingCase{"ContinuousPlayOfTheCommandLineItem", "连续播放", "是否", "1", true,
                    [](CReal& r) {
                        EXPECT_EQ(r.List1->List(0), QStringLiteral("rtsp://host/a.rm"));
                        EXPECT_EQ(r.Top(), -r.Height());
                    }}),
    [](const ::testing::TestParamInfo<SettingCase>& i) { return std::string(i.param.name); });

// A new user's window is not kept above the others, and everything that
// shows or applies 面板总在最上面 agrees with what the window does.
TEST_F(StartUpTest, AFreshHomeShowsAndKeepsTheWindowNotOnTop)
{
    CReal& r = start();
    EXPECT_EQ(messages, 0) << message.toStdString();
    EXPECT_FALSE(r.windowFlags() & Qt::WindowStaysOnTopHint);

    testenv::Choose(r.Menu3_Option);
    ASSERT_TRUE(FormLoaded<CForm_Option>());
    CForm_Option& options = Form_Option();
    EXPECT_EQ(options.Check7->Value(), 0);
    options.Command5->click();  // 确定 with the boxes as they came up
    EXPECT_FALSE(FormLoaded<CForm_Option>());
    EXPECT_FALSE(r.windowFlags() & Qt::WindowStaysOnTopHint);

    // The video window keeps the main window on top only while it is there.
    Form_MMPlayer();
    EXPECT_TRUE(r.windowFlags() & Qt::WindowStaysOnTopHint);
    Form_MMPlayer().Unload();
    EXPECT_FALSE(r.windowFlags() & Qt::WindowStaysOnTopHint);
}

// ---------------------------------------------------------------- files

TEST_F(StartUpTest, TipsFromTheFileFirstThenTheBuiltInOnes)
{
    QStringEncoder gbk("GBK");
    writeProg("tipofday.txt", QByteArray(gbk(QStringLiteral("第一条提示\r\n\r\n   \r\n第二条提示\r\n"))));
    CReal& r = start();
    EXPECT_EQ(messages, 0);
    ASSERT_EQ(r.Tips.size(), 6);
    EXPECT_EQ(r.Tips.mid(0, 2), (QStringList{"第一条提示", "第二条提示"}));
    EXPECT_EQ(r.Tips[2], QStringLiteral("双击点歌单中某个文件可以播放该文件"));
    EXPECT_GE(r.TipIndex, 1);
    EXPECT_LE(r.TipIndex, 2);  // drawn from the file's lines
}

TEST_F(StartUpTest, ABinaryTipFileStillStarts)
{
    QByteArray junk;
    for (int i = 0; i < 512; ++i) junk.append(static_cast<char>((i * 37 + 11) & 0xFF));
    writeProg("TipOfDay.TXT", junk);
    CReal& r = start();
    EXPECT_EQ(messages, 0) << message.toStdString();
    EXPECT_GT(r.Tips.size(), 4);
}

TEST_F(StartUpTest, AnUnreadableTipFileIsReportedAtTheEnd)
{
    writeProg("TipOfDay.TXT", "a tip\r\n");
    QFile::setPermissions(prog("TipOfDay.TXT"), QFileDevice::Permissions());
    testenv::AsOrdinaryUser user;
    REQUIRE_PERMISSION_BITS(user);
    CReal& r = start();
    EXPECT_EQ(messages, 1);
    EXPECT_EQ(message, QStringLiteral("70Permission denied"));
    EXPECT_EQ(r.Tips.size(), 4);
}

TEST_F(StartUpTest, StoredFavouritesNameTheTreeAndTheMenus)
{
    writeProg("TList.dat", "收藏,\r\n甲,收藏\r\n乙,收藏\r\n丙,收藏\r\n丁,收藏\r\n戊,收藏\r\n己,收藏\r\n");
    writeProg("DocTempList.dat", "/x.mp3\r\n");
    CReal& r = start();
    EXPECT_EQ(messages, 0);
    EXPECT_EQ(r.ListCaption(7), QStringLiteral("己"));
    EXPECT_EQ(r.Menu_LoadSelfD->Caption(), QStringLiteral("加载『己』"));
    EXPECT_EQ(r.TreeView1->SelectedNode(), r.TreeView1->Node(7));
    EXPECT_EQ(r.List1->Items(), QStringList{"/x.mp3"});
}

TEST_F(StartUpTest, ABrokenFavouritesFileIsReportedAndTheListStillLoads)
{
    writeProg("TList.dat", "root only,\r\n\x01\x02\xff\xfe,nowhere\r\n");
    writeProg("DocTempList.dat", "/x.mp3\r\n");
    CReal& r = start();
    EXPECT_EQ(messages, 1);
    EXPECT_EQ(message, QStringLiteral("35600Index out of bounds"));
    EXPECT_EQ(r.TreeView1->NodeCount(), 1);
    EXPECT_EQ(r.List1->Items(), QStringList{"/x.mp3"});
    EXPECT_TRUE(r.isVisible() == false && !r.isUnloaded());  // start-up is complete either way
}

struct ResumeCase {
    const char* name;
    std::function<QByteArray()> file;  // null: no file
    bool resumePoint;                  // the controls show a resume point
    const char* playerKind;
    const char* message;
};

class ResumeRecord : public StartUpTest, public ::testing::WithParamInterface<ResumeCase> {};

TEST_P(ResumeRecord, SetsTheResumeControls)
{
    const ResumeCase& c = GetParam();
    if (c.file) writeProg("PauseRec.txt", c.file());
    CReal& r = start();
    EXPECT_EQ(r.Menu_PauseRec->Enabled(), !c.resumePoint);
    EXPECT_EQ(r.Menu_ConPause->Enabled(), c.resumePoint);
    EXPECT_EQ(r.Menu_ClearPauseRec->Enabled(), c.resumePoint);
    EXPECT_EQ(r.Picture10->Enabled(), !c.resumePoint);
    EXPECT_EQ(r.Picture11->Enabled(), c.resumePoint);
    EXPECT_EQ(r.Picture12->Enabled(), c.resumePoint);
    EXPECT_EQ(core::PS().CurrentPlayerKind, QString::fromUtf8(c.playerKind));
    EXPECT_EQ(message, QString::fromUtf8(c.message));
}

INSTANTIATE_TEST_SUITE_P(
    StartUp, ResumeRecord,
    ::testing::Values(
        ResumeCase{"Missing", nullptr, false, "", ""},
        ResumeCase{"Complete",
                   [] { return ResumeRecordFile({"/music/歌.mp3", "2B3C4D", "61000", "Real播放器"}); }, true,
                   "Real播放器", ""},
        ResumeCase{"GbkText",
                   [] {
                       QStringEncoder gbk("GBK");
                       return ResumeRecordFile({QByteArray(gbk(QStringLiteral("/音乐/歌.wma"))), "1", "12.5",
                                                         QByteArray(gbk(QStringLiteral("WMA播放器")))});
                   },
                   true, "WMA播放器", ""},
        // A cleared record: four empty texts.
        ResumeCase{"Cleared", [] { return ResumeRecordFile({"", "", "", ""}); }, false, "", ""},
        ResumeCase{"FourthEmpty", [] { return ResumeRecordFile({"/a.mp3", "1", "5", ""}); }, false, "", ""},
        // Records past the end of the file read empty.
        ResumeCase{"Short", [] { return ResumeRecordFile({"/a.mp3", "1"}); }, false, "", ""},
        ResumeCase{"Empty", [] { return QByteArray(); }, false, "", ""},
        // A length no record can hold reads as empty; the others are read.
        ResumeCase{"BadLength",
                   [] {
                       QByteArray f = ResumeRecordFile({"/a.mp3", "1", "5", "Real播放器"});
                       f[200] = static_cast<char>(0xFF);
                       f[201] = static_cast<char>(0x7F);
                       return f;
                   },
                   false, "Real播放器", ""}),
    [](const ::testing::TestParamInfo<ResumeCase>& i) { return std::string(i.param.name); });

TEST_F(StartUpTest, SkinPicturesWhenTheirFilesAreThere)
{
    writeProg("Skin.bmp", bmp(40, 30, Qt::red));  // "\skin.bmp" in any letter case
    writeProg("ButtonSkin.bmp", bmp(98, 36, Qt::blue));
    CReal& r = start();
    EXPECT_EQ(messages, 0) << message.toStdString();
    EXPECT_EQ(r.Picture().size(), QSize(40, 30));
    for (VbCommandButton* b : {r.Command1, r.Command2, r.Command3, r.Command4, r.Command5, r.Command7, r.Command8,
                               r.Command9, r.Command10, r.Command11}) {
        EXPECT_EQ(b->Picture().size(), QSize(98, 36)) << b->objectName().toStdString();
        EXPECT_EQ(b->Picture().toImage().pixelColor(5, 5), QColor(Qt::blue));
    }
    // The background is drawn at the window's corner, not repeated.
    r.resize(200, 100);
    r.clearMask();  // the whole window, also the corners its rounded outline cuts off
    QImage drawn(r.size(), QImage::Format_RGB32);
    drawn.fill(Qt::white);
    r.render(&drawn, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    EXPECT_EQ(drawn.pixelColor(3, 3), QColor(Qt::red));
    EXPECT_EQ(drawn.pixelColor(39, 29), QColor(Qt::red));
    EXPECT_NE(drawn.pixelColor(45, 35), QColor(Qt::red));
}

TEST_F(StartUpTest, BrokenSkinPicturesAreReportedAndChangeNothing)
{
    writeProg("skin.bmp", "BM this is not a picture");
    writeProg("ButtonSkin.bmp", "neither is this");
    CReal& r = start();
    EXPECT_EQ(messages, 1);  // once, for the last failure
    EXPECT_EQ(message, QStringLiteral("481Invalid picture"));
    EXPECT_TRUE(r.Picture().isNull());
    EXPECT_TRUE(r.Command1->Picture().isNull());
    // The rest of the sequence ran.
    EXPECT_TRUE(TrayIconAdded);
    EXPECT_EQ(r.TreeView1->NodeCount(), 7);
}

TEST_F(StartUpTest, TheLastOfSeveralFailuresIsTheOneShown)
{
    writeProg("skin.bmp", "broken");
    writeProg("TList.dat", "root only,\r\n");
    start();
    EXPECT_EQ(messages, 1);
    EXPECT_EQ(message, QStringLiteral("35600Index out of bounds"));
}

// ---------------------------------------------------------------- the restart entry

TEST_F(StartUpTest, TheRestartEntryOfTheLastSessionIsRemoved)
{
    CReal::WriteRunOnceRestart();
    ASSERT_TRUE(QFile::exists(AutostartEntryPath(CReal::RunOnceEntryFile)));
    ASSERT_TRUE(Registry::instance().queryValue(HKEY_CURRENT_USER, CReal::RunOnceKey, ProgramTitle()).has_value());
    start();
    EXPECT_FALSE(QFile::exists(AutostartEntryPath(CReal::RunOnceEntryFile)));
    EXPECT_FALSE(Registry::instance().queryValue(HKEY_CURRENT_USER, CReal::RunOnceKey, ProgramTitle()).has_value());
}

// An exit asked for while the start-up runs (another copy starting, the
// session ending) waits until the start-up has loaded what the exit saves.
TEST_F(StartUpTest, AnExitDuringStartUpWaitsForTheListToLoad)
{
    writeProg("DocTempList.dat", "/music/keep me.mp3\r\n");
    struct ExitOnHotKey : QObject {
        bool asked = false;
        bool eventFilter(QObject* o, QEvent* e) override
        {
            // The first child the sequence gives the window is its hot key,
            // which comes before the list is loaded.
            if (e->type() == QEvent::ChildAdded && !asked && core::PS().MainFormLoaded) {
                auto* r = qobject_cast<CReal*>(o);
                if (r) {
                    asked = true;
                    EXPECT_FALSE(r->Unload(vbAppWindows));  // not yet
                }
            }
            return false;
        }
    } filter;
    qApp->installEventFilter(&filter);
    CReal& r = start();
    qApp->removeEventFilter(&filter);
    ASSERT_TRUE(filter.asked);
    EXPECT_TRUE(r.isUnloaded());
    EXPECT_TRUE(r.ExitStateSaved());
    EXPECT_EQ(fileLines("DocTempList.dat"), QStringList{"/music/keep me.mp3"});
    // It was the session's end: the restart entry is there.
    EXPECT_TRUE(QFile::exists(AutostartEntryPath(CReal::RunOnceEntryFile)));
    EXPECT_EQ(messages, 0);
    // The window went before the event loop turned: no tray icon is left of it.
    EXPECT_FALSE(TrayIconAdded);
}

// The desktop registration and the tray icon follow the window's first
// showing; a window that unloads before then (closed at once, another copy
// taking over) leaves them out, and nothing of it is touched afterwards.
TEST_F(StartUpTest, AWindowClosedBeforeTheEventLoopTurnsLeavesTheDesktopAndTrayAlone)
{
    CReal::StartUpOnLoad = true;
    QPointer<CReal> r = &real();
    CReal::StartUpOnLoad = false;
    ASSERT_FALSE(r->isUnloaded());
    EXPECT_FALSE(TrayIconAdded);
    EXPECT_TRUE(r->Unload());
    testenv::FlushDeletes();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(r.isNull());
    EXPECT_FALSE(TrayIconAdded);
    EXPECT_FALSE(QFile::exists(DesktopEntryPath()));
    EXPECT_FALSE(FormLoaded<CForm_Option>());
}

// Started hidden above the screen, the window is never painted there: it
// still gets its tray icon and the desktop its associations.
TEST_F(StartUpTest, AHiddenStartStillGetsItsTrayIconAndAssociations)
{
    setOption(QStringLiteral("check8"), QStringLiteral("1"));
    setOption(QStringLiteral("check2"), QStringLiteral("1"));
    CReal& r = start();
    EXPECT_EQ(r.Top(), -r.Height());
    EXPECT_TRUE(testenv::WaitFor([] { return TrayIconAdded; }));
    EXPECT_TRUE(QFile::exists(DesktopEntryPath()));
    EXPECT_TRUE(FormLoaded<CForm_Option>());
    EXPECT_FALSE(Form_Option().isVisible());
}

namespace {

// One byte more than the program reads of a file (sparse: it takes no disk).
constexpr qint64 kTooLarge = 64LL * 1024 * 1024 + 1;

void makeTooLarge(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_TRUE(f.resize(kTooLarge));
}

} // namespace

// A program file too large to read is refused, named in the status line,
// and the program goes on without it; it is never lost: a save that writes
// it anew first renames it beside itself, next to copies set aside earlier,
// and the status line gives the new name.
TEST_F(StartUpTest, AFileTooLargeToReadIsRefusedAndKeptAside)
{
    const QString dir = testenv::Root() + "/big";
    QDir().mkpath(dir);
    const QString item = dir + "/new.mp3";
    struct Case {
        const char* name;
        std::function<QString()> path;
        std::function<void(CReal&)> use;  // what the user does after the start
        bool writtenAnew;                 // the start, the use or the exit writes it
        std::function<void(CReal&)> check;
    } cases[] = {
        {"list 7", [] { return prog("DocTempList.dat"); }, nullptr, true,
         [&](CReal& r) { EXPECT_TRUE(r.List1->Items() == QStringList{item}) << r.List1->ListCount() << " entries"; }},
        {"favourites", [] { return prog("TList.dat"); }, nullptr, true,
         [&](CReal& r) {
             EXPECT_EQ(r.TreeView1->NodeCount(), 7);
             EXPECT_EQ(r.TreeView1->SelectedNode(), r.TreeView1->Node(7));
             EXPECT_TRUE(r.List1->Items() == QStringList{item}) << r.List1->ListCount() << " entries";
         }},
        {"language file", [] { return prog("language.dat"); }, [](CReal& r) { testenv::Choose(r.Menu_English); }, false,
         [](CReal& r) { EXPECT_EQ(r.Menu_SaveList->Caption(), QStringLiteral("保存点歌单到当前收藏")); }},
        {"tips", [] { return prog("TipOfDay.TXT"); }, nullptr, false,
         [](CReal& r) { EXPECT_EQ(r.Tips.size(), 4); }},
        {"channel list", [] { return prog("C2Tv.dat"); }, nullptr, false,
         [](CReal& r) { EXPECT_EQ(r.Combo2->ListCount(), 0); }},
        {"settings unchanged", [] { return SettingsFilePath(ProgramTitle()); }, nullptr, false, nullptr},
        {"settings", [] { return SettingsFilePath(ProgramTitle()); }, [](CReal& r) { testenv::Choose(r.Menu_连续播放); },
         true,
         [](CReal&) {
             EXPECT_EQ(GetProgramSetting(QStringLiteral("连续播放"), QStringLiteral("是否"), "0"), QStringLiteral("1"));
         }},
        {"registry store", [] { return Registry::instance().filePath(); }, nullptr, true, nullptr},
        {"skin", [] { return prog("skin.bmp"); }, nullptr, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        const QString path = c.path();
        const QString earlier = path + ".toolarge";
        const QString aside = path + ".toolarge2";
        testenv::WriteFile(earlier, "set aside before");
        makeTooLarge(path);
        // What a new process reads before its window is there.
        ResetSettingsCache();
        Registry::instance().reload();

        CReal& r = start(u'"' + item + u'"');
        if (c.use) c.use(r);
        EXPECT_EQ(messages, 0) << message.toStdString();
        const QString told = QFile::exists(aside)
                                 ? QStringLiteral("文件“%1”超过 64 MB，已改名为“%2”保留").arg(path, QFileInfo(aside).fileName())
                                 : QStringLiteral("文件“%1”超过 64 MB，没有读取").arg(path);
        EXPECT_EQ(r.Label5->Caption(), told);
        if (c.check) c.check(r);

        discardWindow();
        EXPECT_TRUE(fileLines("DocTempList.dat") == QStringList{item}) << QFileInfo(prog("DocTempList.dat")).size() << " bytes";
        EXPECT_EQ(testenv::ReadFile(earlier), "set aside before");
        if (c.writtenAnew) {
            EXPECT_EQ(QFileInfo(aside).size(), kTooLarge);
            EXPECT_LT(QFileInfo(path).size(), kTooLarge);
        } else {
            EXPECT_EQ(QFileInfo(path).size(), kTooLarge);
            EXPECT_FALSE(QFile::exists(aside));
        }
    }
}

// A program file that is a pipe is not read: nothing waits for a writer
// that never comes. The start-up, the language switch, the lists and the
// exit go on; a save into the pipe's place either replaces it or says why
// it cannot.
TEST_F(StartUpTest, AProgramFileThatIsAPipeHoldsNothingUp)
{
    const QString dir = testenv::Root() + "/piped";
    QDir().mkpath(dir);
    const QString item = dir + "/new.mp3";
    struct Case {
        const char* name;
        std::function<QString()> path;
        std::function<void(CReal&)> use;
    } cases[] = {
        {"list 7", [] { return prog("DocTempList.dat"); }, nullptr},
        {"favourites", [] { return prog("TList.dat"); }, nullptr},
        {"language file", [] { return prog("language.dat"); }, [](CReal& r) { testenv::Choose(r.Menu_English); }},
        {"settings", [] { return SettingsFilePath(ProgramTitle()); }, [](CReal& r) { testenv::Choose(r.Menu_连续播放); }},
        {"channel list", [] { return prog("C2Tv.dat"); }, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        const QString path = c.path();
        QDir().mkpath(QFileInfo(path).absolutePath());
        ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        ResetSettingsCache();

        // Should a reader wait on the pipe after all, it is let go after a while, and the case fails.
        std::atomic<bool> done{false}, heldUp{false};
        std::thread valve([&] {
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!done && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(20));
            while (!done) {
                const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) {
                    heldUp = true;
                    ::close(fd);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
        CReal& r = start(u'"' + item + u'"');
        if (c.use) c.use(r);
        EXPECT_TRUE(r.List1->Items() == QStringList{item}) << r.List1->ListCount() << " entries";
        discardWindow();
        done = true;
        valve.join();
        EXPECT_FALSE(heldUp);
        EXPECT_EQ(fileLines("DocTempList.dat"), QStringList{item});
    }
}

namespace {

// A process of its own (this test program, another program than the
// window's) that holds something until it is killed: a lock file as the
// toolkit's lock makes it, a lock of the system's (flock) on a file, a file
// kept open, or a save of its own under way (the temporary file written
// and open, the rename held back until finish()).
class Holder {
public:
    enum class Kind { LockFile, Flock, OpenFile, SlowSave };
    Holder(Kind kind, const QString& path)
    {
        static const char* const kinds[] = {"lockfile", "flock", "open", "save"};
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QUORVELLA_HOLDER", kinds[static_cast<int>(kind)]);
        env.insert("QUORVELLA_HOLDER_PATH", path);
        // It runs its one case whatever share of the cases this process runs.
        env.remove("GTEST_TOTAL_SHARDS");
        env.remove("GTEST_SHARD_INDEX");
        p_.setProcessEnvironment(env);
        p_.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=SaveLeftoverHolder.Child"});
        QByteArray out;
        held_ = p_.waitForStarted(testenv::kHangMs) && testenv::WaitFor([&] {
                    out += p_.readAllStandardOutput();
                    return out.contains("holding") || p_.state() == QProcess::NotRunning;
                }) && p_.state() == QProcess::Running;
        const qsizetype at = out.indexOf("holding ");
        if (at >= 0) said_ = QString::fromUtf8(out.mid(at + 8).split('\n').value(0));
        pid_ = static_cast<pid_t>(p_.processId());
    }
    ~Holder() { kill(); }
    bool held() const { return held_; }
    pid_t pid() const { return pid_; }
    // What it said it holds (a save's temporary file).
    const QString& said() const { return said_; }
    // Ends it as a kill in the middle of its save does: nothing is let go.
    void kill()
    {
        if (p_.state() == QProcess::NotRunning) return;
        p_.kill();
        p_.waitForFinished(10000);
    }
    // A save under way goes on to its rename; true when that succeeded.
    bool finish()
    {
        p_.write("go\n");
        QByteArray out;
        testenv::WaitFor([&] {
            out += p_.readAllStandardOutput();
            return out.contains("saved") || out.contains("failed") || p_.state() == QProcess::NotRunning;
        }, 60000);
        return out.contains("saved");
    }

private:
    QProcess p_;
    bool held_ = false;
    pid_t pid_ = 0;
    QString said_;
};

// The name the program gives the temporary file of a save of `name` in `folder` by process `pid`.
QString saveTemporary(const QString& folder, const QString& name, qint64 pid, const QString& letters = "Tq3Zx9")
{
    return folder + "/." + name + QLatin1String(platform::kSaveTemporaryMark) + QString::number(pid) + u'-' + letters;
}

void makeOld(const QString& path)
{
    QFile f(path);
    if (f.open(QIODevice::ReadWrite))
        f.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime);
}

} // namespace

TEST(SaveLeftoverHolder, Child)
{
    const QString kind = qEnvironmentVariable("QUORVELLA_HOLDER");
    if (kind.isEmpty()) GTEST_SKIP() << "runs as a holder only";
    const QString path = qEnvironmentVariable("QUORVELLA_HOLDER_PATH");
    QLockFile lock(path);
    QFile open(path);
    platform::SaveTemporary save(path);
    QString said;
    if (kind == "lockfile") {
        ASSERT_TRUE(lock.tryLock(0));
    } else if (kind == "flock") {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_TRUE(fd >= 0 && ::flock(fd, LOCK_EX) == 0);
    } else if (kind == "open") {
        ASSERT_TRUE(path.isEmpty() || open.open(QIODevice::ReadOnly));
    } else {
        ASSERT_TRUE(save.open() && save.write("/music/new.mp3\r\n"));
        said = save.path();
    }
    std::printf("holding %s\n", QFile::encodeName(said).constData());
    std::fflush(stdout);
    if (kind != "save") {
        std::this_thread::sleep_for(std::chrono::minutes(5));
        return;
    }
    char line[16];
    if (!std::fgets(line, sizeof line, stdin)) return;
    QString why;
    const bool saved = save.commit(&why);
    std::printf(saved ? "saved\n" : "failed: %s\n", why.toUtf8().constData());
    std::fflush(stdout);
}

// What saves cut short by a kill left goes at the next start: a temporary
// file named by the program's mark, of a file the program saves in that
// folder, whose writer has ended and which nobody holds open. Everything
// else stays, the user's files above all, whatever their names (copies
// kept by date, backups, a text named like a lock, names like the
// program's temporaries had before they carried its mark), and what only
// carries the mark: a link, a file with a second name, another user's.
TEST_F(StartUpTest, OnlyWhatTheProgramsOwnSavesLeftGoesAtTheNextStart)
{
    const QString prog = ProgramFolder(), config = ConfigFolder();
    const QString classes = QString::fromStdString(vabi::classstore::Folder());
    const QString settings = SettingsFilePath(ProgramTitle());
    QDir().mkpath(config);
    Holder ended(Holder::Kind::OpenFile, QString());
    ASSERT_TRUE(ended.held());
    ended.kill();
    const qint64 dead = ended.pid(), running = QCoreApplication::applicationPid();
    // Temporaries of an ended writer that a running process holds open.
    const QString heldOpen = testenv::WriteFile(saveTemporary(prog, "DocGoodList.dat", dead), "whole new content\r\n");
    QFile holding(heldOpen);
    ASSERT_TRUE(holding.open(QIODevice::ReadOnly));
    const QString storeHeldOpen = testenv::WriteFile(saveTemporary(classes, "com-classes.ini", dead, "Held01"), "[held]\n");
    QFile holdingStore(storeHeldOpen);
    ASSERT_TRUE(holdingStore.open(QIODevice::ReadOnly));

    const struct {
        QString path;
        bool removed;
    } cases[] = {
        {prog + "/TList.dat.backup", false},
        {prog + "/Skin.bmp.winter", false},
        {prog + "/Quorvella.TXT.201412", false},
        {prog + "/DocGoodList.dat.202412", false},
        {config + "/notes.ini.backup", false},
        {config + "/my.json.before", false},
        {config + "/notes.ini.lock", false},
        {prog + "/TList.dat.aBcDeF", false},
        {settings + ".Zy9Xw8", false},
        {settings + ".lock", false},
        {classes + "/com-classes.ini.tmp." + QString::number(dead), false},
        {saveTemporary(prog, "DocTempList.dat", dead), true},
        {saveTemporary(prog, "TList.dat", dead), true},
        {saveTemporary(prog, "Down_102030.dat", dead), true},
        {saveTemporary(config, ProgramTitle() + ".ini", dead), true},
        {saveTemporary(config, "registry.json", dead), true},
        {saveTemporary(classes, "com-classes.ini", dead), true},
        {saveTemporary(prog, "TList.dat", running), false},
        {saveTemporary(classes, "com-classes.ini", running), false},
        {heldOpen, false},
        {storeHeldOpen, false},
        {saveTemporary(prog, "song.mp3", dead), false},
        {saveTemporary(config, "notes.txt", dead), false},
    };
    for (const auto& c : cases) {
        if (!QFile::exists(c.path)) testenv::WriteFile(c.path, "whole new content\r\n");
        makeOld(c.path);
    }
    // Named as the program's temporaries: a link to the user's file, a second name of another.
    const QString linked = testenv::WriteFile(testenv::Root() + "/linked.txt", "the user's own");
    const QString link = saveTemporary(prog, "Quorvella.TXT", dead);
    ASSERT_TRUE(QFile::link(linked, link));
    const QString named = testenv::WriteFile(testenv::Root() + "/named.txt", "the user's own");
    const QString secondName = saveTemporary(prog, "PauseRec.txt", dead);
    ASSERT_EQ(::link(QFile::encodeName(named).constData(), QFile::encodeName(secondName).constData()), 0);
    QStringList kept = {link, secondName};
    // Another user's (only root can give a file away).
    if (::geteuid() == 0) {
        const QString othersFile = testenv::WriteFile(saveTemporary(prog, "language.dat", dead), "not ours");
        ASSERT_EQ(::chown(QFile::encodeName(othersFile).constData(), 65534, 65534), 0);
        kept << othersFile;
    }

    start();
    for (const auto& c : cases) EXPECT_EQ(QFile::exists(c.path), !c.removed) << c.path.toStdString();
    for (const QString& path : kept) EXPECT_TRUE(QFileInfo(path).exists() || QFileInfo(path).isSymLink()) << path.toStdString();
    EXPECT_EQ(testenv::ReadFile(linked), "the user's own");
    EXPECT_EQ(testenv::ReadFile(named), "the user's own");
}

// Another copy of the program is in the middle of a slow save (its
// temporary file written and open, the rename still to come) when this one
// starts: the start leaves that file alone, and the other copy's rename
// puts its list in place.
TEST_F(StartUpTest, AStartDuringAnotherCopysSaveLeavesItsTemporaryAlone)
{
    writeProg("DocTempList.dat", "/music/old.mp3\r\n");
    Holder saving(Holder::Kind::SlowSave, prog("DocTempList.dat"));
    ASSERT_TRUE(saving.held());
    const QString temporary = saving.said();
    ASSERT_TRUE(QFile::exists(temporary)) << temporary.toStdString();
    makeOld(temporary);  // under way for a long while

    start();
    EXPECT_TRUE(QFile::exists(temporary));
    EXPECT_TRUE(saving.finish());
    EXPECT_EQ(fileLines("DocTempList.dat"), QStringList{"/music/new.mp3"});
}

namespace {
// The stored value of the continuous-play switch, as the settings file holds it.
QString storedContinuousPlay()
{
    return ParseSettingsFileText(testenv::ReadFile(SettingsFilePath(ProgramTitle())))
        .value({QStringLiteral("连续播放"), QStringLiteral("是否")});
}
} // namespace

// A settings change from the window never waits on a lock beside the
// settings file: not on a lock a kill left empty, not on one another
// program holds. The change is in the file when the menu returns. Should
// it wait after all, the lock is let go after a minute (an empty one is
// kept young until then, so the toolkit's rule never takes it for stale),
// and the case fails.
TEST_F(StartUpTest, ASettingsChangeNeverWaitsOnALockBesideTheFile)
{
    const struct Case {
        const char* name;
        bool held;  // by a process of another program; else empty
    } cases[] = {{"an empty lock left by a kill", false}, {"a lock another program holds", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        QDir().mkpath(ConfigFolder());
        const QString lock = SettingsFilePath(ProgramTitle()) + ".lock";
        CReal& r = start();
        std::unique_ptr<Holder> holder;
        if (c.held) {
            holder = std::make_unique<Holder>(Holder::Kind::LockFile, lock);
            ASSERT_TRUE(holder->held());
        } else {
            testenv::WriteFile(lock, "");
        }
        const pid_t holderPid = holder ? holder->pid() : 0;
        std::atomic<bool> done{false}, heldUp{false};
        std::thread valve([&] {
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (!done && std::chrono::steady_clock::now() < until) {
                ::utimensat(AT_FDCWD, QFile::encodeName(lock).constData(), nullptr, 0);
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            if (done) return;
            heldUp = true;
            if (holderPid > 0) ::kill(holderPid, SIGKILL);
            else QFile::remove(lock);
        });
        testenv::Choose(r.Menu_连续播放);
        done = true;
        valve.join();
        EXPECT_FALSE(heldUp);
        EXPECT_EQ(storedContinuousPlay(), QStringLiteral("1"));
        EXPECT_TRUE(QFile::exists(lock));
    }
}

// While another copy holds the program's own settings lock (in the middle
// of its save), a change from the window returns at once: this copy reads
// it back, and writes it shortly after the other lets go. At the exit it
// waits a moment; a lock still held then makes the change a failed save,
// and the file stays as the other copy left it.
TEST_F(StartUpTest, ASettingsChangeWhileAnotherCopyWritesIsSavedAfterIt)
{
    const QString settings = SettingsFilePath(ProgramTitle());
    QDir().mkpath(ConfigFolder());
    const QString ownLock = ConfigFolder() + "/." + QFileInfo(settings).fileName() + ".quorvella-lock";
    CReal& r = start();
    {
        Holder copy(Holder::Kind::Flock, ownLock);
        ASSERT_TRUE(copy.held());
        testenv::Choose(r.Menu_连续播放);
        EXPECT_EQ(GetProgramSetting(QStringLiteral("连续播放"), QStringLiteral("是否"), "0"), QStringLiteral("1"));
        EXPECT_NE(storedContinuousPlay(), QStringLiteral("1"));
    }
    EXPECT_TRUE(testenv::WaitFor([] { return storedContinuousPlay() == QStringLiteral("1"); }, 60000));

    Holder copy(Holder::Kind::Flock, ownLock);
    ASSERT_TRUE(copy.held());
    testenv::Choose(r.Menu_连续播放);
    EXPECT_EQ(GetProgramSetting(QStringLiteral("连续播放"), QStringLiteral("是否"), "1"), QStringLiteral("0"));
    discardWindow();
    EXPECT_EQ(ExitStatus(), 1);
    EXPECT_EQ(storedContinuousPlay(), QStringLiteral("1"));
}
