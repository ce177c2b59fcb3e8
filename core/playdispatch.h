// The play-list array: PlaybackState's mirror of the main window's play
// list, rebuilt after every change of that list.
#pragma once

namespace core {

// Copies real.List1 into PlayListArray (entries 1..n, empty entries 0 and
// n + 1), sets ItemCount, keeps CurrentIndex inside 1..n (0 for an empty
// list) and reports the rebuild in the status line.
void RebuildPlayListArray();

} // namespace core
