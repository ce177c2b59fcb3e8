/*
 * Records a PulseAudio sink's monitor source through a threaded mainloop. onData runs on the
 * mainloop's thread, appending interleaved stereo 16-bit samples and a (frames so far, arrival ms)
 * mark per callback. The test thread's queries read these under the same mutex. The analysis
 * helpers take frame ranges: stats gives RMS, peak and a zero-crossing frequency, toneLevel gives
 * a single-frequency amplitude, and toneSpan and toneMs find where a tone is present.
 */
#include "tests/support/sinkrecorder.h"

#include <QCoreApplication>
#include <QThread>
#include <pulse/error.h>
#include <pulse/pulseaudio.h>

#include <chrono>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace testenv {

namespace {
// Wakes start(), which waits in pa_threaded_mainloop_wait for state changes.
void signalLoop(void* loop) { pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0); }
} // namespace

SinkRecorder::~SinkRecorder() { stop(); }

int64_t SinkRecorder::NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool SinkRecorder::start(const QString& sinkName, int blockMs)
{
    // Ends any previous recording, so frames count from zero again.
    stop();
    QString sink = sinkName.isEmpty() ? qEnvironmentVariable("QUORVELLA_TEST_SINK") : sinkName;
    if (sink.isEmpty()) {
        error_ = QStringLiteral("no test sink");
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        samples_.clear();
        marks_.clear();
        pending_.clear();
    }
    loop_ = pa_threaded_mainloop_new();
    context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "quorvella-tests");
    pa_context_set_state_callback(context_, [](pa_context*, void* l) { signalLoop(l); }, loop_);
    // The loop is locked before it starts, so state callbacks cannot signal before start() is
    // waiting; the wait releases the lock.
    pa_threaded_mainloop_lock(loop_);
    pa_threaded_mainloop_start(loop_);
    bool ok = pa_context_connect(context_, nullptr, PA_CONTEXT_NOFLAGS, nullptr) >= 0;
    while (ok) {
        const pa_context_state_t st = pa_context_get_state(context_);
        if (st == PA_CONTEXT_READY) break;
        if (!PA_CONTEXT_IS_GOOD(st)) ok = false;
        else pa_threaded_mainloop_wait(loop_);
    }
    if (ok) {
        pa_sample_spec format{};
        format.format = PA_SAMPLE_S16LE;
        format.rate = kRate;
        format.channels = 2;
        pa_buffer_attr attr{};
        attr.maxlength = static_cast<uint32_t>(-1);
        attr.tlength = static_cast<uint32_t>(-1);
        attr.prebuf = static_cast<uint32_t>(-1);
        attr.minreq = static_cast<uint32_t>(-1);
        // Bytes per block are frames per block times 4 (two channels of two bytes); kRate *
        // blockMs / 1000 is computed first in integers.
        attr.fragsize = uint32_t(kRate * blockMs / 1000 * 4);
        stream_ = pa_stream_new(context_, "monitor", &format, nullptr);
        pa_stream_set_state_callback(stream_, [](pa_stream*, void* l) { signalLoop(l); }, loop_);
        pa_stream_set_read_callback(stream_, [](pa_stream* s, size_t, void* self) { static_cast<SinkRecorder*>(self)->onData(s); }, this);
        const QByteArray device = (sink + QStringLiteral(".monitor")).toUtf8();
        ok = pa_stream_connect_record(stream_, device.constData(), &attr, PA_STREAM_ADJUST_LATENCY) >= 0;
        while (ok) {
            const pa_stream_state_t st = pa_stream_get_state(stream_);
            if (st == PA_STREAM_READY) break;
            if (!PA_STREAM_IS_GOOD(st)) ok = false;
            else pa_threaded_mainloop_wait(loop_);
        }
    }
    // The error text is taken before stop(), which releases the context; stop() relocks, so it is
    // called after the unlock.
    if (!ok) error_ = QString::fromUtf8(pa_strerror(pa_context_errno(context_)));
    pa_threaded_mainloop_unlock(loop_);
    if (!ok) stop();
    return ok;
}

