// Resume points on real playback, across a restart of the program: recorded
// while a tone plays, continued in a new main window near the recorded
// position on the same disk, refused for another disk; a path too long for
// its record is not recorded.
#include "tests/players/audiopath.h"
#include "tests/players/lightmedia.h"
#include "tests/mainwindow/startup_fixture.h"
#include "tests/mainwindow/tonefile.h"
#include "tests/support/hearing.h"
#include "tests/support/sinkrecorder.h"
#include "tests/support/userinput.h"

#include "core/playroad.h"
#include "mainwindow/resumerecord.h"
#include "platform/volumeserial.h"
#include "players/form_cd.h"
#include "players/form_mmplayer.h"
#include "players/mediaplayercontrol.h"
#include "players/realplayercontrol.h"
#include "players/realvideo.h"

#include <QDir>
#include <QFile>

using namespace platform;
using core::PS;

namespace {

class ResumeSoundFixture : public StartUpTest {
protected:
    testenv::SinkRecorder rec;
    QString folder;
    void SetUp() override
    {
        StartUpTest::SetUp();
        REQUIRE_FIXTURES();
        REQUIRE_SERVICES();
        ASSERT_TRUE(testenv::StartListening(rec));
        static int n = 0;
        folder = testenv::Root() + QStringLiteral("/resume%1").arg(++n);
        QDir().mkpath(folder);
    }
    void TearDown() override
    {
        core::PlayCurrentItemHook = nullptr;
        StartUpTest::TearDown();
    }
    bool hears(double hz, int ms = testenv::kHangMs) { return testenv::HearsTone(rec, hz, ms); }
    // Well within what the tones below have left to play.
    bool silentAt(double hz, int ms = 4000) { return testenv::ToneGone(rec, hz, ms); }
    // Plays the one entry of a fresh list, as a click on play does.
    static void playOnly(CReal& r, const QString& path)
    {
        r.List1->Clear();
        r.List1->AddItem(path);
        core::RebuildPlayListArray();
        PS().CurrentIndex = 1;
        PS().CurrentPlayState = core::PS_STOPPED;
        testenv::Choose(r.Menu_Pause);
    }
    // The program ends and starts again in the same home.
    CReal& restart()
    {
        discardWindow();
        core::ResetPlaybackState();
        return start();
    }
    static resume::ResumeRecord stored() { return resume::ReadResumeRecord(resume::ResumeRecordPath()); }
    static QString serialOf(const QString& path)
    {
        uint32_t s = 0;
        EXPECT_EQ(VolumeSerialOf(path, &s), VolumeSerialResult::Ok);
        return VolumeSerialText(s);
    }
};

// Both of the engine's paths for plain audio files.
using ResumeSound = testenv::OnEachAudioPath<ResumeSoundFixture>;
INSTANTIATE_ON_EACH_AUDIO_PATH(ResumeSound);

} // namespace

TEST_P(ResumeSound, AWindowsMediaResumePointContinuesNearItsPlaceAfterARestart)
{
    // Recorded far into the tone: played from its start, it would take
    // many seconds to get back there.
    const QString tone = WriteToneWav(folder + QStringLiteral("/长音.wav"), 550, 30);
    CReal& r = start();
    playOnly(r, tone);
    ASSERT_TRUE(hears(550));
    players::MediaPlayerControl* mp = Form_MMPlayer().MPlayer1;
    mp->setMPCurrentPosition(18);
    ASSERT_TRUE(testenv::WaitFor([&] { return mp->MPCurrentPosition() >= 18.5 && PS().CurrentPlayState == core::PS_PLAYING; }));
    const double before = mp->MPCurrentPosition();
    testenv::Choose(r.Menu_PauseRec);
    const double after = mp->MPCurrentPosition();
    const resume::ResumeRecord recorded = stored();
    EXPECT_EQ(recorded.path, tone);
    EXPECT_EQ(recorded.serial, serialOf(tone));
    EXPECT_EQ(recorded.kind, core::PK_WMA);
    double at = 0;
    ASSERT_TRUE(resume::ParsePosition(recorded.position, &at)) << recorded.position.toStdString();
    EXPECT_FALSE(recorded.position.contains(u','));
    // 2 s before the moment of recording.
    EXPECT_GE(at, before - 2 - 0.25);
    EXPECT_LE(at, after - 2 + 0.25);
    EXPECT_FALSE(r.Menu_PauseRec->Enabled());
    EXPECT_TRUE(r.Menu_ConPause->Enabled());

    CReal& next = restart();
    EXPECT_TRUE(silentAt(550)) << "the exit did not stop playback";
    EXPECT_TRUE(next.Menu_ConPause->Enabled());
    EXPECT_TRUE(next.Picture11->Enabled());
    EXPECT_EQ(PS().CurrentPlayerKind, core::PK_WMA);

    // The same path on another disk: refused, and the point stays for the right one.
    resume::ResumeRecord otherDisk = recorded;
    otherDisk.serial = VolumeSerialText(recorded.serial.toUInt(nullptr, 16) ^ 0x5A5A0000u);
    ASSERT_TRUE(resume::WriteResumeRecord(resume::ResumeRecordPath(), otherDisk));
    testenv::Choose(next.Menu_ConPause);
    EXPECT_EQ(next.Label5->Caption(), QStringLiteral("没有所需的文件! 磁盘错误.更换磁盘重试！"));
    EXPECT_FALSE(FormLoaded<CForm_MMPlayer>());
    EXPECT_EQ(stored().serial, otherDisk.serial);
    EXPECT_TRUE(next.Menu_ConPause->Enabled());
    EXPECT_TRUE(silentAt(550));

    // Its own disk: playback goes on from the recorded place.
    ASSERT_TRUE(resume::WriteResumeRecord(resume::ResumeRecordPath(), recorded));
    testenv::Choose(next.Menu_ConPause);
    ASSERT_TRUE(FormLoaded<CForm_MMPlayer>());
    players::MediaPlayerControl* again = Form_MMPlayer().MPlayer1;
    EXPECT_EQ(Form_MMPlayer().Caption(), QStringLiteral("长音.wav"));
    EXPECT_EQ(next.Menu_Pause->Caption(), QStringLiteral("暂停播放(Pause)"));
    // From 0 it could not get there in this time, a third of what it would take.
    EXPECT_TRUE(testenv::WaitFor([&] { return again->MPCurrentPosition() >= at - 0.3; }, 5000)) << again->MPCurrentPosition();
    EXPECT_LT(again->MPCurrentPosition(), at + 1.5);
    EXPECT_TRUE(hears(550));
    // Used once.
    EXPECT_TRUE(stored().path.isEmpty());
    EXPECT_FALSE(next.Menu_ConPause->Enabled());
    EXPECT_TRUE(next.Menu_PauseRec->Enabled());
}

