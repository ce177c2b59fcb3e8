// Calls of the exit and start-up into windows that other parts of the
// program provide: the title-skin chooser. Until those land the calls stand here with empty bodies; each
// says what it must become (real_pending_9c.cpp).
#pragma once

namespace pending {

// Loads the title-skin chooser and unloads it at once; its load applies the
// stored title look to the main window.
void LoadAndUnloadSkinPic();

} // namespace pending
