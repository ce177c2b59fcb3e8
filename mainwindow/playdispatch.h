// The main window's side of the play road: the play routine, the end of
// running plays and the rebuild of the play-list array, handed in as the
// implementation of core::PlayRoad when the window is built. Everyone,
// the main window included, calls them through core/playroad.h.
#pragma once

namespace core {
class PlayRoad;
}

core::PlayRoad& MainWindowPlayRoad();