void SinkRecorder::onData(pa_stream* s)
{
    // Timestamped before taking the lock, so the mark is this batch's arrival time.
    const int64_t now = NowMs();
    std::lock_guard<std::mutex> lock(mutex_);
    while (pa_stream_readable_size(s) > 0) {
        const void* data = nullptr;
        size_t n = 0;
        if (pa_stream_peek(s, &data, &n) < 0 || n == 0) break;
        const auto* bytes = static_cast<const uint8_t*>(data);
        // A null pointer with a non-zero size is a hole in the stream and is filled with zeros.
        if (bytes) pending_.insert(pending_.end(), bytes, bytes + n);
        else pending_.insert(pending_.end(), n, 0);  // a hole: silence
        pa_stream_drop(s);
    }
    // Only whole frames (4 bytes) are decoded, as little-endian pairs; a trailing partial frame
    // waits in pending_ for the next call.
    const size_t whole = pending_.size() / 4 * 4;
    for (size_t i = 0; i < whole; i += 2) samples_.push_back(int16_t(pending_[i] | (pending_[i + 1] << 8)));
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(whole));
    // The last frame of each batch is taken to have arrived at `now`.
    marks_.emplace_back(static_cast<int64_t>(samples_.size() / 2), now);
}

void SinkRecorder::stop()
{
    if (!loop_) return;
    pa_threaded_mainloop_lock(loop_);
    if (stream_) {
        // The read callback is cleared first so onData cannot run on a stream being torn down.
        pa_stream_set_read_callback(stream_, nullptr, nullptr);
        pa_stream_disconnect(stream_);
        pa_stream_unref(stream_);
        stream_ = nullptr;
    }
    if (context_) {
        pa_context_disconnect(context_);
        pa_context_unref(context_);
        context_ = nullptr;
    }
    pa_threaded_mainloop_unlock(loop_);
    pa_threaded_mainloop_stop(loop_);
    pa_threaded_mainloop_free(loop_);
    loop_ = nullptr;
}

int64_t SinkRecorder::frames() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int64_t>(samples_.size() / 2);
}

int64_t SinkRecorder::timeOfFrame(int64_t frame) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& [count, ms] : marks_)
        if (count > frame) return ms - (count - 1 - frame) * 1000 / kRate;
    return marks_.empty() ? 0 : marks_.back().second;
}

int64_t SinkRecorder::frameAt(int64_t ms) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    int64_t prev = 0;
    for (const auto& [count, at] : marks_) {
        // Gives the frames that arrived before `ms`, or 0 if the first mark is at or after it.
        if (at >= ms) return prev;
        prev = count;
    }
    return prev;
}

std::vector<float> SinkRecorder::channelSlice(int channel, int64_t from, int64_t to) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    const int64_t n = static_cast<int64_t>(samples_.size() / 2);
    // The range is clipped to recorded frames; channel 0 and 1 are interleaved, and values are
    // scaled into [-1, 1).
    from = std::clamp<int64_t>(from, 0, n);
    to = std::clamp<int64_t>(to, from, n);
    std::vector<float> out;
    out.reserve(static_cast<size_t>(to - from));
    for (int64_t i = from; i < to; ++i) out.push_back(samples_[static_cast<size_t>(i * 2 + channel)] / 32768.0f);
    return out;
}

