#include "players/lightaudio.h"

#include "platform/effects.h"
#include "platform/sharedlibrary.h"
#include "players/avdecoder.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <mpg123.h>
#include <mutex>
#include <sndfile.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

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
    X(mpg123_framebyframe_next) \
    X(mpg123_framelength) \
    X(mpg123_getformat) \
    X(mpg123_getstate) \
    X(mpg123_id3) \
    X(mpg123_info) \
    X(mpg123_init) \
    X(mpg123_new) \
    X(mpg123_open) \
    X(mpg123_open_handle) \
    X(mpg123_param) \
    X(mpg123_read) \
    X(mpg123_replace_reader_handle) \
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

// A new handle of libmpg123 with `flags`; null without the library.
mpg123_handle* NewMpg123(long flags)
{
    if (!Mpg123Library()) return nullptr;
    static std::once_flag once;
    std::call_once(once, [] { Mpg123().mpg123_init(); });
    int err = 0;
    mpg123_handle* h = Mpg123().mpg123_new(nullptr, &err);
    if (h) Mpg123().mpg123_param(h, MPG123_FLAGS, flags | MPG123_QUIET, 0);
    return h;
}
void DeleteMpg123(mpg123_handle* h)
{
    if (!h) return;
    Mpg123().mpg123_close(h);
    Mpg123().mpg123_delete(h);
}

QString extensionOf(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot + 1).toLower();
}

// ------------------------------------------------------------------ what a file holds

enum class Content { Other, Mpeg, Wave, Flac, Ogg };

// What is read of a file's start to know it.
constexpr qint64 kHeadBytes = 4096;

