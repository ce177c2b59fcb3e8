/*
 * Runs a libmpv instance as one of the engine's outputs and turns its events into the engine's
 * Events. Make loads libmpv, sets its options and initialises it. The constructor adds the on_load
 * hook, observes the playback properties and, in software video mode, starts a render thread.
 * libmpv's wake-up callback asks the engine to call pump(), which hands each event to handleEvent
 * and its on* handlers. A clip's information is read asynchronously in numbered rounds, and
 * clipInfoCame reports the entry open and replays a playback restart that came first. Software
 * frames go from renderLoop to publishFrame on the object's thread under renderMutex_.
 */
#include "players/mpvoutput.h"

#include "platform/effects.h"
#include "platform/reasons.h"
#include "platform/x11errors.h"
#include "platform/xvideo.h"
#include "players/engineapi.h"
#include "players/midisource.h"

#include <QFileInfo>
#include <QUrl>
#include <algorithm>
#include <clocale>

namespace players {

namespace {

// Reply ids of the observed properties.
enum : uint64_t {
    // Numbering starts at 1, which keeps these ids apart from the 0 that the async commands and
    // property sets in this file pass as their reply id.
    kPropTimePos = 1,
    kPropDuration,
    kPropEof,
    kPropPausedForCache,
    kPropCacheState,
    kPropAudioPts,
};
// Passed to mpv_hook_add as its reply id. handleEvent recognises the hook by its event id, not by
// this value.
constexpr uint64_t kHookOnLoad = 100;

// Reply ids of the clip-information reads: round << 8 | item.
enum : uint64_t {
    // For example, the track-list read of round 3 has the reply id 3 << 8 | 1 = 0x301, so
    // onPropertyReply finds the round as id >> 8 and the item as id & 0xFF.
    kInfoTracks = 1,
    kInfoDuration,
    kInfoTitle,
    kInfoMetadata,
    // The number of reads per round, loaded into infoPending_ by requestClipInfo. It shares the
    // value 4 with kInfoMetadata but is never matched in onPropertyReply's switch.
    kInfoItems = 4,
};
// The picture's size as decoded, asked for at each video reconfiguration
// (same scheme, outside the round's count).
constexpr uint64_t kReplyVideoParams = 0x10;

// Converts an mpv_node recursively. Arrays become lists and maps become string-keyed maps, while
// formats not handled here yield an invalid QVariant. The node is not freed; that is the caller's
// job.
QVariant nodeToVariant(const mpv_node& n)
{
    switch (n.format) {
    case MPV_FORMAT_STRING:
        return QString::fromUtf8(n.u.string);
    case MPV_FORMAT_FLAG:
        return n.u.flag != 0;
    case MPV_FORMAT_INT64:
        return QVariant::fromValue<qlonglong>(n.u.int64);
    case MPV_FORMAT_DOUBLE:
        return n.u.double_;
    case MPV_FORMAT_NODE_ARRAY: {
        QVariantList l;
        // For a map, keys[i] names values[i]; an array uses values only.
        for (int i = 0; i < n.u.list->num; ++i) l << nodeToVariant(n.u.list->values[i]);
        return l;
    }
    case MPV_FORMAT_NODE_MAP: {
        QVariantMap m;
        for (int i = 0; i < n.u.list->num; ++i)
            m.insert(QString::fromUtf8(n.u.list->keys[i]), nodeToVariant(n.u.list->values[i]));
        return m;
    }
    default:
        return {};
    }
}

} // namespace

// ------------------------------------------------------------------ set-up

std::unique_ptr<MpvOutput> MpvOutput::Make(Events& events, const Setup& setup, QString* why)
{
    // libmpv insists on the C conventions for numbers.
    std::setlocale(LC_NUMERIC, "C");
    // No handle exists yet, so nothing needs freeing on this path.
    const MpvApi* api = LoadMpv(why);
    if (!api) return nullptr;
    mpv_handle* mpv = api->mpv_create();
    if (!mpv) {
        *why = QStringLiteral("libmpv could not be created");
        return nullptr;
    }
    // Every pair is set before mpv_initialize. The return codes are ignored, so an option the
    // library rejects is skipped without a word.
    const char* options[][2] = {
        {"config", "no"},
        {"load-scripts", "no"},
        {"ytdl", "no"},
        {"load-unsafe-playlists", "no"},
        {"osc", "no"},
        {"terminal", "no"},
        {"input-default-bindings", "no"},
        {"input-vo-keyboard", "no"},
        {"input-cursor", "no"},
        {"cursor-autohide", "no"},
        {"idle", "yes"},
        {"keep-open", "yes"},
        {"keep-open-pause", "no"},
        {"force-window", "no"},
        {"audio-display", "no"},
        {"audio-file-auto", "no"},
        {"sub-auto", "no"},
        {"cover-art-auto", "no"},
        {"resume-playback", "no"},
        {"save-position-on-quit", "no"},
        {"stop-screensaver", "no"},
        {"osd-level", "0"},
        {"image-display-duration", "inf"},
        // The sound server first, then the system's own outputs; no last
        // resorts such as SDL's, which keeps what it allocated when it finds
        // no device.
        {"ao", "pulse,pipewire,alsa,jack"},
        {"audio-client-name", "Quorvella"},
        // Never a mono stream: the channel balance sets the sound server's
        // left and right of each stream, which a mono stream does not have.
        {"audio-channels", "stereo,5.1,7.1"},
        {"hwdec", "no"},
        {"load-stats-overlay", "no"},
        {"load-osd-console", "no"},
        {"load-auto-profiles", "no"},
        // https: the server's certificate is checked, as the program's own transfers check it.
        {"tls-verify", "yes"},
    };
    // Applies the fixed option pairs in order; a failure of any one is not checked.
    for (const auto& o : options) api->mpv_set_option_string(mpv, o[0], o[1]);
    // The settings made before libmpv was there.
    api->mpv_set_option_string(mpv, "volume", QByteArray::number(setup.levels.volume, 'f', 6).constData());
    // Passed as "yes" or "no", the option's string form of a flag.
    api->mpv_set_option_string(mpv, "mute", setup.levels.mute ? "yes" : "no");
    // With 'f' and 6 decimals, a speed of 1.25 becomes "1.250000", with a point as the decimal
    // separator.
    api->mpv_set_option_string(mpv, "speed", QByteArray::number(setup.speed, 'f', 6).constData());
    // At full balance (both gains 1.0) this is an empty chain, so no audio filter is set.
    api->mpv_set_option_string(mpv, "af", balanceFilter(setup.levels).constData());
    // Under test, the certificate the test made stands in for the system's.
    if (platform::TestMode() && qEnvironmentVariableIsSet("QUORVELLA_TEST_CA_FILE"))
        api->mpv_set_option_string(mpv, "tls-ca-file", qgetenv("QUORVELLA_TEST_CA_FILE").constData());
    // Into an X11 window: XVideo scales in the graphics hardware, plain X11
    // draws anywhere; a display without XVideo, or whose XVideo has no
    // adaptor for images, goes to plain X11 at once rather than through a
    // failed start of the other each time. (The OpenGL
    // output, embedded this way on the virtual X server, broke the toolkit's
    // own X connection.)
    const bool software = setup.videoMode == VideoMode::Software;
    // Software mode uses the "libmpv" output, which draws only through the render context made in
    // the constructor. The embedded mode tries XVideo before plain X11 when the display offers it.
    api->mpv_set_option_string(mpv, "vo", software ? "libmpv" : (platform::DisplayShowsXVideo() ? "xv,x11" : "x11"));
    // The picture output draws through an Xlib connection of its own; its
    // errors are logged, never fatal.
    if (!software) platform::KeepX11ErrorHandler();
    // A failed initialisation destroys the handle, so no MpvOutput ever owns an uninitialised one.
    if (api->mpv_initialize(mpv) < 0) {
        api->mpv_destroy(mpv);
        *why = QStringLiteral("libmpv could not be initialised");
        return nullptr;
    }
    // The constructor is private, hence new rather than make_unique.
    return std::unique_ptr<MpvOutput>(new MpvOutput(events, api, mpv, setup));
}

// Registers the hook and the observers before the wake-up callback. Events queued in between stay
// in libmpv's queue until the next pump drains them.
MpvOutput::MpvOutput(Events& events, const MpvApi* api, mpv_handle* mpv, const Setup& setup)
    : events_(events), api_(api), mpv_(mpv), videoMode_(setup.videoMode), levels_(setup.levels),
      renderSize_(setup.renderSize)
{
    midiStreams_ = std::make_unique<MidiStreams>(mpv_, api_);
    api_->mpv_hook_add(mpv_, kHookOnLoad, "on_load", 0);
    // Each id's format here must match the cast in onPropertyChange; for example, time-pos is read
    // there as a double.
    api_->mpv_observe_property(mpv_, kPropTimePos, "time-pos", MPV_FORMAT_DOUBLE);
    api_->mpv_observe_property(mpv_, kPropDuration, "duration", MPV_FORMAT_DOUBLE);
    api_->mpv_observe_property(mpv_, kPropEof, "eof-reached", MPV_FORMAT_FLAG);
    api_->mpv_observe_property(mpv_, kPropPausedForCache, "paused-for-cache", MPV_FORMAT_FLAG);
    api_->mpv_observe_property(mpv_, kPropCacheState, "cache-buffering-state", MPV_FORMAT_INT64);
    api_->mpv_observe_property(mpv_, kPropAudioPts, "audio-pts", MPV_FORMAT_DOUBLE);

    // Only software mode gets a render context. In the other modes render_ stays null and no
    // render thread exists.
    if (videoMode_ == VideoMode::Software) {
        mpv_render_param params[] = {
            {MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_SW)},
            {MPV_RENDER_PARAM_INVALID, nullptr},
        };
        // A failed render context leaves render_ null, so no frames are produced but sound and
        // events still work, and the destructor skips the render teardown.
        if (api_->mpv_render_context_create(&render_, mpv_, params) < 0) {
            render_ = nullptr;
        } else {
            api_->mpv_render_context_set_update_callback(render_, &MpvOutput::renderUpdate, this);
            // Started after the update callback is set; the loop sleeps until renderPending_ or
            // renderQuit_ is set.
            renderThread_ = std::thread([this] { renderLoop(); });
        }
    }
    // libmpv calls this from its own thread whenever its event queue becomes non-empty.
    api_->mpv_set_wakeup_callback(mpv_, &MpvOutput::wakeup, this);
    // A window of 0 means none yet; setVideoWindow itself ignores windows outside embedded mode.
    if (setup.videoWindow) setVideoWindow(setup.videoWindow);
}