ChannelStats SinkRecorder::stats(int channel, int64_t from, int64_t to) const
{
    const std::vector<float> x = channelSlice(channel, from, to);
    ChannelStats st;
    if (x.empty()) return st;
    double sum = 0;
    for (float v : x) {
        sum += double(v) * v;
        st.peak = std::max(st.peak, double(std::fabs(v)));
    }
    st.rms = std::sqrt(sum / x.size());
    // Below this RMS no frequency is estimated.
    if (st.rms < 1e-3) return st;
    // Zero crossings with a little hysteresis, counted in 50 ms blocks from
    // the first to the last crossing of each block; the median of the
    // blocks that carry sound, so a dropout does not skew the result.
    const float h = static_cast<float>(st.rms * 0.1);
    const size_t block = kRate / 20;
    std::vector<double> estimates;
    for (size_t b = 0; b + block <= x.size(); b += block) {
        double sum2 = 0;
        for (size_t i = b; i < b + block; ++i) sum2 += double(x[i]) * x[i];
        if (std::sqrt(sum2 / block) < st.rms * 0.5) continue;
        int sign = 0;
        int64_t first = -1, last = -1, crossings = 0;
        for (size_t i = b; i < b + block; ++i) {
            // Samples within 10% of the RMS around zero are ignored, so noise near zero adds no
            // crossings.
            const int sg = x[i] > h ? 1 : (x[i] < -h ? -1 : 0);
            if (sg == 0) continue;
            if (sign != 0 && sg != sign) {
                if (first < 0) first = static_cast<int64_t>(i);
                last = static_cast<int64_t>(i);
                ++crossings;
            }
            sign = sg;
        }
        // (crossings - 1) half periods lie between the first and last crossing, e.g. a 440 Hz tone
        // with 43 of them over 43/880 s gives 43 / 2 / (43/880) = 440.
        if (crossings >= 3 && last > first) estimates.push_back((crossings - 1) / 2.0 / (double(last - first) / kRate));
    }
    if (!estimates.empty()) {
        // The middle element after nth_element; with an even count it is the upper of the two
        // middle values.
        std::nth_element(estimates.begin(), estimates.begin() + estimates.size() / 2, estimates.end());
        st.frequency = estimates[estimates.size() / 2];
    }
    return st;
}

double SinkRecorder::toneLevel(int channel, double hz, int64_t from, int64_t to) const
{
    const std::vector<float> x = channelSlice(channel, from, to);
    if (x.empty()) return 0;
    // Goertzel filter at `hz`; 2·sqrt(power)/N is the amplitude of that component, about 1 for a
    // full-scale sine filling the window.
    const double w = 2 * std::numbers::pi * hz / kRate;
    const double c = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (float v : x) {
        const double s0 = v + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - c * s1 * s2;
    return 2 * std::sqrt(std::max(0.0, power)) / x.size();
}

ChannelStats SinkRecorder::lastStats(int channel, int ms) const
{
    const int64_t n = frames();
    // Fewer frames than asked for clamp `from` to 0, so the whole recording is used.
    return stats(channel, n - int64_t(ms) * kRate / 1000, n);
}

double SinkRecorder::lastToneLevel(int channel, double hz, int ms) const
{
    const int64_t n = frames();
    return toneLevel(channel, hz, n - int64_t(ms) * kRate / 1000, n);
}

int64_t SinkRecorder::waitForSound(double rms, int windowMs, int timeoutMs) const
{
    const int64_t end = NowMs() + timeoutMs;
    while (NowMs() < end) {
        // Either channel counts; processing events keeps Qt code on the test thread running while
        // polling.
        if (lastStats(0, windowMs).rms >= rms || lastStats(1, windowMs).rms >= rms) return NowMs();
        if (QCoreApplication::instance()) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        QThread::msleep(5);
    }
    return -1;
}

ToneSpan SinkRecorder::toneSpan(int channel, double hz, int64_t from, double level) const
{
    // A stretch counts when the one half a window on carries the tone too:
    // the click of a cut-off sound is short and spread over all frequencies.
    constexpr int64_t window = kRate / 200;
    // The windows are 5 ms long and overlap by half; frames() is reread each pass, so the scan
    // covers audio that arrives meanwhile.
    constexpr int64_t step = window / 2;
    ToneSpan s;
    bool before = false;
    for (int64_t f = from; f + window <= frames(); f += step) {
        const bool here = toneLevel(channel, hz, f, f + window) >= level;
        if (here && before) {
            // The span starts at the earlier of the two windows that carry the tone.
            if (s.first < 0) s.first = f - step;
            s.last = f + window;
        }
        before = here;
    }
    return s;
}

double SinkRecorder::toneMs(int channel, double hz, int64_t from, double level) const
{
    constexpr int64_t window = kRate / 200;
    int64_t carrying = 0;
    // Counts non-overlapping 5 ms windows that carry the tone, so gaps inside the sound are left
    // out.
    for (int64_t f = from; f + window <= frames(); f += window) carrying += toneLevel(channel, hz, f, f + window) >= level;
    return FramesToMs(carrying * window);
}

} // namespace testenv