TEST_P(ResumeSound, ARealPlayerResumePointIsKeptInMilliseconds)
{
    // Recorded far into the tone, as above.
    const QString tone = lightmedia::Ffmpeg(lightmedia::Tones({{660, 30}}, 44100, 2) + QStringList{"-c:a", "libmp3lame", "-b:a", "128k"},
                                            folder + QStringLiteral("/tone660.mp3"));
    ASSERT_FALSE(tone.isEmpty());
    CReal& r = start();
    playOnly(r, tone);
    ASSERT_TRUE(hears(660));
    players::RealPlayerControl* ra = RealVideo().RealAudio1;
    ASSERT_TRUE(testenv::WaitFor([&] { return ra->RealGetPlayState() == players::rpPlaying; }));
    ra->RealSetPosition(18000);
    ASSERT_TRUE(testenv::WaitFor([&] { return ra->RealGetPosition() >= 18500; }));
    PS().CurrentPlayState = core::PS_PLAYING;  // as the RealPlayer window reports it
    const int32_t before = ra->RealGetPosition();
    testenv::Choose(r.Menu_PauseRec);
    const int32_t after = ra->RealGetPosition();
    const resume::ResumeRecord recorded = stored();
    EXPECT_EQ(recorded.path, tone);
    EXPECT_EQ(recorded.kind, core::PK_REAL);
    bool whole = false;
    const int ms = recorded.position.toInt(&whole);
    ASSERT_TRUE(whole) << recorded.position.toStdString();
    // The place it was played to, in milliseconds (not seconds, not the
    // length); the engine's clock may step back a little as it corrects.
    EXPECT_GE(ms, before - 250);
    EXPECT_LE(ms, after + 250);

    CReal& next = restart();
    EXPECT_TRUE(silentAt(660));
    ASSERT_TRUE(next.Menu_ConPause->Enabled());
    testenv::Choose(next.Menu_ConPause);
    ASSERT_TRUE(FormLoaded<CRealVideo>());
    EXPECT_FALSE(FormLoaded<CForm_MMPlayer>());
    EXPECT_EQ(PS().CurrentPlayerKind, core::PK_REAL);
    players::RealPlayerControl* again = RealVideo().RealAudio1;
    EXPECT_EQ(RealVideo().Caption(), QStringLiteral("tone660.mp3"));
    // The seek waits for the clip to open, then lands on the recorded place
    // (from 0 it could not get there in this time, a third of what it would take).
    EXPECT_TRUE(testenv::WaitFor([&] { return again->RealGetPosition() >= ms - 150; }, 5000)) << again->RealGetPosition();
    EXPECT_LT(again->RealGetPosition(), ms + 900);
    EXPECT_TRUE(hears(660));
    EXPECT_FALSE(stored().complete());
}

TEST_P(ResumeSound, AnItemWhosePathDoesNotFitTheRecordIsNotRecorded)
{
    // 3 bytes a character: the path alone is longer than a record holds.
    const QString deep = folder + u'/' + QString(60, QChar(0x957F));
    QDir().mkpath(deep);
    const QString tone = deep + QStringLiteral("/tone440.wav");
    ASSERT_TRUE(QFile::copy(testenv::Fixture(QStringLiteral("tone440.wav")), tone));
    ASSERT_GT(tone.toUtf8().size(), resume::kMaxTextBytes);
    CReal& r = start();
    // An earlier resume point goes whatever follows.
    resume::ResumeRecord earlier;
    earlier.path = tone.left(20);
    earlier.serial = QStringLiteral("1");
    earlier.position = QStringLiteral("5");
    earlier.kind = core::PK_WMA;
    ASSERT_TRUE(resume::WriteResumeRecord(resume::ResumeRecordPath(), earlier));
    r.ShowResumePointLook(true);

    playOnly(r, tone);
    ASSERT_TRUE(hears(440));
    ASSERT_TRUE(testenv::WaitFor([] { return PS().CurrentPlayState == core::PS_PLAYING; }));
    r.Menu_PauseRec_Click();  // as the housekeeping timer does, the menu item being disabled
    EXPECT_EQ(r.Label5->Caption(), QStringLiteral("[暂停记录]没有成功，请重试！"));
    EXPECT_EQ(testenv::ReadFile(resume::ResumeRecordPath()), QByteArray(800, '\0'));
    EXPECT_TRUE(r.Menu_PauseRec->Enabled());
    EXPECT_FALSE(r.Menu_ConPause->Enabled());
}
