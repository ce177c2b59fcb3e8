// Copies of the real program on the test display: a new start takes the
// place of the running copy, which closes through its normal exit; copies
// started at the same moment take over one after the other; a copy that
// does not answer is passed over and, when it goes on, closes saving nothing.
// Each copy plays a tone of its own, heard on the test sink.
#include "tests/app/program.h"
#include "tests/mainwindow/tonefile.h"
#include "tests/support/hearing.h"
#include "tests/support/sinkrecorder.h"
#include "tests/support/testenv.h"
#include "tests/support/x11util.h"

#include "core/settingkeys.h"
#include "platform/progfolder.h"
#include "platform/settings.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <functional>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace platform;

namespace {

class CopiesTest : public ProgramOnDisplayTest {
protected:
    void SetUp() override
    {
        ProgramOnDisplayTest::SetUp();
        ASSERT_TRUE(testenv::StartListening(rec));
        low = WriteToneWav(testenv::Root() + "/low tone.wav", kLow, 60);
        high = WriteToneWav(testenv::Root() + "/high tone.wav", kHigh, 60);
    }
    // Starts the first copy and waits until it plays its tone with its window
    // up and answers at once.
    void startFirst(Program& first)
    {
        ASSERT_TRUE(testenv::HearsTone(rec, kLow)) << "the first copy's tone is not heard";
        ASSERT_NE(first.mainWindow(), 0UL);
        ASSERT_TRUE(startUpThrough()) << "the first copy keeps its turn to take over";
    }
    // True once no copy holds the turn to take over (the lock in the runtime
    // folder): a copy lets go of it when its start-up is through, and from
    // then on it answers a later start at once.
    static bool startUpThrough()
    {
        const QByteArray lock = QFile::encodeName(Program::RuntimeDir() + QStringLiteral("/quorvella-%1.lock").arg(::getuid()));
        return testenv::WaitFor(
            [&] {
                const int fd = ::open(lock.constData(), O_RDWR | O_CLOEXEC);
                if (fd < 0) return errno == ENOENT;
                const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
                ::close(fd);
                return free;
            });
    }
    // Closes the window as a user would and waits for the program to end.
    static void close(Program& program, unsigned long window)
    {
        ASSERT_TRUE(testenv::AskWindowToClose(window));
        if (!program.finished(testenv::kHangMs)) FAIL() << "the program did not exit after its window closed";
        EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.process().exitCode(), 0) << program.process().readAllStandardError().constData();
    }
    // The housekeeping timer `scale` times as often (the tests run under
    // QUORVELLA_TEST=1).
    static std::function<void(QProcessEnvironment&)> timerScale(const char* scale)
    {
        return [scale](QProcessEnvironment& env) { env.insert("QUORVELLA_TIMER_SCALE", scale); };
    }
    static constexpr double kLow = 300, kHigh = 1000;
    // One measuring stretch (5 ms) of slack where one tone ends and another begins.
    static constexpr int64_t kSlack = testenv::SinkRecorder::kRate / 200;
    testenv::SinkRecorder rec;
    QString low, high;
};

// Every file under the program folder and the configuration folder, with
// what a save changes: its bytes, and its inode (a save renames a new file
// into place) and time of change.
QStringList filesAsSaved()
{
    QStringList files;
    for (const QString& root : {ProgramFolder(), ConfigFolder()}) {
        QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            struct stat st {};
            ::lstat(QFile::encodeName(path).constData(), &st);
            const QByteArray hash = QCryptographicHash::hash(testenv::ReadFile(path), QCryptographicHash::Md5).toHex();
            files << QStringLiteral("%1 %2 inode %3 changed %4.%5")
                         .arg(path, QString::fromLatin1(hash))
                         .arg(st.st_ino)
                         .arg(st.st_ctim.tv_sec)
                         .arg(st.st_ctim.tv_nsec);
        }
    }
    files.sort();
    return files;
}

} // namespace

// The second copy's file is heard only once the first copy has gone quiet.
TEST_F(CopiesTest, ASecondCopyIsHeardOnlyAfterTheFirstHasGoneQuiet)
{
    Program first({low});
    startFirst(first);
    const int64_t from = rec.frames();
    Program second({high});
    ASSERT_TRUE(testenv::HearsTone(rec, kHigh)) << "the second copy's tone is not heard";
    EXPECT_TRUE(first.finished(testenv::kHangMs)) << "the first copy did not give way";
    ASSERT_TRUE(testenv::RecordedPast(rec, rec.frames(), 100));
    const testenv::ToneSpan before = rec.toneSpan(0, kLow, from);
    const testenv::ToneSpan after = rec.toneSpan(0, kHigh, from);
    ASSERT_GE(after.first, 0);
    EXPECT_LE(before.last, after.first + kSlack)
        << "both heard for " << testenv::SinkRecorder::FramesToMs(before.last - after.first) << " ms";
    const unsigned long window = second.mainWindow();
    ASSERT_NE(window, 0UL);
    close(second, window);
    EXPECT_EQ(listSeven(), (QStringList{high, low}));
}

