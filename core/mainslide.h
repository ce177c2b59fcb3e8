// Bringing the main window back into view after a tool window that had
// moved it above the top screen edge closes.
#pragma once

namespace core {

// When the main window's top is at or above the screen's top edge, restores
// it from minimised or maximised and slides it down in steps of a fiftieth
// of its height, processing events after each step, until its top is at
// least 20 twips; then AutoHideVisible is set. Otherwise nothing changes.
void SlideMainWindowIn();

} // namespace core
