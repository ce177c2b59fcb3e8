// The play routine and the play-list array rebuild: every play request and
// every change of the play list goes through here.
#pragma once

#include <functional>

namespace core {

// Plays entry CurrentIndex of PlayListArray through the player its kind
// chooses and reports in real.Label5.
// PENDING(play routine): a placeholder that plays nothing yet.
void PlayCurrentItem();
// PENDING(play routine): called by the placeholder instead of playing, so
// tests can see when the play routine is asked to play; goes with it.
inline std::function<void()> PlayCurrentItemHook;

// Copies real.List1 into PlayListArray after a change of the play list,
// saving the list first and refreshing the display names last.
void RebuildPlayListArray();

} // namespace core
