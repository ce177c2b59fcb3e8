// MIDI files for the player engine. libmpv does not decode MIDI, so a MIDI
// file is parsed here (length from its ticks and tempo changes), rendered by
// FluidSynth with a General MIDI sound font, and handed to libmpv as a PCM
// WAV stream of exactly that length through a stream protocol of the engine's
// own. Seeking in the stream seeks the MIDI player, so the control seeks,
// pauses, stops, reports position and length, and reaches the end the same
// way as for any other clip.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

struct mpv_handle;

namespace players {

struct MpvApi;

// A standard MIDI file and its timing.
struct MidiSong {
    QByteArray smf;  // the standard MIDI file (unwrapped from an RMID file)
    int format = 0;
    int tracks = 0;
    int division = 480;       // ticks per quarter note (or per SMPTE frame)
    double smpteTickSeconds = 0;  // > 0 for SMPTE timing
    int64_t totalTicks = 0;   // the end of the longest track
    // Tempo changes (tick, microseconds per quarter note), sorted by tick,
    // starting with the tempo in force at tick 0.
    std::vector<std::pair<int64_t, double>> tempo;

    double secondsAt(int64_t tick) const;
    int64_t tickAt(double seconds) const;
    double lengthSeconds() const { return secondsAt(totalTicks); }
};

// Parses a .mid or RIFF .rmi file. False with a reason when the bytes are not
// a MIDI file.
bool ParseMidiFile(const QByteArray& bytes, MidiSong* song, QString* error);

// The General MIDI sound font used for rendering ("" when none is installed).
QString MidiSoundFontPath();

// PCM format of the rendered stream.
constexpr int kMidiRate = 44100;
constexpr int kMidiChannels = 2;

// The MIDI stream protocol of one libmpv instance: songs are registered
// under an address, and libmpv opens that address like a file.
class MidiStreams {
public:
    static constexpr const char* kProtocol = "qvmidi";

    MidiStreams(mpv_handle* mpv, const MpvApi* api);
    ~MidiStreams();
    MidiStreams(const MidiStreams&) = delete;
    MidiStreams& operator=(const MidiStreams&) = delete;

    bool isRegistered() const { return registered_; }

    // A MIDI file made ready to play: read, taken by FluidSynth and
    // registered. Its address and length; or, with an empty address, why
    // not (kErrNotMidi, kErrNoEngine, libmpv's loading failure) in words.
    struct Prepared {
        QString url;
        double length = 0;
        int error = 0;
        QString reason;
    };
    Prepared prepare(const QString& path);
    // Registers a song and returns the address libmpv opens it by.
    QString add(std::shared_ptr<const MidiSong> song);
    // True when `url` is the address of a registered song.
    bool owns(const QString& url) const;

    // Whether FluidSynth reads the song. Our own reading only finds the
    // length; FluidSynth refuses some files it takes (a track cut short, a
    // track missing), and would render them as silence of that length.
    // False with a reason when it refuses; also false, with an empty reason,
    // when no synthesizer can be made.
    bool synthReads(const MidiSong& song, QString* why);

    // ---- used by the stream callbacks (libmpv's threads)
    std::shared_ptr<const MidiSong> find(const QString& url) const;
    // A synthesizer with the sound font loaded: a cached one when free.
    // FluidSynth is loaded by the first call.
    void* takeSynth();          // fluid_synth_t*, nullptr on failure
    void returnSynth(void* s);  // back into the cache (or deleted)

private:
    mutable std::mutex mutex_;
    std::map<int64_t, std::shared_ptr<const MidiSong>> songs_;
    int64_t next_ = 1;
    bool registered_ = false;
    void* settings_ = nullptr;     // fluid_settings_t*
    void* idleSynth_ = nullptr;    // fluid_synth_t*
};

} // namespace players
