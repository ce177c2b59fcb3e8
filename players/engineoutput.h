// The engine's outputs: the ways its clip is heard (and seen). libmpv plays
// everything (mpvoutput.h); the light path plays plain local audio files in
// the process (lightoutput.h). The engine (mpvengine.h) keeps the clip's
// model, its notes and its end; it drives the output that plays the clip
// through the seam below and hears from it through EngineOutput::Events.
// An output knows nothing of the model: the engine weighs what it is told
// against the state of its clip.
#pragma once

#include "core/playsource.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <QVariantMap>

namespace players {

// Error numbers of failures (besides libmpv's own negative numbers).
constexpr int kErrNoSource = -1001;         // empty source
constexpr int kErrRefusedProtocol = -1002;  // a protocol the program does not play
constexpr int kErrFileMissing = -1003;      // a local file that does not exist
constexpr int kErrNotMidi = -1004;          // a .mid/.midi/.rmi file that is not MIDI
constexpr int kErrNoEngine = -1005;         // libmpv (or FluidSynth, for MIDI) could not be loaded or started
constexpr int kErrSoundOutput = -14;        // the sound device could not be opened (libmpv's own number)

// libmpv's words for one of its error numbers, in the interface's language
// (known also before libmpv is loaded).
QString EngineErrorText(int code);

// Two kinds of clips play their own way: pictures (shown for a fixed time,
// with the engine's own clock) and MIDI files (rendered by FluidSynth and
// fed to libmpv as a PCM stream, see midisource.h). Pictures are known by
// the path's extension; a MIDI file by its extension or by what it holds
// (a MIDI file under another name plays too).
bool IsMidiPath(const QString& path);
bool IsMidiFile(const QString& path);
bool IsPicturePath(const QString& path);

// Where pictures go: into an X11 window (libmpv draws there itself) or
// rendered in software into a QImage that the host paints.
enum class VideoMode { Embedded, Software };

struct OpenOptions {
    bool startPaused = false;
    bool waitForCache = false;  // start only once the network cache is filled
};

// The player's levels, which every output applies to what it plays.
struct OutputLevels {
    double volume = 100;  // 0..130, libmpv's scale
    bool mute = false;
    double left = 1;   // gains of the two channels, 0..1
    double right = 1;
};

// What an output's open made of the source.
struct OutputOpen {
    bool plays = false;  // the output plays it (held still when asked to)
    // When it does not: the failure's number and reason, or 0 where the
    // output leaves the source to another (the light path to libmpv).
    int error = 0;
    QString reason;
    bool midi = false;     // rendered from a MIDI file
    bool picture = false;  // a picture, by its name
};

// What the output knows of its clip once it is open.
struct OpenedClip {
    double length = 0;      // seconds, 0 while unknown
    QString title;          // "" when it has none
    QVariantMap tags;       // metadata by libmpv's keys (title, artist, album ...)
    bool video = false;     // a picture track is selected (not a cover)
    QSize size{0, 0};       // its size as the container tells it; empty when it does not
    bool picture = false;   // the picture track is a still picture
};

class EngineOutput {
public:
    // What an output tells the engine, from the event loop (outputWakes from
    // any thread).
    class Events {
    public:
        // There is something to tell: the engine asks for it (MpvOutput::pump)
        // from the event loop.
        virtual void outputWakes() = 0;
        // The clip (or the next entry of a play list) is open.
        virtual void outputOpened(const OpenedClip& clip) = 0;
        // Playback started, or restarted after a seek.
        virtual void outputRestarted() = 0;
        virtual void outputPosition(double seconds) = 0;
        virtual void outputLength(double seconds) = 0;
        // What is heard now (libmpv's audio position); -1: no sound.
        virtual void outputHeard(double seconds) = 0;
        // Decoded to the end: `unheard` seconds of it are still to be heard,
        // or -1 where the output cannot tell (the engine reckons it from
        // what outputHeard said).
        virtual void outputAtEnd(double unheard) = 0;
        virtual void outputFailed(int code, const QString& reason) = 0;
        // The clip plays without its sound (1) or picture (2) output.
        virtual void outputWarning(int code, const QString& text) = 0;
        // The next entry of a multi-entry clip starts.
        virtual void outputNextEntry() = 0;
        // Waiting for the network cache, and how full it is.
        virtual void outputBuffering(bool on) = 0;
        virtual void outputCacheFill(int percent) = 0;
        // The picture's size as decoded (with its first frame).
        virtual void outputDecodedSize(const QSize& size) = 0;
        // A frame rendered in software.
        virtual void outputFrame(const QImage& frame) = 0;

    protected:
        ~Events() = default;
    };

    virtual ~EngineOutput() = default;

    // Opens `source` in place of what the output played and starts it (held
    // still with options.startPaused).
    virtual OutputOpen open(const core::PlaySource& source, const OpenOptions& options) = 0;
    virtual void pause(bool on) = 0;
    // Goes to `seconds`; Events::outputRestarted follows.
    virtual void seek(double seconds) = 0;
    // Where the output is now, in seconds; -1 when it cannot tell.
    virtual double position() const = 0;
    // Where it is between its position reports, for an output that reports
    // only as often as the readouts change; -1 for one that reports as it
    // goes (the engine's last report is then as good).
    virtual double positionBetweenReports() const { return -1; }
    virtual void setLevels(const OutputLevels& levels) = 0;
    virtual void setSpeed(double speed) = 0;
    // Plays the clip over and over, or once; false when the output refused.
    virtual bool setLoop(bool on) = 0;
    // Ends what the output plays.
    virtual void close() = 0;
    // The engine forgot the item (a failure, the next entry of a play list)
    // or the whole clip (another is opened, or none): what the output still
    // had to tell of it is not told. A forgotten clip may still be heard
    // until close() or the next open().
    virtual void forgetItem() = 0;
    virtual void forgetClip() = 0;
};

} // namespace players
