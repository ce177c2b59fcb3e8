#include "players/mpvengine.h"

#include "platform/exitrequest.h"
#include "platform/reasons.h"
#include "players/lightaudio.h"
#include "players/lightoutput.h"
#include "players/mpvoutput.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <cmath>

namespace players {

namespace {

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

MpvEngine::MpvEngine(QObject* parent) : QObject(parent)
{
    qRegisterMetaType<players::EngineNote>();
    videoMode_ = DefaultVideoMode();
    EngineOutput::Events& events = *this;
    light_ = std::make_unique<LightOutput>(events, levels(), speed_);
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
}

MpvEngine::~MpvEngine()
{
    pictureTimer_.stop();
    // libmpv first (its threads call back into the engine), then the light path.
    mpv_.reset();
    light_.reset();
}

bool MpvEngine::ensureMpv()
{
    if (mpv_ || mpvTried_) return mpv_ != nullptr;
    mpvTried_ = true;
    mpv_ = MpvOutput::Make(*this, {videoMode_, videoWindow_, renderSize_, levels(), speed_}, &setupError_);
    return mpv_ != nullptr;
}

void MpvEngine::setVideoWindow(quint64 wid)
{
    videoWindow_ = wid;
    if (mpv_) mpv_->setVideoWindow(wid);
}

void MpvEngine::setRenderSize(const QSize& size)
{
    renderSize_ = size.expandedTo(QSize(1, 1));
    // The current frame is drawn again at the new size.
    if (mpv_) mpv_->setRenderSize(renderSize_, framesRendered_ > 0);
}

bool MpvEngine::isLight() const { return clip_.output && clip_.output == light_.get(); }

// ------------------------------------------------------------------ notes

void MpvEngine::schedulePost()
{
    if (!wakePosted_.exchange(true)) QMetaObject::invokeMethod(this, [this] { drain(); }, Qt::QueuedConnection);
}

void MpvEngine::outputWakes() { schedulePost(); }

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
        const bool toldEnd = p.note.kind == EngineNote::Ended ||
                             (p.note.kind == EngineNote::StateChanged && p.note.snap.state == EngineState::Ended);
        if (toldEnd) clip_.item.endUntold = false;
        emit note(p.note);
        if (!self) return;  // a handler deleted the control
    }
}

void MpvEngine::drain()
{
    wakePosted_ = false;
    if (mpv_) mpv_->pump(0);
    deliver();
}

void MpvEngine::resetItem()
{
    pictureTimer_.stop();
    tailTimer_.stop();
    if (clip_.output) clip_.output->forgetItem();
    clip_.item = Item();
    frame_ = QImage();
}

void MpvEngine::resetClip(const core::PlaySource& source)
{
    // Whatever the old clip still had to say is of no interest now.
    ++generation_;
    queue_.clear();
    resetItem();
    if (clip_.output) clip_.output->forgetClip();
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

// ------------------------------------------------------------------ commands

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
        // A folder, a pipe or a device under a media file's name is there, but holds no file to play.
        if (QFileInfo(source.location).exists())
            fail(kErrFileMissing, reason("not a regular file: %1").arg(source.location));
        else
            fail(kErrFileMissing, reason("file not found: %1").arg(source.location));
        return false;
    case core::PlaySource::Kind::File:
    case core::PlaySource::Kind::Address:
        break;
    }
    if (!openOutput(source, options)) return false;
    return waitMs > 0 ? waitUntilOpen(waitMs) : isLoaded();
}

bool MpvEngine::openOutput(const core::PlaySource& source, const OpenOptions& options)
{
    // The light path first: what it leaves goes to libmpv.
    OutputOpen o = light_->open(source, options);
    if (o.plays) {
        if (mpv_) mpv_->close();  // what libmpv played before
        clip_.output = light_.get();
        return true;
    }
    if (!ensureMpv()) {
        fail(kErrNoEngine, platform::ReasonWithDetails(reason("the playing engine could not start"), setupError_));
        return false;
    }
    o = mpv_->open(source, options);
    if (!o.plays) {
        fail(o.error, o.reason);
        return false;
    }
    clip_.output = mpv_.get();
    clip_.midi = o.midi;
    clip_.picture = o.picture;
    return true;
}