// The teardown order matters. First the callbacks into this object are cut, then the render thread
// is stopped and joined before render_ is freed (the loop still uses it), and only then is the
// core destroyed.
MpvOutput::~MpvOutput()
{
    api_->mpv_set_wakeup_callback(mpv_, nullptr, nullptr);
    if (render_) {
        api_->mpv_render_context_set_update_callback(render_, nullptr, nullptr);
        {
            // renderQuit_ is set under the mutex so the loop's wait predicate cannot miss it
            // between its check and its sleep.
            std::lock_guard<std::mutex> lock(renderMutex_);
            renderQuit_ = true;
        }
        renderWake_.notify_one();
        if (renderThread_.joinable()) renderThread_.join();
        // The render context is freed before mpv_terminate_destroy, while its core still exists.
        api_->mpv_render_context_free(render_);
        render_ = nullptr;
    }
    api_->mpv_terminate_destroy(mpv_);
    mpv_ = nullptr;
    // The MIDI streams were handed mpv_, so they go only after the core is gone.
    midiStreams_.reset();
}

// Runs on a libmpv thread, where calling back into libmpv is not allowed, so it only asks the
// engine to pump.
void MpvOutput::wakeup(void* ctx) { static_cast<MpvOutput*>(ctx)->events_.outputWakes(); }

