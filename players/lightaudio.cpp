#include "players/lightaudio.h"

#include "platform/sharedlibrary.h"

#include <QFile>
#include <QThread>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <mpg123.h>
#include <mutex>
#include <sndfile.h>

namespace players {

namespace {

// The decoders, loaded when the light path first opens a file.
#define QUORVELLA_SNDFILE_FUNCTIONS(X) \
    X(sf_close) \
    X(sf_get_string) \
    X(sf_open) \
    X(sf_readf_float) \
    X(sf_seek)
#define QUORVELLA_MPG123_FUNCTIONS(X) \
    X(mpg123_close) \
    X(mpg123_delete) \
    X(mpg123_format) \
    X(mpg123_format_none) \
    X(mpg123_framelength) \
    X(mpg123_getformat) \
    X(mpg123_id3) \
    X(mpg123_info) \
    X(mpg123_init) \
    X(mpg123_new) \
    X(mpg123_open) \
    X(mpg123_param) \
    X(mpg123_read) \
    X(mpg123_seek) \
    X(mpg123_spf)

struct SndFileApi {
    QUORVELLA_SNDFILE_FUNCTIONS(QUORVELLA_LIBRARY_SLOT)
};
struct Mpg123Api {
    QUORVELLA_MPG123_FUNCTIONS(QUORVELLA_LIBRARY_SLOT)
};

// Null when the library cannot be loaded: its files are then for libmpv.
const SndFileApi* SndFileLibrary()
{
    static const SndFileApi* const api = platform::LoadLibraryTable<SndFileApi>(
        "libsndfile.so.1", [](SndFileApi& t, auto resolve) { return QUORVELLA_SNDFILE_FUNCTIONS(QUORVELLA_LIBRARY_RESOLVE) true; });
    return api;
}
const Mpg123Api* Mpg123Library()
{
    static const Mpg123Api* const api = platform::LoadLibraryTable<Mpg123Api>(
        "libmpg123.so.0", [](Mpg123Api& t, auto resolve) { return QUORVELLA_MPG123_FUNCTIONS(QUORVELLA_LIBRARY_RESOLVE) true; });
    return api;
}
// Only inside a decoder, which its library's presence lets open.
const SndFileApi& SndFile() { return *SndFileLibrary(); }
const Mpg123Api& Mpg123() { return *Mpg123Library(); }

QString extensionOf(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot + 1).toLower();
}

} // namespace

// ------------------------------------------------------------------ decoders

// A file's samples as interleaved floats, `channels` (1 or 2) per frame.
class LightAudio::Decoder {
public:
    virtual ~Decoder() = default;
    // Up to `frames` frames into out; 0 at the end (or on a damaged part).
    virtual size_t read(float* out, size_t frames) = 0;
    virtual bool seek(int64_t frame) = 0;
    int rate = 0;
    int channels = 0;
};

