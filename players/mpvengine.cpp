#include "players/mpvengine.h"

#include "platform/exitrequest.h"
#include "players/engineapi.h"
#include "players/enginepreload.h"
#include "players/lightaudio.h"
#include "players/midisource.h"
#include "platform/effects.h"
#include "platform/reasons.h"
#include "platform/x11errors.h"

#include <QFile>
#include <QFileInfo>
#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPointer>
#include <QRegularExpression>
#include <QUrl>
#include <clocale>
#include <cstdlib>
#include <xcb/xcb.h>

namespace players {

namespace {

// Reply ids of the observed properties.
enum : uint64_t {
    kPropTimePos = 1,
    kPropDuration,
    kPropEof,
    kPropPausedForCache,
    kPropCacheState,
    kPropAudioPts,
};
constexpr uint64_t kHookOnLoad = 100;

// Reply ids of the clip-information reads: round << 8 | item.
enum : uint64_t {
    kInfoTracks = 1,
    kInfoDuration,
    kInfoTitle,
    kInfoMetadata,
    kInfoItems = 4,
};
// The picture's size as decoded, asked for at each video reconfiguration
// (same scheme, outside the round's count).
constexpr uint64_t kReplyVideoParams = 0x10;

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

// A reason of the table, in the interface's language.
QString reason(const char* english) { return platform::ReasonText(QString::fromLatin1(english)); }

} // namespace

// ------------------------------------------------------------------ set-up

MpvEngine::VideoMode MpvEngine::DefaultVideoMode()
{
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) &&
        QGuiApplication::platformName() == QLatin1String("xcb"))
        return VideoMode::Embedded;
    return VideoMode::Software;
}

bool MpvEngine::DisplayHasXVideo()
{
    static const bool has = [] {
        auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        xcb_connection_t* c = x11 ? x11->connection() : nullptr;
        if (!c) return false;
        static const char name[] = "XVideo";
        xcb_query_extension_reply_t* r =
            xcb_query_extension_reply(c, xcb_query_extension(c, sizeof name - 1, name), nullptr);
        const bool present = r && r->present;
        free(r);
        return present;
    }();
    return has;
}

MpvEngine::MpvEngine(QObject* parent) : QObject(parent)
{
    qRegisterMetaType<players::EngineNote>();
    videoMode_ = DefaultVideoMode();
    pictureTimer_.setInterval(100);
    connect(&pictureTimer_, &QTimer::timeout, this, [this] { pictureTick(); });
    tailTimer_.setSingleShot(true);
    tailTimer_.setTimerType(Qt::PreciseTimer);
    connect(&tailTimer_, &QTimer::timeout, this, [this] {
        if (!clip_.item.playingTail) return;
        clip_.item.playingTail = false;
        reachEnd();
    });
    sinceNote_.start();
    lightTimer_.setInterval(20);
    connect(&lightTimer_, &QTimer::timeout, this, [this] { lightTick(); });
}

bool MpvEngine::ensureMpv()
{
    if (mpv_ || mpvTried_) return mpv_ != nullptr;
    mpvTried_ = true;
    // libmpv insists on the C conventions for numbers.
    std::setlocale(LC_NUMERIC, "C");
    QString why;
    api_ = LoadMpv(&why);
    if (!api_) {
        setupError_ = why;
        return false;
    }
    mpv_ = api_->mpv_create();
    if (!mpv_) {
        setupError_ = QStringLiteral("libmpv could not be created");
        return false;
    }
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
    for (const auto& o : options) api_->mpv_set_option_string(mpv_, o[0], o[1]);
    // The settings made before libmpv was there.
    api_->mpv_set_option_string(mpv_, "volume", QByteArray::number(volume_, 'f', 6).constData());
    api_->mpv_set_option_string(mpv_, "mute", mute_ ? "yes" : "no");
    api_->mpv_set_option_string(mpv_, "speed", QByteArray::number(speed_, 'f', 6).constData());
    api_->mpv_set_option_string(mpv_, "af", balanceFilter().constData());
    // Under test, the certificate the test made stands in for the system's.
    if (platform::TestMode() && qEnvironmentVariableIsSet("QUORVELLA_TEST_CA_FILE"))
        api_->mpv_set_option_string(mpv_, "tls-ca-file", qgetenv("QUORVELLA_TEST_CA_FILE").constData());
    // Into an X11 window: XVideo scales in the graphics hardware, plain X11
    // draws anywhere; a display without XVideo goes to plain X11 at once
    // rather than through a failed start of the other each time. (The OpenGL
    // output, embedded this way on the virtual X server, broke the toolkit's
    // own X connection.)
    const char* vo = videoMode_ == VideoMode::Software ? "libmpv" : (DisplayHasXVideo() ? "xv,x11" : "x11");
    api_->mpv_set_option_string(mpv_, "vo", vo);
    // The engine's picture output draws through an Xlib connection of its
    // own; its errors are logged, never fatal.
    if (videoMode_ == VideoMode::Embedded) platform::KeepX11ErrorHandler();
    if (api_->mpv_initialize(mpv_) < 0) {
        api_->mpv_destroy(mpv_);
        mpv_ = nullptr;
        setupError_ = QStringLiteral("libmpv could not be initialised");
        return false;
    }
    midiStreams_ = std::make_unique<MidiStreams>(mpv_, api_);
    api_->mpv_hook_add(mpv_, kHookOnLoad, "on_load", 0);
    api_->mpv_observe_property(mpv_, kPropTimePos, "time-pos", MPV_FORMAT_DOUBLE);
    api_->mpv_observe_property(mpv_, kPropDuration, "duration", MPV_FORMAT_DOUBLE);
    api_->mpv_observe_property(mpv_, kPropEof, "eof-reached", MPV_FORMAT_FLAG);
    api_->mpv_observe_property(mpv_, kPropPausedForCache, "paused-for-cache", MPV_FORMAT_FLAG);
    api_->mpv_observe_property(mpv_, kPropCacheState, "cache-buffering-state", MPV_FORMAT_INT64);
    api_->mpv_observe_property(mpv_, kPropAudioPts, "audio-pts", MPV_FORMAT_DOUBLE);

    if (videoMode_ == VideoMode::Software) {
        mpv_render_param params[] = {
            {MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_SW)},
            {MPV_RENDER_PARAM_INVALID, nullptr},
        };
        if (api_->mpv_render_context_create(&render_, mpv_, params) < 0) {
            render_ = nullptr;
        } else {
            api_->mpv_render_context_set_update_callback(render_, &MpvEngine::renderUpdate, this);
            renderThread_ = std::thread([this] { renderLoop(); });
        }
    }
    api_->mpv_set_wakeup_callback(mpv_, &MpvEngine::wakeup, this);
    if (videoWindow_) setVideoWindow(videoWindow_);
    return true;
}

