// CD audio through MCI command strings against the test's drives: every
// string the program sends answers in its classic form, a disc plays, pauses
// and reports where it is, images play only their audio tracks, doors take
// the disc away, and drive paths list what the discs hold.
#include "tests/players/discs_fixture.h"
#include "tests/support/hearing.h"
#include "tests/support/sinkrecorder.h"

#include "core/fileroutines.h"
#include "platform/vbfilecontrols.h"
#include "players/cdaudioengine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <memory>
#include <pwd.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using discs::Mci;

namespace {

class CdAudio : public ::testing::Test {
protected:
    std::unique_ptr<players::CdAudioEngine> output;
    testenv::SinkRecorder rec;

    void SetUp() override
    {
        REQUIRE_FIXTURES();
        testenv::FreshHome();
        discs::MapTestDrives();
    }
    void TearDown() override
    {
        platform::ResetMci();
        platform::SetCdAudioOutput(nullptr);
        output.reset();
    }
    // The sound of the discs, heard on the test sink.
    void listen()
    {
        output = std::make_unique<players::CdAudioEngine>();
        platform::SetCdAudioOutput(output.get());
        ASSERT_TRUE(testenv::StartListening(rec));
    }
    bool hears(double hz, int ms = testenv::kHangMs) { return testenv::HearsTone(rec, hz, ms); }
    bool silent(double hz, int ms = 1500) { return testenv::ToneGone(rec, hz, ms); }
    static bool waitFor(const QString& command, const QString& answer, int ms = testenv::kHangMs)
    {
        return testenv::WaitFor([&] { return Mci(command) == answer; }, ms);
    }
};

} // namespace

TEST_F(CdAudio, EveryCommandAnswersInItsClassicForm)
{
    struct Row {
        const char* command;
        const char* answer;  // error number | reply
    };
    const Row rows[] = {
        {"open  D:\\ type cdaudio alias cd wait shareable", "0|"},
        {"status cd position", "0|00:02:00"},  // before the time format: minutes, seconds, frames
        {"set cd time format tmsf", "0|"},
        {"status cd media present", "0|true"},
        {"status cd number of tracks wait", "0|3"},
        {"status cd track 1 length", "0|00:04:00"},
        {"status cd track 03 length", "0|00:04:00"},
        {"status cd length", "0|00:12:00"},
        {"status cd current track", "0|1"},
        {"status cd position", "0|01:00:00:00"},
        {"status cd mode", "0|stopped"},
        {"seek cd to 3 wait", "0|"},
        {"status cd position", "0|03:00:00:00"},
        {"seek cd to 2:00:01:30", "0|"},
        {"status cd position", "0|02:00:01:30"},
        {"status cd current track", "0|2"},
        {"set cd time format msf", "0|"},
        {"status cd position", "0|00:07:30"},
        {"set cd time format tmsf", "0|"},
        {"seek cd to 1 wait", "0|"},
        {"STATUS   cd   Mode", "0|stopped"},  // any letter case, any number of blanks
        {"status cd track 4 length", "282|"},
        {"seek cd to 9", "282|"},
        {"status cd colour", "259|"},
        {"rewind cd", "261|"},
        {"status nodisc mode", "263|"},
        // The door takes the disc away.
        {"set cd door open wait", "0|"},
        {"status cd mode", "0|open"},
        {"status cd media present", "0|false"},
        {"status cd position", "276|"},
        {"play cd from 1", "276|"},
        {"set cd door closed wait", "0|"},
        {"status cd mode", "0|stopped"},
        {"status cd position", "0|01:00:00:00"},
        {"open E: type cdaudio alias cd", "289|"},
        {"close cd", "0|"},
        {"status cd mode", "263|"},
        // The chooser's aliases, one per drive.
        {"Open E: Alias DriveE Type CDAudio", "0|"},
        {"Set DriveE Time Format TMSF", "0|"},
        {"status DriveE number of tracks", "0|2"},
        {"status DriveE track 2 length", "0|00:03:00"},
        {"Open G: Alias DriveG Type CDAudio", "0|"},
        {"status driveg number of tracks", "0|3"},
        {"Open F: Alias DriveF Type CDAudio", "0|"},
        {"status drivef media present", "0|false"},  // a data disc holds no audio CD
        {"status drivef mode", "0|not ready"},
        {"Open Q: Alias DriveQ Type CDAudio", "263|"},
        {"Open : Alias Drive Type CDAudio", "263|"},
        {"Set Drive Door Open", "263|"},
        {"close all", "0|"},
        {"status drivee mode", "263|"},
    };
    for (const Row& row : rows) EXPECT_EQ(Mci(row.command), row.answer) << row.command;

    // The reply is cut to the buffer: n characters hold n - 1.
    ASSERT_EQ(Mci("open D: alias disc"), "0|");
    QString reply = QStringLiteral("old");
    EXPECT_EQ(platform::mciSendString(QStringLiteral("status disc media present"), &reply, 3), 0);
    EXPECT_EQ(reply, QStringLiteral("tr"));
    EXPECT_EQ(platform::mciSendString(QStringLiteral("status disc media present"), &reply, 0), 0);
    EXPECT_EQ(reply, QString());
}

