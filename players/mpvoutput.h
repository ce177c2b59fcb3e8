// libmpv as an output of the engine: an instance of its own, made (and
// libmpv loaded) when the engine first needs it, that plays everything the
// light path does not: files of any kind, addresses of the protocols the
// program plays (play lists checked entry by entry as libmpv loads them),
// pictures, and MIDI files rendered by FluidSynth (midisource.h). Scripts,
// youtube-dl and unsafe play lists are off.
//
// libmpv's wake-up callback only asks the engine to call pump() from the
// event loop; pump() turns libmpv's events into the engine's Events, in the
// order libmpv reported them. The clip's tracks, length, title and tags are
// asked for without waiting (right after a file is loaded libmpv's core is
// busy opening the outputs, the video window among them, and a plain read
// would hold the GUI thread that long); the clip is told open once all have
// come, a playback restart that came first follows it, and an end that came
// before the start (an entry of a few samples) follows that.
#pragma once

#include "players/engineoutput.h"

#include <QObject>
#include <QSize>
#include <QVariant>
#include <condition_variable>
#include <cstdint>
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

class MidiStreams;
struct MpvApi;

class MpvOutput final : public QObject, public EngineOutput {
public:
    // What libmpv starts with: the player's settings and where pictures go.
    struct Setup {
        VideoMode videoMode = VideoMode::Software;
        quint64 videoWindow = 0;  // embedded: the X11 window libmpv draws into (0: none yet)
        QSize renderSize;         // software: the size frames are rendered at
        OutputLevels levels;
        double speed = 1;
    };
    // libmpv set up so; null, with the reason in *why, when it cannot be
    // loaded or started.
    static std::unique_ptr<MpvOutput> Make(Events& events, const Setup& setup, QString* why);
    ~MpvOutput() override;

    OutputOpen open(const core::PlaySource& source, const OpenOptions& options) override;
    void pause(bool on) override;
    void seek(double seconds) override;
    double position() const override;
    void setLevels(const OutputLevels& levels) override;
    void setSpeed(double speed) override;
    bool setLoop(bool on) override;
    // At once, not queued: a clip opened right after must not be stopped by it.
    void close() override;
    void forgetItem() override;
    void forgetClip() override;

    // Handles what libmpv has reported, waiting up to `timeoutSeconds` for
    // the first report; false when there was none.
    bool pump(double timeoutSeconds);
    // Next (+1) or previous (-1) entry of a multi-entry clip, else chapter.
    void step(int delta);
    // Embedded mode: the X11 window libmpv draws into.
    void setVideoWindow(quint64 wid);
    // Software mode: the size frames are rendered at (device pixels); with
    // `redraw` the current frame is drawn again at the new size.
    void setRenderSize(const QSize& size, bool redraw);
    // Raw properties by libmpv's names.
    QVariant property(const char* name) const;
    bool setProperty(const char* name, const QVariant& value);

private:
    MpvOutput(Events& events, const MpvApi* api, mpv_handle* mpv, const Setup& setup);

    void handleEvent(const mpv_event& e);
    void onLoadHook(const mpv_event_hook& hook);
    void onStartFile(int64_t entry);
    void onFileLoaded();
    void onEndFile(const mpv_event_end_file& end);
    void onPlaybackRestart();
    void onPropertyChange(uint64_t id, const mpv_event_property& p);
    void onPropertyReply(uint64_t id, int error, const mpv_event_property* p);
    // The clip's information: asked for, and forgotten (another entry, a
    // close, a failure: answers still on their way belong to no round).
    void requestClipInfo();
    void dropClipInfo();
    void clipInfoCame();
    void restarted();
    // A clip with sound (or pictures) whose output could not be opened
    // plays on without it; the engine is told so.
    void checkOutputs();
    void command(std::initializer_list<const char*> args);
    void setFlag(const char* name, bool on);
    void setDouble(const char* name, double v);
    static QByteArray balanceFilter(const OutputLevels& levels);  // the filter chain of the channel gains

    void renderLoop();
    void publishFrame();
    static void wakeup(void* ctx);
    static void renderUpdate(void* ctx);

    Events& events_;
    const MpvApi* api_;
    mpv_handle* mpv_;
    VideoMode videoMode_;
    OutputLevels levels_;  // as libmpv has them
    std::unique_ptr<MidiStreams> midiStreams_;

    // the clip
    bool playing_ = false;      // a clip is open and not forgotten: its events are told
    QString internalUrl_;       // what was handed to libmpv for it
    QString location_;          // the file or address it was opened from
    bool midi_ = false;
    double midiLength_ = 0;
    bool refused_ = false;      // a play-list entry of a protocol the program does not play
    int64_t loadEntry_ = -1;    // play-list entry id of its loadfile
    int64_t currentEntry_ = -1; // the entry being played
    // the entry's information
    uint64_t infoRound_ = 0;  // the clip-information round asked for last
    int infoPending_ = 0;     // answers of that round still to come
    OpenedClip info_;         // what has come of them
    bool opened_ = false;     // the engine was told the entry is open
    bool restartSeen_ = false;  // playback started before the information all came
    bool started_ = false;      // the first playback restart of the open entry was told
    // libmpv has reached the end of the entry (eof-reached), also before
    // the engine could take it: a short entry may end while it starts.
    bool atEnd_ = false;

    // software video: a thread of its own renders the frames (the engine
    // waits for them, so the GUI thread, which calls into the engine, must
    // not be the one to draw them); the GUI thread picks up the latest.
    mpv_render_context* render_ = nullptr;
    std::thread renderThread_;
    std::mutex renderMutex_;
    std::condition_variable renderWake_;
    bool renderPending_ = false;
    bool renderForce_ = false;
    bool renderQuit_ = false;
    QSize renderSize_;
    QImage renderedFrame_;      // the latest frame, under renderMutex_
    bool framePosted_ = false;  // a pick-up is on its way, under renderMutex_
};

} // namespace players
