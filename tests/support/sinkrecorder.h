// Records what the test sound server plays: a stereo capture stream on the
// monitor of the private null sink ($QUORVELLA_TEST_SINK.monitor), kept in
// memory with the arrival time of every block, and small measurements over
// a stretch of it (levels, tone strength, frequency) per channel.
#pragma once

#include <QString>
#include <cstdint>
#include <mutex>
#include <vector>

struct pa_threaded_mainloop;
struct pa_context;
struct pa_stream;

namespace testenv {

struct ChannelStats {
    double rms = 0;        // root mean square, full scale = 1
    double peak = 0;       // largest absolute sample, full scale = 1
    double frequency = 0;  // from zero crossings (Hz), 0 when silent
};

// Where a tone sounds: the first frame of its first stretch and the frame
// after its last one; -1 when it never does.
struct ToneSpan {
    int64_t first = -1;
    int64_t last = -1;
};

class SinkRecorder {
public:
    static constexpr int kRate = 44100;

    SinkRecorder() = default;
    ~SinkRecorder();
    SinkRecorder(const SinkRecorder&) = delete;
    SinkRecorder& operator=(const SinkRecorder&) = delete;

    // Starts recording the monitor of `sink` (default: $QUORVELLA_TEST_SINK)
    // in blocks of `blockMs`. The stream asks for a short latency, which also
    // keeps the null sink's own latency short (longer blocks let the sink
    // hold as much as a sound card does). False (with error()) when the
    // server refuses.
    bool start(const QString& sink = QString(), int blockMs = 10);
    void stop();
    QString error() const { return error_; }

    // Milliseconds on the recorder's clock (monotonic, same as NowMs()).
    static int64_t NowMs();
    // Frames recorded so far.
    int64_t frames() const;
    // Arrival time (ms) of the frame with the given index (approximate).
    int64_t timeOfFrame(int64_t frame) const;
    // Index of the first frame that arrived at or after `ms`.
    int64_t frameAt(int64_t ms) const;

    // The samples of frames [from, to) of channel 0 (left) or 1 (right),
    // full scale = 1.
    std::vector<float> channelSlice(int channel, int64_t from, int64_t to) const;
    // Statistics over frames [from, to) of channel 0 (left) or 1 (right).
    ChannelStats stats(int channel, int64_t from, int64_t to) const;
    // Relative strength of a tone of `hz` in [from, to): Goertzel magnitude
    // normalised so a full-scale sine gives about 1.
    double toneLevel(int channel, double hz, int64_t from, int64_t to) const;

    // Where a tone of `hz` sounds at `level` or more (see toneLevel) from
    // frame `from` on, measured over 5 ms stretches; a tone must last 7.5 ms.
    ToneSpan toneSpan(int channel, double hz, int64_t from, double level = 0.2) const;
    // How long a tone of `hz` sounds at `level` or more from frame `from` on,
    // in milliseconds of the sink's own clock: the 5 ms stretches that carry
    // it, counted, so a gap (a player starved on a busy machine) adds nothing.
    double toneMs(int channel, double hz, int64_t from, double level = 0.2) const;
    static double FramesToMs(int64_t frames) { return 1000.0 * double(frames) / kRate; }

    // Statistics over the last `ms` milliseconds recorded.
    ChannelStats lastStats(int channel, int ms) const;
    double lastToneLevel(int channel, double hz, int ms) const;

    // Waits (processing Qt events) until the last `windowMs` carry a level of
    // at least `rms` on either channel; returns the time it was first seen,
    // or -1 after `timeoutMs`.
    int64_t waitForSound(double rms, int windowMs, int timeoutMs) const;

private:
    void onData(pa_stream* s);

    QString error_;
    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    pa_stream* stream_ = nullptr;
    mutable std::mutex mutex_;
    std::vector<uint8_t> pending_;                    // bytes of a partial frame
    std::vector<int16_t> samples_;                    // interleaved L R
    std::vector<std::pair<int64_t, int64_t>> marks_;  // (frame count after block, ms)
};

} // namespace testenv
