// Acts with effects outside the program: opening pages, mail and files
// through the desktop, powering the computer off, the screen saver and
// global key grabs. Under QUORVELLA_TEST=1 they are recorded, not performed.
#pragma once

#include <QString>
#include <QStringList>

namespace platform {

bool TestMode();

// Records an outside effect (in memory, and appended as a line to the file
// named by QUORVELLA_EFFECTS_LOG when that is set).
void RecordEffect(const QString& what);
QStringList RecordedEffects();
void ClearRecordedEffects();

// Opens a web page, a mailto: address or a file with the desktop's handler.
bool ShellOpen(const QString& target);
// Powers the computer off (platform/poweroff.h); `force` ignores other
// programs' inhibitor locks. True when the system took the request. Under
// QUORVELLA_TEST=1 it records "poweroff" or "poweroff force" and answers
// true, or false when QUORVELLA_TEST_POWEROFF is "refused".
bool PowerOff(bool force);
// Keeps the desktop's screen saver from starting for the life of the process.
void InhibitScreenSaver();

} // namespace platform
