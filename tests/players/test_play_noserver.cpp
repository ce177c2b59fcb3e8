// The play road without a sound server: an item whose sound has nowhere to
// go is not taken for played through in a moment. Playback stops with the
// reason in the status line, and the rest of the list waits; nothing else
// shows: no player window for a sound-only item, the readouts where they
// were.
//
// This process talks to a sound server socket that nobody serves, and every
// other way the engine may find to a sound device leads nowhere either (the
// machine's own sound server, sound card or JACK server).
#include "tests/mainwindow/playroad_fixture.h"
#include "tests/players/discs_fixture.h"
#include "tests/support/userinput.h"

#include "players/cpvslider.h"

#include <QDir>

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
    }
};

} // namespace

TEST_F(NoSoundServer, EachPlayerStopsAtTheFirstItemAndSaysTheSoundDeviceCouldNotBeOpened)
{
    const QString noDevice = QStringLiteral("无法打开声音设备，播放已停止！");
    struct Case {
        const char* player;
        QStringList list;
    };
    const Case cases[] = {
        {"CD", {"D:\\Track01.cda", "D:\\Track02.cda", "D:\\Track03.cda"}},
        {"RealPlayer", {testenv::Fixture("tone440.mp3"), testenv::Fixture("tone660.mp3")}},
        {"Windows Media, light path", {testenv::Fixture("tone440.wav"), testenv::Fixture("tone660.wav")}},
        {"Windows Media, libmpv", {testenv::Fixture("tone440.wma"), testenv::Fixture("tone660.wav")}},
    };
    const auto playerWindowShown = [] {
        const CForm_MMPlayer* mm = FormIfLoaded<CForm_MMPlayer>();
        const CRealVideo* rv = FormIfLoaded<CRealVideo>();
        return (mm && mm->isVisible()) || (rv && rv->isVisible());
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.player);
        fill(c.list);
        continuousOn();
        const QString position = r.Label_CurPosition->Caption();
        const int seekBar = r.HScroll1->Value();
        bool windowShown = false;
        QObject watch;
        QObject::connect(r.Label5, &VbLabel::CaptionChanged, &watch, [&] { windowShown = windowShown || playerWindowShown(); });
        playFrom(1);
        ASSERT_TRUE(testenv::WaitFor([&] { return seen.contains(noDevice); }))
            << seen.join(QStringLiteral(" | ")).toStdString();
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
        EXPECT_EQ(r.Label5->Caption(), noDevice);
        EXPECT_EQ(PS().CurrentPlayState, core::PS_STOPPED);
        EXPECT_EQ(r.Label12->Caption(), QStringLiteral(">>"));  // continuous play stays chosen
        testenv::Choose(r.Menu5_StopContinuPlay);
        unloadPlayers();
    }
}
