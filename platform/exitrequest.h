// The end of the program, asked for by the user, by SIGTERM or by the end of
// the desktop session. Once asked for, the end comes within seconds whatever
// runs: transfers cancel themselves (they listen to ExitSignals()), modal
// boxes, dialogs and menus are closed, and loops that process events stop at
// their next look at ExitRequested(). A loop that waits for something
// (a transfer, a player, a search) must look at it after every pass.
//
// The program also arms a watchdog thread: when the end was asked for and
// the process is still there with its main thread standing still for `ms`,
// or still at it after four times `ms`, it ends it with the exit status
// (one that says so when the exit's saves never finished). A busy machine
// slows the exit down without cutting it short.
#pragma once

#include <QObject>

namespace platform {

class ExitSignal : public QObject {
    Q_OBJECT
signals:
    // Once per request, after ExitRequested() turned true.
    void requested();
};
ExitSignal& ExitSignals();

// Asks for the end. `unattended`: nobody waits at the screen (SIGTERM, the
// session's end): no fade, no questions. A second request changes nothing
// but may make the end unattended.
void RequestExit(bool unattended);
bool ExitRequested();
bool ExitUnattended();
// Tests run several windows' exits in one process.
void ResetExitRequest();

// The process's exit status: non-zero once a save of the exit failed.
void SetExitSaveFailed();
int ExitStatus();
// The exit's saves are through (written or reported): a watchdog end from
// here on loses nothing.
void SetExitSaved();

// Another copy of the program has taken this one's place (it passed this
// one over while it was stopped or hung): from here on this process saves
// nothing of the user's -- the lists, favourites, resume point and settings
// are the other copy's to write. It stays so.
void WithholdSaves();
bool SavesWithheld();

// Starts the watchdog (once per process) from the thread that runs the exit.
// From then on an exit request, or a SIGTERM noticed by
// NoteTerminationSignal, ends the process once that thread has had no
// processor time for `ms`, and at the latest after four times `ms`, counted
// in steps of the watchdog's own (time the machine gives to others does not
// count).
void InstallExitWatchdog(int ms);
// For a signal handler: starts the watchdog's count (async-signal-safe).
void NoteTerminationSignal();

} // namespace platform