// Copies started at the same moment while one runs (a file manager's "Open
// with" on several files starts one process per file) take over one after
// the other: exactly one is left, playing its own file and reachable by the
// next start, none is heard beside another, and the list holds every file
// handed to any of them. The race is run several times over.
TEST_F(CopiesTest, CopiesStartedTogetherLeaveOneThatHoldsEveryEntry)
{
    // Four tones far enough apart to be told apart in 5 ms: the running
    // copy's and one for each of the three started together.
    const std::vector<std::pair<double, QString>> tones = {
        {kLow, low},
        {kHigh, high},
        {1700, WriteToneWav(testenv::Root() + "/tone 1700.wav", 1700, 60)},
        {2400, WriteToneWav(testenv::Root() + "/tone 2400.wav", 2400, 60)}};
    auto running = std::make_unique<Program>(QStringList{low});
    startFirst(*running);
    double playing = kLow;
    QStringList handed{low};
    QString leftsEntry = low;
    for (int round = 1; round <= 4; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        // The three tones not playing now, each under a name of its own.
        std::vector<double> hz;
        QStringList entries;
        for (const auto& [tone, file] : tones) {
            if (tone == playing) continue;
            const QString entry = testenv::Root() + QStringLiteral("/round %1 copy %2.wav").arg(round).arg(hz.size() + 1);
            ASSERT_EQ(::link(QFile::encodeName(file).constData(), QFile::encodeName(entry).constData()), 0);
            hz.push_back(tone);
            entries << entry;
        }
        const int64_t from = rec.frames();
        std::vector<std::unique_ptr<Program>> copies;
        for (const QString& entry : entries) copies.push_back(std::make_unique<Program>(QStringList{entry}));
        handed << entries;

        EXPECT_TRUE(running->finished(testenv::kHangMs)) << "the running copy did not give way";
        size_t left = 0;
        const auto oneLeft = [&] {
            int n = 0;
            for (size_t k = 0; k < copies.size(); ++k)
                if (copies[k]->process().state() != QProcess::NotRunning) {
                    ++n;
                    left = k;
                }
            return n == 1;
        };
        ASSERT_TRUE(testenv::WaitFor(oneLeft, 120000)) << "not exactly one of the copies started together is left";
        ASSERT_TRUE(testenv::HearsTone(rec, hz[left])) << "the copy left does not play its file";

        // Each tone sounds once, from its copy's take-over to its close.
        ASSERT_TRUE(testenv::RecordedPast(rec, rec.frames(), 100));
        std::vector<double> heard = hz;
        heard.push_back(playing);
        for (size_t a = 0; a < heard.size(); ++a)
            for (size_t b = a + 1; b < heard.size(); ++b) {
                const testenv::ToneSpan x = rec.toneSpan(0, heard[a], from), y = rec.toneSpan(0, heard[b], from);
                if (x.first < 0 || y.first < 0) continue;
                const int64_t together = std::min(x.last, y.last) - std::max(x.first, y.first);
                EXPECT_LE(together, kSlack) << heard[a] << " Hz and " << heard[b] << " Hz heard together for "
                                            << testenv::SinkRecorder::FramesToMs(together) << " ms";
            }
        running = std::move(copies[left]);
        playing = hz[left];
        leftsEntry = entries[static_cast<qsizetype>(left)];
    }

    Program next;
    EXPECT_TRUE(running->finished(testenv::kHangMs)) << "the copy left did not give way to the next start";
    const unsigned long window = next.mainWindow();
    ASSERT_NE(window, 0UL);
    close(next, window);
    const QStringList list = listSeven();
    EXPECT_EQ(list.value(0), leftsEntry) << "the last copy's file is not at the top of its list";
    for (const QString& entry : std::as_const(handed)) EXPECT_EQ(list.count(entry), 1) << entry.toStdString();
    EXPECT_EQ(list.size(), handed.size()) << list.join(u'\n').toStdString();
}

