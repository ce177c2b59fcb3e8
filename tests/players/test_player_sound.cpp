// What the players make is heard: the tone arrives on the test sink's
// monitor at its frequency, and volume, balance and mute change what the
// monitor carries on each channel.
#include "tests/players/audiopath.h"
#include "tests/players/lightmedia.h"
#include "tests/players/playertest.h"

#include <QDir>
#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

using namespace players;
using namespace playertest;

namespace {

// Plays fixture tones through both player controls, on the light path and on libmpv, and checks
// what the recorder rec captures from the sink. It checks the pitch, the level against kToneRms
// and the lack of other tones, then how balance, volume, mute, pause and stop change each
// channel's RMS. Each test starts playback, waits for sound and for the onset to pass, and only
// then measures. Checks after a setting changes poll with WaitFor, since the level settles some
// time later. kWindowMs is the trailing window, in ms, over which waitChannels and levels take
// each channel's RMS.
constexpr int kWindowMs = 250;
// The level of the fixture tones (a peak of about 0.088 of full scale);
// their MP3 copies come out about half a decibel lower.
constexpr double kToneRms = 0.0625;

using testenv::AudioPath;

// One parameter set: the fixture name, whether a RealPlayerControl (true) or a MediaPlayerControl
// (false) plays it, the expected frequency in Hz, and the audio path chosen before the fixture
// starts.
struct ToneCase {
    const char* file;
    bool real;
    double hz;
    AudioPath path = AudioPath::Light;  // for plain audio files, the engine's path
};
// Gives gtest the file name to print for a case.
void PrintTo(const ToneCase& c, std::ostream* os) { *os << c.file; }

// Selects the case's audio path around the fixture's own setup and puts the light path back
// afterwards, so later tests in the run start on it again.
class ToneOnTheSink : public PlayerFixture, public ::testing::WithParamInterface<ToneCase> {
protected:
    void SetUp() override
    {
        // Set before PlayerFixture::SetUp, so the path is already chosen when the fixture's setup
        // runs.
        testenv::UseAudioPath(GetParam().path);
        PlayerFixture::SetUp();
    }
    void TearDown() override
    {
        testenv::UseAudioPath(AudioPath::Light);
        PlayerFixture::TearDown();
    }
};

// Waits until both channels satisfy the condition over the last window.
bool waitChannels(const testenv::SinkRecorder& rec, const std::function<bool(double l, double r)>& ok, int ms = testenv::kHangMs)
{
    // On each poll takes the RMS of channel 0 as l and channel 1 as r over the last kWindowMs; the
    // result is WaitFor's, so false means the condition never held within ms.
    return testenv::WaitFor([&] { return ok(rec.lastStats(0, kWindowMs).rms, rec.lastStats(1, kWindowMs).rms); }, ms);
}

// A measure over the last 400 ms as most of its 50 ms stretches give it: a
// dropout (a player starved on a busy machine) does not pull it down.
double typical(const testenv::SinkRecorder& rec, const std::function<double(int64_t from, int64_t to)>& measure)
{
    // One block is a twentieth of the sample rate, 50 ms of frames; eight blocks reach back 400 ms
    // from the newest recorded frame.
    constexpr int64_t block = testenv::SinkRecorder::kRate / 20;
    const int64_t end = rec.frames();
    std::vector<double> values;
    for (int64_t from = end - 8 * block; from < end; from += block) values.push_back(measure(from, from + block));
    // nth_element puts the fifth smallest of the eight at index 4 without a full sort, so up to
    // four quiet blocks cannot pull the result down: 0, 0, 0, 0.060, 0.061, 0.062, 0.063, 0.064
    // gives 0.061.
    std::nth_element(values.begin(), values.begin() + 4, values.end());
    return values[4];
}

// Both channels' RMS over the trailing window, for failure messages.
QString levels(const testenv::SinkRecorder& rec)
{
    return QStringLiteral("left %1, right %2").arg(rec.lastStats(0, kWindowMs).rms).arg(rec.lastStats(1, kWindowMs).rms);
}

} // namespace

