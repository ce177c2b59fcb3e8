// Player choice and extension lookup over a mixed set of paths and addresses.
#include "core/fileroutines.h"
#include "core/playerchoice.h"

#include <QStringList>
#include <benchmark/benchmark.h>

namespace {
QStringList mixedPaths(int n)
{
    const char* forms[] = {
        "/home/user/Music/Album %1/track%1.mp3", "C:\\Media\\clip%1.avi", "file:///srv/share/%1 song.wma",
        "http://media.example.org/stream/%1/live.rm", "mms://radio.example.net/ch%1", "rtsp://v.example.com/%1.rmvb",
        "http://example.com/page%1.html", "D:\\Track%1.cda", "/data/pictures/%1.jpeg", "/data/noext%1",
    };
    QStringList out;
    out.reserve(n);
    for (int i = 0; i < n; ++i) out << QString::fromUtf8(forms[i % 10]).arg(i);
    return out;
}
} // namespace

// One call of f for each of many paths of mixed kinds, an iteration.
template <class F>
static void overMixedPaths(benchmark::State& state, F f)
{
    const QStringList paths = mixedPaths(100000);
    for (auto _ : state)
        for (const QString& p : paths) benchmark::DoNotOptimize(f(p));
    state.SetItemsProcessed(state.iterations() * paths.size());
}

static void BM_PlayerKindOf(benchmark::State& state) { overMixedPaths(state, [](const QString& p) { return core::PlayerKindOf(p); }); }
BENCHMARK(BM_PlayerKindOf)->Unit(benchmark::kMillisecond);

static void BM_ExtensionOf(benchmark::State& state) { overMixedPaths(state, [](const QString& p) { return core::ExtensionOf(p); }); }
BENCHMARK(BM_ExtensionOf)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