// A running copy that does not answer (stopped) is passed over: the second
// copy comes up with its window and its file; the first, going on again,
// takes the request it was sent and closes, and the second still answers
// the next start.
TEST_F(CopiesTest, ASecondCopyGoesOnWhenTheRunningCopyDoesNotAnswer)
{
    Program first({low});
    startFirst(first);
    ASSERT_EQ(::kill(static_cast<pid_t>(first.pid()), SIGSTOP), 0);
    Program second({high});
    EXPECT_NE(second.mainWindow(), 0UL) << "no window while the running copy does not answer";
    EXPECT_TRUE(testenv::HearsTone(rec, kHigh)) << "the second copy's tone is not heard";
    ASSERT_EQ(::kill(static_cast<pid_t>(first.pid()), SIGCONT), 0);
    EXPECT_TRUE(first.finished(testenv::kHangMs)) << "the first copy did not close once it went on";

    Program third;
    EXPECT_TRUE(second.finished(testenv::kHangMs)) << "the second copy did not give way to the next start";
    const unsigned long window = third.mainWindow();
    ASSERT_NE(window, 0UL);
    close(third, window);
    EXPECT_EQ(listSeven().value(0), high) << "the second copy's entry is not at the top of its list";
}

// A copy passed over while stopped, going on after the newer copy has saved
// its list and closed, closes without saving anything over the newer copy's
// files: list 7, the favourites, the resume point (which the housekeeping
// timer records, here every few seconds) and the settings stay as that copy
// left them.
TEST_F(CopiesTest, ACopyPassedOverSavesNothingOverTheNewerCopysFiles)
{
    testenv::WriteFile(ProgramFile("DocTempList.dat"), "/music/kept.mp3\r\n");
    core::kAutoRecordPosition.SaveOn(true);
    // The housekeeping timer every 5 s in the first copy, every second in the
    // second.
    const auto recorded = [](const char* name) {
        return testenv::WaitFor([&] { return testenv::ReadFile(ProgramFile("PauseRec.txt")).contains(name); });
    };
    Program first({low}, programPath(), Program::Screen::Display, timerScale("4"));
    startFirst(first);
    // Stopped right after it has recorded its resume point, so that no save
    // of its own is under way.
    ASSERT_TRUE(recorded("low tone.wav")) << "the first copy records no resume point";
    ASSERT_EQ(::kill(static_cast<pid_t>(first.pid()), SIGSTOP), 0);

    Program second({high}, programPath(), Program::Screen::Display, timerScale("20"));
    const unsigned long window = second.mainWindow();
    ASSERT_NE(window, 0UL) << "no window while the running copy does not answer";
    ASSERT_TRUE(testenv::HearsTone(rec, kHigh)) << "the second copy's tone is not heard";
    ASSERT_TRUE(recorded("high tone.wav")) << "the second copy records no resume point";
    close(second, window);
    // The first copy's entry came with it: the start saved it in list 7.
    const QStringList newer{high, low, "/music/kept.mp3"};
    ASSERT_EQ(listSeven(), newer);
    const QStringList saved = filesAsSaved();

    ASSERT_EQ(::kill(static_cast<pid_t>(first.pid()), SIGCONT), 0);
    ASSERT_TRUE(first.finished(testenv::kHangMs)) << "the first copy did not close once it went on";
    EXPECT_EQ(filesAsSaved(), saved);
    EXPECT_EQ(listSeven(), newer);
    EXPECT_TRUE(first.process().readAllStandardError().contains("saves nothing"));
}

// A clean-up of the temporary folder may remove the running copy's socket
// from outside: the copy puts it back at its next housekeeping tick and goes
// on as the running copy (it was not passed over), so the next start still
// reaches it, and it gives way saving its list.
TEST_F(CopiesTest, ACopyWhoseSocketWasRemovedPutsItBackAndGoesOn)
{
    Program first({low}, programPath(), Program::Screen::Display, timerScale("20"));
    startFirst(first);
    const QByteArray socket =
        QFile::encodeName(Program::RuntimeDir() + QStringLiteral("/quorvella-%1.sock").arg(::getuid()));
    ASSERT_EQ(::unlink(socket.constData()), 0);
    ASSERT_TRUE(testenv::WaitFor(
        [&] {
            struct stat st {};
            return ::lstat(socket.constData(), &st) == 0 && S_ISSOCK(st.st_mode);
        }))
        << "the running copy did not put its socket back";
    EXPECT_EQ(first.process().state(), QProcess::Running) << first.process().readAllStandardError().constData();

    Program second({high});
    EXPECT_TRUE(first.finished(testenv::kHangMs)) << "the running copy did not give way to the next start";
    ASSERT_TRUE(testenv::HearsTone(rec, kHigh)) << "the second copy's tone is not heard";
    const unsigned long window = second.mainWindow();
    ASSERT_NE(window, 0UL);
    close(second, window);
    EXPECT_EQ(listSeven(), (QStringList{high, low}));
    EXPECT_FALSE(first.process().readAllStandardError().contains("saves nothing"));
}
