// The two player controls: events and their order, stop/pause/seek, the
// open that waits, errors for what cannot be played, protocols, remote
// clips, pictures in the widget, full screen and the control's dialogs.
#include "tests/players/audiopath.h"
#include "tests/players/lightmedia.h"
#include "tests/players/playertest.h"
#include "tests/support/pictures.h"

#include "players/playerdialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QSlider>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <cmath>
#include <sys/stat.h>
#include <tuple>

using namespace players;
using namespace playertest;

namespace {

// A small HTTP server on 127.0.0.1 that serves one file (whole, no ranges).
class FileServer : public QObject {
public:
    // Drives MediaPlayerControl and RealPlayerControl through whole clips and checks the events
    // MpLog and RealLog record, the state and position getters, and, where sound matters, what the
    // recorder hears. Parametrised cases run once on each audio path. The cases cover play, pause,
    // stop, end and replay, seeks and rate, play lists, error reports for sources that cannot
    // play, damaged and format-changing MP3s, HTTP sources served by FileServer, video in the
    // widget and in full screen, and the dialogs. They also check that the light path's statistics
    // match libmpv's. Most steps poll with WaitFor, since states and events arrive after the calls
    // return.
    explicit FileServer(const QString& file) : body_(testenv::ReadFile(file))
    {
        // Port 0 lets the system pick a free port on the loopback address; url reads it back with
        // serverPort.
        server_.listen(QHostAddress::LocalHost, 0);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            // Takes every pending connection, not just one, since several may be waiting when the
            // signal is handled.
            while (QTcpSocket* s = server_.nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    request_ += s->readAll();
                    // Request bytes are gathered until the blank line that ends the headers; only
                    // then is a reply sent.
                    if (!request_.contains("\r\n\r\n")) return;
                    ++requests;
                    // Every complete request gets the whole file with status 200 and a
                    // Content-Length, and the connection is closed after it.
                    QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: audio/mpeg\r\nContent-Length: " +
                                      QByteArray::number(body_.size()) + "\r\nConnection: close\r\n\r\n";
                    s->write(head + body_);
                    s->disconnectFromHost();
                    request_.clear();
                });
                // Each socket deletes itself once the connection is gone.
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
    QString url(const QString& name) const { return QStringLiteral("http://127.0.0.1:%1/%2").arg(server_.serverPort()).arg(name); }
    // Counts requests whose headers arrived in full.
    int requests = 0;

private:
    QTcpServer server_;
    QByteArray body_;
    QByteArray request_;
};

} // namespace

using testenv::OnEachAudioPath;
using testenv::PlaysOn;

using MediaPlayer = PlayerFixture;
using RealPlayer = PlayerFixture;
using PlayerErrors = PlayerFixture;
using PlayerPictures = PlayerFixture;
// Plain audio files: the same behaviour on both of the engine's paths.
using MediaPlayerOnEachPath = OnEachAudioPath<PlayerFixture>;
using RealPlayerOnEachPath = OnEachAudioPath<PlayerFixture>;
using PlayerErrorsOnEachPath = OnEachAudioPath<PlayerFixture>;
INSTANTIATE_ON_EACH_AUDIO_PATH(MediaPlayerOnEachPath);
INSTANTIATE_ON_EACH_AUDIO_PATH(RealPlayerOnEachPath);
INSTANTIATE_ON_EACH_AUDIO_PATH(PlayerErrorsOnEachPath);

TEST_P(MediaPlayerOnEachPath, EventsFollowTheClipThroughPlayPauseStopAndEnd)
{
    const QString path = testenv::Fixture("tone440.wav");
    MediaPlayerControl mp;
    MpLog log(mp);
    EXPECT_EQ(mp.MPPlayState(), mpClosed);
    mp.setMPFileName(path);
    EXPECT_TRUE(PlaysOn(mp.engine(), this->path()));
    mp.MPPlay();
    // Waits for the last entry of the expected opening sequence, then checks the whole sequence in
    // order.
    ASSERT_TRUE(testenv::WaitFor([&] { return log.only("PlayState").contains("PlayState 3>2"); }));
    EXPECT_EQ(log.events, (QStringList{"OpenState 0>5", "ReadyState 1", "PlayState 6>3", "OpenState 5>6", "ReadyState 4",
                                       "NewStream", "PlayState 3>2"}));
    log.events.clear();

    mp.MPPause();
    EXPECT_EQ(mp.MPPlayState(), mpPaused);
    // Waits 100 ms, takes the paused position, then waits 400 ms more; the position must not move.
    testenv::WaitFor(nullptr, 100);
    const double paused = mp.MPCurrentPosition();
    testenv::WaitFor(nullptr, 400);
    EXPECT_DOUBLE_EQ(mp.MPCurrentPosition(), paused);
    mp.MPPlay();
    EXPECT_EQ(mp.MPPlayState(), mpPlaying);
    mp.MPStop();
    EXPECT_EQ(mp.MPPlayState(), mpStopped);
    // Stop rewinds to 0 while keeping the name and the duration.
    EXPECT_EQ(mp.MPCurrentPosition(), 0.0);
    EXPECT_EQ(mp.MPFileName(), path);  // stop keeps the clip
    EXPECT_NEAR(mp.MPDuration(), 3.0, 0.01);
    // The pause, play and stop events may arrive late; the next check reports it if they never do.
    testenv::WaitFor([&] { return log.events.size() >= 3; });
    EXPECT_EQ(log.events, (QStringList{"PlayState 2>1", "PlayState 1>2", "PlayState 2>0"}));
    EXPECT_EQ(mp.MPCurrentPosition(), 0.0);

    // Play after stop starts from the beginning; at the end it stops again
    // and reports the end of the stream last.
    log.events.clear();
    mp.MPPlay();
    // 2.4 s into the 3 s clip, so the end comes about 0.6 s later; the stop must be logged before
    // EndOfStream.
    mp.setMPCurrentPosition(2.4);
    ASSERT_TRUE(testenv::WaitFor([&] { return log.ends == 1; }));
    EXPECT_EQ(log.events, (QStringList{"PlayState 0>2", "PlayState 2>0", "EndOfStream 0"}));
    EXPECT_EQ(mp.MPCurrentPosition(), mp.MPDuration());

    // Play after the end plays the clip again from its start.
    mp.MPPlay();
    ASSERT_TRUE(testenv::WaitFor([&] { return mp.MPPlayState() == mpPlaying; }));
    // Under 1 s shows that the replay started over instead of staying at the end.
    EXPECT_LT(mp.MPCurrentPosition(), 1.0);
    mp.MPStop();
}

