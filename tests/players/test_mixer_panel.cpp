// The mixer panel and the sound commands on real playback: the channel
// buttons and menus change what the sink's monitor carries, mute silences it,
// the menus and indicators follow, the exit puts both channels back; the
// panel's sliders show and set the server's levels.
#include "tests/players/mixertest.h"
#include "tests/support/userinput.h"

#include "core/playbackstate.h"
#include "mainwindow/real.h"
#include "platform/vbcontrols.h"
#include "platform/vbdialogs.h"
#include "platform/vbinputs.h"
#include "platform/vboptions.h"
#include "players/cpvslider.h"
#include "players/form_mmplayer.h"
#include "players/form_spectrum.h"
#include "players/realplayercontrol.h"
#include "players/realvideo.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QCursor>
#include <QTest>
#include <cmath>

using namespace mixertest;
using namespace platform;

namespace {

constexpr double kToneRms = 0.0625;  // the fixture tones' level on the monitor

// Fixture for the panel and the sound commands on real playback. rec records the test sink's
// monitor, message boxes are collected instead of shown, and each test's windows are unloaded
// before the base teardown.
class MixerPanel : public MixerFixture {
protected:
    void SetUp() override
    {
        MixerFixture::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        // Each box is recorded and answered OK, so a test never blocks on a dialog and can assert
        // that none appeared.
        SetMsgBoxHandler([this](const QString& prompt, int, const QString&) {
            boxes << prompt;
            return vbOK;
        });
    }
    void TearDown() override
    {
        // The windows go before the base TearDown runs, so their players and streams are released
        // first.
        UnloadForm<CForm_MMPlayer>();
        UnloadForm<CRealVideo>();
        UnloadForm<CForm_Spectrum>();
        testenv::FlushDeletes();  // their players and sound streams go with them
        MixerFixture::TearDown();
    }

    // What the monitor carries over the last 250 ms: "L", "R", "LR" or "-"
    // (a channel is silent 60 dB under the tone), "?" in between.
    QString heard() const
    {
        QString out;
        bool unclear = false;
        for (int ch = 0; ch < 2; ++ch) {
            // With kToneRms at 0.0625, a channel counts as carrying the tone above 0.04375 and as
            // silent below 0.0000625; any channel in between makes the whole answer "?".
            const double rms = rec.lastStats(ch, 250).rms;
            if (rms > kToneRms * 0.7) out += ch == 0 ? u'L' : u'R';
            else if (rms > kToneRms * 0.001) unclear = true;
        }
        // For example, left loud and right silent gives "L", and both silent gives "-".
        return unclear ? QStringLiteral("?") : out.isEmpty() ? QStringLiteral("-") : out;
    }
    // Polled, because a balance or mute change reaches the recorded monitor only after the server
    // and the recording catch up.
    bool hears(const QString& expected) { return testenv::WaitFor([&] { return heard() == expected; }); }

    // A looping tone in the Windows Media window.
    void playInMediaWindow(const char* file = "tone440.wav")
    {
        players::MediaPlayerControl* mp = Form_MMPlayer().MPlayer1;
        mp->setMPFileName(testenv::Fixture(file));
        // Looping keeps the tone on the monitor for as long as the test listens.
        ASSERT_TRUE(mp->engine().setEngineProperty("loop-file", QStringLiteral("inf")));
        mp->MPPlay();
        // Waits for real sound on the monitor, so later checks cannot mistake start-up silence for
        // a muted channel.
        ASSERT_GE(rec.waitForSound(0.03, 100, testenv::kHangMs), 0) << "no sound on the monitor";
    }
    void playInRealWindow()
    {
        players::RealPlayerControl* ra = RealVideo().RealAudio1;
        ra->setRealSource(testenv::Fixture("tone660.wav"));
        ra->RealStart();
        // The loop is set here only after the RealPlayer reports that it is playing.
        ASSERT_TRUE(testenv::WaitFor([&] { return ra->RealGetPlayState() == players::rpPlaying; }));
        ASSERT_TRUE(ra->engine().setEngineProperty("loop-file", QStringLiteral("inf")));
        ASSERT_GE(rec.waitForSound(0.03, 100, testenv::kHangMs), 0) << "no sound on the monitor";
    }

