// Loading the playback engine ahead of need, without its headers.
#pragma once

#include <QString>

namespace players {

// Starts loading libmpv on a thread of its own and returns at once, so that
// the dynamic linking of its libraries overlaps the window's construction.
// The first LoadMpv afterwards waits for it, if it has not finished.
void PreloadMpv();

// Playing the list entry takes libmpv: everything but a plain local audio
// file, which the engine's light path plays without it.
bool PlayingNeedsMpv(const QString& entry);

} // namespace players