uint32_t LittleEndian32(const uchar* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

// An MPEG audio frame header: version (1, 2, or 25 for 2.5), layer, sample
// rate and the frame's length in bytes.
struct MpegFrame {
    int version = 0;
    int layer = 0;
    int rate = 0;
    int bytes = 0;
};

bool MpegFrameAt(const uchar* p, MpegFrame* f)
{
    if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0) return false;
    const int v = (p[1] >> 3) & 3, l = (p[1] >> 1) & 3, b = p[2] >> 4, s = (p[2] >> 2) & 3, pad = (p[2] >> 1) & 1;
    // Reserved values; a free bit rate has no length to check.
    if (v == 1 || l == 0 || b == 0 || b == 15 || s == 3 || (p[3] & 3) == 2) return false;
    static const int kbps[2][3][15] = {
        {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
         {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
         {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
        {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}},
    };
    static const int rates[3] = {44100, 48000, 32000};
    const bool one = v == 3;
    f->version = one ? 1 : v == 2 ? 2 : 25;
    f->layer = 4 - l;
    f->rate = rates[s] >> (one ? 0 : v == 2 ? 1 : 2);
    const int bitrate = kbps[one ? 0 : 1][f->layer - 1][b] * 1000;
    if (f->layer == 1) f->bytes = (12 * bitrate / f->rate + pad) * 4;
    else f->bytes = (f->layer == 3 && !one ? 72 : 144) * bitrate / f->rate + pad;
    return true;
}

// Bytes of the file from `at` (fewer at its end).
QByteArray BytesAt(QFile& f, qint64 at, qint64 n)
{
    return at >= 0 && f.seek(at) ? f.read(n) : QByteArray();
}

// An Ogg file of one logical stream from its first page to its last: no
// second stream beside the first and no chain of links (libsndfile reads
// only the first stream of the first link).
bool SingleOggStream(QFile& f, const QByteArray& head)
{
    const auto* p = reinterpret_cast<const uchar*>(head.constData());
    if (head.size() < 27 || p[4] != 0 || !(p[5] & 0x02) || head.size() < 27 + p[26]) return false;
    const uint32_t serial = LittleEndian32(p + 14);
    qint64 next = 27 + p[26];
    for (int i = 0; i < p[26]; ++i) next += p[27 + i];
    // The second page goes on with the first stream.
    const QByteArray second = BytesAt(f, next, 27);
    if (second.size() < 27 || !second.startsWith("OggS") || (second[5] & 0x02) ||
        LittleEndian32(reinterpret_cast<const uchar*>(second.constData()) + 14) != serial)
        return false;
    // So does the last page: a chained file's belongs to its last link.
    const qint64 size = f.size();
    const qint64 from = std::max<qint64>(0, size - 65536);
    const QByteArray tail = BytesAt(f, from, size - from);
    const auto* t = reinterpret_cast<const uchar*>(tail.constData());
    for (qsizetype at = tail.lastIndexOf("OggS"); at >= 0; at = at > 0 ? tail.lastIndexOf("OggS", at - 1) : -1) {
        if (tail.size() - at < 27 || t[at + 4] != 0 || tail.size() - at < 27 + t[at + 26]) continue;
        qint64 end = at + 27 + t[at + 26];
        for (int i = 0; i < t[at + 26]; ++i) end += t[at + 27 + i];
        if (end > tail.size()) continue;  // not a page: its bytes run past the file
        return LittleEndian32(t + at + 14) == serial;
    }
    return false;
}

// Where the audio of an Ogg file starts: after the pages of its headers,
// which hold no samples (and may be large: comments, a cover picture).
qint64 OggAudioStart(QFile& f)
{
    qint64 at = 0;
    for (int page = 0; page < 256; ++page) {
        const QByteArray head = BytesAt(f, at, 27 + 255);
        const auto* p = reinterpret_cast<const uchar*>(head.constData());
        if (head.size() < 27 || !head.startsWith("OggS") || head.size() < 27 + p[26]) break;
        if (LittleEndian32(p + 6) != 0 || LittleEndian32(p + 10) != 0) return at;  // a granule position: samples
        at += 27 + p[26];
        for (int i = 0; i < p[26]; ++i) at += p[27 + i];
    }
    return 0;
}

// The bytes of a file from a place on: a head's worth (fewer at its end),
// read once for all the places the sniffing looks at near each other.
class FileHead {
public:
    explicit FileHead(QFile& f) : f_(f), size_(f.size()) {}
    QByteArray from(qint64 at)
    {
        const qint64 end = from_ + bytes_.size();
        if (at < from_ || (at + kHeadBytes > end && end < size_)) {
            bytes_ = BytesAt(f_, at, 2 * kHeadBytes);
            from_ = at;
        }
        return bytes_.mid(at - from_, kHeadBytes);
    }

private:
    QFile& f_;
    qint64 size_;
    qint64 from_ = 0;
    QByteArray bytes_;
};

// ID3v2 tags before MPEG audio: one, now and then a few stacked (and the
// zero bytes some taggers leave after each); a cover picture makes one
// large. A file with more of them, or whose audio starts further in, is
// left to libmpv, which steps over tags at its own pace on its own thread:
// a crafted file of a million empty tags is not walked here tag by tag.
constexpr int kMaxId3Tags = 16;
constexpr qint64 kMaxId3Bytes = 16 << 20;

// What the file holds, by its bytes, not its name.
Content ContentOf(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return Content::Other;
    FileHead heads(f);
    qint64 at = 0;
    QByteArray head = heads.from(0);
    for (int tags = 1; head.size() >= 10 && head.startsWith("ID3"); ++tags) {
        const auto* p = reinterpret_cast<const uchar*>(head.constData());
        if (p[3] == 0xFF || p[4] == 0xFF || ((p[6] | p[7] | p[8] | p[9]) & 0x80)) return Content::Other;
        at += 10 + (p[6] << 21 | p[7] << 14 | p[8] << 7 | p[9]) + (p[5] & 0x10 ? 10 : 0);
        if (tags > kMaxId3Tags || at > kMaxId3Bytes) return Content::Other;
        head = heads.from(at);
        qsizetype zeros = 0;
        while (zeros < head.size() && head[zeros] == 0) ++zeros;
        if (zeros > 0) {
            at += zeros;
            head = heads.from(at);
        }
    }
    if (head.size() < 12) return Content::Other;
    if (at == 0 && (head.startsWith("RIFF") || head.startsWith("RIFX") || head.startsWith("RF64")) && head.mid(8, 4) == "WAVE")
        return Content::Wave;
    if (head.startsWith("fLaC")) return Content::Flac;
    if (head.startsWith("OggS")) return at == 0 && SingleOggStream(f, head) ? Content::Ogg : Content::Other;
    // MPEG audio: a frame header, and where a next frame fits, another of
    // the same kind right after it (one false header in other data is no
    // MPEG stream).
    const auto* p = reinterpret_cast<const uchar*>(head.constData());
    MpegFrame first, next;
    if (!MpegFrameAt(p, &first)) return Content::Other;
    if (first.bytes + 4 <= head.size() &&
        (!MpegFrameAt(p + first.bytes, &next) || next.version != first.version || next.layer != first.layer || next.rate != first.rate))
        return Content::Other;
    return Content::Mpeg;
}

} // namespace

// ------------------------------------------------------------------ decoders

size_t LightAudio::Decoder::read(float* out, size_t frames)
{
    const size_t ch = size_t(channels);
    size_t n = 0;
    if (headAt_ < head_.size()) {
        n = std::min(frames, (head_.size() - headAt_) / ch);
        std::copy_n(head_.data() + headAt_, n * ch, out);
        headAt_ += n * ch;
        if (headAt_ == head_.size()) {
            head_ = {};
            headAt_ = 0;
        }
    }
    if (n < frames) n += decode(out + n * ch, frames - n);
    return n;
}

bool LightAudio::Decoder::seek(int64_t frame)
{
    head_ = {};
    headAt_ = 0;
    return seekTo(frame);
}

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
        if (!file_ || sf.channels < 1 || sf.channels > 2 || !LightAudio::RateFits(sf.samplerate) || !sf.seekable) return false;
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
        // Samples as they stand in a WAV; what the audio of a compressed
        // file takes a second, as libmpv measures it.
        if (bits > 0 && info->format == QLatin1String("wav")) {
            info->bitrate = int64_t(rate) * channels * bits;
        } else if (info->length > 0) {
            QFile f(path);
            qint64 audio = f.open(QIODevice::ReadOnly) ? f.size() : 0;
            if (info->format == QLatin1String("ogg")) audio -= OggAudioStart(f);
            info->bitrate = std::llround(double(audio) * 8 / info->length);
        }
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

protected:
    size_t decode(float* out, size_t frames) override
    {
        const sf_count_t n = SndFile().sf_readf_float(file_, out, sf_count_t(frames));
        return n > 0 ? size_t(n) : 0;
    }
    bool seekTo(int64_t frame) override { return SndFile().sf_seek(file_, frame, SEEK_SET) >= 0; }

private:
    SNDFILE* file_ = nullptr;
};

