// The playback engine behind both player controls, driven from the GUI
// thread. It keeps a model of its clip (state, position, length, picture
// size) and turns what happens to it into notes for its control; the clip
// is heard (and seen) through one of two outputs (engineoutput.h): the light
// path (lightoutput.h) for plain local audio files, decoded in the process,
// and libmpv (mpvoutput.h), made (and loaded) when the engine first needs
// it, for everything else and what the light path cannot read. Both tell
// the engine the same things, so a control cannot tell which one plays.
//
// Notes are queued as the outputs report and delivered one by one from the
// event loop, in the order they were made. Notes that belong to a clip the
// control has since replaced or closed are dropped, so a control never sees
// the end of an old clip after it has started a new one.
//
// The engine opens what core::ResolvePlaySource made of an entry: a local
// file or an address of a protocol the program plays (file, http, https,
// mms, mmst, mmsh, rtsp, cdda). Pictures are shown for kPictureSeconds, on
// the engine's own clock.
#pragma once

#include "core/playsource.h"
#include "players/engineoutput.h"

#include <QElapsedTimer>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <QTimer>
#include <QVariant>
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>

namespace players {

class LightOutput;
class MpvOutput;

// What the engine is doing with its clip.
enum class EngineState {
    Closed,   // no clip
    Opening,  // a clip is being opened (connecting, loading, first buffering)
    Playing,
    Paused,
    Stopped,  // paused at the start by stop(); the clip stays open
    Ended,    // the end of the clip was reached; the clip stays open
};

// The model as it was when a note was made.
struct EngineSnapshot {
    EngineState state = EngineState::Closed;
    bool loaded = false;  // the clip is open (its tracks and length are known)
    double position = 0;  // seconds
    double duration = 0;  // seconds, 0 while unknown
    bool seeking = false;
    bool buffering = false;
    int bufferPercent = 0;
};

struct EngineNote {
    enum Kind {
        Opening,       // a clip starts opening (text = the source as given)
        Opened,        // the clip is open: tracks, length and picture size known
        StateChanged,  // oldState -> snap.state
        Position,      // the position moved (while playing, at most ~10 per second)
        SeekStarted,   // from -> to (seconds)
        SeekDone,      // from -> to; snap.position is the position after the seek
        Buffering,     // snap.buffering / snap.bufferPercent changed
        Ended,         // the end of the clip was reached (after StateChanged to Ended)
        Failed,        // the clip could not be opened or played: code, text
        Closed,        // the clip was closed
        Warning,       // code: 1 sound output, 2 picture output; text
        PictureSize,   // the picture's size came after the clip was open (first frame decoded)
    };
    Kind kind = Opening;
    EngineState oldState = EngineState::Closed;
    double from = 0;
    double to = 0;
    int code = 0;
    QString text;
    EngineSnapshot snap;
};

// How long a picture is shown (seconds).
constexpr double kPictureSeconds = 5.0;

// Failed notes carry the error numbers of engineoutput.h (kErrNoSource ...).

class MpvEngine : public QObject, private EngineOutput::Events {
    Q_OBJECT
public:
    using VideoMode = players::VideoMode;

    explicit MpvEngine(QObject* parent = nullptr);
    ~MpvEngine() override;

    // libmpv is there for this engine (made now if it was not).
    bool isReady() { return ensureMpv(); }
    QString setupError() const { return setupError_; }
    VideoMode videoMode() const { return videoMode_; }
    // The video mode chosen for the running platform (xcb: Embedded).
    static VideoMode DefaultVideoMode();

    // Embedded mode: the X11 window mpv draws into. Set before opening a clip.
    void setVideoWindow(quint64 wid);
    // Software mode: the size frames are rendered at (device pixels).
    void setRenderSize(const QSize& size);
    QImage frame() const { return frame_; }
    // Frames rendered in software mode since the engine was made.
    int64_t framesRendered() const { return framesRendered_; }