// Also runs on a libmpv thread. Setting renderPending_ under the lock ensures that a notify cannot
// fall between the loop's check of the predicate and its sleep.
void MpvOutput::renderUpdate(void* ctx)
{
    auto* self = static_cast<MpvOutput*>(ctx);
    {
        std::lock_guard<std::mutex> lock(self->renderMutex_);
        self->renderPending_ = true;
    }
    self->renderWake_.notify_one();
}

// ------------------------------------------------------------------ video

void MpvOutput::setVideoWindow(quint64 wid)
{
    // The window only matters to the X11 outputs of embedded mode.
    if (videoMode_ != VideoMode::Embedded) return;
    // libmpv takes the window id as an INT64 property.
    int64_t w = static_cast<int64_t>(wid);
    api_->mpv_set_property(mpv_, "wid", MPV_FORMAT_INT64, &w);
}

void MpvOutput::setRenderSize(const QSize& size, bool redraw)
{
    {
        std::lock_guard<std::mutex> lock(renderMutex_);
        // An unchanged size returns here even when redraw is asked for.
        if (size == renderSize_) return;
        renderSize_ = size;
        renderForce_ = redraw;
        // A pending frame stays pending. For example, 800x600 to 1024x768 without redraw stores
        // the size, and the next frame libmpv reports is drawn at the new size.
        renderPending_ = renderPending_ || renderForce_;
    }
    renderWake_.notify_one();
}

