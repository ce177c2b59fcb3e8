// Behaviours that act on the main window as a whole: its auto-hide slides at
// the top screen edge and the single-instance check at start-up.
#pragma once

#include <QString>

namespace platform { class VbForm; }

// Slides the main window down into view when it is at or above the top edge.
void SlideMainWindowIn();
// Slides the main window up out of view, or back in when the mouse returns.
void SlideMainWindowOut();
// True while one of the two slides moves the window (they process events
// between their steps, so other handlers may run meanwhile).
bool SlideRunning();

// Makes this the one running copy of the program, before anything of it is
// heard or shown. Copies take over one at a time: a copy started at the same
// moment as another waits for its turn (a lock in the private runtime
// folder) until that one has built its window and answers, then takes over
// from it. A copy already running is asked to close: it answers at once and
// runs its normal exit (saving its lists), and this one waits until it has
// ended, so the two are never heard at once and this one reads what the
// other saved. A running copy that does not answer within two seconds
// (stopped or hung) is passed over: this one goes on without it, and that
// copy closes when it takes the request later, saving nothing (PassedOver).
// This copy listens from then on -- only once nobody answers at the socket's
// path -- and later starts wait for their turn until FinishTakingOver. Once
// per process, until ReleaseSingleInstance.
void TakeOverFromRunningCopy();

// The start-up's single-instance step: takes over from a running copy (when
// TakeOverFromRunningCopy has not yet run) and serves later starts: a
// request to close unloads `window`, the main window, unattended.
void EnsureSingleInstance(platform::VbForm* window);

// The start-up is through and this copy answers later starts at once: it
// lets go of its turn, and a copy started meanwhile takes over from it.
void FinishTakingOver();

// True once another copy has taken this one's place: its socket is at the
// path, or this copy took a request to close after its own had gone from
// there -- that copy passed this one over while it was stopped or hung.
// From then on this copy saves nothing (platform::WithholdSaves): its
// lists, favourites, resume point and settings are the other copy's to
// write. Says so on standard error once.
bool PassedOver();

// The housekeeping's look at the single-instance socket: takes a request to
// close that waits (one made while this copy was stopped), and puts the
// socket back at its path when something outside has removed it, so later
// starts still reach this copy.
void KeepAnswering();

// The local socket through which copies of the program talk to each other.
QString InstanceSocketPath();
// Stops serving as the running copy (at exit).
void ReleaseSingleInstance();
