/*
 * Keeps the one PlaybackState, made on first call; ResetPlaybackState assigns fresh defaults.
 */
#include "core/playbackstate.h"

namespace core {

PlaybackState& PS()
{
    static PlaybackState s;
    return s;
}

void ResetPlaybackState() { PS() = PlaybackState{}; }

} // namespace core
