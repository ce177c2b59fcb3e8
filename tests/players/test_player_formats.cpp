// Every kind of file of the fixture set plays through the control the
// program gives it: it opens, reports its length, its position advances and
// it reaches its end.
#include "tests/players/playertest.h"

#include <QElapsedTimer>
#include <cmath>

using namespace players;
using namespace playertest;

namespace {

// One fixture file with what it should report. The length is in seconds for both controls. The
// Real branch compares it in milliseconds, so 3.03 becomes 3030.
struct FormatCase {
    const char* file;
    bool real;      // played by the RealPlayer control (else the media player)
    double length;  // seconds
    QSize picture;  // clip size; 0 x 0 for sound only
};

// GoogleTest calls this to print a parameter in failure output, so a failing case shows only its
// file name and not the raw bytes of the struct.
void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.file; }

class PlaysEveryFormat : public PlayerFixture, public ::testing::WithParamInterface<FormatCase> {};

} // namespace

TEST_P(PlaysEveryFormat, OpensAdvancesAndEnds)
{
    const FormatCase& c = GetParam();
    const QString path = testenv::Fixture(c.file);
    const bool picture = IsPicturePath(path);
    // MIDI lengths must match within 0.01 s and the rest within 0.15 s. The Real branch scales
    // this by 1000, so tone440.mp3 may report 2880 to 3180 ms.
    const double tolerance = IsMidiFile(path) ? 0.01 : 0.15;

    if (!c.real) {
        MediaPlayerControl mp;
        MpLog log(mp);
        mp.setMPFileName(path);
        // setMPFileName returns only after the clip is open, so duration and picture size can be
        // read straight after it without waiting.
        ASSERT_EQ(mp.MPFileName(), path) << "the set returns once the clip is open";
        EXPECT_NEAR(mp.MPDuration(), c.length, tolerance);
        EXPECT_EQ(mp.MPImageSourceWidth(), c.picture.width());
        EXPECT_EQ(mp.MPImageSourceHeight(), c.picture.height());
        mp.MPPlay();
        ASSERT_TRUE(testenv::WaitFor([&] { return mp.MPPlayState() == mpPlaying; })) << mp.MPPlayState();
        // The first reading is taken only once play is under way. The position must then pass that
        // reading by more than 0.2 s, so a position stuck at any value fails.
        ASSERT_TRUE(testenv::WaitFor([&] { return mp.MPCurrentPosition() >= 0.2; }));
        const double p1 = mp.MPCurrentPosition();
        EXPECT_TRUE(testenv::WaitFor([&] { return mp.MPCurrentPosition() > p1 + 0.2; })) << "the position runs on";
        // Seeking to 0.6 s before the end brings the end within a short wait. For clip.mpg (2.0 s)
        // the seek goes to 1.4.
        mp.setMPCurrentPosition(c.length - 0.6);
        ASSERT_TRUE(testenv::WaitFor([&] { return log.ends > 0; })) << log.events.join(", ").toStdString();
        EXPECT_EQ(mp.MPPlayState(), mpStopped);
        // At the end the position is pinned to the duration exactly, not just near it.
        EXPECT_DOUBLE_EQ(mp.MPCurrentPosition(), mp.MPDuration());
        EXPECT_NEAR(mp.MPDuration(), c.length, tolerance);
        EXPECT_EQ(mp.MPFileName(), path);  // the clip stays after its end
        EXPECT_EQ(log.errors, 0);
        // The last play-state change logged is "2>0", and "EndOfStream 0" is the very last event
        // of all, after that change.
        EXPECT_EQ(log.only("PlayState").last(), "PlayState 2>0");
        EXPECT_EQ(log.events.last(), "EndOfStream 0");
        // Media player cases stop here, so the code below runs only for cases with real set.
        return;
    }

    // The Real control has no blocking open. Length and clip size are read only after the state
    // reaches rpPlaying.
    RealPlayerControl ra;
    RealLog log(ra);
    ra.setRealSource(path);
    ra.RealStart();
    ASSERT_TRUE(testenv::WaitFor([&] { return ra.RealGetPlayState() == rpPlaying; })) << ra.RealGetPlayState();
    EXPECT_NEAR(ra.RealGetLength(), c.length * 1000, tolerance * 1000);
    EXPECT_EQ(ra.RealGetClipWidth(), c.picture.width());
    EXPECT_EQ(ra.RealGetClipHeight(), c.picture.height());
    EXPECT_EQ(ra.RealTitle(), "file://" + path);
    ASSERT_TRUE(testenv::WaitFor([&] { return ra.RealGetPosition() >= 200; }));
    const int32_t p1 = ra.RealGetPosition();
    EXPECT_TRUE(testenv::WaitFor([&] { return ra.RealGetPosition() > p1 + 200; })) << "the position runs on";
    EXPECT_FALSE(log.positions.isEmpty());
    const int32_t n = ra.RealGetLength();
    // As above, the seek lands 600 ms before the end, with the length read back in milliseconds.
    ra.RealSetPosition(n - 600);
    // The wait needs both a position report at the full length (p equal to n) and the stopped
    // state. Either alone can arrive first.
    ASSERT_TRUE(testenv::WaitFor([&] { return !log.positions.isEmpty() && log.positions.last().p == log.positions.last().n && ra.RealGetPlayState() == rpStopped; }))
        << log.withoutPositions().join(", ").toStdString();
    // The last report is the end itself, made after the state turned 0.
    EXPECT_EQ(log.positions.last().n, ra.RealGetLength());
    EXPECT_EQ(log.positions.last().stateThen, rpStopped);
    EXPECT_EQ(log.withoutPositions().last(), "PlayState 0");
    EXPECT_EQ(ra.RealGetPosition(), ra.RealGetLength());
    EXPECT_EQ(ra.RealTitle(), "file://" + path);
    // A still picture's length must be exactly kPictureSeconds, with none of the tolerance used
    // above.
    if (picture) {
        EXPECT_EQ(ra.RealGetLength(), int32_t(kPictureSeconds * 1000));
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, PlaysEveryFormat,
                         ::testing::Values(FormatCase{"tone440.wav", false, 3.0, {0, 0}},
                                           FormatCase{"tone440.mp3", true, 3.03, {0, 0}},
                                           FormatCase{"tone440.wma", false, 3.0, {0, 0}},
                                           FormatCase{"tone440.m4a", true, 3.0, {0, 0}},
                                           FormatCase{"tone440.ogg", false, 3.0, {0, 0}},
                                           FormatCase{"tone440.flac", false, 3.0, {0, 0}},
                                           FormatCase{"clip.mpg", false, 2.0, {320, 240}},
                                           FormatCase{"clip.avi", false, 2.0, {320, 240}},
                                           FormatCase{"clip.wmv", false, 2.0, {320, 240}},
                                           FormatCase{"clip.asf", false, 2.0, {320, 240}},
                                           FormatCase{"clip.rm", true, 2.0, {320, 240}},
                                           FormatCase{"clip.mov", false, 2.0, {320, 240}},
                                           FormatCase{"anim.gif", true, kPictureSeconds, {160, 120}},
                                           FormatCase{"picture.jpg", true, kPictureSeconds, {320, 240}},
                                           FormatCase{"tune.mid", false, 3.0, {0, 0}},
                                           FormatCase{"tune-mid.mp3", true, 3.0, {0, 0}}),
                         [](const ::testing::TestParamInfo<FormatCase>& i) {
                             // GoogleTest names may hold only letters, digits and underscores, so
                             // '.' and '-' become '_'. "tune-mid.mp3" gives tune_mid_mp3, which
                             // stays distinct from tune_mid for "tune.mid".
                             return QString::fromLatin1(i.param.file).replace(u'.', u'_').replace(u'-', u'_').toStdString();
                         });
