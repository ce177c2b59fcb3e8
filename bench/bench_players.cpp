// The player engine: creation cost, memory per control, and the time from
// handing a control a clip to the engine playing it (warm: the control and
// its engine already exist). Run under tests/services.sh to play into the
// test sound server:  tests/services.sh build/bench/bench_players
#include "bench/benchsupport.h"

#include "players/mediaplayercontrol.h"
#include "players/realplayercontrol.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>
#include <vector>

using namespace players;
using benchenv::Fixture;
using benchenv::Spin;

namespace {

// Converts the KiB reading from benchenv::ResidentKiB to MiB; for example, 51200 KiB gives 50.0.
// BM_MemoryPerControl uses only differences between these readings.
double residentMiB() { return double(benchenv::ResidentKiB()) / 1024.0; }

// Each iteration stops the clip and times open() until playing() holds.
template <class Open, class Playing, class Stop>
void timeOpenToPlaying(benchmark::State& state, Open open, Playing playing, Stop stop)
{
    for (auto _ : state) {
        // Stopping happens before the start timestamp, so its cost stays out of the measured time,
        // which covers only open() and the wait for playing().
        stop();
        Spin([&] { return true; });
        const auto start = std::chrono::steady_clock::now();
        open();
        // If Spin reports that playing() never held, the run is marked as failed and returns at
        // once, so no time is recorded for that iteration.
        if (!Spin(playing)) {
            state.SkipWithError("did not start");
            return;
        }
        // The benchmarks register with UseManualTime, so this duration in seconds is the value
        // reported for each iteration.
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    // Stops the clip from the final iteration so it does not keep playing after the benchmark
    // ends.
    stop();
}

void openToPlayingMedia(benchmark::State& state, const char* file)
{
    MediaPlayerControl mp;
    const QString path = Fixture(file);
    mp.setMPFileName(path);  // warm up: engine, decoders, sound output
    Spin([&] { return mp.MPPlayState() == mpPlaying; });
    // The file name is set again before MPPlay because each iteration begins with MPStop.
    timeOpenToPlaying(
        state,
        [&] {
            mp.setMPFileName(path);
            mp.MPPlay();
        },
        [&] { return mp.MPPlayState() == mpPlaying; }, [&] { mp.MPStop(); });
}

} // namespace

// Each format runs 20 fixed iterations with manual timing, reported in milliseconds.
static void BM_OpenToPlaying_MediaPlayer_MP3(benchmark::State& state) { openToPlayingMedia(state, "tone440.mp3"); }
BENCHMARK(BM_OpenToPlaying_MediaPlayer_MP3)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

static void BM_OpenToPlaying_MediaPlayer_MPEG(benchmark::State& state) { openToPlayingMedia(state, "clip.mpg"); }
BENCHMARK(BM_OpenToPlaying_MediaPlayer_MPEG)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

static void BM_OpenToPlaying_RealPlayer_MP3(benchmark::State& state)
{
    RealPlayerControl ra;
    const QString path = Fixture("tone440.mp3");
    const auto open = [&] {
        ra.setRealSource(path);
        ra.RealStart();
    };
    const auto playing = [&] { return ra.RealGetPlayState() == rpPlaying; };
    // As in openToPlayingMedia, the first open happens outside the timed loop.
    open();
    Spin(playing);
    timeOpenToPlaying(state, open, playing, [&] { ra.RealStop(); });
}
BENCHMARK(BM_OpenToPlaying_RealPlayer_MP3)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

static void BM_OpenToPlaying_MediaPlayer_MIDI(benchmark::State& state) { openToPlayingMedia(state, "tune.mid"); }
BENCHMARK(BM_OpenToPlaying_MediaPlayer_MIDI)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

static void BM_EngineCreateDestroy(benchmark::State& state)
{
    for (auto _ : state) {
        // Both construction and destruction of the engine fall inside the timed region.
        // DoNotOptimize keeps the isReady result from being discarded.
        auto e = std::make_unique<MpvEngine>();
        benchmark::DoNotOptimize(e->isReady());
        e.reset();
    }
}
BENCHMARK(BM_EngineCreateDestroy)->Unit(benchmark::kMillisecond)->Iterations(20);

static void BM_ControlCreate(benchmark::State& state)
{
    for (auto _ : state) {
        auto c = std::make_unique<MediaPlayerControl>();
        benchmark::DoNotOptimize(c->MPPlayState());
        // Destruction is excluded by pausing the timer, so only construction and the first
        // MPPlayState call are measured.
        state.PauseTiming();
        c.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ControlCreate)->Unit(benchmark::kMillisecond)->Iterations(20);

// Resident memory each control adds: idle, and playing an MP3.
static void BM_MemoryPerControl(benchmark::State& state)
{
    // Growth is divided by this count; for example, 40 MiB of growth across 8 controls gives 5 MiB
    // per control.
    constexpr int kControls = 8;
    for (auto _ : state) {
        const double before = residentMiB();
        std::vector<std::unique_ptr<MediaPlayerControl>> controls;
        for (int i = 0; i < kControls; ++i) controls.push_back(std::make_unique<MediaPlayerControl>());
        Spin([&] { return true; });
        const double idle = residentMiB();
        for (auto& c : controls) {
            // As in the warm-up of openToPlayingMedia, only setMPFileName is called before waiting
            // for mpPlaying. The volume is set to kMpSilent.
            c->setMPFileName(Fixture("tone440.mp3"));
            c->setMPVolume(kMpSilent);
        }
        Spin([&] {
            for (auto& c : controls)
                if (c->MPPlayState() != mpPlaying) return false;
            return true;
        });
        const double playing = residentMiB();
        // Both counters are measured from `before`, so the playing figure includes the idle cost.
        state.counters["idle_MiB_per_control"] = (idle - before) / kControls;
        state.counters["playing_MiB_per_control"] = (playing - before) / kControls;
        // The controls are stopped before the vector destroys them at the end of the iteration.
        for (auto& c : controls) c->MPStop();
    }
}
// A single iteration is used, since the counters, not the timing, are the result.
BENCHMARK(BM_MemoryPerControl)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv)
{
    // The engine alone: no program folder or settings of its own.
    return benchenv::Run(argc, argv, {.programHome = false});
}