MpvEngine::~MpvEngine()
{
    pictureTimer_.stop();
    if (mpv_) api_->mpv_set_wakeup_callback(mpv_, nullptr, nullptr);
    if (render_) {
        api_->mpv_render_context_set_update_callback(render_, nullptr, nullptr);
        {
            std::lock_guard<std::mutex> lock(renderMutex_);
            renderQuit_ = true;
        }
        renderWake_.notify_one();
        if (renderThread_.joinable()) renderThread_.join();
        api_->mpv_render_context_free(render_);
        render_ = nullptr;
    }
    if (mpv_) api_->mpv_terminate_destroy(mpv_);
    mpv_ = nullptr;
    midiStreams_.reset();
}

void MpvEngine::wakeup(void* ctx)
{
    auto* self = static_cast<MpvEngine*>(ctx);
    if (!self->wakePosted_.exchange(true))
        QMetaObject::invokeMethod(self, [self] { self->drain(); }, Qt::QueuedConnection);
}

void MpvEngine::renderUpdate(void* ctx)
{
    auto* self = static_cast<MpvEngine*>(ctx);
    {
        std::lock_guard<std::mutex> lock(self->renderMutex_);
        self->renderPending_ = true;
    }
    self->renderWake_.notify_one();
}

void MpvEngine::schedulePost()
{
    if (!wakePosted_.exchange(true)) QMetaObject::invokeMethod(this, [this] { drain(); }, Qt::QueuedConnection);
}

// ------------------------------------------------------------------ video

void MpvEngine::setVideoWindow(quint64 wid)
{
    videoWindow_ = wid;
    if (!mpv_ || videoMode_ != VideoMode::Embedded) return;
    int64_t w = static_cast<int64_t>(wid);
    api_->mpv_set_property(mpv_, "wid", MPV_FORMAT_INT64, &w);
}

void MpvEngine::setRenderSize(const QSize& size)
{
    const QSize sz = size.expandedTo(QSize(1, 1));
    {
        std::lock_guard<std::mutex> lock(renderMutex_);
        if (sz == renderSize_) return;
        renderSize_ = sz;
        // Draw the current frame again at the new size.
        renderForce_ = framesRendered_ > 0;
        renderPending_ = renderPending_ || renderForce_;
    }
    renderWake_.notify_one();
}

void MpvEngine::renderLoop()
{
    std::unique_lock<std::mutex> lock(renderMutex_);
    for (;;) {
        renderWake_.wait(lock, [this] { return renderPending_ || renderQuit_; });
        if (renderQuit_) return;
        renderPending_ = false;
        const bool force = renderForce_;
        renderForce_ = false;
        const QSize size = renderSize_;
        lock.unlock();
        const uint64_t flags = api_->mpv_render_context_update(render_);
        if ((flags & MPV_RENDER_UPDATE_FRAME) || force) {
            QImage img(size, QImage::Format_RGB32);
            int wh[2] = {size.width(), size.height()};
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
                    auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
                    for (int x = 0; x < img.width(); ++x) line[x] |= 0xFF000000u;
                }
            }
            lock.lock();
            if (ok) {
                renderedFrame_ = img;
                if (!framePosted_) {
                    framePosted_ = true;
                    QMetaObject::invokeMethod(this, [this] { publishFrame(); }, Qt::QueuedConnection);
                }
            }
            continue;
        }
        lock.lock();
    }
}

void MpvEngine::publishFrame()
{
    {
        std::lock_guard<std::mutex> lock(renderMutex_);
        framePosted_ = false;
        if (renderedFrame_.isNull()) return;
        frame_ = renderedFrame_;
        renderedFrame_ = QImage();
    }
    // A frame of a clip that has since been closed is not shown.
    if (state_ == EngineState::Closed) return;
    ++framesRendered_;
    emit frameUpdated();
}

// ------------------------------------------------------------------ notes

EngineSnapshot MpvEngine::snapshot() const
{
    EngineSnapshot s;
    s.state = state_;
    s.loaded = clip_.item.loaded;
    s.position = position();
    s.duration = clip_.item.duration;
    s.seeking = clip_.item.seeking;
    s.buffering = clip_.item.buffering;
    s.bufferPercent = clip_.bufferPercent;
    return s;
}

void MpvEngine::push(EngineNote::Kind kind)
{
    EngineNote n;
    n.kind = kind;
    push(std::move(n));
}

void MpvEngine::push(EngineNote n)
{
    n.snap = snapshot();
    queue_.push_back({generation_, std::move(n)});
    schedulePost();
}

void MpvEngine::setState(EngineState s)
{
    if (s == state_) return;
    EngineNote n;
    n.kind = EngineNote::StateChanged;
    n.oldState = state_;
    state_ = s;
    if (clip_.picture) {
        // The picture clock runs only while playing.
        Item& it = clip_.item;
        if (s == EngineState::Playing) {
            it.pictureRun.start();
            pictureTimer_.start();
        } else {
            if (it.pictureRun.isValid()) it.pictureBase += it.pictureRun.elapsed() / 1000.0;
            it.pictureRun.invalidate();
            pictureTimer_.stop();
        }
    }
    push(std::move(n));
}

void MpvEngine::deliver()
{
    // One note at a time: a handler that processes events may deliver the
    // following notes itself, and they still come out in order.
    if (holdNotes_ > 0) return;  // a wait for the clip to open is running
    const QPointer<MpvEngine> self(this);
    while (!queue_.empty()) {
        Pending p = std::move(queue_.front());
        queue_.pop_front();
        if (p.generation != generation_) continue;
        emit note(p.note);
        if (!self) return;  // a handler deleted the control
    }
}

