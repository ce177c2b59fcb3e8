// The exit: what it saves, what it stops and unloads, the fade, the restart
// entry of a session's end, and that it runs once per exit.
#include "tests/mainwindow/startup_fixture.h"
#include "tests/support/httpserver.h"
#include "tests/support/userinput.h"

#include "app/startup.h"
#include "mainwindow/phaseout.h"
#include "platform/desktopintegration.h"
#include "platform/regions.h"
#include "platform/registry.h"
#include "platform/tick.h"
#include "platform/vbdialogs.h"
#include "platform/vbfilecontrols.h"

#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QTreeWidgetItem>
#include <functional>

using namespace platform;

namespace {

class ExitTest : public StartUpTest {
protected:
    static QString execOf(const QString& file)
    {
        for (const QString& l : QString::fromUtf8(testenv::ReadFile(file)).split(u'\n'))
            if (l.startsWith(QLatin1String("Exec="))) return l.mid(5).trimmed();
        return {};
    }
    static bool restartEntryThere()
    {
        return QFile::exists(AutostartEntryPath(CReal::RunOnceEntryFile)) ||
               Registry::instance().queryValue(HKEY_CURRENT_USER, CReal::RunOnceKey, ProgramTitle()).has_value();
    }
};

} // namespace

TEST_F(ExitTest, SavesThePlayListIntoListSevenAndTheFavourites)
{
    writeProg("DocGoodList.dat", "/good.mp3\r\n");
    writeProg("DocTempList.dat", "/temp.mp3\r\n");
    CReal& r = start();
    // Another list is shown and changed, a node renamed, a dialog open, a search flag down.
    testenv::Choose(r.Menu_Load1);
    r.List1->AddItem(QStringLiteral("/added.mp3"));
    r.TreeView1->setNodeText(r.TreeView1->Node(3), QStringLiteral("新名"));
    Form_Option();
    r.StopSearch = false;
    core::PS().ContinuousPlay = true;
    for (VbTimer* t : {r.Timer2, r.Timer3, r.Timer4, r.Timer5, r.Timer6}) t->setEnabled(true);

    ASSERT_TRUE(r.Unload(vbFormControlMenu));

    // Whatever list was shown goes into list 7; list 2 keeps its file.
    EXPECT_EQ(fileLines("DocTempList.dat"), (QStringList{"/good.mp3", "/added.mp3"}));
    EXPECT_EQ(fileLines("DocGoodList.dat"), QStringList{"/good.mp3"});
    EXPECT_EQ(fileLines("TList.dat").value(2), QStringLiteral("新名,我的收藏"));
    EXPECT_TRUE(r.ExitStateSaved());

    EXPECT_FALSE(TrayIconAdded);
    EXPECT_FALSE(MainWindowHooked());
    EXPECT_FALSE(core::PS().ContinuousPlay);
    EXPECT_TRUE(r.StopSearch);
    for (VbTimer* t : {r.Timer1, r.Timer2, r.Timer3, r.Timer4, r.Timer5, r.Timer6})
        EXPECT_FALSE(t->Enabled()) << t->objectName().toStdString();
    EXPECT_FALSE(FormLoaded<CForm_Option>());
    // Nothing of the window is left to see, and closing it is no session end.
    bool hidden = false;
    const QRegion outline = WindowRgn(&r, &hidden);
    EXPECT_TRUE(hidden || outline.boundingRect().height() <= 1) << outline.boundingRect().height();
    EXPECT_FALSE(restartEntryThere());
}

TEST_F(ExitTest, AnEmptyPlayListIsStoredAsOneEmptyLine)
{
    writeProg("DocTempList.dat", "/temp.mp3\r\n");
    CReal& r = start();
    r.List1->Clear();
    r.Unload();
    EXPECT_EQ(testenv::ReadFile(prog("DocTempList.dat")), QByteArray("\r\n"));
    // ... from which the next start loads nothing.
    discardWindow();
    core::ResetPlaybackState();
    CReal& next = start();
    EXPECT_FALSE(next.isUnloaded());
    EXPECT_EQ(next.StartUpErr.Number, 0);
    EXPECT_EQ(next.List1->ListCount(), 0);
    EXPECT_EQ(core::PS().ItemCount, 0);
}