// Runs on renderThread_. It holds renderMutex_ only to read and write the shared fields, never
// while libmpv renders.
void MpvOutput::renderLoop()
{
    std::unique_lock<std::mutex> lock(renderMutex_);
    for (;;) {
        renderWake_.wait(lock, [this] { return renderPending_ || renderQuit_; });
        // Quit is checked first, so a pending frame is not drawn during teardown.
        if (renderQuit_) return;
        renderPending_ = false;
        const bool force = renderForce_;
        renderForce_ = false;
        const QSize size = renderSize_;
        // Unlocked, so setRenderSize and publishFrame on the GUI thread do not wait for a render.
        lock.unlock();
        // Must follow each update callback. The FRAME flag says a new frame is due, and without it
        // (and without force) nothing is drawn.
        const uint64_t flags = api_->mpv_render_context_update(render_);
        if ((flags & MPV_RENDER_UPDATE_FRAME) || force) {
            // RGB32 stores each pixel as 0xAARRGGBB in a 32-bit word. On a little-endian machine
            // that is the bytes B, G, R, A in memory, the layout "bgr0" asks libmpv for.
            QImage img(size, QImage::Format_RGB32);
            int wh[2] = {size.width(), size.height()};
            // The image's own line length is passed, so padding at the end of each line is
            // respected.
            size_t stride = static_cast<size_t>(img.bytesPerLine());
            mpv_render_param params[] = {
                {MPV_RENDER_PARAM_SW_SIZE, wh},
                {MPV_RENDER_PARAM_SW_FORMAT, const_cast<char*>("bgr0")},
                {MPV_RENDER_PARAM_SW_STRIDE, &stride},
                {MPV_RENDER_PARAM_SW_POINTER, img.bits()},
                {MPV_RENDER_PARAM_INVALID, nullptr},
            };
            const bool ok = api_->mpv_render_context_render(render_, params) >= 0;
            if (ok) {
                // The fourth byte of each pixel is left as garbage by the
                // engine; the image format wants it opaque (0xFF), or any
                // conversion of the frame (a capture, a scaled copy) turns
                // pixels transparent.
                for (int y = 0; y < img.height(); ++y) {
                    // Each scan line is treated as an array of 32-bit pixels.
                    auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
                    for (int x = 0; x < img.width(); ++x) line[x] |= 0xFF000000u;
                }
            }
            // Retaken before renderedFrame_ is touched; it stays held into the next wait.
            lock.lock();
            if (ok) {
                renderedFrame_ = img;
                // At most one publishFrame is queued at a time. Frames rendered before it runs
                // overwrite renderedFrame_, so the GUI thread gets the latest and the ones in
                // between are dropped.
                if (!framePosted_) {
                    framePosted_ = true;
                    // Queued to the thread this object lives on, not run on the render thread.
                    QMetaObject::invokeMethod(this, [this] { publishFrame(); }, Qt::QueuedConnection);
                }
            }
            // The lock is already held, so the relock below is skipped.
            continue;
        }
        // Retaken for the wait at the top of the loop.
        lock.lock();
    }
}

void MpvOutput::publishFrame()
{
    QImage frame;
    {
        std::lock_guard<std::mutex> lock(renderMutex_);
        // Cleared first, so the next frame rendered posts a new pick-up even if this call finds
        // nothing.
        framePosted_ = false;
        // Can be null when no frame was rendered since the last pick-up.
        if (renderedFrame_.isNull()) return;
        frame = renderedFrame_;
        renderedFrame_ = QImage();
    }
    // Called outside the lock, so the receiver cannot hold up the render thread.
    events_.outputFrame(frame);
}

// ------------------------------------------------------------------ the seam

OutputOpen MpvOutput::open(const core::PlaySource& source, const OpenOptions& options)
{
    // Drops the previous clip's state and starts a new information round, so late replies of the
    // old clip are ignored.
    forgetClip();
    OutputOpen o;
    const bool file = source.kind == core::PlaySource::Kind::File;
    QString url = source.location;
    QStringList fileOptions;
    // A MIDI file is handed to libmpv as the stream MidiStreams prepares, read as WAV through
    // lavf. An empty stream address means it failed, and its error and reason are returned as they
    // are.
    if (file && IsMidiFile(url)) {
        const MidiStreams::Prepared midi = midiStreams_->prepare(url);
        if (midi.url.isEmpty()) {
            o.error = midi.error;
            o.reason = midi.reason;
            return o;
        }
        o.midi = midi_ = true;
        midiLength_ = midi.length;
        url = midi.url;
        fileOptions << QStringLiteral("demuxer=lavf") << QStringLiteral("demuxer-lavf-format=wav");
    } else if (IsPicturePath(file ? url : QUrl(url).path())) {
        o.picture = true;
        fileOptions << QStringLiteral("loop-file=inf");
    }
    // The file options are joined with commas below, for example
    // "loop-file=inf,cache-pause-initial=yes".
    if (options.waitForCache) fileOptions << QStringLiteral("cache-pause-initial=yes");
    // onLoadHook compares the address libmpv is about to open with this, to tell the clip's own
    // address from play-list entries.
    internalUrl_ = url;
    location_ = source.location;

    // Requested before the loadfile, so the clip starts in the paused state asked for.
    setFlag("pause", options.startPaused);
    const QByteArray u8 = url.toUtf8();
    const QByteArray opts = fileOptions.join(u',').toUtf8();
    // The argument list is null-terminated, as mpv_command_ret requires.
    const char* args[] = {"loadfile", u8.constData(), "replace", opts.constData(), nullptr};
    mpv_node result;
    // Synchronous, so the entry id is known before pump handles this load's START_FILE.
    const int rc = api_->mpv_command_ret(mpv_, args, &result);
    if (rc < 0) {
        o.error = rc;
        o.reason = EngineErrorText(rc);
        return o;
    }
    if (result.format == MPV_FORMAT_NODE_MAP) {
        const QVariantMap m = nodeToVariant(result).toMap();
        // A result without the id leaves loadEntry_ at -1, and it is raised to 0 below.
        loadEntry_ = m.value("playlist_entry_id", -1).toLongLong();
    }
    api_->mpv_free_node_contents(&result);
    // An id of 0 lets onStartFile accept every entry; a negative value would make it ignore them
    // all.
    if (loadEntry_ < 0) loadEntry_ = 0;
    // From here, handleEvent passes this clip's events on.
    playing_ = true;
    o.plays = true;
    return o;
}

