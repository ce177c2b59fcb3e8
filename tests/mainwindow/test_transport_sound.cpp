// The transport on real playback, heard on the test sink: play, pause,
// resume, next, previous and stop through both players; the seek bar; A-B
// segment repeat in each player's own unit, in WAV and WMA files, MP3 and
// M4A files.
#include "tests/mainwindow/playroad_fixture.h"
#include "tests/players/audiopath.h"
#include "tests/mainwindow/tonefile.h"
#include "tests/players/lightmedia.h"
#include "tests/support/userinput.h"

#include "players/cpvslider.h"
#include "players/currentplayer.h"
#include "players/realplayercontrol.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QElapsedTimer>
#include <algorithm>

using namespace platform;
using core::PS;

namespace {

class TransportSoundFixture : public PlayRoadSound {
protected:
    TransportSoundFixture() : PlayRoadSound(1500) {}
    // What the RealPlayer window tells the main window about its control's
    // state; done here so that the test does not depend on that window.
    void realReports()
    {
        CRealVideo* rv = FormIfLoaded<CRealVideo>();
        if (!rv) return;
        const int st = rv->RealAudio1->RealGetPlayState();
        PS().CurrentPlayState = st == players::rpPaused    ? core::PS_PAUSED
                                : st == players::rpStopped ? core::PS_STOPPED
                                                           : core::PS_PLAYING;
        r.播放状态判断();
    }
    static bool stateIs(const QString& state) { return PS().CurrentPlayState == state; }
    // Watches a position for `ms`; gives the largest value and whether it
    // went back below `below` after it had reached `reached`.
    static void watch(const std::function<double()>& position, int ms, double reached, double below, double* largest,
                      bool* wentBack)
    {
        bool seenEnd = false;
        *largest = 0;
        *wentBack = false;
        testenv::WaitFor(
            [&] {
                const double p = position();
                *largest = std::max(*largest, p);
                if (p >= reached) seenEnd = true;
                if (seenEnd && p < below) *wentBack = true;
                return false;
            },
            ms);
    }
    // Turns the repeat on and marks A and B through their menu items once the
    // position reaches `aFrom` and `bFrom`, in the player's own unit (`second`
    // of it make a second); each point is where playback was when its item
    // was chosen, read before and after the choice.
    void markSegment(const std::function<double()>& position, double second, double aFrom, double bFrom, float* a,
                     float* b)
    {
        const double slack = 0.05 * second;  // a float's rounding, a report's step
        const auto mark = [&](platform::VbMenu* item, float* at, double from) {
            ASSERT_TRUE(testenv::WaitFor([&] { return position() >= from; }));
            const double before = position();
            testenv::Choose(item);
            const double after = position();
            *at = item == r.Menu_BeginPoint ? PS().SegmentBegin : PS().SegmentEnd;
            EXPECT_GE(*at, before - slack);
            EXPECT_LE(*at, after + slack);
        };
        testenv::Choose(r.Menu_BeginReListen);
        mark(r.Menu_BeginPoint, a, aFrom);
        if (::testing::Test::HasFatalFailure()) return;
        mark(r.Menu_EndPoint, b, bFrom);
    }
    // Plays the fixture from the list through the RealPlayer control; null
    // when it is not heard playing.
    players::RealPlayerControl* playInReal(const char* file, double hz)
    {
        fill({fixture(file)});
        playFrom(1);
        players::RealPlayerControl* ra = RealVideo().RealAudio1;
        const bool playing = hears(hz) && testenv::WaitFor([&] { return ra->RealGetPlayState() == players::rpPlaying; });
        return playing ? ra : nullptr;
    }
    // The left button on the seek bar at `x`, half-way down.
    static void mouse(QWidget* w, QEvent::Type type, double x)
    {
        testenv::Mouse(w, type, Qt::LeftButton, QPointF(x, w->height() / 2.0));
    }
};

// The RealPlayer's sound files, with their tones.
constexpr std::pair<const char*, double> kRealFiles[] = {{"tone660.mp3", 660}, {"tone440.m4a", 440}};

// Both of the engine's paths for plain audio files.
using TransportSound = testenv::OnEachAudioPath<TransportSoundFixture>;
INSTANTIATE_ON_EACH_AUDIO_PATH(TransportSound);

} // namespace