TEST_P(ToneOnTheSink, AtItsFrequencyOnBothChannels)
{
    const ToneCase& c = GetParam();
    std::unique_ptr<MediaPlayerControl> mp;
    std::unique_ptr<RealPlayerControl> ra;
    // Only the pointer for the chosen control is filled; RealStart starts one, MPPlay the other
    // after its file name is set.
    if (c.real) {
        ra = std::make_unique<RealPlayerControl>();
        ra->setRealSource(testenv::Fixture(c.file));
        ra->RealStart();
    } else {
        mp = std::make_unique<MediaPlayerControl>();
        mp->setMPFileName(testenv::Fixture(c.file));
        mp->MPPlay();
    }
    // clip.mpg is the only case whose name starts with clip., and its path is not checked, as the
    // path field covers plain audio files.
    if (!QString::fromLatin1(c.file).startsWith("clip.")) {
        EXPECT_TRUE(testenv::PlaysOn(c.real ? ra->engine() : mp->engine(), c.path));
    }
    // Waits for sound above 0.03 on the monitor; a negative result means none came within kHangMs.
    ASSERT_GE(rec.waitForSound(0.03, 100, testenv::kHangMs), 0) << "no sound on the monitor";
    // Lets 600 ms more be recorded so the 400 ms windows below hold the steady tone rather than
    // its start.
    ASSERT_TRUE(testenv::RecordedPast(rec, rec.frames(), 600));  // past the onset
    for (int ch = 0; ch < 2; ++ch) {
        // The tolerance is 2% of the tone, e.g. 440 ± 8.8 Hz.
        EXPECT_NEAR(rec.lastStats(ch, 400).frequency, c.hz, c.hz * 0.02) << "channel " << ch;
        // Within 12% of kToneRms, 0.0625 ± 0.0075; the MP3 copies, half a decibel lower, sit near
        // 0.059 and still pass.
        EXPECT_NEAR(typical(rec, [&](int64_t a, int64_t b) { return rec.stats(ch, a, b).rms; }), kToneRms, kToneRms * 0.12)
            << "channel " << ch;
        EXPECT_GT(typical(rec, [&](int64_t a, int64_t b) { return rec.toneLevel(ch, c.hz, a, b); }), 0.06);
        // Half again the frequency must stay quiet; for a 440 Hz case that probe is 660 Hz,
        // another fixture's pitch, so playing the wrong tone fails here.
        EXPECT_LT(typical(rec, [&](int64_t a, int64_t b) { return rec.toneLevel(ch, c.hz * 1.5, a, b); }), 0.01);
    }
}

// Each tone on the light path and again on libmpv, plus clip.mpg once; real set to true plays the
// case through the RealPlayer control.
INSTANTIATE_TEST_SUITE_P(Tones, ToneOnTheSink,
                         ::testing::Values(ToneCase{"tone440.mp3", true, 440}, ToneCase{"tone660.wav", false, 660},
                                           ToneCase{"tone880.mp3", true, 880}, ToneCase{"tone440.mp3", true, 440, AudioPath::Mpv},
                                           ToneCase{"tone660.wav", false, 660, AudioPath::Mpv},
                                           ToneCase{"tone880.mp3", true, 880, AudioPath::Mpv},
                                           ToneCase{"tone440.wma", false, 440},
                                           ToneCase{"tone440.wma", false, 440, AudioPath::Mpv},
                                           ToneCase{"tone440.m4a", true, 440},
                                           ToneCase{"tone440.m4a", true, 440, AudioPath::Mpv}, ToneCase{"clip.mpg", false, 440}),
                         [](const ::testing::TestParamInfo<ToneCase>& i) {
                             // Test names allow no dots: tone440.mp3 on libmpv becomes
                             // tone440_mp3_Libmpv.
                             return QString::fromLatin1(i.param.file).replace(u'.', u'_').toStdString() +
                                    (i.param.path == AudioPath::Mpv ? "_Libmpv" : "");
                         });

using SinkLevels = testenv::OnEachAudioPath<PlayerFixture>;
INSTANTIATE_ON_EACH_AUDIO_PATH(SinkLevels);
using MidiOnTheSink = PlayerFixture;

