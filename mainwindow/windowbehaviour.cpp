#include "mainwindow/windowbehaviour.h"
#include "core/playbackstate.h"
#include "core/settingkeys.h"
#include "mainwindow/real.h"
#include "platform/events.h"
#include "platform/exitrequest.h"
#include "platform/localsocket.h"
#include "platform/runtimefolder.h"

#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {
bool isNormal(const platform::VbForm& w) { return w.WindowState() == 0; }

int screenWidthTwips(const QWidget& w)
{
    const QScreen* s = w.screen() ? w.screen() : QGuiApplication::primaryScreen();
    return s ? s->geometry().width() * 15 : 0;
}

int slidesRunning = 0;
struct SlideMark {
    SlideMark() { ++slidesRunning; }
    ~SlideMark() { --slidesRunning; }
    SlideMark(const SlideMark&) = delete;
    SlideMark& operator=(const SlideMark&) = delete;
};
} // namespace

bool SlideRunning() { return slidesRunning > 0; }

void SlideMainWindowIn()
{
    CReal& r = real();
    if (r.Top() > 0) return;
    const SlideMark sliding;
    if (!isNormal(r)) r.setWindowStateVb(0);
    const int step = std::max(1, r.Height() / 50);
    QPointer<CReal> guard(&r);
    while (guard && r.Top() < 20) {
        r.setTop(r.Top() + step);
        platform::DoEvents();
    }
    core::PS().AutoHideVisible = true;
}

void SlideMainWindowOut()
{
    CReal& r = real();
    if (!isNormal(r)) return;
    const SlideMark sliding;
    QPointer<CReal> guard(&r);
    const int step = std::max(1, r.Height() / 500);
    while (guard && r.Top() > -r.Height()) {
        if (core::kAutoHide.Read() == core::kAutoHide.TextOf(false)) return;
        platform::DoEvents();
        if (!guard) return;
        r.setTop(r.Top() - step);
        const QPoint c = QCursor::pos();
        const QRect g = r.frameGeometry();
        core::PS().CursorPos = {c.x(), c.y()};
        core::PS().MainWindowRect = {g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
        if (c.y() > core::PS().MainWindowRect.top && c.y() < core::PS().MainWindowRect.bottom) {
            core::PS().AutoHideVisible = true;
            SlideMainWindowIn();
            return;
        }
        platform::DoEvents();
    }
    if (!guard) return;
    r.setLeft((screenWidthTwips(r) - r.Width()) / 2);
    core::PS().AutoHideVisible = false;
}

// ---------------------------------------------------------------- single instance

namespace {
// The instance socket of this copy: listening from TakeOverFromRunningCopy,
// serving from EnsureSingleInstance, until ReleaseSingleInstance.
struct Instance {
    bool settled = false;  // a running copy has been dealt with
    bool serving = false;
    bool passedOver = false;
    // The turn to take over: a lock held from before the running copy is
    // asked to close until this copy answers later starts (-1: not held).
    int turn = -1;
    QPointer<platform::LocalServer> server;
};
Instance& instance()
{
    static Instance i;
    return i;
}

// A later start asks this copy to close; this copy answers at once, before its exit runs.
const QByteArray kClose = "close";
const QByteArray kClosing = "closing";
// A copy answers from its event loop at once; one that has not within this
// time is stopped or hung.
constexpr int kAnswerMs = 2000;
// A copy that has answered ends within its exit's deadline (2.5 s); this
// covers it with room for a busy machine.
constexpr int kEndMs = 15000;
// A copy started at the same moment as another waits while that one takes
// over and builds its window -- far longer than that takes on a busy
// machine. A copy that holds the turn longer (stopped, hung) is passed over.
constexpr int kTurnMs = 30000;

// The program's files in the private runtime folder ("" without one).
QString instanceFile(const char* suffix)
{
    const QString dir = platform::PrivateRuntimeFolder();
    if (dir.isEmpty()) return {};
    return dir + QStringLiteral("/quorvella-%1.%2").arg(getuid()).arg(QLatin1String(suffix));
}

// The process id the holder of the turn wrote into the lock file.
QByteArray holderOf(int fd)
{
    char buf[32];
    const ssize_t n = ::pread(fd, buf, sizeof buf, 0);
    return n > 0 ? QByteArray(buf, n).trimmed() : QByteArray();
}

// Waits for this copy's turn to take over and returns the lock that holds
// it (released by closing it, or by the kernel when the process ends). The
// limit counts from the last change of holder: copies started together wait
// one after the other. -1 when the turn cannot be had (no file, or a holder
// that does not finish in time): this copy goes on without it.
int waitForTurn(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    QByteArray holder = holderOf(fd);
    QElapsedTimer since;
    since.start();
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int why = errno;
        if (why == EINTR) continue;
        if (why != EWOULDBLOCK) {
            ::close(fd);
            return -1;
        }
        const QByteArray now = holderOf(fd);
        if (now != holder) {
            holder = now;
            since.restart();
        }
        if (since.elapsed() >= kTurnMs) {
            std::fprintf(stderr, "quorvella: the copy starting before this one (process %s) does not finish its start; this one goes on without it\n",
                         holder.isEmpty() ? "?" : holder.constData());
            ::close(fd);
            return -1;
        }
        ::poll(nullptr, 0, 20);
    }
    const QByteArray me = QByteArray::number(static_cast<qlonglong>(::getpid())) + '\n';
    if (::ftruncate(fd, 0) == 0) {
        const ssize_t n = ::pwrite(fd, me.constData(), static_cast<size_t>(me.size()), 0);
        (void)n;
    }
    return fd;
}

void letGoOfTurn()
{
    Instance& i = instance();
    if (i.turn >= 0) ::close(std::exchange(i.turn, -1));
}

void markPassedOver()
{
    Instance& i = instance();
    if (i.passedOver) return;
    i.passedOver = true;
    platform::WithholdSaves();
    std::fprintf(stderr, "quorvella: another copy has taken this one's place; this one saves nothing and closes\n");
}

void passOver(const QString& path, const char* what)
{
    std::fprintf(stderr, "quorvella: the copy running at %s %s; this one goes on without it\n",
                 QFile::encodeName(path).constData(), what);
}

// Asks the copy listening at path to close and waits for it to end, then
// looks again, until nobody answers there: the path is then free for this
// copy (a socket file left by a crash refuses the connection and is
// replaced). One that does not answer, or does not end, is passed over.
void closeRunningCopies(const QString& path)
{
    // Under the turn only the copy that took over last listens there; a
    // second one comes only from a copy that went on without its turn.
    for (int round = 0; round < 8; ++round) {
        platform::LocalConnection other;
        if (!other.connectTo(path, 1000)) return;
        if (!platform::PeerIsThisUser(other.descriptor())) {
            // Not a copy of this user's: it is told nothing, and its socket makes way for ours.
            std::fprintf(stderr, "quorvella: %s is held by a process of another user; it is not asked to close\n",
                         QFile::encodeName(path).constData());
            return;
        }
        // The request stays in the socket of a copy that does not answer; it
        // closes when it goes on.
        if (!other.write(kClose + '\n', 1000) || !other.waitForAnswer(kAnswerMs)) {
            passOver(path, "does not answer");
            return;
        }
        // It has answered (or ended already); its end closes the connection,
        // after its exit has saved its lists.
        if (!other.waitForClosed(kEndMs)) {
            passOver(path, "did not end");
            return;
        }
    }
}
} // namespace

