// The status line: one cycle scrolls the text out and the next one in --
// tips in order, or the timed action's countdown about 7 cycles in 10 --
// with a label as wide as its text, clipped by its frame; cycles end for
// empty texts, a tick during a cycle starts no second one, and an unload
// stops it.
#include "tests/support/testenv.h"

#include "core/playbackstate.h"
#include "core/statusline.h"
#include "mainwindow/real.h"
#include "platform/tick.h"
#include "platform/vbrnd.h"

#include <QAccessible>
#include <QApplication>
#include <QFrame>
#include <QPointer>
#include <QTimer>
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>

using namespace platform;
using core::PS;

namespace {

constexpr long kRed = 255;
constexpr long kBlue = 0xFF0000;

class StatusLineTest : public ::testing::Test {
protected:
    QStringList seen;  // every caption of Label5, in order
    QObject recorder;

    void SetUp() override
    {
        testenv::FreshHome();
        core::ResetPlaybackState();
        PS().AutoRecordPosition = true;  // no resume point is recorded by the housekeeping tick
        vb::ResetRnd();
        // A window of its own, with its timers twenty times faster.
        UnloadForm<CReal>();
        testenv::FlushDeletes();
        qputenv("QUORVELLA_TIMER_SCALE", "20");
        CReal& r = real();
        qunsetenv("QUORVELLA_TIMER_SCALE");
        r.show();
        r.resize(688, 393);
        QObject::connect(r.Label5, &VbLabel::CaptionChanged, &recorder, [this](const QString& t) { seen << t; });
    }
    void TearDown() override
    {
        // Hidden first, so that the exit does not fade it out.
        if (CReal* r = FormIfLoaded<CReal>()) r->hide();
        UnloadForm<CReal>();
        testenv::FlushDeletes();
    }
    static int frameWidth() { return real().Frame1->contentsRect().width() * 15; }
    // Runs one cycle; the label ends just past the middle, by at most one
    // step (a fiftieth of the width the label had when the cycle began).
    static void cycle()
    {
        CReal& r = real();
        const int step = std::max(15, (r.StatusWidth() + 49) / 50);
        r.Timer6_Timer();
        const double middle = (frameWidth() - r.StatusWidth()) / 2.0;
        EXPECT_GT(r.StatusLeft(), middle);
        EXPECT_LE(r.StatusLeft(), middle + step);
    }
    static void armTimer(bool powerOff, int minutes)
    {
        PS().ShutdownTimerArmed = true;
        PS().ShutdownTimerAction = powerOff;
        PS().ShutdownTimerMinutes = minutes;
        PS().ShutdownTimerStartTick = SystemTickCount();
    }
};

} // namespace

TEST_F(StatusLineTest, TipsComeInOrderAndWrapEachCentredInBlack)
{
    CReal& r = real();
    r.Tips = {QStringLiteral("第一条提示：双击播放"), QStringLiteral("第二条"), QStringLiteral("3")};
    r.TipIndex = 2;
    r.Label5->setForeColor(kBlue);
    r.Label5->setCaption(QStringLiteral("一条别处写的消息"));
    seen.clear();

    for (const char* expected : {"3", "第一条提示：双击播放", "第二条"}) {
        cycle();
        EXPECT_EQ(r.Label5->Caption(), QString::fromUtf8(expected));
        EXPECT_EQ(r.Label5->ForeColor(), 0);
        // As wide as its text, inside the frame that clips it.
        EXPECT_EQ(r.Label5->width(), r.Label5->sizeHint().width());
        EXPECT_EQ(r.Label5->parentWidget(), r.Frame1);
    }
    EXPECT_EQ(seen, (QStringList{"3", "第一条提示：双击播放", "第二条"}));
    EXPECT_EQ(r.TipIndex, 2);
    EXPECT_FALSE(r.Timer6->Enabled());
}

TEST_F(StatusLineTest, TheHousekeepingTickRunsOneCycleThroughItsTimer)
{
    CReal& r = real();
    r.Tips = {QStringLiteral("甲"), QStringLiteral("乙")};
    r.TipIndex = 1;
    // One tick, however long the cycle takes: the timer goes off after it.
    QObject once;
    QObject::connect(r.Timer1, &VbTimer::Timer, &once, [&r] { r.Timer1->setEnabled(false); });
    r.Timer1->setEnabled(true);
    ASSERT_TRUE(testenv::WaitFor([this] { return !seen.isEmpty(); }));
    EXPECT_TRUE(testenv::WaitFor([&r] { return !r.Timer6->Enabled(); }));
    testenv::WaitFor(nullptr, 300);
    EXPECT_EQ(seen.value(0), QStringLiteral("乙"));
    EXPECT_EQ(seen.size(), 1);
}

