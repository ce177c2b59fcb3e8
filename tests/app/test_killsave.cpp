// SIGKILL in the middle of a save: the program, with a 100 000-entry list 7
// and nested favourites, is killed the moment a save's temporary file
// appears (or, for a tag saved in place, the moment the MP3 is opened or
// written), again and again, across the start-up's rebuild of the list, the
// exit's save of the favourites and the tag panel's save. Every file is then the old one or
// the new one, whole.
#include "tests/app/program.h"
#include "tests/support/testenv.h"

#include "core/id3v1tag.h"
#include "platform/progfolder.h"
#include "platform/savetemporary.h"
#include "platform/textcodec.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <gtest/gtest.h>
#include <csignal>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

using namespace platform;

namespace {

// Watches the program folder and tells which files its events were about.
class FolderWatch {
public:
    explicit FolderWatch(const QString& folder)
    {
        fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd_ >= 0) ::inotify_add_watch(fd_, QFile::encodeName(folder).constData(), IN_CREATE | IN_OPEN | IN_MODIFY);
    }
    ~FolderWatch()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    bool ok() const { return fd_ >= 0; }

    // Waits up to ms for the n-th event (counted from now) that `match`
    // accepts; true when it came.
    bool waitFor(int n, const std::function<bool(uint32_t mask, const QString& name)>& match, int ms)
    {
        QElapsedTimer t;
        t.start();
        alignas(inotify_event) char buf[8192];
        while (t.elapsed() < ms) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            const ssize_t len = ::read(fd_, buf, sizeof buf);
            for (ssize_t i = 0; i < len;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buf + i);
                const QString name = e->len ? QFile::decodeName(e->name) : QString();
                if (match(e->mask, name) && --n == 0) return true;
                i += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            }
        }
        return false;
    }

private:
    int fd_ = -1;
};

// A save's temporary file of one of the files.
std::function<bool(uint32_t, const QString&)> temporaryOf(const QStringList& files)
{
    return [files](uint32_t mask, const QString& name) {
        QString target;
        return (mask & IN_CREATE) && ParseSaveTemporaryName(name, &target, nullptr) && files.contains(target);
    };
}

class KillDuringSave : public ::testing::Test {
protected:
    QString folder;
    QByteArray oldList, oldTree, newTree;

    void SetUp() override
    {
        testenv::FreshHome();
        Program::FreshRuntimeDir();
        // The programs here end by SIGKILL: nothing looks at their leaks, so
        // they need not pay for exact allocation stacks.
        qputenv("ASAN_OPTIONS", "detect_leaks=0:fast_unwind_on_malloc=1");
        folder = ProgramFolder();
        QStringList entries;
        entries.reserve(100000);
        for (int i = 0; i < 100000; ++i) entries << QStringLiteral("/music/第%1首/歌曲 %1.mp3").arg(i);
        oldList = (entries.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
        // Nested favourites; the file in GBK, as the Windows program left it:
        // the next save writes the same tree as UTF-8.
        const QString tree = QStringLiteral("我的收藏,\r\n最爱,我的收藏\r\n较好,我的收藏\r\n老歌,最爱\r\nMIDI,我的收藏\r\n"
                                            "新歌,老歌\r\nRM,我的收藏\r\n临时,我的收藏\r\n");
        oldTree = EncodeGbk(tree);
        newTree = tree.toUtf8();
    }
    void restore()
    {
        testenv::WriteFile(folder + "/DocTempList.dat", oldList);
        testenv::WriteFile(folder + "/TList.dat", oldTree);
    }
    static void killNow(Program& p)
    {
        ::kill(static_cast<pid_t>(p.pid()), SIGKILL);
        p.finished(10000);
    }
    void expectWhole(const QString& when, const QList<QByteArray>& listVersions)
    {
        const QByteArray list = testenv::ReadFile(folder + "/DocTempList.dat");
        EXPECT_TRUE(listVersions.contains(list)) << when.toStdString() << ": list 7 of " << list.size() << " bytes";
        const QByteArray tree = testenv::ReadFile(folder + "/TList.dat");
        EXPECT_TRUE(tree == oldTree || tree == newTree) << when.toStdString() << ": " << tree.constData();
    }
};

} // namespace