namespace {

class SndFileDecoder final : public LightAudio::Decoder {
public:
    ~SndFileDecoder() override
    {
        if (file_) SndFile().sf_close(file_);
    }
    bool open(const QString& path, LightAudio::Info* info)
    {
        if (!SndFileLibrary()) return false;
        SF_INFO sf{};
        file_ = SndFile().sf_open(QFile::encodeName(path).constData(), SFM_READ, &sf);
        if (!file_ || sf.channels < 1 || sf.channels > 2 || sf.samplerate <= 0 || !sf.seekable) return false;
        rate = sf.samplerate;
        channels = sf.channels;
        info->rate = rate;
        info->channels = channels;
        info->length = sf.frames > 0 ? double(sf.frames) / rate : 0;
        switch (sf.format & SF_FORMAT_TYPEMASK) {
        case SF_FORMAT_WAV:
        case SF_FORMAT_WAVEX: info->format = QStringLiteral("wav"); break;
        case SF_FORMAT_FLAC: info->format = QStringLiteral("flac"); break;
        case SF_FORMAT_OGG: info->format = QStringLiteral("ogg"); break;
        default: return false;  // other containers stay with libmpv
        }
        int bits = 0;
        switch (sf.format & SF_FORMAT_SUBMASK) {
        case SF_FORMAT_PCM_U8: info->codec = QStringLiteral("pcm_u8"); bits = 8; break;
        case SF_FORMAT_PCM_16: info->codec = QStringLiteral("pcm_s16le"); bits = 16; break;
        case SF_FORMAT_PCM_24: info->codec = QStringLiteral("pcm_s24le"); bits = 24; break;
        case SF_FORMAT_PCM_32: info->codec = QStringLiteral("pcm_s32le"); bits = 32; break;
        case SF_FORMAT_FLOAT: info->codec = QStringLiteral("pcm_f32le"); bits = 32; break;
        case SF_FORMAT_DOUBLE: info->codec = QStringLiteral("pcm_f64le"); bits = 64; break;
        case SF_FORMAT_VORBIS: info->codec = QStringLiteral("vorbis"); break;
        case SF_FORMAT_OPUS: info->codec = QStringLiteral("opus"); break;
        default: info->codec = info->format; break;
        }
        if (info->codec == QLatin1String("flac") || info->format == QLatin1String("flac")) info->codec = QStringLiteral("flac");
        if (bits > 0) info->bitrate = int64_t(rate) * channels * bits;
        else if (info->length > 0) info->bitrate = int64_t(QFileInfo(path).size() * 8 / info->length);
        const struct {
            int id;
            const char* key;
        } tags[] = {{SF_STR_TITLE, "title"},     {SF_STR_ARTIST, "artist"},   {SF_STR_ALBUM, "album"},
                    {SF_STR_COMMENT, "comment"}, {SF_STR_COPYRIGHT, "copyright"}, {SF_STR_DATE, "date"},
                    {SF_STR_GENRE, "genre"},     {SF_STR_TRACKNUMBER, "track"}};
        for (const auto& t : tags)
            if (const char* v = SndFile().sf_get_string(file_, t.id); v && *v) info->metadata.insert(t.key, QString::fromUtf8(v));
        info->title = info->metadata.value(QStringLiteral("title")).toString();
        return true;
    }
    size_t read(float* out, size_t frames) override
    {
        const sf_count_t n = SndFile().sf_readf_float(file_, out, sf_count_t(frames));
        return n > 0 ? size_t(n) : 0;
    }
    bool seek(int64_t frame) override { return SndFile().sf_seek(file_, frame, SEEK_SET) >= 0; }

private:
    SNDFILE* file_ = nullptr;
};

class Mpg123Decoder final : public LightAudio::Decoder {
public:
    ~Mpg123Decoder() override
    {
        if (handle_) {
            Mpg123().mpg123_close(handle_);
            Mpg123().mpg123_delete(handle_);
        }
    }
    bool open(const QString& path, LightAudio::Info* info)
    {
        if (!Mpg123Library()) return false;
        static std::once_flag once;
        std::call_once(once, [] { Mpg123().mpg123_init(); });
        int err = 0;
        handle_ = Mpg123().mpg123_new(nullptr, &err);
        if (!handle_) return false;
        // Encoder delay and padding go, as libmpv's decoder drops them.
        Mpg123().mpg123_param(handle_, MPG123_FLAGS, MPG123_GAPLESS | MPG123_FORCE_FLOAT | MPG123_QUIET, 0);
        if (Mpg123().mpg123_open(handle_, QFile::encodeName(path).constData()) != MPG123_OK) return false;
        long r = 0;
        int ch = 0, enc = 0;
        if (Mpg123().mpg123_getformat(handle_, &r, &ch, &enc) != MPG123_OK || r <= 0 || ch < 1 || ch > 2) return false;
        Mpg123().mpg123_format_none(handle_);
        if (Mpg123().mpg123_format(handle_, r, ch, MPG123_ENC_FLOAT_32) != MPG123_OK) return false;
        rate = int(r);
        channels = ch;
        info->rate = rate;
        info->channels = ch;
        info->format = QStringLiteral("mp3");
        info->codec = QStringLiteral("mp3");
        // libmpv counts an MP3's length in whole frames, padding included.
        const off_t frames = Mpg123().mpg123_framelength(handle_);
        const int spf = Mpg123().mpg123_spf(handle_);
        if (frames > 0 && spf > 0) info->length = double(frames) * spf / rate;
        mpg123_frameinfo fi{};
        if (Mpg123().mpg123_info(handle_, &fi) == MPG123_OK && fi.bitrate > 0) info->bitrate = int64_t(fi.bitrate) * 1000;
        readTags(info);
        return true;
    }
    size_t read(float* out, size_t frames) override
    {
        const size_t frameBytes = sizeof(float) * size_t(channels);
        size_t total = 0;
        while (total < frames) {
            size_t done = 0;
            const int rc = Mpg123().mpg123_read(handle_, reinterpret_cast<unsigned char*>(out + total * size_t(channels)),
                                       (frames - total) * frameBytes, &done);
            total += done / frameBytes;
            if (rc == MPG123_NEW_FORMAT) continue;
            if (rc != MPG123_OK || done == 0) break;
        }
        return total;
    }
    bool seek(int64_t frame) override { return Mpg123().mpg123_seek(handle_, off_t(frame), SEEK_SET) >= 0; }

private:
    void readTags(LightAudio::Info* info)
    {
        mpg123_id3v1* v1 = nullptr;
        mpg123_id3v2* v2 = nullptr;
        if (Mpg123().mpg123_id3(handle_, &v1, &v2) != MPG123_OK) return;
        auto put = [info](const char* key, const QString& value) {
            const QString v = value.trimmed();
            if (!v.isEmpty() && !info->metadata.contains(key)) info->metadata.insert(key, v);
        };
        auto text = [](const mpg123_string* s) {
            return s && s->fill > 0 ? QString::fromUtf8(s->p, qsizetype(std::strlen(s->p))) : QString();
        };
        if (v2) {
            put("title", text(v2->title));
            put("artist", text(v2->artist));
            put("album", text(v2->album));
            put("date", text(v2->year));
            put("genre", text(v2->genre));
            put("comment", text(v2->comment));
            for (size_t i = 0; i < v2->texts; ++i)
                if (std::memcmp(v2->text[i].id, "TCOP", 4) == 0) put("copyright", text(&v2->text[i].text));
        }
        if (v1) {
            // Tags of the old kind are read as Latin-1, as libmpv reads them.
            auto field = [](const char* p, size_t n) { return QString::fromLatin1(p, qsizetype(strnlen(p, n))); };
            put("title", field(v1->title, sizeof v1->title));
            put("artist", field(v1->artist, sizeof v1->artist));
            put("album", field(v1->album, sizeof v1->album));
            put("date", field(v1->year, sizeof v1->year));
            put("comment", field(v1->comment, sizeof v1->comment - 2));
        }
        info->title = info->metadata.value(QStringLiteral("title")).toString();
    }

