// Ahead of the engine: libmpv loaded before it is needed, and a plain audio
// file on the command line heard before the window is built.
#pragma once

#include <QString>
#include <memory>

namespace players {

class LightAudio;

// Starts loading libmpv on a thread of its own and returns at once, so that
// the dynamic linking of its libraries overlaps the window's construction.
// The first LoadMpv afterwards waits for it, if it has not finished.
void PreloadMpv();

// Playing the list entry takes libmpv: everything but a plain local audio
// file, which the engine's light path plays without it. Asked after
// StartPlayingEarly, which tells by what the file holds.
bool PlayingNeedsMpv(const QString& entry);

// The early start. app::RunProgram calls StartPlayingEarly with the command
// line's entry before anything of the window exists: a plain local audio
// file (one the light path plays) starts playing at once; anything else
// starts nothing. The start-up then plays the entry as usual, and the
// engine that opens the same file on its light path takes the playback over
// (TakeEarlyPlayback) where it has got to, so the item is heard from the
// program's first moments; a file of the light path's kinds by its name
// that the early start found for libmpv (by what it holds) goes there
// without being read again. RunProgram calls EndEarlyPlayback once the
// start-up is through: a playback that no engine took over (the start-up
// played something else, or nothing) ends there.
void StartPlayingEarly(const QString& entry);
void EndEarlyPlayback();
// What the early start made of a file, for the light path to go on from.
struct EarlyPlayback {
    std::unique_ptr<LightAudio> audio;  // its playback; null when there is none of that file
    // The early start found the file for libmpv: the light path leaves it
    // there without reading it again.
    bool forMpv = false;
};
// What the early start made of `path`. Whatever was started early is no
// longer the early start's afterwards (another file's playback ends).
EarlyPlayback TakeEarlyPlayback(const QString& path);

} // namespace players
