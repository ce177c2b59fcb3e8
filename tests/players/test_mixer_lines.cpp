// The mixer lines against the sound server: what pactl sets is read, what the
// lines set pactl sees; the wave line follows this process's streams; the
// meters record.
#include "tests/players/mixertest.h"

#include "core/settingkeys.h"
#include "players/cvolume.h"
#include "players/mediaplayercontrol.h"

#include <algorithm>

using namespace mixertest;
using players::cVolume;
using players::MixerLine;

namespace {

// Fixture for cVolume against a live sound server. Once the base fixture has prepared the server,
// it adds two null sources, makes the microphone one the default and names the other as line-in in
// the settings, so each device line has something behind it.
class MixerLines : public MixerFixture {
protected:
    void SetUp() override
    {
        MixerFixture::SetUp();
        // The base SetUp may have failed or skipped for want of a server; pactl calls would then
        // fail, so nothing more is set up.
        if (HasFatalFailure() || IsSkipped()) return;
        AddSource(QStringLiteral("quorvella_mic"), QStringLiteral("Microphone"));
        AddSource(QStringLiteral("quorvella_line"), QStringLiteral("LineIn"));
        Pactl({QStringLiteral("set-default-source"), QStringLiteral("quorvella_mic")});
        // Saved before any test builds a cVolume, because the line-in name is read when the mixer
        // is made.
        core::kLineInSource.Save(QStringLiteral("quorvella_line"));
        // pactl returns before the link has heard of the new source; without this wait the first
        // Line reads could find nothing.
        ASSERT_TRUE(testenv::WaitFor([] { return platform::SoundServer::Instance().SourceNamed("quorvella_line").found; }));
    }
};

// One parameter of DeviceLines: the mixer line under test and the pactl device kind and name
// behind it.
struct DeviceLine {
    MixerLine line;
    const char* kind;  // pactl's word
    const char* name;  // "" for the test sink
};
// Lets gtest print a parameter as, for example, "source quorvella_mic"; the test sink prints with
// an empty name.
void PrintTo(const DeviceLine& c, std::ostream* os) { *os << c.kind << ' ' << c.name; }

class DeviceLines : public MixerLines, public ::testing::WithParamInterface<DeviceLine> {};

} // namespace

TEST_P(DeviceLines, ReadWhatTheServerHoldsAndSetItBack)
{
    const DeviceLine& c = GetParam();
    const QString kind = QString::fromLatin1(c.kind);
    // An empty name stands for the fixture's test sink, whose name is only known at run time.
    const QString name = *c.name ? QString::fromLatin1(c.name) : TestSink();
    cVolume v;
    EXPECT_EQ(v.Min(c.line), 0);
    EXPECT_EQ(v.Max(c.line), 65535);

    // The server's percent is the level's share: 50 % reads 32768, 100 % 65535.
    Pactl({QStringLiteral("set-%1-volume").arg(kind), name, QStringLiteral("50%")});
    Pactl({QStringLiteral("set-%1-mute").arg(kind), name, QStringLiteral("1")});
    // Polled, since server changes reach the mixer's snapshot asynchronously.
    EXPECT_TRUE(testenv::WaitFor([&] { return v.Level(c.line) == 32768 && v.Mute(c.line); })) << v.Level(c.line);
    Pactl({QStringLiteral("set-%1-volume").arg(kind), name, QStringLiteral("100%")});
    EXPECT_TRUE(testenv::WaitFor([&] { return v.Level(c.line) == 65535; })) << v.Level(c.line);

    // And back: the level set shows as 50 % in pactl, the mute as "no".
    v.setLevel(c.line, 32768);
    v.setMute(c.line, false);
    EXPECT_EQ(v.Level(c.line), 32768) << "the snapshot follows the set at once";
    // WaitIdle lets the pactl reads below see the requests just sent; a timeout fails the test
    // instead of checking a stale value.
    ASSERT_TRUE(platform::SoundServer::Instance().WaitIdle(testenv::kHangMs));
    EXPECT_TRUE(Pactl({QStringLiteral("get-%1-volume").arg(kind), name}).contains(QLatin1String("/  50% /")))
        << Pactl({QStringLiteral("get-%1-volume").arg(kind), name}).toStdString();
    EXPECT_FALSE(Muted(kind, name));
    v.setLevel(c.line, 0);
    ASSERT_TRUE(platform::SoundServer::Instance().WaitIdle(testenv::kHangMs));
    EXPECT_EQ(Volumes(kind, name), (std::vector<uint32_t>{0, 0}));
}