// An MP3 file as libmpg123 reads it: a frame the file cuts short is made
// whole with zeros, and libmpg123 decodes it, as libmpv's decoder decodes
// a frame cut short. So the last whole frame is heard too: its last samples
// come only with the frame after it, and libmpg123 drops a frame it cannot
// read whole. The zeros are what the first read past the end asks for
// beyond it (a frame's rest), read as if the file held them; the end stays
// where it is for whatever looks there (the old kind of tag). A file that
// ends where a frame ends reads as it is.
class Mpg123Source {
public:
    // Null when the file cannot be opened.
    static Mpg123Source* Open(const QString& path)
    {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return nullptr;
        struct stat st {};
        if (::fstat(fd, &st) != 0) {
            ::close(fd);
            return nullptr;
        }
        return new Mpg123Source(fd, st.st_size);
    }
    static mpg123_ssize_t Read(void* self, void* out, size_t bytes)
    {
        auto& s = *static_cast<Mpg123Source*>(self);
        auto* to = static_cast<char*>(out);
        size_t got = 0;
        while (got < bytes && s.at_ < s.size_) {
            const size_t want = size_t(std::min<int64_t>(int64_t(bytes - got), s.size_ - s.at_));
            const ssize_t n = ::pread(s.fd_, to + got, want, s.at_);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return got > 0 ? mpg123_ssize_t(got) : -1;
            if (n == 0) break;  // the file is shorter than it was
            got += size_t(n);
            s.at_ += n;
        }
        if (got > 0 && got < bytes && s.zeros_ < 0) s.zeros_ = int64_t(std::min(bytes - got, kLongestFrame));
        const int64_t zeros = std::clamp<int64_t>(s.size_ + std::max<int64_t>(s.zeros_, 0) - s.at_, 0, int64_t(bytes - got));
        if (s.at_ >= s.size_ && zeros > 0) {
            std::memset(to + got, 0, size_t(zeros));
            got += size_t(zeros);
            s.at_ += zeros;
        }
        return mpg123_ssize_t(got);
    }
    static off_t Seek(void* self, off_t offset, int whence)
    {
        auto& s = *static_cast<Mpg123Source*>(self);
        const int64_t from = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? s.at_ : whence == SEEK_END ? s.size_ : -1;
        if (from < 0 || from + int64_t(offset) < 0) {
            errno = EINVAL;
            return -1;
        }
        s.at_ = from + int64_t(offset);
        return off_t(s.at_);
    }
    static void Close(void* self) { delete static_cast<Mpg123Source*>(self); }

private:
    // Layer II at 384 kbit/s and 32 kHz, with its padding byte.
    static constexpr size_t kLongestFrame = 1729;
    Mpg123Source(int fd, int64_t size) : fd_(fd), size_(size) {}
    ~Mpg123Source() { ::close(fd_); }
    int fd_;
    int64_t size_;
    int64_t at_ = 0;
    int64_t zeros_ = -1;  // after the end; -1 until a read first goes past it
};

