/*
 * Runs one pass of pending posted events and window events for callers inside long work.
 */
#include "platform/events.h"

#include <QCoreApplication>
#include <QEventLoop>

namespace platform {

void DoEvents()
{
    // Without an application object there is no event queue to process.
    if (!QCoreApplication::instance()) return;
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

} // namespace platform
