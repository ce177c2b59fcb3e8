// The files the running program keeps for its session (the socket through
// which its copies find each other) live in a folder only its user may
// enter, also when the session names no runtime folder; and the program
// asks nothing of a socket that another user's process holds.
#include "tests/app/program.h"
#include "tests/support/testenv.h"
#include "tests/support/x11util.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr uid_t kOtherUser = 65534;  // nobody

QString userName()
{
    const passwd* pw = ::getpwuid(::geteuid());
    return pw ? QString::fromLocal8Bit(pw->pw_name) : QString::number(::geteuid());
}

QString socketName() { return QStringLiteral("quorvella-%1.sock").arg(::getuid()); }

// Every socket named like the program's under a folder.
QStringList socketsUnder(const QString& dir)
{
    QStringList found;
    QDirIterator it(dir, {QStringLiteral("quorvella-*.sock")}, QDir::System | QDir::Files | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) found << it.next();
    return found;
}

struct Owner {
    uid_t uid = 0;
    mode_t mode = 0;
};
Owner ownerOf(const QString& path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return {static_cast<uid_t>(-1), 0};
    return {st.st_uid, static_cast<mode_t>(st.st_mode & 07777)};
}

class RuntimeFilesTest : public ProgramOnDisplayTest {
protected:
    static void close(Program& program, unsigned long window)
    {
        ASSERT_TRUE(testenv::AskWindowToClose(window));
        EXPECT_TRUE(program.finished(testenv::kHangMs)) << "the program did not exit after its window closed";
    }
};

// A process of another user listening on a socket: it passes on whatever
// it is sent through a pipe, so the test sees what the program asked of it.
class ForeignListener {
public:
    explicit ForeignListener(const QString& path)
    {
        int fds[2];
        if (::pipe(fds) != 0) return;
        const QByteArray name = QFile::encodeName(path);
        pid_ = ::fork();
        if (pid_ == 0) {
            // Only plain system calls here: the parent has threads.
            ::close(fds[0]);
            const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un addr {};
            addr.sun_family = AF_UNIX;
            std::strncpy(addr.sun_path, name.constData(), sizeof addr.sun_path - 1);
            if (s < 0 || ::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::setgid(kOtherUser) != 0 ||
                ::setuid(kOtherUser) != 0 || ::listen(s, 4) != 0)
                ::_exit(1);
            if (::write(fds[1], "L", 1) != 1) ::_exit(1);
            for (;;) {
                const int c = ::accept(s, nullptr, nullptr);
                if (c < 0) continue;
                char buf[256];
                ssize_t n;
                while ((n = ::read(c, buf, sizeof buf)) > 0)
                    if (::write(fds[1], buf, static_cast<size_t>(n)) != n) ::_exit(1);
                ::close(c);
            }
        }
        ::close(fds[1]);
        from_ = fds[0];
        char c = 0;
        listening_ = pid_ > 0 && ::read(from_, &c, 1) == 1 && c == 'L';
        ::fcntl(from_, F_SETFL, O_NONBLOCK);
    }
    ~ForeignListener()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (from_ >= 0) ::close(from_);
    }
    bool listening() const { return listening_; }
    // What it was sent so far.
    QByteArray received()
    {
        char buf[256];
        ssize_t n;
        while ((n = ::read(from_, buf, sizeof buf)) > 0) got_.append(buf, n);
        return got_;
    }

private:
    pid_t pid_ = -1;
    int from_ = -1;
    bool listening_ = false;
    QByteArray got_;
};

} // namespace

TEST_F(RuntimeFilesTest, WithoutAPrivateRuntimeFolderTheSocketGoesToAFolderOfTheUsersOwn)
{
    struct Case {
        const char* name;
        // Prepares the temporary folder; gives the runtime folder to name ("" for none).
        std::function<QString(const QString& tmp)> prepare;
        bool socketInFallback;  // else the program runs without one
        bool needsRoot;
    } cases[] = {
        {"no runtime folder named", [](const QString&) { return QString(); }, true, false},
        {"a runtime folder others may enter",
         [](const QString& tmp) {
             const QString open = tmp + "/open-runtime";
             QDir().mkpath(open);
             ::chmod(QFile::encodeName(open).constData(), 0777);
             return open;
         },
         true, false},
        {"the fallback folder made by another user",
         [](const QString& tmp) {
             const QString held = tmp + "/runtime-" + userName();
             QDir().mkpath(held);
             ::chmod(QFile::encodeName(held).constData(), 0777);
             EXPECT_EQ(::chown(QFile::encodeName(held).constData(), kOtherUser, kOtherUser), 0);
             return QString();
         },
         false, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && ::geteuid() != 0) {
            std::printf("skipped \"%s\": only root can make a folder of another user\n", c.name);
            continue;
        }
        const QString tmp = testenv::Root() + QStringLiteral("/tmp-runtime%1").arg(++n);
        QDir().mkpath(tmp);
        const QString runtime = c.prepare(tmp);
        auto adjust = [&](QProcessEnvironment& env) {
            env.insert("TMPDIR", tmp);
            if (runtime.isEmpty()) env.remove("XDG_RUNTIME_DIR");
            else env.insert("XDG_RUNTIME_DIR", runtime);
        };
        const QString fallback = tmp + "/runtime-" + userName();
        Program first({}, programPath(), Program::Screen::Display, adjust);
        const unsigned long window = first.mainWindow();
        ASSERT_NE(window, 0UL) << first.process().readAllStandardError().constData();

        if (c.socketInFallback) {
            EXPECT_EQ(socketsUnder(tmp), QStringList{fallback + u'/' + socketName()});
            const Owner o = ownerOf(fallback);
            EXPECT_EQ(o.uid, ::geteuid());
            EXPECT_EQ(o.mode, 0700u);
            // The copies of the program still find each other there.
            Program second({}, programPath(), Program::Screen::Display, adjust);
            EXPECT_TRUE(first.finished(testenv::kHangMs)) << "the first copy did not give way";
            const unsigned long secondWindow = second.mainWindow();
            ASSERT_NE(secondWindow, 0UL);
            close(second, secondWindow);
        } else {
            // Nothing of the program's in a folder someone else holds.
            EXPECT_TRUE(socketsUnder(tmp).isEmpty()) << socketsUnder(tmp).join(u' ').toStdString();
            EXPECT_TRUE(QDir(fallback).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden));
            close(first, window);
            EXPECT_TRUE(first.process().readAllStandardError().contains(QFile::encodeName(fallback)));
        }
    }
}