void MpvEngine::drain()
{
    wakePosted_ = false;
    pump(0);
    deliver();
}

void MpvEngine::resetItem()
{
    pictureTimer_.stop();
    lightTimer_.stop();
    tailTimer_.stop();
    ++infoRound_;  // answers still on their way belong to no round now
    clip_.item = Item();
    frame_ = QImage();
}

void MpvEngine::resetClip(const core::PlaySource& source)
{
    // Whatever the old clip still had to say is of no interest now.
    ++generation_;
    queue_.clear();
    resetItem();
    clip_ = Clip();
    clip_.source = source;
}

void MpvEngine::fail(int code, const QString& text)
{
    errorCode_ = code;
    errorText_ = text;
    resetItem();
    EngineNote n;
    n.kind = EngineNote::Failed;
    n.code = code;
    n.text = text;
    push(std::move(n));
    setState(EngineState::Closed);
}

// ------------------------------------------------------------------ libmpv events

bool MpvEngine::pump(double timeout)
{
    if (!mpv_) return false;
    bool any = false;
    for (;;) {
        mpv_event* e = api_->mpv_wait_event(mpv_, any ? 0 : timeout);
        if (e->event_id == MPV_EVENT_NONE) break;
        any = true;
        handleEvent(e);
    }
    return any;
}

void MpvEngine::handleEvent(mpv_event* e)
{
    // The light path plays the clip: what libmpv still says of the one before is of no interest.
    if (clip_.light && e->event_id != MPV_EVENT_HOOK) return;
    switch (e->event_id) {
    case MPV_EVENT_HOOK:
        onLoadHook(*static_cast<mpv_event_hook*>(e->data));
        break;
    case MPV_EVENT_START_FILE:
        onStartFile(static_cast<mpv_event_start_file*>(e->data)->playlist_entry_id);
        break;
    case MPV_EVENT_FILE_LOADED:
        onFileLoaded();
        break;
    case MPV_EVENT_GET_PROPERTY_REPLY:
        onPropertyReply(e->reply_userdata, e->error, static_cast<mpv_event_property*>(e->data));
        break;
    case MPV_EVENT_END_FILE:
        onEndFile(*static_cast<mpv_event_end_file*>(e->data));
        break;
    case MPV_EVENT_PLAYBACK_RESTART:
        onPlaybackRestart();
        break;
    case MPV_EVENT_VIDEO_RECONFIG:
        onVideoReconfig();
        break;
    case MPV_EVENT_PROPERTY_CHANGE:
        onPropertyChange(e->reply_userdata, *static_cast<mpv_event_property*>(e->data));
        break;
    default:
        break;
    }
}

void MpvEngine::onPropertyChange(uint64_t id, const mpv_event_property& p)
{
    // Each comes in the format it is observed in, or as nothing.
    const bool none = p.format == MPV_FORMAT_NONE;
    switch (id) {
    case kPropTimePos:
        if (!none) onTimePos(*static_cast<double*>(p.data));
        break;
    case kPropDuration:
        if (!none) onDuration(*static_cast<double*>(p.data));
        break;
    case kPropAudioPts:
        onAudioPts(none ? -1 : *static_cast<double*>(p.data));
        break;
    case kPropEof:
        if (!none && *static_cast<int*>(p.data)) onEofReached();
        break;
    case kPropPausedForCache:
        if (!none) onPausedForCache(*static_cast<int*>(p.data) != 0);
        break;
    case kPropCacheState:
        if (!none) onCacheState(*static_cast<int64_t*>(p.data));
        break;
    default:
        break;
    }
}

void MpvEngine::onLoadHook(const mpv_event_hook& hook)
{
    char* name = api_->mpv_get_property_string(mpv_, "stream-open-filename");
    const QString url = name ? QString::fromUtf8(name) : QString();
    api_->mpv_free(name);
    const bool ours = !clip_.internalUrl.isEmpty() && url == clip_.internalUrl;
    if (!ours && !core::ProtocolPlayed(url)) {
        // An entry of a play list, or an address it leads to, that the
        // program does not play: give libmpv nothing to open instead.
        clip_.refused = true;
        api_->mpv_set_property_string(mpv_, "stream-open-filename", "memory://");
    }
    api_->mpv_hook_continue(mpv_, hook.id);
}

void MpvEngine::onStartFile(int64_t entry)
{
    if (clip_.loadEntry < 0 || entry < clip_.loadEntry) return;
    // The next entry of a multi-entry clip starts by itself (also after an
    // entry that could not be played).
    const int64_t current = clip_.currentEntry;
    const bool next = current >= 0 && entry != current && (clip_.item.loaded || state_ == EngineState::Closed);
    clip_.currentEntry = entry;
    if (!next) return;
    resetItem();
    setState(EngineState::Opening);
}

void MpvEngine::onFileLoaded()
{
    const Item& it = clip_.item;
    if (clip_.currentEntry >= 0 && state_ == EngineState::Opening && !it.loaded && it.infoPending == 0) requestClipInfo();
}

void MpvEngine::onEndFile(const mpv_event_end_file& end)
{
    if (end.playlist_entry_id != clip_.currentEntry || state_ == EngineState::Closed) return;
    if (end.reason == MPV_END_FILE_REASON_ERROR) {
        if (clip_.refused) fail(kErrRefusedProtocol, reason("unsupported protocol"));
        else fail(end.error, platform::ReasonText(QString::fromUtf8(api_->mpv_error_string(end.error))));
    } else if (end.reason == MPV_END_FILE_REASON_EOF && !clip_.item.loaded && state_ == EngineState::Opening) {
        // Ended before it was ever open (an empty play list, for one).
        fail(MPV_ERROR_NOTHING_TO_PLAY, EngineErrorText(MPV_ERROR_NOTHING_TO_PLAY));
    }
}

