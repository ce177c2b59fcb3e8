// The real program's end under faults: SIGTERM while a web item's page
// trickles in or never comes, or while the start-up's message shows, ends it
// within seconds with list 7 saved; a program folder on a full disk keeps
// its old files, and the exit says what it could not save, on standard
// error and in the exit status.
#include "tests/app/program.h"
#include "tests/support/httpserver.h"
#include "tests/support/testenv.h"
#include "tests/support/x11util.h"

#include "platform/progfolder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <gtest/gtest.h>
#include <sys/mount.h>

using namespace platform;

namespace {

// From SIGTERM to the process being gone: it ends by itself or its exit
// watchdog ends it, either way long before the fetch's own waits (half a
// minute and more) would have let it go, however busy the machine.
constexpr int kExitLimitMs = 15000;

class ExitsTest : public ProgramOnDisplayTest {
protected:
    // Sends SIGTERM and gives the time until the process was gone (-1: it hangs).
    static qint64 terminate(Program& program)
    {
        QElapsedTimer t;
        t.start();
        program.process().terminate();
        if (!program.finished(testenv::kHangMs)) return -1;
        return t.elapsed();
    }
};

} // namespace

// The play routine is inside the page's fetch (the command line's item is a
// web page) when SIGTERM comes.
TEST_F(ExitsTest, SigtermEndsAFetchThatNeverFinishesAndSaves)
{
    testhttp::Server server;
    testhttp::Response trickle = testhttp::Response::Generated(150000);
    trickle.dripBytes = 1;
    trickle.dripMs = 500;
    testhttp::Response silent = testhttp::Response::Fixed("<html></html>");
    silent.headerDelayMs = 60000;  // accepts, and then says nothing
    server.route("/trickle.htm", trickle);
    server.route("/silent.htm", silent);

    for (const char* path : {"/trickle.htm", "/silent.htm"}) {
        testenv::FreshHome();
        testenv::WriteFile(ProgramFile("DocTempList.dat"), "/music/kept.mp3\r\n");
        const QString item = server.url(path);
        Program program({item});
        ASSERT_TRUE(testenv::WaitFor([&] { return server.requestCount() > 0; })) << path;
        server.clearRequests();
        QThread::msleep(1200);  // well inside the waits
        const qint64 took = terminate(program);
        ASSERT_GE(took, 0) << path << ": still running";
        EXPECT_LT(took, kExitLimitMs) << path;
        EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit) << path;
        EXPECT_EQ(program.process().exitCode(), 0) << path << program.process().readAllStandardError().constData();
        EXPECT_EQ(listSeven(), (QStringList{item, "/music/kept.mp3"})) << path;
        server.closeConnections();
    }
}

// The start-up's failure ("76Path not found": the item's folder is missing)
// shows once the window is up, and holds nothing up.
TEST_F(ExitsTest, SigtermEndsTheProgramWhileTheStartUpMessageShows)
{
    const QString item = testenv::Root() + "/no such folder/a.mp3";
    Program program({item});
    ASSERT_NE(program.mainWindow(), 0UL);
    ASSERT_NE(program.messageWindow(), 0UL) << "the start-up message did not show";
    const qint64 took = terminate(program);
    ASSERT_GE(took, 0) << "still running";
    EXPECT_LT(took, kExitLimitMs);
    EXPECT_EQ(program.process().exitCode(), 0) << program.process().readAllStandardError().constData();
    EXPECT_EQ(listSeven(), QStringList{item});
}

