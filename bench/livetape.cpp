/*
 * Records the test sink's monitor on a reader thread and maps frame indices to steady-clock
 * moments. start opens a PulseAudio simple record stream and launches run, which reads 256-frame
 * blocks, reduces each stereo frame to one level and stamps each block's end frame with its
 * arrival time. Every access to levels_, arrivals_ and first_ holds mutex_. timeOfFrame turns the
 * stamps into a sample clock, levels copies a slice, and forget drops old frames while first_
 * keeps frame indices absolute.
 */
#include "bench/livetape.h"

#include <pulse/error.h>
#include <pulse/simple.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace benchenv {

namespace {
// 256 frames at 44100 Hz is about 5.8 ms.
constexpr int kBlockFrames = 256;  // about 6 ms a read
// Arrivals this far after a frame give its moment: several seconds of
// blocks, so at least some of them came straight from the sink.
constexpr int64_t kClockSpan = 2 * LiveTape::kRate;
} // namespace

LiveTape::~LiveTape()
{
    stop_ = true;
    // The join comes before freeing the stream, so run never reads from a freed stream; it can
    // wait for the reader's current blocking read to return.
    if (reader_.joinable()) reader_.join();
    if (stream_) pa_simple_free(stream_);
}

int64_t LiveTape::NowUs()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

bool LiveTape::start(QString* why)
{
    const QByteArray sink = qgetenv("QUORVELLA_TEST_SINK");
    if (sink.isEmpty()) {
        *why = QStringLiteral("run under tests/services.sh (no test sound server)");
        return false;
    }
    // 16-bit little-endian stereo, 4 bytes a frame, so fragsize asks the server for one block
    // (1024 bytes) at a time; the fields set to -1 leave the server's defaults.
    const pa_sample_spec format{PA_SAMPLE_S16LE, kRate, 2};
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<uint32_t>(-1);
    attr.tlength = static_cast<uint32_t>(-1);
    attr.prebuf = static_cast<uint32_t>(-1);
    attr.minreq = static_cast<uint32_t>(-1);
    attr.fragsize = kBlockFrames * 4;
    int error = 0;
    stream_ = pa_simple_new(nullptr, "quorvella-peers", PA_STREAM_RECORD, (sink + ".monitor").constData(), "monitor",
                            &format, nullptr, &attr, &error);
    if (!stream_) {
        *why = QString::fromUtf8(pa_strerror(error));
        return false;
    }
    reader_ = std::thread([this] { run(); });
    // Sleeps on the caller's thread while the reader thread is already filling levels_.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    return true;
}

void LiveTape::run()
{
    std::vector<int16_t> block(kBlockFrames * 2);
    while (!stop_) {
        int error = 0;
        // A failed read ends the thread quietly: stop_ stays false, and frames() simply stops
        // growing.
        if (pa_simple_read(stream_, block.data(), block.size() * sizeof(int16_t), &error) < 0) return;
        const int64_t now = NowUs();
        std::lock_guard<std::mutex> lock(mutex_);
        for (int i = 0; i < kBlockFrames; ++i)
            levels_.push_back(uint16_t(std::max(std::abs(int(block[2 * i])), std::abs(int(block[2 * i + 1])))));
        // Records the index one past the block's last frame, with the moment the read returned.
        arrivals_.emplace_back(first_ + int64_t(levels_.size()), now);
    }
}

int64_t LiveTape::frames() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return first_ + int64_t(levels_.size());
}

int64_t LiveTape::timeOfFrame(int64_t frame) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Finds the first block that ended after `frame`; if no block has yet, the moment is unknown
    // and -1 is returned.
    auto it = std::upper_bound(arrivals_.begin(), arrivals_.end(), frame,
                               [](int64_t f, const std::pair<int64_t, int64_t>& a) { return f < a.first; });
    if (it == arrivals_.end()) return -1;
    int64_t zero = it->second - it->first * 1000000 / kRate;
    // Each stamp minus its frames' duration bounds the moment of frame 0; the smallest within
    // kClockSpan wins. For example, 44100 frames arriving at 2 000 000 µs give 1 000 000, and
    // frame 22050 then maps to 1 500 000.
    for (; it != arrivals_.end() && it->first <= frame + kClockSpan; ++it)
        zero = std::min(zero, it->second - it->first * 1000000 / kRate);
    return zero + frame * 1000000 / kRate;
}

std::vector<uint16_t> LiveTape::levels(int64_t from, int64_t to) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    const int64_t end = first_ + int64_t(levels_.size());
    // Out-of-range bounds are clamped to what is kept, so a slice of forgotten or future frames
    // comes back empty or short.
    from = std::clamp(from, first_, end);
    to = std::clamp(to, from, end);
    return {levels_.begin() + (from - first_), levels_.begin() + (to - first_)};
}

void LiveTape::forget(int64_t frame)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // A frame before first_ drops nothing; one past the end drops every kept level and moves
    // first_ to the end.
    const int64_t n = std::clamp<int64_t>(frame - first_, 0, int64_t(levels_.size()));
    levels_.erase(levels_.begin(), levels_.begin() + n);
    first_ += n;
    // The clock of a kept frame needs the arrivals after it only.
    while (!arrivals_.empty() && arrivals_.front().first <= first_) arrivals_.pop_front();
}

} // namespace benchenv
