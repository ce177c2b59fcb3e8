// Waiting for what the test sink plays: a tone on the left channel, measured
// over the last 200 ms the recorder has, standing out or gone again; a
// stretch of recording to measure; or a quiet sink to start from. And the
// separate sounds of a recording.
#pragma once

#include "tests/support/sinkrecorder.h"
#include "tests/support/testenv.h"

#include <gtest/gtest.h>

namespace testenv {

// True once the tone `hz` is heard; false after `ms`.
inline bool HearsTone(const SinkRecorder& rec, double hz, int ms = kHangMs)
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
    return WaitFor([&] { return SinkRecorder::FramesToMs(rec.frames() - from) >= ms; }, ms + kHangMs);
}

// Starts recording the sink's monitor and returns once the last 50 ms
// recorded are silent on both channels: what an earlier test played (a
// closed stream plays out what it holds) has died away, and the test hears
// only its own sound. A failure when the server refuses or the sink keeps
// sounding.
inline ::testing::AssertionResult StartListening(SinkRecorder& rec)
{
    if (!rec.start()) return ::testing::AssertionFailure() << rec.error().toStdString();
    const auto quiet = [&] {
        return SinkRecorder::FramesToMs(rec.frames()) >= 50 && rec.lastStats(0, 50).rms < 0.001 &&
               rec.lastStats(1, 50).rms < 0.001;
    };
    if (WaitFor(quiet)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the sink still sounds from before the test";
}

// The separate sounds on the left channel from frame `from` on: stretches
// where a millisecond peaks above a tenth of full scale, at least 20 ms of
// quiet apart; the first of them, and the quiet milliseconds inside it.
struct Sounds {
    int count = 0;
    int64_t firstStart = -1, firstEnd = -1;  // frames
    int gapMs = 0;
    double firstMs() const { return SinkRecorder::FramesToMs(firstEnd - firstStart); }
};
inline Sounds SoundsHeard(const SinkRecorder& rec, int64_t from)
{
    constexpr int64_t ms = SinkRecorder::kRate / 1000;
    Sounds s;
    int64_t lastLoud = -1;
    int quiet = 0;
    for (int64_t at = from; at + ms <= rec.frames(); at += ms) {
        if (rec.stats(0, at, at + ms).peak < 0.1) {
            ++quiet;
            continue;
        }
        if (lastLoud < 0 || at - lastLoud > 20 * ms) {
            if (++s.count == 1) s.firstStart = at;
        } else if (s.count == 1) {
            s.gapMs += quiet;
        }
        if (s.count == 1) s.firstEnd = at + ms;
        lastLoud = at;
        quiet = 0;
    }
    return s;
}

} // namespace testenv
