// The timed-shutdown dialog as the user works it: typed lengths armed or
// refused, Enter, what it shows when opened again, disarming, closing,
// losing activation, and the state as a screen reader reads it.
#include "tests/mainwindow/startup_fixture.h"
#include "tests/support/userinput.h"

#include "platform/tick.h"
#include "tools/real_timeout.h"

#include <QAccessible>
#include <QApplication>
#include <QRadioButton>
#include <QTest>

using namespace platform;
using core::PS;

namespace {

// Each test starts with no dialog loaded and a stored length of 90 minutes started now, so a case
// that arms nothing can be told apart by the length still being 90.
class TimeOutDialogTest : public StartUpTest {
protected:
    void SetUp() override
    {
        StartUpTest::SetUp();
        // The dialog is unloaded and pending deletions are flushed before any test opens it, so
        // open() never finds a form left over from an earlier test.
        UnloadForm<CReal_TimeOut>();
        testenv::FlushDeletes();
        PS().ShutdownTimerMinutes = 90;
        // The start tick is set to now, so any time-left reading made straight away counts from
        // zero elapsed minutes.
        PS().ShutdownTimerStartTick = SystemTickCount();
    }
    void TearDown() override
    {
        UnloadForm<CReal_TimeOut>();
        StartUpTest::TearDown();
    }
    // Opened from the main window's menu command, active as after a click.
    static CReal_TimeOut& open()
    {
        testenv::Choose(real().Menu_SetTime);
        CReal_TimeOut* d = FormIfLoaded<CReal_TimeOut>();
        EXPECT_NE(d, nullptr);
        // The test waits for activation because the dialog reacts to losing activation; a test
        // that acted before it became active could see it close too early.
        testenv::WaitFor([d] { return d->isActiveWindow(); });
        return *d;
    }
    static void type(VbTextBox* box, const QString& text)
    {
        box->setFocus();
        // Selecting all and pressing Delete clears what the dialog filled in, such as 1 and 30.
        // The typed text then replaces that value instead of being added to it.
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Delete);
        QTest::keyClicks(box, text);
    }
    // On the button's face; an option button on its round mark.
    static void click(QAbstractButton* b)
    {
        const bool option = qobject_cast<QRadioButton*>(b) != nullptr;
        // A default QPoint() clicks the centre of an ordinary button. An option button is clicked
        // 8 pixels in from its left edge, at half its height: a 20-pixel-high option button is
        // clicked at (8, 10).
        QTest::mouseClick(b, Qt::LeftButton, {}, option ? QPoint(8, b->height() / 2) : QPoint());
    }
    // State of the dialog: state text, hours box, minutes box, action chosen.
    static QString shown(const CReal_TimeOut& d)
    {
        // The state joins four parts with single spaces, and the last word comes from Option2's
        // value. Example: "未开启 1 30 关闭" for a timer that is off, set to 1 hour 30 minutes, with
        // Option2 not chosen.
        return d.Label5->Caption() + u' ' + d.Text1->Text() + u' ' + d.Text2->Text() +
               (d.Option2->Value() ? QStringLiteral(" 关机") : QStringLiteral(" 关闭"));
    }
};

} // namespace

TEST_F(TimeOutDialogTest, ATypedLengthIsArmedOrRefusedWithTheFocusOnTheBoxAtFault)
{
    // A refusal puts the focus on the box at fault and says why, except for
    // the plain 0 and 0, refused without a word.
    const char* const kRange = "定时长度超出范围！";
    // An armed value of 0 means the case is refused; any other value is the number of minutes
    // expected. focus is the objectName of the widget that must hold the focus, and state is
    // Label5's caption after a refusal.
    struct Case { const char* hours; const char* minutes; int armed; const char* focus; const char* state; };
    // The total is hours times 60 plus minutes, and 32767 is the largest total accepted: 546 × 60
    // + 7 = 32767 is armed, one more minute is refused. A negative or huge hours value blames
    // Text1, while a total that is too long blames Text2, even when only the hours make it too
    // long (600 h).
    const Case cases[] = {
        {"0", "0", 0, "Text2", "未开启"},
        {"0", "45", 45, "", ""},
        {"1.5", "0", 120, "", ""},     // halves go to the even neighbour: 2 hours
        {"2.5", "0", 120, "", ""},     // ... and 2.5 to 2
        {"0.5", "0", 0, "Text2", kRange},  // rounds to nothing
        {"-5", "0", 0, "Text1", kRange},
        {"1", "-5", 0, "Text2", kRange},
        {"600", "0", 0, "Text2", kRange},  // 36 000 minutes is beyond the longest timer
        {"0", "40000", 0, "Text2", kRange},
        {"40000", "0", 0, "Text1", kRange},
        {"abc", "30", 30, "", ""},     // no number: 0 hours
        {"", "45", 45, "", ""},
        {" 2 ", "", 120, "", ""},
        {"546", "7", 32767, "", ""},
        {"546", "8", 0, "Text2", kRange},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.hours) + " h " + c.minutes + " min");
        // Both values are reset for every case, because an armed case changes the flag and the
        // stored minutes.
        PS().ShutdownTimerArmed = false;
        PS().ShutdownTimerMinutes = 90;
        CReal_TimeOut& d = open();
        type(d.Text1, QString::fromUtf8(c.hours));
        type(d.Text2, QString::fromUtf8(c.minutes));
        // The tick is read just before the click, so a start tick at or after it proves the click
        // itself sets the tick.
        const int64_t before = SystemTickCount();
        click(d.Command1);
        if (c.armed) {
            EXPECT_TRUE(PS().ShutdownTimerArmed);
            EXPECT_EQ(PS().ShutdownTimerMinutes, c.armed);
            // Option2 is never clicked in these cases, so the action must stay false.
            EXPECT_FALSE(PS().ShutdownTimerAction);
            EXPECT_GE(PS().ShutdownTimerStartTick, before);
            EXPECT_FALSE(FormLoaded<CReal_TimeOut>());
        } else {
            EXPECT_FALSE(PS().ShutdownTimerArmed);
            EXPECT_EQ(PS().ShutdownTimerMinutes, 90);
            ASSERT_TRUE(FormLoaded<CReal_TimeOut>());
            ASSERT_NE(QApplication::focusWidget(), nullptr);
            EXPECT_EQ(QApplication::focusWidget()->objectName(), QString::fromLatin1(c.focus));
            EXPECT_EQ(d.Label5->Caption(), QString::fromUtf8(c.state));
        }
        // Each case is unloaded whether or not the dialog already closed by arming.
        UnloadForm<CReal_TimeOut>();
        testenv::FlushDeletes();
    }
}