TEST_F(RuntimeFilesTest, ASocketAnotherUserHoldsIsAskedNothingAndTheProgramRuns)
{
    if (::geteuid() != 0) GTEST_SKIP() << "only root can listen as another user";
    ForeignListener other(Program::RuntimeDir() + u'/' + socketName());
    ASSERT_TRUE(other.listening());

    const QString item = testenv::Root() + "/music/中文 歌曲.mp3";
    Program program({item});
    const unsigned long window = program.mainWindow();
    ASSERT_NE(window, 0UL) << "the program gave way to another user's socket";
    EXPECT_TRUE(other.received().isEmpty()) << other.received().constData();
    ASSERT_TRUE(testenv::AskWindowToClose(window));
    ASSERT_TRUE(program.finished(testenv::kHangMs));
    EXPECT_TRUE(program.process().readAllStandardError().contains("another user"));
    EXPECT_EQ(listSeven(), QStringList{item});
}

TEST_F(RuntimeFilesTest, AnotherUsersProcessCannotCloseTheRunningCopy)
{
    if (::geteuid() != 0) GTEST_SKIP() << "only root can connect as another user";
    // A runtime folder the other user can reach (the test's own folder is closed to others).
    QTemporaryDir reachable(QDir::tempPath() + "/quorvella-peer-XXXXXX");
    ASSERT_TRUE(reachable.isValid());
    Program::RuntimeDir() = reachable.path();
    Program program;
    const unsigned long window = program.mainWindow();
    ASSERT_NE(window, 0UL);
    // The folder and the socket opened to everyone, as a careless setup might leave them.
    const QString path = Program::RuntimeDir() + u'/' + socketName();
    ASSERT_TRUE(testenv::WaitFor([&] { return QFileInfo::exists(path); }));
    ::chmod(QFile::encodeName(Program::RuntimeDir()).constData(), 0777);
    ::chmod(QFile::encodeName(path).constData(), 0777);

    // Another user's process asks it to close, and waits until it is let go.
    const QByteArray name = QFile::encodeName(path);
    const pid_t child = ::fork();
    if (child == 0) {
        const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr {};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, name.constData(), sizeof addr.sun_path - 1);
        if (s < 0 || ::setgid(kOtherUser) != 0 || ::setuid(kOtherUser) != 0 ||
            ::connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::write(s, "close\n", 6) != 6)
            ::_exit(1);
        char c;
        while (::read(s, &c, 1) > 0) {
        }
        ::_exit(0);
    }
    ASSERT_GT(child, 0);
    int status = -1;
    ASSERT_TRUE(testenv::WaitFor([&] { return ::waitpid(child, &status, WNOHANG) == child; }));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other user could not reach the socket";
    // Obeyed, the copy would be gone within its exit limit (2.5 s).
    EXPECT_FALSE(program.finished(3000)) << "another user's process closed the program";
    ASSERT_TRUE(testenv::AskWindowToClose(window));
    EXPECT_TRUE(program.finished(testenv::kHangMs));
}

// A file at the socket's path that is no socket is not the program's: it
// stays as it is, and the program runs (unreachable by later starts).
TEST_F(RuntimeFilesTest, AFileThatIsNoSocketAtTheSocketsPathStays)
{
    const QString path = Program::RuntimeDir() + u'/' + socketName();
    testenv::WriteFile(path, "the user's notes\n");
    Program program;
    const unsigned long window = program.mainWindow();
    ASSERT_NE(window, 0UL);
    ASSERT_TRUE(testenv::AskWindowToClose(window));
    ASSERT_TRUE(program.finished(testenv::kHangMs));
    EXPECT_EQ(testenv::ReadFile(path), QByteArray("the user's notes\n"));
    EXPECT_TRUE(QFileInfo(path).isFile());
}
