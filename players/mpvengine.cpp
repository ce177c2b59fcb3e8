#include "players/mpvengine.h"

#include "core/fileroutines.h"
#include "platform/exitrequest.h"
#include "players/engineapi.h"
#include "players/midisource.h"
#include "platform/effects.h"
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

static_assert(kErrSoundOutput == MPV_ERROR_AO_INIT_FAILED);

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

// Protocols the program plays.
const QStringList& allowedProtocols()
{
    static const QStringList p = {"file", "http", "https", "mms", "mmst", "mmsh", "rtsp", "cdda"};
    return p;
}

bool isRemoteProtocol(const QString& p) { return p != QLatin1String("file") && p != QLatin1String("cdda"); }

// A drive path as brought from Windows ("X:\..." or "X:/...").
bool looksLikeDrivePath(const QString& s)
{
    return s.size() >= 3 && s[0].isLetter() && s[1] == u':' && (s[2] == u'\\' || s[2] == u'/');
}

// The local file a "file://" address names: the path as written when such
// a file exists, else its percent-decoded form.
QString localFromFileUrl(const QString& s)
{
    const QString rest = s.mid(7);
    if (!rest.startsWith(u'/')) return core::LocalPathOf(s);
    if (QFileInfo::exists(rest)) return rest;
    const QString decoded = QUrl::fromPercentEncoding(rest.toUtf8());
    return QFileInfo::exists(decoded) ? decoded : rest;
}

// Local paths and the allowed protocols pass; anything else with a scheme not.
bool protocolAllowed(const QString& url)
{
    static const QRegularExpression schemeRe(QStringLiteral("^([A-Za-z][A-Za-z0-9+.\\-]+):"));
    const QRegularExpressionMatch m = schemeRe.match(url);
    if (!m.hasMatch()) return !url.isEmpty();
    return url.mid(m.capturedLength(0), 2) == QLatin1String("//") && allowedProtocols().contains(m.captured(1).toLower());
}

QString extensionOfPath(const QString& path)
{
    const qsizetype slash = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    const qsizetype dot = path.lastIndexOf(u'.');
    return dot > slash ? path.mid(dot + 1).toLower() : QString();
}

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

QString engineErrorText(int code)
{
    switch (code) {
    case MPV_ERROR_UNKNOWN_FORMAT:
        return QStringLiteral("无法识别的文件格式");
    case MPV_ERROR_NOTHING_TO_PLAY:
        return QStringLiteral("文件中没有可以播放的声音或图像");
    case MPV_ERROR_LOADING_FAILED:
        return QStringLiteral("无法打开该文件或地址");
    case MPV_ERROR_AO_INIT_FAILED:
        return QStringLiteral("无法打开声音输出");
    case MPV_ERROR_VO_INIT_FAILED:
        return QStringLiteral("无法打开图像输出");
    default:
        return QStringLiteral("无法播放");
    }
}

} // namespace

// ------------------------------------------------------------------ sources

bool MpvEngine::IsMidiPath(const QString& path)
{
    const QString e = extensionOfPath(path);
    return e == QLatin1String("mid") || e == QLatin1String("midi") || e == QLatin1String("rmi");
}

bool MpvEngine::IsPicturePath(const QString& path)
{
    static const QStringList pictures = {"jpg", "jpeg", "gif", "png", "bmp"};
    return pictures.contains(extensionOfPath(path));
}

