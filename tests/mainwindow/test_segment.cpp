// A-B segment repeat without playback: the states of the switch with its
// menu items and buttons, points kept while nothing plays, the timer idle for
// a CD, and the switch working whatever language its caption is in.
#include "tests/mainwindow/playroad_fixture.h"

#include "platform/vbimagelist.h"

#include <QMouseEvent>

using namespace platform;
using core::PS;

namespace {

class SegmentRepeat : public PlayRoadTest {
protected:
    void SetUp() override
    {
        PlayRoadTest::SetUp();
        PS().CurrentPath = tree + QStringLiteral("/a.wav");
    }
    bool shows(VbPictureBox* b, int picture) const
    {
        return b->Picture().toImage() == r.ImageList2->ListImages(picture).toImage();
    }
    // The state as one text: caption, A item and button, B item and button, repeat flag, timer.
    QString state() const
    {
        return QStringLiteral("%1 A%2%3 B%4%5 %6 %7")
            .arg(r.Menu_BeginReListen->Caption())
            .arg(int(r.Menu_BeginPoint->Enabled()))
            .arg(int(r.Picture18->Enabled()))
            .arg(int(r.Menu_EndPoint->Enabled()))
            .arg(int(r.Picture19->Enabled()))
            .arg(int(PS().SegmentRepeatOn))
            .arg(int(r.Timer5->Enabled()));
    }
};

const QString kOff = QStringLiteral("开启『选听复听』");
const QString kOn = QStringLiteral("关闭『选听复听』");

} // namespace

TEST_F(SegmentRepeat, OffArmedAMarkedRepeatingAndOffAgain)
{
    EXPECT_EQ(state(), kOff + " A00 B00 0 0");
    EXPECT_TRUE(shows(r.Picture17, 34));

    r.Menu_BeginReListen->action()->trigger();
    EXPECT_EQ(state(), kOn + " A11 B00 1 0");
    EXPECT_TRUE(shows(r.Picture17, 35));
    EXPECT_EQ(r.Picture17->ToolTipText(), kOn);
    EXPECT_TRUE(shows(r.Picture18, 36));

    // A while nothing plays keeps its value (0 at first): the repeat would start at the beginning.
    PS().CurrentPlayState = core::PS_STOPPED;
    PS().CurrentPlayerKind = core::PK_WMA;
    r.Menu_BeginPoint->action()->trigger();
    EXPECT_EQ(state(), kOn + " A00 B11 1 0");
    EXPECT_EQ(PS().SegmentBegin, 0.0f);
    EXPECT_TRUE(shows(r.Picture18, 37));
    EXPECT_TRUE(shows(r.Picture19, 38));
    EXPECT_FALSE(FormLoaded<CForm_MMPlayer>());

    // B with a CD: the points keep their values, the timer runs and does nothing.
    PS().SegmentEnd = 7.5f;
    PS().CurrentPlayerKind = core::PK_CD;
    PS().CurrentPlayState = core::PS_PLAYING;
    r.Menu_EndPoint_Click();
    EXPECT_EQ(state(), kOn + " A00 B00 1 1");
    EXPECT_EQ(PS().SegmentEnd, 7.5f);
    EXPECT_TRUE(shows(r.Picture19, 39));
    r.Timer5_Timer();
    EXPECT_FALSE(FormLoaded<CForm_MMPlayer>() || FormLoaded<CRealVideo>() || FormLoaded<CForm_CD>());

    // Off: the buttons keep their pictures.
    r.Menu_BeginReListen_Click();
    EXPECT_EQ(state(), kOff + " A00 B00 0 0");
    EXPECT_TRUE(shows(r.Picture17, 34));
    EXPECT_EQ(r.Picture17->ToolTipText(), kOff);
    EXPECT_TRUE(shows(r.Picture18, 37));
    EXPECT_TRUE(shows(r.Picture19, 39));
}

TEST_F(SegmentRepeat, TheButtonsCallTheSameCommands)
{
    auto click = [](QWidget* w) {
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(3, 3), w->mapToGlobal(QPointF(3, 3)), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w, &release);
    };
    click(r.Picture18);  // disabled: nothing
    EXPECT_EQ(state(), kOff + " A00 B00 0 0");
    click(r.Picture17);
    click(r.Picture18);
    click(r.Picture19);
    EXPECT_EQ(state(), kOn + " A00 B00 1 1");
    click(r.Picture17);
    EXPECT_EQ(state(), kOff + " A00 B00 0 0");
}

TEST_F(SegmentRepeat, WithNoItemPlayedTheSwitchDoesNothing)
{
    PS().CurrentPath.clear();
    r.Menu_BeginReListen_Click();
    EXPECT_EQ(state(), kOff + " A00 B00 0 0");
}

TEST_F(SegmentRepeat, AnEnglishCaptionSwitchesOnAtTheFirstClick)
{
    r.Menu_BeginReListen->setCaption(QStringLiteral("Start A-B repeat"));
    r.Menu_BeginReListen_Click();
    EXPECT_TRUE(PS().SegmentRepeatOn);
    EXPECT_TRUE(r.Menu_BeginPoint->Enabled());
    r.Menu_BeginPoint_Click();
    r.Menu_EndPoint_Click();
    EXPECT_TRUE(r.Timer5->Enabled());
    // The next item starts with it off, whatever the caption says.
    r.Menu_BeginReListen->setCaption(QStringLiteral("Stop A-B repeat"));
    fill({tree + "/gone.wav"});
    playFrom(1);
    EXPECT_FALSE(PS().SegmentRepeatOn);
    EXPECT_FALSE(r.Timer5->Enabled());
    EXPECT_FALSE(r.Menu_BeginPoint->Enabled() || r.Menu_EndPoint->Enabled());
}

TEST_F(SegmentRepeat, TheTimerWaitsForPlaybackAndCreatesNoPlayer)
{
    r.Menu_BeginReListen_Click();
    r.Menu_BeginPoint_Click();
    r.Menu_EndPoint_Click();
    for (const QString& kind : {core::PK_WMA, core::PK_REAL}) {
        PS().CurrentPlayerKind = kind;
        PS().CurrentPlayState = core::PS_STOPPED;
        r.Timer5_Timer();
        PS().CurrentPlayState = core::PS_PLAYING;
        r.Timer5_Timer();  // no player window: nothing to send back
    }
    EXPECT_FALSE(FormLoaded<CForm_MMPlayer>() || FormLoaded<CRealVideo>());
}
