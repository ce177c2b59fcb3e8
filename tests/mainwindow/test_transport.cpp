// The play-state display and the transport commands of the play menu, with
// the play routine replaced by a recorder.
#include "tests/mainwindow/playroad_fixture.h"

#include "players/cpvslider.h"
#include "players/realplayercontrol.h"

#include <QDialog>

using namespace platform;
using core::PS;

namespace {

// One call of the replaced play routine: the index, the continuous flag and the pause item's
// caption at that moment, so tests see what state the routine was handed.
struct Request {
    int index;
    bool continuous;
    QString caption;
};

class Transport : public PlayRoadTest {
protected:
    QList<Request> played;
    void SetUp() override
    {
        PlayRoadTest::SetUp();
        // Recording instead of playing means the play path itself loads no player form; any form
        // that appears comes from the command under test.
        core::PlayCurrentItemHook = [this] {
            played << Request{PS().CurrentIndex, PS().ContinuousPlay, r.Menu_Pause->Caption()};
        };
    }
    // The play-state image is judged by pixel content against the two reference images.
    bool showsPause() const { return r.Image13->pixmap().toImage() == r.imgPause->pixmap().toImage(); }
    bool showsPlay() const { return r.Image13->pixmap().toImage() == r.imgPlay->pixmap().toImage(); }
};

} // namespace

TEST_F(Transport, TheDisplayFollowsStateAndContinuousPlay)
{
    // If the two reference images were equal, showsPause and showsPlay could not tell the looks
    // apart.
    ASSERT_FALSE(r.imgPlay->pixmap().toImage() == r.imgPause->pixmap().toImage());
    struct Case {
        QString state;
        bool continuous;
        QString glyph;  // "" = unchanged
        bool pauseLook;
    };
    // Paused shows its glyph with the play look; stopped shows ">>" under continuous play and the
    // square without it; an unknown state leaves Label12 alone but gets the pause look.
    const Case cases[] = {
        {core::PS_PAUSED, true, QStringLiteral("Ⅱ"), false},
        {core::PS_PLAYING, true, QStringLiteral(">>"), true},
        {core::PS_STOPPED, true, QStringLiteral(">>"), false},
        {core::PS_STOPPED, false, QStringLiteral("□"), false},
        {core::PS_PLAYING, false, QStringLiteral(">"), true},
        {QStringLiteral("其他"), false, QString(), true},
    };
    for (const Case& c : cases) {
        // Setting "?" before each case shows whether a glyph was written at all.
        r.Label12->setCaption(QStringLiteral("?"));
        PS().CurrentPlayState = c.state;
        PS().ContinuousPlay = c.continuous;
        r.播放状态判断();
        EXPECT_EQ(r.Label12->Caption(), c.glyph.isEmpty() ? QStringLiteral("?") : c.glyph) << c.state.toStdString();
        EXPECT_EQ(r.Menu_Pause->Caption(), c.pauseLook ? QStringLiteral("暂停播放(Pause)") : QStringLiteral("播放(Play)"));
        EXPECT_EQ(showsPause(), c.pauseLook);
        EXPECT_EQ(showsPlay(), !c.pauseLook);
    }
}

TEST_F(Transport, PlayPauseStartsPausesAndResumesByState)
{
    fill({"/m/a.wav", "/m/b.wav"});
    PS().CurrentIndex = 2;
    PS().CurrentPlayState = core::PS_STOPPED;
    // From stopped, the command calls the play routine once, while the menu still shows the play
    // caption.
    r.Menu_pause_Click();
    ASSERT_EQ(played.size(), 1);
    EXPECT_EQ(played[0].index, 2);
    EXPECT_EQ(played[0].caption, QStringLiteral("播放(Play)"));

    // Pause and resume reach the player of the current kind, created when missing.
    PS().CurrentPlayerKind = core::PK_WMA;
    PS().CurrentPlayState = core::PS_PLAYING;
    // Playing with the WMA kind pauses through the Form_MMPlayer form, loaded but kept hidden;
    // paused with the REAL kind resumes through a loaded CRealVideo form; neither calls the play
    // routine.
    r.Menu_pause_Click();
    EXPECT_TRUE(FormLoaded<CForm_MMPlayer>());
    EXPECT_FALSE(Form_MMPlayer().isVisible());
    PS().CurrentPlayerKind = core::PK_REAL;
    PS().CurrentPlayState = core::PS_PAUSED;
    r.Menu_pause_Click();
    EXPECT_TRUE(FormLoaded<CRealVideo>());
    EXPECT_EQ(played.size(), 1);
    // An unknown kind gets no player call; an unknown state changes nothing but the look.
    unloadPlayers();
    PS().CurrentPlayerKind = core::PK_UNKNOWN;
    PS().CurrentPlayState = core::PS_PLAYING;
    r.Menu_pause_Click();
    PS().CurrentPlayState = core::PS_PAUSED;
    r.Menu_pause_Click();
    PS().CurrentPlayState = QStringLiteral("?");
    r.Menu_pause_Click();
    EXPECT_FALSE(FormLoaded<CForm_MMPlayer>() || FormLoaded<CRealVideo>() || FormLoaded<CForm_CD>());
    EXPECT_EQ(played.size(), 1);
}

