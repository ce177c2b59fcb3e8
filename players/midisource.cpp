/*
 * Parses a standard MIDI file, or the one inside an RMID wrapper, to find its length, and serves
 * it to libmpv as a 16-bit PCM WAV stream that FluidSynth renders on demand. ParseMidiFile walks
 * each track with scanTrack to collect tempo changes and the last event tick, and MidiSong
 * converts between ticks and seconds from that tempo map. MidiStreams::prepare parses a file,
 * checks that FluidSynth reads it and registers it under a protocol address. When libmpv opens
 * that address, openFn builds a MidiRenderer around a synthesizer from a one-slot cache, and the
 * synthesizer goes back to the cache on close. Reads map byte offsets to frames and move the MIDI
 * player whenever the read position leaves the frame the synthesizer is at.
 */
#include "players/midisource.h"

#include "platform/reasons.h"
#include "players/engineapi.h"
#include "players/engineoutput.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QUrl>
#include <algorithm>
#include <cstring>

namespace players {

// ------------------------------------------------------------------ parsing

namespace {

constexpr double kDefaultTempo = 500000.0;  // microseconds per quarter note (120 bpm)
constexpr int64_t kMaxTicks = 0x7FFFFFFF;   // FluidSynth counts ticks in an int
// Upper bound on any time secondsAt returns, so a huge tick count at a slow tempo still gives a
// bounded length and stream size.
constexpr double kMaxSeconds = 24 * 3600.0;

uint32_t be32(const char* p)
{
    // Casting to unsigned char keeps bytes of 0x80 and above from sign-extending before the
    // shifts.
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return (uint32_t(u[0]) << 24) | (uint32_t(u[1]) << 16) | (uint32_t(u[2]) << 8) | u[3];
}
uint16_t be16(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return uint16_t((u[0] << 8) | u[1]);
}
// RIFF chunk lengths are little-endian, unlike the big-endian SMF fields read by be32 and be16.
uint32_t le32(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return (uint32_t(u[3]) << 24) | (uint32_t(u[2]) << 16) | (uint32_t(u[1]) << 8) | u[0];
}

// The SMF inside a RIFF RMID file, or the bytes themselves.
QByteArray unwrapRmid(const QByteArray& bytes)
{
    // Bytes that are not a RIFF RMID file come back unchanged, so a plain .mid passes straight
    // through.
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "RMID") return bytes;
    qsizetype p = 12;
    while (p + 8 <= bytes.size()) {
        const uint32_t len = le32(bytes.constData() + p + 4);
        // The data chunk's length is clipped to what remains, so a truncated RMID yields a shorter
        // SMF instead of reading past the end.
        if (bytes.mid(p, 4) == "data") return bytes.mid(p + 8, std::min<qsizetype>(len, bytes.size() - p - 8));
        // RIFF chunks are padded to an even length: a chunk of length 5 advances p by 8 + 5 + 1 =
        // 14.
        p += 8 + qsizetype(len) + (len & 1);
    }
    // An RMID with no data chunk yields empty bytes, which ParseMidiFile then rejects as not a
    // MIDI file.
    return {};
}

// Reads a variable-length quantity; false past the end.
bool readVlq(const char* data, qsizetype end, qsizetype& p, uint32_t& value)
{
    value = 0;
    // Seven bits per byte, the high bit meaning more follow, at most four bytes: 0x81 0x00 gives
    // (1 << 7) | 0 = 128. A fourth byte that still has its high bit set is refused.
    for (int i = 0; i < 4; ++i) {
        if (p >= end) return false;
        const auto b = static_cast<unsigned char>(data[p++]);
        value = (value << 7) | (b & 0x7F);
        if (!(b & 0x80)) return true;
    }
    return false;
}

// Walks one track: its length in ticks and its tempo changes.
int64_t scanTrack(const char* data, qsizetype begin, qsizetype end, std::vector<std::pair<int64_t, double>>& tempo)
{
    int64_t tick = 0;
    // Only complete events move lastEventTick, so a trailing delta with a cut-off event does not
    // lengthen the track.
    int64_t lastEventTick = 0;
    qsizetype p = begin;
    unsigned char running = 0;
    while (p < end) {
        uint32_t delta = 0;
        if (!readVlq(data, end, p, delta)) break;
        // Deltas add up past the int range on long or hostile files; the clamp keeps ticks within
        // what the player can seek to.
        tick = std::min<int64_t>(tick + delta, kMaxTicks);
        if (p >= end) break;
        unsigned char status = static_cast<unsigned char>(data[p]);
        if (status & 0x80) {
            ++p;
        } else {
            // A data byte may reuse the previous channel status (running status), but only when
            // one is in force.
            if (!running) break;  // data byte without a status to run on
            status = running;
        }
        if (status == 0xFF) {
            if (p >= end) break;
            const auto type = static_cast<unsigned char>(data[p++]);
            uint32_t len = 0;
            if (!readVlq(data, end, p, len) || p + qsizetype(len) > end) break;
            // The tempo meta event carries a 24-bit count of microseconds per quarter note; a zero
            // tempo is dropped.
            if (type == 0x51 && len == 3) {
                const auto* u = reinterpret_cast<const unsigned char*>(data + p);
                const double us = double((u[0] << 16) | (u[1] << 8) | u[2]);
                if (us > 0) tempo.emplace_back(tick, us);
            }
            p += len;
            // The end-of-track event's own delta counts toward the length before the scan stops,
            // even if bytes follow it.
            lastEventTick = tick;
            if (type == 0x2F) break;  // end of track
            // Meta and SysEx events cancel running status, so a data byte right after them ends
            // the scan.
            running = 0;
        } else if (status == 0xF0 || status == 0xF7) {
            uint32_t len = 0;
            if (!readVlq(data, end, p, len) || p + qsizetype(len) > end) break;
            p += len;
            lastEventTick = tick;
            running = 0;
        } else if (status >= 0x80 && status < 0xF0) {
            // Program change and channel pressure take one data byte; every other channel message
            // takes two.
            const int n = ((status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0) ? 1 : 2;
            if (p + n > end) break;
            p += n;
            lastEventTick = tick;
            running = status;
        } else {
            break;  // system common/real-time bytes do not belong in a file
        }
    }
    return lastEventTick;
}

} // namespace

double MidiSong::secondsAt(int64_t tick) const
{
    // Each tempo segment adds ticks × microseconds per quarter / division / 1e6. At division 480
    // and the default tempo, tick 960 gives 960 × 500000 / 480 / 1e6 = 1.0 s. Entries at or after
    // the asked tick do not count. Of several entries on one tick, the last one read sets the
    // tempo.
    if (tick <= 0) return 0;
    // SMPTE timing has a fixed duration per tick, so no tempo map applies.
    if (smpteTickSeconds > 0) return std::min(kMaxSeconds, double(tick) * smpteTickSeconds);
    double seconds = 0;
    int64_t at = 0;
    double us = kDefaultTempo;
    for (const auto& [t, tempoUs] : tempo) {
        if (t >= tick) break;
        seconds += double(t - at) * us / division / 1e6;
        at = t;
        us = tempoUs;
    }
    seconds += double(tick - at) * us / division / 1e6;
    return std::min(kMaxSeconds, seconds);
}

int64_t MidiSong::tickAt(double seconds) const
{
    // The inverse of secondsAt: it walks the tempo segments until the one holding the time, then
    // converts the rest. At division 480 and the default tempo, 1.0 s gives 1e6 / 500000 × 480 =
    // 960. The cast truncates, and the result never exceeds totalTicks.
    if (seconds <= 0) return 0;
    if (smpteTickSeconds > 0) return std::min<int64_t>(totalTicks, int64_t(seconds / smpteTickSeconds));
    double at = 0;
    int64_t tick = 0;
    double us = kDefaultTempo;
    for (const auto& [t, tempoUs] : tempo) {
        const double span = double(t - tick) * us / division / 1e6;
        if (at + span > seconds) break;
        at += span;
        tick = t;
        us = tempoUs;
    }
    const int64_t result = tick + int64_t((seconds - at) * 1e6 / us * division);
    return std::min(totalTicks, result);
}

bool ParseMidiFile(const QByteArray& bytes, MidiSong* song, QString* error)
{
    // Sets the reason only when a pointer was given, and always yields false so each check can
    // return it.
    auto bad = [&](const char* why) {
        if (error) *error = QString::fromUtf8(why);
        return false;
    };
    const QByteArray smf = unwrapRmid(bytes);
    // 14 bytes is the 8-byte chunk header plus the 6-byte header body that is read next.
    if (smf.size() < 14 || !smf.startsWith("MThd")) return bad("not a MIDI file");
    const char* d = smf.constData();
    const uint32_t hlen = be32(d + 4);
    // A header longer than 6 bytes is allowed, and its extra bytes are skipped at the first chunk.
    if (hlen < 6 || qsizetype(8 + hlen) > smf.size()) return bad("damaged MIDI header");
    MidiSong s;
    s.format = be16(d + 8);
    s.tracks = be16(d + 10);
    const uint16_t division = be16(d + 12);
    if (s.format > 2 || s.tracks == 0) return bad("damaged MIDI header");
    // A set high bit means SMPTE timing: the high byte is minus the frames per second and the low
    // byte is ticks per frame. At 25 frames of 40 ticks, one tick lasts 1/1000 s.
    if (division & 0x8000) {
        const int fps = -static_cast<int8_t>(division >> 8);
        const int perFrame = division & 0xFF;
        if (fps <= 0 || perFrame <= 0) return bad("damaged MIDI header");
        s.smpteTickSeconds = 1.0 / (double(fps) * perFrame);
    } else {
        if (division == 0) return bad("damaged MIDI header");
        s.division = division;
    }
    qsizetype p = 8 + hlen;
    int found = 0;
    // Stops after the number of tracks the header declares. Chunks other than MTrk are skipped and
    // do not count toward it.
    while (p + 8 <= smf.size() && found < s.tracks) {
        const uint32_t len = be32(d + p + 4);
        const qsizetype begin = p + 8;
        // A chunk that claims more bytes than remain is scanned only to the end of the file;
        // advancing by its claimed length then ends the loop.
        const qsizetype end = std::min<qsizetype>(smf.size(), begin + qsizetype(len));
        if (smf.mid(p, 4) == "MTrk") {
            ++found;
            const int64_t ticks = scanTrack(d, begin, end, s.tempo);
            s.totalTicks = std::max(s.totalTicks, ticks);
        }
        p = begin + qsizetype(len);
    }
    if (found == 0) return bad("MIDI file without tracks");
    // Tempo events from all tracks merge into one map. The stable sort keeps each track's order
    // within a tick, which decides which tempo wins there.
    std::stable_sort(s.tempo.begin(), s.tempo.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    s.smf = smf;
    *song = std::move(s);
    return true;
}

QString MidiSoundFontPath()
{
    // Built once; the first readable font in this order is used, and none gives an empty path.
    static const QStringList candidates = {
        QStringLiteral("/usr/share/sounds/sf2/TimGM6mb.sf2"),
        QStringLiteral("/usr/share/sounds/sf2/default-GM.sf2"),
        QStringLiteral("/usr/share/sounds/sf2/FluidR3_GM.sf2"),
        QStringLiteral("/usr/share/soundfonts/default.sf2"),
    };
    for (const QString& c : candidates)
        if (QFileInfo(c).isReadable()) return c;
    return {};
}

// ------------------------------------------------------------------ stream

namespace {

// Size of a canonical PCM WAV header: RIFF, fmt and data chunk headers with a 16-byte fmt body.
constexpr int kHeaderBytes = 44;
// Two bytes per 16-bit sample on each channel.
constexpr int kBytesPerFrame = 2 * kMidiChannels;
constexpr int kChunkFrames = 4096;

QByteArray wavHeader(int64_t frames)
{
    // The data size is clamped to fit the 32-bit RIFF fields; size() itself is not clamped.
    const uint32_t data = uint32_t(std::min<int64_t>(frames * kBytesPerFrame, 0x7FFFFFF0));
    QByteArray h(kHeaderBytes, '\0');
    char* p = h.data();
    auto put32 = [](char* at, uint32_t v) {
        for (int i = 0; i < 4; ++i) at[i] = char((v >> (8 * i)) & 0xFF);
    };
    auto put16 = [](char* at, uint16_t v) {
        at[0] = char(v & 0xFF);
        at[1] = char(v >> 8);
    };
    std::memcpy(p, "RIFF", 4);
    // The RIFF size counts everything after its own 8 bytes: the 36 remaining header bytes plus
    // the data.
    put32(p + 4, 36 + data);
    std::memcpy(p + 8, "WAVEfmt ", 8);
    put32(p + 16, 16);
    put16(p + 20, 1);  // PCM
    put16(p + 22, kMidiChannels);
    put32(p + 24, kMidiRate);
    put32(p + 28, kMidiRate * kBytesPerFrame);
    put16(p + 32, kBytesPerFrame);
    put16(p + 34, 16);
    std::memcpy(p + 36, "data", 4);
    put32(p + 40, data);
    return h;
}

// One open stream: a synthesizer and a MIDI player rendering the song.
class MidiRenderer {
public:
    MidiRenderer(MidiStreams* owner, std::shared_ptr<const MidiSong> song, fluid_synth_t* synth)
        : owner_(owner), song_(std::move(song)), synth_(synth)
    {
        // Rounds the song's length to the nearest frame, so the stream length matches what
        // MidiSong reports.
        frames_ = int64_t(song_->lengthSeconds() * kMidiRate + 0.5);
        header_ = wavHeader(frames_);
        restartPlayer();
    }
    ~MidiRenderer()
    {
        if (player_) {
            fl_->fluid_player_stop(player_);
            fl_->delete_fluid_player(player_);
        }
        // The owner's cache receives the synthesizer, so the MidiStreams must outlive every
        // renderer.
        owner_->returnSynth(synth_);
    }
    bool ok() const { return player_ != nullptr; }
    int64_t size() const { return kHeaderBytes + frames_ * kBytesPerFrame; }

    int64_t read(char* buf, uint64_t n)
    {
        const int64_t total = size();
        if (pos_ >= total) return 0;
        const int64_t want = std::min<int64_t>(int64_t(n), total - pos_);
        int64_t done = 0;
        while (done < want) {
            if (pos_ < kHeaderBytes) {
                const int64_t c = std::min<int64_t>(kHeaderBytes - pos_, want - done);
                std::memcpy(buf + done, header_.constData() + pos_, size_t(c));
                pos_ += c;
                done += c;
                continue;
            }
            if (pos_ >= carryPos_ && pos_ < carryPos_ + int64_t(carry_.size())) {
                const int64_t off = pos_ - carryPos_;
                const int64_t c = std::min<int64_t>(int64_t(carry_.size()) - off, want - done);
                std::memcpy(buf + done, carry_.data() + off, size_t(c));
                pos_ += c;
                done += c;
                continue;
            }
            const int64_t frame = (pos_ - kHeaderBytes) / kBytesPerFrame;
            // Any read away from where the synthesizer stands, after a seek or a jump back, moves
            // the player first.
            if (frame != synthFrame_) seekTo(frame);
            const int count = int(std::min<int64_t>(kChunkFrames, frames_ - frame));
            if (count <= 0) break;
            carry_.resize(size_t(count) * kBytesPerFrame);
            // Interleaved stereo: left samples at offset 0 and right at offset 1, both with a
            // stride of 2 samples in the same buffer.
            if (fl_->fluid_synth_write_s16(synth_, count, carry_.data(), 0, 2, carry_.data(), 1, 2) != FLUID_OK)
                return done > 0 ? done : -1;
            carryPos_ = kHeaderBytes + frame * kBytesPerFrame;
            synthFrame_ = frame + count;
        }
        return done;
    }

    int64_t seek(int64_t offset)
    {
        // Only the offset moves here; the synthesizer is moved by the next read. An offset equal
        // to size() is allowed, and reads there return 0.
        if (offset < 0 || offset > size()) return MPV_ERROR_GENERIC;
        pos_ = offset;
        return offset;
    }

private:
    void restartPlayer()
    {
        if (player_) {
            fl_->fluid_player_stop(player_);
            fl_->delete_fluid_player(player_);
            player_ = nullptr;
        }
        fl_->fluid_synth_all_sounds_off(synth_, -1);
        fl_->fluid_synth_system_reset(synth_);
        fluid_player_t* p = fl_->new_fluid_player(synth_);
        if (!p) return;
        // The player reads from the song's bytes in memory, which song_ keeps alive for the
        // renderer's life.
        if (fl_->fluid_player_add_mem(p, song_->smf.constData(), size_t(song_->smf.size())) != FLUID_OK ||
            fl_->fluid_player_play(p) != FLUID_OK) {
            fl_->delete_fluid_player(p);
            return;
        }
        player_ = p;
        synthFrame_ = 0;
    }

    // Moves the synthesizer to a frame of the stream.
    void seekTo(int64_t frame)
    {
        // The old chunk belongs to the old position. The frame converts to seconds and then to a
        // tick through the tempo map.
        carry_.clear();
        const int64_t tick = song_->tickAt(double(frame) / kMidiRate);
        // A player that stopped, for example at the song's end, is rebuilt before it can be moved.
        if (!player_ || fl_->fluid_player_get_status(player_) != FLUID_PLAYER_PLAYING) restartPlayer();
        if (!player_) return;
        fl_->fluid_synth_all_sounds_off(synth_, -1);
        if (tick > 0 && tick < song_->totalTicks) fl_->fluid_player_seek(player_, int(tick));
        else if (tick == 0 && synthFrame_ != 0) restartPlayer();
        synthFrame_ = frame;
    }

    const FluidSynthApi* fl_ = LoadFluidSynth();  // loaded: the synthesizer comes from it
    MidiStreams* owner_;
    std::shared_ptr<const MidiSong> song_;
    fluid_synth_t* synth_;
    fluid_player_t* player_ = nullptr;
    QByteArray header_;
    int64_t frames_ = 0;
    int64_t pos_ = 0;
    int64_t synthFrame_ = 0;  // next frame the synthesizer renders
    std::vector<char> carry_;  // rendered bytes starting at carryPos_
    int64_t carryPos_ = 0;
};

// These plain functions give libmpv C callbacks, and each one turns the cookie back into its
// renderer.
int64_t readFn(void* cookie, char* buf, uint64_t n) { return static_cast<MidiRenderer*>(cookie)->read(buf, n); }
int64_t seekFn(void* cookie, int64_t offset) { return static_cast<MidiRenderer*>(cookie)->seek(offset); }
int64_t sizeFn(void* cookie) { return static_cast<MidiRenderer*>(cookie)->size(); }
// Deleting the renderer stops its player and returns its synthesizer to the cache.
void closeFn(void* cookie) { delete static_cast<MidiRenderer*>(cookie); }

int openFn(void* userData, char* uri, mpv_stream_cb_info* info)
{
    auto* streams = static_cast<MidiStreams*>(userData);
    std::shared_ptr<const MidiSong> song = streams->find(QString::fromUtf8(uri));
    // Only songs still registered can be opened; add keeps just the latest two.
    if (!song) return MPV_ERROR_LOADING_FAILED;
    auto* synth = static_cast<fluid_synth_t*>(streams->takeSynth());
    if (!synth) return MPV_ERROR_LOADING_FAILED;
    auto* r = new MidiRenderer(streams, song, synth);
    // A renderer whose player could not start is deleted, which also returns the synthesizer taken
    // above.
    if (!r->ok()) {
        delete r;
        return MPV_ERROR_LOADING_FAILED;
    }
    info->cookie = r;
    info->read_fn = readFn;
    info->seek_fn = seekFn;
    info->size_fn = sizeFn;
    info->close_fn = closeFn;
    return 0;
}

void quietFluid(const FluidSynthApi* fl)
{
    static std::once_flag once;
    // Warning, info and debug output is silenced once per process; the error levels are left
    // alone.
    std::call_once(once, [fl] {
        fl->fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
        fl->fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
        fl->fluid_set_log_function(FLUID_DBG, nullptr, nullptr);
    });
}

} // namespace

MidiStreams::MidiStreams(mpv_handle* mpv, const MpvApi* api)
{
    // registered_ stays false without a handle or API, or when registration fails, and prepare
    // then refuses every file.
    if (mpv && api) registered_ = api->mpv_stream_cb_add_ro(mpv, kProtocol, this, openFn) >= 0;
}

MidiStreams::~MidiStreams()
{
    // The owner destroys the libmpv instance first, so no stream is open.
    // Synthesizer and settings exist only once FluidSynth was loaded.
    std::lock_guard<std::mutex> lock(mutex_);
    const FluidSynthApi* fl = (idleSynth_ || settings_) ? LoadFluidSynth() : nullptr;
    if (idleSynth_) fl->delete_fluid_synth(static_cast<fluid_synth_t*>(idleSynth_));
    if (settings_) fl->delete_fluid_settings(static_cast<fluid_settings_t*>(settings_));
}

QString MidiStreams::add(std::shared_ptr<const MidiSong> song)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Ids rise from 1, and the map orders them, so begin() is always the oldest. Adding id 3
    // erases id 1. A renderer already open keeps its own shared pointer.
    const int64_t id = next_++;
    songs_[id] = std::move(song);
    // Only the latest songs can still be opened; older ones are forgotten.
    while (songs_.size() > 2) songs_.erase(songs_.begin());
    return QStringLiteral("%1://%2").arg(QLatin1String(kProtocol)).arg(id);
}

MidiStreams::Prepared MidiStreams::prepare(const QString& path)
{
    auto failed = [](int error, const QString& reason) { return Prepared{{}, 0, error, reason}; };
    auto words = [](const char* english) { return platform::ReasonText(QString::fromLatin1(english)); };
    QFile f(path);
    QByteArray bytes;
    // At most 64 MiB is read. A file that cannot be opened leaves the bytes empty and fails the
    // parse as "not a MIDI file".
    if (f.open(QIODevice::ReadOnly)) bytes = f.read(64 << 20);
    auto song = std::make_shared<MidiSong>();
    QString why;
    if (!ParseMidiFile(bytes, song.get(), &why)) return failed(kErrNotMidi, platform::ReasonText(why));
    if (!LoadFluidSynth(&why))
        return failed(kErrNoEngine, platform::ReasonWithDetails(words("the MIDI synthesizer could not start"), why));
    if (!isRegistered() || MidiSoundFontPath().isEmpty()) return failed(MPV_ERROR_LOADING_FAILED, words("no MIDI sound font"));
    if (!synthReads(*song, &why)) {
        // An empty reason means no synthesizer could be made, not that the song was refused.
        if (why.isEmpty()) return failed(kErrNoEngine, words("the MIDI synthesizer could not start"));
        return failed(kErrNotMidi, platform::ReasonText(why));
    }
    const double length = song->lengthSeconds();
    return {add(song), length, 0, {}};
}

bool MidiStreams::owns(const QString& url) const { return find(url) != nullptr; }

std::shared_ptr<const MidiSong> MidiStreams::find(const QString& url) const
{
    // The text after the prefix must be a whole decimal id; anything else is not a song address.
    const QString prefix = QLatin1String(kProtocol) + QStringLiteral("://");
    if (!url.startsWith(prefix)) return nullptr;
    bool ok = false;
    const int64_t id = url.mid(prefix.size()).toLongLong(&ok);
    if (!ok) return nullptr;
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = songs_.find(id);
    return it == songs_.end() ? nullptr : it->second;
}

void* MidiStreams::takeSynth()
{
    // The mutex is held for the whole call, so loading a sound font holds up add, find and
    // returnSynth too.
    std::lock_guard<std::mutex> lock(mutex_);
    if (idleSynth_) {
        void* s = idleSynth_;
        idleSynth_ = nullptr;
        return s;
    }
    const QString font = MidiSoundFontPath();
    if (font.isEmpty()) return nullptr;
    const FluidSynthApi* fl = LoadFluidSynth();
    if (!fl) return nullptr;
    quietFluid(fl);
    // The settings are made once and shared by every synthesizer; they are deleted only by the
    // destructor.
    if (!settings_) {
        fluid_settings_t* st = fl->new_fluid_settings();
        if (!st) return nullptr;
        fl->fluid_settings_setnum(st, "synth.sample-rate", kMidiRate);
        fl->fluid_settings_setnum(st, "synth.gain", 0.6);
        fl->fluid_settings_setint(st, "synth.cpu-cores", 1);
        fl->fluid_settings_setint(st, "synth.lock-memory", 0);
        // Player timing follows the samples rendered, not the wall clock, so rendering faster than
        // real time keeps the MIDI player in step.
        fl->fluid_settings_setstr(st, "player.timing-source", "sample");
        settings_ = st;
    }
    fluid_synth_t* synth = fl->new_fluid_synth(static_cast<fluid_settings_t*>(settings_));
    if (!synth) return nullptr;
    // A font that fails to load deletes the new synthesizer, so the caller gets null and nothing
    // leaks.
    if (fl->fluid_synth_sfload(synth, font.toLocal8Bit().constData(), 1) == FLUID_FAILED) {
        fl->delete_fluid_synth(synth);
        return nullptr;
    }
    return synth;
}

bool MidiStreams::synthReads(const MidiSong& song, QString* why)
{
    why->clear();
    // Nothing to play: nothing for FluidSynth to refuse either.
    if (song.totalTicks <= 0) return true;
    auto* synth = static_cast<fluid_synth_t*>(takeSynth());
    if (!synth) return false;
    const FluidSynthApi* fl = LoadFluidSynth();  // loaded: the synthesizer comes from it
    bool reads = false;
    if (fluid_player_t* p = fl->new_fluid_player(synth)) {
        // The player reads its file when it first renders; a file it cannot
        // read ends it there and then.
        if (fl->fluid_player_add_mem(p, song.smf.constData(), size_t(song.smf.size())) == FLUID_OK &&
            fl->fluid_player_play(p) == FLUID_OK) {
            int16_t frames[2 * 64];
            // Rendering 64 frames makes the player parse the file. A player that is no longer
            // playing afterwards refused it.
            fl->fluid_synth_write_s16(synth, 64, frames, 0, 2, frames, 1, 2);
            reads = fl->fluid_player_get_status(p) == FLUID_PLAYER_PLAYING;
        }
        fl->fluid_player_stop(p);
        fl->delete_fluid_player(p);
    }
    returnSynth(synth);
    if (!reads) *why = QStringLiteral("FluidSynth cannot read it");
    return reads;
}

void MidiStreams::returnSynth(void* s)
{
    if (!s) return;
    auto* synth = static_cast<fluid_synth_t*>(s);
    const FluidSynthApi* fl = LoadFluidSynth();  // loaded: the synthesizer comes from it
    // The reset runs before the lock is taken, so the next user gets a quiet, default synthesizer.
    // The cache holds one; any more are deleted.
    fl->fluid_synth_all_sounds_off(synth, -1);
    fl->fluid_synth_system_reset(synth);
    std::lock_guard<std::mutex> lock(mutex_);
    if (!idleSynth_) {
        idleSynth_ = synth;
        return;
    }
    fl->delete_fluid_synth(synth);
}

} // namespace players
