#include "players/cdaudioengine.h"
#include "players/mpvengine.h"

#include <QVariant>
#include <algorithm>

namespace players {

CdAudioEngine::CdAudioEngine() : engine_(std::make_unique<MpvEngine>())
{
    engine_->setEngineProperty("audio-client-name", QString::fromLatin1(kAudioClientName));
    // Sound only: the disc has no picture, and no window is asked for.
    engine_->setEngineProperty("vid", QStringLiteral("no"));
}

CdAudioEngine::~CdAudioEngine() = default;

bool CdAudioEngine::startDisc(const QString& source, int track, double fromSeconds, double toSeconds)
{
    if (!engine_->isReady() || source.isEmpty()) return false;
    engine_->setEngineProperty("cdrom-device", source);
    // A negative fromSeconds means start at the track instead: fromSeconds -1 with track 3 gives
    // "#3"; 12.5 gives "12.500".
    engine_->setEngineProperty("start", fromSeconds >= 0 ? QString::number(fromSeconds, 'f', 3)
                                                         : QStringLiteral("#%1").arg(track));
    engine_->setEngineProperty("end", QString::number(toSeconds, 'f', 3));
    // A track start counts as disc time 0 here, since a negative fromSeconds is raised to 0.
    fromSeconds_ = lastSeconds_ = std::max(0.0, fromSeconds);
    started_ = true;
    // A false return while the engine is still Opening is not a failure; only a Closed engine
    // undoes the start.
    if (!engine_->open(core::ResolvePlaySource(QStringLiteral("cdda://")))) {
        // Opening goes on in the background; only a refusal counts here.
        if (engine_->state() == EngineState::Closed) {
            started_ = false;
            return false;
        }
    }
    return true;
}

void CdAudioEngine::pauseDisc()
{
    lastSeconds_ = discSeconds();
    engine_->pause();
}

bool CdAudioEngine::resumeDisc()
{
    if (!started_ || engine_->state() != EngineState::Paused) return false;
    engine_->play();
    return true;
}

void CdAudioEngine::stopDisc()
{
    // The position is taken before started_ is cleared and the engine closed, because afterwards
    // discSeconds returns only lastSeconds_.
    lastSeconds_ = discSeconds();
    started_ = false;
    engine_->close();
}

double CdAudioEngine::discSeconds() const
{
    if (!started_) return lastSeconds_;
    const EngineState s = engine_->state();
    // Until the first sound the engine reports 0: playback stands where it was started.
    if (s == EngineState::Opening || !engine_->isLoaded()) return fromSeconds_;
    // The position is never reported as earlier than where the disc was started.
    return std::max(fromSeconds_, engine_->position());
}

bool CdAudioEngine::discFinished() const
{
    if (!started_) return true;
    const EngineState s = engine_->state();
    // A Closed engine counts as finished, whether it was refused, failed or closed.
    return s == EngineState::Ended || s == EngineState::Closed;
}

bool CdAudioEngine::soundDeviceFailed() const
{
    return started_ && engine_->state() == EngineState::Closed && engine_->lastErrorCode() == kErrSoundOutput;
}

} // namespace players
