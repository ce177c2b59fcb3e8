// Audio CDs from the test's disc image mapped to drive D:
// - a CD entry's play request to its tone on the sound server's monitor, with
//   the CD window, its device and its engine made anew, as after every track;
// - one tick's MCI round of the CD window (media present, position, mode,
//   track length) while the disc plays.
// Needs the test sound server:  tests/services.sh build/bench/bench_cd
#include "bench/benchsupport.h"
#include "bench/benchwindow.h"
#include "tests/support/sinkrecorder.h"

#include "core/playbackstate.h"
#include "platform/drives.h"
#include "platform/mci.h"
#include "platform/profile.h"
#include "players/form_cd.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <benchmark/benchmark.h>

using benchenv::Spin;

namespace {

void mapDriveD()
{
    const QString cfg = platform::DrivesConfigPath();
    QDir().mkpath(QFileInfo(cfg).absolutePath());
    platform::WriteProfileString("Drives", "D", benchenv::Fixture("cd/cd.cue"), cfg);
}

void discardUnloaded()
{
    for (int i = 0; i < 3; ++i) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

static void BM_CdPlayRequestToTone(benchmark::State& state)
{
    testenv::SinkRecorder rec;
    if (!benchenv::StartRecorder(state, rec)) return;
    mapDriveD();
    benchenv::WindowPlaying({"D:\\Track01.cda", "D:\\Track02.cda"});

    // Once before: the engine library, the sound server's connection and the
    // program's other windows are there from the first track on.
    core::PS().CurrentIndex = 2;
    core::PlayCurrentItem();
    Spin([&] { return rec.lastToneLevel(0, 660, 100) > 0.03; });

    int item = 2;
    for (auto _ : state) {
        // The window of the track before goes, as at the end of a track.
        platform::UnloadForm<CForm_CD>();
        discardUnloaded();
        item = item == 1 ? 2 : 1;
        const double hz = item == 1 ? 440 : 660;
        const double before = item == 1 ? 660 : 440;
        core::PS().CurrentIndex = item;
        const int64_t t0 = testenv::SinkRecorder::NowMs();
        core::PlayCurrentItem();
        if (!Spin([&] { return benchenv::ToneOnset(rec, hz, t0, before) >= 0; })) {
            state.SkipWithError("the track is not heard");
            return;
        }
        const int64_t heard = testenv::SinkRecorder::NowMs();
        state.SetIterationTime(double(heard - t0) / 1000.0);
        Spin([&] { return rec.lastToneLevel(0, hz, 100) > 0.03; }, 300);
    }
    platform::UnloadForm<CForm_CD>();
    discardUnloaded();
}
BENCHMARK(BM_CdPlayRequestToTone)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

static void BM_CdTickMciRound(benchmark::State& state)
{
    mapDriveD();
    core::PS().CurrentPath = QStringLiteral("D:\\Track01.cda");
    CForm_CD& cd = Form_CD();
    cd.Command2_Click();
    QString reply;
    for (auto _ : state) {
        platform::mciSendString(QStringLiteral("status cd media present"), &reply, 255);
        platform::mciSendString(QStringLiteral("status cd position"), &reply, 255);
        platform::mciSendString(QStringLiteral("status cd mode"), &reply, 255);
        platform::mciSendString(QStringLiteral("status cd track 01 length"), &reply, 255);
        benchmark::DoNotOptimize(reply);
    }
    platform::UnloadForm<CForm_CD>();
    discardUnloaded();
}
BENCHMARK(BM_CdTickMciRound)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) { return benchenv::Run(argc, argv); }