TEST_F(KillDuringSave, EveryFileIsOldOrNewWhole)
{
    FolderWatch watch(folder);
    ASSERT_TRUE(watch.ok());
    int kills = 0;

    // The start-up's rebuild: it stores list 7 with the command line's item
    // on top (the list as read is not written back). Killed at that save.
    for (int round = 0; round < 8; ++round) {
        restore();
        const QString item = QStringLiteral("/music/新的 %1.mp3").arg(round);
        const QByteArray withItem = item.toUtf8() + "\r\n" + oldList;
        Program program({item}, programPath(), Program::Screen::Offscreen);
        const bool caught = watch.waitFor(1, temporaryOf({"DocTempList.dat"}), 60000);
        killNow(program);
        ASSERT_TRUE(caught) << "no save seen, round " << round;
        ++kills;
        expectWhole(QStringLiteral("rebuild %1").arg(round), {oldList, withItem});
    }

    // The exit's save: the favourites (list 7 is as the start-up stored
    // it, so it is not written again). SIGTERM once the start-up has stored
    // the list; killed at the exit's save.
    for (int round = 0; round < 8; ++round) {
        restore();
        const QString item = QStringLiteral("/music/退出 %1.mp3").arg(round);
        const QByteArray withItem = item.toUtf8() + "\r\n" + oldList;
        Program program({item}, programPath(), Program::Screen::Offscreen);
        ASSERT_TRUE(watch.waitFor(1, temporaryOf({"DocTempList.dat"}), 60000)) << "no start-up, round " << round;
        ::usleep(200 * 1000);
        program.process().terminate();
        const bool caught = watch.waitFor(1, temporaryOf({"DocTempList.dat", "TList.dat"}), testenv::kHangMs);
        killNow(program);
        ASSERT_TRUE(caught) << "no exit save seen, round " << round;
        ++kills;
        expectWhole(QStringLiteral("exit %1").arg(round), {oldList, withItem});
    }

    // The tag panel's save, written in place: killed the moment the MP3 is
    // opened or written.
    const QString mp3 = folder + "/歌曲.mp3";
    const QByteArray audio = testenv::ReadFile(folder + "/DocTempList.dat").left(300000);
    const core::Id3v1Tag a = core::Id3v1Tag::Make(QStringLiteral("第一个标题"), "A", "", "2001", "", 1);
    const core::Id3v1Tag b = core::Id3v1Tag::Make(QStringLiteral("另一个"), "A", "", "2001", "", 1);
    testenv::WriteFile(mp3, audio + a.Raw());
    const QString child = qEnvironmentVariable("QUORVELLA_BINARY_DIR") + "/tests/killsave_child";
    for (int round = 0; round < 6; ++round) {
        restore();
        Program program({mp3, QStringLiteral("第一个标题"), QStringLiteral("另一个")}, child, Program::Screen::Offscreen);
        ASSERT_TRUE(program.process().waitForReadyRead(60000)) << "the tag panel did not start, round " << round;
        const uint32_t event = round % 2 ? IN_MODIFY : IN_OPEN;
        const bool caught = watch.waitFor(1 + round, [&](uint32_t mask, const QString& name) {
            return (mask & event) && name == QStringLiteral("歌曲.mp3");
        }, testenv::kHangMs);
        killNow(program);
        ASSERT_TRUE(caught) << "no tag save seen, round " << round;
        ++kills;
        const QByteArray file = testenv::ReadFile(mp3);
        ASSERT_EQ(file.size(), audio.size() + 128) << round;
        EXPECT_TRUE(file.left(audio.size()) == audio) << "the audio changed, round " << round;
        EXPECT_TRUE(file.right(128) == a.Raw() || file.right(128) == b.Raw()) << "a torn tag, round " << round;
        expectWhole(QStringLiteral("tag %1").arg(round), {oldList, mp3.toUtf8() + "\r\n" + oldList});
    }
    EXPECT_GE(kills, 20);
}
