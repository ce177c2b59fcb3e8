// What a player window tells the play road of a clip its control gave up on.
#pragma once

#include "core/playroad.h"
#include "players/mpvengine.h"

namespace players {

// A closed engine with an error: the sound device that would not open, else
// the engine's own reason. Anything else is not a failure and says nothing.
// The play road may unload the calling window.
inline void ReportGivenUpClip(const MpvEngine& e)
{
    if (e.state() != EngineState::Closed || e.lastErrorCode() == 0) return;
    if (e.lastErrorCode() == kErrSoundOutput) core::PlayerHasNoSoundDevice();
    else core::PlayerCouldNotPlay(e.source(), e.lastErrorText());
}

} // namespace players