TEST_P(TransportSound, TheCommandsChangeWhatIsHeard)
{
    fill({fixture("tone440.wav"), fixture("tone660.mp3"), fixture("tone440.wma")});
    PS().CurrentIndex = 1;
    PS().CurrentPlayState = core::PS_STOPPED;

    testenv::Choose(r.Menu_Pause);  // play
    ASSERT_TRUE(hears(440)) << "play: no 440 Hz";
    ASSERT_TRUE(testenv::WaitFor([] { return stateIs(core::PS_PLAYING); }));
    EXPECT_EQ(r.Label12->Caption(), QStringLiteral(">"));
    EXPECT_EQ(r.Menu_Pause->Caption(), QStringLiteral("暂停播放(Pause)"));

    testenv::Choose(r.Menu_Pause);  // pause
    EXPECT_TRUE(silentAt(440)) << "pause: still sounding";
    ASSERT_TRUE(testenv::WaitFor([] { return stateIs(core::PS_PAUSED); }));
    EXPECT_EQ(r.Label12->Caption(), QStringLiteral("Ⅱ"));
    EXPECT_EQ(r.Menu_Pause->Caption(), QStringLiteral("播放(Play)"));

    testenv::Choose(r.Menu_Pause);  // resume
    EXPECT_TRUE(hears(440)) << "resume: silent";
    ASSERT_TRUE(testenv::WaitFor([] { return stateIs(core::PS_PLAYING); }));

    // Next: the MP3 goes to the RealPlayer control.
    testenv::Choose(r.Menu1_PlayNext);
    EXPECT_EQ(PS().CurrentIndex, 2);
    EXPECT_EQ(PS().CurrentPlayerKind, core::PK_REAL);
    EXPECT_TRUE(hears(660)) << "next: no 660 Hz";
    EXPECT_TRUE(silentAt(440)) << "next: the item before still sounds";
    players::RealPlayerControl* ra = RealVideo().RealAudio1;
    ASSERT_TRUE(testenv::WaitFor([&] { return ra->RealGetPlayState() == players::rpPlaying; }));
    realReports();

    testenv::Choose(r.Menu_Pause);  // RealPlayer pauses
    EXPECT_TRUE(silentAt(660)) << "RealPlayer pause: still sounding";
    EXPECT_TRUE(testenv::WaitFor([&] { return ra->RealGetPlayState() == players::rpPaused; }));
    realReports();
    testenv::Choose(r.Menu_Pause);  // and resumes
    EXPECT_TRUE(hears(660)) << "RealPlayer resume: silent";
    realReports();

    testenv::Choose(r.Menu1_PlayNext);  // the WMA file, Windows Media again
    EXPECT_EQ(PS().CurrentPlayerKind, core::PK_WMA);
    EXPECT_TRUE(hears(440)) << "next: no 440 Hz";
    EXPECT_TRUE(testenv::PlaysOn(Form_MMPlayer().MPlayer1->engine(), path()));
    EXPECT_TRUE(silentAt(660));
    EXPECT_FALSE(FormLoaded<CRealVideo>());

    testenv::Choose(r.menu1_PlayLast);  // previous
    EXPECT_EQ(PS().CurrentIndex, 2);
    EXPECT_TRUE(hears(660)) << "previous: no 660 Hz";
    EXPECT_TRUE(silentAt(440));
    realReports();

    testenv::Choose(r.Menu5_StopContinuPlay);
    EXPECT_TRUE(silentAt(660)) << "stop: still sounding";
    EXPECT_EQ(PS().CurrentPlayState, core::PS_STOPPED);
}

// Stopped, the clip waits at its start, and the position readout of either
// player says so instead of keeping the second the clip had reached.
TEST_P(TransportSound, AfterAStopThePositionReadoutShowsTheStart)
{
    struct Case {
        const char* file;
        double hz;
        QString player;
    };
    for (const Case& c : {Case{"tone440.wav", 440, core::PK_WMA}, Case{"tone660.mp3", 660, core::PK_REAL}}) {
        SCOPED_TRACE(c.file);
        fill({fixture(c.file)});
        PS().CurrentIndex = 1;
        PS().CurrentPlayState = core::PS_STOPPED;
        r.Menu_Pause->setCaption(QStringLiteral("播放(Play)"));

        testenv::Choose(r.Menu_Pause);  // play
        ASSERT_TRUE(hears(c.hz)) << "play: silent";
        EXPECT_EQ(PS().CurrentPlayerKind, c.player);
        ASSERT_TRUE(testenv::WaitFor([&] { return r.Label_CurPosition->Caption() == QStringLiteral("00:00:01"); }))
            << r.Label_CurPosition->Caption().toStdString();

        testenv::Choose(r.Menu5_StopContinuPlay);
        EXPECT_TRUE(silentAt(c.hz)) << "stop: still sounding";
        EXPECT_TRUE(testenv::WaitFor([&] { return r.Label_CurPosition->Caption() == QStringLiteral("00:00:00"); }))
            << r.Label_CurPosition->Caption().toStdString();
        EXPECT_EQ(r.Label_SongLeng->Caption(), QStringLiteral("00:00:03"));
    }
}

