// Behaviours that act on whole windows: the main window's auto-hide slides at
// the top screen edge, the single-instance check at start-up, and the capture
// of the RealPlayer window's picture.
#pragma once

#include <QString>

namespace platform { class VbForm; }

namespace core {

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

// Saves what the RealPlayer window's control shows as a bitmap file at
// `path` (through the window's capture canvas Picture1): the control's own
// rendered frame where the engine renders in software, else the screen at
// the control's place. The file is replaced only when the whole bitmap was
// written; false when nothing was written.
bool CaptureScreenRect(const QString& path);

// The local socket through which copies of the program talk to each other.
QString InstanceSocketPath();
// Stops serving as the running copy (at exit).
void ReleaseSingleInstance();

} // namespace core