TEST_F(StatusLineTest, AnArmedTimerShowsItsCountdownAboutSevenCyclesInTen)
{
    CReal& r = real();
    r.Tips = {QStringLiteral("提示")};
    armTimer(true, 30);
    vb::Randomize(20240611.0);
    int countdowns = 0;
    int tips = 0;
    for (int i = 0; i < 1000; ++i) {
        r.ShowNextStatusText();
        if (r.Label5->Caption() == QStringLiteral("提示")) ++tips;
        else if (r.Label5->Caption().startsWith(QStringLiteral("离关机还有："))) ++countdowns;
    }
    EXPECT_EQ(countdowns + tips, 1000);
    EXPECT_GT(countdowns, 650);
    EXPECT_LT(countdowns, 750);

    // And through a whole cycle, in the action's colour.
    vb::Randomize(1.0);
    for (int i = 0; i < 6 && r.Label5->Caption() == QStringLiteral("提示"); ++i) cycle();
    EXPECT_EQ(r.Label5->Caption(), QStringLiteral("离关机还有：0 小时: 30 分钟"));
    EXPECT_EQ(r.Label5->ForeColor(), kRed);
}

TEST_F(StatusLineTest, TheCountdownTextsByTimeLeft)
{
    struct Case { bool powerOff; int minutes; int64_t passedMs; const char* text; };
    const Case cases[] = {
        {true, 60, 0, "离关机还有：0 小时: 60 分钟"},
        {true, 61, 0, "离关机还有：1 小时: 1 分钟"},
        {true, 125, 0, "离关机还有：2 小时: 5 分钟"},
        {true, 90, 29 * 60000 + 30000, "离关机还有：0 小时: 60 分钟"},  // 60.5 left: halves to even
        {true, 0, 0, "离关机时间小于1分钟"},
        {true, 5, 7 * 60000, "离关机时间小于1分钟"},
        {false, 60, 0, "离关闭《奎维拉》还有：0 小时: 60 分钟"},
        {false, 61, 0, "离关闭《奎维拉》还有：1 小时: 1 分钟"},
        {false, 0, 0, "离关闭《奎维拉》时间小于1分钟"},
        {false, 32767, 0, "离关闭《奎维拉》还有：546 小时: 7 分钟"},
    };
    CReal& r = real();
    for (const Case& c : cases) {
        armTimer(c.powerOff, c.minutes);
        PS().ShutdownTimerStartTick -= c.passedMs;
        r.ShowShutdownCountdown();
        EXPECT_EQ(r.Label5->Caption(), QString::fromUtf8(c.text));
        EXPECT_EQ(r.Label5->ForeColor(), c.powerOff ? kRed : kBlue) << c.text;
    }
}

TEST_F(StatusLineTest, WithoutTipsTheTextComesBackAndAnEmptyTextEndsToo)
{
    CReal& r = real();
    r.Tips.clear();
    r.Label5->setForeColor(kBlue);
    r.Label5->setCaption(QStringLiteral("旧消息"));
    cycle();
    EXPECT_EQ(r.Label5->Caption(), QStringLiteral("旧消息"));
    EXPECT_EQ(r.Label5->ForeColor(), 0);

    r.Label5->setCaption(QString());
    EXPECT_EQ(r.StatusWidth(), 0);
    cycle();  // returns: an empty label moves by a pixel a step
    EXPECT_EQ(r.Label5->Caption(), QString());
}

