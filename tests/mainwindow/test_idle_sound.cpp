// The idle countdowns on real playback (a tone on the test sink, then stop),
// with the main window's timers a hundred times faster: the idle close counts
// 3, 2, 1, 0 and closes with the list saved; the idle power-off counts 5 to 0,
// asks for the power-off and ends the program at once; playing or pausing
// disarms them; with both options on the power-off completes; an armed timed
// action keeps both off. Last, the program itself ends after an idle power-off.
#include "tests/mainwindow/startup_fixture.h"
#include "tests/mainwindow/tonefile.h"
#include "tests/support/hearing.h"
#include "tests/support/sinkrecorder.h"
#include "tests/support/userinput.h"

#include "platform/tick.h"

#include <QDir>
#include <QProcess>

using namespace platform;
using core::PS;

namespace {

constexpr long kRed = 255;
constexpr long kBlue = 0xFF0000;
const QString kClose = QStringLiteral("离关闭程序还有: ");
const QString kShutdown = QStringLiteral("离关机还有:");
const QString kShutdownTail = QStringLiteral(" 分钟!不想关机:播放音乐,重新设置或关闭程序");

class IdleSound : public StartUpTest {
protected:
    testenv::SinkRecorder rec;
    QString folder;
    QStringList shown;  // "caption|colour" of every caption of Label5 from the stop on
    QObject recorder;
    int unloads = 0;
    int ended = 0;      // the idle power-off ended the process

    void SetUp() override
    {
        StartUpTest::SetUp();
        REQUIRE_SERVICES();
        ASSERT_TRUE(testenv::StartListening(rec));
        static int n = 0;
        folder = testenv::Root() + QStringLiteral("/idle%1").arg(++n);
        QDir().mkpath(folder);
        qputenv("QUORVELLA_TIMER_SCALE", "100");
        CReal::EndProcessHook = [this] { ++ended; };
    }
    void TearDown() override
    {
        CReal::EndProcessHook = nullptr;
        qunsetenv("QUORVELLA_TIMER_SCALE");
        qunsetenv("QUORVELLA_TEST_POWEROFF");
        StartUpTest::TearDown();
    }
    bool hears(double hz, int ms = testenv::kHangMs) { return testenv::HearsTone(rec, hz, ms); }
    // The program started with a tone on its command line; it plays.
    CReal& startPlaying(double seconds)
    {
        const QString tone = WriteToneWav(folder + "/tone.wav", 440, seconds);
        CReal& r = start(tone);
        QObject::connect(r.Label5, &VbLabel::CaptionChanged, &recorder, [this, &r](const QString& t) {
            shown << t + u'|' + QString::number(r.Label5->ForeColor());
        });
        QObject::connect(&r, &VbForm::unloaded, &recorder, [this] { ++unloads; });
        EXPECT_TRUE(hears(440)) << "the tone did not play";
        EXPECT_TRUE(testenv::WaitFor([] { return PS().CurrentPlayState == core::PS_PLAYING; }));
        return r;
    }
    // The user stops playback; what the status line shows is recorded from here.
    void stop(CReal& r)
    {
        shown.clear();
        testenv::Choose(r.Menu5_StopContinuPlay);
        EXPECT_TRUE(testenv::ToneGone(rec, 440, 6000));  // a third of what the tone has left
    }
    QStringList countdown(const QString& prefix) const
    {
        QStringList c;
        for (const QString& s : shown)
            if (s.startsWith(prefix)) c << s;
        return c;
    }
    static QStringList closeTexts(std::initializer_list<int> n)
    {
        QStringList t;
        for (int i : n) t << kClose + QString::number(i) + QStringLiteral(" 分钟!|") + QString::number(kBlue);
        return t;
    }
    static QStringList shutdownTexts(std::initializer_list<int> n)
    {
        QStringList t;
        for (int i : n) t << kShutdown + QString::number(i) + kShutdownTail + u'|' + QString::number(kRed);
        return t;
    }
};

} // namespace

TEST_F(IdleSound, TheIdleCloseCountsDownInBlueAndClosesWithTheListSaved)
{
    setOption("check4", "1");
    CReal& r = startPlaying(20);
    const QString tone = r.List1->List(0);
    stop(r);
    ASSERT_TRUE(testenv::WaitFor([this] { return unloads > 0; }));
    testenv::WaitFor(nullptr, 800);
    EXPECT_EQ(countdown(kClose), closeTexts({3, 2, 1, 0}));
    EXPECT_EQ(unloads, 1);
    EXPECT_EQ(fileLines("DocTempList.dat"), QStringList{tone});
    EXPECT_TRUE(powerOffs().isEmpty());
    EXPECT_EQ(ended, 0);
}

