// A recording of the test sound server's sink (its monitor) that keeps the
// sink's own clock, so a sound is timed to its first sample and not to the
// moment a poll noticed it.
//
// The null sink makes its samples in real time. Every block the recording
// reads is stamped on arrival; a block never arrives before the sink made
// it, so over a stretch of blocks the earliest arrival, less the length of
// the samples up to it, gives the moment the sink let out sample 0, and so
// every sample's moment. Late deliveries (a busy machine, a slow reader)
// only raise the other stamps, never that lower bound.
#pragma once

#include <QString>
#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

struct pa_simple;

namespace benchenv {

class LiveTape {
public:
    static constexpr int kRate = 44100;

    LiveTape() = default;
    ~LiveTape();
    LiveTape(const LiveTape&) = delete;
    LiveTape& operator=(const LiveTape&) = delete;

    // Starts recording $QUORVELLA_TEST_SINK's monitor and waits until the
    // sink has settled (it runs far ahead for a while after its monitor
    // opens); false with the reason when the server refuses.
    bool start(QString* why);

    // Microseconds on the steady clock, the clock of every moment here.
    static int64_t NowUs();
    static double FramesToMs(int64_t frames) { return 1000.0 * double(frames) / kRate; }
    static int64_t MsToFrames(double ms) { return int64_t(ms * kRate / 1000.0); }

    // Frames recorded so far.
    int64_t frames() const;
    // The moment the sink let out frame `frame`; -1 until blocks after it
    // have arrived.
    int64_t timeOfFrame(int64_t frame) const;
    // The level of frames [from, to) still kept: per frame the larger of
    // the two channels' magnitudes (full scale 32768).
    std::vector<uint16_t> levels(int64_t from, int64_t to) const;
    // Drops what was recorded before `frame`.
    void forget(int64_t frame);

private:
    void run();

    pa_simple* stream_ = nullptr;
    std::thread reader_;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    int64_t first_ = 0;                                // index of levels_.front()
    std::deque<uint16_t> levels_;
    std::deque<std::pair<int64_t, int64_t>> arrivals_;  // (frames after the block, µs)
};

} // namespace benchenv