    // Opens `source` in place of the current clip and starts it. With
    // waitMs > 0 it returns once the clip is open or has failed, or after
    // waitMs (see waitUntilOpen). Returns isLoaded().
    bool open(core::PlaySource source, const OpenOptions& options = {}, int waitMs = 0);
    // Waits until a clip being opened is open or has failed, at most waitMs.
    // Events are processed meanwhile, except this engine's notes, which are
    // delivered from the event loop afterwards. Returns true when the clip
    // it waited for is open; false also when another clip or a close took
    // its place meanwhile. The engine may be gone when this returns (a
    // handler deleted it): callers that go on guard it with a QPointer.
    bool waitUntilOpen(int waitMs);
    // Unloads the clip (nothing is played afterwards).
    void close();
    // Plays from where the clip is; after the end, from its start (an end
    // the control has not been told of yet is no reason to start again: the
    // clip was just heard through).
    void play();
    void pause();
    // Pauses and goes back to the start; the clip stays open.
    void stop();
    // Seeks to an absolute position in seconds.
    void seek(double seconds);
    // Next (+1) or previous (-1) entry of a multi-entry clip, else chapter.
    void step(int delta);

    // ---- the model
    EngineState state() const { return state_; }
    bool isLoaded() const { return clip_.item.loaded; }
    // The entry last given to open() as given ("" after close()).
    QString source() const { return clip_.source.entry; }
    // What it named (kind None after close()).
    const core::PlaySource& playSource() const { return clip_.source; }
    double position() const;
    double duration() const { return clip_.item.duration; }
    QSize clipSize() const { return clip_.item.size; }
    bool isSeeking() const { return clip_.item.seeking; }
    bool isBuffering() const { return clip_.item.buffering; }
    int bufferPercent() const { return clip_.bufferPercent; }
    bool isPicture() const { return clip_.picture; }
    bool isMidi() const { return clip_.midi; }
    // The clip plays through the light path.
    bool isLight() const;
    int lastErrorCode() const { return errorCode_; }
    QString lastErrorText() const { return errorText_; }
    // Title of the clip: its metadata title, else its file name.
    QString mediaTitle() const { return clip_.item.title; }
    // A metadata entry of the clip ("" when absent), key matched case-blind.
    QString metadata(const QString& key) const;

    // ---- settings (kept across clips)
    void setVolume(double v);  // 0..100 (libmpv's volume scale)
    double volume() const { return volume_; }
    void setMute(bool on);
    bool mute() const { return mute_; }
    void setSpeed(double s);
    double speed() const { return speed_; }
    // Gains of the left and right channels (0..1); 1, 1 removes the filter.
    void setChannelGains(double left, double right);
    double leftGain() const { return gainL_; }
    double rightGain() const { return gainR_; }

    // Raw engine properties (libmpv's names), for the settings and
    // statistics dialogs: of the clip when the light path plays it and knows
    // the name, else of libmpv (made for it if need be).
    QVariant engineProperty(const char* name);
    bool setEngineProperty(const char* name, const QVariant& value);

    // Processes what libmpv has reported and delivers the notes (also runs
    // from the posted wake-up call).
    void drain();

signals:
    void note(const players::EngineNote& n);
    void frameUpdated();

private:
    struct Pending {
        uint64_t generation;
        EngineNote note;
    };

