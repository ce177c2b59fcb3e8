/*
 * Implements RealPlayerControl, a widget that presents an MpvEngine through the classic RealPlayer
 * members and events. Calls from the host go to the engine, and ms() turns engine seconds into
 * clamped integer milliseconds. The engine reports back through EngineNote values, which onNote
 * turns into the Real signals. syncState emits the two state-change signals only when the play
 * state derived by stateOf differs from the one stored in state_. The engine draws into a child
 * VideoSurface kept at the control's size. The preferences and statistics dialogs are created on
 * first use and held in QPointers.
 */
#include "players/realplayercontrol.h"

#include "players/playerdialogs.h"
#include "players/videosurface.h"

#include <QResizeEvent>
#include <QUrl>
#include <cmath>

namespace players {

// The engine is built in the initializer list because the VideoSurface created below takes it at
// construction.
RealPlayerControl::RealPlayerControl(QWidget* parent) : QWidget(parent), engine_(new MpvEngine(this))
{
    setObjectName(QStringLiteral("RealAudio1"));
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::black);  // the control's background, #000000
    setPalette(p);
    setAutoFillBackground(true);
    resize(320, 240);
    surface_ = new VideoSurface(engine_, this);
    surface_->setGeometry(rect());
    connect(engine_, &MpvEngine::note, this, &RealPlayerControl::onNote);
}

// Both dialogs reach the engine, the statistics dialog directly and the preferences dialog through
// the control, so they go before it. Deleting through a QPointer that was already cleared deletes
// null, which does nothing.
RealPlayerControl::~RealPlayerControl()
{
    delete preferencesDialog_.data();
    delete statisticsDialog_.data();
    // The engine stops drawing before its picture area goes.
    delete engine_;
    engine_ = nullptr;
    delete surface_;
    surface_ = nullptr;
}

QWidget* RealPlayerControl::PictureWindow() const { return surface_; }

// A full-screen surface keeps its own geometry. Otherwise it is refitted to the whole control.
void RealPlayerControl::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    if (surface_ && !surface_->isFullScreen()) surface_->setGeometry(rect());
}

// Rounds to the nearest millisecond and clamps to 0..INT32_MAX. So 1.2345 s gives 1235, -0.2 s
// gives 0, and a very long duration saturates instead of overflowing.
int32_t RealPlayerControl::ms(double seconds)
{
    const double v = std::round(seconds * 1000.0);
    return static_cast<int32_t>(std::clamp(v, 0.0, 2147483647.0));
}

// ------------------------------------------------------------------ members

void RealPlayerControl::setRealSource(const QString& source)
{
    // A non-empty source is only remembered here and opened by the next RealStart. An empty source
    // closes the engine at once.
    source_ = source;
    sourcePending_ = !source.isEmpty();
    if (source.isEmpty()) engine_->close();
}

void RealPlayerControl::RealStart()
{
    // A pending source or a closed engine means open. With no source this does nothing.
    // beforePlay_ applies to this one open only and is then cleared.
    if (sourcePending_ || engine_->state() == EngineState::Closed) {
        if (source_.isEmpty()) return;
        sourcePending_ = false;
        OpenOptions o;
        o.waitForCache = beforePlay_;
        beforePlay_ = false;
        engine_->open(core::ResolvePlaySource(source_), o);
        return;
    }
    engine_->play();
}

void RealPlayerControl::RealBeforePlayFlag(bool on) { beforePlay_ = on; }

// Unlike RealStart, this ignores a pending source: while the engine is open it just resumes the
// current clip.
void RealPlayerControl::RealPlay()
{
    if (engine_->state() == EngineState::Closed) {
        RealStart();
        return;
    }
    engine_->play();
}

void RealPlayerControl::RealPause() { engine_->pause(); }
void RealPlayerControl::RealStop() { engine_->stop(); }

// Buffering outranks seeking while playing, so Playing with both flags set gives rpBuffering.
// Closed, Stopped and Ended all read as rpStopped.
int32_t RealPlayerControl::stateOf(const EngineSnapshot& s)
{
    switch (s.state) {
    case EngineState::Closed:
    case EngineState::Stopped:
    case EngineState::Ended:
        return rpStopped;
    case EngineState::Opening:
        return s.buffering ? rpBuffering : rpContacting;
    case EngineState::Playing:
        if (s.buffering) return rpBuffering;
        return s.seeking ? rpSeeking : rpPlaying;
    case EngineState::Paused:
        return rpPaused;
    }
    // Reached only by an engine state outside the listed cases.
    return rpStopped;
}

// Built from live engine queries rather than from state_, so it can differ from the last state
// signalled.
int32_t RealPlayerControl::RealGetPlayState() const
{
    EngineSnapshot s;
    s.state = engine_->state();
    s.buffering = engine_->isBuffering();
    s.seeking = engine_->isSeeking();
    return stateOf(s);
}

int32_t RealPlayerControl::RealGetPosition() const { return ms(engine_->position()); }
int32_t RealPlayerControl::RealGetLength() const { return ms(engine_->duration()); }
// Milliseconds back to seconds, so 90500 seeks to 90.5 s.
void RealPlayerControl::RealSetPosition(int32_t m) { engine_->seek(m / 1000.0); }

QString RealPlayerControl::RealTitle() const
{
    if (engine_->state() == EngineState::Closed) return {};
    const core::PlaySource& s = engine_->playSource();
    if (s.kind == core::PlaySource::Kind::File) return QStringLiteral("file://") + s.location;
    return engine_->source();
}

