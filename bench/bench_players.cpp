// The player engine: creation cost, memory per control, and the time from
// handing a control a clip to the engine playing it (warm: the control and
// its engine already exist). Run under tests/services.sh to play into the
// test sound server:  tests/services.sh build/bench/bench_players
#include "players/mediaplayercontrol.h"
#include "players/realplayercontrol.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <benchmark/benchmark.h>
#include <chrono>
#include <fstream>
#include <memory>
#include <vector>

using namespace players;

namespace {

QString fixture(const QString& name)
{
    static QString dir = [] {
        QString d = qEnvironmentVariable("QUORVELLA_FIXTURES");
        if (d.isEmpty()) d = QStringLiteral(QUORVELLA_BENCH_FIXTURES);
        if (!QFileInfo::exists(d + "/.stamp"))
            QProcess::execute(QStringLiteral(QUORVELLA_SOURCE_DIR "/tests/fixtures/make_fixtures.sh"), {d});
        return d;
    }();
    return dir + u'/' + name;
}

// Processes events until cond() holds or about 5 s have passed.
bool spin(const std::function<bool()>& cond)
{
    QElapsedTimer t;
    t.start();
    while (!cond()) {
        if (t.elapsed() > 5000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        if (!cond()) QThread::usleep(200);
    }
    return true;
}

double residentMiB()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * 4096.0 / (1024.0 * 1024.0);
}

void openToPlayingMedia(benchmark::State& state, const char* file)
{
    MediaPlayerControl mp;
    const QString path = fixture(file);
    mp.setMPFileName(path);  // warm up: engine, decoders, sound output
    spin([&] { return mp.MPPlayState() == mpPlaying; });
    for (auto _ : state) {
        mp.MPStop();
        spin([&] { return true; });
        const auto start = std::chrono::steady_clock::now();
        mp.setMPFileName(path);
        mp.MPPlay();
        if (!spin([&] { return mp.MPPlayState() == mpPlaying; })) {
            state.SkipWithError("did not start");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    mp.MPStop();
}

} // namespace

static void BM_OpenToPlaying_MediaPlayer_MP3(benchmark::State& state) { openToPlayingMedia(state, "tone440.mp3"); }
BENCHMARK(BM_OpenToPlaying_MediaPlayer_MP3)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

static void BM_OpenToPlaying_MediaPlayer_MPEG(benchmark::State& state) { openToPlayingMedia(state, "clip.mpg"); }
BENCHMARK(BM_OpenToPlaying_MediaPlayer_MPEG)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

static void BM_OpenToPlaying_RealPlayer_MP3(benchmark::State& state)
{
    RealPlayerControl ra;
    const QString path = fixture("tone440.mp3");
    ra.setRealSource(path);
    ra.RealStart();
    spin([&] { return ra.RealGetPlayState() == rpPlaying; });
    for (auto _ : state) {
        ra.RealStop();
        spin([&] { return true; });
        const auto start = std::chrono::steady_clock::now();
        ra.setRealSource(path);
        ra.RealStart();
        if (!spin([&] { return ra.RealGetPlayState() == rpPlaying; })) {
            state.SkipWithError("did not start");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    ra.RealStop();
}
BENCHMARK(BM_OpenToPlaying_RealPlayer_MP3)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

static void BM_OpenToPlaying_MediaPlayer_MIDI(benchmark::State& state) { openToPlayingMedia(state, "tune.mid"); }
BENCHMARK(BM_OpenToPlaying_MediaPlayer_MIDI)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

static void BM_EngineCreateDestroy(benchmark::State& state)
{
    for (auto _ : state) {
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
        state.PauseTiming();
        c.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ControlCreate)->Unit(benchmark::kMillisecond)->Iterations(20);

// Resident memory each control adds: idle, and playing an MP3.
static void BM_MemoryPerControl(benchmark::State& state)
{
    constexpr int kControls = 8;
    for (auto _ : state) {
        const double before = residentMiB();
        std::vector<std::unique_ptr<MediaPlayerControl>> controls;
        for (int i = 0; i < kControls; ++i) controls.push_back(std::make_unique<MediaPlayerControl>());
        spin([&] { return true; });
        const double idle = residentMiB();
        for (auto& c : controls) {
            c->setMPFileName(fixture("tone440.mp3"));
            c->setMPVolume(kMpSilent);
        }
        spin([&] {
            for (auto& c : controls)
                if (c->MPPlayState() != mpPlaying) return false;
            return true;
        });
        const double playing = residentMiB();
        state.counters["idle_MiB_per_control"] = (idle - before) / kControls;
        state.counters["playing_MiB_per_control"] = (playing - before) / kControls;
        for (auto& c : controls) c->MPStop();
    }
}
BENCHMARK(BM_MemoryPerControl)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
