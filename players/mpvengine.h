// The playback engine behind both player controls, driven from the GUI
// thread. Plain local audio files (MP3, WAV, OGG, FLAC, Opus) play through
// the light path (lightaudio.h: decoded in the process into a stream of the
// sound server); everything else, and what the light path cannot read, plays
// through an instance of libmpv of the engine's own, made (and libmpv
// loaded) when the engine first needs it. Both feed the same model and the
// same notes, so a control cannot tell which one plays.
//
// The engine keeps a model of its clip (state, position, length, picture
// size) that it updates as libmpv reports, and turns libmpv's reports into
// notes for its control. libmpv's wake-up callback only posts a call to the
// GUI thread; that call drains libmpv's event queue, updates the model and
// queues notes, then delivers the notes one by one, in the order libmpv
// reported them. Notes that belong to a clip the control has since replaced
// or closed are dropped, so a control never sees the end of an old clip after
// it has started a new one.
//
// The engine opens what core::ResolvePlaySource made of an entry: a local
// file or an address of a protocol the program plays (file, http, https, mms,
// mmst, mmsh, rtsp, cdda); play lists are checked entry by entry as libmpv
// loads them. Scripts, youtube-dl and unsafe play lists are off.
//
// Two kinds of clips get special handling: pictures (shown for a fixed time,
// with the engine's own clock) and MIDI files (rendered by FluidSynth and fed
// to libmpv as a PCM stream, see midisource.h).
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
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

struct mpv_handle;
struct mpv_event;
struct mpv_event_hook;
struct mpv_event_end_file;
struct mpv_event_property;
struct mpv_render_context;

namespace players {

class LightAudio;
class MidiStreams;
struct MpvApi;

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

// Failed notes carry the error numbers of engineoutput.h (kErrNoSource ...).

// How long a picture is shown (seconds).
constexpr double kPictureSeconds = 5.0;

struct OpenOptions {
    bool startPaused = false;
    bool waitForCache = false;  // start only once the network cache is filled
};

class MpvEngine : public QObject {
    Q_OBJECT
public:
    // Where pictures go: into an X11 window (mpv draws there itself) or
    // rendered in software into a QImage that the host paints.
    enum class VideoMode { Embedded, Software };

    explicit MpvEngine(QObject* parent = nullptr);
    ~MpvEngine() override;

    // libmpv is there for this engine (made now if it was not).
    bool isReady() { return ensureMpv(); }
    QString setupError() const { return setupError_; }
    VideoMode videoMode() const { return videoMode_; }
    // The video mode chosen for the running platform (xcb: Embedded).
    static VideoMode DefaultVideoMode();
    // True when the X display offers the XVideo extension (false off X11).
    static bool DisplayHasXVideo();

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
    // Plays from where the clip is; after the end, from its start.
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
    bool isLight() const { return clip_.light; }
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

    // Processes libmpv's pending events and delivers the notes (also runs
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
        int infoPending = 0;   // answers of the clip-information round still to come
        bool restartSeen = false;  // playback started before they all came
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
        // picture clock: position = base + running time
        double pictureBase = 0;
        QElapsedTimer pictureRun;
    };
    // Everything known of the clip, from its open to the next open or close.
    struct Clip {
        core::PlaySource source;
        QString internalUrl;    // what was handed to libmpv for it
        int64_t loadEntry = -1;     // play-list entry id of its loadfile
        int64_t currentEntry = -1;  // the entry being played
        bool pauseWanted = false;  // the user's pause (also stop)
        bool stopWanted = false;
        double pendingSeek = -1;   // asked for before it was open
        int bufferPercent = 0;
        bool picture = false;
        bool midi = false;
        double midiLength = 0;
        bool refused = false;  // a play-list entry of a protocol the program does not play
        bool light = false;    // plays through the light path
        Item item;
    };

    // The one place a clip is forgotten (open, close) and the one place its
    // entry is (those two, a failure, the next entry of a play list).
    void resetClip(const core::PlaySource& source);
    void resetItem();

