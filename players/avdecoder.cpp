#include "players/avdecoder.h"

#include "platform/sharedlibrary.h"

#include <QFile>
#include <algorithm>
#include <cmath>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/log.h>
}

namespace players {

namespace {

// ------------------------------------------------------------------ the libraries

#define QUORVELLA_AVUTIL_FUNCTIONS(X) \
    X(av_dict_free) \
    X(av_dict_get) \
    X(av_dict_set) \
    X(av_frame_alloc) \
    X(av_frame_free) \
    X(av_log_set_level)
#define QUORVELLA_AVCODEC_FUNCTIONS(X) \
    X(av_packet_alloc) \
    X(av_packet_free) \
    X(av_packet_unref) \
    X(avcodec_alloc_context3) \
    X(avcodec_find_decoder) \
    X(avcodec_flush_buffers) \
    X(avcodec_free_context) \
    X(avcodec_get_name) \
    X(avcodec_open2) \
    X(avcodec_parameters_to_context) \
    X(avcodec_receive_frame) \
    X(avcodec_send_packet)
#define QUORVELLA_AVFORMAT_FUNCTIONS(X) \
    X(av_find_input_format) \
    X(av_read_frame) \
    X(av_seek_frame) \
    X(avformat_close_input) \
    X(avformat_find_stream_info) \
    X(avformat_open_input)

struct AvUtilApi {
    QUORVELLA_AVUTIL_FUNCTIONS(QUORVELLA_LIBRARY_SLOT)
};
struct AvCodecApi {
    QUORVELLA_AVCODEC_FUNCTIONS(QUORVELLA_LIBRARY_SLOT)
};
struct AvFormatApi {
    QUORVELLA_AVFORMAT_FUNCTIONS(QUORVELLA_LIBRARY_SLOT)
};
struct AvApi {
    const AvUtilApi* util;
    const AvCodecApi* codec;
    const AvFormatApi* format;
};

// The versions the headers describe: their structures are read directly.
constexpr const char kAvUtil[] = "libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR);
constexpr const char kAvCodec[] = "libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR);
constexpr const char kAvFormat[] = "libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR);

// Null when one of them cannot be loaded: the files are then for libmpv.
const AvApi* AvLibraries()
{
    static const AvApi* const api = []() -> const AvApi* {
        const auto* util = platform::LoadLibraryTable<AvUtilApi>(
            kAvUtil, [](AvUtilApi& t, auto resolve) { return QUORVELLA_AVUTIL_FUNCTIONS(QUORVELLA_LIBRARY_RESOLVE) true; });
        const auto* codec = !util ? nullptr : platform::LoadLibraryTable<AvCodecApi>(kAvCodec, [](AvCodecApi& t, auto resolve) {
            return QUORVELLA_AVCODEC_FUNCTIONS(QUORVELLA_LIBRARY_RESOLVE) true;
        });
        const auto* format = !codec ? nullptr : platform::LoadLibraryTable<AvFormatApi>(kAvFormat, [](AvFormatApi& t, auto resolve) {
            return QUORVELLA_AVFORMAT_FUNCTIONS(QUORVELLA_LIBRARY_RESOLVE) true;
        });
        if (!format) return nullptr;
        // Damaged files are met quietly, as the other decoders meet them.
        // (libmpv, loaded later, takes the messages through a callback of
        // its own, which this level does not limit.)
        util->av_log_set_level(AV_LOG_QUIET);
        return new AvApi{util, codec, format};
    }();
    return api;
}
// Only inside a decoder, which the libraries' presence lets open.
const AvUtilApi& Util() { return *AvLibraries()->util; }
const AvCodecApi& Codec() { return *AvLibraries()->codec; }
const AvFormatApi& Format() { return *AvLibraries()->format; }

// ------------------------------------------------------------------ what a file holds

enum class Container { None, Asf, Mp4 };

QByteArray BytesAt(QFile& f, qint64 at, qint64 n) { return at >= 0 && f.seek(at) ? f.read(n) : QByteArray(); }

uint64_t LittleEndian64(const QByteArray& b, qsizetype at)
{
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = v << 8 | uchar(b[at + i]);
    return v;
}
uint64_t BigEndian(const QByteArray& b, qsizetype at, int bytes)
{
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v = v << 8 | uchar(b[at + i]);
    return v;
}

// ASF objects are known by GUIDs, as their bytes stand in the file.
using Guid = char[17];
constexpr Guid kAsfHeader = "\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C";
constexpr Guid kAsfStreamProperties = "\x91\x07\xDC\xB7\xB7\xA9\xCF\x11\x8E\xE6\x00\xC0\x0C\x20\x53\x65";
constexpr Guid kAsfAudioMedia = "\x40\x9E\x69\xF8\x4D\x5B\xCF\x11\xA8\xFD\x00\x80\x5F\x5C\x44\x2B";
constexpr Guid kAsfCommandMedia = "\xC0\xCF\xDA\x59\xE6\x59\xD0\x11\xA3\xAC\x00\xA0\xC9\x03\x48\xF6";
QByteArrayView View(const Guid& g) { return QByteArrayView(g, 16); }

// A header larger than this (a cover picture is kept in it) is left to libmpv.
constexpr qint64 kMaxAsfHeader = 16 << 20;

// An ASF file whose header declares one sound stream and no other but
// script commands: its streams' properties, including those the header's
// extension holds.
bool AsfSoundOnly(QFile& f)
{
    const QByteArray fixed = BytesAt(f, 0, 30);
    if (fixed.size() < 30 || !fixed.startsWith(View(kAsfHeader))) return false;
    const uint64_t size = LittleEndian64(fixed, 16);
    if (size < 30 || size > uint64_t(std::min(f.size(), kMaxAsfHeader))) return false;
    const QByteArray header = BytesAt(f, 0, qint64(size));
    int sound = 0, other = 0;
    for (qsizetype at = header.indexOf(View(kAsfStreamProperties), 30); at >= 0 && at + 40 <= header.size();
         at = header.indexOf(View(kAsfStreamProperties), at + 16)) {
        const QByteArrayView type(header.constData() + at + 24, 16);
        if (type == View(kAsfAudioMedia)) ++sound;
        else if (type != View(kAsfCommandMedia)) ++other;
    }
    return sound == 1 && other == 0;
}

// An MP4 box: its type, and where its contents start and it ends.
struct Box {
    QByteArray type;
    qint64 body = 0;
    qint64 end = 0;
};

// The box at `at`, which must end by `end`.
bool BoxAt(QFile& f, qint64 at, qint64 end, Box* box)
{
    const QByteArray h = BytesAt(f, at, 16);
    if (h.size() < 8) return false;
    uint64_t size = BigEndian(h, 0, 4);
    qint64 header = 8;
    if (size == 1) {
        if (h.size() < 16) return false;
        size = BigEndian(h, 8, 8);
        header = 16;
    } else if (size == 0) {
        size = uint64_t(end - at);  // to the end
    }
    if (size < uint64_t(header) || size > uint64_t(end - at)) return false;
    box->type = h.mid(4, 4);
    box->body = at + header;
    box->end = at + qint64(size);
    return true;
}

// Calls `each` for the boxes between `from` and `to` while it returns true
// and `budget` (boxes read, shared by a whole walk) lasts.
template <class Each>
void ForEachBox(QFile& f, qint64 from, qint64 to, int& budget, Each each)
{
    Box box;
    while (budget > 0 && from < to && BoxAt(f, from, to, &box)) {
        --budget;
        if (!each(box)) return;
        from = box.end;
    }
}

// The handler of each of an MP4 file's tracks, from its movie box (where
// the file may hold it: before or after the samples).
QList<QByteArray> Mp4TrackHandlers(QFile& f)
{
    QList<QByteArray> handlers;
    const qint64 size = f.size();
    Box first;
    if (!BoxAt(f, 0, size, &first) || first.type != "ftyp") return handlers;
    // A file of tracks and boxes by the thousand is not read for long.
    int budget = 10000;
    auto inside = [&](const Box& b, const char* type, auto then) {
        ForEachBox(f, b.body, b.end, budget, [&](const Box& child) {
            if (child.type == type) then(child);
            return true;
        });
    };
    ForEachBox(f, 0, size, budget, [&](const Box& top) {
        if (top.type != "moov") return true;
        inside(top, "trak", [&](const Box& trak) {
            inside(trak, "mdia", [&](const Box& mdia) {
                // Version and flags, a reserved word, then the handler's type.
                inside(mdia, "hdlr", [&](const Box& hdlr) { handlers << BytesAt(f, hdlr.body + 8, 4); });
            });
        });
        return false;
    });
    return handlers;
}

// An MP4 file of one sound track and no picture track; tracks of text
// (chapters) or time codes may be beside it.
bool Mp4SoundOnly(QFile& f)
{
    const QList<QByteArray> handlers = Mp4TrackHandlers(f);
    return handlers.count("soun") == 1 && !handlers.contains("vide") && !handlers.contains("pict");
}

Container ContainerOf(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return Container::None;
    if (AsfSoundOnly(f)) return Container::Asf;
    if (Mp4SoundOnly(f)) return Container::Mp4;
    return Container::None;
}

// The codecs the light path plays, in their containers.
bool CodecFits(Container kind, AVCodecID id)
{
    if (kind == Container::Asf)
        return id == AV_CODEC_ID_WMAV1 || id == AV_CODEC_ID_WMAV2 || id == AV_CODEC_ID_WMAPRO || id == AV_CODEC_ID_WMALOSSLESS;
    return id == AV_CODEC_ID_AAC || id == AV_CODEC_ID_ALAC;
}

// ------------------------------------------------------------------ samples

// The frame's samples of type T, interleaved as floats: (v + offset) * scale.
template <class T>
void Interleave(const AVFrame& f, int channels, bool planar, float offset, float scale, float* out)
{
    const size_t n = size_t(f.nb_samples), ch = size_t(channels);
    for (size_t c = 0; c < ch; ++c) {
        const T* in = reinterpret_cast<const T*>(planar ? f.extended_data[c] : f.extended_data[0]);
        const size_t step = planar ? 1 : ch, first = planar ? 0 : c;
        for (size_t i = 0; i < n; ++i) out[i * ch + c] = (float(in[first + i * step]) + offset) * scale;
    }
}

// False for a sample format that is none of FFmpeg's plain ones.
bool ToFloats(const AVFrame& f, int channels, float* out)
{
    const auto format = AVSampleFormat(f.format);
    const bool planar = format >= AV_SAMPLE_FMT_U8P && format <= AV_SAMPLE_FMT_DBLP;
    switch (planar ? AVSampleFormat(format - AV_SAMPLE_FMT_U8P + AV_SAMPLE_FMT_U8) : format) {
    case AV_SAMPLE_FMT_U8: Interleave<uint8_t>(f, channels, planar, -128.0f, 1.0f / 128, out); return true;
    case AV_SAMPLE_FMT_S16: Interleave<int16_t>(f, channels, planar, 0, 1.0f / 32768, out); return true;
    case AV_SAMPLE_FMT_S32: Interleave<int32_t>(f, channels, planar, 0, 1.0f / 2147483648.0f, out); return true;
    case AV_SAMPLE_FMT_FLT: Interleave<float>(f, channels, planar, 0, 1, out); return true;
    case AV_SAMPLE_FMT_DBL: Interleave<double>(f, channels, planar, 0, 1, out); return true;
    default: return false;
    }
}

// ------------------------------------------------------------------ the decoder

class AvDecoder final : public LightAudio::Decoder {
public:
    ~AvDecoder() override;
    bool open(const QString& path, Container kind, LightAudio::Info* info);

protected:
    size_t decode(float* out, size_t frames) override;
    bool seekTo(int64_t frame) override;

private:
    // Consecutive packets that may decode to nothing before the clip ends
    // there: a damaged stretch (or a crafted file) is not read on for long
    // on the sound server's thread.
    static constexpr int kIdlePackets = 500;
    // A frame longer than this is refused.
    static constexpr int kMaxFrameSamples = 1 << 18;