// Runs the test once per device line: the master volume on the test sink, then the microphone and
// the line-in on the two null sources.
INSTANTIATE_TEST_SUITE_P(Lines, DeviceLines,
                         ::testing::Values(DeviceLine{MixerLine::Volume, "sink", ""},
                                           DeviceLine{MixerLine::Mic, "source", "quorvella_mic"},
                                           DeviceLine{MixerLine::Line, "source", "quorvella_line"}),
                         [](const ::testing::TestParamInfo<DeviceLine>& i) {
                             // Skips the nine characters of "quorvella" in the name, giving test
                             // names "sink", "source_mic" and "source_line".
                             return std::string(i.param.kind) + (*i.param.name ? i.param.name + 9 : "");
                         });

TEST_F(MixerLines, ALevelSetOnTheSinkKeepsItsBalance)
{
    // Left at 100 % and right at 50 %; the server's full volume is 65536.
    Pactl({QStringLiteral("set-sink-volume"), TestSink(), QStringLiteral("100%"), QStringLiteral("50%")});
    cVolume v;
    ASSERT_TRUE(testenv::WaitFor([&] { return Volumes("sink", TestSink()) == std::vector<uint32_t>{65536, 32768}; }));
    // The line reads the louder channel, 65536 on the server, as its own top of 65535.
    ASSERT_TRUE(testenv::WaitFor([&] { return v.VolumeLevel() == 65535; })) << "the loudest channel";
    v.setVolumeLevel(32768);
    ASSERT_TRUE(platform::SoundServer::Instance().WaitIdle(testenv::kHangMs));
    const std::vector<uint32_t> after = Volumes("sink", TestSink());
    ASSERT_EQ(after.size(), 2u);
    // Level 32768 of 65535, scaled to the server's 65536, comes out as 32769 on the louder
    // channel, and the right channel keeps half of that.
    EXPECT_EQ(after[0], 32769u);
    EXPECT_NEAR(double(after[1]) / after[0], 0.5, 0.001);
}

TEST_F(MixerLines, LinesWithoutACounterpartAreNotFound)
{
    cVolume v;
    // CD and Syn have no device here, so setting them does nothing and every read, the maximum
    // included, gives 0.
    for (MixerLine l : {MixerLine::CD, MixerLine::Syn}) {
        v.setLevel(l, 1000);
        v.setMute(l, true);
        EXPECT_EQ(v.Min(l), 0);
        EXPECT_EQ(v.Max(l), 0);
        EXPECT_EQ(v.Level(l), 0);
        EXPECT_FALSE(v.Mute(l));
    }
    // A default source that only records a sink is no microphone.
    Pactl({QStringLiteral("set-default-source"), TestSink() + QStringLiteral(".monitor")});
    // With the sink's monitor as the default source, the Mic line no longer counts it, so its
    // maximum drops to 0.
    EXPECT_TRUE(testenv::WaitFor([&] { return v.MicMax() == 0; }));
    EXPECT_EQ(v.MicLevel(), 0);
    // Without a name in the settings the line-in is a source whose port is a
    // line input; the null sources have no ports.
    core::kLineInSource.Save(QString());
    cVolume unnamed;
    EXPECT_EQ(unnamed.LineMax(), 0);
    // v was built while the setting still named quorvella_line, so clearing the setting later does
    // not change it.
    EXPECT_EQ(v.LineMax(), 65535) << "the name is read when the mixer is made";
}