    mpg123_handle* handle_ = nullptr;
};

} // namespace

// ------------------------------------------------------------------ speed

// Another speed with the pitch kept: overlapping stretches of the input,
// each placed where it best continues the one before (within a search
// range), cross-faded over their overlap.
class LightAudio::Stretcher {
public:
    Stretcher(Decoder& decoder, double speed, int64_t media) : d_(decoder), speed_(speed), start_(media), pos_(double(media))
    {
        const int ms = decoder.rate / 1000;
        stride_ = 48 * ms;
        overlap_ = 12 * ms;
        search_ = 14 * ms;
        ch_ = size_t(decoder.channels);
    }
    // Up to `frames` frames into out; 0 when the input is through.
    size_t produce(float* out, size_t frames)
    {
        size_t n = 0;
        while (n < frames) {
            if (readyAt_ >= ready_.size() && !step()) break;
            const size_t take = std::min(frames - n, (ready_.size() - readyAt_) / ch_);
            std::copy_n(ready_.data() + readyAt_, take * ch_, out + n * ch_);
            readyAt_ += take * ch_;
            n += take;
        }
        return n;
    }
    // The media frame of the next frame produce() gives.
    double media() const { return readyMedia_ + double(readyAt_ / ch_) * speed_; }

private:
    // Frames of input buffered from frame `from` on, reading more as needed.
    bool have(int64_t from, size_t frames)
    {
        const int64_t lo = std::max<int64_t>(from, start_);
        while (!eof_ && start_ + int64_t(in_.size() / ch_) < lo + int64_t(frames)) {
            const size_t old = in_.size();
            in_.resize(old + 4096 * ch_);
            const size_t got = d_.read(in_.data() + old, 4096);
            in_.resize(old + got * ch_);
            if (got == 0) eof_ = true;
        }
        return start_ + int64_t(in_.size() / ch_) >= lo + int64_t(frames);
    }
    const float* at(int64_t frame) const { return in_.data() + size_t(frame - start_) * ch_; }
    bool step()
    {
        int64_t p = std::llround(pos_);
        const size_t need = size_t(stride_ + overlap_);
        if (!have(p + search_, need)) {
            // The rest as it is.
            const int64_t end = start_ + int64_t(in_.size() / ch_);
            if (p >= end) return false;
            readyMedia_ = double(p);
            ready_.assign(in_.begin() + qsizetype(size_t(p - start_) * ch_), in_.end());
            readyAt_ = 0;
            pos_ = double(end);
            return !ready_.empty();
        }
        int64_t best = p;
        if (!tail_.empty()) {
            double bestScore = -1e300;
            for (int64_t q = std::max(start_, p - search_); q <= p + search_; ++q) {
                const float* x = at(q);
                double score = 0;
                for (size_t i = 0; i < size_t(overlap_); ++i)
                    for (size_t c = 0; c < ch_; ++c) score += double(tail_[i * ch_ + c]) * x[i * ch_ + c];
                if (score > bestScore) {
                    bestScore = score;
                    best = q;
                }
            }
        }
        const float* x = at(best);
        ready_.assign(size_t(stride_) * ch_, 0.0f);
        readyAt_ = 0;
        readyMedia_ = double(p);
        for (size_t i = 0; i < size_t(stride_); ++i) {
            const float w = i < size_t(overlap_) && !tail_.empty() ? float(i) / float(overlap_) : 1.0f;
            for (size_t c = 0; c < ch_; ++c) {
                const float prev = i < size_t(overlap_) && !tail_.empty() ? tail_[i * ch_ + c] : 0.0f;
                ready_[i * ch_ + c] = prev * (1 - w) + x[i * ch_ + c] * w;
            }
        }
        tail_.assign(x + size_t(stride_) * ch_, x + size_t(stride_ + overlap_) * ch_);
        pos_ += stride_ * speed_;
        // Input before what the next step may look at goes.
        const int64_t keep = std::llround(pos_) - search_;
        if (keep > start_) {
            const size_t drop = std::min(in_.size(), size_t(keep - start_) * ch_);
            in_.erase(in_.begin(), in_.begin() + qsizetype(drop));
            start_ += int64_t(drop / ch_);
        }
        return true;
    }