TEST_F(ExitTest, TheExitCommandClosesTheWindowThroughItsExit)
{
    CReal& r = start();
    QPointer<CReal> window(&r);
    r.List1->AddItem(QStringLiteral("/last.mp3"));
    testenv::Choose(r.Menu5_logout);
    EXPECT_FALSE(FormLoaded<CReal>());
    EXPECT_TRUE(!window || (window->isUnloaded() && window->ExitStateSaved()));
    EXPECT_EQ(fileLines("DocTempList.dat"), QStringList{"/last.mp3"});
}

TEST_F(ExitTest, TheExitDuringASearchEndsTheSearchAndTheWindowGoes)
{
    // A tree whose search yields to events many times.
    const QString tree = testenv::Root() + QStringLiteral("/exitsearch");
    for (int i = 0; i < 30; ++i)
        testenv::WriteFile(tree + QStringLiteral("/d%1/inner/t%1.mp3").arg(i, 2, 10, QChar(u'0')), "x");
    CReal& r = start();
    QPointer<CReal> window(&r);
    ASSERT_TRUE(r.Dir1->setPath(tree));
    // The exit is chosen (the exit button, the tray menu) while the search
    // yields: it comes as an event the search lets through.
    int searched = 0;
    QObject::connect(r.Label5, &VbLabel::CaptionChanged, &r, [&](const QString& t) {
        if (t.startsWith(tree + QStringLiteral("/d")) && ++searched == 3)
            QTimer::singleShot(0, &r, [&r] { testenv::Choose(r.Menu5_logout); });
    });
    EXPECT_FALSE(r.Command7_Click());
    testenv::FlushDeletes();
    EXPECT_TRUE(window.isNull());
    // What was found before the exit is in list 7; the search found no more.
    const QStringList saved = fileLines("DocTempList.dat");
    EXPECT_LT(saved.size(), 30);
    for (const QString& entry : saved) EXPECT_TRUE(entry.startsWith(tree)) << entry.toStdString();
}

// The session's end as the session manager's commit request brings it.
TEST_F(ExitTest, TheSessionsEndLeavesARestartEntryThatTheNextStartRemoves)
{
    writeProg("DocTempList.dat", "/temp.mp3\r\n");
    CReal& r = start();
    r.List1->AddItem(QStringLiteral("/new.mp3"));
    app::SessionEnds();
    EXPECT_TRUE(r.isUnloaded());
    EXPECT_EQ(fileLines("DocTempList.dat"), (QStringList{"/temp.mp3", "/new.mp3"}));

    const QString entry = AutostartEntryPath(CReal::RunOnceEntryFile);
    ASSERT_TRUE(QFile::exists(entry));
    EXPECT_EQ(execOf(entry), DesktopExecArgument(ExecutablePath()));
    const auto value = Registry::instance().queryValue(HKEY_CURRENT_USER, CReal::RunOnceKey, ProgramTitle());
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(value->type, REG_SZ);
    EXPECT_EQ(value->text, ExecutablePath());

    discardWindow();
    core::ResetPlaybackState();
    start();
    EXPECT_FALSE(restartEntryThere());
}

struct PlayerAtExit {
    const char* name;
    const char* kind;
    const char* state;
    bool waits;
};

class ExitWithPlayer : public ExitTest, public ::testing::WithParamInterface<PlayerAtExit> {};

// RealPlayer playing or paused gets half a second to stop, with events
// running, before anything is saved; other players are not waited for.
TEST_P(ExitWithPlayer, WaitsOnlyForRealPlayer)
{
    const PlayerAtExit& c = GetParam();
    CReal& r = start();
    core::PS().CurrentPlayerKind = QString::fromUtf8(c.kind);
    core::PS().CurrentPlayState = QString::fromUtf8(c.state);
    QTimer::singleShot(0, &r, [&r] { r.List1->AddItem(QStringLiteral("/during the wait.mp3")); });
    QElapsedTimer t;
    t.start();
    r.Unload();
    const qint64 took = t.elapsed();
    EXPECT_EQ(fileLines("DocTempList.dat").contains(QStringLiteral("/during the wait.mp3")), c.waits);
    if (c.waits) {
        EXPECT_GE(took, 450);
    }
}