    // The entry of the clip being played (a play list has several).
    struct Item {
        bool loaded = false;   // open: tracks and length known
        bool started = false;  // first playback restart seen
        double position = 0;
        double duration = 0;
        QSize size{0, 0};
        bool video = false;       // a picture track is selected (not a cover)
        QSize decodedSize{0, 0};  // the picture's size as decoded, once known
        bool seeking = false;
        double seekFrom = 0;
        double seekTo = 0;
        bool buffering = false;  // waiting for the network cache
        QString title;
        QVariantMap metadata;
        // the end of the file: the sound output's last samples still play
        double heardAudio = -1;  // audio position heard at heardAudioAt (-1: no audio)
        QElapsedTimer heardAudioAt;
        bool playingTail = false;
        // The end was reached and its note is still on its way: the control
        // does not know yet that the clip is through.
        bool endUntold = false;
        // picture clock: position = base + running time
        double pictureBase = 0;
        QElapsedTimer pictureRun;
    };
    // Everything known of the clip, from its open to the next open or close.
    struct Clip {
        core::PlaySource source;
        EngineOutput* output = nullptr;  // the output that plays it
        bool pauseWanted = false;  // the user's pause (also stop)
        bool stopWanted = false;
        double pendingSeek = -1;   // asked for before it was open
        int bufferPercent = 0;
        bool picture = false;
        bool midi = false;
        Item item;
    };

    // The one place a clip is forgotten (open, close) and the one place its
    // entry is (those two, a failure, the next entry of a play list).
    void resetClip(const core::PlaySource& source);
    void resetItem();
    // The output that can play the source opens it; false when none does
    // (the failure is told).
    bool openOutput(const core::PlaySource& source, const OpenOptions& options);
    bool ensureMpv();
    OutputLevels levels() const { return {volume_, mute_, gainL_, gainR_}; }
    void applyLevels();
    // What libmpv's property of that name would tell of a clip of the light
    // path; *told false for names it has no answer to.
    QVariant lightProperty(QLatin1String name, bool* told) const;

    // What the outputs tell (EngineOutput::Events).
    void outputWakes() override;
    void outputOpened(const OpenedClip& clip) override;
    void outputRestarted() override;
    void outputPosition(double seconds) override;
    void outputLength(double seconds) override;
    void outputHeard(double seconds) override;
    void outputAtEnd(double unheard) override;
    void outputFailed(int code, const QString& reason) override;
    void outputWarning(int code, const QString& text) override;
    void outputNextEntry() override;
    void outputBuffering(bool on) override;
    void outputCacheFill(int percent) override;
    void outputDecodedSize(const QSize& size) override;
    void outputFrame(const QImage& frame) override;

    void deliver();
    void push(EngineNote::Kind kind);
    void push(EngineNote n);
    EngineSnapshot snapshot() const;
    void setState(EngineState s);
    void fail(int code, const QString& text);
    // The clip's information is all there: it counts as open.
    void clipOpened();
    void reachEnd();
    // Seconds of the clip's audio handed to the sound output but not heard yet.
    double unheardAudio() const;
    void cancelTail();
    // Holds the output still or lets it go, and seeks it (its playback
    // restart follows).
    void outputPause(bool on);
    void outputSeek(double seconds);
    double timePos() const;  // the output's position now; -1 when it has none
    void pictureTick();
    double pictureClock() const;
    void schedulePost();

    std::unique_ptr<LightOutput> light_;
    std::unique_ptr<MpvOutput> mpv_;
    bool mpvTried_ = false;
    quint64 videoWindow_ = 0;
    VideoMode videoMode_ = VideoMode::Software;
    QSize renderSize_{320, 240};
    QString setupError_;
    std::atomic<bool> wakePosted_{false};

    // model
    EngineState state_ = EngineState::Closed;
    Clip clip_;
    int errorCode_ = 0;       // the last failure, kept until the next open
    QString errorText_;
    QElapsedTimer sinceNote_;
    static constexpr double kMaxAudioTail = 1.0;
    QTimer tailTimer_;
    QTimer pictureTimer_;
    QImage frame_;
    int64_t framesRendered_ = 0;

    // settings
    double volume_ = 100;
    bool mute_ = false;
    double speed_ = 1;
    double gainL_ = 1;
    double gainR_ = 1;

    // notes
    uint64_t generation_ = 0;
    std::deque<Pending> queue_;
    bool delivering_ = false;
    int holdNotes_ = 0;  // waits for a clip to open that hold the notes back
};

} // namespace players

Q_DECLARE_METATYPE(players::EngineNote)
