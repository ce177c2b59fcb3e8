// The play road without a sound server: an item whose sound has nowhere to
// go is not taken for played through in a moment. Playback stops with the
// reason in the status line, and the rest of the list waits; nothing else
// shows: no player window for a sound-only item, the readouts where they
// were. So it does when the sound server goes away while the light path
// plays, and when a server has no device to play on; the list stays there
// to choose from.
//
// This process talks to a sound server socket that nobody serves (or a
// server of the test's own, started there), and every other way the engine
// may find to a sound device leads nowhere either (the machine's own sound
// server, sound card or JACK server).
#include "tests/mainwindow/playroad_fixture.h"
#include "tests/mainwindow/tonefile.h"
#include "tests/players/discs_fixture.h"
#include "tests/support/hearing.h"
#include "tests/support/userinput.h"

#include "platform/soundserver.h"
#include "players/cpvslider.h"
#include "players/lightaudio.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>

using namespace platform;
using core::PS;

namespace {

class NoSoundServer : public PlayRoadTest {
protected:
    static void SetUpTestSuite()
    {
        const QString dir = testenv::Root() + QStringLiteral("/no-server");
        QDir().mkpath(dir);
        QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QByteArray d = QFile::encodeName(dir);
        qputenv("PULSE_SERVER", "unix:" + d + "/native");
        qputenv("XDG_RUNTIME_DIR", d);
        qputenv("PIPEWIRE_RUNTIME_DIR", d);
        qputenv("PIPEWIRE_REMOTE", "quorvella-nobody");
        qputenv("ALSA_CONFIG_PATH", QFile::encodeName(testenv::WriteFile(dir + QStringLiteral("/alsa.conf"), "")));
        qputenv("JACK_NO_START_SERVER", "1");
        qputenv("JACK_DEFAULT_SERVER", "quorvella-nobody");
    }
    void SetUp() override
    {
        PlayRoadTest::SetUp();
        REQUIRE_FIXTURES();
        discs::MapTestDrives();
    }
    void TearDown() override
    {
        PlayRoadTest::TearDown();
        ResetMci();
        players::UseLightAudioPath(true);
    }
    static QString noDevice() { return QStringLiteral("无法打开声音设备，播放已停止！"); }
    bool said(const QString& text, int ms = 30000)
    {
        return testenv::WaitFor([&] { return seen.contains(text); }, ms);
    }
};

// A sound server of the test's own where this process looks for one: with
// the test sink, or with no device at all. The test kills it at will.
class OwnSoundServer : public NoSoundServer {
protected:
    void SetUp() override
    {
        NoSoundServer::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        REQUIRE_AVAILABLE(!QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty(), "pulseaudio");
    }
    void TearDown() override
    {
        stopServer();
        NoSoundServer::TearDown();
    }
    // Starts the server and waits until this process's link has found it.
    ::testing::AssertionResult startServer(bool withSink)
    {
        const QString dir = testenv::Root() + QStringLiteral("/no-server");
        QDir().mkpath(dir + QStringLiteral("/pulse"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir + QStringLiteral("/pulse"));
        env.insert(QStringLiteral("PULSE_STATE_PATH"), dir + QStringLiteral("/pulse/state"));
        env.insert(QStringLiteral("PULSE_RUNTIME_PATH"), dir + QStringLiteral("/pulse/runtime"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir + QStringLiteral("/pulse/config"));
        QStringList args = {"--daemonize=no", "-n", "--exit-idle-time=-1", "--disallow-exit", "--disable-shm",
                            "--realtime=no", "--high-priority=no", "--log-target=stderr",
                            "--load=module-native-protocol-unix auth-anonymous=1 socket=" + dir + "/native"};
        if (withSink)
            args << "--load=module-null-sink sink_name=" + qEnvironmentVariable("QUORVELLA_TEST_SINK") + " rate=44100 channels=2";
        server_.setProcessEnvironment(env);
        server_.start(QStringLiteral("pulseaudio"), args);
        if (!server_.waitForStarted(30000)) return ::testing::AssertionFailure() << "pulseaudio did not start";
        const platform::SoundServer& link = platform::SoundServer::Instance();
        if (testenv::WaitFor([&] { return link.IsConnected() && link.DefaultSink().found == withSink; }, 60000))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the link did not find the server: " << server_.readAllStandardError().toStdString();
    }
    void stopServer()
    {
        if (server_.state() == QProcess::NotRunning) return;
        server_.kill();
        server_.waitForFinished(30000);
        testenv::WaitFor([] { return !platform::SoundServer::Instance().IsConnected(); }, 30000);
    }
    // A double-click on an entry of the list, as the user chooses it.
    void choose(int index)
    {
        seen.clear();
        r.List1->setListIndex(index - 1);
        r.List1_DblClick();
    }

    QProcess server_;
};

} // namespace

TEST_F(NoSoundServer, EachPlayerStopsAtTheFirstItemAndSaysTheSoundDeviceCouldNotBeOpened)
{
    struct Case {
        const char* player;
        QStringList list;
        bool light;  // the light path is on: without a server it leaves plain audio to libmpv
    };
    const Case cases[] = {
        {"CD", {"D:\\Track01.cda", "D:\\Track02.cda", "D:\\Track03.cda"}, true},
        {"RealPlayer", {testenv::Fixture("tone440.mp3"), testenv::Fixture("tone660.mp3")}, true},
        {"Windows Media, plain audio: the light path leaves it to libmpv",
         {testenv::Fixture("tone440.wav"), testenv::Fixture("tone660.wav")}, true},
        {"Windows Media, libmpv alone", {testenv::Fixture("tone440.wma"), testenv::Fixture("tone660.wav")}, false},
    };
    const auto playerWindowShown = [] {
        const CForm_MMPlayer* mm = FormIfLoaded<CForm_MMPlayer>();
        const CRealVideo* rv = FormIfLoaded<CRealVideo>();
        return (mm && mm->isVisible()) || (rv && rv->isVisible());
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.player);
        players::UseLightAudioPath(c.light);
        fill(c.list);
        continuousOn();
        const QString position = r.Label_CurPosition->Caption();
        const int seekBar = r.HScroll1->Value();
        bool windowShown = false;
        QObject watch;
        QObject::connect(r.Label5, &VbLabel::CaptionChanged, &watch, [&] { windowShown = windowShown || playerWindowShown(); });
        playFrom(1);
        ASSERT_TRUE(said(noDevice())) << seen.join(QStringLiteral(" | ")).toStdString();
        // Nothing goes on from there: no next item, no end of the list.
        const auto wentOn = [&] {
            return PS().CurrentIndex != 1 || seen.contains(QStringLiteral("所有文件播放完毕！"));
        };
        EXPECT_FALSE(testenv::WaitFor([&] { return wentOn() || playerWindowShown(); }, 2500))
            << seen.join(QStringLiteral(" | ")).toStdString();
        EXPECT_FALSE(windowShown || playerWindowShown()) << "a player window showed";
        // Nothing was heard: the position stays where it was.
        EXPECT_EQ(r.Label_CurPosition->Caption(), position);
        EXPECT_EQ(r.HScroll1->Value(), seekBar);
        EXPECT_EQ(r.Label5->Caption(), noDevice());
        EXPECT_EQ(PS().CurrentPlayState, core::PS_STOPPED);
        EXPECT_EQ(r.Label12->Caption(), QStringLiteral(">>"));  // continuous play stays chosen
        testenv::Choose(r.Menu5_StopContinuPlay);
        unloadPlayers();
    }
}

// The sound server goes away while the light path plays an item: playback
// stops there and the status line says so; the list stays there to choose
// from: an entry chosen says the same while there is no server, and is
// heard once the server is back.
TEST_F(OwnSoundServer, TheServerGoingAwayMidPlayStopsPlaybackAndSaysSo)
{
    ASSERT_TRUE(startServer(true));
    fill({WriteToneWav(testenv::Root() + "/a.wav", 440, 60), WriteToneWav(testenv::Root() + "/b.wav", 660, 60)});
    continuousOn();
    {
        testenv::SinkRecorder rec;
        ASSERT_TRUE(testenv::StartListening(rec));
        playFrom(1);
        ASSERT_TRUE(testenv::HearsTone(rec, 440)) << seen.join(QStringLiteral(" | ")).toStdString();
        ASSERT_TRUE(Form_MMPlayer().MPlayer1->engine().isLight());
    }
    seen.clear();
    stopServer();
    ASSERT_TRUE(said(noDevice())) << seen.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(PS().CurrentPlayState, core::PS_STOPPED);
    EXPECT_EQ(PS().CurrentIndex, 1);
    EXPECT_FALSE(seen.contains(QStringLiteral("所有文件播放完毕！")));

    choose(2);
    ASSERT_TRUE(said(noDevice())) << seen.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(PS().CurrentIndex, 2);
    EXPECT_EQ(PS().CurrentPlayState, core::PS_STOPPED);

    ASSERT_TRUE(startServer(true));
    testenv::SinkRecorder rec;
    ASSERT_TRUE(testenv::StartListening(rec));
    choose(2);
    EXPECT_TRUE(testenv::HearsTone(rec, 660)) << seen.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(Form_MMPlayer().MPlayer1->engine().isLight());
}

// A server with no device to play on: the light path, which plays the item,
// finds its stream refused and stops as without a server.
TEST_F(OwnSoundServer, OnAServerWithoutADeviceTheLightPathStopsAndSaysSo)
{
    ASSERT_TRUE(startServer(false));
    fill({WriteToneWav(testenv::Root() + "/a.wav", 440, 3), WriteToneWav(testenv::Root() + "/b.wav", 660, 3)});
    continuousOn();
    playFrom(1);
    ASSERT_TRUE(said(noDevice())) << seen.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(Form_MMPlayer().MPlayer1->engine().isLight());
    EXPECT_EQ(PS().CurrentPlayState, core::PS_STOPPED);
    EXPECT_EQ(PS().CurrentIndex, 1);
}
