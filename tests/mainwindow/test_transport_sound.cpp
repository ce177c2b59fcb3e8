// The transport on real playback, heard on the test sink: play, pause,
// resume, next, previous and stop through both players; the seek bar, and
// what is heard after a seek while playing; A-B segment repeat in each
// player's own unit, in WAV and WMA files, MP3 and M4A files.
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
#include <QFile>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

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

namespace {

// Where the sound after a seek to `target` begins, told by the file's own
// samples: noise, so that every stretch of it is found in one place only.
struct Landing {
    bool found = false;
    int64_t lost = 0;    // samples from the target on that were never heard
    int64_t silent = 0;  // silent frames just before the first one heard
};

// The left channel of `file` as ffmpeg decodes it (44.1 kHz); empty with a
// test failure when it cannot.
std::vector<float> DecodedLeft(const QString& file)
{
    const QString raw = lightmedia::Ffmpeg({"-i", file, "-f", "f32le", "-ac", "2", "-ar", "44100"}, file + QStringLiteral(".f32"));
    QFile f(raw);
    if (raw.isEmpty() || !f.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = f.readAll();
    std::vector<float> left(size_t(bytes.size()) / (2 * sizeof(float)));
    for (size_t i = 0; i < left.size(); ++i) std::memcpy(&left[i], bytes.constData() + i * 2 * sizeof(float), sizeof(float));
    return left;
}

// Looks for the sound of `file` from frame `target` on in the left channel
// of frames [from, to) of the recording: where the stretch 30 ms after the
// target sounds, and from there back to the first sample that is the
// file's (at the same gain).
Landing Find(const testenv::SinkRecorder& rec, const std::vector<float>& file, int64_t target, int64_t from, int64_t to)
{
    constexpr int64_t kOn = 1323, kLength = 882;  // 30 ms on, 20 ms long
    constexpr float kAgree = 0.01f, kQuiet = 0.001f;
    Landing l;
    if (target < 0 || target + kOn + kLength > int64_t(file.size())) return l;
    const std::vector<float> heard = rec.channelSlice(0, from, to);
    const float* want = file.data() + target + kOn;
    double wantPower = 0;
    for (int64_t i = 0; i < kLength; ++i) wantPower += double(want[i]) * want[i];
    double best = 0, gain = 0;
    int64_t at = -1;
    for (int64_t p = kOn; p + kLength <= int64_t(heard.size()); ++p) {
        double dot = 0, power = 0;
        for (int64_t i = 0; i < kLength; ++i) {
            dot += double(heard[size_t(p + i)]) * want[i];
            power += double(heard[size_t(p + i)]) * heard[size_t(p + i)];
        }
        if (power > 0 && dot / std::sqrt(power * wantPower) > best) {
            best = dot / std::sqrt(power * wantPower);
            at = p;
            gain = dot / wantPower;
        }
    }
    if (best < 0.95) return l;
    l.found = true;
    const int64_t start = at - kOn;  // where the target sounds if it is heard
    for (int64_t i = kOn - 1; i >= 0 && l.lost == 0; --i)
        if (std::fabs(heard[size_t(start + i)] - float(gain) * file[size_t(target + i)]) > kAgree) l.lost = i + 1;
    for (int64_t n = start + l.lost - 1; n >= 0 && std::fabs(heard[size_t(n)]) < kQuiet; --n) ++l.silent;
    return l;
}

// The light path's own stream (libmpv has an output of its own).
class LightPathSeekSound : public TransportSoundFixture {
protected:
    void SetUp() override
    {
        testenv::UseAudioPath(testenv::AudioPath::Light);
        TransportSoundFixture::SetUp();
    }
};

} // namespace

// A seek while playing is heard from its target sample on: none of the
// samples after it is lost, and no silence comes before it (the samples the
// sink has taken play out, then the target's), through either player
// window.
TEST_F(LightPathSeekSound, ASeekWhilePlayingIsHeardFromItsTargetSample)
{
    const QStringList noise = {"-f", "lavfi", "-i", "anoisesrc=d=12:c=white:r=44100:a=0.5:s=41", "-ac", "2", "-map_metadata", "-1"};
    const QString wav = lightmedia::Ffmpeg(noise + QStringList{"-c:a", "pcm_s16le"}, tree + QStringLiteral("/noise.wav"));
    const QString mp3 = lightmedia::Ffmpeg(noise + QStringList{"-c:a", "libmp3lame", "-b:a", "192k"}, tree + QStringLiteral("/noise.mp3"));
    for (const QString& file : {wav, mp3}) {
        SCOPED_TRACE(file.toStdString());
        const std::vector<float> samples = DecodedLeft(file);
        ASSERT_GT(samples.size(), size_t(11 * 44100));
        fill({file});
        playFrom(1);
        ASSERT_GT(rec.waitForSound(0.05, 50, 6000), 0);
        players::MpvEngine& engine = file == wav ? Form_MMPlayer().MPlayer1->engine() : RealVideo().RealAudio1->engine();
        EXPECT_TRUE(engine.isLight());
        ASSERT_TRUE(testenv::WaitFor([&] { return r.HScroll1->Max() == 12; }, 3000)) << r.HScroll1->Max();
        players::Player& player = players::CurrentPlayer();
        ASSERT_TRUE(testenv::WaitFor([&] { return player.position() / player.unitsPerSecond() > 0.3; }, 3000));
        players::cpvSlider* bar = r.HScroll1;
        bar->setGeometry(0, 0, 400, 20);
        // Half a second apart, each a second or more from where it plays
        // then and all before the end; heard afterwards.
        struct Seek {
            int second;
            int64_t pressed;  // frames recorded at the press
        };
        std::vector<Seek> seeks;
        for (const int second : {6, 1, 8, 3}) {
            const double x = bar->ThumbWidth() / 2.0 + (bar->width() - bar->ThumbWidth()) * second / double(bar->Max());
            const int64_t pressed = rec.frames();
            mouse(bar, QEvent::MouseButtonPress, x);
            mouse(bar, QEvent::MouseButtonRelease, x);
            ASSERT_EQ(bar->Value(), second);
            ASSERT_TRUE(testenv::RecordedPast(rec, pressed, 500));
            seeks.push_back({second, pressed});
        }
        testenv::Choose(r.Menu5_StopContinuPlay);
        for (size_t i = 0; i < seeks.size(); ++i) {
            const Seek& seek = seeks[i];
            SCOPED_TRACE(seek.second);
            // From 100 ms before the press: where samples after the target
            // were lost, the target's own place lies before the new sound.
            const int64_t to = i + 1 < seeks.size() ? seeks[i + 1].pressed : seek.pressed + 22050;
            const Landing l = Find(rec, samples, int64_t(seek.second) * 44100, seek.pressed - 4410, to);
            ASSERT_TRUE(l.found) << "the target's sound is not in the half second after the seek";
            EXPECT_LE(l.lost, 3) << "samples after the target never heard";
            EXPECT_LE(l.silent, 2) << "silent frames before the target's sound";
        }
    }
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