class Mpg123Decoder final : public LightAudio::Decoder {
public:
    ~Mpg123Decoder() override { DeleteMpg123(handle_); }
    bool open(const QString& path, LightAudio::Info* info)
    {
        // Encoder delay and padding go, as libmpv's decoder drops them.
        handle_ = NewMpg123(MPG123_GAPLESS | MPG123_FORCE_FLOAT);
        if (!handle_ || Mpg123().mpg123_replace_reader_handle(handle_, &Mpg123Source::Read, &Mpg123Source::Seek,
                                                              &Mpg123Source::Close) != MPG123_OK)
            return false;
        Mpg123Source* source = Mpg123Source::Open(path);
        if (!source) return false;
        // Once handed over, the source is libmpg123's to close.
        if (Mpg123().mpg123_open_handle(handle_, source) != MPG123_OK) return false;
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
        mpg123_frameinfo fi{};
        Mpg123().mpg123_info(handle_, &fi);
        info->codec = fi.layer == 1 ? QStringLiteral("mp1") : fi.layer == 2 ? QStringLiteral("mp2") : QStringLiteral("mp3");
        // libmpv counts an MP3's length in whole frames, padding included.
        const off_t frames = Mpg123().mpg123_framelength(handle_);
        const int spf = Mpg123().mpg123_spf(handle_);
        if (frames > 0 && spf > 0) info->length = double(frames) * spf / rate;
        // A Xing or LAME header counts the frames; without one the count is
        // a guess from the file's size and the first frame.
        long delay = -1;
        Mpg123().mpg123_getstate(handle_, MPG123_ENC_DELAY, &delay, nullptr);
        info->lengthGuessed = delay < 0 && fi.vbr == MPG123_CBR;
        // A header that says the rate is constant makes the first frame's
        // the stream's; else it is what all frames take, as libmpv measures.
        info->bitrateCounted = info->lengthGuessed || fi.vbr != MPG123_CBR;
        if (!info->bitrateCounted && fi.bitrate > 0) info->bitrate = int64_t(fi.bitrate) * 1000;
        readTags(info);
        return true;
    }

protected:
    size_t decode(float* out, size_t frames) override
    {
        if (ended_) return 0;
        const size_t frameBytes = sizeof(float) * size_t(channels);
        size_t total = 0;
        while (total < frames) {
            size_t done = 0;
            const int rc = Mpg123().mpg123_read(handle_, reinterpret_cast<unsigned char*>(out + total * size_t(channels)),
                                                (frames - total) * frameBytes, &done);
            total += done / frameBytes;
            if (rc == MPG123_OK && done > 0) continue;
            // A change of format or a decoding error ends the clip for good:
            // libmpg123 overruns its own buffers when such a stream is read
            // again after a seek.
            if (rc != MPG123_OK && rc != MPG123_DONE) ended_ = true;
            break;
        }
        return total;
    }
    bool seekTo(int64_t frame) override
    {
        if (ended_) return false;
        if (Mpg123().mpg123_seek(handle_, off_t(frame), SEEK_SET) >= 0) return true;
        ended_ = true;
        return false;
    }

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
    bool ended_ = false;  // a change of format or an error: never read or moved again
};

} // namespace

