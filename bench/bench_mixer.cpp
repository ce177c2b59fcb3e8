// The mixer panel and the VCD cutter: one refresh of the panel (it reads the
// sound server's snapshot, no round trip) and a 200 MB cut. Run under the
// test services to have a sound server:  tests/services.sh build/bench/bench_mixer
#include "bench/benchsupport.h"

#include "mainwindow/real.h"
#include "platform/soundserver.h"
#include "players/cutvcd.h"
#include "players/form_spectrum.h"

#include <QApplication>
#include <QFile>
#include <benchmark/benchmark.h>

namespace {

// The panel's 300 ms tick with nothing held: six lines read and shown.
void BM_PanelRefresh(benchmark::State& state)
{
    real();
    CForm_Spectrum& panel = Form_Spectrum();
    panel.Show();
    QApplication::processEvents();
    state.SetLabel(platform::SoundServer::Instance().IsConnected() ? "sound server" : "no sound server");
    for (auto _ : state) panel.RefreshMixerView();
    panel.Hide();
}
BENCHMARK(BM_PanelRefresh)->Unit(benchmark::kMicrosecond);

// A 200 MB range of a film file into a clip of its own, written safely
// (temporary file, flushed to the disk, renamed).
void BM_Cut200MB(benchmark::State& state)
{
    constexpr int64_t kBytes = 200'000'000;
    const QString source = benchenv::WorkDir().path() + "/film.dat";
    const QString target = benchenv::WorkDir().path() + "/clip.dat";
    if (!QFile::exists(source)) {
        QFile f(source);
        f.open(QIODevice::WriteOnly);
        const QByteArray block(1 << 20, 'v');
        for (int64_t put = 0; put < kBytes + 1000; put += block.size()) f.write(block);
    }
    for (auto _ : state) {
        if (!players::CopyVcdRange(source, 1000, kBytes, target)) state.SkipWithError("the cut failed");
    }
    state.SetBytesProcessed(state.iterations() * kBytes);
    QFile::remove(target);
}
BENCHMARK(BM_Cut200MB)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) { return benchenv::Run(argc, argv); }
