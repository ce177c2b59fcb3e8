// The RealPlayer window: what it reports into the main window per event, the
// end-of-item rules (through the play routine's hook), showing and sizing
// for clips with a picture, its menu commands and popup, its settings, the
// frame capture, and unloading it from inside its own handlers.
#include "tests/players/realvideo_fixture.h"
#include "tests/support/pictures.h"
#include "tests/support/popups.h"
#include "tests/support/userinput.h"

#include "core/playbackstate.h"
#include "core/playroad.h"
#include "mainwindow/real.h"
#include "mainwindow/windowbehaviour.h"
#include "platform/events.h"
#include "platform/progfolder.h"
#include "platform/settings.h"
#include "platform/vb.h"
#include "platform/vbcontrols.h"
#include "platform/vbdialogs.h"
#include "platform/vbmsghook.h"
#include "platform/vbstatusbar.h"
#include "players/cpvslider.h"
#include "players/realvideo.h"
#include "players/videosurface.h"

#include <QApplication>
#include <QLabel>
#include <QElapsedTimer>
#include <QFile>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QtEndian>
#include <cmath>
#include <gmock/gmock.h>

using namespace players;
using namespace playertest;
using core::PS;
using platform::FormLoaded;
using platform::UnloadForm;

namespace {

// A mono 16-bit WAV file with a sine tone, long enough for the step commands.
QString makeToneWav(const QString& path, int seconds, double hz)
{
    // The tone is written as a standard PCM WAV at 44.1 kHz with one 16-bit sample per frame, so
    // data holds frames*2 bytes. For example, 12 seconds gives 529200 frames and 1058400 bytes of
    // samples.
    const int rate = 44100;
    const int frames = rate * seconds;
    QByteArray data(frames * 2, Qt::Uninitialized);
    // An amplitude of 12000 stays well inside the signed 16-bit range. Each sample is stored
    // little-endian, as the WAV format requires.
    for (int i = 0; i < frames; ++i)
        qToLittleEndian<qint16>(qint16(12000 * std::sin(2 * M_PI * hz * i / rate)), data.data() + 2 * i);
    QByteArray h;
    // The u32 and u16 helpers append little-endian fields to the header in the order they are
    // called, so the order of the calls below is the layout of the 44-byte RIFF header.
    auto u32 = [&h](quint32 v) { char b[4]; qToLittleEndian(v, b); h.append(b, 4); };
    auto u16 = [&h](quint16 v) { char b[2]; qToLittleEndian(v, b); h.append(b, 2); };
    h += "RIFF";
    // The RIFF size counts every byte after this field. That is 36 bytes ("WAVE", the 24-byte fmt
    // chunk and the 8-byte data chunk header) plus the samples.
    u32(36 + quint32(data.size()));
    h += "WAVEfmt ";
    // The fmt chunk body is 16 bytes: format 1 (PCM), one channel, the sample rate, the byte rate
    // (rate*2 for one 2-byte channel), block align 2 and 16 bits per sample.
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    h += "data";
    u32(quint32(data.size()));
    // The result of WriteFile is handed back unchanged; the tests use it directly as the control's
    // source.
    return testenv::WriteFile(path, h + data);
}

// Every synthetic mouse event lands at point (10, 10) of the widget it is sent to.
void sendMouse(QWidget* w, QEvent::Type type, Qt::MouseButton b) { testenv::Mouse(w, type, b, {10, 10}); }

} // namespace