    bool openStream(Container kind);
    void readInfo(const QString& path, LightAudio::Info* info);
    // The next decoded frame into frame_; false at the end or after an
    // error (ended_ then).
    bool nextFrame();
    // One packet of the stream into the decoder, or the end of the input.
    bool feed();
    // frame_'s samples after those pending, less what precedes a seek's
    // target; false for a frame of another format (ended_ then).
    bool append();
    // Decodes the next frame(s) into pending_; false at the end.
    bool refill();
    // pending_ reaches past the container's end: cut there when what
    // follows is only the codec's padding.
    void cutPadding();
    // The media frame of the frame's first sample by its time stamp, -1
    // when it has none.
    int64_t startOf(const AVFrame& f) const;
    size_t pendingFrames() const { return (pending_.size() - pendingAt_) / size_t(channels); }

    AVFormatContext* format_ = nullptr;
    AVCodecContext* codec_ = nullptr;
    AVPacket* packet_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVStream* stream_ = nullptr;
    std::vector<float> pending_;  // decoded, not given out yet
    size_t pendingAt_ = 0;
    int64_t next_ = 0;        // the media frame of the next sample given out
    double origin_ = 0;       // where the first frame stands by its time stamp, in samples
    double tick_ = 1;         // one unit of the stream's time base, in samples
    int frameLength_ = 0;     // samples in the first frame
    int64_t end_ = -1;        // the media frame the container ends at (MP4), -1 when not cut there
    int64_t seekTarget_ = -1; // after a seek: what precedes it is dropped
    int64_t landing_ = 0;     // where a seek was asked to land, for a frame without a time stamp
    // The time stamp of the stream's first packet: the first frame's runs
    // ahead of it by the decoder's delay, which a seek keeps.
    int64_t firstPacket_ = AV_NOPTS_VALUE;
    bool fed_ = false;
    bool draining_ = false;   // the input has ended; the decoder gives what it holds
    bool ended_ = false;      // an error or a change of format: never read or moved again
};

AvDecoder::~AvDecoder()
{
    if (frame_) Util().av_frame_free(&frame_);
    if (packet_) Codec().av_packet_free(&packet_);
    if (codec_) Codec().avcodec_free_context(&codec_);
    if (format_) Format().avformat_close_input(&format_);
}

bool AvDecoder::open(const QString& path, Container kind, LightAudio::Info* info)
{
    AVDictionary* options = nullptr;
    Util().av_dict_set(&options, "protocol_whitelist", "file", 0);
    // The path as it is, whatever characters it holds.
    const QByteArray url = "file:" + QFile::encodeName(path);
    const AVInputFormat* demuxer = Format().av_find_input_format(kind == Container::Asf ? "asf" : "mp4");
    const int opened = demuxer ? Format().avformat_open_input(&format_, url.constData(), demuxer, &options) : -1;
    Util().av_dict_free(&options);
    if (opened < 0 || !openStream(kind)) return false;
    packet_ = Codec().av_packet_alloc();
    frame_ = Util().av_frame_alloc();
    if (!packet_ || !frame_) return false;
    // The first frame tells what the decoder gives, and where the clip's
    // time starts.
    if (!nextFrame()) return false;
    rate = frame_->sample_rate;
    channels = frame_->ch_layout.nb_channels;
    if (!LightAudio::RateFits(rate) || channels < 1 || channels > 2) return false;
    const AVRational tb = stream_->time_base;
    tick_ = double(tb.num) * rate / tb.den;
    frameLength_ = frame_->nb_samples;
    const int64_t first = startOf(*frame_);
    origin_ = first >= 0 ? double(first) : 0.0;
    // An MP4 tells its length to the sample; a sound's end after it is the
    // codec's padding.
    if (kind == Container::Mp4 && stream_->duration > 0) {
        const int64_t start = stream_->start_time != AV_NOPTS_VALUE ? stream_->start_time : 0;
        end_ = std::llround(double(start + stream_->duration) * tick_ - origin_);
    }
    if (!append()) return false;
    readInfo(path, info);
    return true;
}

bool AvDecoder::openStream(Container kind)
{
    // One sound stream; no picture but a cover.
    int sound = -1;
    for (unsigned i = 0; i < format_->nb_streams; ++i) {
        AVStream* s = format_->streams[i];
        const AVMediaType type = s->codecpar->codec_type;
        if (type == AVMEDIA_TYPE_VIDEO && !(s->disposition & AV_DISPOSITION_ATTACHED_PIC)) return false;
        if (type == AVMEDIA_TYPE_AUDIO) {
            if (sound >= 0) return false;
            sound = int(i);
        } else {
            s->discard = AVDISCARD_ALL;
        }
    }
    if (sound < 0) return false;
    stream_ = format_->streams[sound];
    const AVCodecParameters* par = stream_->codecpar;
    const AVRational tb = stream_->time_base;
    if (!CodecFits(kind, par->codec_id) || !LightAudio::RateFits(par->sample_rate) || par->ch_layout.nb_channels < 1 ||
        par->ch_layout.nb_channels > 2 || tb.num <= 0 || tb.den <= 0)
        return false;
    // Its length is in the header, as a rule; else libmpv's way of finding
    // it is taken (which reads some packets ahead, kept for playing).
    if (format_->duration <= 0 && stream_->duration <= 0 && Format().avformat_find_stream_info(format_, nullptr) < 0) return false;
    const AVCodec* decoder = Codec().avcodec_find_decoder(par->codec_id);
    if (!decoder || !(codec_ = Codec().avcodec_alloc_context3(decoder))) return false;
    if (Codec().avcodec_parameters_to_context(codec_, par) < 0) return false;
    // The time base lets the decoder drop the encoder's delay from the
    // first frames and move their time stamps with it.
    codec_->pkt_timebase = tb;
    return Codec().avcodec_open2(codec_, decoder, nullptr) >= 0;
}

void AvDecoder::readInfo(const QString& path, LightAudio::Info* info)
{
    info->rate = rate;
    info->channels = channels;
    info->format = QString::fromUtf8(format_->iformat->name);
    info->codec = QString::fromUtf8(Codec().avcodec_get_name(stream_->codecpar->codec_id));
    if (format_->duration > 0) info->length = double(format_->duration) / AV_TIME_BASE;
    else if (stream_->duration > 0) info->length = double(stream_->duration) * av_q2d(stream_->time_base);
    info->bitrate = stream_->codecpar->bit_rate;
    if (info->bitrate <= 0 && info->length > 0) info->bitrate = std::llround(double(QFile(path).size()) * 8 / info->length);
    // The file's tags, and those of its sound stream beside them.
    for (const AVDictionary* tags : {format_->metadata, stream_->metadata}) {
        const AVDictionaryEntry* e = nullptr;
        while ((e = Util().av_dict_get(tags, "", e, AV_DICT_IGNORE_SUFFIX))) {
            const QString key = QString::fromUtf8(e->key);
            if (!info->metadata.contains(key)) info->metadata.insert(key, QString::fromUtf8(e->value));
        }
    }
    for (auto it = info->metadata.cbegin(); it != info->metadata.cend() && info->title.isEmpty(); ++it)
        if (it.key().compare(QLatin1String("title"), Qt::CaseInsensitive) == 0) info->title = it.value().toString();
}

int64_t AvDecoder::startOf(const AVFrame& f) const
{
    int64_t ts = f.best_effort_timestamp;
    if (ts == AV_NOPTS_VALUE) ts = f.pts;
    if (ts == AV_NOPTS_VALUE) return -1;
    const AVRational tb = stream_->time_base;
    const double at = double(ts) * tb.num * rate / tb.den - origin_;
    // Time stamps coarser than a sample (ASF's milliseconds) were rounded
    // from whole frames: the frame they stand for.
    if (tick_ > 1 && frameLength_ > 0) {
        const double grid = std::round(at / frameLength_) * frameLength_;
        if (std::abs(grid - at) <= 2 * tick_) return std::llround(grid);
    }
    return std::llround(at);
}

bool AvDecoder::feed()
{
    for (;;) {
        const int read = Format().av_read_frame(format_, packet_);
        if (read < 0) {
            // The end of the input (or what cannot be read of it, which
            // libmpv takes for the end as well).
            draining_ = true;
            return Codec().avcodec_send_packet(codec_, nullptr) >= 0;
        }
        if (packet_->stream_index != stream_->index) {
            Codec().av_packet_unref(packet_);
            continue;
        }
        if (!fed_) firstPacket_ = packet_->pts;
        fed_ = true;
        const int sent = Codec().avcodec_send_packet(codec_, packet_);
        Codec().av_packet_unref(packet_);
        // A packet the codec cannot make sense of is skipped.
        return sent >= 0 || sent == AVERROR_INVALIDDATA;
    }
}

bool AvDecoder::nextFrame()
{
    for (int idle = 0; !ended_ && idle <= kIdlePackets; ++idle) {
        const int got = Codec().avcodec_receive_frame(codec_, frame_);
        if (got == 0) {
            if (frame_->nb_samples > 0 && frame_->nb_samples <= kMaxFrameSamples) return true;
            break;
        }
        if (got == AVERROR_EOF) return false;  // all given: the end, until a seek
        if (got == AVERROR_INVALIDDATA) continue;
        if (got != AVERROR(EAGAIN) || draining_ || !feed()) break;
    }
    ended_ = true;
    return false;
}

bool AvDecoder::append()
{
    const AVFrame& f = *frame_;
    if (f.sample_rate != rate || f.ch_layout.nb_channels != channels) {
        ended_ = true;
        return false;
    }
    const size_t ch = size_t(channels);
    size_t n = size_t(f.nb_samples), drop = 0;
    if (pendingFrames() == 0) {
        pending_.clear();
        pendingAt_ = 0;
        int64_t start = next_;
        if (seekTarget_ >= 0) {
            start = startOf(f);
            if (start < 0) start = landing_;
            drop = size_t(std::clamp<int64_t>(seekTarget_ - start, 0, int64_t(n)));
            if (drop < n) seekTarget_ = -1;
        }
        next_ = start + int64_t(drop);
    }
    const size_t at = pending_.size();
    pending_.resize(at + n * ch);
    if (!ToFloats(f, channels, pending_.data() + at)) {
        ended_ = true;
        return false;
    }
    pending_.erase(pending_.begin() + qsizetype(at), pending_.begin() + qsizetype(at + drop * ch));
    return true;
}

bool AvDecoder::refill()
{
    while (pendingFrames() == 0)
        if (!nextFrame() || !append()) return false;
    if (end_ >= 0 && next_ + int64_t(pendingFrames()) > end_) cutPadding();
    return pendingFrames() > 0;
}

void AvDecoder::cutPadding()
{
    // The codec pads its last frame, and may add one: more than that after
    // the end the container gives is sound it does not count.
    const int64_t padding = 3 * int64_t(frameLength_);
    while (next_ + int64_t(pendingFrames()) - end_ <= padding) {
        if (!nextFrame() || !append()) {
            pending_.resize(pendingAt_ + size_t(std::max<int64_t>(0, end_ - next_)) * size_t(channels));
            return;
        }
    }
    end_ = -1;
}

size_t AvDecoder::decode(float* out, size_t frames)
{
    const size_t ch = size_t(channels);
    size_t total = 0;
    while (total < frames) {
        if (pendingFrames() == 0 && !refill()) break;
        const size_t n = std::min(frames - total, pendingFrames());
        std::copy_n(pending_.data() + pendingAt_, n * ch, out + total * ch);
        pendingAt_ += n * ch;
        next_ += int64_t(n);
        total += n;
    }
    return total;
}

bool AvDecoder::seekTo(int64_t frame)
{
    if (ended_) return false;
    // Decoding starts some frames before the target: the first frames after
    // a jump lack what overlaps them from before.
    const int64_t preroll = std::max<int64_t>({4 * int64_t(frameLength_), stream_->codecpar->seek_preroll, 4096});
    landing_ = std::max<int64_t>(0, frame - preroll);
    // The packets of that moment: as far after the first packet as the
    // moment is after the first frame.
    const double first = firstPacket_ != AV_NOPTS_VALUE ? double(firstPacket_) : origin_ / tick_;
    const auto ts = int64_t(std::floor(first + double(landing_) / tick_));
    if (Format().av_seek_frame(format_, stream_->index, ts, AVSEEK_FLAG_BACKWARD) < 0) {
        ended_ = true;
        return false;
    }
    Codec().avcodec_flush_buffers(codec_);
    pending_.clear();
    pendingAt_ = 0;
    draining_ = false;
    seekTarget_ = std::max<int64_t>(0, frame);
    return true;
}

} // namespace

std::unique_ptr<LightAudio::Decoder> OpenAvDecoder(const QString& path, LightAudio::Info* info)
{
    const Container kind = ContainerOf(path);
    if (kind == Container::None || !AvLibraries()) return nullptr;
    auto d = std::make_unique<AvDecoder>();
    if (!d->open(path, kind, info)) return nullptr;
    return d;
}

} // namespace players
