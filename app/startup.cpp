#include "app/startup.h"
#include "mainwindow/real.h"
#include "mainwindow/windowbehaviour.h"
#include "platform/exitrequest.h"
#include "platform/settings.h"
#include "players/enginepreload.h"
#include "softbtn/comhost.h"

#include <QAccessible>
#include <QApplication>
#include <QImageReader>
#include <QSemaphore>
#include <QStyle>
#include <QThreadPool>
#include <QSessionManager>
#include <QSocketNotifier>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace app {

namespace {

// SIGTERM reaches the event loop through a socket pair: the handler only writes a byte.
int signalSockets[2] = {-1, -1};

void onTerminate(int)
{
    // The end comes within seconds even when the window is stuck.
    platform::NoteTerminationSignal();
    const char c = 1;
    const ssize_t n = ::write(signalSockets[0], &c, 1);
    (void)n;
}

// How long the exit's thread may stand still before the watchdog ends the
// process (and four times this, in any case).
constexpr int kExitDeadlineMs = 2500;

} // namespace

void ChooseDisplayPlatform()
{
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) return;
    if (qEnvironmentVariableIsEmpty("DISPLAY")) return;
    qputenv("QT_QPA_PLATFORM", "xcb");
}

QString CommandLineOf(const QStringList& arguments)
{
    return arguments.mid(1).join(u' ');
}

void SessionEnds()
{
    // Nobody waits at the screen: transfers, boxes and waits let go at once.
    platform::RequestExit(true);
    if (CReal* r = platform::FormIfLoaded<CReal>()) r->Unload(platform::vbAppWindows);
}

void InstallSessionEndHandlers(QGuiApplication* app)
{
    QObject::connect(app, &QGuiApplication::commitDataRequest, app, [](QSessionManager& session) {
        // The program leaves its own restart entry; the session need not start it a second time.
        session.setRestartHint(QSessionManager::RestartNever);
        SessionEnds();
        QCoreApplication::quit();
    });

    if (signalSockets[0] >= 0) return;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalSockets) != 0) return;
    auto* notifier = new QSocketNotifier(signalSockets[1], QSocketNotifier::Read, app);
    QObject::connect(notifier, &QSocketNotifier::activated, app, [] {
        char c = 0;
        const ssize_t n = ::read(signalSockets[1], &c, 1);
        (void)n;
        SessionEnds();
        QCoreApplication::quit();
    });
    struct sigaction sa {};
    sa.sa_handler = onTerminate;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &sa, nullptr);
}

// While the engine's libraries link on their own thread, the dynamic loader
// holds its lock, and whatever else needs it waits for the whole engine:
// loading a plugin or library, looking up a symbol, even starting a thread.
// So what the window's construction would load or start comes first: the
// toolkit's picture plugins and icon theme, its accessibility bridge (with
// its bus thread), the control library, and the painting threads.
static void ReadyWhatTheWindowLoads()
{
    QImageReader::supportedImageFormats();
    QApplication::style()->standardIcon(QStyle::SP_DialogSaveButton);
    QAccessible::isActive();
    {
        vabi::ComPtr<vabi::IClassFactory> factory;
        vhost::GetClassObject(vabi::vantrellis::CLSID_SoftBtn, vabi::IID_IClassFactory, factory.putVoid());
    }
    QThreadPool* pool = QThreadPool::globalInstance();
    const int n = pool->maxThreadCount();
    QSemaphore started, go, done;
    for (int i = 0; i < n; ++i)
        pool->start([&] {
            started.release();
            go.acquire();
            done.release();
        });
    started.acquire(n);
    go.release(n);
    done.acquire(n);
}

int RunProgram(int argc, char** argv)
{
    // A plain audio file to play is heard while the window is built.
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    const QString item = CReal::CommandLineEntry(CommandLineOf(arguments));
    // A copy already running ends first: the two are never heard at once.
    TakeOverFromRunningCopy();
    if (!item.trimmed().isEmpty()) players::StartPlayingEarly(item);
    ChooseDisplayPlatform();
    QApplication a(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quorvella"));
    // No display name: the toolkit would add it to every window's title, and
    // a window's title is exactly its caption.
    // The program ends when its main window unloads, not when windows happen to be hidden.
    QApplication::setQuitOnLastWindowClosed(false);
    InstallSessionEndHandlers(&a);
    platform::InstallExitWatchdog(kExitDeadlineMs);
    // The SoftBtn control of the main window comes from the control library.
    vhost::EnsureSoftBtnRegistered();

    CReal::CommandLine = CommandLineOf(QApplication::arguments());
    // An item to play through libmpv: libmpv loads while the window is built.
    if (!item.trimmed().isEmpty() && players::PlayingNeedsMpv(item)) {
        ReadyWhatTheWindowLoads();
        players::PreloadMpv();
    }
    CReal::StartUpOnLoad = true;
    CReal& w = real();
    players::EndEarlyPlayback();  // the start-up has taken it over, or played something else
    // The start-up ended in an exit.
    if (w.isUnloaded()) return platform::ExitStatus();
    QObject::connect(&w, &platform::VbForm::unloaded, &a, &QCoreApplication::quit, Qt::QueuedConnection);
    w.show();
    const int status = QApplication::exec();
    // The windows the exit unloaded go now, and with them their players'
    // engines, which close their sound and picture outputs in order.
    for (int i = 0; i < 3; ++i) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // A save of the exit that failed makes the end say so.
    return status != 0 ? status : platform::ExitStatus();
}

} // namespace app
