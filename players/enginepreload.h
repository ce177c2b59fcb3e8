// Loading the playback engine ahead of need, without its headers.
#pragma once

#include <QString>

namespace players {

// Starts loading libmpv on a thread of its own and returns at once, so that
// the dynamic linking of its libraries overlaps the window's construction.
// The first LoadMpv afterwards waits for it, if it has not finished.
void PreloadMpv();

// Playing the list entry takes libmpv: everything but a plain local audio
// file, which the engine's light path plays without it. Asked after
// StartPlayingEarly, which tells by what the file holds.
bool PlayingNeedsMpv(const QString& entry);

// Starts playing `entry` at once, before the window is built, when the light
// path plays it (a plain local audio file); anything else starts nothing.
// The first engine that opens the same file takes the playback over where
// it has got to, so the item is heard from the program's first moments.
void StartPlayingEarly(const QString& entry);
// Ends an early playback that no engine took over (the start-up played
// something else, or nothing).
void EndEarlyPlayback();

} // namespace players