TEST_P(SinkLevels, BalanceVolumeAndMuteOfTheMediaPlayer)
{
    MediaPlayerControl mp;
    mp.setMPFileName(testenv::Fixture("tone440.wav"));
    EXPECT_TRUE(testenv::PlaysOn(mp.engine(), path()));
    // Loops the 3 s tone so it cannot end during the waits below; an ASSERT because otherwise the
    // later silences could come from the clip's end.
    ASSERT_TRUE(mp.engine().setEngineProperty("loop-file", QStringLiteral("inf")));  // long enough to listen
    mp.MPPlay();
    ASSERT_GE(rec.waitForSound(0.03, 100, testenv::kHangMs), 0);
    // Both channels must be above 0.8 × kToneRms = 0.05 before any change, so later drops come
    // from the settings.
    ASSERT_TRUE(waitChannels(rec, [](double l, double r) { return l > kToneRms * 0.8 && r > kToneRms * 0.8; }))
        << levels(rec).toStdString();

    mp.setMPBalance(kMpBalanceLeft);  // left only
    // Below 2% of kToneRms, 0.00125 RMS, counts as the silenced side.
    EXPECT_TRUE(waitChannels(rec, [](double l, double r) { return l > kToneRms * 0.8 && r < kToneRms * 0.02; }))
        << levels(rec).toStdString();
    mp.setMPBalance(kMpBalanceRight);  // right only
    EXPECT_TRUE(waitChannels(rec, [](double l, double r) { return l < kToneRms * 0.02 && r > kToneRms * 0.8; }))
        << levels(rec).toStdString();
    // Balance is in hundredths of a decibel: −2000 is −20 dB, an amplitude of 10^−1 = 0.1, so r/l
    // must be 0.1 ± 0.02 while the left stays full.
    mp.setMPBalance(-2000);  // the right 20 dB down
    EXPECT_TRUE(waitChannels(rec, [](double l, double r) { return l > kToneRms * 0.8 && std::abs(r / l - 0.1) < 0.02; }))
        << levels(rec).toStdString();
    mp.setMPBalance(0);
    // Back at the centre the two sides must match within 5%.
    EXPECT_TRUE(waitChannels(rec, [](double l, double r) { return l > kToneRms * 0.8 && std::abs(r / l - 1) < 0.05; }))
        << levels(rec).toStdString();

    // −1000 is −10 dB, 10^−0.5 ≈ 0.316 of kToneRms, about 0.0198 RMS on each channel.
    mp.setMPVolume(-1000);  // 10 dB down on both
    EXPECT_TRUE(waitChannels(rec, [](double l, double r) {
        return std::abs(l / kToneRms - 0.316) < 0.05 && std::abs(r / kToneRms - 0.316) < 0.05;
    })) << levels(rec).toStdString();
    mp.setMPVolume(kMpSilent);  // the silent end is silence
    // 1e-4 RMS is the silence threshold used throughout.
    EXPECT_TRUE(waitChannels(rec, [](double l, double r) { return l < 1e-4 && r < 1e-4; })) << levels(rec).toStdString();
    mp.setMPVolume(0);
    EXPECT_TRUE(waitChannels(rec, [](double l, double r) { return l > kToneRms * 0.8 && r > kToneRms * 0.8; }))
        << levels(rec).toStdString();
    mp.MPStop();
    EXPECT_TRUE(waitChannels(rec, [](double l, double r) { return l < 1e-4 && r < 1e-4; })) << "stop is silent";
}

TEST_P(SinkLevels, VolumeAndMuteOfTheRealPlayer)
{
    RealPlayerControl ra;
    ra.setRealSource(testenv::Fixture("tone660.mp3"));
    ra.RealStart();
    // Waits for the playing state before checking the path and setting the loop.
    ASSERT_TRUE(testenv::WaitFor([&] { return ra.RealGetPlayState() == rpPlaying; }));
    EXPECT_TRUE(testenv::PlaysOn(ra.engine(), path()));
    ASSERT_TRUE(ra.engine().setEngineProperty("loop-file", QStringLiteral("inf")));
    ASSERT_TRUE(waitChannels(rec, [](double l, double r) { return l > kToneRms * 0.8 && r > kToneRms * 0.8; }))
        << levels(rec).toStdString();

    ra.RealSetMute(true);
    EXPECT_TRUE(waitChannels(rec, [](double l, double r) { return l < 1e-4 && r < 1e-4; })) << levels(rec).toStdString();
    ra.RealSetMute(false);
    EXPECT_TRUE(waitChannels(rec, [](double l, double r) { return l > kToneRms * 0.8 && r > kToneRms * 0.8; }))
        << levels(rec).toStdString();
    ra.RealSetVolume(50);  // half way on the engine's cubic scale: 1/8 of the amplitude
    // 0.125 ± 0.03 of kToneRms is about 0.0078 ± 0.0019 RMS per channel.
    EXPECT_TRUE(waitChannels(rec, [](double l, double r) {
        return std::abs(l / kToneRms - 0.125) < 0.03 && std::abs(r / kToneRms - 0.125) < 0.03;
    })) << levels(rec).toStdString();
    ra.RealPause();
    EXPECT_TRUE(waitChannels(rec, [](double l, double r) { return l < 1e-4 && r < 1e-4; })) << "pause is silent";
}