TEST_P(MediaPlayerOnEachPath, SeekReportsTheTargetUntilDoneAndRateSpeedsUp)
{
    MediaPlayerControl mp;
    mp.setMPFileName(testenv::Fixture("clip.mpg"));
    mp.MPPause();  // opened and held, as resume points do
    ASSERT_TRUE(testenv::WaitFor([&] { return mp.MPPlayState() == mpPaused; }));
    mp.setMPCurrentPosition(1.25);
    EXPECT_DOUBLE_EQ(mp.MPCurrentPosition(), 1.25);  // read before the seek is done
    // Once the seek is done the real position must be within 50 ms of the target, and stay there
    // while paused.
    ASSERT_TRUE(testenv::WaitFor([&] { return !mp.engine().isSeeking(); }));
    EXPECT_NEAR(mp.MPCurrentPosition(), 1.25, 0.05);
    testenv::WaitFor(nullptr, 300);
    EXPECT_NEAR(mp.MPCurrentPosition(), 1.25, 0.05);  // paused: it stays

    // Twice the speed plays the 3 s clip out in about 1.5 s of sound, on the
    // sink's own clock (a player starved on a busy machine adds gaps, no sound).
    MpLog log(mp);
    // Sound is counted from this frame on, so audio from before is left out.
    const int64_t from = rec.frames();
    mp.setMPFileName(testenv::Fixture("tone440.wav"));
    // The rate is set right after the name, before the new clip plays.
    mp.setMPRate(2.0);
    EXPECT_TRUE(PlaysOn(mp.engine(), this->path()));
    EXPECT_EQ(mp.MPRate(), 2.0);
    ASSERT_TRUE(testenv::WaitFor([&] { return log.ends == 1; }));
    // The tone must be gone from the sink before its length is measured.
    ASSERT_TRUE(testenv::ToneGone(rec, 440, testenv::kHangMs));
    // Milliseconds of 440 Hz heard since from: at 2× the 3 s clip gives about 1500, and 1200 to
    // 1900 allows for the onset and the tail.
    const double heard = rec.toneMs(0, 440, from, 0.05);
    EXPECT_GT(heard, 1200);
    EXPECT_LT(heard, 1900);
}

TEST_P(MediaPlayerOnEachPath, SettingTheSameNameWhileItOpensWaitsInsteadOfRestarting)
{
    MediaPlayerControl mp;
    MpLog log(mp);
    const QString path = testenv::Fixture("tone440.mp3");
    mp.MPOpen(path);  // does not wait
    // MPOpen leaves the name empty until the open is done.
    EXPECT_EQ(mp.MPFileName(), "");
    mp.setMPFileName(path);
    EXPECT_EQ(mp.MPFileName(), path);
    EXPECT_TRUE(PlaysOn(mp.engine(), this->path()));
    ASSERT_TRUE(testenv::WaitFor([&] { return log.only("PlayState").contains("PlayState 3>2"); }));
    // One NewStream and a single pair of OpenState changes show that the second call joined the
    // open in progress.
    EXPECT_EQ(log.newStreams, 1);
    EXPECT_EQ(log.only("OpenState"), (QStringList{"OpenState 0>5", "OpenState 5>6"}));
    EXPECT_EQ(mp.MPGetMediaInfoString(mpClipFilename), path);
    // The title is the file name without its folder.
    EXPECT_EQ(mp.MPGetMediaInfoString(mpClipTitle), "tone440.mp3");
    mp.MPStop();
}

