// The mixer without a sound server: every line reads nothing, the channel and
// mute commands still set the menus and indicators, nobody sees a message;
// a server that comes later is found, one that goes away is let go. Also the
// channel routine's arithmetic, which needs no server.
//
// This process talks to a socket of its own, where a private server is
// started and stopped by the tests.
#include "tests/support/testenv.h"
#include "tests/support/userinput.h"

#include "mainwindow/real.h"
#include "platform/soundserver.h"
#include "platform/vbdialogs.h"
#include "platform/vboptions.h"
#include "players/cpvslider.h"
#include "players/cvolume.h"
#include "players/form_spectrum.h"
#include "players/lfvolue.h"

#include <QDir>
#include <QProcess>
#include <gtest/gtest.h>

using namespace platform;
using players::cVolume;
using players::MixerLine;

namespace {

QString& serverDir()
{
    static QString dir;
    return dir;
}

class NoServer : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Set before the link's first use: it connects only there.
        serverDir() = testenv::Root() + QStringLiteral("/pulse");
        QDir().mkpath(serverDir());
        QFile::setPermissions(serverDir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("PULSE_SERVER", QFile::encodeName(QStringLiteral("unix:") + serverDir() + QStringLiteral("/native")));
    }
    void SetUp() override
    {
        testenv::FreshHome();
        SetMsgBoxHandler([this](const QString& prompt, int, const QString&) {
            boxes << prompt;
            return vbOK;
        });
    }
    void TearDown() override
    {
        SetMsgBoxHandler(nullptr);
        stopServer();
    }

    // A private server on the socket this process talks to.
    bool startServer()
    {
        const QString dir = serverDir();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir);
        env.insert(QStringLiteral("PULSE_STATE_PATH"), dir + QStringLiteral("/state"));
        env.insert(QStringLiteral("PULSE_RUNTIME_PATH"), dir + QStringLiteral("/runtime"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir + QStringLiteral("/config"));
        server_.setProcessEnvironment(env);
        server_.setProgram(QStringLiteral("pulseaudio"));
        server_.setArguments({QStringLiteral("--daemonize=no"), QStringLiteral("-n"), QStringLiteral("--exit-idle-time=-1"),
                              QStringLiteral("--disallow-exit"), QStringLiteral("--disable-shm"),
                              QStringLiteral("--realtime=no"), QStringLiteral("--high-priority=no"),
                              QStringLiteral("--load=module-native-protocol-unix auth-anonymous=1 socket=") + dir +
                                  QStringLiteral("/native"),
                              QStringLiteral("--load=module-null-sink sink_name=later")});
        server_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        server_.setStandardOutputFile(QProcess::nullDevice());
        server_.start();
        return server_.waitForStarted(5000);
    }
    void stopServer()
    {
        if (server_.state() == QProcess::NotRunning) return;
        server_.terminate();
        if (!server_.waitForFinished(5000)) server_.kill();
        server_.waitForFinished(2000);
    }

    QStringList boxes;
    QProcess server_;
};

QString linesOf(cVolume& v)
{
    QString s;
    for (MixerLine l : {MixerLine::Volume, MixerLine::Mic, MixerLine::Line, MixerLine::CD, MixerLine::Syn, MixerLine::Wave})
        s += QStringLiteral("%1/%2/%3/%4 ").arg(v.Min(l)).arg(v.Max(l)).arg(v.Level(l)).arg(v.Mute(l));
    return s.trimmed();
}
const QString kNothing = QStringLiteral("0/0/0/0 0/0/0/0 0/0/0/0 0/0/0/0 0/0/0/0 0/0/0/0");

} // namespace