// A program folder on a disk that is full: nothing is written over the old
// files. The user is asked before the program goes (the test mode answers
// "no", so it stays); at SIGTERM the failure goes to standard error and the
// exit status is not 0.
TEST_F(ExitsTest, AFullDiskKeepsTheOldFilesAndTheExitSaysSo)
{
    const QString folder = ProgramFolder();
    if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, "size=96k") != 0)
        GTEST_SKIP() << "cannot mount a small file system here (needs root)";
    struct Unmount {
        QString at;
        ~Unmount() { ::umount2(QFile::encodeName(at).constData(), MNT_DETACH); }
    } unmount{folder};
    const QByteArray oldList = "/music/old.mp3\r\n";
    testenv::WriteFile(folder + "/DocTempList.dat", oldList);
    const QByteArray oldTree = QStringLiteral("我的收藏,\r\n最爱,我的收藏\r\n较好,我的收藏\r\nMP3,我的收藏\r\n"
                                              "MIDI,我的收藏\r\nRM,我的收藏\r\n临时,我的收藏\r\n")
                                   .toUtf8();
    testenv::WriteFile(folder + "/TList.dat", oldTree);
    // Fill what is left.
    {
        QFile filler(folder + "/filler");
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
    }

    const QString item = "/music/new.mp3";
    Program program({item});
    const unsigned long window = program.mainWindow();
    ASSERT_NE(window, 0UL);
    // Closed by the user: the failed save is asked about, and the answer keeps it open.
    ASSERT_TRUE(testenv::AskWindowToClose(window));
    EXPECT_FALSE(program.finished(1500)) << "it went without asking";
    EXPECT_EQ(testenv::ReadFile(folder + "/DocTempList.dat"), oldList);

    const qint64 took = terminate(program);
    ASSERT_GE(took, 0) << "still running";
    EXPECT_LT(took, kExitLimitMs);
    const QString errors = QString::fromUtf8(program.process().readAllStandardError());
    EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit);
    EXPECT_NE(program.process().exitCode(), 0) << errors.toStdString();
    EXPECT_TRUE(errors.contains(QStringLiteral("无法保存“") + folder + QStringLiteral("/DocTempList.dat”：")))
        << errors.toStdString();
    EXPECT_EQ(testenv::ReadFile(folder + "/DocTempList.dat"), oldList);
    EXPECT_EQ(testenv::ReadFile(folder + "/TList.dat"), oldTree);
    EXPECT_TRUE(QDir(folder).entryList({"*.dat.*"}, QDir::Files | QDir::Hidden).isEmpty());
}

// A list file of a gigabyte (sparse: it takes no disk) with a file on the
// command line: the program starts without reading it, keeps it under a
// name of its own next to a copy set aside before, says so, and stores the
// entry; SIGTERM then ends it cleanly.
TEST_F(ExitsTest, AListFileOfAGigabyteIsKeptAsideAndTheCommandLineEntryStored)
{
    constexpr qint64 kGigabyte = 1LL << 30;
    const QString list = ProgramFile("DocTempList.dat");
    testenv::WriteFile(list + ".toolarge", "an earlier copy");
    {
        QFile f(list);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_TRUE(f.resize(kGigabyte));
    }
    const QString dir = testenv::Root() + "/songs";
    QDir().mkpath(dir);
    const QString item = dir + "/new.mp3";
    Program program({item});
    ASSERT_NE(program.mainWindow(), 0UL);
    EXPECT_TRUE(testenv::WaitFor([&] { return QFileInfo(list).size() < kGigabyte && listSeven() == QStringList{item}; }))
        << QFileInfo(list).size() << " bytes";

    // The file was never read into memory: the process never held as much as it.
    QFile status(QStringLiteral("/proc/%1/status").arg(program.pid()));
    ASSERT_TRUE(status.open(QIODevice::ReadOnly));
    const QString peak = QRegularExpression("VmHWM:\\s*(\\d+) kB").match(QString::fromLatin1(status.readAll())).captured(1);
    ASSERT_FALSE(peak.isEmpty());
    EXPECT_LT(peak.toLongLong() * 1024, kGigabyte);

    program.process().terminate();
    ASSERT_TRUE(program.finished(testenv::kHangMs)) << "still running";
    const QString errors = QString::fromUtf8(program.process().readAllStandardError());
    EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.process().exitCode(), 0) << errors.toStdString();
    EXPECT_TRUE(QFileInfo(list).size() < kGigabyte && listSeven() == QStringList{item}) << QFileInfo(list).size() << " bytes";
    EXPECT_EQ(QFileInfo(list + ".toolarge2").size(), kGigabyte);
    EXPECT_EQ(testenv::ReadFile(list + ".toolarge"), "an earlier copy");
    EXPECT_TRUE(errors.contains(QStringLiteral("文件“%1”超过 64 MB，没有读取").arg(list))) << errors.toStdString();
    EXPECT_TRUE(errors.contains(QStringLiteral("文件“%1”超过 64 MB，已改名为“DocTempList.dat.toolarge2”保留").arg(list)))
        << errors.toStdString();
}
