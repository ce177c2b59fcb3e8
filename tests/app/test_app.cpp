// The real program on the test display: it starts into its main window,
// ends when the window closes, replaces a copy that is already running, and
// leaves an entry that starts it again when the session ends under it.
#include "tests/app/program.h"
#include "tests/mainwindow/tonefile.h"
#include "tests/players/audiopath.h"
#include "tests/support/hearing.h"
#include "tests/support/sinkrecorder.h"
#include "tests/support/testenv.h"
#include "tests/support/x11util.h"

#include "platform/desktopintegration.h"
#include "platform/progfolder.h"
#include "platform/registry.h"
#include "platform/settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPoint>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace platform;

namespace {

const QString kRunOnceEntry = QStringLiteral("quorvella-runonce.desktop");
const QString kRunOnceKey = QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce");

class ProgramTest : public ProgramOnDisplayTest {
protected:
    static bool restartEntryThere()
    {
        Registry::instance().reload();
        return QFile::exists(AutostartEntryPath(kRunOnceEntry)) ||
               Registry::instance().queryValue(HKEY_CURRENT_USER, kRunOnceKey, ProgramTitle()).has_value();
    }
    static QString execOf(const QString& file)
    {
        for (const QString& l : QString::fromUtf8(testenv::ReadFile(file)).split(u'\n'))
            if (l.startsWith(QLatin1String("Exec="))) return l.mid(5).trimmed();
        return {};
    }
    // Closes the window as a user would and waits for the program to end.
    static void close(Program& program, unsigned long window)
    {
        ASSERT_TRUE(testenv::AskWindowToClose(window));
        if (!program.finished(testenv::kHangMs)) FAIL() << "the program did not exit after its window closed";
        EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.process().exitCode(), 0) << program.process().readAllStandardError().constData();
    }
};

} // namespace

TEST_F(ProgramTest, StartsIntoItsMainWindowAndClosesCleanly)
{
    Program program;
    ASSERT_TRUE(program.process().waitForStarted(testenv::kHangMs));
    const unsigned long window = program.mainWindow();
    ASSERT_NE(window, 0UL) << "no main window appeared";
    // Without a command line the window stands on the screen.
    EXPECT_GE(Program::positionOf(window).y(), 0);
    // What the start leaves under the XDG folders (the desktop's part
    // follows right after the window shows).
    EXPECT_TRUE(testenv::WaitFor(
        [] {
            return QFile::exists(DesktopEntryPath()) &&
                   QString::fromUtf8(testenv::ReadFile(MimeAppsListPath())).contains("x-scheme-handler/mms=");
        }));
    EXPECT_TRUE(QFile::exists(DesktopEntryPath()));
    EXPECT_TRUE(QString::fromUtf8(testenv::ReadFile(MimeAppsListPath())).contains("x-scheme-handler/mms="));
    EXPECT_TRUE(QFile::exists(XdgConfigHome() + "/com-classes.ini"));
    EXPECT_TRUE(QFile::exists(ProgramFile("TList.dat")));

    close(program, window);
    // The list was saved (empty: one empty line), and closing is no session end.
    EXPECT_EQ(testenv::ReadFile(ProgramFile("DocTempList.dat")), QByteArray("\r\n"));
    EXPECT_FALSE(restartEntryThere());
}

// A second start closes the running copy, which saves its list on the way
// out; the new copy loads it and puts its own item on top.
TEST_F(ProgramTest, ASecondStartTakesThePlaceOfTheFirst)
{
    testenv::WriteFile(ProgramFile("DocTempList.dat"), "/music/first.mp3\r\n");
    Program first;
    const unsigned long firstWindow = first.mainWindow();
    ASSERT_NE(firstWindow, 0UL);

    const QString item = testenv::Root() + "/music folder/second copy.mp3";
    QDir().mkpath(QFileInfo(item).path());
    Program second({item});
    EXPECT_TRUE(first.finished(testenv::kHangMs)) << "the first copy did not give way";
    EXPECT_EQ(first.process().exitCode(), 0);
    const unsigned long secondWindow = second.mainWindow();
    ASSERT_NE(secondWindow, 0UL);
    EXPECT_NE(second.process().state(), QProcess::NotRunning);
    // Started with an item, the window waits above the top of the screen.
    EXPECT_LT(Program::positionOf(secondWindow).y(), 0);

    close(second, secondWindow);
    EXPECT_EQ(listSeven(), (QStringList{item, "/music/first.mp3"}));
}

