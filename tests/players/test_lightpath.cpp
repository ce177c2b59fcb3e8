// Plain audio files that mislead a decoder, played from the list as a user
// plays them: an MP3 without a frame count shows its true length and seeks
// into its second half; a file whose name lies, a WAV whose sizes were never
// written and a chained Ogg are heard whole before the next item starts; an
// item followed by one of another sample rate is heard to its last sample;
// what a .wma, .m4a or .mp4 file holds decides whether the light path or
// libmpv plays it (also past many ID3 tags); a file started before the
// window was built is taken over where it has got to, and one heard through
// by then is not played again; an MP3 cut short is heard to its last whole
// frame, and an item of one sample ends as any other.
#include "tests/mainwindow/playroad_fixture.h"
#include "tests/players/audiopath.h"
#include "tests/players/lightmedia.h"
#include "tests/support/userinput.h"

#include "core/fileroutines.h"
#include "players/cpvslider.h"
#include "players/enginepreload.h"
#include "players/mediaplayercontrol.h"
#include "players/mpvengine.h"
#include "players/realplayercontrol.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <functional>

using namespace platform;
using core::PS;
using lightmedia::Ffmpeg;
using lightmedia::Tones;

namespace {

double ms(int64_t frames) { return testenv::SinkRecorder::FramesToMs(frames); }

class LightPathRoad : public PlayRoadSound {
protected:
    LightPathRoad() : PlayRoadSound(1500) {}
    QString path(const char* name) const { return tree + u'/' + QString::fromLatin1(name); }
};

// ---------------------------------------------------------------- lengths

struct LengthCase {
    const char* name;
    // Makes the file in the folder: `low` Hz in its first half, `high` in its second.
    std::function<QString(const QString& dir)> make;
    int seconds;
};
void PrintTo(const LengthCase& c, std::ostream* os) { *os << c.name; }

class Mp3Lengths : public LightPathRoad, public ::testing::WithParamInterface<LengthCase> {};

QString vbrWithoutFrameCount(const QString& dir)
{
    return Ffmpeg(Tones({{440, 20}, {880, 20}}, 44100, 2) + QStringList{"-c:a", "libmp3lame", "-q:a", "2", "-write_xing", "0",
                                                                          "-id3v2_version", "0"},
                  dir + "/vbr.mp3");
}

QString cbrAfterALargeCover(const QString& dir)
{
    const QString bare = Ffmpeg(Tones({{440, 2.5}, {880, 2.5}}, 44100, 2) + QStringList{"-c:a", "libmp3lame", "-b:a", "128k",
                                                                                          "-write_xing", "0", "-id3v2_version", "0"},
                                dir + "/bare.mp3");
    if (bare.isEmpty()) return {};
    return testenv::WriteFile(dir + "/cover.mp3", lightmedia::Id3WithPicture(1900 * 1000) + testenv::ReadFile(bare));
}

} // namespace

// The length readout and the seek bar show the true length, and a press on
// the bar's last fifth is heard there.
TEST_P(Mp3Lengths, TheReadoutShowsTheTrueLengthAndTheSeekBarReachesTheSecondHalf)
{
    const LengthCase& c = GetParam();
    const QString file = c.make(tree);
    ASSERT_FALSE(file.isEmpty());
    fill({file});
    playFrom(1);
    EXPECT_EQ(PS().CurrentPlayerKind, core::PK_REAL);
    ASSERT_TRUE(hears(440));
    players::RealPlayerControl* ra = RealVideo().RealAudio1;
    EXPECT_TRUE(ra->engine().isLight());
    const QString length = core::SecondsToClock(c.seconds);
    EXPECT_TRUE(testenv::WaitFor([&] { return r.Label_SongLeng->Caption() == length && r.HScroll1->Max() == c.seconds; }))
        << r.Label_SongLeng->Caption().toStdString() << ", bar to " << r.HScroll1->Max();

    players::cpvSlider* bar = r.HScroll1;
    bar->setGeometry(0, 0, 400, 20);
    testenv::Mouse(bar, QEvent::MouseButtonPress, Qt::LeftButton, QPointF(400 * 0.85, 10));
    testenv::Mouse(bar, QEvent::MouseButtonRelease, Qt::LeftButton, QPointF(400 * 0.85, 10));
    // Heard there, not half-way on from where it played before.
    EXPECT_TRUE(hears(880)) << "at " << ra->RealGetPosition() << " ms of " << ra->RealGetLength();
    EXPECT_GT(ra->RealGetPosition(), c.seconds * 1000 * 3 / 4);
}

