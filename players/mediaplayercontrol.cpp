/*
 * Implements the control on top of an MpvEngine it owns. The properties turn the control's
 * hundredths of a decibel into engine gains and pass positions, rates and file names straight
 * through. They also map the engine's state onto the control's play, open and ready numbers.
 * Engine notes arrive through onNote, where syncStates emits each of the three states only when it
 * changes, with its old value. The picture surface is a child kept at the control's size unless
 * full screen, and the dialogs are made on demand and deleted with the control.
 */
#include "players/mediaplayercontrol.h"

#include "players/playerdialogs.h"
#include "players/videosurface.h"

#include <QResizeEvent>
#include <cmath>

namespace players {

namespace {

// A level in hundredths of a decibel as a gain; the silent end is silence.
double gainOf(int32_t hundredthsDb)
{
    // At or below kMpSilent (-6000) the gain is silence, and at or above 0 it is full, so no level
    // boosts.
    if (hundredthsDb <= kMpSilent) return 0;
    if (hundredthsDb >= 0) return 1;
    // Hundredths of a decibel over 2000 is decibels over 20: -2000 gives 0.1, -600 gives about
    // 0.5.
    return std::pow(10.0, hundredthsDb / 2000.0);
}

} // namespace

MediaPlayerControl::MediaPlayerControl(QWidget* parent) : QWidget(parent), engine_(new MpvEngine(this))
{
    setObjectName(QStringLiteral("MPlayer1"));
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::black);
    setPalette(p);
    setAutoFillBackground(true);
    resize(320, 240);
    surface_ = new VideoSurface(engine_, this);
    // The surface fills the control; resizeEvent keeps it so while it is not full screen.
    surface_->setGeometry(rect());
    connect(engine_, &MpvEngine::note, this, &MediaPlayerControl::onNote);
    connect(surface_, &VideoSurface::mouseReleased, this, [this](int b, int s, double x, double y) {
        emit MPMouseUp(int16_t(b), int16_t(s), x, y);
    });
    connect(surface_, &VideoSurface::doubleClicked, this, [this](int, int, double, double) { emit MPDblClick(); });
    connect(surface_, &VideoSurface::fullScreenLeftByUser, this, [this] {
        // Only a control that thought itself full screen drops to fit-to-size and reports the
        // change; otherwise nothing is emitted.
        if (displaySize_ == mpFullScreen) {
            displaySize_ = mpFitToSize;
            emit MPDisplayModeChange();
        }
    });
}

MediaPlayerControl::~MediaPlayerControl()
{
    // The dialogs are QPointers, so a dialog already destroyed yields null here and its delete
    // does nothing.
    delete optionsDialog_.data();
    delete statisticsDialog_.data();
    // The engine stops drawing before its picture area goes.
    delete engine_;
    engine_ = nullptr;
    delete surface_;
    surface_ = nullptr;
}

QWidget* MediaPlayerControl::PictureWindow() const { return surface_; }

void MediaPlayerControl::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // surface_ is null once the destructor has run past it, and a full-screen surface keeps its
    // own geometry.
    if (surface_ && !surface_->isFullScreen()) surface_->setGeometry(rect());
}

// ------------------------------------------------------------------ properties

void MediaPlayerControl::setMPVolume(int32_t v)
{
    // The stored value stays in -10000..0. For -1000 the gain is 10^-0.5 ≈ 0.316, its cube root ≈
    // 0.681, so the engine gets volume 68.1.
    volume_ = std::clamp<int32_t>(v, -10000, 0);
    // libmpv's volume scale is cubic: 100 x the cube root of the gain.
    engine_->setVolume(100.0 * std::cbrt(gainOf(volume_)));
}

void MediaPlayerControl::setMPBalance(int32_t b)
{
    balance_ = std::clamp<int32_t>(b, -10000, 10000);
    // Balance only lowers the far side. With 2000, right stays 1 and left gets gainOf(-2000) =
    // 0.1; from -6000 down the right is silent.
    const double left = balance_ > 0 ? gainOf(-balance_) : 1.0;
    const double right = balance_ < 0 ? gainOf(balance_) : 1.0;
    engine_->setChannelGains(left, right);
}