void MpvEngine::onVideoReconfig()
{
    // Some containers do not tell the picture's size (MPEG-4 video in MP4):
    // it is known once the first frame is decoded, which this reports. Asked
    // for without waiting, as the rest of the clip's information.
    if (clip_.currentEntry < 0 || state_ == EngineState::Closed) return;
    api_->mpv_get_property_async(mpv_, infoRound_ << 8 | kReplyVideoParams, "video-params", MPV_FORMAT_NODE);
}

void MpvEngine::onDecodedSize(const QSize& size)
{
    Item& it = clip_.item;
    if (size.isEmpty()) return;
    it.decodedSize = size;
    // The track list, still to come, takes it when its own size is missing;
    // a clip with a picture that came without a size has one now, and once
    // it is open that is news.
    if (!it.video || !it.size.isEmpty()) return;
    it.size = size;
    if (it.loaded) push(EngineNote::PictureSize);
}

void MpvEngine::onTimePos(double t)
{
    // Only while playing: a paused engine reports the end of its audio
    // buffer rather than what was heard last. At the end of the file libmpv
    // jumps to the length while the tail still plays.
    Item& it = clip_.item;
    if (!it.loaded || !it.started || it.seeking || clip_.picture || state_ != EngineState::Playing || it.playingTail)
        return;
    it.position = std::max(0.0, t);
    if (sinceNote_.elapsed() >= 100) {
        sinceNote_.restart();
        push(EngineNote::Position);
    }
}

void MpvEngine::onDuration(double d)
{
    if (clip_.item.loaded && !clip_.picture && !clip_.midi && state_ != EngineState::Ended)
        clip_.item.duration = std::max(0.0, d);
}

void MpvEngine::onAudioPts(double t)
{
    // What is heard now (the output's delay already taken off).
    Item& it = clip_.item;
    if (t < 0) {
        it.heardAudio = -1;
    } else if (it.loaded && it.started && !it.seeking && !it.playingTail) {
        it.heardAudio = t;
        it.heardAudioAt.restart();
    }
}

void MpvEngine::onPausedForCache(bool on)
{
    if (state_ == EngineState::Closed || clip_.currentEntry < 0 || on == clip_.item.buffering) return;
    clip_.item.buffering = on;
    push(EngineNote::Buffering);
}

void MpvEngine::onCacheState(int64_t percent)
{
    const int pct = int(std::clamp<int64_t>(percent, 0, 100));
    if (state_ == EngineState::Closed || pct == clip_.bufferPercent) return;
    clip_.bufferPercent = pct;
    if (clip_.item.buffering) push(EngineNote::Buffering);
}

void MpvEngine::dropClipInfo()
{
    ++infoRound_;  // answers still on their way belong to no round now
    clip_.item.infoPending = 0;
    clip_.item.restartSeen = false;
}

void MpvEngine::requestClipInfo()
{
    dropClipInfo();
    Item& it = clip_.item;
    it.infoPending = kInfoItems;
    it.size = QSize(0, 0);
    it.video = false;
    it.duration = 0;
    it.title.clear();
    it.metadata.clear();
    const uint64_t base = infoRound_ << 8;
    api_->mpv_get_property_async(mpv_, base | kInfoTracks, "track-list", MPV_FORMAT_NODE);
    api_->mpv_get_property_async(mpv_, base | kInfoDuration, "duration", MPV_FORMAT_DOUBLE);
    api_->mpv_get_property_async(mpv_, base | kInfoTitle, "media-title", MPV_FORMAT_STRING);
    api_->mpv_get_property_async(mpv_, base | kInfoMetadata, "metadata", MPV_FORMAT_NODE);
}

void MpvEngine::onPropertyReply(uint64_t id, int error, const mpv_event_property* p)
{
    Item& it = clip_.item;
    // Answers of an earlier round (another clip, a close) are of no use.
    if ((id >> 8) != infoRound_) return;
    if ((id & 0xFF) == kReplyVideoParams) {
        if (error >= 0 && p && p->format == MPV_FORMAT_NODE && p->data) {
            const QVariantMap m = nodeToVariant(*static_cast<mpv_node*>(p->data)).toMap();
            onDecodedSize(QSize(m.value("dw").toInt(), m.value("dh").toInt()));
        }
        return;
    }
    if (it.infoPending == 0) return;
    const bool ok = error >= 0 && p && p->data;
    switch (id & 0xFF) {
    case kInfoTracks:
        if (ok && p->format == MPV_FORMAT_NODE) {
            for (const QVariant& v : nodeToVariant(*static_cast<mpv_node*>(p->data)).toList()) {
                const QVariantMap t = v.toMap();
                if (t.value("type").toString() != QLatin1String("video") || !t.value("selected").toBool() ||
                    t.value("albumart").toBool())
                    continue;
                it.video = true;
                it.size = QSize(t.value("demux-w").toInt(), t.value("demux-h").toInt());
                // Not in the container: decoded already, or later (onDecodedSize).
                if (it.size.isEmpty()) it.size = it.decodedSize;
                if (t.value("image").toBool()) clip_.picture = true;
                break;
            }
        }
        break;
    case kInfoDuration:
        if (ok && p->format == MPV_FORMAT_DOUBLE) it.duration = std::max(0.0, *static_cast<double*>(p->data));
        break;
    case kInfoTitle:
        if (ok && p->format == MPV_FORMAT_STRING) it.title = QString::fromUtf8(*static_cast<char**>(p->data));
        break;
    case kInfoMetadata:
        if (ok && p->format == MPV_FORMAT_NODE) it.metadata = nodeToVariant(*static_cast<mpv_node*>(p->data)).toMap();
        break;
    default:
        return;
    }
    if (--it.infoPending > 0) return;
    if (clip_.midi) it.duration = clip_.midiLength;
    if (clip_.picture) it.duration = kPictureSeconds;
    if (clip_.midi || it.title.startsWith(QLatin1String(MidiStreams::kProtocol)))
        it.title = QFileInfo(clip_.source.location).fileName();
    clipOpened();
}

void MpvEngine::clipOpened()
{
    clip_.item.loaded = true;
    push(EngineNote::Opened);
    if (clip_.pendingSeek >= 0) {
        const double s = clip_.pendingSeek;
        clip_.pendingSeek = -1;
        seek(s);
    }
    if (clip_.item.restartSeen) {
        clip_.item.restartSeen = false;
        onPlaybackRestart();
    }
}

