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
#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <cstdio>
#include <memory>
#include <utility>
#include <unistd.h>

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
// A copy that has answered ends within its exit's deadline; this covers it with room.
constexpr int kEndMs = 5000;

void passOver(const QString& path, const char* what)
{
    std::fprintf(stderr, "quorvella: the copy running at %s %s; this one goes on without it\n",
                 QFile::encodeName(path).constData(), what);
}

// Asks the copy listening at path to close and waits for it to end; returns
// at once when nobody listens there.
void closeRunningCopy(const QString& path)
{
    platform::LocalConnection other;
    // Nobody listens: no other copy (a socket file left by a crash is replaced).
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
    // It has answered (or ended already); its end closes the connection.
    if (!other.waitForClosed(kEndMs)) passOver(path, "did not end");
}
} // namespace

QString InstanceSocketPath()
{
    const QString dir = platform::PrivateRuntimeFolder();
    if (dir.isEmpty()) return {};
    return dir + QStringLiteral("/quorvella-%1.sock").arg(getuid());
}

void TakeOverFromRunningCopy()
{
    Instance& i = instance();
    if (i.settled) return;
    i.settled = true;
    const QString path = InstanceSocketPath();
    // Without a private folder no socket can be trusted: this copy runs on its own.
    if (path.isEmpty()) return;
    closeRunningCopy(path);
    // Listening at once: a start that comes while this one builds its window
    // waits in the queue and asks this copy in turn.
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
        // Another copy takes over: the main window's unload runs the exit,
        // with nobody at this copy to answer questions.
        platform::RequestExit(true);
        if (win) win->Unload(platform::vbAppTaskManager);
        QCoreApplication::quit();
    });
    srv->serve();
}

void ReleaseSingleInstance()
{
    Instance& i = instance();
    i.settled = false;
    i.serving = false;
    if (platform::LocalServer* s = std::exchange(i.server, nullptr)) {
        // Closed now (the socket file goes at once); the object goes once the
        // line that may have asked for this has been handled.
        s->close();
        s->deleteLater();
    }
}
