// The engine's light path: plain local audio files (MP3, WAV, OGG, FLAC,
// Opus; WMA, AAC and ALAC of one sound track in ASF or MP4) decoded in the
// process (libmpg123 for MP3, FFmpeg's libraries for ASF and MP4
// (avdecoder.h), libsndfile for the rest) into a stream of the sound server. It starts in a few milliseconds and
// holds a few MiB, where libmpv takes some hundred milliseconds and tens of
// MiB to load; the engine gives it what it can take and everything else to
// libmpv.
//
// It plays as libmpv does: the same lengths (an MP3's from its frame count,
// as libmpv reports it), positions of what is heard, the player's own level
// (cubic, like libmpv's volume), balance and mute applied to the samples,
// mono at libmpv's level on both channels, speed with the pitch kept, and
// never a mono stream.
//
// A file is read by what it holds, whatever its name: a WAV or an Ogg named
// .mp3 goes to libsndfile, an MP3 named .wma to libmpg123, and what no
// decoder plays whole (a chained Ogg, a WAV whose sizes were never written,
// a film named .mp4, a file of which almost nothing decodes) stays with
// libmpv. An MP3 decoder that changed its format or
// failed is never read or moved again: the clip ends there (libmpg123 writes
// past its buffers when such a stream is read after a seek).
#pragma once

#include "core/playsource.h"
#include "platform/soundserver.h"

#include <QString>
#include <QVariantMap>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace players {

// Plain local audio files take the light path (on, the default) or go to
// libmpv like everything else (tests hold both to the same behaviour). Under
// QUORVELLA_TEST=1, QUORVELLA_TEST_AUDIO_PATH=mpv turns it off for the process.
void UseLightAudioPath(bool on);
bool LightAudioPathUsed();

class LightAudio {
public:
    struct Info {
        double length = 0;  // seconds, as libmpv would report it
        int rate = 0;
        int channels = 0;   // of the file
        QString format;     // "mp3", "wav", "flac", "ogg", "asf", "mov,mp4,m4a,3gp,3g2,mj2"
        QString codec;      // "mp3", "pcm_s16le", "flac", "vorbis", "opus", "wmav2", "aac", "alac" ...
        int64_t bitrate = 0;  // bits per second, 0 when unknown
        QString title;        // from the tags, "" when none
        QVariantMap metadata;  // tags by libmpv's names (title, artist, album, comment, copyright ...)
        // The length is a guess from the file's size (an MP3 with no header
        // that counts its frames); a scan of its frames tells the true one.
        bool lengthGuessed = false;
        // The bit rate is that of all the frames, known once they are
        // counted (an MP3 of varying or unknown rates), which the first
        // question for it starts.
        bool bitrateCounted = false;
    };

    // A file's samples as interleaved floats, `channels` (1 or 2) per frame.
    class Decoder {
    public:
        virtual ~Decoder() = default;
        // Up to `frames` frames into out; fewer only at the end (or where
        // the file is damaged, which ends it).
        size_t read(float* out, size_t frames);
        // Goes to `frame`; false when the decoder cannot (it has ended for good).
        bool seek(int64_t frame);
        int rate = 0;
        int channels = 0;

    protected:
        virtual size_t decode(float* out, size_t frames) = 0;
        virtual bool seekTo(int64_t frame) = 0;

    private:
        friend class LightAudio;
        std::vector<float> head_;  // decoded at open, given out first
        size_t headAt_ = 0;
    };

    // The decoder for the file, chosen by what it holds; null when the file
    // is for libmpv. `info` is filled in.
    static std::unique_ptr<Decoder> OpenDecoder(const QString& path, Info* info);

    // What a scan of an MPEG audio file's frames tells.
    struct MpegScan {
        double length = 0;     // seconds, as libmpv counts them (whole frames)
        int64_t bitrate = 0;   // bits per second, over all of them
    };
    // Scans the frames up to the end or a change of format (where playback
    // ends too); false when there is none. `stop` ends it early.
    static bool ScanMpeg(const QString& path, const std::atomic<bool>& stop, MpegScan* scan);

    LightAudio();
    ~LightAudio();
    LightAudio(const LightAudio&) = delete;
    LightAudio& operator=(const LightAudio&) = delete;

    // A file of a kind the light path reads, by its name; what the file
    // holds decides when it opens.
    static bool Takes(const QString& path);
    // A sample rate the light path plays: one the sound server takes, at
    // which a quarter of a second is a small buffer and a millisecond a sample.
    static bool RateFits(long rate);
    // The light path plays the source: a local file it takes, while the path is on.
    static bool Plays(const core::PlaySource& source);

    // Opens the file and starts it (held still when `paused`); false when
    // it cannot be read here or there is no sound server: the file is then
    // for libmpv. The stream of the clip before stays when its format fits.
    bool open(const QString& path, bool paused);
    // Ends the clip and its stream.
    void close();
    const Info& info() const { return info_; }
    // The clip's length in seconds: the guess of info() until its frames
    // have been counted (in the background, once it plays), then the count.
    double length() const;

    void setPaused(bool paused);
    // Goes to `seconds`; what plays next is from there.
    void seek(double seconds);
    // The position heard now, in seconds.
    double position() const;
    // Seconds until the server has taken the last sample (it is heard as
    // the sink plays out the little it holds; nothing the engine does to the
    // clip afterwards cuts it off); -1 while there is more to decode (or the
    // clip loops).
    double untilEnd() const;
    // The stream broke off.
    bool failed() const;
    // `wake` is called (on another thread) when there is news of the clip:
    // it has been decoded to its end (untilEnd()), its stream broke off
    // (failed()) or its frames have been counted (length()). It only passes
    // the word on; the clip is asked from the thread that plays it.
    void setWake(std::function<void()> wake);

    // volume 0..130 on libmpv's scale; left, right 0..1.
    void setLevels(double volume, bool mute, double left, double right);
    void setSpeed(double speed);
    void setLoop(bool on);
    bool loops() const;

    // The bit rate of the clip's sound in bits per second, 0 while unknown:
    // info().bitrate, or for frames of varying rates their count, which the
    // first question starts.
    int64_t bitrate() const;

    class Stretcher;

private:
    struct LengthScan;
    size_t fill(float* out, size_t frames, int64_t at);
    size_t produce(float* out, size_t frames);
    // Waits (a little) until the last sample of a clip played to its end
    // has been heard.
    void waitForTail();
    // Counts the clip's frames on a thread of its own (once).
    void startScan() const;
    void stopScan();
    // The frames of the clip are counted.
    bool scanned() const;

    Info info_;
    QString path_;
    mutable std::unique_ptr<LengthScan> scan_;  // started when a figure needs it
    platform::SoundServer::Playback output_;
    // Under the output's lock (the sound server's thread fills from them):
    std::unique_ptr<Decoder> decoder_;
    std::unique_ptr<Stretcher> stretcher_;
    struct Mark {
        int64_t at;     // stream frame
        double media;   // media frame heard at `at`
        double speed;   // media frames per stream frame from there
    };
    std::vector<Mark> marks_;
    bool markWanted_ = true;
    int64_t mediaFrame_ = 0;  // the media frame of the next sample produced
    int64_t endAt_ = -1;      // stream frame after the last sample, once decoded
    int64_t tailEnd_ = -1;    // the same, kept when the clip is held or sent back afterwards
    bool held_ = false;       // nothing more is written (held still after its end)
    double gain_ = 1, left_ = 1, right_ = 1;
    double speed_ = 1;
    bool loop_ = false;
    std::function<void()> wake_;
    std::vector<float> scratch_;
};

} // namespace players