void MpvOutput::pause(bool on) { setFlag("pause", on); }

void MpvOutput::seek(double seconds)
{
    // Three decimals: 12.3456 becomes "12.346". The seek is exact and from the start, not
    // relative.
    const QByteArray t = QByteArray::number(seconds, 'f', 3);
    command({"seek", t.constData(), "absolute+exact"});
}

double MpvOutput::position() const
{
    double t = -1;
    // Synchronous read; -1 when there is no position (nothing loaded).
    if (api_->mpv_get_property(mpv_, "time-pos", MPV_FORMAT_DOUBLE, &t) < 0) return -1;
    // A slightly negative start time, such as -0.02, is reported as 0.
    return std::max(0.0, t);
}

void MpvOutput::setLevels(const OutputLevels& levels)
{
    // Only the values that changed are sent, each asynchronously.
    if (levels.volume != levels_.volume) setDouble("volume", levels.volume);
    if (levels.mute != levels_.mute) setFlag("mute", levels.mute);
    if (levels.left != levels_.left || levels.right != levels_.right) {
        const QByteArray chain = balanceFilter(levels);
        const char* c = chain.constData();
        // libmpv copies the value before the call returns, so the local chain may go away after
        // it.
        api_->mpv_set_property_async(mpv_, 0, "af", MPV_FORMAT_STRING, &c);
    }
    // Stored even if an async set later fails.
    levels_ = levels;
}

QByteArray MpvOutput::balanceFilter(const OutputLevels& levels)
{
    // Full balance gives an empty chain, which removes the filter when set as "af".
    if (levels.left == 1.0 && levels.right == 1.0) return {};
    return "@qvbalance:lavfi=[aformat=channel_layouts=stereo,pan=stereo|c0=" + QByteArray::number(levels.left, 'f', 6) +
           "*c0|c1=" + QByteArray::number(levels.right, 'f', 6) + "*c1]";
}

void MpvOutput::setSpeed(double speed) { setDouble("speed", speed); }

// Synchronous, so the result tells whether libmpv accepted it.
bool MpvOutput::setLoop(bool on) { return api_->mpv_set_property_string(mpv_, "loop-file", on ? "inf" : "no") >= 0; }

void MpvOutput::close()
{
    // Synchronous rather than queued through command(), for the reason given in the header.
    const char* args[] = {"stop", nullptr};
    mpv_node result;
    if (api_->mpv_command_ret(mpv_, args, &result) >= 0) api_->mpv_free_node_contents(&result);
    // playing_ turns false here, so events still queued for the stopped clip are dropped in
    // handleEvent.
    forgetClip();
}

// Resets the entry-level state. dropClipInfo starts a new round, so replies of this entry are
// ignored.
void MpvOutput::forgetItem()
{
    dropClipInfo();
    opened_ = false;
    started_ = false;
    atEnd_ = false;
}

// Also resets the clip-level state. With loadEntry_ at -1, onStartFile ignores every entry until
// the next open.
void MpvOutput::forgetClip()
{
    forgetItem();
    playing_ = false;
    internalUrl_.clear();
    location_.clear();
    midi_ = false;
    midiLength_ = 0;
    refused_ = false;
    loadEntry_ = currentEntry_ = -1;
}

// With two or more play-list entries it moves between entries. Otherwise, if there are chapters,
// it moves by one chapter, and otherwise nothing happens.
void MpvOutput::step(int delta)
{
    int64_t count = 0;
    api_->mpv_get_property(mpv_, "playlist-count", MPV_FORMAT_INT64, &count);
    // A failed read leaves count at 0. A delta of 0 counts as previous.
    if (count > 1) {
        command({delta > 0 ? "playlist-next" : "playlist-prev"});
        return;
    }
    int64_t chapters = 0;
    api_->mpv_get_property(mpv_, "chapters", MPV_FORMAT_INT64, &chapters);
    if (chapters > 0) command({"add", "chapter", delta > 0 ? "1" : "-1"});
}

QVariant MpvOutput::property(const char* name) const
{
    mpv_node n;
    // Synchronous node read. The node is converted before it is freed, and a failed read gives an
    // invalid QVariant.
    if (api_->mpv_get_property(mpv_, name, MPV_FORMAT_NODE, &n) < 0) return {};
    QVariant v = nodeToVariant(n);
    api_->mpv_free_node_contents(&n);
    return v;
}