INSTANTIATE_TEST_SUITE_P(LightPath, Mp3Lengths,
                         ::testing::Values(LengthCase{"VbrWithoutAFrameCount", vbrWithoutFrameCount, 40},
                                           LengthCase{"CbrAfterALargeCover", cbrAfterALargeCover, 5}),
                         [](const ::testing::TestParamInfo<LengthCase>& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------- heard whole

namespace {

// Each makes a file of 440 Hz for a second, then 660 Hz for a second.
struct WholeCase {
    const char* name;
    std::function<QString(const QString& dir)> make;
};
void PrintTo(const WholeCase& c, std::ostream* os) { *os << c.name; }

class HeardWhole : public LightPathRoad, public ::testing::WithParamInterface<WholeCase> {};

QString twoTones(const QString& dir, const char* name, const QStringList& encoding, int rate = 44100)
{
    return Ffmpeg(Tones({{440, 1}, {660, 1}}, rate, 2) + encoding, dir + u'/' + QString::fromLatin1(name));
}

// A WAV named .mp3 whose samples start with what looks like MPEG frames.
QString wavNamedMp3(const QString& dir)
{
    const QString wav = twoTones(dir, "lie.wav", {"-c:a", "pcm_s16le"});
    if (wav.isEmpty()) return {};
    QByteArray bytes = testenv::ReadFile(wav);
    const QByteArray frames = lightmedia::FalseMpegFrames(4);
    bytes.replace(bytes.indexOf("data") + 8, frames.size(), frames);
    return testenv::WriteFile(dir + "/lie.mp3", bytes);
}

// An Ogg named .mp3 with MPEG frames in its comment.
QString oggNamedMp3(const QString& dir)
{
    const QByteArray placeholder(1668, 'Q');
    const QString ogg = twoTones(dir, "lie.ogg", {"-c:a", "libvorbis", "-metadata", "comment=" + QString::fromLatin1(placeholder)});
    if (ogg.isEmpty()) return {};
    QByteArray bytes = testenv::ReadFile(ogg);
    const qsizetype at = bytes.indexOf(placeholder);
    if (at < 0) return {};
    bytes.replace(at, placeholder.size(), lightmedia::FalseMpegFrames(4));
    return testenv::WriteFile(dir + "/lie.mp3", lightmedia::FixOggChecksums(bytes));
}

// A WAV as a recorder leaves it when it is not closed: RIFF and data sizes 0.
QString wavWithoutSizes(const QString& dir)
{
    const QString wav = twoTones(dir, "rec.wav", {"-c:a", "pcm_s16le"});
    if (wav.isEmpty()) return {};
    QByteArray bytes = testenv::ReadFile(wav);
    lightmedia::PutLittleEndian32(bytes, 4, 0);
    lightmedia::PutLittleEndian32(bytes, bytes.indexOf("data") + 4, 0);
    return testenv::WriteFile(wav, bytes);
}

// Two Ogg Vorbis links one after the other, as a recorded stream is.
QString chainedOgg(const QString& dir)
{
    QByteArray bytes;
    for (const auto& [hz, serial] : {std::pair{440, "1"}, std::pair{660, "2"}}) {
        const QString link = Ffmpeg(Tones({{hz, 1}}, 44100, 2) + QStringList{"-c:a", "libvorbis", "-serial_offset", serial},
                                    dir + QStringLiteral("/link%1.ogg").arg(serial));
        if (link.isEmpty()) return {};
        bytes += testenv::ReadFile(link);
    }
    return testenv::WriteFile(dir + "/chain.ogg", bytes);
}

} // namespace

// In continuous play the file's second tone is heard for its whole second,
// and the next item only after it.
TEST_P(HeardWhole, InContinuousPlayTheNextItemStartsOnlyAfterTheFileWasHeard)
{
    const QString file = GetParam().make(tree);
    const QString next = Ffmpeg(Tones({{880, 2}}, 44100, 2) + QStringList{"-c:a", "pcm_s16le"}, path("next.wav"));
    ASSERT_FALSE(file.isEmpty() || next.isEmpty());
    fill({file, next});
    continuousOn();
    const int64_t start = rec.frames();
    playFrom(1);
    ASSERT_TRUE(hears(880)) << seen.join(QStringLiteral(" | ")).toStdString();
    ASSERT_TRUE(testenv::RecordedPast(rec, rec.toneSpan(0, 880, start).first, 300));
    const testenv::ToneSpan second = rec.toneSpan(0, 660, start);
    const testenv::ToneSpan after = rec.toneSpan(0, 880, start);
    ASSERT_GE(second.first, 0) << "the file's second tone is never heard";
    EXPECT_GE(ms(second.last - second.first), 900.0);
    EXPECT_GE(after.first, second.last - rec.kRate / 50);
    EXPECT_EQ(PS().CurrentIndex, 2);
}

INSTANTIATE_TEST_SUITE_P(LightPath, HeardWhole,
                         ::testing::Values(WholeCase{"WavNamedMp3", wavNamedMp3}, WholeCase{"OggNamedMp3", oggNamedMp3},
                                           WholeCase{"WavWithoutSizes", wavWithoutSizes},
                                           WholeCase{"ChainedOgg", chainedOgg}),
                         [](const ::testing::TestParamInfo<WholeCase>& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------- another rate

// Items of 44.1 and 48 kHz by turns, each closed by a 100 ms marker tone up
// to its last sample: every marker is heard whole before the next item.
TEST_F(LightPathRoad, AnItemFollowedByAnotherRateIsHeardToItsLastSample)
{
    struct Item {
        int hz, marker, rate;
    };
    const Item items[] = {{440, 1760, 44100}, {660, 2640, 48000}, {550, 2200, 44100}, {880, 3080, 48000}};
    QStringList list;
    for (const Item& i : items) {
        list << Ffmpeg(Tones({{i.hz, 0.6}, {i.marker, 0.1}}, i.rate, 2) + QStringList{"-c:a", "pcm_s16le"},
                       path(QStringLiteral("item%1.wav").arg(list.size()).toLatin1().constData()));
        ASSERT_FALSE(list.last().isEmpty());
    }
    fill(list);
    continuousOn();
    // Long blocks let the sink hold as much as a sound card does: what the
    // server has taken is heard only later.
    ASSERT_TRUE(rec.start(QString(), 100)) << rec.error().toStdString();
    const int64_t start = rec.frames();
    playFrom(1);
    ASSERT_TRUE(testenv::WaitFor([&] { return rec.toneSpan(0, items[3].marker, start).last >= 0; }));
    ASSERT_TRUE(testenv::RecordedPast(rec, rec.frames(), 300));
    int64_t after = start;
    for (const Item& i : items) {
        SCOPED_TRACE(i.marker);
        const testenv::ToneSpan tone = rec.toneSpan(0, i.hz, after);
        const testenv::ToneSpan marker = rec.toneSpan(0, i.marker, after);
        ASSERT_GE(marker.first, 0) << "the item's end is never heard";
        EXPECT_GT(marker.first, tone.first);
        EXPECT_GE(ms(marker.last - marker.first), 97.0) << "the item's last moments are cut";
        after = marker.last - rec.kRate / 200;
    }
}

// ---------------------------------------------------------------- by what the file holds

namespace {

// Each makes a file of 440 Hz for two seconds.
struct HoldsCase {
    const char* name;
    std::function<QString(const QString& dir)> make;
    bool light;  // the light path plays it, else libmpv
};
void PrintTo(const HoldsCase& c, std::ostream* os) { *os << c.name; }

class ByWhatItHolds : public LightPathRoad, public ::testing::WithParamInterface<HoldsCase> {};

QString tone(const QString& dir, const char* name, const QStringList& encoding, int channels = 2)
{
    return Ffmpeg(Tones({{440, 2}}, 44100, channels) + encoding, dir + u'/' + QString::fromLatin1(name));
}

QString untaggedMp3(const QString& dir) { return tone(dir, "a.mp3", {"-c:a", "libmp3lame", "-id3v2_version", "0"}); }

// The file with `count` empty ID3v2 tags put before it.
QString stackedTags(const QString& file, int count)
{
    if (file.isEmpty()) return {};
    return testenv::WriteFile(file, QByteArray("ID3\x03\0\0\0\0\0\0", 10).repeated(count) + testenv::ReadFile(file));
}

QString renamed(const QString& file, const char* name)
{
    if (file.isEmpty()) return {};
    const QString to = QFileInfo(file).path() + u'/' + QString::fromLatin1(name);
    return QFile::rename(file, to) ? to : QString();
}

} // namespace

// Played from the list, the file is heard, through the light path or libmpv
// as what it holds decides, whatever its name says.
TEST_P(ByWhatItHolds, TheFileIsHeardOnItsPath)
{
    const HoldsCase& c = GetParam();
    const QString file = c.make(tree);
    ASSERT_FALSE(file.isEmpty());
    fill({file});
    playFrom(1);
    ASSERT_TRUE(hears(440)) << seen.join(QStringLiteral(" | ")).toStdString();
    const bool real = PS().CurrentPlayerKind == core::PK_REAL;
    const players::MpvEngine& engine = real ? RealVideo().RealAudio1->engine() : Form_MMPlayer().MPlayer1->engine();
    EXPECT_EQ(engine.isLight(), c.light);
}

INSTANTIATE_TEST_SUITE_P(
    LightPath, ByWhatItHolds,
    ::testing::Values(
        HoldsCase{"Mp3NamedWma", [](const QString& d) { return renamed(tone(d, "a.mp3", {"-c:a", "libmp3lame"}), "a.wma"); }, true},
        HoldsCase{"WmaNamedM4a", [](const QString& d) { return renamed(tone(d, "a.wma", {"-c:a", "wmav2"}), "a.m4a"); }, true},
        HoldsCase{"M4aNamedWma", [](const QString& d) { return renamed(tone(d, "a.m4a", {"-c:a", "aac"}), "a.wma"); }, true},
        HoldsCase{"AlacNamedMp4", [](const QString& d) { return tone(d, "a.mp4", {"-c:a", "alac"}); }, true},
        HoldsCase{"M4aWithACover",
                  [](const QString& d) {
                      const QString cover = Ffmpeg({"-f", "lavfi", "-i", "testsrc=s=64x64:d=1", "-frames:v", "1"}, d + "/cover.png");
                      return Ffmpeg(QStringList{"-i", cover} + Tones({{440, 2}}, 44100, 2) +
                                        QStringList{"-map", "1", "-map", "0", "-c:a", "aac", "-c:v", "png",
                                                    "-disposition:v:0", "attached_pic"},
                                    d + "/cover.m4a");
                  },
                  true},
        HoldsCase{"FilmNamedMp4",
                  [](const QString& d) {
                      return Ffmpeg(QStringList{"-f", "lavfi", "-i", "testsrc=s=64x64:d=2"} + Tones({{440, 2}}, 44100, 2) +
                                        QStringList{"-c:a", "aac", "-c:v", "mpeg4"},
                                    d + "/film.mp4");
                  },
                  false},
        HoldsCase{"TwoSoundTracks",
                  [](const QString& d) {
                      // The first input without its options for the output.
                      return Ffmpeg(Tones({{440, 2}}, 44100, 1).mid(0, 4) + Tones({{440, 2}}, 44100, 2) +
                                        QStringList{"-map", "0", "-map", "1", "-c:a", "aac"},
                                    d + "/two.m4a");
                  },
                  false},
        HoldsCase{"SixChannels", [](const QString& d) { return tone(d, "six.m4a", {"-c:a", "aac", "-ac", "6"}); }, false},
        HoldsCase{"AdtsNamedAac", [](const QString& d) { return tone(d, "a.aac", {"-c:a", "aac", "-f", "adts"}); }, false},
        // Empty ID3 tags stacked before the audio: as many as taggers leave,
        // and more, which the light path does not walk one by one.
        HoldsCase{"Mp3AfterSixteenTags", [](const QString& d) { return stackedTags(untaggedMp3(d), 16); }, true},
        HoldsCase{"Mp3AfterSeventeenTags", [](const QString& d) { return stackedTags(untaggedMp3(d), 17); }, false}),
    [](const ::testing::TestParamInfo<HoldsCase>& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------- the early start

namespace {
// The early start as the command line makes it; none is left for the next test.
class EarlyStart : public LightPathRoad {
protected:
    void TearDown() override
    {
        players::EndEarlyPlayback();
        LightPathRoad::TearDown();
    }
};
} // namespace

// A file started before the window was built (as the command line's is)
// plays on when the play routine hands the item to its player: from where it
// has got to, not from its start.
TEST_F(EarlyStart, IsTakenOverWhereItHasGotTo)
{
    const QString file = Ffmpeg(Tones({{440, 3}}, 44100, 2) + QStringList{"-c:a", "pcm_s16le"}, path("long.wav"));
    ASSERT_FALSE(file.isEmpty());
    fill({file});
    players::StartPlayingEarly(file);
    ASSERT_TRUE(hears(440));
    const int64_t heard = rec.frames();
    ASSERT_TRUE(testenv::RecordedPast(rec, heard, 500));
    playFrom(1);
    players::MediaPlayerControl& mp = *Form_MMPlayer().MPlayer1;
    ASSERT_TRUE(mp.engine().isLight());
    ASSERT_TRUE(testenv::WaitFor([&] { return mp.MPPlayState() == players::mpPlaying; }, 10000));
    EXPECT_GE(mp.MPCurrentPosition(), 0.5);
    ASSERT_TRUE(silentAt(440, 10000));
    const testenv::Sounds sounds = testenv::SoundsHeard(rec, 0);
    EXPECT_EQ(sounds.count, 1);
    EXPECT_EQ(sounds.gapMs, 0);
    EXPECT_NEAR(sounds.firstMs(), 3000, 20);
}

// A file the early start played through before the play routine handed it
// to its player (a short one, or a slow start) is not played a second time.
TEST_F(EarlyStart, AnItemHeardThroughBeforeItsPlayerTookItOverIsNotPlayedAgain)
{
    const QString file = Ffmpeg(Tones({{660, 0.1}}, 44100, 2) + QStringList{"-c:a", "pcm_s16le"}, path("short.wav"));
    ASSERT_FALSE(file.isEmpty());
    fill({file});
    players::StartPlayingEarly(file);
    ASSERT_TRUE(hears(660));
    ASSERT_TRUE(silentAt(660));
    playFrom(1);
    players::MediaPlayerControl& mp = *Form_MMPlayer().MPlayer1;
    ASSERT_TRUE(testenv::WaitFor([&] { return mp.MPPlayState() == players::mpStopped; }, 10000));
    ASSERT_TRUE(testenv::RecordedPast(rec, rec.frames(), 500));
    const testenv::Sounds sounds = testenv::SoundsHeard(rec, 0);
    EXPECT_EQ(sounds.count, 1);
    EXPECT_NEAR(sounds.firstMs(), 100, 20);
}

// ---------------------------------------------------------------- the shortest, cut short

namespace {
class OnEachPath : public testenv::OnEachAudioPath<LightPathRoad> {};
INSTANTIATE_ON_EACH_AUDIO_PATH(OnEachPath);

// The samples ffmpeg decodes from a file.
int64_t FfmpegSamples(const QString& file)
{
    QProcess p;
    p.start(QStringLiteral("ffmpeg"), {"-nostdin", "-v", "error", "-i", file, "-ac", "1", "-f", "f32le", "-"});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) return -1;
    return p.readAllStandardOutput().size() / 4;
}
} // namespace

// An MP3 file cut short in a frame is heard to its end as ffmpeg decodes
// it: its last whole frame too (whose last samples the decoder gives out
// only with the frame after it).
TEST_P(OnEachPath, AnMp3CutShortIsHeardToItsLastWholeFrame)
{
    constexpr double kFirst = 0.3;  // 440 Hz, then 880 Hz (cut short)
    const QString whole = Ffmpeg(Tones({{440, kFirst}, {880, 0.3}}, 44100, 2) +
                                     QStringList{"-c:a", "libmp3lame", "-b:a", "128k", "-id3v2_version", "0"},
                                 tree + "/whole.mp3");
    ASSERT_FALSE(whole.isEmpty());
    const QByteArray bytes = testenv::ReadFile(whole);
    for (const int cut : {700, 1000, 1300}) {
        SCOPED_TRACE(cut);
        const QString file = testenv::WriteFile(tree + "/cut.mp3", bytes.left(bytes.size() - cut));
        const int64_t samples = FfmpegSamples(file);
        ASSERT_GT(samples, 0);
        fill({file});
        const int64_t from = rec.frames();
        playFrom(1);
        ASSERT_TRUE(hears(880));
        ASSERT_TRUE(silentAt(880));
        const testenv::ToneSpan second = rec.toneSpan(0, 880, from);
        // Measured in 5 ms stretches; a frame is 26 ms.
        EXPECT_NEAR(ms(second.last - second.first), ms(samples) - kFirst * 1000, 8);
        unloadPlayers();
    }
}

// An item ends, however short, and continuous play goes on: an M4A of one
// sample (of which nothing decodes, so libmpv plays it on either path),
// also when the window is too busy to hear from the player before the item
// is through.
TEST_P(OnEachPath, AnItemOfOneSampleEndsAndTheListGoesOn)
{
    fill({fixture("onesample.m4a"), fixture("tone660.wav")});
    continuousOn();
    playFrom(1);
    ASSERT_EQ(PS().CurrentPlayerKind, core::PK_REAL);
    players::MpvEngine& engine = RealVideo().RealAudio1->engine();
    // Once libmpv has opened the file, the window is busy (takes no events)
    // until libmpv has reached its end: the player hears of the open, the
    // start and the end at once.
    ASSERT_TRUE(testenv::WaitFor([&] { return engine.engineProperty("file-format").isValid(); }, 15000));
    QElapsedTimer busy;
    busy.start();
    while (!engine.engineProperty("eof-reached").toBool() && busy.elapsed() < 15000) QThread::msleep(5);
    ASSERT_TRUE(hears(660, 15000)) << seen.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(PS().CurrentIndex, 2);
}