// SIGTERM is the session ending under the program: it saves, writes the
// entry that starts it at the next log-in (its whole path, quoted for its
// blank), and the next start removes the entry.
TEST_F(ProgramTest, TheSessionsEndLeavesARestartEntry)
{
    const QString dir = testenv::Root() + "/播放器 目录";
    QDir().mkpath(dir);
    const QString copy = dir + "/quorvella";
    QFile::remove(copy);
    if (::link(QFile::encodeName(programPath()).constData(), QFile::encodeName(copy).constData()) != 0) {
        ASSERT_TRUE(QFile::copy(programPath(), copy));
    }

    testenv::WriteFile(ProgramFile("DocTempList.dat"), "/music/kept.mp3\r\n");
    {
        Program program({}, copy);
        ASSERT_NE(program.mainWindow(), 0UL);
        program.process().terminate();
        ASSERT_TRUE(program.finished(testenv::kHangMs));
        EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.process().exitCode(), 0) << program.process().readAllStandardError().constData();
    }
    EXPECT_EQ(listSeven(), QStringList{"/music/kept.mp3"});
    const QString entry = AutostartEntryPath(kRunOnceEntry);
    ASSERT_TRUE(QFile::exists(entry));
    EXPECT_EQ(execOf(entry), u'"' + copy + u'"');
    Registry::instance().reload();
    const auto value = Registry::instance().queryValue(HKEY_CURRENT_USER, kRunOnceKey, ProgramTitle());
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(value->text, copy);

    Program next;
    const unsigned long window = next.mainWindow();
    ASSERT_NE(window, 0UL);
    EXPECT_FALSE(restartEntryThere());
    close(next, window);
}

// A video named on the command line plays in the program's Windows Media
// window; every window's title is its caption alone (the status text here);
// the program then ends cleanly with the video still playing.
TEST_F(ProgramTest, ACommandLineVideoPlaysInAWindowTitledByItsStatusAlone)
{
    REQUIRE_FIXTURES();
    Program program({testenv::Fixture("clip.mpg")});
    const unsigned long window = program.mainWindow();
    ASSERT_NE(window, 0UL);
    QString title;
    EXPECT_TRUE(testenv::WaitFor([&] {
        const QString ids = run("xdotool", {"search", "--all", "--onlyvisible", "--pid", QString::number(program.pid()),
                                            "--name", "clip"});
        const QString player = ids.section(u'\n', 0, 0);
        title = player.isEmpty() ? QString() : run("xdotool", {"getwindowname", player});
        return title.startsWith(QStringLiteral("播放状态：正在播放"));
    })) << title.toStdString();
    EXPECT_EQ(title, QStringLiteral("播放状态：正在播放...clip.mpg"));
    EXPECT_EQ(run("xdotool", {"getwindowname", QString::number(window)}), ProgramTitle());
    close(program, window);
}

// The first window needs neither the sound server's client nor the decoders
// nor the disc library nor the network: they (and what they bring) load when
// first used.
TEST_F(ProgramTest, ItsFirstWindowShowsWithoutTheSoundDecoderDiscAndNetworkLibraries)
{
    Program program;
    ASSERT_TRUE(program.process().waitForStarted(testenv::kHangMs));
    const unsigned long window = program.mainWindow();
    ASSERT_NE(window, 0UL) << "no main window appeared";
    const QString maps = QString::fromUtf8(testenv::ReadFile(QStringLiteral("/proc/%1/maps").arg(program.pid())));
    for (const char* library : {"libpulse", "libsndfile", "libmpg123", "libavformat", "libavcodec", "libavutil", "libcdio",
                                "libQt6Network", "libQt6WebSockets", "libquorvella_net"})
        EXPECT_FALSE(maps.contains(QLatin1String(library))) << library << " is loaded";
    close(program, window);
}

namespace {
using CommandLineSound = testenv::OnEachAudioPath<ProgramTest>;
INSTANTIATE_ON_EACH_AUDIO_PATH(CommandLineSound);
} // namespace

// A sound file named on the command line is heard from the program's first
// moments; on the light path the program never loads libmpv for it, on the
// other the same file is heard through libmpv. So are a WMA and an M4A file.
TEST_P(CommandLineSound, APlainAudioFileIsHeardAndLibmpvLoadsOnlyOnItsPath)
{
    REQUIRE_FIXTURES();
    REQUIRE_SERVICES();
    for (const auto& [file, hz] : {std::pair{"tone660.mp3", 660}, std::pair{"tone440.wma", 440}, std::pair{"tone440.m4a", 440}}) {
        SCOPED_TRACE(file);
        testenv::SinkRecorder rec;
        ASSERT_TRUE(testenv::StartListening(rec));
        const bool light = path() == testenv::AudioPath::Light;
        Program program({testenv::Fixture(file)}, programPath(), Program::Screen::Display, [light](QProcessEnvironment& env) {
            if (!light) env.insert("QUORVELLA_TEST_AUDIO_PATH", "mpv");
        });
        ASSERT_TRUE(testenv::HearsTone(rec, hz)) << "the file is not heard";
        const unsigned long window = program.mainWindow();
        ASSERT_NE(window, 0UL);
        const QString maps = QString::fromUtf8(testenv::ReadFile(QStringLiteral("/proc/%1/maps").arg(program.pid())));
        EXPECT_EQ(maps.contains(QLatin1String("libmpv")), !light);
        close(program, window);
    }
}

