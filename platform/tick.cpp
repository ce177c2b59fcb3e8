#include "platform/tick.h"
#include "platform/events.h"
#include "platform/exitrequest.h"

#include <QElapsedTimer>
#include <QThread>

namespace platform {

namespace {
QElapsedTimer& clock()
{
    static QElapsedTimer t = [] { QElapsedTimer e; e.start(); return e; }();
    return t;
}
} // namespace

int64_t TickCount()
{
    // Offset by one so that a stored tick of 0 can mean "never".
    return clock().elapsed() + 1;
}

void WaitProcessingEvents(double seconds, const bool* stop)
{
    const int64_t end = TickCount() + static_cast<int64_t>(seconds * 1000.0);
    while (TickCount() < end) {
        if (stop && *stop) return;
        if (ExitRequested()) return;  // the program ends: no more waiting
        DoEvents();
        QThread::msleep(2);
    }
}

} // namespace platform