TEST_F(RealVideoTest, LoadsHiddenTopmostWithItsMenuAndReportsItsTitle)
{
    // The shared play state is set to playing first, so the check below proves that loading the
    // window resets it to stopped. The window title is also copied into the main window's Label5.
    PS().CurrentPlayState = core::PS_PLAYING;
    CRealVideo& rv = RealVideo();
    EXPECT_FALSE(rv.isVisible());
    EXPECT_TRUE(rv.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(PS().CurrentPlayState, core::PS_STOPPED);
    EXPECT_EQ(rv.Caption(), QStringLiteral("当前播放:奎维拉－Quorvella"));
    EXPECT_EQ(r.Label5->Caption(), rv.Caption());
    EXPECT_EQ(rv.StatusBar1->Height(), 300);
    EXPECT_EQ(rv.StatusBar1->PanelCount(), 4);
    EXPECT_FALSE(rv.Menu_Real控制->Visible());
    EXPECT_TRUE(rv.Menu_维持图像原始大小->Checked());

    // These are the popup's top-level captions in order, with "-" as separators. The popup checks
    // further down count the same 19 captions.
    QStringList top, steps;
    for (platform::VbMenu* m : rv.Menu_Real控制->children()) top << m->Caption();
    EXPECT_EQ(top, (QStringList{"屏幕大小", "维持图像原始大小", "-", "重放一遍", "播放/暂停", "停止", "-", "上一首", "下一首", "-",
                                "快进", "快退", "-", "音量", "抓图", "-", "选项", "关于", "退出程序"}));
    QStringList sizes;
    // The size submenu is compared by object name rather than caption. The names keep their mixed
    // first-letter case, and other tests reach the items by exactly these names.
    for (platform::VbMenu* m : rv.Menu_屏幕大小->children()) sizes << m->Name();
    EXPECT_EQ(sizes, (QStringList{"menu_原始大小", "menu_两倍大小", "Menu_最大化", "Menu_全屏幕"}));
    for (platform::VbMenu* m : rv.Menu_快退->children()) steps << m->Caption();
    EXPECT_EQ(steps, (QStringList{"5秒", "10秒", "30秒", "1分钟", "5分钟", "10分钟"}));
}

TEST_F(RealVideoTest, EachEventSetsTheLightAndTheStatusText)
{
    CRealVideo& rv = RealVideo();
    RealPlayerControl* c = rv.RealAudio1;
    const QString none = QStringLiteral("(unchanged)");
    // Each case raises one control event and gives two expectations. The first is the colour the
    // light must take, where -1 means it keeps its old value. The second is the text written to
    // both the window title and Label5, or "(unchanged)" when the event writes no text.
    const struct {
        std::function<void()> raise;
        long light;  // -1: unchanged
        QString text;
    } cases[] = {
        {[c] { emit c->RealConnecting("file:///a/b.rm", "/a/b.rm"); }, 255, "正在连接目标.../a/b.rm"},
        {[c] { emit c->RealContacting("media.example"); }, 255, "正在连接网络...media.example"},
        {[c] { emit c->RealPreSeek(1000, 2000); }, 0xFFC0C0, none},
        {[c] { emit c->RealPostSeek(1000, 2000); }, 65280, none},
        {[c] { emit c->RealPresentationOpened(); }, 0xFFFFFF, none},
        {[c] { emit c->RealPresentationClosed(); }, 0xFF0000, none},
        {[c] { emit c->RealBuffering(42); }, 65535, "正在缓冲... 42% 奎维拉－Quorvella"},
        {[c] { emit c->RealErrorMessage(3, -5, 0, "u", "", "无法打开"); }, -1, "出错信息：无法打开"},
    };
    for (const auto& k : cases) {
        // The light, the window title and Label5 are reset before every case. Otherwise a value
        // left by the previous event could pass for this one.
        r.Label_light->setForeColor(0x123456);
        rv.setCaption(none);
        r.Label5->setCaption(none);
        k.raise();
        EXPECT_EQ(r.Label_light->ForeColor(), k.light < 0 ? 0x123456 : k.light) << k.text.toStdString();
        EXPECT_EQ(rv.Caption(), k.text);
        EXPECT_EQ(r.Label5->Caption(), k.text);
    }
}

TEST_F(RealVideoTest, PlayStatesMapDifferentlyForTheTwoStateEvents)
{
    CRealVideo& rv = RealVideo();
    RealPlayerControl* c = rv.RealAudio1;
    const struct {
        int state;
        const char* byPlayState;
        const char* byStateChange;
    } cases[] = {{0, "停止", "停止"}, {1, "播放", "播放"}, {2, "播放", "播放"}, {3, "播放", "播放"},
                 {4, "暂停", "暂停"}, {5, "播放", "暂停"}, {9, "9", "9"}};
    for (const auto& k : cases) {
        emit c->RealPlayStateChange(k.state);
        EXPECT_EQ(PS().CurrentPlayState, QString::fromUtf8(k.byPlayState)) << k.state;
        EXPECT_EQ(r.Label5->Caption(), QStringLiteral("播放状态：%1:奎维拉－Quorvella").arg(QString::fromUtf8(k.byPlayState)));
        // Label5 gets a marker here, so the next check proves RealStateChange sets the play state
        // but leaves the text alone.
        r.Label5->setCaption(QStringLiteral("x"));
        emit c->RealStateChange(0, k.state);
        EXPECT_EQ(PS().CurrentPlayState, QString::fromUtf8(k.byStateChange)) << k.state;
        EXPECT_EQ(r.Label5->Caption(), QStringLiteral("x")) << "the state change writes no text";
    }
}

// The position report and the end rules, with the control really playing
// (state 3) or stopped (state 0) and the positions given.
TEST_F(RealVideoTest, PositionReportsAndEndRules)
{
    const QString wav = makeToneWav(testenv::Root() + "/long.wav", 12, 440);
    CRealVideo& rv = RealVideo();
    RealPlayerControl* c = rv.RealAudio1;

    // Labels and slider: whole seconds, halves to even.
    emit c->RealPositionChange(1500, 2500);
    EXPECT_EQ(r.Label_CurPosition->Caption(), QStringLiteral("00:00:02"));
    EXPECT_EQ(r.Label_SongLeng->Caption(), QStringLiteral("00:00:02"));
    // The slider's maximum is the length in whole seconds and its value is the position. So a
    // length of 2500 ms gives max 2, and a position of 1500 ms gives value 2.
    EXPECT_EQ(r.HScroll1->Max(), 2);
    EXPECT_EQ(r.HScroll1->Value(), 2);
    emit c->RealPositionChange(500, 1500);
    // The maximum stays 2 because a length of 1500 ms also rounds to 2 s.
    EXPECT_EQ(r.HScroll1->Max(), 2);
    EXPECT_EQ(r.HScroll1->Value(), 0);
    emit c->RealPositionChange(3725000, 7200000);
    EXPECT_EQ(r.Label_CurPosition->Caption(), QStringLiteral("01:02:05"));
    EXPECT_EQ(r.Label_SongLeng->Caption(), QStringLiteral("02:00:00"));
    EXPECT_EQ(r.HScroll1->Max(), 7200);
    EXPECT_EQ(r.HScroll1->Value(), 3725);

    // Here p is the position and n the length, in milliseconds. Repeat replays the current index
    // whatever the control's state and wins over continuous. Continuous moves to the next index
    // only when p + 1 >= n and the control reports it has stopped. A length of 0 is never an end.
    const struct {
        bool repeat, continuous;
        int32_t p, n;
        bool playing;
        bool asked;       // the play routine was called
        int indexAfter;   // CurrentIndex then (starts at 4)
    } cases[] = {
        {true, false, 3000, 3000, true, true, 4},    // repeat looks at no state
        {true, false, 2999, 3000, false, false, 4},
        {false, true, 2999, 3000, false, true, 5},   // p + 1 >= n while stopped: next
        {false, true, 2999, 3000, true, false, 4},   // still playing: nothing
        {false, true, 2998, 3000, false, false, 4},
        {true, true, 3000, 3000, false, true, 4},    // repeat goes first
        {false, false, 3000, 3000, false, false, 4}, // neither: it just stops
        {true, true, 0, 0, false, false, 4},         // length not known yet: not an end
        {false, true, 5, 0, false, false, 4},
    };
    // The stopped cases run first on an idle control. The playing cases then start the real 12 s
    // tone, so the control truly reports playing while the position reports are faked.
    for (bool playing : {false, true}) {
        if (playing) {
            c->setRealSource(wav);
            c->RealStart();
            ASSERT_TRUE(waitPlaying(rv));
        }
        for (const auto& k : cases) {
            if (k.playing != playing) continue;
            // played collects CurrentIndex each time the fixture's play hook runs, so its size
            // counts the calls of the play routine.
            played.clear();
            PS().CurrentIndex = 4;
            PS().RepeatCurrentItem = k.repeat;
            PS().ContinuousPlay = k.continuous;
            // The report is emitted by hand with the chosen numbers, whatever the tone's real
            // position is.
            emit c->RealPositionChange(k.p, k.n);
            EXPECT_EQ(played.size(), k.asked ? 1 : 0) << k.p << "/" << k.n << " repeat " << k.repeat << " continuous "
                                                       << k.continuous << " playing " << playing;
            EXPECT_EQ(PS().CurrentIndex, k.indexAfter) << k.p << "/" << k.n;
            if (k.asked) {
                // The hook sees the index after any advance: 5 for a continuous step from 4, and 4
                // again for a repeat.
                EXPECT_EQ(played.value(0), k.indexAfter);
            }
        }
    }
    // Stopping here keeps the tone from running on into the next test.
    c->RealStop();
}

// A sound clip played through to its end: hidden window, real sound, the
// position on the slider and labels, then the rule for the end.
TEST_F(RealVideoTest, SoundClipStaysHiddenReportsAndAppliesTheEndRule)
{
    const QString mp3 = testenv::Fixture("tone440.mp3");
    const struct {
        bool repeat, continuous;
        std::vector<int> asked;
    } cases[] = {{false, true, {2}}, {true, false, {1}}, {false, false, {}}};
    for (const auto& k : cases) {
        played.clear();
        PS().CurrentIndex = 1;
        PS().RepeatCurrentItem = k.repeat;
        PS().ContinuousPlay = k.continuous;
        CRealVideo& rv = RealVideo();
        QStringList texts;
        // Label5 is captured at every play state change because later events overwrite the
        // short-lived playing text.
        QObject::connect(rv.RealAudio1, &RealPlayerControl::RealPlayStateChange, &rv,
                         [&] { texts << r.Label5->Caption(); });
        start(mp3);
        ASSERT_TRUE(waitPlaying(rv));
        EXPECT_FALSE(rv.isVisible()) << "no picture, no window";
        EXPECT_GE(rec.waitForSound(0.03, 100, testenv::kHangMs), 0) << "the tone is on the sink";
        EXPECT_TRUE(testenv::WaitFor([&] { return rec.lastToneLevel(0, 440, 100) > 0.06; }));
        EXPECT_TRUE(texts.contains(QStringLiteral("播放状态：播放:tone440.mp3"))) << texts.join(" | ").toStdString();
        EXPECT_EQ(PS().CurrentPlayState, core::PS_PLAYING);
        EXPECT_EQ(r.HScroll1->Max(), 3);
        EXPECT_EQ(r.Label_SongLeng->Caption(), QStringLiteral("00:00:03"));

        // Seeking to 2400 ms lets the clip reach its own end quickly. The control then stops by
        // itself and sends its final position report.
        rv.RealAudio1->RealSetPosition(2400);
        ASSERT_TRUE(testenv::WaitFor([&] { return rv.RealAudio1->RealGetPlayState() == rpStopped; }));
        // The end is shown and handed on; then nothing more is asked for.
        testenv::WaitFor([&] { return played.size() >= qsizetype(k.asked.size()) && r.HScroll1->Value() == 3; });
        // This extra 150 ms wait has no condition. It lets any late or repeated end report arrive,
        // so the exact list comparison below would catch a second call.
        testenv::WaitFor(nullptr, 150);
        EXPECT_EQ(std::vector<int>(played.cbegin(), played.cend()), k.asked) << "repeat " << k.repeat << " continuous " << k.continuous;
        EXPECT_EQ(r.HScroll1->Value(), 3);
        EXPECT_EQ(r.Label_CurPosition->Caption(), QStringLiteral("00:00:03"));
        EXPECT_EQ(PS().CurrentPlayState, core::PS_STOPPED);
        // The window is unloaded and its deletion flushed, so every pass loads a brand-new window.
        UnloadForm<CRealVideo>();
        testenv::FlushDeletes();
    }
}

TEST_F(RealVideoTest, VideoClipShowsTheWindowAtTheClipsSize)
{
    CRealVideo& rv = RealVideo();
    QStringList captions;
    // Every title change is recorded, because the opening text is replaced once the clip starts
    // playing.
    QObject::connect(&rv, &QWidget::windowTitleChanged, &rv, [&](const QString& t) { captions << t; });
    start(testenv::Fixture("clip.rm"));
    ASSERT_TRUE(testenv::WaitFor([&] { return rv.isVisible(); })) << "a picture shows the window";
    EXPECT_TRUE(captions.contains(QStringLiteral("正在打开剪辑：clip.rm : clip.rm"))) << captions.join(" | ").toStdString();
    EXPECT_EQ(rv.StatusBar1->PanelText(2), QStringLiteral("原始图像尺寸:320 X 240"));
    EXPECT_EQ(rv.StatusBar1->PanelText(3), QStringLiteral("短片:clip.rm"));
    // Keep aspect (the default): the clip's own size.
    EXPECT_EQ(rv.Width(), 320 * 15 + 120);
    EXPECT_EQ(rv.Height(), onScreen(240 * 15 + 650));
    EXPECT_EQ(rv.RealAudio1->pos(), QPoint(0, 0));
    EXPECT_EQ(rv.RealAudio1->width(), 320);
    ASSERT_TRUE(testenv::WaitFor([&] { return rv.StatusBar1->PanelText(4).startsWith(QStringLiteral("播放位置：00:00:0")); }));
    EXPECT_TRUE(rv.StatusBar1->PanelText(4).endsWith(QStringLiteral("/总长度：00:00:02")));
    EXPECT_EQ(rv.Msghook1->HwndHook(), rv.RealAudio1->PictureWindow()) << "the resize hooked the picture";
    // At the clip's own size the bar has no room for every whole text: the
    // two readouts show whole, if need be without their words; the clip's
    // name takes the room left, and every panel's whole text is its tool tip.
    QApplication::processEvents();
    const QString position = rv.StatusBar1->PanelText(4);
    const QString shownPosition = rv.StatusBar1->PanelShownText(4);
    EXPECT_THAT(rv.StatusBar1->PanelShownText(2), ::testing::AnyOf(QStringLiteral("原始图像尺寸:320 X 240"), QStringLiteral("320 X 240")));
    // The shown text may be either the whole text or the short form with its words stripped. Which
    // one appears depends on the font width, so both are accepted.
    EXPECT_THAT(shownPosition, ::testing::AnyOf(position, QString(position).remove(QStringLiteral("播放位置：")).replace(QStringLiteral("/总长度："), QStringLiteral("/"))));
    for (int i = 2; i <= 4; ++i) {
        const auto* panel = rv.StatusBar1->findChild<QLabel*>(QStringLiteral("StatusBar1_Panel%1").arg(i));
        EXPECT_EQ(panel->toolTip(), rv.StatusBar1->PanelText(i)) << i;
    }

    // A resize keeps the picture's proportions (height from width).
    rv.setWidth(6000);
    EXPECT_EQ(rv.Height(), onScreen(int(std::lround(6000.0 * 3601 / 4801))));
    EXPECT_EQ(rv.RealAudio1->width() * 15, 6000 - 120);
    // The picture's height is what remains after the 300-unit status bar and a further 390 units.
    EXPECT_EQ(rv.RealAudio1->height() * 15, rv.Height() - 300 - 390);
    // The margins are the window's frame and title: picture and status bar
    // fill the inside, one above the other.
    EXPECT_EQ(rv.RealAudio1->geometry().united(rv.StatusBar1->geometry()), rv.rect());
    EXPECT_EQ(rv.RealAudio1->geometry().bottom() + 1, rv.StatusBar1->y());

    // Double size applies twice the clip's pixels with the same margins: 2*320*15 + 120 = 9720
    // wide.
    testenv::Choose(rv.menu_两倍大小);
    EXPECT_EQ(rv.Width(), 2 * 320 * 15 + 120);
    EXPECT_EQ(rv.Height(), onScreen(2 * 240 * 15 + 650));
    // There the status texts show whole, none cut at the bar's edges.
    QApplication::processEvents();
    for (int i = 2; i <= 4; ++i) {
        const auto* panel = rv.StatusBar1->findChild<QLabel*>(QStringLiteral("StatusBar1_Panel%1").arg(i));
        ASSERT_TRUE(panel);
        EXPECT_GE(panel->contentsRect().width(), panel->fontMetrics().horizontalAdvance(panel->text())) << i;
        EXPECT_GE(panel->contentsRect().height(), panel->fontMetrics().height()) << i;
    }
    testenv::Choose(rv.Menu_最大化);
    // Maximise sets WindowState 2. The original-size command then returns it to 0 before applying
    // the clip's own size.
    EXPECT_EQ(rv.WindowState(), 2);
    testenv::Choose(rv.menu_原始大小);
    EXPECT_EQ(rv.WindowState(), 0);
    EXPECT_EQ(rv.Width(), 320 * 15 + 120);
    EXPECT_EQ(rv.Height(), onScreen(240 * 15 + 650));

    // Full screen: the main window goes topmost and its auto-hide timer runs.
    r.setTopmost(false);
    r.Timer2->setEnabled(false);
    testenv::Choose(rv.Menu_全屏幕);
    EXPECT_TRUE(rv.RealAudio1->RealIsFullScreen());
    EXPECT_TRUE(r.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(r.Timer2->Enabled());
    // No capture in full screen.
    QStringList boxes;
    // The message box handler records the prompt and style and answers OK. The file dialog handler
    // only notes whether it was asked, which shows that capture stops at the message while in full
    // screen.
    platform::SetMsgBoxHandler([&](const QString& prompt, int style, const QString&) {
        boxes << QStringLiteral("%1 %2").arg(prompt).arg(style);
        return platform::vbOK;
    });
    bool asked = false;
    platform::SetFileDialogHandler([&](const platform::VbCommonDialog&, bool) { asked = true; return QString(); });
    testenv::Choose(rv.Menu_抓图);
    EXPECT_EQ(boxes, QStringList{"全屏下截取图,将在下个版本完成,请关注! 64"});
    EXPECT_FALSE(asked);
    testenv::Choose(rv.menu_原始大小);
    EXPECT_FALSE(rv.RealAudio1->RealIsFullScreen());
    // The main window state changed by full screen is put back, so later tests start from their
    // defaults.
    r.setTopmost(false);
    r.Timer2->setEnabled(false);
    rv.RealAudio1->RealStop();
}

TEST_F(RealVideoTest, WithoutKeepAspectTheWindowKeepsItsSize)
{
    CRealVideo& rv = RealVideo();
    // Choosing the checked item turns keep-aspect off. The window then keeps the size given by
    // Move, even when a 320x240 clip opens, and only the picture is fitted inside it.
    testenv::Choose(rv.Menu_维持图像原始大小);
    EXPECT_FALSE(rv.KeepAspect());
    rv.Move(1500, 1500, 6000, 5010);
    start(testenv::Fixture("clip.rm"));
    ASSERT_TRUE(testenv::WaitFor([&] { return rv.isVisible(); }));
    EXPECT_EQ(rv.Width(), 6000);
    EXPECT_EQ(rv.Height(), 5010);
    EXPECT_EQ(rv.RealAudio1->width() * 15, 6000 - 120);
    EXPECT_EQ(rv.RealAudio1->height() * 15, 5010 - 300 - 390);
    rv.RealAudio1->RealStop();
}

TEST_F(RealVideoTest, SizeCommandsOnASoundOnlyClip)
{
    // An MP3 has no picture, so the clip's picture size is 0 x 0.
    CRealVideo& rv = start(testenv::Fixture("tone440.mp3"));
    ASSERT_TRUE(waitPlaying(rv));
    rv.Move(1500, 1500, 5010, 4005);
    // Doubling a 0 x 0 picture is skipped, so the window keeps its size. Original size leaves only
    // the margins: 120 wide and 650 high, passed through onScreen.
    testenv::Choose(rv.menu_两倍大小);
    EXPECT_EQ(rv.Width(), 5010) << "double size of no picture changes nothing";
    EXPECT_EQ(rv.Height(), 4005);
    testenv::Choose(rv.menu_原始大小);
    EXPECT_EQ(rv.Width(), 120);
    EXPECT_EQ(rv.Height(), onScreen(650));
    // Keep aspect with a 0 x 0 clip: height = width, no division by zero.
    rv.show();
    rv.setWidth(3000);
    EXPECT_EQ(rv.Height(), 3000);
    rv.RealAudio1->RealStop();
}

TEST_F(RealVideoTest, TransportCommandsOfThePopupMenu)
{
    const QString wav = makeToneWav(testenv::Root() + "/long.wav", 12, 440);
    CRealVideo& rv = RealVideo();
    RealPlayerControl* c = rv.RealAudio1;

    // With no source loaded yet, play/pause leaves the control stopped.
    testenv::Choose(rv.Menu_播放);
    EXPECT_EQ(c->RealGetPlayState(), rpStopped) << "play/pause on nothing does nothing";
    start(wav);
    ASSERT_TRUE(waitPlaying(rv));
    // Each further play/pause choice toggles the control between playing and paused.
    testenv::Choose(rv.Menu_播放);
    ASSERT_TRUE(testenv::WaitFor([&] { return c->RealGetPlayState() == rpPaused; }));
    testenv::Choose(rv.Menu_播放);
    ASSERT_TRUE(testenv::WaitFor([&] { return c->RealGetPlayState() == rpPlaying; }));
    testenv::Choose(rv.Menu_播放);
    ASSERT_TRUE(testenv::WaitFor([&] { return c->RealGetPlayState() == rpPaused; }));

    // seekTo waits until the position is within 150 ms of the target and the engine has finished
    // seeking, so each step starts from a known point.
    auto seekTo = [&](int32_t ms) {
        c->RealSetPosition(ms);
        ASSERT_TRUE(testenv::WaitFor([&] { return std::abs(c->RealGetPosition() - ms) < 150 && !c->engine().isSeeking(); }))
            << ms;
    };
    auto near = [&](int32_t ms) { return testenv::WaitFor([&] { return std::abs(c->RealGetPosition() - ms) < 150; }); };
    // A step that would pass the 12 s end or go below zero is refused and the position stays put.
    // So +5 s from 7.5 s stays at 7.5 s, while -5 s from 5.5 s lands at 0.5 s.
    const struct {
        int32_t from;
        platform::VbMenu* item;
        int32_t expect;
    } steps[] = {
        {1000, rv.menu_kj5秒, 6000},   {6500, rv.menu_kj5秒, 11500}, {7500, rv.menu_kj5秒, 7500},  // 12.5 s > 12 s
        {1000, rv.menu_kj10秒, 11000}, {3000, rv.menu_kj10秒, 3000},                            // 13 s > 12 s
        {10500, rv.menu_kt10秒, 500},  {9500, rv.menu_kt10秒, 9500},  {5500, rv.menu_kt5秒, 500},
        {6000, rv.menu_kt1分钟, 6000},
    };
    for (const auto& s : steps) {
        seekTo(s.from);
        // Click is emitted directly while the control is paused, so the position does not drift
        // between the step and the check.
        emit s.item->Click();
        EXPECT_TRUE(near(s.expect)) << s.item->Name().toStdString() << " from " << s.from << " at " << c->RealGetPosition();
    }

    QElapsedTimer t;
    t.start();
    // Stop blocks for about 0.3 s before returning. The bound of 290 ms leaves room for timer
    // slack.
    testenv::Choose(rv.Menu_停止);
    EXPECT_GE(t.elapsed(), 290) << "stop waits 0.3 s";
    EXPECT_EQ(c->RealGetPlayState(), rpStopped);
    // After a stop, play/pause does nothing, just as before any source was loaded.
    testenv::Choose(rv.Menu_播放);
    EXPECT_EQ(c->RealGetPlayState(), rpStopped);

    // The main window's commands are raised through its own menu items.
    QStringList raised;
    // Listening on the main window's own menu items records which main command each popup item
    // raises, and in what order.
    for (platform::VbMenu* m : {r.Menu1_Play, r.menu1_PlayLast, r.Menu1_PlayNext, r.Menu5_logout})
        QObject::connect(m, &platform::VbMenu::Click, &rv, [&raised, m] { raised << m->Name(); });
    testenv::Choose(rv.menu重放一遍);
    testenv::Choose(rv.Menu_上一首);
    testenv::Choose(rv.Menu_下一首);
    testenv::Choose(rv.Menu_退出程序);
    EXPECT_EQ(raised, (QStringList{"Menu1_Play", "menu1_PlayLast", "Menu1_PlayNext", "Menu5_logout"}));

    // Volume notes where the mixer panel is to open.
    QCursor::setPos(321, 123);
    testenv::Choose(rv.Menu_音量);
    EXPECT_EQ(PS().MixerCursorPos.x, QCursor::pos().x());
    EXPECT_EQ(PS().MixerCursorPos.y, QCursor::pos().y());
}

TEST_F(RealVideoTest, KeepAspectAndWindowSizeAreRemembered)
{
    // Both settings live under "RealVideo". Keep-aspect is stored as "True" or "False", and the
    // window's place as "left,top,width,height".
    const QString keepKey = QStringLiteral("RealVideo");
    {
        CRealVideo& rv = RealVideo();
        EXPECT_TRUE(rv.KeepAspect()) << "no setting: checked as designed";
        testenv::Choose(rv.Menu_维持图像原始大小);
        EXPECT_FALSE(rv.KeepAspect());
        EXPECT_EQ(platform::GetProgramSetting("保持图像比例", keepKey), QStringLiteral("False"));
        // The window is shown and moved first so that the unload saves this place.
        rv.show();
        rv.Move(1200, 900, 7005, 5505);
        UnloadForm<CRealVideo>();
        testenv::FlushDeletes();
    }
    // The place is written when the window unloads, not when it moves.
    EXPECT_EQ(platform::GetProgramSetting("窗体大小", keepKey), QStringLiteral("1200,900,7005,5505"));
    {
        CRealVideo& rv = RealVideo();
        EXPECT_FALSE(rv.KeepAspect());
        EXPECT_EQ(rv.Width(), 7005);
        EXPECT_EQ(rv.Height(), 5505);
        EXPECT_EQ(rv.Left(), 1200);
        EXPECT_EQ(rv.Top(), 900);
        testenv::Choose(rv.Menu_维持图像原始大小);
        EXPECT_EQ(platform::GetProgramSetting("保持图像比例", keepKey), QStringLiteral("True"));
        UnloadForm<CRealVideo>();
        testenv::FlushDeletes();
    }
    // A place off every screen is not taken back.
    platform::SaveProgramSetting("窗体大小", keepKey, "-900000,-900000,4000,4000");
    EXPECT_TRUE(RealVideo().KeepAspect());
    EXPECT_NE(RealVideo().Left(), -900000);
}

TEST_F(RealVideoTest, ThePictureWindowHook)
{
    CRealVideo& rv = start(testenv::Fixture("clip.rm"));
    ASSERT_TRUE(testenv::WaitFor([&] { return rv.isVisible() && rv.Msghook1->HwndHook(); }));
    QWidget* picture = rv.RealAudio1->PictureWindow();
    ASSERT_EQ(rv.Msghook1->HwndHook(), picture);
    int presses = 0, releases = 0;
    auto* surface = qobject_cast<VideoSurface*>(picture);
    ASSERT_NE(surface, nullptr);
    // presses adds the button number of each press that reaches the picture, so a right press
    // getting through would show up as a change in the sum.
    QObject::connect(surface, &VideoSurface::mousePressed, &rv, [&](int b, int, double, double) { presses += b; });
    QObject::connect(surface, &VideoSurface::mouseReleased, &rv, [&](int, int, double, double) { ++releases; });

    // Left button: passed on, the control still sees it.
    sendMouse(picture, QEvent::MouseButtonPress, Qt::LeftButton);
    EXPECT_EQ(presses, 1);
    // Right button: the popup menu, held back from the control; the
    // release (not hooked) goes through.
    {
        // PopupCloser records each popup's name and captions and then closes it, or picks the item
        // named in choose.
        testenv::PopupCloser closer;
        sendMouse(picture, QEvent::MouseButtonPress, Qt::RightButton);
        EXPECT_EQ(closer.shown, QStringList{"Menu_Real控制_popup"});
        EXPECT_EQ(closer.captions.value(0), QStringLiteral("屏幕大小"));
        EXPECT_EQ(closer.captions.size(), 19);
    }
    EXPECT_EQ(presses, 1);
    sendMouse(picture, QEvent::MouseButtonRelease, Qt::RightButton);
    EXPECT_EQ(releases, 1);
    // Choosing an item of the popup runs its command.
    {
        testenv::PopupCloser closer;
        closer.choose = QStringLiteral("维持图像原始大小");
        sendMouse(picture, QEvent::MouseButtonPress, Qt::RightButton);
        EXPECT_FALSE(rv.KeepAspect());
    }
    // Double-click: the main window slides into view.
    r.show();
    // The main window is placed above the top of the screen, its whole height hidden. The
    // double-click must bring it down to a top of at least 20.
    r.Move(600, -r.Height(), r.Width(), r.Height());
    sendMouse(picture, QEvent::MouseButtonDblClick, Qt::LeftButton);
    EXPECT_GE(r.Top(), 20);
    EXPECT_TRUE(PS().AutoHideVisible);
    r.hide();

    // The hook's message numbers and positions.
    qintptr wp = 0, lp = 0;
    QMouseEvent e(QEvent::MouseButtonPress, QPointF(17, 33), QPointF(17, 33), Qt::RightButton,
                  Qt::RightButton | Qt::LeftButton, Qt::ShiftModifier);
    // MessageOf turns a Qt mouse event into a Windows message number and parameters. 516 is the
    // right-button-down message, wp carries the held buttons and modifier flags, and lp packs y in
    // the high 16 bits and x in the low 16: 33<<16 | 17 = 2162705.
    EXPECT_EQ(platform::VbMsghook::MessageOf(&e, &wp, &lp), 516);
    EXPECT_EQ(wp, platform::MK_RBUTTON | platform::MK_LBUTTON | platform::MK_SHIFT);
    EXPECT_EQ(lp, (33 << 16) | 17);
    rv.RealAudio1->RealStop();
}

TEST_F(RealVideoTest, FrameCaptureWritesTheVisiblePicture)
{
    CRealVideo& rv = start(testenv::Fixture("clip.rm"));
    ASSERT_TRUE(testenv::WaitFor([&] { return rv.isVisible(); }));
    ASSERT_TRUE(waitPlaying(rv));
    // The test waits until the grabbed picture has more than 8 colours, so a real frame is showing
    // rather than a blank start.
    ASSERT_TRUE(testenv::WaitFor([&] { return testenv::ColourCount(rv.RealAudio1->grab().toImage()) > 8; })) << "no frame yet";

    QStringList boxes, folders;
    platform::SetMsgBoxHandler([&](const QString& prompt, int style, const QString&) {
        boxes << QStringLiteral("%1 %2").arg(prompt).arg(style);
        return platform::vbOK;
    });
    // Cancelled: nothing written, playback stays paused.
    platform::SetFileDialogHandler([&](const platform::VbCommonDialog& d, bool save) {
        folders << d.InitDir;
        EXPECT_TRUE(save);
        EXPECT_EQ(d.Filter, QStringLiteral("*.BMP|*.BMP"));
        return QString();
    });
    testenv::Choose(rv.Menu_抓图);
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_EQ(folders, QStringList{platform::ProgramFolder()});
    EXPECT_TRUE(testenv::WaitFor([&] { return rv.RealAudio1->RealGetPlayState() == rpPaused; }));

    const QString path = testenv::Root() + "/shot.BMP";
    // The target already exists with other content, so the checks prove the capture overwrites it.
    testenv::WriteFile(path, "old");
    platform::SetFileDialogHandler([&](const platform::VbCommonDialog&, bool) { return path; });
    testenv::Choose(rv.Menu_抓图);
    EXPECT_EQ(boxes, QStringList{"抓图完毕 64"});
    const QByteArray bytes = testenv::ReadFile(path);
    ASSERT_TRUE(bytes.startsWith("BM")) << "a bitmap file";
    QImage shot;
    ASSERT_TRUE(shot.loadFromData(bytes, "BMP"));
    // The bitmap has the control's size, and playback stays paused after the capture.
    EXPECT_EQ(shot.size(), rv.RealAudio1->size());
    EXPECT_GT(testenv::ColourCount(shot), 8) << "the picture, not a blank";
    EXPECT_EQ(rv.RealAudio1->RealGetPlayState(), rpPaused);

    // A place that cannot be written: no success message, no file.
    boxes.clear();
    // The folder does not exist, so the write fails. The capture must then show no success message
    // and leave no file.
    const QString bad = testenv::Root() + "/no-such-folder/x.bmp";
    platform::SetFileDialogHandler([&](const platform::VbCommonDialog&, bool) { return bad; });
    testenv::Choose(rv.Menu_抓图);
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_FALSE(QFile::exists(bad));
    rv.RealAudio1->RealStop();
}

// Unloading the window from inside one of its handlers: the handler ends
// normally, the window is gone for everyone at once and is destroyed only
// afterwards; events still queued for it change nothing.
TEST_F(RealVideoTest, UnloadFromInsideItsOwnHandlers)
{
    // From the play routine, at the end of an item.
    {
        CRealVideo& rv = RealVideo();
        QPointer<CRealVideo> alive(&rv);
        bool stillThere = false;
        // The hook unloads the window and pumps events while the window's own position handler is
        // still on the stack. alive shows whether the window was destroyed underneath it.
        core::PlayCurrentItemHook = [&] {
            UnloadForm<CRealVideo>();
            platform::DoEvents();
            QApplication::processEvents();
            stillThere = !alive.isNull();
        };
        PS().ContinuousPlay = true;
        PS().CurrentIndex = 1;
        // An end report with continuous play set makes the window's handler call the play routine,
        // which runs the hook.
        emit rv.RealAudio1->RealPositionChange(3000, 3000);
        EXPECT_TRUE(stillThere) << "not destroyed under the running handler";
        EXPECT_FALSE(FormLoaded<CRealVideo>());
        EXPECT_EQ(PS().CurrentIndex, 2);
        // Later reports of the unloaded window change nothing.
        PS().CurrentPlayState = core::PS_PLAYING;
        r.Label5->setCaption(QStringLiteral("kept"));
        ASSERT_FALSE(alive.isNull());
        // Emitting through alive reaches the unloaded but not yet destroyed window. Its handlers
        // must not touch the shared state or Label5.
        emit alive->RealAudio1->RealPlayStateChange(0);
        emit alive->RealAudio1->RealPositionChange(3000, 3000);
        EXPECT_EQ(PS().CurrentPlayState, core::PS_PLAYING);
        EXPECT_EQ(r.Label5->Caption(), QStringLiteral("kept"));
        EXPECT_EQ(PS().CurrentIndex, 2);
        testenv::FlushDeletes();
        EXPECT_TRUE(alive.isNull()) << "destroyed afterwards";
        // This puts back the recording hook the other tests rely on.
        core::PlayCurrentItemHook = [this] { played << PS().CurrentIndex; };
    }
    // During the stop command's wait; the sound ends with the unload, and
    // the wait with the window: a timer that ticks every millisecond is
    // handled at most once more inside it (a wait that ran its 0.3 s out
    // would handle it again and again).
    {
        CRealVideo& rv = start(testenv::Fixture("tone440.mp3"));
        ASSERT_TRUE(waitPlaying(rv));
        QPointer<CRealVideo> alive(&rv);
        bool unloaded = false;
        int ticksAfter = 0;
        // A precise 1 ms timer counts only the ticks handled after the unload. The single shot at
        // 50 ms unloads the window while the stop's wait is running.
        QTimer ticks;
        ticks.setTimerType(Qt::PreciseTimer);
        QObject::connect(&ticks, &QTimer::timeout, [&] { ticksAfter += unloaded ? 1 : 0; });
        ticks.start(1);
        QTimer::singleShot(50, [&] {
            UnloadForm<CRealVideo>();
            unloaded = true;
        });
        // The stop blocks in its wait, and the timers above fire inside that wait.
        testenv::Choose(rv.Menu_停止);
        ticks.stop();
        ASSERT_TRUE(unloaded);
        EXPECT_LE(ticksAfter, 1) << "the wait ends with the window";
        EXPECT_FALSE(FormLoaded<CRealVideo>());
        EXPECT_FALSE(alive.isNull());
        EXPECT_EQ(PS().CurrentPlayState, core::PS_STOPPED);
        testenv::FlushDeletes();
        EXPECT_TRUE(alive.isNull());
    }
    // From a popup item chosen over the picture (the hook's handler is
    // still running under the popup).
    {
        CRealVideo& rv = start(testenv::Fixture("clip.rm"));
        ASSERT_TRUE(testenv::WaitFor([&] { return rv.isVisible() && rv.Msghook1->HwndHook(); }));
        QPointer<CRealVideo> alive(&rv);
        QPointer<QWidget> picture(rv.RealAudio1->PictureWindow());
        // The exit item raises Menu5_logout. This handler unloads the window and pumps events
        // while the hook's press handler is still waiting under the popup.
        auto conn = QObject::connect(r.Menu5_logout, &platform::VbMenu::Click, [] {
            UnloadForm<CRealVideo>();
            platform::DoEvents();
        });
        {
            testenv::PopupCloser closer;
            closer.choose = QStringLiteral("退出程序");
            sendMouse(picture, QEvent::MouseButtonPress, Qt::RightButton);
            EXPECT_EQ(closer.shown.size(), 1);
        }
        QObject::disconnect(conn);
        EXPECT_FALSE(FormLoaded<CRealVideo>());
        EXPECT_FALSE(alive.isNull());
        testenv::FlushDeletes();
        EXPECT_TRUE(alive.isNull());
        // The picture window is destroyed together with the window that holds it.
        EXPECT_TRUE(picture.isNull());
    }
    // The window's own close button unloads it too.
    {
        CRealVideo& rv = RealVideo();
        rv.show();
        PS().CurrentPlayState = core::PS_PLAYING;
        QPointer<CRealVideo> alive(&rv);
        // close() takes the same unload path: the window leaves the loaded set and the play state
        // becomes stopped.
        rv.close();
        EXPECT_FALSE(FormLoaded<CRealVideo>());
        EXPECT_EQ(PS().CurrentPlayState, core::PS_STOPPED);
        testenv::FlushDeletes();
        EXPECT_TRUE(alive.isNull());
    }
}