// The shortest files named on the command line are heard once: the early
// start plays them through before the window's player takes them over,
// which must not play them again. (One sample at the start of a new stream
// may escape the sink's monitor; a second play of it comes later and does
// not.)
TEST_P(CommandLineSound, AFileThatEndsBeforeTheWindowIsUpIsHeardOnce)
{
    REQUIRE_SERVICES();
    // A tenth of a second, and one sample (the tone's header, one frame of
    // 30000 on both channels).
    const QString tenth = WriteToneWav(testenv::Root() + "/tenth.wav", 660, 0.1);
    QByteArray one = testenv::ReadFile(tenth).left(48);
    for (const auto& [at, size] : {std::pair{4, 40u}, std::pair{40, 4u}})  // the RIFF and data sizes
        for (int i = 0; i < 4; ++i) one[at + i] = char((size >> (8 * i)) & 0xFF);
    for (const int at : {44, 46}) one[at] = char(30000 & 0xFF), one[at + 1] = char(30000 >> 8);
    const struct {
        QString file;
        bool surelyHeard;
    } cases[] = {{tenth, true}, {testenv::WriteFile(testenv::Root() + "/one sample.wav", one), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        testenv::FreshHome();
        Program::FreshRuntimeDir();
        testenv::SinkRecorder rec;
        ASSERT_TRUE(testenv::StartListening(rec));
        const int64_t from = rec.frames();
        const bool light = path() == testenv::AudioPath::Light;
        Program program({c.file}, programPath(), Program::Screen::Display, [light](QProcessEnvironment& env) {
            if (!light) env.insert("QUORVELLA_TEST_AUDIO_PATH", "mpv");
        });
        const unsigned long window = program.mainWindow();
        ASSERT_NE(window, 0UL);
        if (c.surelyHeard) {
            ASSERT_TRUE(testenv::WaitFor([&] { return testenv::SoundsHeard(rec, from).count > 0; }, 10000)) << "the file is not heard";
        }
        // The program hears its items to their last sample before it ends.
        close(program, window);
        ASSERT_TRUE(testenv::RecordedPast(rec, rec.frames(), 300));
        const int heard = testenv::SoundsHeard(rec, from).count;
        if (c.surelyHeard) {
            EXPECT_EQ(heard, 1);
        } else {
            EXPECT_LE(heard, 1);
        }
    }
}

// A file on the command line is heard from the program's first moments;
// the window's player takes its playback over where it has got to: no
// second start, no gap, nothing left out.
TEST_F(ProgramTest, TheWindowTakesTheEarlyStartOverWithoutARestartOrAGap)
{
    constexpr double kSeconds = 6;
    const QString file = WriteToneWav(testenv::Root() + "/tone.wav", 440, kSeconds);
    testenv::SinkRecorder rec;
    ASSERT_TRUE(testenv::StartListening(rec));
    const int64_t from = rec.frames();
    Program program({file});
    const unsigned long window = program.mainWindow();
    ASSERT_NE(window, 0UL);
    ASSERT_TRUE(testenv::HearsTone(rec, 440)) << "the file is not heard";
    ASSERT_TRUE(testenv::ToneGone(rec, 440, int(kSeconds * 1000) + 30000)) << "the file does not end";
    const testenv::Sounds s = testenv::SoundsHeard(rec, from);
    EXPECT_EQ(s.count, 1);
    EXPECT_EQ(s.gapMs, 0);
    // Heard as long as the file lasts (less the first milliseconds of a new
    // stream, which may escape the sink's monitor): a second start would
    // add where the first had got to, at least the time the window takes.
    EXPECT_GT(s.firstMs(), kSeconds * 1000 - 20);
    EXPECT_LT(s.firstMs(), kSeconds * 1000 + 5);
    close(program, window);
}

// A crafted .mp3 of a million empty ID3 tags and nothing else does not hold
// the window up: the sniffing of what a file holds gives up after a few
// tags, the file goes to libmpv (which says it cannot play it), and the
// program reads it a few times at most, not a head's worth at every tag.
TEST_F(ProgramTest, AFileOfCountlessTagsDoesNotHoldTheWindowUp)
{
    const QString file =
        testenv::WriteFile(testenv::Root() + "/tags.mp3", QByteArray("ID3\x03\0\0\0\0\0\0", 10).repeated(1 << 20));
    Program program({file});
    const unsigned long window = program.mainWindow();
    ASSERT_NE(window, 0UL);
    const QString io = QString::fromUtf8(testenv::ReadFile(QStringLiteral("/proc/%1/io").arg(program.pid())));
    const qint64 read = QRegularExpression("rchar: (\\d+)").match(io).captured(1).toLongLong();
    ASSERT_GT(read, 0) << io.toStdString();
    EXPECT_LT(read, 5 * QFileInfo(file).size());
    close(program, window);
}