TEST_F(Transport, PreviousNextAndReplayWrapAtTheEnds)
{
    fill({"/m/1.wav", "/m/2.wav", "/m/3.wav"});
    PS().CurrentIndex = 1;
    r.menu1_PlayLast_Click();  // item 1 replays
    r.Menu1_PlayNext_Click();
    r.Menu1_PlayNext_Click();
    r.Menu1_PlayNext_Click();  // past the last: item 1
    r.Menu1_Play_Click();
    PS().CurrentIndex = 3;
    r.menu1_PlayLast_Click();
    QList<int> idx;
    for (const Request& q : played) {
        idx << q.index;
        EXPECT_EQ(q.caption, QStringLiteral("暂停播放(Pause)"));
    }
    // Trace: previous at item 1 replays 1; next gives 2, 3, then wraps to 1; play replays 1;
    // previous from 3 gives 2. Every request already sees the pause caption.
    EXPECT_EQ(idx, (QList<int>{1, 2, 3, 1, 1, 2}));

    // An empty list: next sets 1 and leaves the rest to the play routine.
    fill({});
    played.clear();
    // With no items, next still sets index 1 and calls the play routine once.
    r.Menu1_PlayNext_Click();
    ASSERT_EQ(played.size(), 1);
    EXPECT_EQ(played[0].index, 1);
}

TEST_F(Transport, StopSwitchesRepeatAndContinuousOffAndFromBeginTurnsContinuousOn)
{
    fill({"/m/1.wav", "/m/2.wav"});
    r.Menu_RePlay_Click();
    r.Menu_连续播放_Click();
    EXPECT_TRUE(PS().RepeatCurrentItem);
    EXPECT_TRUE(PS().ContinuousPlay);
    // Switching continuous play on stores "1" under the setting and shows ">>".
    EXPECT_EQ(GetProgramSetting(QStringLiteral("连续播放"), QStringLiteral("是否")), QStringLiteral("1"));
    EXPECT_EQ(r.Label12->Caption(), QStringLiteral(">>"));

    PS().CurrentPlayerKind = core::PK_WMA;
    PS().CurrentPlayState = core::PS_PLAYING;
    // The pause caption is set first so the stop can be seen switching it back to play.
    r.Menu_Pause->setCaption(QStringLiteral("暂停播放(Pause)"));
    // Triggering the action goes through the menu's signal. Stop clears both switches, their check
    // marks and the stored setting, sets the stopped state and loads the Form_MMPlayer form to
    // stop it.
    r.Menu5_StopContinuPlay->action()->trigger();
    EXPECT_FALSE(PS().RepeatCurrentItem);
    EXPECT_FALSE(r.Menu_RePlay->Checked());
    EXPECT_FALSE(PS().ContinuousPlay);
    EXPECT_FALSE(r.Menu_连续播放->Checked());
    EXPECT_EQ(GetProgramSetting(QStringLiteral("连续播放"), QStringLiteral("是否")), QStringLiteral("0"));
    EXPECT_EQ(r.Menu_Pause->Caption(), QStringLiteral("播放(Play)"));
    EXPECT_EQ(PS().CurrentPlayState, core::PS_STOPPED);
    EXPECT_TRUE(FormLoaded<CForm_MMPlayer>());

    PS().CurrentIndex = 2;
    // From-begin plays item 1 even with CurrentIndex at 2, with continuous play on and checked.
    r.Menu_FromBeginPlay->action()->trigger();
    ASSERT_EQ(played.size(), 1);
    EXPECT_EQ(played[0].index, 1);
    EXPECT_TRUE(played[0].continuous);
    EXPECT_TRUE(r.Menu_连续播放->Checked());
    EXPECT_EQ(r.Label12->Caption(), QStringLiteral(">>"));
    // The stored choice keeps the "0" the stop wrote.
    EXPECT_EQ(GetProgramSetting(QStringLiteral("连续播放"), QStringLiteral("是否")), QStringLiteral("0"));
}

