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

// Makes this the one running copy of the program. A copy that is already
// running is asked to close (it runs its normal exit) and this one waits a
// bounded time for it to finish, then takes its place. When the running
// copy cannot be closed, it is asked to show itself and false is returned:
// the caller then ends this process. `window` is the main window, which the
// new copy's instance server brings forward when a later start asks for it.
bool EnsureSingleInstance(platform::VbForm* window);

// The local socket through which copies of the program talk to each other.
QString InstanceSocketPath();
// Stops serving as the running copy (at exit).
void ReleaseSingleInstance();