int32_t MediaPlayerControl::MPImageSourceWidth() const { return engine_->clipSize().width(); }
int32_t MediaPlayerControl::MPImageSourceHeight() const { return engine_->clipSize().height(); }

double MediaPlayerControl::MPDuration() const { return engine_->isLoaded() ? engine_->duration() : 0.0; }

QString MediaPlayerControl::MPFileName() const { return engine_->isLoaded() ? engine_->source() : QString(); }

void MediaPlayerControl::setMPFileName(const QString& name)
{
    if (name.isEmpty()) {
        engine_->close();
        return;
    }
    // Asked again while the same clip is still opening: wait on, do not
    // start it over.
    if (name == engine_->source() && engine_->state() == EngineState::Opening && !engine_->isLoaded()) {
        engine_->waitUntilOpen(kMpOpenWaitMs);
        return;
    }
    // Any other name, including the same one once loaded, resolves and opens anew, waiting up to
    // kMpOpenWaitMs.
    engine_->open(core::ResolvePlaySource(name), {}, kMpOpenWaitMs);
}

double MediaPlayerControl::MPCurrentPosition() const { return engine_->position(); }

void MediaPlayerControl::setMPCurrentPosition(double s) { engine_->seek(s); }

double MediaPlayerControl::MPRate() const { return engine_->speed(); }

void MediaPlayerControl::setMPRate(double r)
{
    // A zero or negative rate is ignored and the speed stays.
    if (r > 0) engine_->setSpeed(r);
}

void MediaPlayerControl::setMPDisplaySize(int32_t s)
{
    const int32_t old = displaySize_;
    displaySize_ = s;
    // Only mpFullScreen makes the surface full screen; every other value leaves it. The event
    // fires only when the value changed.
    surface_->setFullScreen(s == mpFullScreen);
    if (old != s) emit MPDisplayModeChange();
}

QString MediaPlayerControl::MPErrorCorrection() const
{
    switch (engine_->lastErrorCode()) {
    // No error gives an empty hint; codes not listed get the general hint about file integrity and
    // format.
    case 0:
        return {};
    case kErrFileMissing:
    case kErrNoSource:
        return QStringLiteral("请检查文件的路径和名称");
    case kErrRefusedProtocol:
        return QStringLiteral("只能播放本地文件和 http、https、mms、mmst、mmsh、rtsp、cdda 地址");
    case kErrNotMidi:
        return QStringLiteral("请检查该文件是否为MIDI文件");
    case kErrSoundOutput:
        return QStringLiteral("请检查声音设备和声音服务");
    default:
        return QStringLiteral("请检查文件是否完整、格式是否受支持");
    }
}

QString MediaPlayerControl::MPErrorDescription() const { return engine_->lastErrorText(); }
int32_t MediaPlayerControl::MPErrorCode() const { return engine_->lastErrorCode(); }

int32_t MediaPlayerControl::playStateOf(const EngineSnapshot& s)
{
    switch (s.state) {
    case EngineState::Closed:
        return mpClosed;
    case EngineState::Opening:
        return mpWaiting;
    case EngineState::Playing:
        // A playing clip that is buffering reports waiting, as an opening one does.
        return s.buffering ? mpWaiting : mpPlaying;
    case EngineState::Paused:
        return mpPaused;
    case EngineState::Stopped:
    case EngineState::Ended:
        return mpStopped;
    }
    // Reached only for a state outside the enum, which counts as closed.
    return mpClosed;
}

int32_t MediaPlayerControl::MPPlayState() const
{
    EngineSnapshot s;
    s.state = engine_->state();
    s.buffering = engine_->isBuffering();
    return playStateOf(s);
}

int32_t MediaPlayerControl::MPBufferingProgress() const
{
    // While buffering it is the engine's percentage; otherwise 100 once loaded and 0 before.
    if (engine_->isBuffering()) return engine_->bufferPercent();
    return engine_->isLoaded() ? 100 : 0;
}

// ------------------------------------------------------------------ methods

void MediaPlayerControl::MPPlay() { engine_->play(); }
void MediaPlayerControl::MPPause() { engine_->pause(); }
void MediaPlayerControl::MPStop() { engine_->stop(); }
void MediaPlayerControl::MPOpen(const QString& name) { engine_->open(core::ResolvePlaySource(name)); }