bool MpvOutput::setProperty(const char* name, const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Bool: {
        int f = value.toBool() ? 1 : 0;
        return api_->mpv_set_property(mpv_, name, MPV_FORMAT_FLAG, &f) >= 0;
    }
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong: {
        // All four integer types go through a signed 64-bit value, the only integer format libmpv
        // takes.
        int64_t i = value.toLongLong();
        return api_->mpv_set_property(mpv_, name, MPV_FORMAT_INT64, &i) >= 0;
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        double d = value.toDouble();
        return api_->mpv_set_property(mpv_, name, MPV_FORMAT_DOUBLE, &d) >= 0;
    }
    default: {
        // Any other type is set through its string form, which libmpv parses itself.
        const QByteArray s = value.toString().toUtf8();
        return api_->mpv_set_property_string(mpv_, name, s.constData()) >= 0;
    }
    }
}

void MpvOutput::command(std::initializer_list<const char*> args)
{
    std::vector<const char*> v(args);
    v.push_back(nullptr);
    // Sent with reply id 0. handleEvent does not handle command replies, so failures go unseen.
    api_->mpv_command_async(mpv_, 0, v.data());
}

void MpvOutput::setFlag(const char* name, bool on)
{
    int f = on ? 1 : 0;
    api_->mpv_set_property_async(mpv_, 0, name, MPV_FORMAT_FLAG, &f);
}

// Async like setFlag; libmpv copies v before returning.
void MpvOutput::setDouble(const char* name, double v) { api_->mpv_set_property_async(mpv_, 0, name, MPV_FORMAT_DOUBLE, &v); }

// ------------------------------------------------------------------ libmpv's events

bool MpvOutput::pump(double timeout)
{
    // Only the first wait uses the timeout. Once an event has come, the rest are drained without
    // waiting: pump(0.5) waits at most half a second, then empties the queue.
    bool any = false;
    for (;;) {
        mpv_event* e = api_->mpv_wait_event(mpv_, any ? 0 : timeout);
        // NONE means the queue is empty or the wait timed out.
        if (e->event_id == MPV_EVENT_NONE) break;
        any = true;
        handleEvent(*e);
    }
    return any;
}

void MpvOutput::handleEvent(const mpv_event& e)
{
    // A hook waits for its answer, whoever plays; the rest is told only of
    // a clip this output plays (not of the one before the light path's).
    if (e.event_id == MPV_EVENT_HOOK) {
        // libmpv waits until mpv_hook_continue, so the hook is answered even when no clip of this
        // output plays.
        onLoadHook(*static_cast<mpv_event_hook*>(e.data));
        return;
    }
    // With no clip open, all other events are dropped.
    if (!playing_) return;
    switch (e.event_id) {
    case MPV_EVENT_START_FILE:
        onStartFile(static_cast<mpv_event_start_file*>(e.data)->playlist_entry_id);
        break;
    case MPV_EVENT_FILE_LOADED:
        onFileLoaded();
        break;
    case MPV_EVENT_GET_PROPERTY_REPLY:
        onPropertyReply(e.reply_userdata, e.error, static_cast<mpv_event_property*>(e.data));
        break;
    case MPV_EVENT_END_FILE:
        onEndFile(*static_cast<mpv_event_end_file*>(e.data));
        break;
    case MPV_EVENT_PLAYBACK_RESTART:
        onPlaybackRestart();
        break;
    case MPV_EVENT_VIDEO_RECONFIG:
        // Some containers do not tell the picture's size (MPEG-4 video in
        // MP4): it is known once the first frame is decoded, which this
        // reports. Asked for without waiting, as the rest of the clip's
        // information.
        if (currentEntry_ >= 0)
            api_->mpv_get_property_async(mpv_, infoRound_ << 8 | kReplyVideoParams, "video-params", MPV_FORMAT_NODE);
        break;
    case MPV_EVENT_PROPERTY_CHANGE:
        onPropertyChange(e.reply_userdata, *static_cast<mpv_event_property*>(e.data));
        break;
    default:
        break;
    }
}

// Turns each observed property into an engine event; the ids and formats are set in the
// constructor.
void MpvOutput::onPropertyChange(uint64_t id, const mpv_event_property& p)
{
    // Each comes in the format it is observed in, or as nothing.
    const bool none = p.format == MPV_FORMAT_NONE;
    switch (id) {
    case kPropTimePos:
        if (!none) events_.outputPosition(*static_cast<double*>(p.data));
        break;
    case kPropDuration:
        // For MIDI the length comes from MidiStreams in clipInfoCame, so libmpv's length of the
        // rendered stream is not reported.
        if (!none && !midi_) events_.outputLength(*static_cast<double*>(p.data));
        break;
    case kPropAudioPts:
        // No value is reported as -1.
        events_.outputHeard(none ? -1 : *static_cast<double*>(p.data));
        break;
    case kPropEof:
        // libmpv is through the file once it has handed the last samples to
        // the sound output, which still holds a few hundred milliseconds.
        // (What comes before the entry has started is the entry before's.)
        atEnd_ = !none && *static_cast<int*>(p.data) && currentEntry_ >= 0;
        // A flag that turns false clears atEnd_ and tells nothing.
        if (atEnd_) events_.outputAtEnd(-1);
        break;
    case kPropPausedForCache:
        // Buffering is reported only once an entry of this clip has started.
        if (!none && currentEntry_ >= 0) events_.outputBuffering(*static_cast<int*>(p.data) != 0);
        break;
    case kPropCacheState:
        // Clamped to 0..100; a reading of 120 is told as 100.
        if (!none) events_.outputCacheFill(int(std::clamp<int64_t>(*static_cast<int64_t*>(p.data), 0, 100)));
        break;
    default:
        break;
    }
}

