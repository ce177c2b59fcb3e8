// Loading the playback engine ahead of need, without its headers.
#pragma once

namespace players {

// Starts loading libmpv on a thread of its own and returns at once, so that
// the dynamic linking of its libraries overlaps the window's construction.
// The first LoadMpv afterwards waits for it, if it has not finished.
void PreloadMpv();

} // namespace players