TEST_F(MediaPlayer, NextAndPreviousStepThroughAPlayList)
{
    QTemporaryDir dir;
    const QString list = dir.filePath("two.m3u");
    // An M3U list of two fixtures, one path per line.
    testenv::WriteFile(list, (testenv::Fixture("tone440.wav") + "\n" + testenv::Fixture("tone660.wav") + "\n").toUtf8());
    MediaPlayerControl mp;
    MpLog log(mp);
    mp.setMPFileName(list);
    ASSERT_TRUE(testenv::WaitFor([&] { return log.newStreams == 1 && mp.MPPlayState() == mpPlaying; }));
    mp.MPNext();
    // Each NewStream marks a list entry being opened; playlist-pos counts entries from 0.
    ASSERT_TRUE(testenv::WaitFor([&] { return log.newStreams == 2 && mp.MPPlayState() == mpPlaying; }))
        << log.events.join(", ").toStdString();
    EXPECT_EQ(mp.engine().engineProperty("playlist-pos").toInt(), 1);
    mp.MPPrevious();
    // Previous opens a third stream, back at entry 0.
    ASSERT_TRUE(testenv::WaitFor([&] { return log.newStreams == 3; }));
    EXPECT_EQ(mp.engine().engineProperty("playlist-pos").toInt(), 0);
    mp.MPStop();
}

TEST_P(RealPlayerOnEachPath, EndOfClipRaisesTheLastPositionAfterTheStateTurnedStopped)
{
    const QString path = testenv::Fixture("tone440.mp3");
    RealPlayerControl ra;
    RealLog log(ra);
    ra.setRealSource(path);
    // The title is empty until the clip has opened.
    EXPECT_EQ(ra.RealTitle(), "");
    ra.RealStart();
    ASSERT_TRUE(testenv::WaitFor([&] { return ra.RealGetPlayState() == rpPlaying; }));
    EXPECT_EQ(ra.RealTitle(), "file://" + path);
    EXPECT_TRUE(PlaysOn(ra.engine(), this->path()));
    EXPECT_EQ(log.withoutPositions(),
              (QStringList{"Connecting file://" + path + " | " + path, "State 0>1", "PlayState 1", "PresentationOpened",
                           "ClipOpened tone440.mp3 | file://" + path, "State 1>3", "PlayState 3"}));
    // Audio only, so the clip width is 0.
    EXPECT_EQ(ra.RealGetClipWidth(), 0);
    EXPECT_EQ(ra.RealClipLabel(), "tone440.mp3");

    // A seek: pre and post reports, the seeking state, then a position.
    log.events.clear();
    log.positions.clear();
    // RealSetPosition takes milliseconds, and the getter returns the target at once.
    ra.RealSetPosition(2300);
    EXPECT_EQ(ra.RealGetPosition(), 2300);
    ASSERT_TRUE(testenv::WaitFor([&] { return log.withoutPositions().contains("State 5>3"); }));
    // The first six entries after the seek: PreSeek to 2300, the seeking state, PostSeek, then
    // playing again.
    QStringList seek = log.withoutPositions().mid(0, 6);
    ASSERT_GE(seek.size(), 6);
    EXPECT_TRUE(seek[0].startsWith("PreSeek ") && seek[0].endsWith(">2300")) << seek[0].toStdString();
    EXPECT_EQ(seek.mid(1, 2), (QStringList{"State 3>5", "PlayState 5"}));
    EXPECT_TRUE(seek[3].startsWith("PostSeek ")) << seek[3].toStdString();
    EXPECT_EQ(seek.mid(4, 2), (QStringList{"State 5>3", "PlayState 3"}));
    ASSERT_FALSE(log.positions.isEmpty());
    // The first position report after the seek lies within 60 ms of 2300.
    EXPECT_NEAR(log.positions.first().p, 2300, 60);

    ASSERT_TRUE(testenv::WaitFor([&] { return ra.RealGetPlayState() == rpStopped; }));
    // The last report comes once it has stopped.
    ASSERT_TRUE(testenv::WaitFor([&] { return !log.positions.isEmpty() && log.positions.last().stateThen == rpStopped; }));
    const RealLog::Pos last = log.positions.last();
    EXPECT_EQ(last.p, last.n);
    EXPECT_EQ(last.n, ra.RealGetLength());
    EXPECT_EQ(last.stateThen, rpStopped);
    // The log ends with the change to stopped, then the position report.
    const QStringList tail = log.events.mid(log.events.size() - 3);
    EXPECT_EQ(tail, (QStringList{"State 3>0", "PlayState 0", "Position"}));
    EXPECT_EQ(ra.RealTitle(), "file://" + path);  // title and length survive the end
    EXPECT_NEAR(ra.RealGetLength(), 3030, 20);

    // RealStart after the end restarts the clip; RealStart also resumes a pause.
    ra.RealStart();
    ASSERT_TRUE(testenv::WaitFor([&] { return ra.RealGetPlayState() == rpPlaying; }));
    // Under 1000 ms: the clip started over.
    EXPECT_LT(ra.RealGetPosition(), 1000);
    ra.RealPause();
    EXPECT_EQ(ra.RealGetPlayState(), rpPaused);
    const int32_t at = ra.RealGetPosition();
    ra.RealStart();
    EXPECT_EQ(ra.RealGetPlayState(), rpPlaying);
    // Resuming never goes back before the paused position.
    EXPECT_GE(ra.RealGetPosition(), at);
    ra.RealPlay();  // resumes only: nothing changes while playing
    EXPECT_EQ(ra.RealGetPlayState(), rpPlaying);

    // Stop keeps the clip at its start; an empty source closes it.
    ra.RealStop();
    EXPECT_EQ(ra.RealGetPlayState(), rpStopped);
    EXPECT_EQ(ra.RealGetPosition(), 0);
    EXPECT_EQ(ra.RealTitle(), "file://" + path);
    log.events.clear();
    // An empty source clears the title and length at once; PresentationClosed follows in the log.
    ra.setRealSource("");
    EXPECT_EQ(ra.RealTitle(), "");
    EXPECT_EQ(ra.RealGetLength(), 0);
    testenv::WaitFor([&] { return log.events.contains("PresentationClosed"); });
    EXPECT_TRUE(log.events.contains("PresentationClosed"));
}