void MpvEngine::onPlaybackRestart()
{
    Item& it = clip_.item;
    if (!it.loaded) {
        // Playback may start before the clip's information has come.
        if (it.infoPending > 0) it.restartSeen = true;
        return;
    }
    // A seek sent while the clip was still starting may be overtaken by the
    // clip's own first restart, which then finds it far from the target: that
    // restart starts the clip but does not finish the seek.
    bool staleStart = false;
    if (it.seeking && !it.started && !clip_.picture) {
        const double pos = timePos();
        if (pos >= 0) {
            const bool nearTarget = std::abs(pos - it.seekTo) <= 0.3;
            const bool atEnd = it.duration > 0 && pos >= it.duration - 0.3;
            staleStart = !nearTarget && !atEnd;
        }
    }
    if (it.seeking && !staleStart) {
        it.seeking = false;
        // Seeks are exact: held still, the clip is where it was sent; while
        // playing, ask where it is now.
        if (clip_.picture || clip_.pauseWanted) it.position = it.seekTo;
        else if (const double pos = timePos(); pos >= 0) it.position = pos;
        EngineNote n;
        n.kind = EngineNote::SeekDone;
        n.from = it.seekFrom;
        n.to = it.seekTo;
        if (state_ == EngineState::Ended && !clip_.pauseWanted) setState(EngineState::Playing);
        if (it.seekFrom >= 0) push(std::move(n));
        if (it.started) return;
    }
    if (it.started) return;
    it.started = true;
    if (staleStart) it.position = it.seekTo;  // the seek is still on its way
    else if (const double pos = clip_.picture ? -1 : timePos(); pos >= 0) it.position = pos;
    if (clip_.picture) {
        it.pictureBase = 0;
        it.pictureRun.invalidate();
    }
    setState(clip_.stopWanted ? EngineState::Stopped : (clip_.pauseWanted ? EngineState::Paused : EngineState::Playing));
    sinceNote_.restart();
    push(EngineNote::Position);
    if (!clip_.light) checkOutputs();
}

void MpvEngine::checkOutputs()
{
    // A clip with sound (or pictures) whose output could not be opened
    // plays on without it; say so.
    mpv_node tracks;
    bool audio = false, video = false;
    if (api_->mpv_get_property(mpv_, "track-list", MPV_FORMAT_NODE, &tracks) >= 0) {
        for (const QVariant& v : nodeToVariant(tracks).toList()) {
            const QVariantMap t = v.toMap();
            if (!t.value("selected").toBool()) continue;
            if (t.value("type").toString() == QLatin1String("audio")) audio = true;
            if (t.value("type").toString() == QLatin1String("video") && !t.value("albumart").toBool()) video = true;
        }
        api_->mpv_free_node_contents(&tracks);
    }
    auto warn = [this](int code, const QString& text) {
        EngineNote n;
        n.kind = EngineNote::Warning;
        n.code = code;
        n.text = text;
        push(std::move(n));
    };
    if (audio && engineProperty("current-ao").toString().isEmpty()) warn(1, EngineErrorText(MPV_ERROR_AO_INIT_FAILED));
    if (video && engineProperty("current-vo").toString().isEmpty()) warn(2, EngineErrorText(MPV_ERROR_VO_INIT_FAILED));
}

void MpvEngine::onEofReached()
{
    const Item& it = clip_.item;
    if (!it.loaded || !it.started || clip_.picture) return;
    if (state_ == EngineState::Closed || state_ == EngineState::Opening || state_ == EngineState::Ended) return;
    if (it.playingTail) return;
    // libmpv is through the file once it has handed the last samples to the
    // sound output, which still holds a few hundred milliseconds of them.
    // The clip ends when they have been heard: anything done with the
    // engine before (a stop, the next file) would cut them off.
    const double tail = unheardAudio();
    if (state_ == EngineState::Playing && tail > 0.002) {
        clip_.item.playingTail = true;
        tailTimer_.start(int(std::ceil(tail * 1000)));
        return;
    }
    reachEnd();
}

double MpvEngine::unheardAudio() const
{
    const Item& it = clip_.item;
    if (it.heardAudio < 0 || !it.heardAudioAt.isValid()) return 0;
    // Where the audio ends: at the end of the file libmpv's position is the
    // end of the last samples decoded, which is exact where the length in a
    // header is not (an MP3's encoder padding).
    double end = it.duration;
    if (const double last = timePos(); last > 0) end = end > 0 ? std::min(end, last) : last;
    if (end <= 0) return 0;
    const double now = it.heardAudio + it.heardAudioAt.elapsed() / 1000.0 * std::max(speed_, 0.01);
    // Never more than the output can hold: a stale report is no reason to wait.
    return std::clamp(end - now, 0.0, kMaxAudioTail);
}

void MpvEngine::cancelTail()
{
    clip_.item.playingTail = false;
    tailTimer_.stop();
}

void MpvEngine::reachEnd()
{
    Item& it = clip_.item;
    const double pos = std::max(it.position, timePos());
    // A damaged file that stops well before the length its header claims
    // has the length it really played.
    if (it.duration > 0 && it.duration - pos > 1.0) it.duration = pos;
    it.position = it.duration > 0 ? it.duration : pos;
    it.seeking = false;
    setState(EngineState::Ended);
    push(EngineNote::Ended);
}

// ------------------------------------------------------------------ pictures

double MpvEngine::pictureClock() const
{
    const Item& it = clip_.item;
    double t = it.pictureBase;
    if (it.pictureRun.isValid()) t += it.pictureRun.elapsed() / 1000.0;
    return std::min(t, kPictureSeconds);
}

double MpvEngine::position() const
{
    if (clip_.picture && clip_.item.started && state_ != EngineState::Ended) return pictureClock();
    return clip_.item.position;
}

void MpvEngine::pictureTick()
{
    if (!clip_.picture || state_ != EngineState::Playing) {
        pictureTimer_.stop();
        return;
    }
    Item& it = clip_.item;
    it.position = pictureClock();
    if (it.position >= kPictureSeconds) {
        it.position = it.duration = kPictureSeconds;
        setFlag("pause", true);  // freeze an animation on its last frame
        setState(EngineState::Ended);
        push(EngineNote::Ended);
        return;
    }
    push(EngineNote::Position);
}