bool MpvEngine::waitUntilOpen(int waitMs)
{
    if (!QCoreApplication::instance()) {
        // Without an event loop only libmpv's reports can be waited for.
        QElapsedTimer t;
        t.start();
        while (mpv_ && state_ == EngineState::Opening && !isLoaded() && t.elapsed() < waitMs)
            mpv_->pump(std::min(0.05, (waitMs - t.elapsed()) / 1000.0));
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
    while (self && clip_.output && generation_ == gen && state_ == EngineState::Opening && !isLoaded() &&
           t.elapsed() < waitMs && !platform::ExitRequested())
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
    if (mpv_) mpv_->close();
    light_->close();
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
        // Told to play before it heard of the end (an item that ended while
        // the control waited for it to open): it has just been heard.
        if (it.endUntold) break;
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
        clip_.item.position = position();  // where it is held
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
    } else {
        it.position = position();  // where play stopped
        if (it.position != 0 || state_ == EngineState::Ended) {
            it.seekFrom = -1;  // quiet: stopping is not a seek of the user's
            it.seekTo = 0;
            it.seeking = true;
            it.position = 0;
            outputSeek(0);
        }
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
    // Only libmpv plays clips of several entries or chapters.
    if (state_ == EngineState::Closed || !mpv_ || clip_.output != mpv_.get()) return;
    mpv_->step(delta);
}

QString MpvEngine::metadata(const QString& key) const
{
    const QVariantMap& m = clip_.item.metadata;
    for (auto it = m.cbegin(); it != m.cend(); ++it)
        if (it.key().compare(key, Qt::CaseInsensitive) == 0) return it.value().toString();
    return {};
}

void MpvEngine::outputPause(bool on)
{
    if (clip_.output) clip_.output->pause(on);
}

void MpvEngine::outputSeek(double seconds)
{
    if (clip_.output) clip_.output->seek(seconds);
}

double MpvEngine::timePos() const { return clip_.output ? clip_.output->position() : -1; }

// ------------------------------------------------------------------ what the outputs tell

void MpvEngine::outputOpened(const OpenedClip& clip)
{
    Item& it = clip_.item;
    it.video = clip.video;
    // A picture whose size the container does not tell: decoded already, or
    // later (outputDecodedSize).
    it.size = clip.video && clip.size.isEmpty() ? it.decodedSize : clip.size;
    if (clip.picture) clip_.picture = true;
    it.duration = clip_.picture ? kPictureSeconds : clip.length;
    it.title = clip.title;
    it.metadata = clip.tags;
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
}

void MpvEngine::outputNextEntry()
{
    // The next entry of a multi-entry clip (also after an entry that could
    // not be played).
    if (!clip_.item.loaded && state_ != EngineState::Closed) return;
    resetItem();
    setState(EngineState::Opening);
}

void MpvEngine::outputFailed(int code, const QString& reason)
{
    if (state_ != EngineState::Closed) fail(code, reason);
}

void MpvEngine::outputWarning(int code, const QString& text)
{
    EngineNote n;
    n.kind = EngineNote::Warning;
    n.code = code;
    n.text = text;
    push(std::move(n));
}

void MpvEngine::outputDecodedSize(const QSize& size)
{
    Item& it = clip_.item;
    if (state_ == EngineState::Closed || size.isEmpty()) return;
    it.decodedSize = size;
    // The track list, still to come, takes it when its own size is missing;
    // a clip with a picture that came without a size has one now, and once
    // it is open that is news.
    if (!it.video || !it.size.isEmpty()) return;
    it.size = size;
    if (it.loaded) push(EngineNote::PictureSize);
}

void MpvEngine::outputFrame(const QImage& frame)
{
    frame_ = frame;
    // A frame of a clip that has since been closed is not shown.
    if (state_ == EngineState::Closed) return;
    ++framesRendered_;
    emit frameUpdated();
}

void MpvEngine::outputRestarted()
{
    Item& it = clip_.item;
    // Playback may start before the clip is open; the output tells it again then.
    if (!it.loaded) return;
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
}

void MpvEngine::outputPosition(double t)
{
    // Only while playing: a paused output reports the end of its audio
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

void MpvEngine::outputLength(double d)
{
    // The length once known better (an MP3's frames counted); a picture's is its own.
    if (clip_.item.loaded && !clip_.picture && state_ != EngineState::Ended) clip_.item.duration = std::max(0.0, d);
}

void MpvEngine::outputHeard(double t)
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

void MpvEngine::outputBuffering(bool on)
{
    if (state_ == EngineState::Closed || on == clip_.item.buffering) return;
    clip_.item.buffering = on;
    push(EngineNote::Buffering);
}

void MpvEngine::outputCacheFill(int percent)
{
    if (state_ == EngineState::Closed || percent == clip_.bufferPercent) return;
    clip_.bufferPercent = percent;
    if (clip_.item.buffering) push(EngineNote::Buffering);
}

// ------------------------------------------------------------------ the end

void MpvEngine::outputAtEnd(double unheard)
{
    const Item& it = clip_.item;
    if (!it.loaded || !it.started || clip_.picture) return;
    if (state_ == EngineState::Closed || state_ == EngineState::Opening || state_ == EngineState::Ended) return;
    if (it.playingTail) return;
    // The output is through the clip once it has handed the last samples to
    // the sound server, which still holds some of them. The clip ends when
    // they have been heard: anything done with the output before (a stop,
    // the next file) would cut them off.
    const double tail = unheard >= 0 ? unheard : unheardAudio();
    if (state_ == EngineState::Playing && tail > 0.002) {
        clip_.item.position = position();  // where its last moments start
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
    it.endUntold = true;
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
    const Item& it = clip_.item;
    if (clip_.picture && it.started && state_ != EngineState::Ended) return pictureClock();
    // An output that reports its position only as often as the readouts
    // change tells, asked in between, where it is now.
    if (state_ == EngineState::Playing && it.started && !it.seeking && !it.playingTail && clip_.output)
        if (const double t = clip_.output->positionBetweenReports(); t >= 0) return t;
    return it.position;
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
        outputPause(true);  // freeze an animation on its last frame
        it.endUntold = true;
        setState(EngineState::Ended);
        push(EngineNote::Ended);
        return;
    }
    push(EngineNote::Position);
}

// ------------------------------------------------------------------ settings

void MpvEngine::applyLevels()
{
    const OutputLevels l = levels();
    if (mpv_) mpv_->setLevels(l);
    light_->setLevels(l);
}

void MpvEngine::setVolume(double v)
{
    volume_ = std::clamp(v, 0.0, 130.0);
    applyLevels();
}

void MpvEngine::setMute(bool on)
{
    mute_ = on;
    applyLevels();
}

void MpvEngine::setChannelGains(double left, double right)
{
    gainL_ = std::clamp(left, 0.0, 1.0);
    gainR_ = std::clamp(right, 0.0, 1.0);
    applyLevels();
}

void MpvEngine::setSpeed(double s)
{
    speed_ = std::clamp(s, 0.01, 100.0);
    if (mpv_) mpv_->setSpeed(speed_);
    light_->setSpeed(speed_);
}

QVariant MpvEngine::engineProperty(const char* name)
{
    if (isLight()) {
        bool told = false;
        const QVariant v = lightProperty(QLatin1String(name), &told);
        if (told) return v;
    }
    if (!ensureMpv()) return {};
    return mpv_->property(name);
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
    const LightAudio& a = light_->clip();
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
    // Looping is the seam's: the output that plays the clip loops it.
    if (clip_.output && qstrcmp(name, "loop-file") == 0) {
        const QString v = value.toString();
        if (v == QLatin1String("inf") || v == QLatin1String("no")) return clip_.output->setLoop(v == QLatin1String("inf"));
    }
    if (!ensureMpv()) return false;
    return mpv_->setProperty(name, value);
}

} // namespace players
