// The link to the desktop's sound server (PulseAudio, or PipeWire's PulseAudio
// service): what the mixer panel and the channel balance read and set.
//
// One connection for the process, made on first use, on a libpulse thread of
// its own; it never starts a server. It keeps a snapshot of the default sink,
// every source and this process's own playback streams (those whose
// application.process.id is ours), kept current by the server's change
// notices. Getters only read the snapshot (no round trip, no waiting);
// setters send the change and update the snapshot at once. A server that goes
// away empties the snapshot; the link tries again at most once a second.
//
// This process's playback streams are the "wave" line: its level, mute and
// two-channel balance are held here and given to every stream of ours, also
// to each new one as soon as the server reports it. A stream's channel i gets
// wave level x the balance of its side (left or right positions; centre and
// LFE take the smaller side, a mono stream the larger).
//
// Volumes here are on the server's scale: 0 silent, kSoundVolumeNorm 100 %.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

namespace platform {

constexpr uint32_t kSoundVolumeNorm = 0x10000;

// The program's levels 0..65535 against the server's 0..100 % (the percent
// the desktop shows), linear and rounded: 32768 is 50 %. Server volumes over
// 100 % read as 65535.
uint32_t LevelToSoundVolume(uint32_t level);
uint32_t SoundVolumeToLevel(uint32_t volume);

// One sink or source as the snapshot holds it.
struct SoundDevice {
    bool found = false;
    QString name;
    QString description;
    uint32_t volume = 0;    // the loudest channel
    bool mute = false;
    bool monitor = false;   // a source that records a sink's output
    bool linePort = false;  // its active port is a line input
};

class SoundServer {
public:
    // The process's link; the first call connects and waits (at most about a
    // second) for the first snapshot or the failure.
    static SoundServer& Instance();
    ~SoundServer();
    SoundServer(const SoundServer&) = delete;
    SoundServer& operator=(const SoundServer&) = delete;

    bool IsConnected() const;

    // ---- devices (not found: found == false)
    SoundDevice DefaultSink() const;
    SoundDevice DefaultSource() const;
    SoundDevice SourceNamed(const QString& name) const;
    // The first source (by server index) whose active port is of line type.
    SoundDevice FirstLineSource() const;
    // The source that records the default sink ("" when there is none).
    QString DefaultSinkMonitor() const;

    // Sets the loudest channel to `volume`, the others in proportion, so a
    // balance stays. False when the device is unknown or there is no server.
    bool SetSinkVolume(const QString& name, uint32_t volume);
    bool SetSinkMute(const QString& name, bool mute);
    bool SetSourceVolume(const QString& name, uint32_t volume);
    bool SetSourceMute(const QString& name, bool mute);

    // ---- this process's playback streams
    uint32_t WaveVolume() const;
    bool WaveMute() const;
    // Left and right volumes of the two-channel balance.
    std::pair<uint32_t, uint32_t> WaveBalance() const;
    int WaveStreamCount() const;
    // False without a server (then nothing changes).
    bool SetWaveVolume(uint32_t volume);
    bool SetWaveMute(bool mute);
    // Held also without a server, for the streams of a server that comes
    // later; false when there is none now.
    bool SetWaveBalance(uint32_t left, uint32_t right);

    // Waits until every change sent so far is done; false after `ms`.
    bool WaitIdle(int ms) const;

    // A peak meter: a small record stream on one source, in stereo. Starting
    // an already running meter changes nothing.
    class Meter {
    public:
        explicit Meter(const QString& source);
        ~Meter();
        Meter(const Meter&) = delete;
        Meter& operator=(const Meter&) = delete;
        QString Source() const { return source_; }
        // True when the stream runs or was started now.
        bool Start();
        bool Running() const;
        // The latest peak of the louder channel, 0..32767.
        uint32_t Peak() const;
        // Streams started by this meter so far.
        int Starts() const { return starts_; }

    private:
        QString source_;
        int starts_ = 0;
        struct State;
        std::shared_ptr<State> state_;
        friend class SoundServer;
    };

    // A playback stream of this process on the default sink, at the wave
    // line's level and balance from its first sample. The samples (float,
    // interleaved) come from `fill`, called under the loop's lock (by the
    // libpulse thread as the server asks, and in Feed and Restart) with room
    // for up to `frames` frames and the stream frame they start at; it gives
    // how many it wrote, 0 when it has nothing more for now. Frames are
    // counted over the stream's life: a sample written at frame f is heard
    // when HeardFrame() reaches f. `broken`, also called on the libpulse
    // thread, says that the stream broke off (Failed()); it only passes the
    // word on (it may not call the stream back).
    class Playback {
    public:
        using Fill = std::function<size_t(float* out, size_t frames, int64_t at)>;
        using Broken = std::function<void()>;
        explicit Playback(Fill fill, Broken broken = {});
        ~Playback();
        Playback(const Playback&) = delete;
        Playback& operator=(const Playback&) = delete;
        // Connects a stream of this format (a stream of the same format stays
        // as it is); false without a server.
        bool Open(int rate, int channels, const QString& name, bool paused);
        void Close();
        // The stream broke off (the server went, the sink vanished).
        bool Failed() const;
        void SetPaused(bool paused);
        // Drops what the server holds and has not played: the next samples
        // (a stream's worth asked of `fill` at once) follow the last one the
        // sink has taken, none of them lost and no silence between.
        void Restart();
        // Asks `fill` again for what the stream has room for (after it
        // said it had nothing more).
        void Feed();
        // The frame heard now; the frame the server reads now (heard once
        // the sink has played what it holds); the frame the next sample
        // written goes to.
        int64_t HeardFrame() const;
        int64_t ReadFrame() const;
        int64_t WrittenFrame() const;
        // Runs `f` while the libpulse thread waits (no `fill` meanwhile).
        void Locked(const std::function<void()>& f) const;

    private:
        struct State;
        std::unique_ptr<State> state_;
    };

private:
    SoundServer();
    bool setDevice(bool sink, const QString& name, uint32_t volume, bool muteChange, bool mute);
    // Runs `change` on the held wave state and sends it to the streams; false
    // without a server (then the change is made only when heldWithoutServer).
    bool changeWave(bool heldWithoutServer, const std::function<void()>& change);
    struct Impl;
    std::unique_ptr<Impl> d_;
    friend class Meter;
    friend class Playback;
};

} // namespace platform