// ------------------------------------------------------------------ commands

void MpvEngine::command(std::initializer_list<const char*> args)
{
    if (!mpv_) return;
    std::vector<const char*> v(args);
    v.push_back(nullptr);
    api_->mpv_command_async(mpv_, 0, v.data());
}

void MpvEngine::setFlag(const char* name, bool on)
{
    if (!mpv_) return;
    int f = on ? 1 : 0;
    api_->mpv_set_property_async(mpv_, 0, name, MPV_FORMAT_FLAG, &f);
}

void MpvEngine::setDouble(const char* name, double v)
{
    if (!mpv_) return;
    api_->mpv_set_property_async(mpv_, 0, name, MPV_FORMAT_DOUBLE, &v);
}

double MpvEngine::timePos() const
{
    if (clip_.light) return light_->position();
    double t = -1;
    if (!mpv_ || api_->mpv_get_property(mpv_, "time-pos", MPV_FORMAT_DOUBLE, &t) < 0) return -1;
    return std::max(0.0, t);
}

bool MpvEngine::open(core::PlaySource source, const OpenOptions& options, int waitMs)
{
    resetClip(source);
    errorCode_ = 0;
    errorText_.clear();
    clip_.pauseWanted = options.startPaused;

    EngineNote opening;
    opening.kind = EngineNote::Opening;
    opening.text = source.entry;
    state_ = EngineState::Opening;
    push(std::move(opening));

    switch (source.kind) {
    case core::PlaySource::Kind::None:
        fail(kErrNoSource, reason("no file to play"));
        return false;
    case core::PlaySource::Kind::Refused:
        fail(kErrRefusedProtocol, reason("unsupported protocol: %1").arg(source.protocol));
        return false;
    case core::PlaySource::Kind::Missing:
        fail(kErrFileMissing, reason("file not found: %1").arg(source.location));
        return false;
    case core::PlaySource::Kind::File:
    case core::PlaySource::Kind::Address:
        break;
    }
    if (openLight(source)) return waitMs > 0 ? waitUntilOpen(waitMs) : false;
    if (!ensureMpv()) {
        fail(kErrNoEngine, platform::ReasonWithDetails(reason("the playing engine could not start"), setupError_));
        return false;
    }
    const bool file = source.kind == core::PlaySource::Kind::File;
    QString url = source.location;
    QStringList fileOptions;
    if (file && IsMidiPath(url)) {
        const MidiStreams::Prepared midi = midiStreams_->prepare(url);
        if (midi.url.isEmpty()) {
            fail(midi.error, midi.reason);
            return false;
        }
        clip_.midi = true;
        clip_.midiLength = midi.length;
        url = midi.url;
        fileOptions << QStringLiteral("demuxer=lavf") << QStringLiteral("demuxer-lavf-format=wav");
    } else if (IsPicturePath(file ? url : QUrl(url).path())) {
        clip_.picture = true;
        fileOptions << QStringLiteral("loop-file=inf");
    }
    if (options.waitForCache) fileOptions << QStringLiteral("cache-pause-initial=yes");
    clip_.internalUrl = url;

    setFlag("pause", clip_.pauseWanted);
    const QByteArray u8 = url.toUtf8();
    const QByteArray opts = fileOptions.join(u',').toUtf8();
    const char* args[] = {"loadfile", u8.constData(), "replace", opts.constData(), nullptr};
    mpv_node result;
    const int rc = api_->mpv_command_ret(mpv_, args, &result);
    if (rc < 0) {
        fail(rc, EngineErrorText(rc));
        return false;
    }
    if (result.format == MPV_FORMAT_NODE_MAP) {
        const QVariantMap m = nodeToVariant(result).toMap();
        clip_.loadEntry = m.value("playlist_entry_id", -1).toLongLong();
    }
    api_->mpv_free_node_contents(&result);
    if (clip_.loadEntry < 0) clip_.loadEntry = 0;

    if (waitMs > 0) return waitUntilOpen(waitMs);
    return isLoaded();
}

bool MpvEngine::waitUntilOpen(int waitMs)
{
    if (!QCoreApplication::instance()) {
        QElapsedTimer t;
        t.start();
        while (mpv_ && state_ == EngineState::Opening && !isLoaded() && t.elapsed() < waitMs)
            pump(std::min(0.05, (waitMs - t.elapsed()) / 1000.0));
        return isLoaded();
    }
    // Events keep flowing while the clip opens: the windows repaint, timers
    // tick and the user may act (even open another clip, or close the
    // window). This engine's own notes wait until the call returns, so its
    // control raises no event inside a member call.
    const QPointer<MpvEngine> self(this);
    const uint64_t gen = generation_;
    QElapsedTimer t;
    t.start();
    QTimer clock;  // wakes the wait to look at the time
    clock.start(10);
    ++holdNotes_;
    while (self && (mpv_ || clip_.light) && generation_ == gen && state_ == EngineState::Opening && !isLoaded() && t.elapsed() < waitMs &&
           !platform::ExitRequested())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (!self) return false;
    --holdNotes_;
    // What was gathered meanwhile is delivered from the event loop.
    if (!queue_.empty()) schedulePost();
    return generation_ == gen && isLoaded();
}

void MpvEngine::close()
{
    const bool wasOpen = state_ != EngineState::Closed;
    stopMpv();
    if (light_) light_->close();
    resetClip(core::PlaySource());
    if (wasOpen) {
        setState(EngineState::Closed);
        push(EngineNote::Closed);
    }
    emit frameUpdated();
}