void MpvOutput::onLoadHook(const mpv_event_hook& hook)
{
    // libmpv owns the returned string; mpv_free releases it, and a null name gives an empty
    // address.
    char* name = api_->mpv_get_property_string(mpv_, "stream-open-filename");
    const QString url = name ? QString::fromUtf8(name) : QString();
    api_->mpv_free(name);
    // With no clip opened (an empty internalUrl_), no address counts as the clip's own.
    const bool ours = !internalUrl_.isEmpty() && url == internalUrl_;
    if (!ours && !core::ProtocolPlayed(url)) {
        // An entry of a play list, or an address it leads to, that the
        // program does not play: give libmpv nothing to open instead.
        refused_ = true;
        // The refusal surfaces later as an END_FILE error, which onEndFile reports through
        // refused_.
        api_->mpv_set_property_string(mpv_, "stream-open-filename", "memory://");
    }
    // Always continued; otherwise libmpv would wait for the hook forever.
    api_->mpv_hook_continue(mpv_, hook.id);
}

void MpvOutput::onStartFile(int64_t entry)
{
    // Entries with ids below this load's belong to an earlier clip. For example, with loadEntry_
    // 7, entry 6 is ignored.
    if (loadEntry_ < 0 || entry < loadEntry_) return;
    // The next entry of a multi-entry clip starts by itself (also after an
    // entry that could not be played).
    const bool next = currentEntry_ >= 0 && entry != currentEntry_;
    // With loadEntry_ 7, the start of entry 7 is not a next entry (currentEntry_ was -1), but a
    // later start of entry 8 is.
    currentEntry_ = entry;
    atEnd_ = false;
    if (next) events_.outputNextEntry();
}

void MpvOutput::onFileLoaded()
{
    // Asked for once: not when the entry is already open or a round is still pending.
    if (currentEntry_ >= 0 && !opened_ && infoPending_ == 0) requestClipInfo();
}

void MpvOutput::onEndFile(const mpv_event_end_file& end)
{
    // Ends of other entries, or of the previous clip's, are ignored.
    if (end.playlist_entry_id != currentEntry_) return;
    if (end.reason == MPV_END_FILE_REASON_ERROR) {
        // A refused protocol is reported instead of libmpv's own error for the replaced address.
        if (refused_) events_.outputFailed(kErrRefusedProtocol, platform::ReasonText(QStringLiteral("unsupported protocol")));
        else events_.outputFailed(end.error, platform::ReasonText(QString::fromUtf8(api_->mpv_error_string(end.error))));
    } else if (end.reason == MPV_END_FILE_REASON_EOF && !opened_) {
        // Ended before it was ever open (an empty play list, for one).
        events_.outputFailed(MPV_ERROR_NOTHING_TO_PLAY, EngineErrorText(MPV_ERROR_NOTHING_TO_PLAY));
    }
}

// The restart is kept in restartSeen_ and replayed by clipInfoCame.
void MpvOutput::onPlaybackRestart()
{
    // Playback may start before the clip's information has come.
    if (infoPending_ > 0) {
        restartSeen_ = true;
        return;
    }
    restarted();
}

void MpvOutput::restarted()
{
    // Only the first restart after the entry was told open counts as its start; seeks give later
    // ones.
    const bool first = opened_ && !started_;
    if (first) started_ = true;
    events_.outputRestarted();
    if (!first) return;
    // Done once per entry, when the outputs should be open.
    checkOutputs();
    // An entry that reached its end before it had started (its information
    // came after the end) ends now.
    if (atEnd_) events_.outputAtEnd(-1);
}

void MpvOutput::dropClipInfo()
{
    // For example, round 2 becomes 3, and a late reply 0x201 no longer matches id >> 8.
    ++infoRound_;  // answers still on their way belong to no round now
    infoPending_ = 0;
    restartSeen_ = false;
}

void MpvOutput::requestClipInfo()
{
    dropClipInfo();
    // Four replies are expected; each, even a failed one, counts down once in onPropertyReply.
    infoPending_ = kInfoItems;
    info_ = OpenedClip();
    // Shifts the round into the upper bits of each reply id.
    const uint64_t base = infoRound_ << 8;
    api_->mpv_get_property_async(mpv_, base | kInfoTracks, "track-list", MPV_FORMAT_NODE);
    api_->mpv_get_property_async(mpv_, base | kInfoDuration, "duration", MPV_FORMAT_DOUBLE);
    api_->mpv_get_property_async(mpv_, base | kInfoTitle, "media-title", MPV_FORMAT_STRING);
    api_->mpv_get_property_async(mpv_, base | kInfoMetadata, "metadata", MPV_FORMAT_NODE);
}

