#include "tests/support/sinkrecorder.h"

#include <QCoreApplication>
#include <QThread>
#include <pulse/error.h>
#include <pulse/simple.h>

#include <chrono>
#include <cmath>
#include <numbers>

namespace testenv {

namespace {
constexpr int kBlockFrames = SinkRecorder::kRate / 100;  // 10 ms
}

SinkRecorder::~SinkRecorder() { stop(); }

int64_t SinkRecorder::NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool SinkRecorder::start(const QString& sinkName)
{
    stop();
    QString sink = sinkName.isEmpty() ? qEnvironmentVariable("QUORVELLA_TEST_SINK") : sinkName;
    if (sink.isEmpty()) {
        error_ = QStringLiteral("no test sink");
        return false;
    }
    const QByteArray device = (sink + QStringLiteral(".monitor")).toUtf8();
    pa_sample_spec spec{};
    spec.format = PA_SAMPLE_S16LE;
    spec.rate = kRate;
    spec.channels = 2;
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<uint32_t>(-1);
    attr.tlength = static_cast<uint32_t>(-1);
    attr.prebuf = static_cast<uint32_t>(-1);
    attr.minreq = static_cast<uint32_t>(-1);
    attr.fragsize = kBlockFrames * 4;
    int err = 0;
    pa_simple* s = pa_simple_new(nullptr, "quorvella-tests", PA_STREAM_RECORD, device.constData(), "monitor", &spec,
                                 nullptr, &attr, &err);
    if (!s) {
        error_ = QString::fromUtf8(pa_strerror(err));
        return false;
    }
    stream_ = s;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        samples_.clear();
        marks_.clear();
    }
    stop_ = false;
    thread_ = std::thread([this] { run(); });
    return true;
}

void SinkRecorder::stop()
{
    if (thread_.joinable()) {
        stop_ = true;
        thread_.join();
    }
    if (stream_) {
        pa_simple_free(static_cast<pa_simple*>(stream_));
        stream_ = nullptr;
    }
}

void SinkRecorder::run()
{
    std::vector<int16_t> block(kBlockFrames * 2);
    auto* s = static_cast<pa_simple*>(stream_);
    while (!stop_) {
        int err = 0;
        if (pa_simple_read(s, block.data(), block.size() * sizeof(int16_t), &err) < 0) break;
        const int64_t now = NowMs();
        std::lock_guard<std::mutex> lock(mutex_);
        samples_.insert(samples_.end(), block.begin(), block.end());
        marks_.emplace_back(static_cast<int64_t>(samples_.size() / 2), now);
    }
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
        if (at >= ms) return prev;
        prev = count;
    }
    return prev;
}

std::vector<float> SinkRecorder::channelSlice(int channel, int64_t from, int64_t to) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    const int64_t n = static_cast<int64_t>(samples_.size() / 2);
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
    if (st.rms < 1e-3) return st;
    // Zero crossings with a little hysteresis, counted from the first to the
    // last crossing so partial periods at the edges do not skew the result.
    const float h = static_cast<float>(st.rms * 0.1);
    int sign = 0;
    int64_t first = -1, last = -1, crossings = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        const int s = x[i] > h ? 1 : (x[i] < -h ? -1 : 0);
        if (s == 0) continue;
        if (sign != 0 && s != sign) {
            if (first < 0) first = static_cast<int64_t>(i);
            last = static_cast<int64_t>(i);
            ++crossings;
        }
        sign = s;
    }
    if (crossings >= 2 && last > first)
        st.frequency = (crossings - 1) / 2.0 / (double(last - first) / kRate);
    return st;
}

double SinkRecorder::toneLevel(int channel, double hz, int64_t from, int64_t to) const
{
    const std::vector<float> x = channelSlice(channel, from, to);
    if (x.empty()) return 0;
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
        if (lastStats(0, windowMs).rms >= rms || lastStats(1, windowMs).rms >= rms) return NowMs();
        if (QCoreApplication::instance()) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        QThread::msleep(5);
    }
    return -1;
}

} // namespace testenv