    // libmpv's events, one method each; handleEvent only dispatches.
    bool pump(double timeoutSeconds);
    void handleEvent(mpv_event* e);
    void onLoadHook(const mpv_event_hook& hook);
    void onStartFile(int64_t entry);
    void onFileLoaded();
    void onPropertyReply(uint64_t id, int error, const mpv_event_property* p);
    void onEndFile(const mpv_event_end_file& end);
    void onPlaybackRestart();
    void onVideoReconfig();
    void onDecodedSize(const QSize& size);
    void onPropertyChange(uint64_t id, const mpv_event_property& p);
    void onTimePos(double t);
    void onDuration(double d);
    void onAudioPts(double t);  // -1: no audio
    void onEofReached();
    void onPausedForCache(bool on);
    void onCacheState(int64_t percent);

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
    // The clip's tracks, length, title and tags are asked for without
    // waiting: right after a file is loaded libmpv's core is busy opening the
    // outputs (the video window among them) and a plain read would hold the
    // GUI thread that long. The clip counts as open once all have come.
    void requestClipInfo();
    // Forgets the round asked for (another clip, a close, a failure).
    void dropClipInfo();
    bool ensureMpv();
    void stopMpv();
    // The light path takes the clip; false when it is not one for it.
    bool openLight(const core::PlaySource& source);
    void lightTick();
    // Holds the output still or lets it go, and seeks it (its playback
    // restart follows as an event).
    void outputPause(bool on);
    void outputSeek(double seconds);
    void checkOutputs();
    // What libmpv's property of that name would tell of a clip of the light
    // path; *told false for names it has no answer to.
    QVariant lightProperty(QLatin1String name, bool* told) const;
    QByteArray balanceFilter() const;  // the filter chain of the channel gains
    void applyFilters();
    void command(std::initializer_list<const char*> args);
    void setFlag(const char* name, bool on);
    void setDouble(const char* name, double v);
    double timePos() const;  // the output's position now; -1 when it has none
    void pictureTick();
    double pictureClock() const;
    void schedulePost();
    void renderLoop();
    void publishFrame();
    static void wakeup(void* ctx);
    static void renderUpdate(void* ctx);

    const MpvApi* api_ = nullptr;  // libmpv's functions (null when it could not be loaded)
    mpv_handle* mpv_ = nullptr;
    bool mpvTried_ = false;
    quint64 videoWindow_ = 0;
    std::unique_ptr<LightAudio> light_;
    QTimer lightTimer_;
    mpv_render_context* render_ = nullptr;
    VideoMode videoMode_ = VideoMode::Software;
    QString setupError_;
    std::atomic<bool> wakePosted_{false};
    std::unique_ptr<MidiStreams> midiStreams_;

    // model
    EngineState state_ = EngineState::Closed;
    Clip clip_;
    uint64_t infoRound_ = 0;  // the clip-information round asked for last
    int errorCode_ = 0;       // the last failure, kept until the next open
    QString errorText_;
    QElapsedTimer sinceNote_;
    static constexpr double kMaxAudioTail = 1.0;
    QTimer tailTimer_;
    QTimer pictureTimer_;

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

    // software video: a thread of its own renders the frames (the engine
    // waits for them, so the GUI thread, which calls into the engine, must
    // not be the one to draw them); the GUI thread picks up the latest.
    std::thread renderThread_;
    std::mutex renderMutex_;
    std::condition_variable renderWake_;
    bool renderPending_ = false;
    bool renderForce_ = false;
    bool renderQuit_ = false;
    QSize renderSize_{320, 240};
    QImage renderedFrame_;        // the latest frame, under renderMutex_
    bool framePosted_ = false;    // a pick-up is on its way, under renderMutex_
    QImage frame_;
    int64_t framesRendered_ = 0;
};

} // namespace players

Q_DECLARE_METATYPE(players::EngineNote)