SourceCheck MpvEngine::CheckSource(const QString& source)
{
    SourceCheck c;
    if (source.isEmpty()) {
        c.error = kErrNoSource;
        c.errorText = QStringLiteral("没有指定要播放的文件");
        return c;
    }
    static const QRegularExpression schemeRe(QStringLiteral("^([A-Za-z][A-Za-z0-9+.\\-]+):"));
    const QRegularExpressionMatch m = schemeRe.match(source);
    QString local;
    if (m.hasMatch()) {
        const QString scheme = m.captured(1).toLower();
        const bool slashes = source.mid(m.capturedLength(0), 2) == QLatin1String("//");
        if (!slashes || !allowedProtocols().contains(scheme)) {
            c.error = kErrRefusedProtocol;
            c.errorText = QStringLiteral("不支持的协议：%1").arg(scheme);
            return c;
        }
        c.protocol = scheme;
        if (scheme != QLatin1String("file")) {
            c.ok = true;
            c.remote = isRemoteProtocol(scheme);
            c.url = source;
            return c;
        }
        local = localFromFileUrl(source);
    } else if (looksLikeDrivePath(source)) {
        local = core::LocalPathOf(source);
    } else {
        local = source;
    }
    c.protocol = QStringLiteral("file");
    if (!looksLikeDrivePath(local)) local = QFileInfo(local).absoluteFilePath();
    if (looksLikeDrivePath(local) || !QFileInfo(local).isFile()) {
        c.error = kErrFileMissing;
        c.errorText = QStringLiteral("文件不存在：%1").arg(local);
        return c;
    }
    c.ok = true;
    c.url = local;
    c.localPath = local;
    return c;
}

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
        if (!playingTail_) return;
        playingTail_ = false;
        reachEnd();
    });
    sinceNote_.start();

    // libmpv insists on the C conventions for numbers.
    std::setlocale(LC_NUMERIC, "C");
    QString why;
    api_ = LoadMpv(&why);
    if (!api_) {
        setupError_ = why;
        return;
    }
    mpv_ = api_->mpv_create();
    if (!mpv_) {
        setupError_ = QStringLiteral("libmpv could not be created");
        return;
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
        return;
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
    s.loaded = loaded_;
    s.position = position();
    s.duration = duration_;
    s.seeking = seeking_;
    s.buffering = buffering_;
    s.bufferPercent = bufferPercent_;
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
    if (picture_) {
        // The picture clock runs only while playing.
        if (s == EngineState::Playing) {
            pictureRun_.start();
            pictureTimer_.start();
        } else {
            if (pictureRun_.isValid()) pictureBase_ += pictureRun_.elapsed() / 1000.0;
            pictureRun_.invalidate();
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

void MpvEngine::fail(int code, const QString& text)
{
    pictureTimer_.stop();
    cancelTail();
    errorCode_ = code;
    errorText_ = text;
    dropClipInfo();
    EngineNote n;
    n.kind = EngineNote::Failed;
    n.code = code;
    n.text = text;
    loaded_ = false;
    started_ = false;
    seeking_ = false;
    buffering_ = false;
    position_ = 0;
    duration_ = 0;
    clipSize_ = QSize(0, 0);
    frame_ = QImage();
    push(std::move(n));
    setState(EngineState::Closed);
}

// ------------------------------------------------------------------ libmpv events

void MpvEngine::handleEvent(mpv_event* e)
{
    switch (e->event_id) {
    case MPV_EVENT_HOOK:
        handleHook(e);
        break;
    case MPV_EVENT_START_FILE: {
        const auto* sf = static_cast<mpv_event_start_file*>(e->data);
        if (loadEntry_ < 0 || sf->playlist_entry_id < loadEntry_) break;
        const bool next = currentEntry_ >= 0 && sf->playlist_entry_id != currentEntry_ &&
                          (loaded_ || state_ == EngineState::Closed);
        currentEntry_ = sf->playlist_entry_id;
        if (next) {
            // The next entry of a multi-entry clip starts by itself (also
            // after an entry that could not be played).
            loaded_ = false;
            started_ = false;
            seeking_ = false;
            position_ = 0;
            duration_ = 0;
            clipSize_ = QSize(0, 0);
            dropClipInfo();
            setState(EngineState::Opening);
        }
        break;
    }
    case MPV_EVENT_FILE_LOADED:
        if (currentEntry_ >= 0 && state_ == EngineState::Opening && !loaded_ && infoPending_ == 0) requestClipInfo();
        break;
    case MPV_EVENT_GET_PROPERTY_REPLY:
        takeClipInfo(e);
        break;
    case MPV_EVENT_END_FILE: {
        const auto* ef = static_cast<mpv_event_end_file*>(e->data);
        if (ef->playlist_entry_id != currentEntry_ || state_ == EngineState::Closed) break;
        if (ef->reason == MPV_END_FILE_REASON_ERROR) {
            if (refused_) fail(kErrRefusedProtocol, QStringLiteral("不支持的协议"));
            else fail(ef->error, engineErrorText(ef->error) + QStringLiteral(" (%1)").arg(QString::fromUtf8(api_->mpv_error_string(ef->error))));
        } else if (ef->reason == MPV_END_FILE_REASON_EOF && !loaded_ && state_ == EngineState::Opening) {
            // Ended before it was ever open (an empty play list, for one).
            fail(MPV_ERROR_NOTHING_TO_PLAY, engineErrorText(MPV_ERROR_NOTHING_TO_PLAY));
        }
        break;
    }
    case MPV_EVENT_PLAYBACK_RESTART:
        onRestart();
        break;
    case MPV_EVENT_VIDEO_RECONFIG:
        if (loaded_ && clipSize_.isEmpty()) {
            int64_t w = 0, h = 0;
            api_->mpv_get_property(mpv_, "dwidth", MPV_FORMAT_INT64, &w);
            api_->mpv_get_property(mpv_, "dheight", MPV_FORMAT_INT64, &h);
            if (w > 0 && h > 0) clipSize_ = QSize(int(w), int(h));
        }
        break;
    case MPV_EVENT_PROPERTY_CHANGE: {
        const auto* p = static_cast<mpv_event_property*>(e->data);
        switch (e->reply_userdata) {
        case kPropTimePos:
            // Only while playing: a paused engine reports the end of its
            // audio buffer rather than what was heard last. At the end of
            // the file libmpv jumps to the length while the tail still plays.
            if (p->format == MPV_FORMAT_DOUBLE && loaded_ && started_ && !seeking_ && !picture_ &&
                state_ == EngineState::Playing && !playingTail_) {
                position_ = std::max(0.0, *static_cast<double*>(p->data));
                if (sinceNote_.elapsed() >= 100) {
                    sinceNote_.restart();
                    push(EngineNote::Position);
                }
            }
            break;
        case kPropDuration:
            if (p->format == MPV_FORMAT_DOUBLE && loaded_ && !picture_ && !midi_ && state_ != EngineState::Ended)
                duration_ = std::max(0.0, *static_cast<double*>(p->data));
            break;
        case kPropAudioPts:
            // What is heard now (the output's delay already taken off).
            if (p->format == MPV_FORMAT_DOUBLE && loaded_ && started_ && !seeking_ && !playingTail_) {
                heardAudio_ = *static_cast<double*>(p->data);
                heardAudioAt_.restart();
            } else if (p->format == MPV_FORMAT_NONE) {
                heardAudio_ = -1;
            }
            break;
        case kPropEof:
            if (p->format == MPV_FORMAT_FLAG && *static_cast<int*>(p->data) && loaded_ && started_ && !picture_)
                onEof();
            break;
        case kPropPausedForCache:
            if (p->format == MPV_FORMAT_FLAG && state_ != EngineState::Closed && currentEntry_ >= 0) {
                const bool on = *static_cast<int*>(p->data) != 0;
                if (on != buffering_) {
                    buffering_ = on;
                    push(EngineNote::Buffering);
                }
            }
            break;
        case kPropCacheState:
            if (p->format == MPV_FORMAT_INT64 && state_ != EngineState::Closed) {
                const int pct = int(std::clamp<int64_t>(*static_cast<int64_t*>(p->data), 0, 100));
                if (pct != bufferPercent_) {
                    bufferPercent_ = pct;
                    if (buffering_) push(EngineNote::Buffering);
                }
            }
            break;
        default:
            break;
        }
        break;
    }
    default:
        break;
    }
}

void MpvEngine::handleHook(mpv_event* e)
{
    const auto* hook = static_cast<mpv_event_hook*>(e->data);
    char* name = api_->mpv_get_property_string(mpv_, "stream-open-filename");
    const QString url = name ? QString::fromUtf8(name) : QString();
    api_->mpv_free(name);
    const bool ours = !internalUrl_.isEmpty() && url == internalUrl_;
    if (!ours && !protocolAllowed(url)) {
        // An entry of a play list, or an address it leads to, that the
        // program does not play: give libmpv nothing to open instead.
        refused_ = true;
        api_->mpv_set_property_string(mpv_, "stream-open-filename", "memory://");
    }
    api_->mpv_hook_continue(mpv_, hook->id);
}

void MpvEngine::dropClipInfo()
{
    ++infoRound_;  // answers still on their way belong to no round now
    infoPending_ = 0;
    restartSeen_ = false;
}

void MpvEngine::requestClipInfo()
{
    dropClipInfo();
    infoPending_ = kInfoItems;
    clipSize_ = QSize(0, 0);
    duration_ = 0;
    mediaTitle_.clear();
    metadata_.clear();
    const uint64_t base = infoRound_ << 8;
    api_->mpv_get_property_async(mpv_, base | kInfoTracks, "track-list", MPV_FORMAT_NODE);
    api_->mpv_get_property_async(mpv_, base | kInfoDuration, "duration", MPV_FORMAT_DOUBLE);
    api_->mpv_get_property_async(mpv_, base | kInfoTitle, "media-title", MPV_FORMAT_STRING);
    api_->mpv_get_property_async(mpv_, base | kInfoMetadata, "metadata", MPV_FORMAT_NODE);
}

void MpvEngine::takeClipInfo(mpv_event* e)
{
    // Answers of an earlier round (another clip, a close) are of no use.
    if (infoPending_ == 0 || (e->reply_userdata >> 8) != infoRound_) return;
    const auto* p = static_cast<const mpv_event_property*>(e->data);
    const bool ok = e->error >= 0 && p && p->data;
    switch (e->reply_userdata & 0xFF) {
    case kInfoTracks:
        if (ok && p->format == MPV_FORMAT_NODE) {
            for (const QVariant& v : nodeToVariant(*static_cast<mpv_node*>(p->data)).toList()) {
                const QVariantMap t = v.toMap();
                if (t.value("type").toString() != QLatin1String("video") || !t.value("selected").toBool() ||
                    t.value("albumart").toBool())
                    continue;
                clipSize_ = QSize(t.value("demux-w").toInt(), t.value("demux-h").toInt());
                if (t.value("image").toBool()) picture_ = true;
                break;
            }
        }
        break;
    case kInfoDuration:
        if (ok && p->format == MPV_FORMAT_DOUBLE) duration_ = std::max(0.0, *static_cast<double*>(p->data));
        break;
    case kInfoTitle:
        if (ok && p->format == MPV_FORMAT_STRING) mediaTitle_ = QString::fromUtf8(*static_cast<char**>(p->data));
        break;
    case kInfoMetadata:
        if (ok && p->format == MPV_FORMAT_NODE) metadata_ = nodeToVariant(*static_cast<mpv_node*>(p->data)).toMap();
        break;
    default:
        return;
    }
    if (--infoPending_ > 0) return;
    if (midi_) duration_ = midiLength_;
    if (picture_) duration_ = kPictureSeconds;
    if (midi_ || mediaTitle_.startsWith(QLatin1String(MidiStreams::kProtocol)))
        mediaTitle_ = QFileInfo(check_.localPath).fileName();
    onFileLoaded();
}

void MpvEngine::onFileLoaded()
{
    loaded_ = true;
    push(EngineNote::Opened);
    if (pendingSeek_ >= 0) {
        const double s = pendingSeek_;
        pendingSeek_ = -1;
        seek(s);
    }
    if (restartSeen_) {
        restartSeen_ = false;
        onRestart();
    }
}

void MpvEngine::onRestart()
{
    if (!loaded_) {
        // Playback may start before the clip's information has come.
        if (infoPending_ > 0) restartSeen_ = true;
        return;
    }
    // A seek sent while the clip was still starting may be overtaken by the
    // clip's own first restart, which then finds it far from the target: that
    // restart starts the clip but does not finish the seek.
    bool staleStart = false;
    if (seeking_ && !started_ && !picture_) {
        double pos = 0;
        if (api_->mpv_get_property(mpv_, "time-pos", MPV_FORMAT_DOUBLE, &pos) >= 0) {
            const bool nearTarget = std::abs(pos - seekTo_) <= 0.3;
            const bool atEnd = duration_ > 0 && pos >= duration_ - 0.3;
            staleStart = !nearTarget && !atEnd;
        }
    }
    if (seeking_ && !staleStart) {
        seeking_ = false;
        // Seeks are exact: held still, the clip is where it was sent; while
        // playing, ask where it is now.
        double pos = 0;
        if (picture_ || pauseWanted_) position_ = seekTo_;
        else if (api_->mpv_get_property(mpv_, "time-pos", MPV_FORMAT_DOUBLE, &pos) >= 0) position_ = std::max(0.0, pos);
        EngineNote n;
        n.kind = EngineNote::SeekDone;
        n.from = seekFrom_;
        n.to = seekTo_;
        if (state_ == EngineState::Ended && !pauseWanted_) setState(EngineState::Playing);
        if (seekFrom_ >= 0) push(std::move(n));
        if (started_) return;
    }
    if (started_) return;
    started_ = true;
    double pos = 0;
    if (staleStart) position_ = seekTo_;  // the seek is still on its way
    else if (!picture_ && api_->mpv_get_property(mpv_, "time-pos", MPV_FORMAT_DOUBLE, &pos) >= 0) position_ = std::max(0.0, pos);
    if (picture_) {
        pictureBase_ = 0;
        pictureRun_.invalidate();
    }
    setState(stopWanted_ ? EngineState::Stopped : (pauseWanted_ ? EngineState::Paused : EngineState::Playing));
    sinceNote_.restart();
    push(EngineNote::Position);
    checkOutputs();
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
    if (audio && engineProperty("current-ao").toString().isEmpty()) warn(1, engineErrorText(MPV_ERROR_AO_INIT_FAILED));
    if (video && engineProperty("current-vo").toString().isEmpty()) warn(2, engineErrorText(MPV_ERROR_VO_INIT_FAILED));
}

void MpvEngine::onEof()
{
    if (state_ == EngineState::Closed || state_ == EngineState::Opening || state_ == EngineState::Ended) return;
    if (playingTail_) return;
    // libmpv is through the file once it has handed the last samples to the
    // sound output, which still holds a few hundred milliseconds of them.
    // The clip ends when they have been heard: anything done with the
    // engine before (a stop, the next file) would cut them off.
    const double tail = unheardAudio();
    if (state_ == EngineState::Playing && tail > 0.002) {
        playingTail_ = true;
        tailTimer_.start(int(std::ceil(tail * 1000)));
        return;
    }
    reachEnd();
}

double MpvEngine::unheardAudio() const
{
    if (heardAudio_ < 0 || !heardAudioAt_.isValid()) return 0;
    // Where the audio ends: at the end of the file libmpv's position is the
    // end of the last samples decoded, which is exact where the length in a
    // header is not (an MP3's encoder padding).
    double end = duration_;
    double last = 0;
    if (api_->mpv_get_property(mpv_, "time-pos", MPV_FORMAT_DOUBLE, &last) >= 0 && last > 0)
        end = end > 0 ? std::min(end, last) : last;
    if (end <= 0) return 0;
    const double now = heardAudio_ + heardAudioAt_.elapsed() / 1000.0 * std::max(speed_, 0.01);
    // Never more than the output can hold: a stale report is no reason to wait.
    return std::clamp(end - now, 0.0, kMaxAudioTail);
}

void MpvEngine::cancelTail()
{
    playingTail_ = false;
    tailTimer_.stop();
}

void MpvEngine::reachEnd()
{
    double pos = position_;
    double tp = 0;
    if (api_->mpv_get_property(mpv_, "time-pos", MPV_FORMAT_DOUBLE, &tp) >= 0) pos = std::max(pos, tp);
    // A damaged file that stops well before the length its header claims
    // has the length it really played.
    if (duration_ > 0 && duration_ - pos > 1.0) duration_ = pos;
    position_ = duration_ > 0 ? duration_ : pos;
    seeking_ = false;
    setState(EngineState::Ended);
    push(EngineNote::Ended);
}

// ------------------------------------------------------------------ pictures

double MpvEngine::pictureClock() const
{
    double t = pictureBase_;
    if (pictureRun_.isValid()) t += pictureRun_.elapsed() / 1000.0;
    return std::min(t, kPictureSeconds);
}

double MpvEngine::position() const
{
    if (picture_ && started_ && state_ != EngineState::Ended) return pictureClock();
    return position_;
}

void MpvEngine::pictureTick()
{
    if (!picture_ || state_ != EngineState::Playing) {
        pictureTimer_.stop();
        return;
    }
    position_ = pictureClock();
    if (position_ >= kPictureSeconds) {
        position_ = duration_ = kPictureSeconds;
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

bool MpvEngine::open(const QString& src, const OpenOptions& options, int waitMs)
{
    // Whatever the old clip still had to say is of no interest now.
    ++generation_;
    queue_.clear();
    pictureTimer_.stop();
    cancelTail();
    heardAudio_ = -1;
    pictureRun_.invalidate();
    pictureBase_ = 0;
    state_ = EngineState::Closed;
    loaded_ = false;
    started_ = false;
    seeking_ = false;
    buffering_ = false;
    bufferPercent_ = 0;
    pendingSeek_ = -1;
    position_ = 0;
    duration_ = 0;
    clipSize_ = QSize(0, 0);
    picture_ = false;
    midi_ = false;
    refused_ = false;
    errorCode_ = 0;
    errorText_.clear();
    mediaTitle_.clear();
    metadata_.clear();
    frame_ = QImage();
    internalUrl_.clear();
    loadEntry_ = -1;
    currentEntry_ = -1;
    dropClipInfo();
    pauseWanted_ = options.startPaused;
    stopWanted_ = false;
    source_ = src;
    check_ = CheckSource(src);

    EngineNote opening;
    opening.kind = EngineNote::Opening;
    opening.text = src;
    state_ = EngineState::Opening;
    push(std::move(opening));

    if (!mpv_) {
        QString text = QStringLiteral("播放引擎无法启动");
        if (!setupError_.isEmpty()) text += QStringLiteral(" (%1)").arg(setupError_);
        fail(kErrNoEngine, text);
        return false;
    }
    if (!check_.ok) {
        fail(check_.error, check_.errorText);
        return false;
    }
    QString url = check_.url;
    QStringList fileOptions;
    if (!check_.localPath.isEmpty() && IsMidiPath(check_.localPath)) {
        QFile f(check_.localPath);
        QByteArray bytes;
        if (f.open(QIODevice::ReadOnly)) bytes = f.read(64 << 20);
        auto song = std::make_shared<MidiSong>();
        QString why;
        if (!ParseMidiFile(bytes, song.get(), &why)) {
            fail(kErrNotMidi, QStringLiteral("不是有效的MIDI文件 (%1)").arg(why));
            return false;
        }
        if (!LoadFluidSynth(&why)) {
            fail(kErrNoEngine, QStringLiteral("MIDI合成器无法启动 (%1)").arg(why));
            return false;
        }
        if (!midiStreams_ || !midiStreams_->isRegistered() || MidiSoundFontPath().isEmpty()) {
            fail(MPV_ERROR_LOADING_FAILED, QStringLiteral("没有可用的MIDI音色库"));
            return false;
        }
        if (!midiStreams_->synthReads(*song, &why)) {
            if (why.isEmpty()) fail(kErrNoEngine, QStringLiteral("MIDI合成器无法启动"));
            else fail(kErrNotMidi, QStringLiteral("不是有效的MIDI文件 (%1)").arg(why));
            return false;
        }
        midi_ = true;
        midiLength_ = song->lengthSeconds();
        url = midiStreams_->add(song);
        fileOptions << QStringLiteral("demuxer=lavf") << QStringLiteral("demuxer-lavf-format=wav");
    } else if (IsPicturePath(check_.localPath.isEmpty() ? QUrl(url).path() : check_.localPath)) {
        picture_ = true;
        fileOptions << QStringLiteral("loop-file=inf");
    }
    if (options.waitForCache) fileOptions << QStringLiteral("cache-pause-initial=yes");
    internalUrl_ = url;

    setFlag("pause", pauseWanted_);
    const QByteArray u8 = url.toUtf8();
    const QByteArray opts = fileOptions.join(u',').toUtf8();
    const char* args[] = {"loadfile", u8.constData(), "replace", opts.constData(), nullptr};
    mpv_node result;
    const int rc = api_->mpv_command_ret(mpv_, args, &result);
    if (rc < 0) {
        fail(rc, engineErrorText(rc));
        return false;
    }
    if (result.format == MPV_FORMAT_NODE_MAP) {
        const QVariantMap m = nodeToVariant(result).toMap();
        loadEntry_ = m.value("playlist_entry_id", -1).toLongLong();
    }
    api_->mpv_free_node_contents(&result);
    if (loadEntry_ < 0) loadEntry_ = 0;

    if (waitMs > 0) return waitUntilOpen(waitMs);
    return loaded_;
}

bool MpvEngine::waitUntilOpen(int waitMs)
{
    if (!QCoreApplication::instance()) {
        QElapsedTimer t;
        t.start();
        while (mpv_ && state_ == EngineState::Opening && !loaded_ && t.elapsed() < waitMs)
            pump(std::min(0.05, (waitMs - t.elapsed()) / 1000.0));
        return loaded_;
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
    while (self && mpv_ && generation_ == gen && state_ == EngineState::Opening && !loaded_ && t.elapsed() < waitMs &&
           !platform::ExitRequested())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (!self) return false;
    --holdNotes_;
    // What was gathered meanwhile is delivered from the event loop.
    if (!queue_.empty()) schedulePost();
    return generation_ == gen && loaded_;
}

void MpvEngine::close()
{
    const bool wasOpen = state_ != EngineState::Closed;
    ++generation_;
    queue_.clear();
    pictureTimer_.stop();
    cancelTail();
    heardAudio_ = -1;
    if (mpv_) {
        // At once, not queued: a clip opened right after must not be stopped by it.
        const char* args[] = {"stop", nullptr};
        mpv_node result;
        if (api_->mpv_command_ret(mpv_, args, &result) >= 0) api_->mpv_free_node_contents(&result);
    }
    loaded_ = false;
    started_ = false;
    seeking_ = false;
    buffering_ = false;
    position_ = 0;
    duration_ = 0;
    clipSize_ = QSize(0, 0);
    picture_ = false;
    midi_ = false;
    source_.clear();
    check_ = SourceCheck();
    internalUrl_.clear();
    mediaTitle_.clear();
    metadata_.clear();
    frame_ = QImage();
    loadEntry_ = -1;
    currentEntry_ = -1;
    dropClipInfo();
    if (wasOpen) {
        setState(EngineState::Closed);
        push(EngineNote::Closed);
    }
    emit frameUpdated();
}

void MpvEngine::play()
{
    switch (state_) {
    case EngineState::Closed:
        if (!source_.isEmpty()) open(source_);
        break;
    case EngineState::Opening:
        pauseWanted_ = stopWanted_ = false;
        setFlag("pause", false);
        break;
    case EngineState::Ended:
        pauseWanted_ = stopWanted_ = false;
        if (picture_) {
            pictureBase_ = 0;
            setFlag("pause", false);
            setState(EngineState::Playing);
            break;
        }
        setFlag("pause", false);
        seekFrom_ = -1;  // a restart, not a seek of the user's
        seekTo_ = 0;
        seeking_ = true;
        position_ = 0;
        command({"seek", "0", "absolute+exact"});
        setState(EngineState::Playing);
        break;
    case EngineState::Paused:
    case EngineState::Stopped:
        pauseWanted_ = stopWanted_ = false;
        setFlag("pause", false);
        setState(EngineState::Playing);
        break;
    case EngineState::Playing:
        break;
    }
}

void MpvEngine::pause()
{
    if (playingTail_) {
        // Paused in its last moments: the clip is at its end.
        cancelTail();
        reachEnd();
    }
    if (state_ == EngineState::Opening) {
        pauseWanted_ = true;
        setFlag("pause", true);
    } else if (state_ == EngineState::Playing) {
        pauseWanted_ = true;
        setFlag("pause", true);
        setState(EngineState::Paused);
    }
}

void MpvEngine::stop()
{
    if (state_ == EngineState::Closed) return;
    cancelTail();
    pauseWanted_ = stopWanted_ = true;
    setFlag("pause", true);
    if (state_ == EngineState::Opening) {
        pendingSeek_ = -1;
        return;
    }
    if (picture_) {
        if (pictureRun_.isValid()) pictureRun_.invalidate();
        pictureBase_ = 0;
        position_ = 0;
    } else if (position() != 0 || state_ == EngineState::Ended) {
        seekFrom_ = -1;  // quiet: stopping is not a seek of the user's
        seekTo_ = 0;
        seeking_ = true;
        position_ = 0;
        command({"seek", "0", "absolute+exact"});
    }
    setState(EngineState::Stopped);
    pictureBase_ = 0;
}

void MpvEngine::seek(double seconds)
{
    if (state_ == EngineState::Closed) return;
    cancelTail();
    seconds = std::max(0.0, seconds);
    if (!loaded_) {
        pendingSeek_ = seconds;
        return;
    }
    const double from = position();
    if (picture_) {
        pictureBase_ = std::min(seconds, kPictureSeconds);
        if (pictureRun_.isValid()) pictureRun_.start();
        position_ = pictureBase_;
        EngineNote a;
        a.kind = EngineNote::SeekStarted;
        a.from = from;
        a.to = seconds;
        push(a);
        a.kind = EngineNote::SeekDone;
        push(a);
        if (state_ == EngineState::Ended && pictureBase_ < kPictureSeconds && !pauseWanted_) {
            setFlag("pause", false);
            setState(EngineState::Playing);
        }
        return;
    }
    seekFrom_ = from;
    seekTo_ = seconds;
    seeking_ = true;
    position_ = seconds;
    const QByteArray t = QByteArray::number(seconds, 'f', 3);
    command({"seek", t.constData(), "absolute+exact"});
    EngineNote n;
    n.kind = EngineNote::SeekStarted;
    n.from = from;
    n.to = seconds;
    push(std::move(n));
}

void MpvEngine::step(int delta)
{
    if (!mpv_ || state_ == EngineState::Closed) return;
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
    for (auto it = metadata_.cbegin(); it != metadata_.cend(); ++it)
        if (it.key().compare(key, Qt::CaseInsensitive) == 0) return it.value().toString();
    return {};
}

// ------------------------------------------------------------------ settings

void MpvEngine::setVolume(double v)
{
    volume_ = std::clamp(v, 0.0, 130.0);
    setDouble("volume", volume_);
}

void MpvEngine::setMute(bool on)
{
    mute_ = on;
    setFlag("mute", on);
}

void MpvEngine::setSpeed(double s)
{
    speed_ = std::clamp(s, 0.01, 100.0);
    setDouble("speed", speed_);
}

void MpvEngine::setChannelGains(double left, double right)
{
    gainL_ = std::clamp(left, 0.0, 1.0);
    gainR_ = std::clamp(right, 0.0, 1.0);
    applyFilters();
}

void MpvEngine::applyFilters()
{
    if (!mpv_) return;
    QByteArray chain;
    if (gainL_ != 1.0 || gainR_ != 1.0) {
        chain = "@qvbalance:lavfi=[aformat=channel_layouts=stereo,pan=stereo|c0=" + QByteArray::number(gainL_, 'f', 6) +
                "*c0|c1=" + QByteArray::number(gainR_, 'f', 6) + "*c1]";
    }
    const char* c = chain.constData();
    api_->mpv_set_property_async(mpv_, 0, "af", MPV_FORMAT_STRING, &c);
}

QVariant MpvEngine::engineProperty(const char* name) const
{
    if (!mpv_) return {};
    mpv_node n;
    if (api_->mpv_get_property(mpv_, name, MPV_FORMAT_NODE, &n) < 0) return {};
    QVariant v = nodeToVariant(n);
    api_->mpv_free_node_contents(&n);
    return v;
}

bool MpvEngine::setEngineProperty(const char* name, const QVariant& value)
{
    if (!mpv_) return false;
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