void MpvEngine::play()
{
    Item& it = clip_.item;
    switch (state_) {
    case EngineState::Closed:
        if (!clip_.source.entry.isEmpty()) open(clip_.source);
        break;
    case EngineState::Opening:
        clip_.pauseWanted = clip_.stopWanted = false;
        outputPause(false);
        break;
    case EngineState::Ended:
        clip_.pauseWanted = clip_.stopWanted = false;
        if (clip_.picture) {
            it.pictureBase = 0;
            outputPause(false);
            setState(EngineState::Playing);
            break;
        }
        outputPause(false);
        it.seekFrom = -1;  // a restart, not a seek of the user's
        it.seekTo = 0;
        it.seeking = true;
        it.position = 0;
        outputSeek(0);
        setState(EngineState::Playing);
        break;
    case EngineState::Paused:
    case EngineState::Stopped:
        clip_.pauseWanted = clip_.stopWanted = false;
        outputPause(false);
        setState(EngineState::Playing);
        break;
    case EngineState::Playing:
        break;
    }
}

void MpvEngine::pause()
{
    if (clip_.item.playingTail) {
        // Paused in its last moments: the clip is at its end.
        cancelTail();
        reachEnd();
    }
    if (state_ == EngineState::Opening) {
        clip_.pauseWanted = true;
        outputPause(true);
    } else if (state_ == EngineState::Playing) {
        clip_.pauseWanted = true;
        outputPause(true);
        setState(EngineState::Paused);
    }
}

void MpvEngine::stop()
{
    if (state_ == EngineState::Closed) return;
    cancelTail();
    clip_.pauseWanted = clip_.stopWanted = true;
    outputPause(true);
    if (state_ == EngineState::Opening) {
        clip_.pendingSeek = -1;
        return;
    }
    Item& it = clip_.item;
    if (clip_.picture) {
        it.pictureRun.invalidate();
        it.position = 0;
    } else if (position() != 0 || state_ == EngineState::Ended) {
        it.seekFrom = -1;  // quiet: stopping is not a seek of the user's
        it.seekTo = 0;
        it.seeking = true;
        it.position = 0;
        outputSeek(0);
    }
    setState(EngineState::Stopped);
    it.pictureBase = 0;
}

void MpvEngine::seek(double seconds)
{
    if (state_ == EngineState::Closed) return;
    cancelTail();
    seconds = std::max(0.0, seconds);
    if (!isLoaded()) {
        clip_.pendingSeek = seconds;
        return;
    }
    Item& it = clip_.item;
    const double from = position();
    if (clip_.picture) {
        it.pictureBase = std::min(seconds, kPictureSeconds);
        if (it.pictureRun.isValid()) it.pictureRun.start();
        it.position = it.pictureBase;
        EngineNote a;
        a.kind = EngineNote::SeekStarted;
        a.from = from;
        a.to = seconds;
        push(a);
        a.kind = EngineNote::SeekDone;
        push(a);
        if (state_ == EngineState::Ended && it.pictureBase < kPictureSeconds && !clip_.pauseWanted) {
            outputPause(false);
            setState(EngineState::Playing);
        }
        return;
    }
    it.seekFrom = from;
    it.seekTo = seconds;
    it.seeking = true;
    it.position = seconds;
    outputSeek(seconds);
    EngineNote n;
    n.kind = EngineNote::SeekStarted;
    n.from = from;
    n.to = seconds;
    push(std::move(n));
}

void MpvEngine::step(int delta)
{
    if (!mpv_ || clip_.light || state_ == EngineState::Closed) return;
    int64_t count = 0;
    api_->mpv_get_property(mpv_, "playlist-count", MPV_FORMAT_INT64, &count);
    if (count > 1) {
        command({delta > 0 ? "playlist-next" : "playlist-prev"});
        return;
    }
    int64_t chapters = 0;
    api_->mpv_get_property(mpv_, "chapters", MPV_FORMAT_INT64, &chapters);
    if (chapters > 0) command({"add", "chapter", delta > 0 ? "1" : "-1"});
}

QString MpvEngine::metadata(const QString& key) const
{
    const QVariantMap& m = clip_.item.metadata;
    for (auto it = m.cbegin(); it != m.cend(); ++it)
        if (it.key().compare(key, Qt::CaseInsensitive) == 0) return it.value().toString();
    return {};
}

// ------------------------------------------------------------------ the outputs

void MpvEngine::stopMpv()
{
    if (!mpv_) return;
    // At once, not queued: a clip opened right after must not be stopped by it.
    const char* args[] = {"stop", nullptr};
    mpv_node result;
    if (api_->mpv_command_ret(mpv_, args, &result) >= 0) api_->mpv_free_node_contents(&result);
}

bool MpvEngine::openLight(const core::PlaySource& source)
{
    if (LightAudio::Plays(source)) {
        std::unique_ptr<LightAudio> early = TakeEarlyPlayback(source.location);
        const bool startedEarly = early != nullptr;
        if (startedEarly) light_ = std::move(early);  // it plays on from where it is
        else if (!light_) light_ = std::make_unique<LightAudio>();
        light_->setLevels(volume_, mute_, gainL_, gainR_);
        light_->setSpeed(speed_);
        if (startedEarly) light_->setPaused(clip_.pauseWanted);
        if (startedEarly || light_->open(source.location, clip_.pauseWanted)) {
            stopMpv();  // what libmpv played before
            clip_.light = true;
            // It plays (or is held) from its start now; it counts as open
            // from the event loop on, as a clip of libmpv does.
            const uint64_t gen = generation_;
            QMetaObject::invokeMethod(
                this,
                [this, gen] {
                    if (generation_ != gen || !clip_.light) return;
                    const LightAudio::Info& info = light_->info();
                    Item& it = clip_.item;
                    it.duration = light_->length();
                    it.title = info.title.isEmpty() ? QFileInfo(clip_.source.location).fileName() : info.title;
                    it.metadata = info.metadata;
                    clipOpened();
                    onPlaybackRestart();
                    lightTimer_.start();
                },
                Qt::QueuedConnection);
            return true;
        }
    }
    if (light_) light_->close();
    return false;
}

void MpvEngine::lightTick()
{
    if (!clip_.light) return;
    if (light_->failed()) {
        light_->close();
        fail(kErrSoundOutput, EngineErrorText(MPV_ERROR_AO_INIT_FAILED));
        return;
    }
    // The length once an MP3's frames are counted (the readouts follow).
    if (state_ != EngineState::Ended && clip_.item.loaded) clip_.item.duration = light_->length();
    if (state_ != EngineState::Playing || clip_.item.playingTail) return;
    onTimePos(light_->position());
    // Decoded to the end: the clip ends when its last sample is heard.
    const double left = light_->untilEnd();
    if (left < 0) return;
    clip_.item.playingTail = true;
    tailTimer_.start(int(std::ceil(left * 1000)));
}

