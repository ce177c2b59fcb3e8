// The real program on the test display: it starts into its main window,
// ends when the window closes, replaces a copy that is already running, and
// leaves an entry that starts it again when the session ends under it.
#include "tests/app/program.h"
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