TEST_F(MixerLines, TheWaveLineIsThisProcesssStreamsOldAndNew)
{
    cVolume v;
    EXPECT_EQ(v.WaveMax(), 65535);
    players::MediaPlayerControl first;
    first.setMPFileName(testenv::Fixture("tone440.wav"));
    // Looping keeps the sink input alive for the whole test; a finished file would drop it.
    ASSERT_TRUE(first.engine().setEngineProperty("loop-file", QStringLiteral("inf")));
    first.MPPlay();
    // Only this process's streams are counted, so other clients of the server cannot upset the
    // count.
    ASSERT_TRUE(testenv::WaitFor([] { return OwnStreams("sink-inputs").size() == 1; }));

    v.setWaveLevel(32768);
    ASSERT_TRUE(platform::SoundServer::Instance().WaitIdle(testenv::kHangMs));
    EXPECT_EQ(StreamVolumes(OwnStreams("sink-inputs")[0]), (std::vector<uint32_t>{32769, 32769}));

    // Another mixer changing the stream changes the line.
    const QString index = QString::number(OwnStreams("sink-inputs")[0][QStringLiteral("index")].toInt());
    Pactl({QStringLiteral("set-sink-input-volume"), index, QStringLiteral("25%")});
    Pactl({QStringLiteral("set-sink-input-mute"), index, QStringLiteral("1")});
    // 25 % of 65536 is 16384; the line takes up both the outside level and the mute.
    EXPECT_TRUE(testenv::WaitFor([&] { return v.WaveLevel() == 16384 && v.WaveMute(); })) << v.WaveLevel();

    // A stream that starts now takes the line's level and mute from its start.
    players::MediaPlayerControl second;
    second.setMPFileName(testenv::Fixture("tone660.wav"));
    second.MPPlay();
    // The line reaches the stream once the server has told of it.
    const auto bothAtTheLine = [] {
        const QJsonArray streams = OwnStreams("sink-inputs");
        return streams.size() == 2 && std::all_of(streams.begin(), streams.end(), [](const QJsonValue& s) {
                   return StreamVolumes(s) == std::vector<uint32_t>{16384, 16384} && s[QStringLiteral("mute")].toBool();
               });
    };
    EXPECT_TRUE(testenv::WaitFor(bothAtTheLine));
    ASSERT_EQ(OwnStreams("sink-inputs").size(), 2);
    // Checked stream by stream, so a failure shows which stream differs.
    for (const QJsonValue& s : OwnStreams("sink-inputs")) {
        EXPECT_EQ(StreamVolumes(s), (std::vector<uint32_t>{16384, 16384}));
        EXPECT_TRUE(s[QStringLiteral("mute")].toBool());
    }
    v.setWaveMute(false);
    // Unmuted first, then full level: old and new streams alike get 65536 and play.
    v.setWaveLevel(65535);
    ASSERT_TRUE(platform::SoundServer::Instance().WaitIdle(testenv::kHangMs));
    for (const QJsonValue& s : OwnStreams("sink-inputs")) {
        EXPECT_EQ(StreamVolumes(s), (std::vector<uint32_t>{65536, 65536}));
        EXPECT_FALSE(s[QStringLiteral("mute")].toBool());
    }
}

TEST_F(MixerLines, MetersRecordTheSinkAndStartTheInputOnceAtItsFirstRead)
{
    cVolume v;
    EXPECT_EQ(v.MaxVolumeMeterOutput(), 32767);
    EXPECT_EQ(v.MaxVolumeMeterInput(), 32767);
    players::MediaPlayerControl mp;
    mp.setMPFileName(testenv::Fixture("tone440.wav"));
    ASSERT_TRUE(mp.engine().setEngineProperty("loop-file", QStringLiteral("inf")));
    mp.MPPlay();
    // The tone peaks at about 0.088 of full scale.
    EXPECT_TRUE(testenv::WaitFor([&] { return std::abs(v.CurrentVolumeMeterOutput() - 2900) < 400; }))
        << v.CurrentVolumeMeterOutput();

    EXPECT_EQ(v.InputStarts(), 0);
    const qsizetype before = OwnStreams("source-outputs").size();
    // Two reads but one start: the input meter opens its recording stream on the first read only.
    v.CurrentVolumeMeterInput();
    v.CurrentVolumeMeterInput();
    EXPECT_EQ(v.InputStarts(), 1);
    // The new recording stream shows up as one more source-output owned by this process.
    EXPECT_TRUE(testenv::WaitFor([&] { return OwnStreams("source-outputs").size() == before + 1; }));
    EXPECT_EQ(v.CurrentVolumeMeterInput(), 0) << "a null source records silence";
}