// While an item plays, the position readout of either player shows each
// second as it comes; paused, the player holds the position where its
// sound stopped.
TEST_P(TransportSound, TheReadoutShowsEverySecondAndAPauseHoldsWhereTheSoundStopped)
{
    struct Case {
        QString file;
        double hz;
        QString player;
    };
    const Case cases[] = {
        {WriteToneWav(tree + QStringLiteral("/long550.wav"), 550, 8), 550, core::PK_WMA},
        {lightmedia::Ffmpeg(lightmedia::Tones({{660, 8}}, 44100, 2) + QStringList{"-c:a", "libmp3lame", "-b:a", "128k"},
                            tree + QStringLiteral("/long660.mp3")),
         660, core::PK_REAL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        ASSERT_FALSE(c.file.isEmpty());
        fill({c.file});
        QStringList readouts;
        QObject spy;
        QObject::connect(r.Label_CurPosition, &VbLabel::CaptionChanged, &spy, [&](const QString& text) {
            if (readouts.isEmpty() || readouts.last() != text) readouts << text;
        });
        const int64_t start = rec.frames();
        playFrom(1);
        ASSERT_TRUE(hears(c.hz));
        EXPECT_EQ(PS().CurrentPlayerKind, c.player);
        // What was heard of it, on the sink's own clock: a player starved on a
        // busy machine leaves gaps, which count for nothing.
        auto heardMs = [&] { return rec.toneMs(0, c.hz, start); };
        // Half-way through its fourth second.
        ASSERT_TRUE(testenv::WaitFor([&] { return heardMs() >= 3500; }));
        const qsizetype one = readouts.indexOf(QStringLiteral("00:00:01"));
        EXPECT_EQ(readouts.mid(one, 3), (QStringList{"00:00:01", "00:00:02", "00:00:03"})) << readouts.join(u' ').toStdString();

        testenv::Choose(r.Menu_Pause);
        ASSERT_TRUE(silentAt(c.hz)) << "pause: still sounding";
        players::Player& player = players::CurrentPlayer();
        EXPECT_NEAR(player.position() / player.unitsPerSecond(), heardMs() / 1000, 0.15);
    }
}

TEST_P(TransportSound, TheSeekBarSeeksWherePressedAndDraggedOnlyWhileHeld)
{
    const QString tone = WriteToneWav(tree + QStringLiteral("/long550.wav"), 550, 10);
    fill({tone});
    playFrom(1);
    ASSERT_TRUE(hears(550));
    ASSERT_TRUE(testenv::WaitFor([&] { return r.HScroll1->Max() == 10; }));
    players::MediaPlayerControl* mp = Form_MMPlayer().MPlayer1;
    auto position = [&] { return mp->MPCurrentPosition(); };
    // Where the player plays once its seek is done (playing on would take
    // seconds to get to where a seek goes).
    auto settled = [&] {
        EXPECT_TRUE(testenv::WaitFor([&] { return !mp->engine().isSeeking(); }));
        return position();
    };
    players::cpvSlider* bar = r.HScroll1;
    bar->setGeometry(0, 0, 400, 20);

    // A press on the rail: the thumb jumps there and the player follows.
    mouse(bar, QEvent::MouseButtonPress, 280);
    EXPECT_TRUE(r.SeekBarPressed);
    double at = settled();
    EXPECT_TRUE(at > 6 && at < 8.5) << at;
    // Dragged back while held.
    mouse(bar, QEvent::MouseMove, 80);
    at = settled();
    EXPECT_TRUE(at > 1 && at < 3.5) << at;
    mouse(bar, QEvent::MouseButtonRelease, 80);
    EXPECT_FALSE(r.SeekBarPressed);
    EXPECT_EQ(bar->toolTip(), QString::number(bar->Value()));

    // Let go, the player's own reports move the bar without seeking: it
    // runs on from where it was, never back and never ahead of the clock.
    const double from = position();
    QElapsedTimer clock;
    clock.start();
    double last = from;
    bool back = false;
    EXPECT_TRUE(testenv::WaitFor([&] {
        const double p = position();
        back = back || p < last - 0.3;
        last = p;
        return p > from + 1.2;
    }));
    EXPECT_FALSE(back);
    EXPECT_LT(position(), from + clock.elapsed() / 1000.0 + 0.8);
    EXPECT_TRUE(hears(550));

    // A screen reader sets the position: the player goes there, and the bar
    // is let go again.
    QAccessibleInterface* seekBar = QAccessible::queryAccessibleInterface(bar);
    ASSERT_TRUE(seekBar && seekBar->valueInterface());
    seekBar->valueInterface()->setCurrentValue(8);
    EXPECT_FALSE(r.SeekBarPressed);
    at = settled();
    EXPECT_TRUE(at > 7.5 && at < 9.5) << at;
}

TEST_P(TransportSound, TheSeekBarSeeksTheRealPlayerInMilliseconds)
{
    for (const auto& [file, hz] : kRealFiles) {
        SCOPED_TRACE(file);
        players::RealPlayerControl* ra = playInReal(file, hz);
        ASSERT_TRUE(ra);
        EXPECT_TRUE(testenv::PlaysOn(ra->engine(), path()));
        ASSERT_TRUE(testenv::WaitFor([&] { return ra->RealGetLength() > 2500 && ra->RealGetPosition() > 100; }));
        players::cpvSlider* bar = r.HScroll1;
        bar->setGeometry(0, 0, 300, 20);
        bar->setMax(3);  // as the RealPlayer window reports the length
        mouse(bar, QEvent::MouseButtonPress, 200);
        EXPECT_EQ(bar->Max(), 3);
        const int32_t target = bar->Value() * 1000;
        ASSERT_GE(target, 1000);
        // Where it plays once the seek is done (playing on would take a second to get there).
        EXPECT_TRUE(testenv::WaitFor([&] { return !ra->engine().isSeeking(); }));
        EXPECT_LT(std::abs(ra->RealGetPosition() - target), 400) << ra->RealGetPosition() << " for " << target;
        mouse(bar, QEvent::MouseButtonRelease, 200);
        EXPECT_TRUE(hears(hz));
        testenv::Choose(r.Menu5_StopContinuPlay);
    }
}

TEST_P(TransportSound, SegmentRepeatHoldsWindowsMediaBetweenAAndB)
{
    const QString wav = WriteToneWav(tree + QStringLiteral("/long550.wav"), 550, 10);
    const QString wma = lightmedia::Ffmpeg({"-i", wav, "-c:a", "wmav2"}, tree + QStringLiteral("/long550.wma"));
    for (const QString& tone : {wav, wma}) {
        SCOPED_TRACE(tone.toStdString());
        fill({tone});
        playFrom(1);
        ASSERT_TRUE(hears(550));
        ASSERT_TRUE(testenv::WaitFor([] { return stateIs(core::PS_PLAYING); }));
        players::MediaPlayerControl* mp = Form_MMPlayer().MPlayer1;
        EXPECT_TRUE(testenv::PlaysOn(mp->engine(), path()));
        auto position = [&] { return mp->MPCurrentPosition(); };

        float a = 0, b = 0;
        markSegment(position, 1, 1.0, 2.5, &a, &b);  // seconds
        if (HasFatalFailure()) return;
        EXPECT_TRUE(r.Timer5->Enabled());

        // Four seconds later playback still runs between A and B.
        double largest = 0;
        bool wentBack = false;
        watch(position, 4000, b - 0.1, a + 0.5, &largest, &wentBack);
        EXPECT_LT(largest, b + 0.5);
        EXPECT_TRUE(wentBack);
        EXPECT_TRUE(hears(550));

        // Paused past B: the next tick plays on from A.
        testenv::Choose(r.Menu_Pause);
        ASSERT_TRUE(testenv::WaitFor([] { return stateIs(core::PS_PAUSED); }));
        EXPECT_TRUE(silentAt(550));
        PS().SegmentEnd = 0.5f;
        EXPECT_TRUE(hears(550)) << "the repeat did not resume";
        EXPECT_TRUE(testenv::WaitFor([&] { return std::abs(position() - a) < 0.5; })) << position();

        // Off: playback goes on past B.
        testenv::Choose(r.Menu_BeginReListen);
        EXPECT_FALSE(r.Timer5->Enabled());
        EXPECT_TRUE(testenv::WaitFor([&] { return position() > b + 0.8; })) << position();
        testenv::Choose(r.Menu5_StopContinuPlay);
    }
}

TEST_P(TransportSound, SegmentRepeatHoldsTheRealPlayerInMilliseconds)
{
    for (const auto& [file, hz] : kRealFiles) {
        SCOPED_TRACE(file);
        players::RealPlayerControl* ra = playInReal(file, hz);
        ASSERT_TRUE(ra);
        EXPECT_TRUE(testenv::PlaysOn(ra->engine(), path()));
        realReports();
        auto position = [&] { return double(ra->RealGetPosition()); };

        float a = 0, b = 0;
        markSegment(position, 1000, 400, 1400, &a, &b);  // milliseconds
        if (HasFatalFailure()) return;

        // Longer than the whole clip: without the repeat it would have ended.
        double largest = 0;
        bool wentBack = false;
        watch(position, 3000, b - 100, a + 400, &largest, &wentBack);
        EXPECT_LT(largest, b + 450);
        EXPECT_TRUE(wentBack);
        EXPECT_EQ(ra->RealGetPlayState(), players::rpPlaying);
        EXPECT_TRUE(hears(hz));
        testenv::Choose(r.Menu_BeginReListen);
        testenv::Choose(r.Menu5_StopContinuPlay);
    }
}