TEST_F(CdAudio, ADiscPlaysPausesGoesOnAndStopsAtItsEnd)
{
    REQUIRE_SERVICES();
    listen();
    ASSERT_EQ(Mci("open D:\\ type cdaudio alias cd wait shareable"), "0|");
    ASSERT_EQ(Mci("set cd time format tmsf"), "0|");
    ASSERT_EQ(Mci("play cd from 2"), "0|");
    EXPECT_EQ(Mci("status cd mode"), "0|playing");
    EXPECT_TRUE(hears(660)) << "track 2 is not heard";
    ASSERT_TRUE(testenv::RecordedPast(rec, rec.frames(), 300));
    EXPECT_LT(rec.lastToneLevel(0, 440, 200), 0.01) << "track 1 is heard";
    // The position runs inside track 2.
    ASSERT_TRUE(waitFor("status cd current track", "0|2"));
    EXPECT_TRUE(testenv::WaitFor([] { return Mci("status cd position").startsWith("0|02:00:01"); }))
        << Mci("status cd position").toStdString();

    ASSERT_EQ(Mci("pause cd wait"), "0|");
    EXPECT_EQ(Mci("status cd mode"), "0|paused");
    const QString held = Mci("status cd position");
    EXPECT_TRUE(silent(660));
    EXPECT_EQ(Mci("status cd position"), held);

    // Play without a place goes on where it paused.
    ASSERT_EQ(Mci("play cd"), "0|");
    EXPECT_EQ(Mci("status cd mode"), "0|playing");
    EXPECT_TRUE(hears(660));

    // The last track plays out: the disc stops by itself and stays in that track.
    ASSERT_EQ(Mci("play cd from 3"), "0|");
    EXPECT_TRUE(hears(880));
    ASSERT_TRUE(waitFor("status cd mode", "0|stopped"));
    EXPECT_TRUE(Mci("status cd position").startsWith("0|03:00:03:")) << Mci("status cd position").toStdString();
    EXPECT_TRUE(silent(880));

    // Stop and seek put it back at the first track; the door silences it.
    ASSERT_EQ(Mci("play cd from 1"), "0|");
    EXPECT_TRUE(hears(440));
    ASSERT_EQ(Mci("stop cd wait"), "0|");
    ASSERT_EQ(Mci("seek cd to 1 wait"), "0|");
    EXPECT_EQ(Mci("status cd position"), "0|01:00:00:00");
    EXPECT_TRUE(silent(440));
    ASSERT_EQ(Mci("play cd from 1"), "0|");
    EXPECT_TRUE(hears(440));
    ASSERT_EQ(Mci("set cd door open wait"), "0|");
    EXPECT_EQ(Mci("status cd mode"), "0|open");
    EXPECT_TRUE(silent(440));
}

TEST_F(CdAudio, ImagesPlayTheirOwnFileAndOnlyTheirAudioTracks)
{
    REQUIRE_SERVICES();
    listen();
    // E's sheet names a data file of another name: it still plays.
    ASSERT_EQ(Mci("open E: alias e"), "0|");
    ASSERT_EQ(Mci("set e time format tmsf"), "0|");
    ASSERT_EQ(Mci("play e from 1"), "0|");
    EXPECT_TRUE(hears(550)) << "E's first track is not heard";

    // G's second audio track is followed by a data track, which is never heard.
    ASSERT_EQ(Mci("open G: alias g"), "0|");
    ASSERT_EQ(Mci("set g time format tmsf"), "0|");
    ASSERT_EQ(Mci("play g from 2"), "0|");
    EXPECT_EQ(Mci("status e mode"), "0|stopped");  // one drive plays at a time
    EXPECT_TRUE(hears(1200));
    ASSERT_TRUE(waitFor("status g mode", "0|stopped"));
    EXPECT_TRUE(Mci("status g position").startsWith("0|02:00:01:")) << Mci("status g position").toStdString();
    EXPECT_TRUE(silent(1200));
    const int64_t end = testenv::SinkRecorder::NowMs();
    ASSERT_TRUE(testenv::RecordedPast(rec, rec.frames(), 600));
    EXPECT_LT(rec.toneLevel(0, 1500, rec.frameAt(end - 1000), rec.frames()), 0.01) << "the data track was played";
    // Played from the data track itself, nothing is heard and it stays stopped.
    ASSERT_EQ(Mci("play g from 3"), "0|");
    EXPECT_EQ(Mci("status g mode"), "0|stopped");
}