    QStringList boxes;  // message boxes shown
};

// The channel menus, the mute menu and box, and the two indicators.
QString soundCommands(CReal& r)
{
    // Builds, for example, "L-- mute 0 box 0 img 8-": one letter for each checked channel menu,
    // then the mute menu and the panel box values, then which of Image8 and Image9 are shown.
    QString s;
    s += r.Menu_LeftSound->Checked() ? u'L' : u'-';
    s += r.Menu_RightSound->Checked() ? u'R' : u'-';
    s += r.Menu_DoubleSound->Checked() ? u'D' : u'-';
    s += QStringLiteral(" mute %1 box %2 img ").arg(r.Menu_Mute->Checked()).arg(Form_Spectrum().chkVolMute->Value());
    s += r.Image8->isHidden() ? u'-' : u'8';
    s += r.Image9->isHidden() ? u'-' : u'9';
    return s;
}

} // namespace

TEST_F(MixerPanel, ChannelButtonsBalanceBothPlayers)
{
    struct Step {
        // A pointer to a button member of the panel, so each step can click a different button on
        // the one form.
        VbCommandButton* CForm_Spectrum::*button;
        const char* heard;
        const char* label9;
    };
    const Step steps[] = {
        {&CForm_Spectrum::Command2, "L", "左声道"},
        {&CForm_Spectrum::Command4, "R", "右声道"},
        {&CForm_Spectrum::Command2, "L", "左声道"},
        {&CForm_Spectrum::Command3, "LR", "双声道 平衡：中"},
    };
    // The same clicks run first against the media window and then against the RealPlayer window,
    // each round starting with both channels.
    for (int player = 0; player < 2; ++player) {
        SCOPED_TRACE(player == 0 ? "Form_MMPlayer" : "RealVideo");
        if (player == 0) playInMediaWindow();
        else playInRealWindow();
        ASSERT_TRUE(hears("LR"));
        for (const Step& s : steps) {
            (Form_Spectrum().*(s.button))->click();
            EXPECT_TRUE(hears(QString::fromLatin1(s.heard))) << s.label9 << ": " << heard().toStdString();
            // Label9 names the channel in force after each click.
            EXPECT_EQ(Form_Spectrum().Label9->Caption(), QString::fromUtf8(s.label9));
        }
        // Both windows are unloaded between rounds, so only one player sounds while the second
        // round listens.
        UnloadForm<CForm_MMPlayer>();
        UnloadForm<CRealVideo>();
    }
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(MixerPanel, AnItemStartedAfterLeftChannelIsLeftOnlyFromItsStart)
{
    // Left only is chosen before any playback exists.
    Form_Spectrum().Command2->click();
    // The frame count taken before playback starts, so the span checked below includes the
    // stream's first frame.
    const int64_t from = rec.frames();
    playInMediaWindow("tone660.wav");
    ASSERT_TRUE(hears("L"));
    // Every frame since the start: the right channel never carried the tone.
    const int64_t to = rec.frames();
    // Over the whole span the right channel stays under a thousandth of the tone's 0.088 peak, so
    // no early frame reached both channels.
    EXPECT_LT(rec.stats(1, from, to).peak, 0.088 * 0.001);
    EXPECT_GT(rec.stats(0, from, to).peak, 0.08);
}

TEST_F(MixerPanel, AMonoItemIsBalancedToo)
{
    // One channel (16-bit, 44.1 kHz) at the fixtures' level, 3 s.
    QByteArray pcm;
    // A 440 Hz sine at 0.0884 of full scale, stored as little-endian 16-bit samples.
    for (int i = 0; i < 44100 * 3; ++i) {
        const auto v = int16_t(std::lround(0.0884 * 32767 * std::sin(2 * M_PI * 440 * i / 44100.0)));
        pcm += char(v & 0xFF);
        pcm += char((v >> 8) & 0xFF);
    }
    auto le32 = [](quint32 v) { return QByteArray(reinterpret_cast<const char*>(&v), 4); };
    const QByteArray fmt = QByteArray::fromHex("10000000" "0100" "0100" "44ac0000" "88580100" "0200" "1000");
    // The RIFF size counts everything after its own field: "WAVE", the format chunk and the data
    // chunk header (36 bytes together), plus the samples.
    const QString mono = testenv::WriteFile(testenv::Root() + QStringLiteral("/mono.wav"),
                                            "RIFF" + le32(quint32(36 + pcm.size())) + "WAVEfmt " + fmt + "data" +
                                                le32(quint32(pcm.size())) + pcm);
    // Left only before the mono file starts: its single channel must still be steered to one side.
    Form_Spectrum().Command2->click();
    players::MediaPlayerControl* mp = Form_MMPlayer().MPlayer1;
    mp->setMPFileName(mono);
    ASSERT_TRUE(mp->engine().setEngineProperty("loop-file", QStringLiteral("inf")));
    mp->MPPlay();
    EXPECT_TRUE(hears("L")) << heard().toStdString();
    // Switching sides during playback moves the mono sound to the right.
    Form_Spectrum().Command4->click();
    EXPECT_TRUE(hears("R")) << heard().toStdString();
}

TEST_F(MixerPanel, ChannelsCombineWithTheMediaPlayersOwnBalance)
{
    struct Case {
        void (CForm_Spectrum::*channels)();
        int32_t mpBalance;
        const char* heard;
    };
    // The panel's channel and the player's own balance both apply. Left channel with the player
    // panned right leaves silence, while both channels with a right pan give just R.
    const Case cases[] = {
        {&CForm_Spectrum::Command2_Click, players::kMpBalanceLeft, "L"},
        {&CForm_Spectrum::Command2_Click, players::kMpBalanceRight, "-"},
        {&CForm_Spectrum::Command4_Click, players::kMpBalanceRight, "R"},
        {&CForm_Spectrum::Command3_Click, players::kMpBalanceRight, "R"},
        {&CForm_Spectrum::Command3_Click, 0, "LR"},
    };
    playInMediaWindow();
    for (const Case& c : cases) {
        (Form_Spectrum().*(c.channels))();
        Form_MMPlayer().MPlayer1->setMPBalance(c.mpBalance);
        EXPECT_TRUE(hears(QString::fromLatin1(c.heard))) << c.mpBalance << ": " << heard().toStdString();
    }
}

TEST_F(MixerPanel, SoundMenusKeepChecksIndicatorsAndMuteInStep)
{
    CReal& r = real();
    playInMediaWindow();
    struct Step {
        void (CReal::*command)();
        const char* state;
        const char* heard;
    };
    // Each step gives the soundCommands string expected after the command and what the monitor
    // should carry. Choosing Right twice keeps Right, and choosing Double while muted shows both
    // indicators but stays silent.
    const Step steps[] = {
        {&CReal::Menu_LeftSound_Click, "L-- mute 0 box 0 img 8-", "L"},
        {&CReal::Menu_Mute_Click, "L-- mute 1 box 1 img --", "-"},
        // Sound again: the indicators show the channel in force.
        {&CReal::Menu_Mute_Click, "L-- mute 0 box 0 img 8-", "L"},
        {&CReal::Menu_RightSound_Click, "-R- mute 0 box 0 img -9", "R"},
        {&CReal::Menu_RightSound_Click, "-R- mute 0 box 0 img -9", "R"},
        {&CReal::Menu_Mute_Click, "-R- mute 1 box 1 img --", "-"},
        {&CReal::Menu_DoubleSound_Click, "--D mute 1 box 1 img 89", "-"},
        {&CReal::Menu_Mute_Click, "--D mute 0 box 0 img 89", "LR"},
    };
    for (const Step& s : steps) {
        (r.*(s.command))();
        EXPECT_EQ(soundCommands(r), QString::fromLatin1(s.state));
        // The server has the mute the menu shows once the request is through.
        EXPECT_TRUE(testenv::WaitFor([&] { return Muted("sink", TestSink()) == r.Menu_Mute->Checked(); })) << s.state;
        EXPECT_TRUE(hears(QString::fromLatin1(s.heard))) << s.state << ": " << heard().toStdString();
    }
    EXPECT_FALSE(Form_Spectrum().isVisible()) << "the commands use the panel without showing it";
    // The box in the panel itself mutes without touching the menu.
    Form_Spectrum().chkVolMute->setValue(vbChecked);
    EXPECT_TRUE(hears("-"));
    EXPECT_FALSE(r.Menu_Mute->Checked());
    Form_Spectrum().chkVolMute->setValue(vbUnchecked);
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(MixerPanel, TheExitPutsBothChannelsBack)
{
    CReal& r = real();
    testenv::Choose(r.Menu_RightSound);
    // Right only has set the left wave balance to 0, which is the state the exit must undo.
    ASSERT_EQ(platform::SoundServer::Instance().WaveBalance().first, 0u);
    // Unloading the main window is the exit, and it must succeed.
    ASSERT_TRUE(r.Unload());
    // Both channels are back at the server's normal volume, and the menus and indicators show both
    // channels again.
    EXPECT_EQ(platform::SoundServer::Instance().WaveBalance(),
              std::make_pair(platform::kSoundVolumeNorm, platform::kSoundVolumeNorm));
    EXPECT_TRUE(r.Menu_DoubleSound->Checked());
    EXPECT_FALSE(r.Menu_RightSound->Checked());
    EXPECT_FALSE(r.Image8->isHidden());
    EXPECT_FALSE(r.Image9->isHidden());
    EXPECT_FALSE(FormLoaded<CRealVideo>());
    // The panel closing after the exit leaves the RealPlayer window unmade.
    UnloadForm<CForm_Spectrum>();
    EXPECT_FALSE(FormLoaded<CRealVideo>());
    // Playback after the exit sounds on both channels.
    playInMediaWindow();
    EXPECT_TRUE(hears("LR"));
}

TEST_F(MixerPanel, SlidersShowTheLevelsAsTheClassicMappingGivesThem)
{
    CForm_Spectrum& f = Form_Spectrum();
    // The ranges are set before the panel is shown. The CD line, with no device and a maximum of
    // 0, gets -10, which fits the half-less-10 mapping used below.
    EXPECT_EQ(f.sldMain->Max(), 32758);
    EXPECT_EQ(f.sldMain->Min(), 0);
    EXPECT_EQ(f.sldCD->Max(), -10) << "a line that is not found";
    f.Show();
    // The refresh timer is started by hand; opening the panel does not start it.
    f.Timer1->setEnabled(true);
    f.lblCD->setCaption(QStringLiteral("kept"));
    struct Case {
        const char* pactl;  // the sink's volume
        int32_t slider;
        const char* percent;
    };
    // A slider value is half the level less 10: 50 % is level 32768, and 16384 - 10 = 16374. At
    // the low end the label shows 0%.
    const Case cases[] = {
        {"100%", 32758, "100%"},
        {"20", 10, "0%"},  // 20 / 2 - 10 is not above the minimum: 20 / 2
        {"22", 1, "0%"},
        {"50%", 16374, "50%"},
    };
    for (const Case& c : cases) {
        Pactl({QStringLiteral("set-sink-volume"), TestSink(), QString::fromLatin1(c.pactl)});
        EXPECT_TRUE(testenv::WaitFor([&] { return f.sldMain->Value() == c.slider; }))
            << c.pactl << ": " << f.sldMain->Value();
        EXPECT_EQ(f.lblMain->Caption(), QString::fromLatin1(c.percent));
    }
    // The CD label keeps its caption, because no share is computed for a line whose maximum is 0.
    EXPECT_EQ(f.lblCD->Caption(), QStringLiteral("kept")) << "no share of a line whose maximum is 0";
    Pactl({QStringLiteral("set-sink-mute"), TestSink(), QStringLiteral("1")});
    // The refresh also carries the server's mute into chkVolMute.
    EXPECT_TRUE(testenv::WaitFor([&] { return f.chkVolMute->Value() == vbChecked; }));
}

TEST_F(MixerPanel, DraggingSetsTwiceTheValueAndTheRefreshWaitsForTheRelease)
{
    CForm_Spectrum& f = Form_Spectrum();
    f.Show();
    f.Timer1->setEnabled(true);
    ASSERT_TRUE(testenv::WaitFor([&] { return f.sldMain->Value() == 32758; }));
    // The centre of a slider's thumb, where the mouse presses and releases.
    auto thumb = [](players::cpvSlider* s) {
        return QPoint(int(s->ThumbLeft() + s->ThumbWidth() / 2), int(s->ThumbTop() + s->ThumbHeight() / 2));
    };

    // The wave line held at 1000: its level is 2000, and after the release
    // the refresh puts the thumb 10 steps lower.
    QTest::mousePress(f.sldWave, Qt::LeftButton, {}, thumb(f.sldWave));
    // Pressing the thumb marks the wave line as dragged, which stops the refresh from moving it.
    ASSERT_TRUE(f.MixerDragFlag[CForm_Spectrum::kWave]);
    f.sldWave->setValue(1000);
    // A drag sets twice the slider value: 1000 gives level 2000, which is about 3% of 65535.
    EXPECT_EQ(f.Volume().WaveLevel(), 2000);
    EXPECT_EQ(f.lblWave->Caption(), QStringLiteral("3%"));
    QTest::mouseRelease(f.sldWave, Qt::LeftButton, {}, thumb(f.sldWave));
    // After release the refresh maps 2000 back to 2000 / 2 - 10 = 990.
    EXPECT_TRUE(testenv::WaitFor([&] { return f.sldWave->Value() == 990; })) << f.sldWave->Value();

    // The main line dragged down by the mouse; while it is held, a change
    // from outside waits.
    QTest::mousePress(f.sldMain, Qt::LeftButton, {}, thumb(f.sldMain));
    QTest::mouseMove(f.sldMain, thumb(f.sldMain) + QPoint(0, 40));
    // The 40-pixel move down holds the slider below its full 32758.
    const int32_t held = f.sldMain->Value();
    ASSERT_LT(held, 32758);
    ASSERT_TRUE(platform::SoundServer::Instance().WaitIdle(testenv::kHangMs));
    EXPECT_EQ(f.Volume().VolumeLevel(), 2 * held);
    Pactl({QStringLiteral("set-sink-volume"), TestSink(), QStringLiteral("6554")});
    // Waits 800 ms on no condition, giving the refresh time to act if the held thumb did not stop
    // it.
    testenv::WaitFor(nullptr, 800);
    EXPECT_EQ(f.sldMain->Value(), held) << "no refresh while the thumb is held";
    QTest::mouseRelease(f.sldMain, Qt::LeftButton, {}, thumb(f.sldMain));
    // Raw 6554 reads as a level of about 6554, and 6554 / 2 - 10 = 3267.
    EXPECT_TRUE(testenv::WaitFor([&] { return f.sldMain->Value() == 3267; })) << f.sldMain->Value();

    // The mouse over the body lets go of every thumb.
    f.MixerDragFlag.fill(true);
    testenv::Hover(f.Frame1, {5, 5});
    for (bool held : f.MixerDragFlag) EXPECT_FALSE(held);
}

// A screen reader sets a slider's value as the user's drag: the level
// follows, the thumb is let go, and the refresh takes over again.
TEST_F(MixerPanel, AScreenReaderSetsALevelAsADragDoes)
{
    CForm_Spectrum& f = Form_Spectrum();
    f.Show();
    f.Timer1->setEnabled(true);
    ASSERT_TRUE(testenv::WaitFor([&] { return f.sldWave->Value() == 32758; }));
    QAccessibleInterface* wave = QAccessible::queryAccessibleInterface(f.sldWave);
    ASSERT_TRUE(wave && wave->valueInterface());
    // Setting the value through accessibility takes the drag's path, so the wave level becomes
    // twice 1000.
    wave->valueInterface()->setCurrentValue(1000);
    EXPECT_EQ(f.Volume().WaveLevel(), 2000);
    EXPECT_EQ(f.lblWave->Caption(), QStringLiteral("3%"));
    // No drag flag is left set, so the refresh moves the thumb again, to 990.
    EXPECT_FALSE(f.MixerDragFlag[CForm_Spectrum::kWave]);
    EXPECT_TRUE(testenv::WaitFor([&] { return f.sldWave->Value() == 990; })) << f.sldWave->Value();
}

TEST_F(MixerPanel, TheVolumeCommandsOfBothPlayersOpenThePanelAtTheMouse)
{
    const std::function<void()> commands[] = {[] { testenv::Choose(Form_MMPlayer().Menu_Volum); },
                                               [] { testenv::Choose(RealVideo().Menu_音量); }};
    int n = 0;
    for (const auto& command : commands) {
        // Each command gets a different cursor point, proving that the panel follows the mouse
        // each time.
        const QPoint at(120 + 40 * n, 90 + 30 * n);
        ++n;
        QCursor::setPos(at);
        // Without a pointer the platform can set, the position checks would mean nothing.
        ASSERT_EQ(QCursor::pos(), at) << "the platform keeps no pointer";
        command();
        EXPECT_TRUE(Form_Spectrum().isVisible());
        // The panel's Left and Top are the cursor position at 15 units per pixel.
        EXPECT_EQ(Form_Spectrum().Left(), at.x() * 15);
        EXPECT_EQ(Form_Spectrum().Top(), at.y() * 15);
        // The cursor position is also kept in the shared playback state.
        EXPECT_EQ(core::PS().MixerCursorPos.x, at.x());
        EXPECT_EQ(core::PS().MixerCursorPos.y, at.y());
        EXPECT_FALSE(Form_Spectrum().Timer1->Enabled()) << "the refresh is the mixer button's to start";
        // Command1 closes the panel before the next command opens it.
        Form_Spectrum().Command1->click();
    }
}

TEST_F(MixerPanel, OpeningCreatesTheRealPlayerAndClosingResetsIt)
{
    CForm_Spectrum& f = Form_Spectrum();
    ASSERT_FALSE(FormLoaded<CRealVideo>());
    f.Show();
    // Showing the panel creates the RealPlayer window to read its volume; this is polled because
    // it happens after Show returns.
    ASSERT_TRUE(testenv::WaitFor([] { return FormLoaded<CRealVideo>(); })) << "read for the RealPlayer's volume";
    players::RealPlayerControl* ra = RealVideo().RealAudio1;
    EXPECT_EQ(f.Slider1->Value(), ra->RealGetVolume());
    // Slider1 drives the RealPlayer's volume: 40 sets 40 and labels it "40%".
    f.Slider1->setValue(40);
    EXPECT_EQ(ra->RealGetVolume(), 40);
    EXPECT_EQ(f.Label8->Caption(), QStringLiteral("40%"));
    // The Mute box reaches the RealPlayer only while it is the current player.
    core::PS().CurrentPlayerKind = core::PK_WMA;
    // While the media player is the current player, Check1 leaves the RealPlayer unmuted.
    f.Check1->setValue(vbChecked);
    EXPECT_FALSE(ra->engine().mute());
    core::PS().CurrentPlayerKind = core::PK_REAL;
    // Unchecked first, so that checking again is a change and reaches the RealPlayer.
    f.Check1->setValue(vbUnchecked);
    f.Check1->setValue(vbChecked);
    EXPECT_TRUE(ra->engine().mute());
    // Command1 hides the panel and stops its refresh timer.
    f.Command1->click();
    EXPECT_FALSE(f.isVisible());
    EXPECT_FALSE(f.Timer1->Enabled());
    ASSERT_TRUE(UnloadForm<CForm_Spectrum>());
    // Unloading the panel puts the RealPlayer back at volume 100 and unmuted.
    EXPECT_EQ(ra->RealGetVolume(), 100);
    EXPECT_FALSE(ra->engine().mute());
}
