// Continuous play of local files, heard on the sound server's monitor: the
// silence between the end of one item and the first sound of the next (the
// end of the first item, the play routine with its link check, the load of
// the next file and the sound output all included).
// Needs the test sound server:  tests/services.sh build/bench/bench_playroad
#include "bench/benchsupport.h"
#include "bench/benchwindow.h"
#include "tests/support/sinkrecorder.h"

#include "core/playbackstate.h"
#include "players/form_mmplayer.h"
#include "players/mediaplayercontrol.h"

#include <benchmark/benchmark.h>

using benchenv::Fixture;
using benchenv::Spin;

// Two items that end on a marker tone (marka.*, markb.*: 1.5 s of 440 or
// 660 Hz, 60 ms marker, 40 ms of silence) in continuous play through the
// play routine: the silence from the first item's marker to the second
// item's tone, less the item's own 40 ms of silence.
static void BM_ContinuousPlayGap(benchmark::State& state, const char* type)
{
    testenv::SinkRecorder rec;
    if (!benchenv::StartRecorder(state, rec)) return;
    CReal& r = benchenv::WindowPlaying({Fixture(QStringLiteral("marka.") + type), Fixture(QStringLiteral("markb.") + type)});
    if (!r.Menu_连续播放->Checked()) r.Menu_连续播放_Click();

    for (auto _ : state) {
        const int64_t from = rec.frames();
        core::PS().CurrentIndex = 1;
        core::PlayCurrentItem();
        if (!Spin([&] { return rec.toneSpan(0, 2640, from).last >= 0; }, 8000)) {
            state.SkipWithError("the second item's end is not heard");
            return;
        }
        const testenv::ToneSpan marker = rec.toneSpan(0, 1760, from);
        const testenv::ToneSpan next = rec.toneSpan(0, 660, std::max<int64_t>(marker.last, from));
        if (marker.last < 0 || next.first < marker.last) {
            const std::string why = "the first item's end is not heard before the second (frames from " +
                                    std::to_string(from) + ": marker " + std::to_string(marker.first) + ".." +
                                    std::to_string(marker.last) + ", next " + std::to_string(next.first) + ")";
            state.SkipWithError(why.c_str());
            return;
        }
        state.SetIterationTime(std::max(0.0, testenv::SinkRecorder::FramesToMs(next.first - marker.last) - 40) / 1000.0);
        state.counters["marker_ms"] = testenv::SinkRecorder::FramesToMs(marker.last - marker.first);
        Spin([] { return false; }, 300);
    }
}
BENCHMARK_CAPTURE(BM_ContinuousPlayGap, wav, "wav")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK_CAPTURE(BM_ContinuousPlayGap, wma, "wma")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK_CAPTURE(BM_ContinuousPlayGap, mp3, "mp3")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK_CAPTURE(BM_ContinuousPlayGap, rm, "rm")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

int main(int argc, char** argv) { return benchenv::Run(argc, argv); }