// Sorts replies by round and item. The decoded size is reported whenever its round matches;
// clip-information items are gathered until the round's last has come.
void MpvOutput::onPropertyReply(uint64_t id, int error, const mpv_event_property* p)
{
    // Answers of an earlier round (another entry, a close) are of no use.
    if ((id >> 8) != infoRound_) return;
    // The size request carries the round of its VIDEO_RECONFIG and is not counted in infoPending_.
    if ((id & 0xFF) == kReplyVideoParams) {
        if (error >= 0 && p && p->format == MPV_FORMAT_NODE && p->data) {
            // dw and dh are read from the video-params map; a missing key gives 0.
            const QVariantMap m = nodeToVariant(*static_cast<mpv_node*>(p->data)).toMap();
            events_.outputDecodedSize(QSize(m.value("dw").toInt(), m.value("dh").toInt()));
        }
        return;
    }
    // Replies that come after the round has completed are ignored.
    if (infoPending_ == 0) return;
    // A failed read still counts down below, so it cannot hold the round open.
    const bool ok = error >= 0 && p && p->data;
    // An unknown item returns before the count, so it does not count down.
    switch (id & 0xFF) {
    case kInfoTracks:
        if (ok && p->format == MPV_FORMAT_NODE) {
            for (const QVariant& v : nodeToVariant(*static_cast<mpv_node*>(p->data)).toList()) {
                const QVariantMap t = v.toMap();
                // The first selected video track that is not album art decides; the other tracks
                // are skipped.
                if (t.value("type").toString() != QLatin1String("video") || !t.value("selected").toBool() ||
                    t.value("albumart").toBool())
                    continue;
                info_.video = true;
                info_.size = QSize(t.value("demux-w").toInt(), t.value("demux-h").toInt());
                // image marks a still picture.
                info_.picture = t.value("image").toBool();
                break;
            }
        }
        break;
    case kInfoDuration:
        // A negative length is told as 0.
        if (ok && p->format == MPV_FORMAT_DOUBLE) info_.length = std::max(0.0, *static_cast<double*>(p->data));
        break;
    case kInfoTitle:
        if (ok && p->format == MPV_FORMAT_STRING) info_.title = QString::fromUtf8(*static_cast<char**>(p->data));
        break;
    case kInfoMetadata:
        if (ok && p->format == MPV_FORMAT_NODE) info_.tags = nodeToVariant(*static_cast<mpv_node*>(p->data)).toMap();
        break;
    default:
        return;
    }
    // The last reply of the round reports the clip.
    if (--infoPending_ == 0) clipInfoCame();
}

void MpvOutput::clipInfoCame()
{
    // A copy, so the MIDI overrides below do not change info_.
    OpenedClip clip = info_;
    // The rendered stream's length is replaced by the one MidiStreams worked out.
    if (midi_) clip.length = midiLength_;
    // The clip is named by its file name rather than by the MIDI stream's address.
    if (midi_ || clip.title.startsWith(QLatin1String(MidiStreams::kProtocol))) clip.title = QFileInfo(location_).fileName();
    opened_ = true;
    const bool restart = restartSeen_;
    restartSeen_ = false;
    // outputOpened may call back into this object (a close, a forgotten item) and start a new
    // round; the deferred restart is then not replayed.
    const uint64_t round = infoRound_;
    events_.outputOpened(clip);
    if (restart && round == infoRound_) restarted();
}

void MpvOutput::checkOutputs()
{
    mpv_node tracks;
    bool audio = false, video = false;
    // Synchronous read of the selected tracks, freed after the loop.
    if (api_->mpv_get_property(mpv_, "track-list", MPV_FORMAT_NODE, &tracks) >= 0) {
        for (const QVariant& v : nodeToVariant(tracks).toList()) {
            const QVariantMap t = v.toMap();
            if (!t.value("selected").toBool()) continue;
            if (t.value("type").toString() == QLatin1String("audio")) audio = true;
            if (t.value("type").toString() == QLatin1String("video") && !t.value("albumart").toBool()) video = true;
        }
        // Reached only when the read succeeded, so the node is freed only when it was filled.
        api_->mpv_free_node_contents(&tracks);
    }
    if (audio && property("current-ao").toString().isEmpty())
        events_.outputWarning(1, EngineErrorText(MPV_ERROR_AO_INIT_FAILED));
    // An empty current-vo with a selected video track (album art aside) is warned about; code 1 is
    // used for sound, 2 for pictures.
    if (video && property("current-vo").toString().isEmpty())
        events_.outputWarning(2, EngineErrorText(MPV_ERROR_VO_INIT_FAILED));
}

} // namespace players
