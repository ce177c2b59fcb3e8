// The play routine and the play-list array rebuild: every play request and
// every change of the play list goes through here.
#pragma once

namespace core {

// Copies real.List1 into PlayListArray after a change of the play list,
// saving the list first and refreshing the display names last.
void RebuildPlayListArray();

} // namespace core