INSTANTIATE_TEST_SUITE_P(Exit, ExitWithPlayer,
                         ::testing::Values(PlayerAtExit{"RealPaused", "Real播放器", "暂停", true},
                                           PlayerAtExit{"RealPlaying", "Real播放器", "播放", true},
                                           PlayerAtExit{"RealStopped", "Real播放器", "停止", false},
                                           PlayerAtExit{"WindowsMediaPlaying", "WMA播放器", "播放", false},
                                           PlayerAtExit{"Nothing", "", "停止", false}),
                         [](const ::testing::TestParamInfo<PlayerAtExit>& i) { return std::string(i.param.name); });

// A timer that ends the program runs the exit, and the window's unload
// follows: the second run saves nothing over the first.
TEST_F(ExitTest, TheExitSavesOncePerExit)
{
    writeProg("DocTempList.dat", "/a.mp3\r\n");
    CReal& r = start();
    r.SaveExitState();
    EXPECT_TRUE(r.ExitStateSaved());
    r.List1->AddItem(QStringLiteral("/after the exit.mp3"));
    writeProg("TList.dat", "kept,\r\n");
    ASSERT_TRUE(r.Unload());
    EXPECT_EQ(fileLines("DocTempList.dat"), QStringList{"/a.mp3"});
    EXPECT_EQ(fileLines("TList.dat"), QStringList{"kept,"});
}

// Something that runs during the fade (a timer, a second close) starts no
// exit of its own.
TEST_F(ExitTest, NoExitRunsInsideAnother)
{
    writeProg("DocTempList.dat", "/a.mp3\r\n");
    CReal& r = start();
    r.show();
    r.resize(300, 40);  // six steps of fade
    bool ran = false;
    QTimer::singleShot(0, &r, [&] {
        ran = true;
        r.List1->AddItem(QStringLiteral("/nested.mp3"));
        r.SaveExitState();
        EXPECT_FALSE(r.Unload());  // the unload under way goes on
    });
    ASSERT_TRUE(r.Unload());
    EXPECT_TRUE(ran);
    EXPECT_EQ(fileLines("DocTempList.dat"), QStringList{"/a.mp3"});
}

TEST(PhaseOut, ShrinksTheOutlineToItsLastStep)
{
    for (int shape : {0, 1}) {
        QWidget shown;
        shown.resize(300, 44);
        shown.show();
        int ticks = 0;
        QTimer counter;
        QObject::connect(&counter, &QTimer::timeout, [&ticks] { ++ticks; });
        counter.start(0);
        PhaseOutForm(&shown, shape);
        counter.stop();
        // Events ran between the steps; 44 / 8 + 1 = 6 outlines, the last
        // one 4 * 5 from the top and bottom and 10 * 5 from the sides.
        EXPECT_GE(ticks, 5);
        const QRegion last = WindowRgn(&shown);
        EXPECT_EQ(last.boundingRect(), shape == 1 ? CreateEllipticRgn(50, 20, 250, 24).boundingRect()
                                                  : QRect(50, 20, 200, 4));

        // A window nobody sees takes the last outline at once.
        QWidget hidden;
        hidden.resize(300, 44);
        PhaseOutForm(&hidden, shape);
        EXPECT_EQ(WindowRgn(&hidden), last);
    }
}