std::unique_ptr<LightAudio::Decoder> LightAudio::OpenDecoder(const QString& path, Info* info)
{
    std::unique_ptr<Decoder> decoder;
    switch (ContentOf(path)) {
    case Content::Mpeg: {
        auto d = std::make_unique<Mpg123Decoder>();
        if (d->open(path, info)) decoder = std::move(d);
        break;
    }
    case Content::Wave:
    case Content::Flac:
    case Content::Ogg: {
        auto d = std::make_unique<SndFileDecoder>();
        if (d->open(path, info)) decoder = std::move(d);
        break;
    }
    case Content::Other: decoder = OpenAvDecoder(path, info); break;
    }
    if (!decoder) return nullptr;
    // The first quarter of a second is decoded now, and given out first. A
    // file of which (almost) nothing decodes is for libmpv, which may read
    // more of it, never a silence that counts as played: nothing at all, or
    // an end so soon that the file holds far more than those samples could
    // take (at 64 bits each, besides tags and headers).
    Decoder& d = *decoder;
    const size_t ch = size_t(d.channels), want = size_t(d.rate) / 4;
    d.head_.resize(want * ch);
    const size_t got = d.decode(d.head_.data(), want);
    d.head_.resize(got * ch);
    constexpr qint64 kBesidesSamples = 64 * 1024;
    if (got == 0 || (got < want && QFileInfo(path).size() > kBesidesSamples + qint64(got * ch * 8))) return nullptr;
    return decoder;
}

bool LightAudio::ScanMpeg(const QString& path, const std::atomic<bool>& stop, MpegScan* scan)
{
    // Frames are parsed, not decoded; tags are skipped unread.
    mpg123_handle* h = NewMpg123(MPG123_SKIP_ID3V2);
    if (!h) return false;
    int64_t frames = 0, samples = 0, bytes = 0;
    long rate = 0;
    if (Mpg123().mpg123_open(h, QFile::encodeName(path).constData()) == MPG123_OK) {
        while (!stop.load(std::memory_order_relaxed)) {
            const int rc = Mpg123().mpg123_framebyframe_next(h);
            // The first frame tells its format; a frame of another format
            // is where playback ends.
            if (rc == MPG123_NEW_FORMAT ? frames > 0 : rc != MPG123_OK) break;
            mpg123_frameinfo fi{};
            if (Mpg123().mpg123_info(h, &fi) != MPG123_OK) break;
            if (frames == 0) rate = fi.rate;
            samples += std::max(0, Mpg123().mpg123_spf(h));
            bytes += std::max(0, fi.framesize);
            ++frames;
        }
    }
    DeleteMpg123(h);
    if (frames == 0 || rate <= 0 || samples == 0 || stop.load()) return false;
    scan->length = double(samples) / double(rate);
    scan->bitrate = std::llround(double(bytes) * 8 / scan->length);
    return true;
}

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

// The count of an MP3's frames, made beside its playback.
struct LightAudio::LengthScan {
    std::atomic<bool> stop{false};
    std::atomic<bool> done{false};
    MpegScan result;  // written before done
    std::thread thread;
};

LightAudio::LightAudio()
    : output_([this](float* out, size_t frames, int64_t at) { return fill(out, frames, at); },
              [this] {
                  if (wake_) wake_();
              })
{
}

LightAudio::~LightAudio() { close(); }

bool LightAudio::Takes(const QString& path)
{
    static const QStringList kinds = {"mp3", "wav", "ogg", "oga", "flac", "opus", "wma", "asf", "m4a", "m4b", "mp4", "aac"};
    return kinds.contains(extensionOf(path));
}

bool LightAudio::RateFits(long rate) { return rate >= 1000 && rate <= 384000; }

bool LightAudio::Plays(const core::PlaySource& source)
{
    return LightAudioPathUsed() && source.kind == core::PlaySource::Kind::File && Takes(source.location);
}

namespace {
std::atomic<int> lightPath{-1};  // -1: not decided yet
} // namespace