// A mono file is heard on both channels 3 dB below its stereo copy, as
// libmpv spreads a centre channel, in each format of the light path.
TEST_P(SinkLevels, MonoIsHeardOnBothChannelsThreeDecibelsDown)
{
    // The mono and stereo copies are encoded afresh into this folder under the test root.
    const QString dir = testenv::Root() + "/mono";
    QDir().mkpath(dir);
    // The level of a file on each channel, once its onset is past.
    auto heard = [&](const QString& file) {
        // A new control for each file, so each measurement starts from a fresh open.
        MediaPlayerControl mp;
        mp.setMPFileName(file);
        EXPECT_TRUE(testenv::PlaysOn(mp.engine(), path()));
        mp.MPPlay();
        // The frame count before play, so the wait needs frames recorded for this file, not the
        // previous one.
        const int64_t from = rec.frames();
        EXPECT_TRUE(testenv::WaitFor([&] { return rec.frames() > from && rec.lastStats(0, 100).rms > 0.01; }));
        EXPECT_TRUE(testenv::RecordedPast(rec, rec.frames(), 600));
        // Both channels over the last 400 ms, taken before the stop.
        const std::pair levels{rec.lastStats(0, 400).rms, rec.lastStats(1, 400).rms};
        mp.MPStop();
        // Waits for silence so the next file's onset is not mixed with this file's tail.
        EXPECT_TRUE(waitChannels(rec, [](double l, double r) { return l < 1e-4 && r < 1e-4; }));
        return levels;
    };
    const struct {
        const char* codec;
        const char* ext;
    } formats[] = {{"pcm_s16le", "wav"}, {"libmp3lame", "mp3"}, {"flac", "flac"}, {"wmav2", "wma"}, {"aac", "m4a"}};
    for (const auto& [codec, ext] : formats) {
        SCOPED_TRACE(codec);
        QString files[2];
        // files[0] is the mono copy and files[1] the stereo one, each 2 s of 440 Hz at 44100 Hz.
        for (int channels : {1, 2})
            files[channels - 1] = lightmedia::Ffmpeg(lightmedia::Tones({{440, 2}}, 44100, channels) + QStringList{"-c:a", codec},
                                                     dir + QStringLiteral("/tone%1.").arg(channels) + QLatin1String(ext));
        // An empty name means that copy was not made, which ends the test.
        ASSERT_FALSE(files[0].isEmpty() || files[1].isEmpty());
        const auto stereo = heard(files[1]);
        const auto mono = heard(files[0]);
        // M_SQRT1_2 ≈ 0.707 is −3.01 dB; ±0.04 spans about −2.5 to −3.5 dB.
        EXPECT_NEAR(mono.first / stereo.first, M_SQRT1_2, 0.04);
        EXPECT_NEAR(mono.second / stereo.second, M_SQRT1_2, 0.04);
    }
}

TEST_F(MidiOnTheSink, MidiIsRenderedWithTheSoundFont)
{
    MediaPlayerControl mp;
    mp.setMPFileName(testenv::Fixture("tune.mid"));
    // The name reads back as set, before play.
    ASSERT_EQ(mp.MPFileName(), testenv::Fixture("tune.mid"));
    EXPECT_DOUBLE_EQ(mp.MPDuration(), 3.0);  // 6 quarter notes at 120 bpm
    mp.MPPlay();
    // A lower sound threshold, 0.01, than the tone tests' 0.03.
    const int64_t heard = rec.waitForSound(0.01, 100, testenv::kHangMs);
    ASSERT_GE(heard, 0) << "no sound on the monitor";
    // The first note is middle C: its fundamental stands out over A440's.
    ASSERT_TRUE(testenv::RecordedPast(rec, rec.frames(), 250));
    // Channel 0 over the last 200 ms: C4's fundamental at 261.63 Hz must be over three times A4's.
    const double c4 = rec.lastToneLevel(0, 261.63, 200);
    const double a4 = rec.lastToneLevel(0, 440.0, 200);
    EXPECT_GT(c4, 3 * a4) << "C4 " << c4 << ", A4 " << a4;
    // The last note is A440.
    mp.setMPCurrentPosition(2.6);
    ASSERT_TRUE(testenv::WaitFor([&] { return rec.lastToneLevel(0, 440.0, 200) > 3 * rec.lastToneLevel(0, 261.63, 200); }));
}