TEST_F(RealPlayer, ResumePointFlowSeeksOnceTheClipIsOpen)
{
    // Source, start and a position at once, before the clip is open.
    const QString path = testenv::Fixture("clip.rm");
    RealPlayerControl ra;
    RealLog log(ra);
    ra.setRealSource("file://" + path);
    ra.RealStart();
    // All three calls come before the clip is open, so the seek has to wait for the open.
    ra.RealSetPosition(1200);
    ASSERT_TRUE(testenv::WaitFor([&] { return ra.RealGetPlayState() == rpPlaying && !ra.engine().isSeeking(); }));
    // 1150 allows 50 ms below the 1200 ms target.
    EXPECT_GE(ra.RealGetPosition(), 1150);
    EXPECT_EQ(ra.RealTitle(), "file://" + path);
    EXPECT_EQ(ra.RealGetClipWidth(), 320);
    ra.RealStop();
}

TEST_F(RealPlayer, VolumeAndMuteAreKeptAsSet)
{
    RealPlayerControl ra;
    EXPECT_EQ(ra.RealGetVolume(), 100);
    ra.RealSetVolume(-1);  // the mixer slider's lowest value
    // −1 is stored as 0.
    EXPECT_EQ(ra.RealGetVolume(), 0);
    ra.RealSetVolume(57);
    EXPECT_EQ(ra.RealGetVolume(), 57);
    // The engine gets the control's volume as is, 57.
    EXPECT_DOUBLE_EQ(ra.engine().volume(), 57.0);
    ra.RealSetMute(true);
    EXPECT_TRUE(ra.engine().mute());
    // The mute property may reach the engine later; the volume property stays 57 while muted, so
    // mute leaves the volume as it is.
    testenv::WaitFor([&] { return ra.engine().engineProperty("mute").toBool(); });
    EXPECT_EQ(ra.engine().engineProperty("volume").toDouble(), 57.0);
    EXPECT_TRUE(ra.engine().engineProperty("mute").toBool());
}

TEST_P(PlayerErrorsOnEachPath, WhatCannotBePlayedRaisesTheErrorWithATextAndNothingHangs)
{
    QTemporaryDir dir;
    const QString text = testenv::WriteFile(dir.filePath("words.mp3"), "just some words, no sound at all\n");
    const QString list = testenv::WriteFile(dir.filePath("bad.m3u"), "smb://server/share/song.mp3\n");
    // Whole header, but the track ends before its announced length: FluidSynth refuses it.
    const QByteArray tune = testenv::ReadFile(testenv::Fixture("tune.mid"));
    // Keeps the first two thirds of the bytes, e.g. 200 of 300.
    const QString cutMidi = testenv::WriteFile(dir.filePath("cut.mid"), tune.left(tune.size() * 2 / 3));
    // Special files under media names: opening the pipe for reading would wait for a writer.
    const QString fifo = dir.filePath("pipe.wav");
    // 0600 lets only the owner read and write the pipe.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString folder = dir.filePath("folder.mp3");
    ASSERT_TRUE(QDir().mkdir(folder));
    struct Case {
        QString source;
        QString textStart;
    };
    // Each source paired with the start of the text MPErrorDescription must give for it.
    const QList<Case> cases = {
        {dir.filePath("missing.wav"), "文件不存在"},
        {fifo, "不是普通文件"},
        {folder, "不是普通文件"},
        {testenv::Fixture("notmidi.mid"), "不是有效的MIDI文件"},
        {cutMidi, "不是有效的MIDI文件"},
        {text, "无法"},
        {"ftp://127.0.0.1/song.mp3", "不支持的协议：ftp"},
        {"javascript:alert(1)", "不支持的协议：javascript"},
        {"pnm://example.org/live.rm", "不支持的协议：pnm"},
        {"qvmidi://1", "不支持的协议：qvmidi"},
        {list, "不支持的协议"},
        {"", "没有指定"},
    };
    MediaPlayerControl mp;
    MpLog log(mp);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source.toStdString());
        log.events.clear();
        QElapsedTimer t;
        t.start();
        if (c.source.isEmpty()) mp.MPOpen(c.source);
        else mp.setMPFileName(c.source);
        // The call must return within kHangMs, the pipe included.
        EXPECT_LT(t.elapsed(), testenv::kHangMs);  // returns, with the error to come
        // A source that fails is not kept as the file name.
        EXPECT_EQ(mp.MPFileName(), "");
        // The error is raised after the call returns, and the control ends closed.
        ASSERT_TRUE(testenv::WaitFor([&] { return log.errors > 0 && mp.MPPlayState() == mpClosed; }))
            << log.events.join(", ").toStdString();
        // Reset for the next case, like the event list.
        log.errors = 0;
        EXPECT_TRUE(mp.MPErrorDescription().startsWith(c.textStart)) << mp.MPErrorDescription().toStdString();
        EXPECT_NE(mp.MPErrorCode(), 0);
        EXPECT_FALSE(mp.MPErrorCorrection().isEmpty());
        // Every case goes the same way: the open starts, an Error event comes, and the last play
        // state change is the same for all.
        EXPECT_EQ(log.events.first(), "OpenState 0>5");
        EXPECT_TRUE(log.events.contains("Error"));
        EXPECT_EQ(log.events.last(), "PlayState 3>6");
        EXPECT_EQ(mp.MPGetMediaInfoString(mpClipFilename), c.source);  // for 重试
    }

    // The RealPlayer control reports the same through its error message.
    RealPlayerControl ra;
    RealLog rlog(ra);
    // The same bad MIDI fixture through RealPlayerControl: the error text reaches lastError, the
    // state is stopped and no title is kept.
    ra.setRealSource(testenv::Fixture("notmidi.mid"));
    ra.RealStart();
    ASSERT_TRUE(testenv::WaitFor([&] { return !rlog.lastError.isEmpty(); }));
    EXPECT_TRUE(rlog.lastError.startsWith("不是有效的MIDI文件"));
    EXPECT_EQ(ra.RealGetPlayState(), rpStopped);
    EXPECT_EQ(ra.RealTitle(), "");
}