TEST_F(IdleSound, TheIdlePowerOffCountsDownInRedAsksAndEndsWithoutUnloading)
{
    struct Case { const char* answer; QStringList requests; bool saysShuttingDown; };
    const QList<Case> cases = {
        {"", {"poweroff"}, true},
        {"refused", {"poweroff", "poweroff force"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        discardWindow();
        testenv::FreshHome();
        core::ResetPlaybackState();
        ClearRecordedEffects();
        unloads = ended = 0;
        qputenv("QUORVELLA_TEST_POWEROFF", c.answer);
        setOption("check5", "1");
        CReal& r = startPlaying(20);
        const QString tone = r.List1->List(0);
        stop(r);
        ASSERT_TRUE(testenv::WaitFor([this] { return ended > 0; }));
        testenv::WaitFor(nullptr, 800);
        EXPECT_EQ(countdown(kShutdown), shutdownTexts({5, 4, 3, 2, 1, 0}));
        EXPECT_EQ(powerOffs(), c.requests);
        EXPECT_EQ(shown.contains(QStringLiteral("正在关机...|") + QString::number(kRed)), c.saysShuttingDown);
        EXPECT_EQ(ended, 1);
        EXPECT_EQ(unloads, 0);  // the process ends here; no unload runs
        EXPECT_TRUE(r.ExitStateSaved());
        EXPECT_EQ(fileLines("DocTempList.dat"), QStringList{tone});
    }
}

TEST_F(IdleSound, PlayingOrPausingDisarmsAndTheNextStopStartsTheCountAfresh)
{
    setOption("check4", "1");
    CReal& r = startPlaying(30);
    stop(r);
    ASSERT_TRUE(testenv::WaitFor([this] { return countdown(kClose).size() == 2; }));  // 3, 2

    testenv::Choose(r.Menu_Pause);  // plays the item again
    ASSERT_TRUE(hears(440));
    EXPECT_TRUE(testenv::WaitFor([&r] { return !r.Timer3->Enabled(); }));
    testenv::Choose(r.Menu_Pause);  // pauses it
    ASSERT_TRUE(testenv::WaitFor([] { return PS().CurrentPlayState == core::PS_PAUSED; }));
    shown.clear();
    testenv::WaitFor(nullptr, 1500);  // several ticks
    EXPECT_FALSE(r.Timer3->Enabled());
    EXPECT_FALSE(r.Timer4->Enabled());
    EXPECT_TRUE(countdown(kClose).isEmpty());

    stop(r);
    ASSERT_TRUE(testenv::WaitFor([this] { return !countdown(kClose).isEmpty(); }));
    EXPECT_EQ(countdown(kClose).value(0), closeTexts({3}).value(0));
    EXPECT_EQ(unloads, 0);
}

TEST_F(IdleSound, WithBothOptionsOnThePowerOffCountdownCompletes)
{
    setOption("check4", "1");
    setOption("check5", "1");
    CReal& r = startPlaying(20);
    stop(r);
    ASSERT_TRUE(testenv::WaitFor([this] { return ended > 0; }));
    EXPECT_EQ(countdown(kShutdown), shutdownTexts({5, 4, 3, 2, 1, 0}));
    EXPECT_TRUE(countdown(kClose).isEmpty());
    EXPECT_EQ(powerOffs(), QStringList{"poweroff"});
}

TEST_F(IdleSound, AnArmedTimedActionKeepsBothCountdownsOff)
{
    setOption("check4", "1");
    setOption("check5", "1");
    CReal& r = startPlaying(20);
    stop(r);
    ASSERT_TRUE(testenv::WaitFor([&r] { return r.Timer4->Enabled(); }));

    // Armed as the dialog arms it: the running countdown stops at the next tick.
    PS().ShutdownTimerAction = false;
    PS().ShutdownTimerMinutes = 60;
    PS().ShutdownTimerStartTick = SystemTickCount();
    PS().ShutdownTimerArmed = true;
    EXPECT_TRUE(testenv::WaitFor([&r] { return !r.Timer4->Enabled(); }));
    shown.clear();
    testenv::WaitFor(nullptr, 2000);
    EXPECT_FALSE(r.Timer3->Enabled());
    EXPECT_FALSE(r.Timer4->Enabled());
    EXPECT_TRUE(countdown(kClose).isEmpty());
    EXPECT_TRUE(countdown(kShutdown).isEmpty());
    EXPECT_EQ(ended, 0);
    EXPECT_EQ(unloads, 0);
}

// The program itself: started with a tone, idle after it ends, powered off
// (recorded), and gone with its list saved.
TEST_F(IdleSound, TheProgramEndsAfterAnIdlePowerOff)
{
    setOption("check5", "1");
    const QString tone = WriteToneWav(folder + "/short tone.wav", 440, 1.5);
    const QString runtime = folder + "/runtime";
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString effects = folder + "/effects.log";

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", runtime);
    env.insert("QUORVELLA_EFFECTS_LOG", effects);
    env.insert("QUORVELLA_TIMER_SCALE", "100");
    program.setProcessEnvironment(env);
    program.start(qEnvironmentVariable("QUORVELLA_BINARY_DIR") + "/app/quorvella", {tone});
    ASSERT_TRUE(program.waitForStarted(testenv::kHangMs));
    EXPECT_TRUE(hears(440)) << "the program did not play its tone";
    const bool finished = program.waitForFinished(testenv::kHangMs);
    if (!finished) {
        program.kill();
        program.waitForFinished(5000);
    }
    ASSERT_TRUE(finished) << "the program did not end";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().constData();
    EXPECT_TRUE(QString::fromUtf8(testenv::ReadFile(effects)).split(u'\n').contains(QStringLiteral("poweroff")));
    EXPECT_EQ(fileLines("DocTempList.dat"), QStringList{tone});
}
