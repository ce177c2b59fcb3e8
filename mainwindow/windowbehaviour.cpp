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
QPointer<platform::LocalServer>& server()
{
    static QPointer<platform::LocalServer> s;
    return s;
}

const QByteArray kClose = "close";
const QByteArray kActivate = "activate";

void serve(platform::VbForm* window, const QString& path)
{
    auto* srv = new platform::LocalServer(qApp);
    if (!srv->listen(path)) {
        delete srv;
        return;
    }
    server() = srv;
    QPointer<platform::VbForm> win(window);
    QObject::connect(srv, &platform::LocalServer::lineReceived, srv, [win](const QByteArray& what) {
        if (what == kClose) {
            // Another copy takes over: the main window's unload runs the
            // exit, with nobody at this copy to answer questions.
            platform::RequestExit(true);
            if (win) win->Unload(platform::vbAppTaskManager);
            QCoreApplication::quit();
        } else if (what == kActivate) {
            if (win) {
                SlideMainWindowIn();
                win->show();
                win->raise();
                win->activateWindow();
            }
        }
    });
    srv->serve();
}
} // namespace

QString InstanceSocketPath()
{
    const QString dir = platform::PrivateRuntimeFolder();
    if (dir.isEmpty()) return {};
    return dir + QStringLiteral("/quorvella-%1.sock").arg(getuid());
}

bool EnsureSingleInstance(platform::VbForm* window)
{
    const QString path = InstanceSocketPath();
    // Without a private folder no socket can be trusted: this copy runs on its own.
    if (path.isEmpty()) return true;
    platform::LocalConnection other;
    if (!other.connectTo(path, 1000)) {
        // Nobody listens: no other copy (a stale socket file is cleared by serve()).
        serve(window, path);
        return true;
    }
    if (!platform::PeerIsThisUser(other.descriptor())) {
        // Not a copy of this user's: it is told nothing, and its socket makes way for ours.
        std::fprintf(stderr, "quorvella: %s is held by a process of another user; it is not asked to close\n",
                     QFile::encodeName(path).constData());
        other.close();
        serve(window, path);
        return true;
    }
    // The running copy saves and ends; its end closes our connection.
    other.write(kClose + '\n', 1000);
    if (!other.waitForClosed(15000)) {
        other.write(kActivate + '\n', 1000);
        return false;
    }
    serve(window, path);
    return true;
}

void ReleaseSingleInstance()
{
    if (platform::LocalServer* s = server()) {
        // Closed now (the socket file goes at once); the object goes once the
        // line that may have asked for this has been handled.
        s->close();
        s->deleteLater();
    }
}
