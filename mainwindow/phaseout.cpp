/*
 * Shrinks a window's visible outline step by step through window regions, processing events
 * between steps. A hidden window, or an exit nobody waits for, jumps straight to the final region.
 */
#include "mainwindow/phaseout.h"
#include "platform/events.h"
#include "platform/exitrequest.h"
#include "platform/regions.h"

#include <QPointer>
#include <QThread>
#include <QWidget>

using namespace platform;

void PhaseOutForm(QWidget* window, int shape)
{
    if (!window) return;
    int left = 0, top = 0, right = window->width(), bottom = window->height();
    auto outline = [&] {
        return shape == 1 ? CreateEllipticRgn(left, top, right, bottom) : CreateRectRgn(left, top, right, bottom);
    };
    // Nobody sees the steps, or nobody waits for them (the session ends).
    if (!window->isVisible() || ExitUnattended()) {
        // Straight to the last step.
        const int steps = bottom / 8;
        // bottom/8 is the number of 8-pixel steps the loop takes before its last outline: a height
        // of 100 gives 12, leaving an outline 4 px high.
        left += 10 * steps;
        top += 4 * steps;
        right -= 10 * steps;
        bottom -= 4 * steps;
        SetWindowRgn(window, outline(), false);
        return;
    }
    QPointer<QWidget> w(window);
    do {
        SetWindowRgn(w, outline(), true);
        DoEvents();
        // Events may destroy the window; the QPointer then turns null and the loop stops.
        if (!w) return;
        QThread::msleep(30);
        left += 10;
        top += 4;
        right -= 10;
        bottom -= 4;
    } while (bottom - top >= 0);
}