void UseLightAudioPath(bool on) { lightPath = on ? 1 : 0; }

bool LightAudioPathUsed()
{
    if (lightPath < 0)
        lightPath = platform::TestMode() && qgetenv("QUORVELLA_TEST_AUDIO_PATH") == "mpv" ? 0 : 1;
    return lightPath == 1;
}

bool LightAudio::open(const QString& path, bool paused)
{
    stopScan();
    Info info;
    std::unique_ptr<Decoder> decoder = OpenDecoder(path, &info);
    if (!decoder) {
        close();
        return false;
    }
    // A stream of another rate takes the place of the one that plays: the
    // clip before is heard to its last sample first.
    bool newStream = false;
    output_.Locked([&] { newStream = !decoder_ || decoder_->rate != info.rate; });
    if (newStream) waitForTail();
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
    path_ = path;
    output_.Feed();
    // An MP3 without a header that counts its frames: counted once it plays.
    if (info_.lengthGuessed) startScan();
    return true;
}

void LightAudio::startScan() const
{
    if (scan_) return;
    scan_ = std::make_unique<LengthScan>();
    LengthScan* scan = scan_.get();
    scan->thread = std::thread([this, scan, path = path_] {
        MpegScan result;
        if (ScanMpeg(path, scan->stop, &result)) scan->result = result;
        scan->done.store(true, std::memory_order_release);
        if (!scan->stop.load()) output_.Locked([&] {
            if (wake_) wake_();
        });
    });
}

void LightAudio::waitForTail()
{
    // The sink holds a few milliseconds of what the server has taken.
    int64_t unheard = 0;
    output_.Locked([&] {
        if (decoder_ && tailEnd_ >= 0 && output_.WrittenFrame() == tailEnd_)
            unheard = std::max<int64_t>(0, tailEnd_ - output_.HeardFrame()) * 1000 / decoder_->rate + 1;
    });
    if (unheard > 1 && !output_.Failed()) QThread::msleep(std::min<unsigned long>(unheard, 150));
}

void LightAudio::stopScan()
{
    if (!scan_) return;
    scan_->stop = true;
    scan_->thread.join();
    scan_.reset();
}

void LightAudio::close()
{
    stopScan();
    // The last samples of a clip played to its end are heard before the
    // stream goes.
    waitForTail();
    output_.Close();
    output_.Locked([&] {
        decoder_.reset();
        stretcher_.reset();
        marks_.clear();
        endAt_ = tailEnd_ = -1;
        held_ = false;
    });
    info_ = Info();
    path_.clear();
}

double LightAudio::length() const
{
    if (info_.lengthGuessed && scanned()) return scan_->result.length;
    return info_.length;
}

bool LightAudio::scanned() const { return scan_ && scan_->done.load(std::memory_order_acquire) && scan_->result.length > 0; }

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
        endAt_ = -1;
        // Decoded to its end: the last samples play out (the stream holds
        // little), and what follows comes after them.
        if (tailEnd_ < 0) output_.Restart();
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

void LightAudio::setWake(std::function<void()> wake)
{
    output_.Locked([&] { wake_ = std::move(wake); });
}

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
        if (wake_) wake_();
        break;
    }
    if (n > 0 && endAt_ < 0) tailEnd_ = -1;  // more follows what was the end
    // Old marks go: what the stream holds needs only the last few.
    while (marks_.size() > 64) marks_.erase(marks_.begin());
    // Into the stream's two channels, at the player's level and balance;
    // mono 3 dB down on each, as libmpv spreads a centre channel.
    const double spread = ch > 1 ? 1.0 : M_SQRT1_2;
    const float l = float(gain_ * left_ * spread), r = float(gain_ * right_ * spread);
    for (size_t i = 0; i < n; ++i) {
        const float a = scratch_[i * ch];
        const float b = ch > 1 ? scratch_[i * ch + 1] : a;
        out[2 * i] = a * l;
        out[2 * i + 1] = b * r;
    }
    return n;
}

int64_t LightAudio::bitrate() const
{
    if (!info_.bitrateCounted) return info_.bitrate;
    startScan();
    return scanned() ? scan_->result.bitrate : 0;
}

} // namespace players