QString MediaPlayerControl::MPGetMediaInfoString(int32_t item) const
{
    switch (item) {
    case mpShowFilename:
    case mpClipFilename:
        return engine_->source();
    case mpShowTitle:
    case mpClipTitle:
        // The title is asked only of a loaded clip; the other items go to the engine whatever its
        // state.
        return engine_->isLoaded() ? engine_->mediaTitle() : QString();
    case mpShowAuthor:
    case mpClipAuthor: {
        // The author falls back from the "artist" tag to "author", and the description below from
        // "comment" to "description".
        const QString a = engine_->metadata(QStringLiteral("artist"));
        return a.isEmpty() ? engine_->metadata(QStringLiteral("author")) : a;
    }
    case mpShowCopyright:
    case mpClipCopyright:
        return engine_->metadata(QStringLiteral("copyright"));
    case mpShowDescription:
    case mpClipDescription: {
        const QString d = engine_->metadata(QStringLiteral("comment"));
        return d.isEmpty() ? engine_->metadata(QStringLiteral("description")) : d;
    }
    default:
        return {};
    }
}

void MediaPlayerControl::MPNext() { engine_->step(1); }
void MediaPlayerControl::MPPrevious() { engine_->step(-1); }

void MediaPlayerControl::MPShowDialog(int32_t which)
{
    if (which == mpShowDialogOptions) {
        // The dialog is made on the first request and reused. If it has been destroyed, the
        // QPointer is null and a new one is made.
        if (!optionsDialog_) optionsDialog_ = new MediaOptionsDialog(this);
        ShowPlayerDialog(optionsDialog_);
    } else if (which == mpShowDialogStatistics) {
        if (!statisticsDialog_) statisticsDialog_ = new PlayerStatisticsDialog(engine_, this);
        ShowPlayerDialog(statisticsDialog_);
    }
}

// ------------------------------------------------------------------ events

void MediaPlayerControl::syncStates(const EngineSnapshot& s)
{
    // Being loaded decides first, so a loaded clip that is stopped or ended still counts as open
    // and complete. Opening without being loaded is opening and loading; anything else is closed
    // and uninitialized.
    const int32_t open = s.loaded ? nsOpen : (s.state == EngineState::Opening ? nsOpening : nsClosed);
    const int32_t ready = s.loaded ? mpReadyStateComplete
                                   : (s.state == EngineState::Opening ? mpReadyStateLoading : mpReadyStateUninitialized);
    const int32_t play = playStateOf(s);
    // The events follow in the order open, ready, play, each only on a change.
    if (open != openState_) {
        const int32_t old = openState_;
        openState_ = open;
        emit MPOpenStateChange(old, open);
    }
    if (ready != readyState_) {
        readyState_ = ready;
        emit MPReadyStateChange(ready);
    }
    if (play != playState_) {
        const int32_t old = playState_;
        playState_ = play;
        emit MPPlayStateChange(old, play);
    }
}

void MediaPlayerControl::onNote(const EngineNote& n)
{
    switch (n.kind) {
    case EngineNote::Failed:
        // MPError comes before the states change, while Opened and Ended sync first so their
        // events see the new states.
        emit MPError();
        syncStates(n.snap);
        break;
    case EngineNote::Opened:
        syncStates(n.snap);
        emit MPNewStream();
        break;
    case EngineNote::Ended:
        syncStates(n.snap);
        emit MPEndOfStream(0);
        break;
    case EngineNote::Buffering:
        syncStates(n.snap);
        // MPBuffering fires only when the flag flips. The play state synced above has already
        // turned playing into waiting.
        if (n.snap.buffering != buffering_) {
            buffering_ = n.snap.buffering;
            emit MPBuffering(buffering_);
        }
        break;
    case EngineNote::Warning:
        // Warnings and the picture size leave the states as they are.
        emit MPWarning(n.code, 0, n.text);
        break;
    case EngineNote::PictureSize:
        emit MPImageSourceSizeKnown();
        break;
    default:
        // Every other note only brings the states up to date.
        syncStates(n.snap);
        break;
    }
}

} // namespace players