TEST_F(PlayerErrors, APlayListGoesOnPastAnEntryItCannotPlay)
{
    QTemporaryDir dir;
    const QString list = testenv::WriteFile(
        dir.filePath("mixed.m3u"), ("smb://server/share/song.mp3\n" + testenv::Fixture("tone440.wav") + "\n").toUtf8());
    MediaPlayerControl mp;
    MpLog log(mp);
    mp.MPOpen(list);
    ASSERT_TRUE(testenv::WaitFor([&] { return log.newStreams == 1 && mp.MPPlayState() == mpPlaying; }))
        << log.events.join(", ").toStdString();
    // Exactly one error, from the bad entry; playback still reaches the good one.
    EXPECT_EQ(log.errors, 1);
    EXPECT_TRUE(mp.MPErrorDescription().startsWith("不支持的协议"));
    // Two opens: the first ends in the error, the second reaches playing.
    EXPECT_EQ(log.only("PlayState"), (QStringList{"PlayState 6>3", "PlayState 3>6", "PlayState 6>3", "PlayState 3>2"}));
    // The duration is that of the good entry, 3 s.
    EXPECT_NEAR(mp.MPDuration(), 3.0, 0.01);
    mp.MPStop();
}

TEST_P(PlayerErrorsOnEachPath, ADamagedFileEndsAtWhatItReallyHolds)
{
    // The header claims 3 s, but only a few frames decode.
    for (const char* file : {"broken.mp3", "broken.wma", "broken.m4a"}) {
        SCOPED_TRACE(file);
        MediaPlayerControl mp;
        MpLog log(mp);
        mp.setMPFileName(testenv::Fixture(file));  // starts by itself
        EXPECT_TRUE(PlaysOn(mp.engine(), path()));
        ASSERT_TRUE(testenv::WaitFor([&] { return log.ends == 1; })) << log.events.join(", ").toStdString();
        // Under 1 s instead of the 3 s the header claims, and the end is a plain stop with no
        // error.
        EXPECT_LT(mp.MPDuration(), 1.0);
        EXPECT_DOUBLE_EQ(mp.MPCurrentPosition(), mp.MPDuration());
        EXPECT_EQ(mp.MPPlayState(), mpStopped);
        EXPECT_EQ(log.errors, 0);
    }
}

