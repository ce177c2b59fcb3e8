// What the engine's outputs share: the error numbers of their failures and
// libmpv's words for them, and the clips that play their own way.
#pragma once

#include <QString>

namespace players {

// Error numbers of failures (besides libmpv's own negative numbers).
constexpr int kErrNoSource = -1001;         // empty source
constexpr int kErrRefusedProtocol = -1002;  // a protocol the program does not play
constexpr int kErrFileMissing = -1003;      // a local file that does not exist
constexpr int kErrNotMidi = -1004;          // a .mid/.midi/.rmi file that is not MIDI
constexpr int kErrNoEngine = -1005;         // libmpv (or FluidSynth, for MIDI) could not be loaded or started
constexpr int kErrSoundOutput = -14;        // the sound device could not be opened (libmpv's own number)

// libmpv's words for one of its error numbers, in the interface's language
// (known also before libmpv is loaded).
QString EngineErrorText(int code);

// Two kinds of clips play their own way: pictures (shown for a fixed time,
// with the engine's own clock) and MIDI files (rendered by FluidSynth and
// fed to libmpv as a PCM stream, see midisource.h). Known by the path's
// extension.
bool IsMidiPath(const QString& path);
bool IsPicturePath(const QString& path);

} // namespace players