QString InstanceSocketPath() { return instanceFile("sock"); }

void TakeOverFromRunningCopy()
{
    Instance& i = instance();
    if (i.settled) return;
    i.settled = true;
    const QString path = InstanceSocketPath();
    // Without a private folder no socket can be trusted: this copy runs on its own.
    if (path.isEmpty()) return;
    // One copy takes over at a time: a copy started at the same moment waits
    // here until this one answers, then takes over from it in turn.
    i.turn = waitForTurn(instanceFile("lock"));
    closeRunningCopies(path);
    // Listening at once: a start that comes while this one builds its window
    // waits for its turn, and then asks this copy.
    auto server = std::make_unique<platform::LocalServer>();
    if (server->listen(path)) i.server = server.release();
}

void EnsureSingleInstance(platform::VbForm* window)
{
    TakeOverFromRunningCopy();
    Instance& i = instance();
    platform::LocalServer* srv = i.server;
    if (!srv || i.serving) return;
    i.serving = true;
    srv->setParent(qApp);
    QPointer<platform::VbForm> win(window);
    QObject::connect(srv, &platform::LocalServer::lineReceived, srv, [srv, win](const QByteArray& what) {
        if (what != kClose) return;
        srv->answer(kClosing + '\n');
        // A copy that asked and then went on without this one (which was
        // stopped or hung meanwhile) has put its own socket in this one's
        // place, and may since have ended and taken it away.
        if (!srv->holdsPath()) markPassedOver();
        // Another copy takes over: the main window's unload runs the exit,
        // with nobody at this copy to answer questions.
        platform::RequestExit(true);
        if (win) win->Unload(platform::vbAppTaskManager);
        QCoreApplication::quit();
    });
    srv->serve();
}

void FinishTakingOver() { letGoOfTurn(); }

bool PassedOver()
{
    Instance& i = instance();
    if (i.passedOver) return true;
    // Another copy's socket at the path: it has taken this one's place. A
    // path with nothing at all is not enough (a clean-up of the temporary
    // folder removes it too): KeepAnswering puts it back.
    if (!i.server || i.server->holdsPath() || i.server->pathMissing()) return false;
    markPassedOver();
    return true;
}

void KeepAnswering()
{
    Instance& i = instance();
    platform::LocalServer* srv = i.server;
    if (!srv || !i.serving || i.passedOver) return;
    // A request to close that waits (this copy was stopped) is taken first:
    // it tells whether this copy was passed over.
    const QPointer<platform::LocalServer> alive(srv);
    srv->servePending();
    // Closing (its socket already let go) or passed over: nothing to put back.
    if (!alive || i.passedOver || i.server != srv) return;
    if (srv->pathMissing() && srv->reclaimPath())
        std::fprintf(stderr, "quorvella: the socket at %s had gone; it is back\n",
                     QFile::encodeName(InstanceSocketPath()).constData());
}

void ReleaseSingleInstance()
{
    Instance& i = instance();
    i.settled = false;
    i.serving = false;
    i.passedOver = false;
    letGoOfTurn();
    if (platform::LocalServer* s = std::exchange(i.server, nullptr)) {
        // Closed now (the socket file goes at once, while it is this copy's);
        // the object goes once the line that may have asked for this has been handled.
        s->close();
        s->deleteLater();
    }
}
