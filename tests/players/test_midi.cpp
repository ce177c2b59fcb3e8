// Reading MIDI files: what is a MIDI file, and how long one lasts from its
// ticks and tempo changes; a MIDI file when the synthesizer library cannot be
// loaded.
#include "tests/support/testenv.h"

#include "players/mediaplayercontrol.h"
#include "players/midisource.h"
#include "players/mpvengine.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace players;

namespace {

QByteArray be32(uint32_t v)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i) b[i] = char((v >> (24 - 8 * i)) & 0xFF);
    return b;
}
QByteArray le32(uint32_t v)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i) b[i] = char((v >> (8 * i)) & 0xFF);
    return b;
}
QByteArray bytes(std::initializer_list<int> v)
{
    QByteArray b;
    for (int x : v) b.append(char(x));
    return b;
}
QByteArray header(int format, int tracks, int division)
{
    return "MThd" + be32(6) + bytes({0, format, 0, tracks, (division >> 8) & 0xFF, division & 0xFF});
}
QByteArray track(const QByteArray& events) { return "MTrk" + be32(uint32_t(events.size())) + events; }

const QByteArray kEnd = bytes({0x00, 0xFF, 0x2F, 0x00});

} // namespace

TEST(MidiFile, LengthFromTicksAndTempo)
{
    // 120 bpm, six quarter notes of 480 ticks, the second pair in running status.
    QByteArray ev = bytes({0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0xC0, 0x00});
    for (int i = 0; i < 3; ++i) {
        ev += bytes({0x00, 0x90, 0x3C, 0x64, 0x83, 0x60, 0x80, 0x3C, 0x40});
        ev += bytes({0x00, 0x90, 0x3E, 0x64, 0x83, 0x60, 0x3E, 0x00});  // running status
    }
    MidiSong song;
    QString why;
    ASSERT_TRUE(ParseMidiFile(header(0, 1, 480) + track(ev + kEnd), &song, &why)) << why.toStdString();
    EXPECT_EQ(song.totalTicks, 2880);
    EXPECT_DOUBLE_EQ(song.lengthSeconds(), 3.0);
    EXPECT_EQ(song.tickAt(1.5), 1440);
    EXPECT_DOUBLE_EQ(song.secondsAt(960), 1.0);

    // The generated fixture says the same.
    const QString fixture = testenv::Fixture("tune.mid");
    if (testenv::Available(!fixture.isEmpty(), "no test media")) {
        MidiSong f;
        ASSERT_TRUE(ParseMidiFile(testenv::ReadFile(fixture), &f, nullptr));
        EXPECT_DOUBLE_EQ(f.lengthSeconds(), 3.0);
    }
}

TEST(MidiFile, TempoChangesOnAConductorTrack)
{
    // Format 1: 120 bpm, then 240 bpm from tick 960; the notes run to 1920.
    const QByteArray conductor = bytes({0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x87, 0x40, 0xFF, 0x51, 0x03,
                                        0x03, 0xD0, 0x90}) + kEnd;
    const QByteArray notes = bytes({0x00, 0x90, 0x40, 0x64, 0x8F, 0x00, 0x80, 0x40, 0x00}) + kEnd;
    MidiSong song;
    ASSERT_TRUE(ParseMidiFile(header(1, 2, 480) + track(conductor) + track(notes), &song, nullptr));
    EXPECT_EQ(song.totalTicks, 1920);
    EXPECT_DOUBLE_EQ(song.lengthSeconds(), 1.5);  // 1 s at 120 bpm + 0.5 s at 240 bpm
    EXPECT_EQ(song.tickAt(1.25), 1440);
    EXPECT_EQ(song.tickAt(9.0), 1920);  // never past the end
}

TEST(MidiFile, SmpteTimingAndRmidWrapper)
{
    // 25 frames of 40 ticks: one tick per millisecond.
    const QByteArray smf = header(0, 1, 0xE728) + track(bytes({0x00, 0x90, 0x40, 0x64, 0x97, 0x38, 0x80, 0x40, 0x00}) + kEnd);
    MidiSong song;
    ASSERT_TRUE(ParseMidiFile(smf, &song, nullptr));
    EXPECT_DOUBLE_EQ(song.lengthSeconds(), 3.0);

    QByteArray data = "data" + le32(uint32_t(smf.size())) + smf;
    if (data.size() % 2) data += '\0';
    const QByteArray rmid = "RIFF" + le32(uint32_t(4 + data.size())) + "RMID" + data;
    MidiSong wrapped;
    ASSERT_TRUE(ParseMidiFile(rmid, &wrapped, nullptr));
    EXPECT_DOUBLE_EQ(wrapped.lengthSeconds(), 3.0);
    EXPECT_EQ(wrapped.smf, smf);
}

TEST(MidiFile, WhatIsNotMidiIsRefused)
{
    const QList<QByteArray> bad = {
        QByteArray("This is a plain text file, not a MIDI file.\n"),
        QByteArray(),
        header(0, 1, 480).left(10),                // cut in the header
        header(0, 1, 480),                          // no track
        header(0, 1, 0) + track(kEnd),              // no time division
        "RIFF" + le32(4) + "RMID",                  // a wrapper with nothing inside
    };
    for (const QByteArray& b : bad) {
        MidiSong song;
        QString why;
        EXPECT_FALSE(ParseMidiFile(b, &song, &why)) << b.toHex().toStdString();
        EXPECT_FALSE(why.isEmpty());
    }
    EXPECT_FALSE(MidiSoundFontPath().isEmpty()) << "install timgm6mb-soundfont";
}

TEST(MidiFile, ASynthesizerLibraryThatCannotBeLoadedIsReported)
{
    // A library without FluidSynth's functions stands in for FluidSynth (honoured
    // under QUORVELLA_TEST=1 only; no other test in this process plays MIDI).
    qputenv("QUORVELLA_TEST_FLUIDSYNTH_LIBRARY", "libm.so.6");
    QTemporaryDir dir;
    const QString tune = testenv::WriteFile(dir.filePath("tune.mid"), header(0, 1, 480) + track(kEnd));
    MediaPlayerControl mp;
    int errors = 0;
    QObject::connect(&mp, &MediaPlayerControl::MPError, [&] { ++errors; });
    mp.setMPFileName(tune);
    ASSERT_TRUE(testenv::WaitFor([&] { return errors > 0; }));
    EXPECT_EQ(mp.MPPlayState(), mpClosed);
    EXPECT_EQ(mp.MPErrorCode(), kErrNoEngine);
    EXPECT_TRUE(mp.MPErrorDescription().startsWith("MIDI合成器无法启动 (")) << mp.MPErrorDescription().toStdString();
    EXPECT_TRUE(mp.MPErrorDescription().contains("undefined symbol")) << mp.MPErrorDescription().toStdString();
}