// An MP3 whose format changes after its start (440 Hz at 8 kHz mono for
// 0.2 s, then 880 Hz at 44.1 kHz stereo for 0.6 s; no header counts its
// frames): on the light path it ends where it changes (libmpv plays on),
// its frames are counted to there, and neither playing it again nor a seek
// past the change reads the decoder there again (libmpg123 then writes past
// its own buffers).
TEST_P(PlayerErrorsOnEachPath, AnMp3ThatChangesItsFormatEndsWhereItChanges)
{
    const QString dir = testenv::Root() + "/change";
    QDir().mkpath(dir);
    QByteArray bytes;
    for (const auto& [hz, rate, channels, seconds, kbps] :
         {std::tuple{440, 8000, 1, 0.2, "8k"}, std::tuple{880, 44100, 2, 0.6, "64k"}}) {
        // Each part is encoded into its own file under the test root and the bytes are appended;
        // -write_xing 0 leaves out the header that counts frames.
        const QString part = lightmedia::Ffmpeg(lightmedia::Tones({{hz, seconds}}, rate, channels) +
                                                    QStringList{"-c:a", "libmp3lame", "-b:a", kbps, "-write_xing", "0"},
                                                dir + QStringLiteral("/part%1.mp3").arg(rate));
        ASSERT_FALSE(part.isEmpty());
        bytes += testenv::ReadFile(part);
    }
    const bool light = path() == testenv::AudioPath::Light;
    // Both tones are looked for in the sound recorded from here on.
    const int64_t from = rec.frames();
    MediaPlayerControl mp;
    MpLog log(mp);
    mp.setMPFileName(testenv::WriteFile(dir + "/changes.mp3", bytes));
    EXPECT_TRUE(PlaysOn(mp.engine(), path()));
    // Held still, the length is what the count of its frames says: 0.36 s
    // of whole frames to the change, over a second in all.
    mp.MPPause();
    if (light) {
        EXPECT_TRUE(testenv::WaitFor([&] { return mp.MPDuration() > 0.1 && mp.MPDuration() < 0.5; })) << mp.MPDuration();
    }
    mp.MPPlay();
    ASSERT_TRUE(testenv::WaitFor([&] { return log.ends == 1; })) << log.events.join(", ").toStdString();
    // 0.5 s lies in the second part.
    mp.setMPCurrentPosition(0.5);  // past the change
    mp.MPPlay();
    ASSERT_TRUE(testenv::WaitFor([&] { return log.ends == 2; })) << log.events.join(", ").toStdString();
    mp.MPPlay();  // again, from the start
    ASSERT_TRUE(testenv::WaitFor([&] { return log.ends == 3; })) << log.events.join(", ").toStdString();
    mp.MPStop();
    // Records 300 ms more after the stop so the last play's end is in the recording.
    ASSERT_TRUE(testenv::RecordedPast(rec, rec.frames(), 300));
    // The 440 Hz first part is heard on both paths.
    EXPECT_GE(rec.toneSpan(0, 440, from).first, 0);
    // The 880 Hz part is heard only on libmpv.
    EXPECT_EQ(rec.toneSpan(0, 880, from).first >= 0, !light) << "what follows the change";
}

TEST_F(RealPlayer, RemoteClipPlaysOverHttp)
{
    FileServer server(testenv::Fixture("tone440.mp3"));
    const QString url = server.url("tone440.mp3");
    RealPlayerControl ra;
    RealLog log(ra);
    ra.setRealSource(url);
    ra.RealBeforePlayFlag(true);
    ra.RealStart();
    ASSERT_TRUE(testenv::WaitFor([&] { return ra.RealGetPlayState() == rpPlaying; })) << log.withoutPositions().join(", ").toStdString();
    // At least one request reached the server.
    EXPECT_GE(server.requests, 1);
    const QStringList ev = log.withoutPositions();
    // First Connecting with the URL twice, then Contacting with the server's host.
    EXPECT_EQ(ev.value(0), "Connecting " + url + " | " + url);
    EXPECT_EQ(ev.value(1), "Contacting 127.0.0.1");
    EXPECT_EQ(ra.RealTitle(), url);
    // Over HTTP the length may be off by 100 ms either way, wider than for a local file.
    EXPECT_NEAR(ra.RealGetLength(), 3030, 100);
    // Playback moves past 300 ms on the served bytes.
    ASSERT_TRUE(testenv::WaitFor([&] { return ra.RealGetPosition() > 300; }));
    ra.RealStop();
}

TEST_F(PlayerPictures, VideoFramesReachTheWidget)
{
    MediaPlayerControl mp;
    mp.resize(320, 240);
    mp.show();
    ASSERT_EQ(mp.engine().videoMode(), MpvEngine::VideoMode::Software);  // the offscreen platform
    const QImage before = mp.grab().toImage();
    EXPECT_EQ(testenv::ColourCount(before, 7), 1);  // black
    mp.setMPFileName(testenv::Fixture("clip.mpg"));
    // At least three frames before looking for the picture, fifteen before the second grab.
    ASSERT_TRUE(testenv::WaitFor([&] { return mp.engine().framesRendered() >= 3; }));
    QImage a;
    EXPECT_TRUE(testenv::WaitFor([&] { a = mp.grab().toImage(); return testenv::ColourCount(a, 7) > 8; }))
        << "the test pattern is colourful";
    ASSERT_TRUE(testenv::WaitFor([&] { return mp.engine().framesRendered() >= 15; }));
    const QImage b = mp.grab().toImage();
    // A later grab must differ from a.
    EXPECT_NE(a, b) << "the picture moves";
    mp.MPStop();

    // A picture file shows too, for its fixed time.
    RealPlayerControl ra;
    ra.resize(320, 240);
    ra.show();
    // A still image, whose length RealGetLength gives as a fixed 5000 ms.
    ra.setRealSource(testenv::Fixture("picture.jpg"));
    ra.RealStart();
    ASSERT_TRUE(testenv::WaitFor([&] { return ra.engine().framesRendered() >= 1; }));
    EXPECT_TRUE(testenv::WaitFor([&] { return testenv::ColourCount(ra.grab().toImage(), 7) > 8; }));
    EXPECT_EQ(ra.RealGetLength(), 5000);
}

