// What every benchmark program shares: a temporary work folder for the run
// (program folder, settings, files a benchmark writes), the generated test
// media, an event-processing wait, resident memory from /proc, the test sound
// server's recorder, and main(): the environment set before Qt starts, the
// application, then the benchmarks named on the command line.
#pragma once

#include <QString>
#include <QTemporaryDir>
#include <cstdint>
#include <functional>

namespace benchmark {
class State;
}
namespace testenv {
class SinkRecorder;
}

namespace benchenv {

// The run's temporary folder; it goes when the program ends.
QTemporaryDir& WorkDir();
// A file of the generated test media; the set is made on first use when the
// build has not made it yet (tests/fixtures/make_fixtures.sh).
QString Fixture(const QString& name);
// Processes events until cond() holds (true) or about `ms` have passed
// (false). It sleeps only while the condition is still false, so the moment
// it returns is close to the moment the condition came true.
bool Spin(const std::function<bool()>& cond, int ms = 5000);
// Resident memory in KiB, as the kernel counts it: of this process, or of
// the process `pid`; -1 when that is gone.
long ResidentKiB();
long ResidentKiB(int64_t pid);

// Starts recording the test sound server's monitor and lets the sink settle
// (it renders far ahead for a while after its monitor starts); without the
// server, or when it refuses, skips the benchmark with the reason and gives
// false.
bool StartRecorder(benchmark::State& state, testenv::SinkRecorder& rec);
// The first moment (ms on the recorder's clock) at or after `from` where a
// 20 ms stretch of the left channel carries the tone `hz` (and, when
// `gone` > 0, no longer the tone `gone`); -1 when none.
int64_t ToneOnset(const testenv::SinkRecorder& rec, double hz, int64_t from, double gone = 0);

enum class Screen {
    Offscreen,           // always the offscreen platform
    OffscreenUnlessSet,  // QT_QPA_PLATFORM as given, else offscreen
    DisplayWhenThere,    // QT_QPA_PLATFORM as given, else the display when DISPLAY names one
};

struct Setup {
    Screen screen = Screen::OffscreenUnlessSet;
    // QUORVELLA_TEST=1 (no key grabs, screen-saver or power-off from a
    // benchmark), with the program folder (prog/) and the settings (config/)
    // in the work folder, and the control library registered there as the
    // program registers it.
    bool programHome = true;
    // Also HOME, the XDG data, cache and runtime folders in the work folder,
    // and an empty runtime folder (runtime-child/) for programs it starts.
    bool wholeHome = false;
    // Drops the offscreen platform's complaint about every label that grows.
    bool quietOffscreen = false;
    // Runs once the application exists, before the first benchmark.
    std::function<void()> withApplication = nullptr;
};

// The benchmark program's main().
int Run(int argc, char** argv, const Setup& setup = {});
// Runs `f` once the benchmarks are through, before the application and its
// display connection go (players a benchmark left open close in order).
void AtEnd(std::function<void()> f);

} // namespace benchenv