TEST_F(StatusLineTest, ATickDuringACycleStartsNoSecondCycleUntilItEnds)
{
    CReal& r = real();
    r.Tips = {QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三")};
    r.TipIndex = 0;
    int nestedChanges = -1;
    bool nestedTimerOn = false;
    QTimer::singleShot(3, &r, [&] {
        // A housekeeping tick, and the status timer firing, while the cycle scrolls.
        r.Timer1_Timer();
        nestedTimerOn = r.Timer6->Enabled();
        const qsizetype before = seen.size();
        const int left = r.StatusLeft();
        r.Timer6_Timer();
        nestedChanges = static_cast<int>(seen.size() - before) + (r.StatusLeft() != left ? 100 : 0);
    });
    cycle();
    EXPECT_EQ(nestedChanges, 0);
    EXPECT_TRUE(nestedTimerOn);
    EXPECT_EQ(seen, QStringList{"一"});
    // The cycle the tick asked for follows.
    EXPECT_TRUE(testenv::WaitFor([this] { return seen.size() == 2; }));
    EXPECT_EQ(seen.value(1), QStringLiteral("二"));
}

TEST_F(StatusLineTest, ACycleStopsWhenTheWindowUnloads)
{
    CReal& r = real();
    r.Tips = {QStringLiteral("一")};
    r.Label5->setCaption(QStringLiteral("一段相当长的状态文字，向右移出"));
    seen.clear();
    QPointer<CReal> window(&r);
    QTimer::singleShot(2, &r, [&r] { r.Unload(); });
    r.Timer6_Timer();
    // It left during the scroll-out, before the tip came in (the exit's own messages did).
    EXPECT_FALSE(seen.contains(QStringLiteral("一")));
    EXPECT_FALSE(FormLoaded<CReal>());
}

TEST_F(StatusLineTest, AMessageBetweenCyclesIsReadWholeOneDuringACycleScrollsAlong)
{
    CReal& r = real();
    const QString wide = QStringLiteral("一段长得多的状态文字，超出了框的宽度也没关系，框会把它裁掉，但它从框的左边开始");
    const QString shortText = QStringLiteral("数字无效,请重新输入");
    auto inside = [&r] { return r.Frame1->contentsRect(); };
    auto shownAt = [&r] { return r.Label5->geometry(); };

    // A cycle from one wide text to another leaves the tip reaching past
    // both ends of the frame.
    r.Label5->setCaption(wide);
    r.Tips = {wide};
    r.TipIndex = 0;
    cycle();
    ASSERT_LT(r.StatusLeft(), 0);

    // Written afterwards, a short message stands whole in the middle, a long
    // one shows its beginning; each label as wide as its text.
    r.Label5->setCaption(shortText);
    EXPECT_EQ(r.Label5->width(), r.Label5->sizeHint().width());
    EXPECT_TRUE(inside().contains(shownAt())) << r.StatusLeft();
    EXPECT_LE(std::abs((shownAt().left() - inside().left()) - (inside().right() - shownAt().right())), 1);
    r.Label5->setCaption(wide);
    EXPECT_EQ(r.Label5->width(), r.Label5->sizeHint().width());
    EXPECT_EQ(shownAt().left(), inside().left());

    // Written during a cycle (a player's report while the line scrolls), a
    // text takes the label's left edge as it is and moves on from there.
    r.Label5->setCaption(shortText);
    int before = INT_MIN;
    int after = INT_MAX;
    QTimer::singleShot(0, &r, [&] {
        before = r.StatusLeft();
        r.Label5->setCaption(wide);
        after = r.StatusLeft();
    });
    r.Timer6_Timer();
    EXPECT_NE(before, INT_MIN);
    EXPECT_EQ(after, before);
}

// A held notice (a file set aside, with its path) stays until the user acts,
// so it reads from its start wherever it stands: between cycles and after
// every cycle. Wider than the frame it is cut there with "…", and the whole
// text is its tool tip and what a screen reader speaks.
TEST_F(StatusLineTest, AHeldNoticeWiderThanTheFrameReadsFromItsStartWithTheWholeTextAtHand)
{
    CReal& r = real();
    r.Tips = {QStringLiteral("一条提示")};
    const QString notice = QStringLiteral("文件“/home/用户/.local/share/quorvella/收藏夹/一个名字很长的收藏夹文件夹/DocTempList.dat”"
                                          "超过 64 MB，已改名为“DocTempList.dat.toolarge”保留");
    auto readable = [&r, &notice] {
        const QRect inside = r.Frame1->contentsRect();
        const QRect shown = r.Label5->geometry();
        const QString drawn = r.Label5->ShownText();
        QStringList faults;
        if (shown.left() != inside.left()) faults << QStringLiteral("starts at %1, the frame at %2").arg(shown.left()).arg(inside.left());
        if (shown.right() > inside.right()) faults << QStringLiteral("ends past the frame");
        if (!drawn.endsWith(u'…') || !notice.startsWith(drawn.chopped(1))) faults << QStringLiteral("draws “%1”").arg(drawn);
        if (r.Label5->ToolTipText() != notice) faults << QStringLiteral("tool tip “%1”").arg(r.Label5->ToolTipText());
        return faults.join(QStringLiteral("; "));
    };
    core::Status().hold(notice);
    ASSERT_TRUE(core::Status().holding());
    EXPECT_EQ(readable(), QString());
    r.Timer6_Timer();
    EXPECT_EQ(r.Label5->Caption(), notice);
    EXPECT_EQ(readable(), QString()) << "after a cycle";
    EXPECT_EQ(QAccessible::queryAccessibleInterface(r.Label5)->text(QAccessible::Name), notice);

    // Released, the next text is a passing one again, as wide as itself.
    r.Label5->ReleaseCaption();
    r.Timer6_Timer();
    EXPECT_EQ(r.Label5->Caption(), QStringLiteral("一条提示"));
    EXPECT_EQ(r.Label5->width(), r.Label5->sizeHint().width());
    EXPECT_EQ(r.Label5->ToolTipText(), QString());
}