    Decoder& d_;
    double speed_;
    size_t ch_ = 2;
    int64_t stride_ = 0, overlap_ = 0, search_ = 0;
    std::vector<float> in_;  // input from frame start_ on
    int64_t start_;
    double pos_;             // where the next stretch is taken from, nominally
    bool eof_ = false;
    std::vector<float> tail_;   // what follows the last stretch, to fade from
    std::vector<float> ready_;  // output not given out yet
    size_t readyAt_ = 0;
    double readyMedia_ = 0;
};

// ------------------------------------------------------------------ the player

LightAudio::LightAudio()
    : output_([this](float* out, size_t frames, int64_t at) { return fill(out, frames, at); })
{
}

LightAudio::~LightAudio() { close(); }

bool LightAudio::Takes(const QString& path)
{
    static const QStringList kinds = {"mp3", "wav", "ogg", "oga", "flac", "opus"};
    return kinds.contains(extensionOf(path));
}

bool LightAudio::open(const QString& path, bool paused)
{
    Info info;
    std::unique_ptr<Decoder> decoder;
    if (extensionOf(path) == QLatin1String("mp3")) {
        auto d = std::make_unique<Mpg123Decoder>();
        if (d->open(path, &info)) decoder = std::move(d);
    } else {
        auto d = std::make_unique<SndFileDecoder>();
        if (d->open(path, &info)) decoder = std::move(d);
    }
    if (!decoder) {
        close();
        return false;
    }
    bool ok = false;
    output_.Locked([&] {
        // After a clip played to its end the next one follows its last
        // sample, whatever of it the stream still holds; else it starts now.
        const bool follow = decoder_ && tailEnd_ >= 0 && output_.WrittenFrame() == tailEnd_;
        tailEnd_ = -1;
        held_ = false;
        decoder_ = std::move(decoder);
        stretcher_.reset();
        marks_.clear();
        markWanted_ = true;
        mediaFrame_ = 0;
        endAt_ = -1;
        // Never a mono stream: the channel balance needs a left and a right.
        ok = output_.Open(info.rate, 2, QStringLiteral("audio stream"), paused);
        if (ok && !follow) output_.Restart();
    });
    if (!ok) {
        close();
        return false;
    }
    info_ = info;
    output_.Feed();
    return true;
}