// List 7 or the favourites cannot be stored: the user who ends the program
// is asked whether to go anyway; the session's end and the idle close are
// not (nobody is there), and say so on standard error and in the exit status.
TEST_F(ExitTest, AFailedSaveAtTheExitIsAskedAboutOrReported)
{
    struct Case {
        const char* name;
        int answer;  // the user's answer, 0: nobody is asked
        std::function<void(CReal&)> exit;
        bool ends;
    } cases[] = {
        {"exit command, stay", vbNo, [](CReal& r) { testenv::Choose(r.Menu5_logout); }, false},
        {"close button, stay", vbNo, [](CReal& r) { r.Unload(vbFormControlMenu); }, false},
        {"exit command, go anyway", vbYes, [](CReal& r) { testenv::Choose(r.Menu5_logout); }, true},
        {"session's end", 0, [](CReal&) { app::SessionEnds(); }, true},
        {"idle close", 0,
         [](CReal& r) {
             core::PS().IdleCloseMinutes = 3;
             r.Timer3_Timer();
         },
         true},
        // The session ends while the question is open: the box goes, the exit goes on.
        {"session's end during the question", -1, [](CReal& r) { testenv::Choose(r.Menu5_logout); }, true},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        writeProg("DocTempList.dat", "/old.mp3\r\n");
        CReal& r = start();
        QPointer<CReal> window(&r);
        r.List1->AddItem(QStringLiteral("/new.mp3"));
        // A folder where the list file was: nothing can replace it.
        QFile::remove(prog("DocTempList.dat"));
        QDir().mkpath(prog("DocTempList.dat"));
        QStringList asked;
        SetMsgBoxHandler([&](const QString& prompt, int, const QString&) {
            asked << prompt;
            if (c.answer >= 0) return c.answer;
            app::SessionEnds();  // the box's own answer once it is closed under it
            return int(vbNo);
        });
        c.exit(r);
        SetMsgBoxHandler({});
        EXPECT_EQ(asked.size(), c.answer ? 1 : 0) << c.name;
        EXPECT_TRUE(asked.isEmpty() || asked[0].contains(prog("DocTempList.dat"))) << c.name;
        EXPECT_EQ(window && !window->isUnloaded(), !c.ends) << c.name;
        EXPECT_EQ(ExitStatus() != 0, c.ends) << c.name;
        if (!c.ends) {
            // Still there, with the reason in its status line until the user acts.
            EXPECT_TRUE(r.Label5->Caption().startsWith(QStringLiteral("无法保存“") + prog("DocTempList.dat")))
                << r.Label5->Caption().toStdString();
            r.Label5->setCaption(QStringLiteral("另一条"));
            EXPECT_NE(r.Label5->Caption(), QStringLiteral("另一条")) << c.name;
            EXPECT_TRUE(r.Timer1->Enabled()) << c.name;  // nothing of the exit has run
        }
        QDir(prog("DocTempList.dat")).removeRecursively();
    }
}

// Boxes, modal windows and waits that are open when the end is asked for let go.
TEST_F(ExitTest, TheEndLeavesModalBoxesAndWaits)
{
    CReal& r = start();
    (void)r;
    QElapsedTimer t;
    t.start();
    QTimer::singleShot(100, [] { RequestExit(true); });
    MsgBoxForm().Show(true);  // returns once the end is asked for
    EXPECT_LT(t.elapsed(), 10000);
    WaitProcessingEvents(30.0);  // returns at once now
    EXPECT_LT(t.elapsed(), 10000);
}

// The user closes the window while the start-up's play routine fetches the
// command line's web page, which trickles in: the fetch lets go, the start-up
// ends, the exit runs and saves, within seconds.
TEST_F(ExitTest, ClosingDuringTheStartUpsFetchEndsAtOnce)
{
    testhttp::Server server;
    testhttp::Response trickle = testhttp::Response::Generated(150000);
    trickle.dripBytes = 1;
    trickle.dripMs = 200;
    server.route("/trickle.htm", trickle);
    writeProg("DocTempList.dat", "/music/kept.mp3\r\n");
    QPointer<CReal> window;
    QElapsedTimer t;
    QObject context;
    testenv::When([&server] { return server.requestCount() > 0; }, &context, [&] {
        window = FormIfLoaded<CReal>();
        t.start();
        if (window) window->Unload(vbFormControlMenu);
    });
    start(server.url("/trickle.htm"));
    ASSERT_TRUE(t.isValid()) << "the start-up ended before the close";
    EXPECT_LT(t.elapsed(), 10000);  // not the page's end nor one of the transfer's time-outs
    EXPECT_TRUE(!window || window->isUnloaded());
    EXPECT_EQ(fileLines("DocTempList.dat"), (QStringList{server.url("/trickle.htm"), "/music/kept.mp3"}));
}