TEST_F(CdAudio, DrivePathsShowWhatTheDiscsHold)
{
    struct Case {
        const char* path;
        bool folder;  // FolderExists
        bool item;    // LocalItemExists
    };
    const Case cases[] = {
        {"D:\\", true, false},
        {"d:\\track01.CDA", true, true},
        {"D:\\Track03.cda", true, true},
        {"D:\\Track04.cda", false, false},
        {"D:\\Mpegav", false, false},
        {"G:\\Track02.cda", true, true},
        {"G:\\Track03.cda", false, false},  // the data track is not listed
        {"F:\\", true, false},
        {"F:\\Mpegav", true, false},  // the disc says MPEGAV
        {"F:\\mpegav\\avseq01.dat", true, true},
        {"F:\\MP3\\More\\tone880.mp3", true, true},
        {"F:\\Track01.cda", false, false},
        {"Q:\\Track01.cda", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(core::FolderExists(c.path), c.folder) << c.path;
        EXPECT_EQ(core::LocalItemExists(c.path), c.item) << c.path;
    }

    platform::VbFileListBox files(QStringLiteral("File1"));
    files.setPattern(QStringLiteral("*.cda"));
    ASSERT_TRUE(files.setPath(QStringLiteral("D:\\")));
    EXPECT_EQ(files.Path(), QStringLiteral("D:\\"));
    EXPECT_EQ(files.Names(), (QStringList{"Track01.cda", "Track02.cda", "Track03.cda"}));
    ASSERT_TRUE(files.setPath(QStringLiteral("G:\\")));
    EXPECT_EQ(files.Names(), (QStringList{"Track01.cda", "Track02.cda"}));
    files.setPattern(QStringLiteral("*.dat"));
    ASSERT_TRUE(files.setPath(QStringLiteral("F:\\Mpegav")));
    EXPECT_EQ(files.Path(), QStringLiteral("F:\\Mpegav"));
    EXPECT_EQ(files.Names(), QStringList{"AVSEQ01.DAT"});

    platform::VbDirListBox dirs(QStringLiteral("Dir1"));
    ASSERT_TRUE(dirs.setPath(QStringLiteral("F:\\")));
    EXPECT_EQ(dirs.List(0), QStringLiteral("F:\\MP3"));
    EXPECT_EQ(dirs.List(1), QStringLiteral("F:\\MPEGAV"));
    ASSERT_TRUE(dirs.setPath(QStringLiteral("MP3")));
    EXPECT_EQ(dirs.Path(), QStringLiteral("F:\\MP3"));
    EXPECT_EQ(dirs.List(-2), QStringLiteral("F:\\"));

    // An open door: no disc.
    ASSERT_EQ(Mci("Open D: Alias DriveD Type CDAudio"), "0|");
    ASSERT_EQ(Mci("Set DriveD Door Open"), "0|");
    EXPECT_FALSE(core::FolderExists("D:\\"));
    EXPECT_FALSE(core::LocalItemExists("D:\\Track01.cda"));
    EXPECT_FALSE(files.setPath(QStringLiteral("D:\\")));
}

TEST_F(CdAudio, ASheetOfSeveralFilesHoldsNoDisc)
{
    const QString dir = testenv::Root() + "/twofiles";
    const QString sheet = testenv::WriteFile(dir + "/two.cue",
                                             "FILE \"a.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                                             "FILE \"b.bin\" BINARY\n  TRACK 02 AUDIO\n    INDEX 01 00:00:00\n");
    QFile::copy(discs::image("cd/cd.bin"), dir + "/a.bin");
    QFile::copy(discs::image("cd/cd.bin"), dir + "/b.bin");
    QFile::copy(discs::image("cd/cd.bin"), dir + "/two.bin");
    platform::WriteProfileString("Drives", "H", sheet, platform::DrivesConfigPath());
    ASSERT_EQ(Mci("open H: alias h"), "0|");
    EXPECT_EQ(Mci("status h media present"), "0|false");
    EXPECT_FALSE(core::FolderExists("H:\\"));

    // E's sheet is read through a copy beside a link of the name libcdio reads.
    const auto e = platform::OpticalDriveByLetter(u'E');
    ASSERT_TRUE(e);
    const QString source = platform::DiscSource(*e);
    EXPECT_NE(source, e->device);
    EXPECT_TRUE(source.endsWith("/disc2.cue")) << source.toStdString();
    EXPECT_EQ(QFileInfo(source.chopped(4) + ".bin").symLinkTarget(), QFileInfo(discs::image("cd2/audio.bin")).canonicalFilePath());
    // D's sheet already names its own file: it is used as it is.
    EXPECT_EQ(platform::DiscSource(*platform::OpticalDriveByLetter(u'D')), discs::image("cd/cd.cue"));
}

// Without a runtime folder of the user's, the copy of E's sheet goes to a
// folder only the user may enter, never to one another user could hold.
TEST_F(CdAudio, TheCopyOfASheetGoesToAPrivateFolderWithoutARuntimeFolder)
{
    const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR"), savedTmp = qgetenv("TMPDIR");
    const passwd* pw = ::getpwuid(::geteuid());
    const QString user = pw ? QString::fromLocal8Bit(pw->pw_name) : QString::number(::geteuid());
    struct Case {
        const char* name;
        bool fallbackHeldByAnother;  // runtime-<user> in the temporary folder made by someone else
    } cases[] = {{"no runtime folder", false}, {"the fallback held by another user", true}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.fallbackHeldByAnother && ::geteuid() != 0) {
            std::printf("skipped \"%s\": only root can make a folder of another user\n", c.name);
            continue;
        }
        const QString tmp = testenv::Root() + QStringLiteral("/tmp-discs%1").arg(++n);
        const QString fallback = tmp + "/runtime-" + user;
        QDir().mkpath(tmp);
        if (c.fallbackHeldByAnother) {
            QDir().mkpath(fallback);
            ::chmod(QFile::encodeName(fallback).constData(), 0777);
            ASSERT_EQ(::chown(QFile::encodeName(fallback).constData(), 65534, 65534), 0);
        }
        qunsetenv("XDG_RUNTIME_DIR");
        qputenv("TMPDIR", QFile::encodeName(tmp));
        platform::ResetMci();
        const QString opened = Mci("open E: alias disc");
        const QString present = Mci("status disc media present");
        const QString source = platform::DiscSource(*platform::OpticalDriveByLetter(u'E'));
        qputenv("XDG_RUNTIME_DIR", savedRuntime);
        if (savedTmp.isEmpty()) qunsetenv("TMPDIR");
        else qputenv("TMPDIR", savedTmp);

        EXPECT_EQ(opened, "0|");
        EXPECT_EQ(present, "0|true");
        // The folder the copy lies in, right under the temporary folder.
        ASSERT_TRUE(source.startsWith(tmp + u'/')) << source.toStdString();
        const QString holder = tmp + u'/' + source.mid(tmp.size() + 1).section(u'/', 0, 0);
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(holder).constData(), &st), 0) << source.toStdString();
        EXPECT_EQ(st.st_uid, ::geteuid());
        EXPECT_EQ(st.st_mode & 077, 0u) << source.toStdString();
        if (c.fallbackHeldByAnother)
            EXPECT_TRUE(QDir(fallback).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System));
        else
            EXPECT_EQ(QFileInfo(source).absoluteFilePath(), fallback + "/quorvella-discs/E/disc2.cue");
    }
}

// A letter mapped to a pipe in place of a sheet holds no disc, and nothing
// waits for a writer that never comes.
TEST_F(CdAudio, APipeInPlaceOfASheetHoldsNoDiscAndHoldsNothingUp)
{
    const QString pipe = testenv::Root() + "/pipe.cue";
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    platform::WriteProfileString("Drives", "H", pipe, platform::DrivesConfigPath());
    // Should a reader wait on the pipe after all, it is let go after a while, and the test fails.
    std::atomic<bool> done{false}, heldUp{false};
    std::thread valve([&] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        while (!done) {
            const int fd = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                heldUp = true;
                ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    EXPECT_EQ(Mci("open H: alias h"), "0|");
    EXPECT_EQ(Mci("status h media present"), "0|false");
    EXPECT_FALSE(core::FolderExists("H:\\"));
    done = true;
    valve.join();
    EXPECT_FALSE(heldUp);
}