TEST_F(PlayerPictures, FullScreenMovesThePictureAndEscapeBringsItBack)
{
    MediaPlayerControl mp;
    MpLog log(mp);
    mp.resize(320, 240);
    mp.show();
    mp.setMPFileName(testenv::Fixture("clip.avi"));
    ASSERT_TRUE(testenv::WaitFor([&] { return mp.engine().framesRendered() >= 2; }));
    // Full screen logs DisplayModeChange last and moves the picture into another top-level window.
    mp.setMPDisplaySize(mpFullScreen);
    EXPECT_EQ(log.events.last(), "DisplayModeChange");
    QWidget* picture = mp.PictureWindow();
    ASSERT_NE(picture->window(), &mp);
    EXPECT_TRUE(picture->window()->isFullScreen());
    const int64_t frames = mp.engine().framesRendered();
    // Waits for more than two new frames so a frame drawn at the new size is in place.
    ASSERT_TRUE(testenv::WaitFor([&] { return mp.engine().framesRendered() > frames + 2; }));
    EXPECT_EQ(mp.engine().frame().size(), picture->size());  // rendered at the full-screen size
    EXPECT_GT(testenv::ColourCount(picture->grab().toImage(), 7), 8);

    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Escape sent to the full-screen window puts the picture back in the control, filling it, and
    // sets the display size to fit-to-size.
    QApplication::sendEvent(picture->window(), &esc);
    EXPECT_EQ(picture->window(), &mp);
    EXPECT_EQ(picture->geometry(), mp.rect());
    EXPECT_EQ(mp.MPDisplaySize(), mpFitToSize);
    // Two DisplayModeChange events in all: one to enter, one to leave.
    EXPECT_EQ(log.only("DisplayModeChange").size(), 2);

    RealPlayerControl ra;
    EXPECT_FALSE(ra.RealIsFullScreen());
    // The Real control's own full-screen calls go there and back and leave the picture window
    // inside the control.
    ra.RealEnterFullScreen();
    EXPECT_TRUE(ra.RealIsFullScreen());
    ra.RealLeaveFullScreen();
    EXPECT_FALSE(ra.RealIsFullScreen());
    EXPECT_EQ(ra.PictureWindow()->window(), &ra);
}

TEST_P(MediaPlayerOnEachPath, DialogsWorkOnTheEngine)
{
    MediaPlayerControl mp;
    mp.setMPFileName(testenv::Fixture("tone440.mp3"));
    mp.MPShowDialog(mpShowDialogOptions);
    // The options dialog is found as a child of the control.
    auto* options = mp.findChild<MediaOptionsDialog*>();
    ASSERT_NE(options, nullptr);
    EXPECT_TRUE(options->isVisible());
    // In hundredths of a decibel −2000 is −20 dB, an amplitude of 0.1; on the engine's cubic scale
    // the volume is 100·∛0.1 ≈ 46.42.
    options->volume()->setValue(-2000);  // -20 dB
    EXPECT_EQ(mp.MPVolume(), -2000);
    EXPECT_NEAR(mp.engine().volume(), 100 * std::cbrt(0.1), 0.01);
    // −6000 gives a right gain of 0 and a left gain of 1.
    options->balance()->setValue(-6000);
    EXPECT_EQ(mp.MPBalance(), -6000);
    EXPECT_EQ(mp.engine().rightGain(), 0.0);
    EXPECT_EQ(mp.engine().leftGain(), 1.0);
    mp.setMPBalance(0);
    // Back at the centre the engine's af list must be empty: the balance filter is removed, not
    // kept at equal gains.
    EXPECT_TRUE(testenv::WaitFor([&] { return mp.engine().engineProperty("af").toList().isEmpty(); }))
        << "no filter left behind";

    RealPlayerControl ra;
    ra.setRealSource(testenv::Fixture("tone440.mp3"));
    ra.RealStart();
    ASSERT_TRUE(testenv::WaitFor([&] { return ra.RealGetPlayState() == rpPlaying; }));
    EXPECT_TRUE(PlaysOn(ra.engine(), path()));
    ra.RealShowPreferences();
    auto* prefs = ra.findChild<RealPreferencesDialog*>();
    ASSERT_NE(prefs, nullptr);
    // The preferences' volume and mute controls act on the player at once.
    prefs->volume()->setValue(30);
    EXPECT_EQ(ra.RealGetVolume(), 30);
    prefs->mute()->setChecked(true);
    EXPECT_TRUE(ra.engine().mute());
    ra.RealShowStatistics(true);
    auto* stats = ra.findChild<PlayerStatisticsDialog*>();
    ASSERT_NE(stats, nullptr);
    // Refresh reads the figures from the engine; the text must name mp3 and the 44100 Hz rate.
    stats->refresh();
    EXPECT_TRUE(stats->text().contains("mp3")) << stats->text().toStdString();
    EXPECT_TRUE(stats->text().contains("44100 Hz"));
    ra.RealShowStatistics(false);
    // RealShowStatistics(false) hides the dialog.
    EXPECT_FALSE(stats->isVisible());
    ra.RealStop();
}

