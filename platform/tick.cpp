/*
 * Keeps two millisecond clocks. The process tick comes from one QElapsedTimer started on first
 * use. The system tick is read from CLOCK_BOOTTIME plus an offset that only test mode moves
 * forward. WaitProcessingEvents polls the process tick, so that offset never shortens or stretches
 * a wait.
 */
#include "platform/tick.h"
#include "platform/effects.h"
#include "platform/events.h"
#include "platform/exitrequest.h"

#include <QElapsedTimer>
#include <QThread>
#include <time.h>

namespace platform {

namespace {
QElapsedTimer& clock()
{
    // The timer starts on the first call of clock(), so the first TickCount is at least 1 (0
    // elapsed plus the offset of one).
    static QElapsedTimer t = [] { QElapsedTimer e; e.start(); return e; }();
    return t;
}
} // namespace

int64_t TickCount()
{
    // Offset by one so that a stored tick of 0 can mean "never".
    return clock().elapsed() + 1;
}

namespace {
int64_t& systemTickOffset()
{
    static int64_t offset = 0;
    return offset;
}
} // namespace

int64_t SystemTickCount()
{
    timespec ts{};
    // Falls back to the monotonic clock where boot time cannot be read; that clock does not count
    // time spent suspended.
    if (clock_gettime(CLOCK_BOOTTIME, &ts) != 0) clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000 + systemTickOffset();
}

double MinutesSinceSystemTick(int64_t systemTick)
{
    return static_cast<double>(SystemTickCount() - systemTick) / 60000.0;
}

void AdvanceSystemTickCount(int64_t ms)
{
    if (TestMode()) systemTickOffset() += ms;
}

void WaitProcessingEvents(double seconds, const bool* stop)
{
    // Example: 0.25 seconds sets an end 250 ms ahead. Before each round of events the loop checks
    // stop and the exit request, and it sleeps 2 ms between rounds, so it can end late by one
    // round of events plus the sleep.
    const int64_t end = TickCount() + static_cast<int64_t>(seconds * 1000.0);
    while (TickCount() < end) {
        if (stop && *stop) return;
        if (ExitRequested()) return;  // the program ends: no more waiting
        DoEvents();
        QThread::msleep(2);
    }
}

} // namespace platform