QString RealPlayerControl::RealClipText() const
{
    if (!engine_->isLoaded()) return {};
    QString author = engine_->metadata(QStringLiteral("artist"));
    if (author.isEmpty()) author = engine_->metadata(QStringLiteral("author"));
    const QString copyright = engine_->metadata(QStringLiteral("copyright"));
    if (copyright.isEmpty()) return author;
    return author.isEmpty() ? copyright : author + QStringLiteral("  ") + copyright;
}

QString RealPlayerControl::RealClipLabel() const { return engine_->isLoaded() ? engine_->mediaTitle() : QString(); }

int32_t RealPlayerControl::RealGetClipWidth() const { return engine_->clipSize().width(); }
int32_t RealPlayerControl::RealGetClipHeight() const { return engine_->clipSize().height(); }

bool RealPlayerControl::RealIsFullScreen() const { return surface_->isFullScreen(); }
void RealPlayerControl::RealEnterFullScreen() { surface_->setFullScreen(true); }
void RealPlayerControl::RealLeaveFullScreen() { surface_->setFullScreen(false); }

int16_t RealPlayerControl::RealGetVolume() const { return volume_; }

// Stores the clamped value, so RealGetVolume returns it without asking the engine; 150 becomes
// 100.
void RealPlayerControl::RealSetVolume(int16_t v)
{
    volume_ = int16_t(std::clamp<int>(v, 0, 100));
    engine_->setVolume(volume_);
}

void RealPlayerControl::RealSetMute(bool on) { engine_->setMute(on); }

// Created once and reused. If the dialog is deleted, the QPointer clears and the next call builds
// a new one.
void RealPlayerControl::RealShowPreferences()
{
    if (!preferencesDialog_) preferencesDialog_ = new RealPreferencesDialog(this);
    ShowPlayerDialog(preferencesDialog_);
}

// Hiding keeps the dialog for the next show. A hide request before any dialog exists does nothing.
void RealPlayerControl::RealShowStatistics(bool show)
{
    if (!show) {
        if (statisticsDialog_) statisticsDialog_->hide();
        return;
    }
    if (!statisticsDialog_) statisticsDialog_ = new PlayerStatisticsDialog(engine_, this);
    ShowPlayerDialog(statisticsDialog_);
}

void RealPlayerControl::RealPreviousClip() { engine_->step(-1); }

// ------------------------------------------------------------------ events

void RealPlayerControl::syncState(const EngineSnapshot& s)
{
    // Only a real change signals: first RealStateChange with the old and new states, then
    // RealPlayStateChange with the new one.
    const int32_t st = stateOf(s);
    if (st == state_) return;
    const int32_t old = state_;
    state_ = st;
    emit RealStateChange(old, st);
    emit RealPlayStateChange(st);
}

void RealPlayerControl::onNote(const EngineNote& n)
{
    const EngineSnapshot& s = n.snap;
    switch (n.kind) {
    case EngineNote::Opening: {
        const core::PlaySource& src = engine_->playSource();
        const QString address = src.kind == core::PlaySource::Kind::File ? QStringLiteral("file://") + src.location : n.text;
        emit RealConnecting(address, n.text);
        if (src.remote()) emit RealContacting(QUrl(n.text).host());
        syncState(s);
        break;
    }
    case EngineNote::Opened:
        emit RealPresentationOpened();
        emit RealClipOpened(engine_->mediaTitle(), RealTitle());
        syncState(s);
        break;
    case EngineNote::Position:
        syncState(s);
        // Positions are reported only while playing or paused, after any state change has been
        // signalled.
        if (s.state == EngineState::Playing || s.state == EngineState::Paused)
            emit RealPositionChange(ms(s.position), ms(s.duration));
        break;
    case EngineNote::SeekStarted:
        // The seek endpoints go out before the state turns to seeking. On SeekDone they go out
        // before the state leaves it.
        emit RealPreSeek(ms(n.from), ms(n.to));
        syncState(s);
        break;
    case EngineNote::SeekDone:
        emit RealPostSeek(ms(n.from), ms(n.to));
        syncState(s);
        // A position report follows every completed seek, whatever the state.
        emit RealPositionChange(ms(s.position), ms(s.duration));
        break;
    case EngineNote::Buffering:
        syncState(s);
        if (s.buffering) emit RealBuffering(s.bufferPercent);
        break;
    case EngineNote::Ended:
        // The state has turned to stopped; the last report is the end itself.
        syncState(s);
        // The final report gives the duration as both position and length.
        emit RealPositionChange(ms(s.duration), ms(s.duration));
        break;
    case EngineNote::Failed:
        // The user string carries the engine's source. The error is signalled before the state
        // change that follows it.
        emit RealErrorMessage(rpSeverityError, n.code, 0, engine_->source(), QString(), n.text);
        syncState(s);
        break;
    case EngineNote::Closed:
        emit RealPresentationClosed();
        syncState(s);
        break;
    case EngineNote::Warning:
        // Warnings never change the play state.
        emit RealErrorMessage(rpSeverityWarning, n.code, 0, engine_->source(), QString(), n.text);
        break;
    case EngineNote::StateChanged:
        syncState(s);
        break;
    case EngineNote::PictureSize:
        // Reports the size through the getters, which read the engine's current clip size.
        emit RealClipSizeKnown(RealGetClipWidth(), RealGetClipHeight());
        break;
    }
}

} // namespace players
