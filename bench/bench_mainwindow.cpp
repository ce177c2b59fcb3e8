// The main window's chrome under the mouse: the reset of hover looks that
// runs on every mouse move over the bare window (goal: under 0.2 ms), and a
// panel toggle from the click to the window resized, laid out and painted
// again (goal: under 16 ms, one frame).
#include "bench/benchsupport.h"

#include "core/playbackstate.h"
#include "mainwindow/real.h"
#include "softbtn/comhost.h"

#include <QApplication>
#include <QMouseEvent>
#include <benchmark/benchmark.h>

namespace {

CReal& window()
{
    CReal& r = real();
    if (!r.isVisible()) {
        r.show();
        QApplication::processEvents();
    }
    return r;
}

void moveOver(QWidget* w, QPointF at)
{
    QMouseEvent e(QEvent::MouseMove, at, w->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

void panels(bool right, bool lower)
{
    core::PS().RightPanelShown = right;
    core::PS().LowerPanelShown = lower;
    window().ResizeRealForm();
    QApplication::processEvents();
}

// The pointer moving over the bare window with every look already at rest.
void BM_FormMouseMove(benchmark::State& state)
{
    CReal& r = window();
    panels(false, false);
    for (auto _ : state) moveOver(&r, {310, 45});
}
BENCHMARK(BM_FormMouseMove)->Unit(benchmark::kMicrosecond);

// From a menu-bar label (red, framed) onto the bare window: the reset has work to do.
void BM_FormMouseMoveAfterALabel(benchmark::State& state)
{
    CReal& r = window();
    panels(false, false);
    for (auto _ : state) {
        moveOver(r.Label4, {3, 3});
        moveOver(&r, {310, 45});
    }
}
BENCHMARK(BM_FormMouseMoveAfterALabel)->Unit(benchmark::kMicrosecond);

// The lower panel opened or closed by its button: size, layout and a full repaint.
void BM_LowerPanelToggle(benchmark::State& state)
{
    CReal& r = window();
    panels(false, false);
    for (auto _ : state) {
        r.Image2_Click();
        r.repaint();
    }
}
BENCHMARK(BM_LowerPanelToggle)->Unit(benchmark::kMillisecond);

// The right panel opened or closed beside the open lower panel.
void BM_RightPanelToggle(benchmark::State& state)
{
    CReal& r = window();
    panels(false, true);
    for (auto _ : state) {
        r.Image5_Click();
        r.repaint();
    }
}
BENCHMARK(BM_RightPanelToggle)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The window with its soft buttons, as in the program.
    return benchenv::Run(argc, argv, {.withApplication = [] { vhost::EnsureSoftBtnRegistered(); }});
}