TEST_F(TimeOutDialogTest, LeavingABoxPutsZeroInPlaceOfAnythingButANumber)
{
    CReal_TimeOut& d = open();
    type(d.Text1, QStringLiteral("abc"));
    d.Text2->setFocus();
    EXPECT_EQ(d.Text1->Text(), QStringLiteral("0"));
    type(d.Text2, QStringLiteral("   "));
    d.Text1->setFocus();
    EXPECT_EQ(d.Text2->Text(), QStringLiteral("0"));
    struct Case { const char* typed; const char* left; };
    // A value written in exponent form or with a leading plus is kept as typed. A comma decimal,
    // "inf" and a hex value all become 0.
    const Case cases[] = {{"1.5e1", "1.5e1"}, {"+2", "+2"}, {"1,5", "0"}, {"inf", "0"}, {"0x10", "0"}};
    for (const Case& c : cases) {
        type(d.Text1, QString::fromUtf8(c.typed));
        d.Text2->setFocus();
        EXPECT_EQ(d.Text1->Text(), QString::fromUtf8(c.left)) << c.typed;
    }
}

TEST_F(TimeOutDialogTest, EnterArmsWithoutLeavingTheBoxAndTheChosenActionIsKept)
{
    CReal_TimeOut& d = open();
    click(d.Option2);
    type(d.Text1, QStringLiteral("0"));
    type(d.Text2, QStringLiteral("abc"));
    // Return in Text2 first tidies the box, turning "abc" into "0", and then tries to arm. With 0
    // hours and 0 minutes the attempt is refused silently and the focus is put back on Text2.
    QTest::keyClick(d.Text2, Qt::Key_Return);
    // Read as the box would be left: 0 hours 0 minutes, refused.
    EXPECT_FALSE(PS().ShutdownTimerArmed);
    EXPECT_EQ(d.Text2->Text(), QStringLiteral("0"));
    EXPECT_EQ(QApplication::focusWidget(), d.Text2);

    type(d.Text1, QStringLiteral("1"));
    // The focus moves to Text2 so that Text1's "1" is tidied before Return is pressed.
    d.Text2->setFocus();
    QTest::keyClick(d.Text2, Qt::Key_Return);
    EXPECT_TRUE(PS().ShutdownTimerArmed);
    EXPECT_EQ(PS().ShutdownTimerMinutes, 60);
    // The Option2 choice made before the refused attempt is still in effect when the timer arms.
    EXPECT_TRUE(PS().ShutdownTimerAction);
}

