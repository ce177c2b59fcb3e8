// Small X11 helpers for tests that drive the program's real windows.
#pragma once

namespace testenv {

// Asks a top-level window to close the way a window manager does (WM_DELETE_WINDOW).
bool AskWindowToClose(unsigned long window);

// Sends a request about a window that was destroyed just before, on an Xlib
// connection of its own, and waits for the answer (an X error).
bool CauseXErrorOnAGoneWindow();

} // namespace testenv