TEST_F(Transport, SegmentRepeatSwitchArmsAndSwitchesOff)
{
    // With no CurrentPath set, the switch changes nothing.
    r.Menu_BeginReListen_Click();  // no item played yet: nothing
    EXPECT_EQ(r.Menu_BeginReListen->Caption(), QStringLiteral("开启『选听复听』"));
    PS().CurrentPath = QStringLiteral("/m/a.wav");
    r.Menu_BeginReListen->action()->trigger();
    EXPECT_EQ(r.Menu_BeginReListen->Caption(), QStringLiteral("关闭『选听复听』"));
    EXPECT_TRUE(r.Menu_BeginPoint->Enabled());
    // Arming enables only the begin point; the end point stays off until A is marked.
    EXPECT_FALSE(r.Menu_EndPoint->Enabled());
    // Repeating, then off.
    r.Menu_EndPoint->setEnabled(true);
    PS().SegmentRepeatOn = true;
    r.Timer5->setEnabled(true);
    // With a repeat running, the switch turns it off: the flag is cleared, both point items are
    // disabled and Timer5 stops.
    r.Menu_BeginReListen_Click();
    EXPECT_EQ(r.Menu_BeginReListen->Caption(), QStringLiteral("开启『选听复听』"));
    EXPECT_FALSE(PS().SegmentRepeatOn);
    EXPECT_FALSE(r.Menu_BeginPoint->Enabled());
    EXPECT_FALSE(r.Menu_EndPoint->Enabled());
    EXPECT_FALSE(r.Timer5->Enabled());
}

TEST_F(Transport, FullScreenOriginalSizeAndThePlayersOptions)
{
    // A CD has no picture: the main window only goes topmost and starts auto-hide.
    r.setTopmost(false);
    r.Timer2->setEnabled(false);
    PS().CurrentPlayerKind = core::PK_CD;
    r.x2->action()->trigger();
    EXPECT_TRUE(r.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(r.Timer2->Enabled());
    r.x3->action()->trigger();
    EXPECT_FALSE(FormLoaded<CForm_MMPlayer>() || FormLoaded<CRealVideo>());

    PS().CurrentPlayerKind = core::PK_WMA;
    // For the WMA kind the first action loads the player form and sets mpFullScreen; the second
    // sets mpFitToSize, and CRealVideo stays unloaded.
    r.x2->action()->trigger();
    ASSERT_TRUE(FormLoaded<CForm_MMPlayer>());
    EXPECT_EQ(Form_MMPlayer().MPlayer1->MPDisplaySize(), players::mpFullScreen);
    r.x3->action()->trigger();
    EXPECT_EQ(Form_MMPlayer().MPlayer1->MPDisplaySize(), players::mpFitToSize);
    EXPECT_FALSE(FormLoaded<CRealVideo>());

    // Each options item opens a dialog as a child of its player control, loading CRealVideo when
    // needed; the test closes each so none stays open.
    r.MediaPlayer选项->action()->trigger();
    auto* options = Form_MMPlayer().MPlayer1->findChild<QDialog*>();
    ASSERT_TRUE(options);
    EXPECT_TRUE(options->isVisible());
    options->close();
    r.Real选项->action()->trigger();
    ASSERT_TRUE(FormLoaded<CRealVideo>());
    auto* preferences = RealVideo().RealAudio1->findChild<QDialog*>();
    ASSERT_TRUE(preferences);
    EXPECT_TRUE(preferences->isVisible());
    preferences->close();
}

TEST_F(Transport, TheSeekBarSeeksNothingWhileNotHeldOrWithoutAPlayer)
{
    // For each kind with no player form loaded, the tooltip follows the value, and press and
    // release set and clear SeekBarPressed; a change while held must load no player form.
    for (const QString& kind : {core::PK_WMA, core::PK_REAL, core::PK_CD}) {
        PS().CurrentPlayerKind = kind;
        r.HScroll1->setMax(100);
        r.HScroll1->setValue(42);
        EXPECT_EQ(r.HScroll1->toolTip(), QStringLiteral("42"));
        r.HScroll1_MouseDown();
        EXPECT_TRUE(r.SeekBarPressed);
        r.HScroll1->setValue(43);  // held, but no player window is there
        EXPECT_EQ(r.HScroll1->toolTip(), QStringLiteral("43"));
        r.HScroll1_MouseUp();
        EXPECT_FALSE(r.SeekBarPressed);
    }
    EXPECT_FALSE(FormLoaded<CForm_MMPlayer>() || FormLoaded<CRealVideo>() || FormLoaded<CForm_CD>());
}
