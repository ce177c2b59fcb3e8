#include "core/mainslide.h"
#include "core/playbackstate.h"
#include "mainwindow/real.h"
#include "platform/events.h"

#include <QPointer>
#include <algorithm>

namespace core {

void SlideMainWindowIn()
{
    static bool sliding = false;
    platform::ReentryGuard guard(sliding);
    if (!guard) return;
    QPointer<CReal> r = platform::FormIfLoaded<CReal>();
    if (!r || r->Top() > 0) return;
    if (r->WindowState() != 0) r->setWindowStateVb(0);
    // Steps may be finer than a pixel: keep the position in twips here.
    const double step = std::max(1, r->Height() / 50);
    double top = r->Top();
    while (top < 20) {
        top += step;
        r->setTop(static_cast<int>(top));
        platform::DoEvents();
        if (!r || r->isUnloaded()) return;
    }
    PS().AutoHideVisible = true;
}

} // namespace core