void LightAudio::close()
{
    // The last samples of a clip played to its end are heard before the
    // stream goes (the sink holds a few milliseconds of them).
    int64_t unheard = 0;
    output_.Locked([&] {
        if (decoder_ && tailEnd_ >= 0 && output_.WrittenFrame() == tailEnd_)
            unheard = std::max<int64_t>(0, tailEnd_ - output_.HeardFrame()) * 1000 / decoder_->rate;
    });
    if (unheard > 0 && !output_.Failed()) QThread::msleep(std::min<unsigned long>(unheard, 100));
    output_.Close();
    output_.Locked([&] {
        decoder_.reset();
        stretcher_.reset();
        marks_.clear();
        endAt_ = tailEnd_ = -1;
        held_ = false;
    });
    info_ = Info();
}

void LightAudio::setPaused(bool paused)
{
    bool tail = false;
    output_.Locked([&] {
        // Its last samples in the sink play out: held by writing nothing more.
        tail = paused && tailEnd_ >= 0;
        held_ = tail;
    });
    if (!tail) output_.SetPaused(paused);
    if (!paused) output_.Feed();
}

void LightAudio::seek(double seconds)
{
    output_.Locked([&] {
        if (!decoder_) return;
        const int64_t frame = std::max<int64_t>(0, std::llround(seconds * decoder_->rate));
        decoder_->seek(frame);
        mediaFrame_ = frame;
        stretcher_.reset();
        marks_.clear();
        markWanted_ = true;
        // Decoded to its end: the last samples play out (the stream holds
        // little), and what follows comes after them.
        if (tailEnd_ < 0) output_.Restart();
        endAt_ = -1;
    });
    output_.Feed();
}

double LightAudio::position() const
{
    double seconds = 0;
    const int64_t heard = output_.HeardFrame();
    output_.Locked([&] {
        if (!decoder_ || marks_.empty()) {
            seconds = decoder_ ? double(mediaFrame_) / decoder_->rate : 0;
            return;
        }
        const int64_t h = endAt_ >= 0 ? std::min(heard, endAt_) : heard;
        auto m = std::upper_bound(marks_.begin(), marks_.end(), h, [](int64_t v, const Mark& k) { return v < k.at; });
        if (m == marks_.begin()) {
            seconds = marks_.front().media / decoder_->rate;
            return;
        }
        --m;
        seconds = (m->media + double(h - m->at) * m->speed) / decoder_->rate;
    });
    return std::max(0.0, seconds);
}

double LightAudio::untilEnd() const
{
    int64_t end = -1;
    int rate = 0;
    output_.Locked([&] {
        end = endAt_;
        rate = decoder_ ? decoder_->rate : 0;
    });
    if (end < 0 || rate <= 0) return -1;
    return std::max<int64_t>(0, end - output_.ReadFrame()) / double(rate);
}

bool LightAudio::failed() const { return output_.Failed(); }

void LightAudio::setLevels(double volume, bool mute, double left, double right)
{
    // libmpv's volume scale is cubic.
    const double g = mute ? 0.0 : std::pow(std::clamp(volume, 0.0, 130.0) / 100.0, 3.0);
    output_.Locked([&] {
        gain_ = g;
        left_ = left;
        right_ = right;
    });
}