TEST_F(TimeOutDialogTest, OpenedAgainItShowsTheTimeLeftOrTheStoredLength)
{
    CReal_TimeOut& d = open();
    type(d.Text1, QStringLiteral("0"));
    type(d.Text2, QStringLiteral("45"));
    click(d.Command1);
    testenv::FlushDeletes();
    EXPECT_EQ(shown(open()), QStringLiteral("正在定时。。。 0 45 关闭"));
    UnloadForm<CReal_TimeOut>();

    // Minutes left, from the start tick on the system clock.
    struct Case { int minutes; bool action; int64_t passedMs; const char* shown; };
    // The time left is the stored minutes minus the whole minutes elapsed, split into hours and
    // minutes. Example: 90 minutes with 29 passed leaves 61, shown as "1 1". With 45 minutes and
    // 46 passed it shows "0 -1".
    const Case cases[] = {
        {60, true, 0, "正在定时。。。 0 60 关机"},
        {61, false, 0, "正在定时。。。 1 1 关闭"},
        {90, true, 29 * 60000, "正在定时。。。 1 1 关机"},
        {45, false, 46 * 60000, "正在定时。。。 0 -1 关闭"},  // due; the next housekeeping tick acts
    };
    for (const Case& c : cases) {
        PS().ShutdownTimerArmed = true;
        PS().ShutdownTimerMinutes = c.minutes;
        PS().ShutdownTimerAction = c.action;
        // Moving the start tick back by passedMs stands in for that much time having already
        // passed.
        PS().ShutdownTimerStartTick = SystemTickCount() - c.passedMs;
        testenv::FlushDeletes();
        EXPECT_EQ(shown(open()), QString::fromUtf8(c.shown));
        UnloadForm<CReal_TimeOut>();
    }

    // Disarmed: the length that was set stays.
    PS().ShutdownTimerMinutes = 125;
    PS().ShutdownTimerStartTick = SystemTickCount();
    testenv::FlushDeletes();
    // Command2 disarms a timer still armed from the last case. The reopened dialog then shows the
    // stored 125 minutes as 2 hours 5, not the time left.
    click(open().Command2);
    EXPECT_FALSE(PS().ShutdownTimerArmed);
    EXPECT_FALSE(FormLoaded<CReal_TimeOut>());
    testenv::FlushDeletes();
    EXPECT_EQ(shown(open()), QStringLiteral("未开启 2 5 关闭"));
}

TEST_F(TimeOutDialogTest, AFreshStartShowsNinetyMinutesNotArmed)
{
    start();
    CReal_TimeOut& d = open();
    EXPECT_EQ(shown(d), QStringLiteral("未开启 1 30 关闭"));
    EXPECT_EQ(d.Caption(), QStringLiteral("定时"));
    EXPECT_TRUE(d.windowFlags() & Qt::WindowStaysOnTopHint);
    // Every control needs either an accessible name or a text of its own, so that a screen reader
    // has something to read for each one.
    for (QWidget* w : std::initializer_list<QWidget*>{d.Option1, d.Option2, d.Text1, d.Text2, d.Command1, d.Command2,
                                                      d.Command3})
        EXPECT_FALSE(w->accessibleName().isEmpty() && w->property("text").toString().isEmpty()) << w->objectName().toStdString();
}

TEST_F(TimeOutDialogTest, CloseAndLostActivationArmNothing)
{
    CReal_TimeOut& d = open();
    type(d.Text2, QStringLiteral("5"));
    // Command3 closes the dialog without arming, even though 5 minutes was typed.
    click(d.Command3);
    EXPECT_FALSE(FormLoaded<CReal_TimeOut>());
    testenv::FlushDeletes();

    CReal_TimeOut& again = open();
    type(again.Text2, QStringLiteral("5"));
    QWidget other;
    other.show();
    other.activateWindow();
    // Activating another window unloads the dialog; the test waits because this happens through
    // activation events, not at once.
    EXPECT_TRUE(testenv::WaitFor([] { return !FormLoaded<CReal_TimeOut>(); }));
    EXPECT_FALSE(PS().ShutdownTimerArmed);
    EXPECT_EQ(PS().ShutdownTimerMinutes, 90);
}

// The state line is read by a screen reader as it shows, as it changes (not
// armed, armed, a refused length); in English in the English interface.
TEST_F(TimeOutDialogTest, AScreenReaderReadsTheStateItShows)
{
    start();
    struct Case {
        bool english;
        const char *off, *armed, *refused;
    };
    const Case cases[] = {
        {false, "未开启", "正在定时。。。", "定时长度超出范围！"},
        {true, "Timer off", "Timer running...", "Timer length out of range!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.english ? "English" : "Chinese");
        testenv::Choose(c.english ? real().Menu_English : real().Menu_Chinese);
        PS().ShutdownTimerArmed = false;
        testenv::FlushDeletes();
        CReal_TimeOut& d = open();
        // The same accessible interface is read again after the refusal, so its name must change
        // while the dialog stays open.
        QAccessibleInterface* state = QAccessible::queryAccessibleInterface(d.Label5);
        EXPECT_EQ(state->role(), QAccessible::StaticText);
        EXPECT_EQ(state->text(QAccessible::Name), QString::fromUtf8(c.off));
        type(d.Text1, QStringLiteral("0"));
        type(d.Text2, QStringLiteral("45"));
        click(d.Command1);
        ASSERT_TRUE(PS().ShutdownTimerArmed);
        testenv::FlushDeletes();

        CReal_TimeOut& armed = open();
        state = QAccessible::queryAccessibleInterface(armed.Label5);
        EXPECT_EQ(state->text(QAccessible::Name), QString::fromUtf8(c.armed));
        // A length of 40000 minutes is beyond the limit, so the attempt is refused and the state
        // line changes to the refusal text.
        type(armed.Text2, QStringLiteral("40000"));
        click(armed.Command1);
        EXPECT_EQ(state->text(QAccessible::Name), QString::fromUtf8(c.refused));
        // Command2 disarms the timer, so the next language starts from a timer that is off.
        click(armed.Command2);
        testenv::FlushDeletes();
    }
    // The interface is switched back to Chinese, the language of the first case.
    testenv::Choose(real().Menu_Chinese);
}