void MpvEngine::outputPause(bool on)
{
    if (clip_.light) light_->setPaused(on);
    else setFlag("pause", on);
}

void MpvEngine::outputSeek(double seconds)
{
    if (!clip_.light) {
        const QByteArray t = QByteArray::number(seconds, 'f', 3);
        command({"seek", t.constData(), "absolute+exact"});
        return;
    }
    light_->seek(seconds);
    // Its playback restarts at once; told from the event loop, as libmpv tells it.
    const uint64_t gen = generation_;
    QMetaObject::invokeMethod(
        this,
        [this, gen] {
            if (generation_ == gen && clip_.light) onPlaybackRestart();
        },
        Qt::QueuedConnection);
}

// ------------------------------------------------------------------ settings

void MpvEngine::setVolume(double v)
{
    volume_ = std::clamp(v, 0.0, 130.0);
    setDouble("volume", volume_);
    if (light_) light_->setLevels(volume_, mute_, gainL_, gainR_);
}

void MpvEngine::setMute(bool on)
{
    mute_ = on;
    setFlag("mute", on);
    if (light_) light_->setLevels(volume_, mute_, gainL_, gainR_);
}

void MpvEngine::setSpeed(double s)
{
    speed_ = std::clamp(s, 0.01, 100.0);
    setDouble("speed", speed_);
    if (light_) light_->setSpeed(speed_);
}

void MpvEngine::setChannelGains(double left, double right)
{
    gainL_ = std::clamp(left, 0.0, 1.0);
    gainR_ = std::clamp(right, 0.0, 1.0);
    applyFilters();
    if (light_) light_->setLevels(volume_, mute_, gainL_, gainR_);
}

QByteArray MpvEngine::balanceFilter() const
{
    if (gainL_ == 1.0 && gainR_ == 1.0) return {};
    return "@qvbalance:lavfi=[aformat=channel_layouts=stereo,pan=stereo|c0=" + QByteArray::number(gainL_, 'f', 6) +
           "*c0|c1=" + QByteArray::number(gainR_, 'f', 6) + "*c1]";
}

void MpvEngine::applyFilters()
{
    if (!mpv_) return;
    const QByteArray chain = balanceFilter();
    const char* c = chain.constData();
    api_->mpv_set_property_async(mpv_, 0, "af", MPV_FORMAT_STRING, &c);
}

QVariant MpvEngine::engineProperty(const char* name)
{
    if (clip_.light) {
        bool told = false;
        const QVariant v = lightProperty(QLatin1String(name), &told);
        if (told) return v;
    }
    if (!ensureMpv()) return {};
    mpv_node n;
    if (api_->mpv_get_property(mpv_, name, MPV_FORMAT_NODE, &n) < 0) return {};
    QVariant v = nodeToVariant(n);
    api_->mpv_free_node_contents(&n);
    return v;
}

QVariant MpvEngine::lightProperty(QLatin1String n, bool* told) const
{
    *told = true;
    // The player's own settings.
    if (n == QLatin1String("volume")) return volume_;
    if (n == QLatin1String("mute")) return mute_;
    if (n == QLatin1String("speed")) return speed_;
    if (n == QLatin1String("af"))
        return gainL_ != 1.0 || gainR_ != 1.0 ? QVariantList{QVariantMap{{"label", "qvbalance"}}} : QVariantList();
    // What the light path knows of its clip.
    const LightAudio& a = *light_;
    const LightAudio::Info& i = a.info();
    if (n == QLatin1String("file-format")) return i.format;
    if (n == QLatin1String("audio-codec-name")) return i.codec;
    if (n == QLatin1String("audio-params/samplerate")) return qlonglong(i.rate);
    if (n == QLatin1String("audio-params/channel-count")) return qlonglong(i.channels);
    if (n == QLatin1String("audio-bitrate")) {
        const int64_t bitrate = a.bitrate();
        return bitrate > 0 ? QVariant(double(bitrate)) : QVariant();
    }
    if (n == QLatin1String("duration")) return a.length();
    if (n == QLatin1String("time-pos")) return a.position();
    if (n == QLatin1String("loop-file")) return a.loops() ? QStringLiteral("inf") : QStringLiteral("no");
    if (n == QLatin1String("current-ao")) return QStringLiteral("pulse");  // it plays to the sound server
    if (n == QLatin1String("playlist-pos")) return qlonglong(0);
    if (n == QLatin1String("playlist-count")) return qlonglong(1);
    // No picture, no cache.
    static const QStringList none = {"video-format", "video-bitrate", "estimated-vf-fps", "frame-drop-count",
                                     "decoder-frame-drop-count", "demuxer-cache-duration", "current-vo"};
    if (none.contains(n)) return {};
    *told = false;
    return {};
}

bool MpvEngine::setEngineProperty(const char* name, const QVariant& value)
{
    if (clip_.light && qstrcmp(name, "loop-file") == 0) {
        const QString v = value.toString();
        if (v == QLatin1String("inf") || v == QLatin1String("no")) {
            light_->setLoop(v == QLatin1String("inf"));
            return true;
        }
    }
    if (!ensureMpv()) return false;
    switch (value.typeId()) {
    case QMetaType::Bool: {
        int f = value.toBool() ? 1 : 0;
        return api_->mpv_set_property(mpv_, name, MPV_FORMAT_FLAG, &f) >= 0;
    }
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong: {
        int64_t i = value.toLongLong();
        return api_->mpv_set_property(mpv_, name, MPV_FORMAT_INT64, &i) >= 0;
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        double d = value.toDouble();
        return api_->mpv_set_property(mpv_, name, MPV_FORMAT_DOUBLE, &d) >= 0;
    }
    default: {
        const QByteArray s = value.toString().toUtf8();
        return api_->mpv_set_property_string(mpv_, name, s.constData()) >= 0;
    }
    }
}

} // namespace players