TEST_F(NoServer, LinesReadNothingAndTheCommandsStillSetMenusAndIndicators)
{
    cVolume v;
    v.setVolumeLevel(1000);
    v.setWaveMute(true);
    EXPECT_EQ(linesOf(v), kNothing);
    EXPECT_EQ(v.MaxVolumeMeterOutput(), 0);
    EXPECT_EQ(v.CurrentVolumeMeterInput(), 0);
    EXPECT_EQ(v.CurrentVolumeMeterOutput(), 0);

    CReal& r = real();
    testenv::Choose(r.Menu_LeftSound);
    EXPECT_TRUE(r.Menu_LeftSound->Checked());
    EXPECT_FALSE(r.Menu_DoubleSound->Checked());
    EXPECT_FALSE(r.Image8->isHidden());
    EXPECT_TRUE(r.Image9->isHidden());
    testenv::Choose(r.Menu_Mute);
    EXPECT_TRUE(r.Menu_Mute->Checked());
    EXPECT_EQ(Form_Spectrum().chkVolMute->Value(), vbChecked);
    EXPECT_TRUE(r.Image8->isHidden());
    testenv::Choose(r.Menu_Mute);
    EXPECT_FALSE(r.Image8->isHidden());
    testenv::Choose(r.Menu_DoubleSound);
    EXPECT_FALSE(r.Image9->isHidden());
    Form_Spectrum().Show();
    Form_Spectrum().RefreshMixerView();
    EXPECT_EQ(Form_Spectrum().sldMain->Value(), 0);
    EXPECT_EQ(LFVolue::SetChannelVolume(12, 12, LFVolue::kWaveMapper), LFVolue::kNoDriver);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'|').toStdString();
    UnloadForm<CForm_Spectrum>();
}

TEST_F(NoServer, AServerThatComesIsFoundAndOneThatGoesIsLetGo)
{
    SoundServer& link = SoundServer::Instance();
    ASSERT_FALSE(link.IsConnected());
    // The balance chosen meanwhile waits for the server.
    link.SetWaveBalance(kSoundVolumeNorm, 0);
    REQUIRE_AVAILABLE(startServer(), "no pulseaudio to start");
    cVolume v;
    // Tried again about once a second.
    EXPECT_TRUE(testenv::WaitFor([&] { return v.VolumeMax() == 65535; })) << linesOf(v).toStdString();
    // The sink shows as soon as it is read; the link counts as connected once
    // the whole first snapshot is in. Only then can its loss be told apart.
    ASSERT_TRUE(testenv::WaitFor([&] { return link.IsConnected(); }));
    EXPECT_EQ(link.DefaultSink().name, QStringLiteral("later"));
    EXPECT_EQ(link.WaveBalance(), std::make_pair(kSoundVolumeNorm, 0u));
    stopServer();
    EXPECT_TRUE(testenv::WaitFor([&] { return !link.IsConnected(); }));
    EXPECT_EQ(linesOf(v), kNothing);
    ASSERT_TRUE(startServer());
    EXPECT_TRUE(testenv::WaitFor([&] { return link.IsConnected(); }));
    EXPECT_EQ(v.VolumeLevel(), 65535);
    link.SetWaveBalance(kSoundVolumeNorm, kSoundVolumeNorm);
}

TEST(ChannelVolume, LevelsBecomeTheTwoChannelWordsLowWordLeft)
{
    QStringList boxes;
    SetMsgBoxHandler([&](const QString& prompt, int, const QString&) {
        boxes << prompt;
        return vbOK;
    });
    struct Case {
        int32_t first, second;
        uint32_t packed;
        int boxes;
    };
    const Case cases[] = {
        {12, 12, 0xFFFFFFFFu, 0},
        {0, 12, 0xFFFF0000u, 0},
        {12, 0, 0x0000FFFFu, 0},
        {6, 6, 0x80008000u, 0},  // 32767.5 goes to the even 32768
        {1, 0, 0x00001555u, 0},  // 5461.25
        {13, 12, 0xFFFF0000u, 1},  // 70996 is no 16-bit value: the message, and 0 for it
        {-1, 12, 0xFFFF0000u, 1},
    };
    for (const Case& c : cases) {
        boxes.clear();
        LFVolue::SetChannelVolume(c.first, c.second, LFVolue::kWaveMapper);
        EXPECT_EQ(LFVolue::LastPackedVolume(), c.packed) << c.first << ", " << c.second;
        EXPECT_EQ(boxes.size(), c.boxes);
    }
    EXPECT_EQ(boxes.value(0), QStringLiteral("Error in conversion from Unsigned to nSigned Integer"));
    EXPECT_EQ(LFVolue::SetChannelVolume(12, 12, 5), LFVolue::kBadDevice);
    SetMsgBoxHandler(nullptr);

    struct Word {
        int32_t unsignedValue;
        int16_t signedValue;
    };
    for (const Word& w : {Word{0, 0}, Word{32767, 32767}, Word{32768, -32768}, Word{65535, -1}}) {
        EXPECT_EQ(LFVolue::UnsignedToInteger(w.unsignedValue), w.signedValue);
        EXPECT_EQ(LFVolue::IntegerToUnsigned(w.signedValue), w.unsignedValue);
    }
}
