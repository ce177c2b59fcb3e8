#include "platform/exitrequest.h"

#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QPointer>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <thread>
#include <unistd.h>

namespace platform {

namespace {
bool g_requested = false;
bool g_unattended = false;
std::atomic<int> g_status{0};
std::atomic<bool> g_saved{false};
bool g_withheld = false;
// The watchdog sleeps on this pipe until an exit is asked for.
int g_watchPipe[2] = {-1, -1};
// The clock of the processor time of the thread that runs the exit (the main thread).
clockid_t g_mainClock;
bool g_haveMainClock = false;

// The processor time the main thread has had so far, in nanoseconds (0 when
// it cannot be read).
int64_t mainThreadTime()
{
    timespec t{};
    if (!g_haveMainClock || ::clock_gettime(g_mainClock, &t) != 0) return 0;
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

void leaveModalWindows()
{
    // Popup menus first: they hold the input while open.
    for (int guard = 0; guard < 16; ++guard) {
        QWidget* popup = QApplication::activePopupWidget();
        if (!popup) break;
        popup->close();
    }
    // Closing one dialog may take others with it.
    QList<QPointer<QDialog>> dialogs;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) dialogs << d;
    for (const QPointer<QDialog>& d : dialogs)
        if (d) d->reject();
}

void watch(int ms)
{
    char c = 0;
    while (::read(g_watchPipe[0], &c, 1) < 0 && errno == EINTR) {
    }
    // Asked for: the process ends by itself unless the main thread stands
    // still (gets no processor time) for ms, or is still at it after four
    // times ms. The time goes by in the watchdog's own steps: on a busy
    // machine they take longer, and time the machine gives to other
    // processes, or a stop (SIGSTOP), is no step of the exit's.
    constexpr int kStepMs = 100;
    const int stillSteps = std::max(1, ms / kStepMs);
    const int allSteps = 4 * stillSteps;
    int64_t seen = mainThreadTime();
    for (int step = 0, still = 0; step < allSteps && still < stillSteps; ++step) {
        ::poll(nullptr, 0, kStepMs);
        const int64_t now = mainThreadTime();
        still = now != seen ? 0 : still + 1;
        seen = now;
    }
    if (!g_saved.load()) {
        static const char kLost[] = "quorvella: the exit did not finish in time; the last changes are not saved\n";
        const ssize_t n = ::write(STDERR_FILENO, kLost, sizeof kLost - 1);
        (void)n;
    }
    std::fflush(nullptr);
    const int status = g_saved.load() ? g_status.load() : 1;
    ::_exit(status ? status : 0);
}

void wakeWatchdog()
{
    if (g_watchPipe[1] < 0) return;
    const char c = 1;
    const ssize_t n = ::write(g_watchPipe[1], &c, 1);
    (void)n;
}
} // namespace

ExitSignal& ExitSignals()
{
    static ExitSignal* s = new ExitSignal;
    return *s;
}

void RequestExit(bool unattended)
{
    if (unattended) g_unattended = true;
    if (g_requested) return;
    g_requested = true;
    wakeWatchdog();
    emit ExitSignals().requested();
    if (QApplication::instance()) leaveModalWindows();
}

bool ExitRequested() { return g_requested; }
bool ExitUnattended() { return g_unattended; }

void ResetExitRequest()
{
    g_requested = false;
    g_unattended = false;
    g_status = 0;
    g_saved = false;
    g_withheld = false;
}

void SetExitSaveFailed() { g_status = 1; }
int ExitStatus() { return g_status.load(); }
void SetExitSaved() { g_saved = true; }

void WithholdSaves() { g_withheld = true; }
bool SavesWithheld() { return g_withheld; }

void InstallExitWatchdog(int ms)
{
    if (g_watchPipe[0] >= 0) return;
    if (::pipe2(g_watchPipe, O_CLOEXEC) != 0) return;
    g_haveMainClock = ::pthread_getcpuclockid(::pthread_self(), &g_mainClock) == 0;
    std::thread(watch, ms).detach();
    if (g_requested) wakeWatchdog();
}

void NoteTerminationSignal() { wakeWatchdog(); }

} // namespace platform