// The statistics name the codec and give the bit rate as libmpv does: MP2 in
// an .mp3 file, VBR with and without a header that counts the frames, CBR,
// FLAC, Vorbis, WMA 1 and 2, AAC and ALAC, each played on the light path and
// on libmpv. Of WMA and MPEG-4 files, length and tags (title, artist, album,
// comment, copyright and the container's own) are libmpv's too.
TEST_F(MediaPlayer, StatisticsOfThePlainAudioPathTellWhatLibmpvTells)
{
    using lightmedia::Ffmpeg;
    using lightmedia::Tones;
    const QString dir = testenv::Root() + "/statistics";
    QDir().mkpath(dir);
    // 4 s of 440 Hz stereo at 44100 Hz, the input to every encoding below.
    const QStringList tone = Tones({{440, 4}}, 44100, 2);
    const QStringList tags = {"-metadata", "title=标题", "-metadata", "artist=Artist", "-metadata", "album=Album",
                              "-metadata", "comment=Comment", "-metadata", "copyright=(C) 2026"};
    const struct {
        const char* name;
        QStringList encoding;
        // Only the WMA and MPEG-4 files are compared for length and tags.
        bool lengthAndTags = false;
    } files[] = {
        {"mp2.mp3", {"-c:a", "mp2", "-b:a", "192k", "-f", "mp2"}},
        {"vbr.mp3", {"-c:a", "libmp3lame", "-q:a", "2"}},
        {"vbr_uncounted.mp3", {"-c:a", "libmp3lame", "-q:a", "2", "-write_xing", "0"}},
        {"cbr.mp3", {"-c:a", "libmp3lame", "-b:a", "128k"}},
        {"tone.flac", {"-c:a", "flac"}},
        {"tone.ogg", {"-c:a", "libvorbis"}},
        {"wmav2.wma", QStringList{"-c:a", "wmav2", "-b:a", "128k"} + tags, true},
        {"wmav1.wma", {"-c:a", "wmav1", "-b:a", "64k"}, true},
        {"aac.m4a", QStringList{"-c:a", "aac", "-b:a", "128k"} + tags, true},
        {"alac.m4a", {"-c:a", "alac"}, true},
    };
    struct Figures {
        QString sound;
        double kbps = 0;
        double length = 0;
        QStringList tags;
    };
    // The sound line and the bit rate in kbit/s, 1.5 s into the clip.
    auto figures = [](const QString& file, testenv::AudioPath path) {
        // The path is chosen before the control is made.
        testenv::UseAudioPath(path);
        MediaPlayerControl mp;
        mp.setMPFileName(file);
        EXPECT_TRUE(PlaysOn(mp.engine(), path));
        mp.MPPlay();
        // The result is ignored: the figures are read at whatever position was reached.
        testenv::WaitFor([&] { return mp.MPCurrentPosition() >= 1.5; });
        // The window looks again every second.
        PlayerStatisticsDialog stats(&mp.engine(), nullptr);
        QStringList lines;
        QString rate;
        // Refreshes until the bit-rate line no longer ends with a dash.
        testenv::WaitFor([&] {
            stats.refresh();
            lines = stats.text().split(u'\n');
            rate = lines.filter(QStringLiteral("声音码率:")).value(0);
            return !rate.endsWith(u'-');
        });
        // The bit rate is the second space-separated word of its line, e.g. the words label, 128,
        // unit give 128; the length is MPDuration.
        Figures f{lines.filter(QStringLiteral("声音:")).value(0), rate.section(u' ', 1, 1).toDouble(), mp.MPDuration(), {}};
        // Eight tag strings in a fixed order: four through MPGetMediaInfoString, four from the
        // engine's metadata by key.
        for (int32_t item : {mpShowTitle, mpShowAuthor, mpShowCopyright, mpShowDescription})
            f.tags << mp.MPGetMediaInfoString(item);
        for (const char* key : {"album", "encoder", "major_brand", "handler_name"}) f.tags << mp.engine().metadata(key);
        mp.MPStop();
        return f;
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        const QString file = Ffmpeg(tone + f.encoding, dir + u'/' + QString::fromLatin1(f.name));
        ASSERT_FALSE(file.isEmpty());
        const Figures light = figures(file, testenv::AudioPath::Light);
        const Figures mpv = figures(file, testenv::AudioPath::Mpv);
        // Back to the light path, since figures left libmpv selected.
        testenv::UseAudioPath(testenv::AudioPath::Light);
        EXPECT_EQ(light.sound, mpv.sound);
        EXPECT_GT(mpv.kbps, 0);
        // Within 12% of libmpv's rate, e.g. 128 ± 15.4 kbit/s.
        EXPECT_NEAR(light.kbps, mpv.kbps, mpv.kbps * 0.12);
        if (!f.lengthAndTags) continue;
        // Lengths must agree within 1 ms.
        EXPECT_NEAR(light.length, mpv.length, 0.001);
        EXPECT_EQ(light.tags, mpv.tags);
    }
}