void LightAudio::setSpeed(double speed)
{
    output_.Locked([&] {
        if (speed == speed_) return;
        speed_ = speed;
        // From the next sample produced on; what the stream holds plays as it is.
        if (stretcher_) mediaFrame_ = std::llround(stretcher_->media());
        stretcher_.reset();
        markWanted_ = true;
    });
}

void LightAudio::setLoop(bool on)
{
    output_.Locked([&] { loop_ = on; });
    if (on) output_.Feed();
}

bool LightAudio::loops() const
{
    bool on = false;
    output_.Locked([&] { on = loop_; });
    return on;
}

size_t LightAudio::produce(float* out, size_t frames)
{
    Decoder& d = *decoder_;
    if (speed_ == 1.0) {
        const size_t got = d.read(out, frames);
        mediaFrame_ += int64_t(got);
        return got;
    }
    if (!stretcher_) stretcher_ = std::make_unique<Stretcher>(d, speed_, mediaFrame_);
    return stretcher_->produce(out, frames);
}

size_t LightAudio::fill(float* out, size_t frames, int64_t at)
{
    if (!decoder_ || endAt_ >= 0 || held_) return 0;
    const size_t ch = size_t(decoder_->channels);
    scratch_.resize(frames * ch);
    size_t n = 0;
    bool looped = false;
    while (n < frames) {
        const double media = stretcher_ ? stretcher_->media() : double(mediaFrame_);
        if (markWanted_ || speed_ != 1.0) {
            marks_.push_back({at + int64_t(n), media, speed_});
            markWanted_ = false;
        }
        const size_t got = produce(scratch_.data() + n * ch, frames - n);
        if (got > 0) {
            n += got;
            continue;
        }
        if (loop_ && !looped && decoder_->seek(0)) {
            looped = true;  // an empty file does not loop forever
            mediaFrame_ = 0;
            stretcher_.reset();
            markWanted_ = true;
            continue;
        }
        endAt_ = tailEnd_ = at + int64_t(n);
        break;
    }
    if (n > 0 && endAt_ < 0) tailEnd_ = -1;  // more follows what was the end
    // Old marks go: what the stream holds needs only the last few.
    while (marks_.size() > 64) marks_.erase(marks_.begin());
    // Into the stream's two channels, at the player's level and balance.
    const float l = float(gain_ * left_), r = float(gain_ * right_);
    for (size_t i = 0; i < n; ++i) {
        const float a = scratch_[i * ch];
        const float b = ch > 1 ? scratch_[i * ch + 1] : a;
        out[2 * i] = a * l;
        out[2 * i + 1] = b * r;
    }
    return n;
}

QVariant LightAudio::property(const QString& name, bool* known) const
{
    *known = true;
    const Info& i = info_;
    if (name == QLatin1String("file-format")) return i.format;
    if (name == QLatin1String("audio-codec-name")) return i.codec;
    if (name == QLatin1String("audio-params/samplerate")) return qlonglong(i.rate);
    if (name == QLatin1String("audio-params/channel-count")) return qlonglong(i.channels);
    if (name == QLatin1String("audio-bitrate")) return i.bitrate > 0 ? QVariant(double(i.bitrate)) : QVariant();
    if (name == QLatin1String("duration")) return i.length;
    if (name == QLatin1String("time-pos")) return position();
    if (name == QLatin1String("loop-file")) return loops() ? QStringLiteral("inf") : QStringLiteral("no");
    if (name == QLatin1String("current-ao")) return QStringLiteral("pulse");
    if (name == QLatin1String("playlist-pos")) return qlonglong(0);
    if (name == QLatin1String("playlist-count")) return qlonglong(1);
    // No picture, no cache.
    static const QStringList none = {"video-format", "video-bitrate", "estimated-vf-fps", "frame-drop-count",
                                     "decoder-frame-drop-count", "demuxer-cache-duration", "current-vo"};
    if (none.contains(name)) return {};
    *known = false;
    return {};
}

} // namespace players
