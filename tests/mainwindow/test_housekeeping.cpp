// The housekeeping tick on a started window with its timers a hundred times
// faster: the timed close and the timed power-off armed through the dialog,
// carried out once their time has come on the system clock, and the stored
// auto-hide option applied at every tick.
#include "tests/mainwindow/startup_fixture.h"
#include "tests/support/userinput.h"

#include "core/playroad.h"
#include "platform/tick.h"
#include "tools/real_timeout.h"

#include <QPointer>
#include <QRadioButton>
#include <QTest>

using namespace platform;
using core::PS;

namespace {

// Fixture that starts the main window with its timers scaled and records every Label5 caption and
// every unload, so tests can wait on those counts rather than on fixed sleeps.
class HousekeepingTest : public StartUpTest {
protected:
    QStringList seen;  // captions of Label5
    // Context object for the connections below; they are dropped when it is destroyed with the
    // fixture.
    QObject recorder;
    int unloads = 0;

    void TearDown() override
    {
        // Cleared here so a later test neither runs at the scaled speed nor inherits a scripted
        // power-off answer.
        qunsetenv("QUORVELLA_TIMER_SCALE");
        qunsetenv("QUORVELLA_TEST_POWEROFF");
        StartUpTest::TearDown();
    }
    CReal& startScaled()
    {
        // Set before start() so it is already in the environment when the window is created.
        qputenv("QUORVELLA_TIMER_SCALE", "100");
        CReal& r = start();
        // Connected only after start() returns, so captions shown during start-up are not in seen.
        QObject::connect(r.Label5, &VbLabel::CaptionChanged, &recorder, [this](const QString& t) { seen << t; });
        QObject::connect(&r, &VbForm::unloaded, &recorder, [this] { ++unloads; });
        return r;
    }
    // Arms the timer the way the user does: the menu command, the action, the minutes, the button.
    static void arm(bool powerOff, const QString& minutes)
    {
        testenv::Choose(real().Menu_SetTime);
        CReal_TimeOut& d = Real_TimeOut();
        // The cast gives both branches of the conditional one type; Option2 picks power-off,
        // Option1 close.
        QAbstractButton* option = powerOff ? static_cast<QAbstractButton*>(d.Option2) : d.Option1;
        QTest::mouseClick(option, Qt::LeftButton, {}, QPoint(8, option->height() / 2));
        d.Text1->setFocus();
        // Selecting everything first makes the typed text replace what the box held instead of
        // adding to it.
        d.Text1->selectAll();
        QTest::keyClicks(d.Text1, QStringLiteral("0"));
        d.Text2->setFocus();
        d.Text2->selectAll();
        QTest::keyClicks(d.Text2, minutes);
        QTest::mouseClick(d.Command1, Qt::LeftButton);
    }
};

} // namespace

TEST_F(HousekeepingTest, ATimedCloseComesWhenItsTimeHasComeSavesTheListAndClosesOnce)
{
    CReal& r = startScaled();
    r.List1->AddItem(QStringLiteral("/music/一.mp3"));
    core::RebuildPlayListArray();
    arm(false, QStringLiteral("1"));
    ASSERT_TRUE(PS().ShutdownTimerArmed);

    // Several ticks go by within the minute.
    EXPECT_FALSE(testenv::WaitFor([this] { return unloads > 0; }, 800));
    // 60000 ms is exactly the one minute armed above, so the next tick finds the time has come.
    AdvanceSystemTickCount(60000);
    EXPECT_TRUE(testenv::WaitFor([this] { return unloads > 0; }));
    // A further 500 ms lets a second close show up before the count is checked.
    testenv::WaitFor(nullptr, 500);
    EXPECT_EQ(unloads, 1);
    EXPECT_EQ(fileLines("DocTempList.dat"), QStringList{"/music/一.mp3"});
    EXPECT_TRUE(powerOffs().isEmpty());
    EXPECT_FALSE(PS().ContinuousPlay);
}

TEST_F(HousekeepingTest, ATimedPowerOffIsAskedForAndForcedWhenRefused)
{
    struct Case { const char* answer; QStringList requests; const char* shown; };
    // An empty answer gets one plain request; "refused" adds a forced one and a different caption.
    const QList<Case> cases = {
        {"", {"poweroff"}, "正在关机......"},
        {"refused", {"poweroff", "poweroff force"}, "正在强制关机......"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // Each case builds a new window in the same test, so the window, home, playback state,
        // recorded effects and counters are all reset first.
        discardWindow();
        testenv::FreshHome();
        core::ResetPlaybackState();
        ClearRecordedEffects();
        seen.clear();
        unloads = 0;
        qputenv("QUORVELLA_TEST_POWEROFF", c.answer);
        CReal& r = startScaled();
        r.List1->AddItem(QStringLiteral("/music/二.mp3"));
        core::RebuildPlayListArray();
        arm(true, QStringLiteral("2"));
        ASSERT_TRUE(PS().ShutdownTimerArmed);
        ASSERT_TRUE(PS().ShutdownTimerAction);

        // Two minutes in ms, matching the "2" typed into the dialog.
        AdvanceSystemTickCount(2 * 60000);
        EXPECT_TRUE(testenv::WaitFor([this] { return unloads > 0; }));
        testenv::WaitFor(nullptr, 500);
        EXPECT_EQ(unloads, 1);
        EXPECT_EQ(powerOffs(), c.requests);
        EXPECT_TRUE(seen.contains(QString::fromUtf8(c.shown)));
        EXPECT_EQ(fileLines("DocTempList.dat"), QStringList{"/music/二.mp3"});
    }
}

TEST_F(HousekeepingTest, EveryTickAppliesTheStoredAutoHideOption)
{
    CReal& r = startScaled();
    struct Case { const char* stored; bool before; bool after; };
    const Case cases[] = {
        {"1", false, true},
        {"0", true, false},
        {nullptr, true, true},  // never written: left as it is
        {nullptr, false, false},
        {"yes", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(missing)");
        testenv::FreshHome();
        if (c.stored) setOption(QStringLiteral("check6"), QString::fromLatin1(c.stored));
        r.Menu_DisableHide->setChecked(c.before);
        r.Timer2->setEnabled(c.before);
        // Called directly, so the result does not depend on when the real timer fires.
        r.Timer1_Timer();
        EXPECT_EQ(r.Timer2->Enabled(), c.after);
        EXPECT_EQ(r.Menu_DisableHide->Checked(), c.after);
    }
    // The last case leaves Timer2 on, so it is turned off once the loop ends.
    r.Timer2->setEnabled(false);
}
