// The program folder: where the lists, favourites, language file, tips,
// skins and resume record live.
#pragma once

#include <QString>

namespace platform {

// The folder of the executable when it is writable and the user's, else
// $XDG_DATA_HOME/quorvella (seeded from the installed defaults);
// QUORVELLA_HOME overrides both. No trailing separator. A folder that
// another user owns is not made (ownfolder.h).
QString ProgramFolder();

// For tests and the start-up code: forget the cached folder.
void ResetProgramFolder();

// The path of `name` inside the program folder. Names are matched without
// regard to letter case: when a file that differs only in case exists it is
// returned, otherwise the folder joined with `name` as given.
// `name` may start with "\" or "/" ("\TList.dat" and "TList.dat" are alike).
QString ProgramFile(const QString& name);

// Case-blind lookup of `name` in `dir`: the existing entry's full path, or
// an empty string when none matches.
QString FindCaseBlind(const QString& dir, const QString& name);

// Full path of the running executable ("" when unknown).
QString ExecutablePath();

// The name under which the program was started: the executable's file name
// (without a ".exe" ending, should it have one).
QString ExecutableName();

// A file path as the program's routines pass it: backslashes read as
// separators, and a last part that matches an existing entry only when
// letter case is ignored resolves to that entry.
QString ResolveCaseBlind(const QString& path);

} // namespace platform
