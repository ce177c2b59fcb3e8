// The main window's timers: one status-line cycle of a 40-character text
// (goal: under 0.5 s wall time, under a quarter of a CPU meanwhile, since
// each step sleeps in the event loop), and one housekeeping tick with no
// resume point to record (goal: under 5 ms).
#include "bench/benchsupport.h"

#include "core/playbackstate.h"
#include "mainwindow/real.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <ctime>

namespace {

double processCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

CReal& window()
{
    CReal& r = real();
    if (!r.isVisible()) {
        r.show();
        r.resize(688, 393);
        QApplication::processEvents();
    }
    return r;
}

} // namespace

static void BM_StatusLineCycle(benchmark::State& state)
{
    CReal& r = window();
    // 40 characters, as long as a tip that reads whole in the line.
    const QString text = QStringLiteral("双击点歌单中某个文件可以播放该文件，右键菜单里还有更多的命令可用。拖动文件到点歌单也行。").left(40);
    r.Tips = {text};
    double cpu = 0;
    double wall = 0;
    for (auto _ : state) {
        r.Label5->setCaption(text);
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = processCpuSeconds();
        r.Timer6_Timer();
        cpu += processCpuSeconds() - cpuStart;
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["cpu_share"] = wall > 0 ? cpu / wall : 0;
    state.counters["label_px"] = r.Label5->width();
}
BENCHMARK(BM_StatusLineCycle)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

static void BM_HousekeepingTick(benchmark::State& state)
{
    CReal& r = window();
    core::PS().AutoRecordPosition = true;  // automatic recording off
    core::PS().CurrentPlayState = core::PS_STOPPED;
    for (auto _ : state) {
        r.Timer1_Timer();
        r.Timer6->setEnabled(false);
    }
}
BENCHMARK(BM_HousekeepingTick)->Unit(benchmark::kMicrosecond)->UseRealTime();

int main(int argc, char** argv)
{
    return benchenv::Run(argc, argv, {.screen = benchenv::Screen::Offscreen});
}
