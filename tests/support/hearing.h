// Waiting for what the test sink plays: a tone on the left channel, measured
// over the last 200 ms the recorder has, standing out or gone again; or a
// stretch of recording to measure.
#pragma once

#include "tests/support/sinkrecorder.h"
#include "tests/support/testenv.h"

namespace testenv {

// True once the tone `hz` is heard; false after `ms`.
inline bool HearsTone(const SinkRecorder& rec, double hz, int ms)
{
    return WaitFor([&] { return rec.lastToneLevel(0, hz, 200) > 0.03; }, ms);
}

// True once the tone `hz` has faded out of the measured stretch; false after `ms`.
inline bool ToneGone(const SinkRecorder& rec, double hz, int ms)
{
    return WaitFor([&] { return rec.lastToneLevel(0, hz, 200) < 0.01; }, ms);
}

// True once `ms` milliseconds have been recorded after frame `from`; false
// when the recording stalls.
inline bool RecordedPast(const SinkRecorder& rec, int64_t from, int ms)
{
    return WaitFor([&] { return SinkRecorder::FramesToMs(rec.frames() - from) >= ms; }, ms + 5000);
}

} // namespace testenv
