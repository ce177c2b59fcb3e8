// Calls of the exit and start-up into windows that other parts of the
// program provide: the mixer panel and the title-skin chooser. Until those land the calls stand here with empty bodies; each
// says what it must become (real_pending_9c.cpp).
#pragma once

namespace pending {

// The mixer panel's both-channels button: the channel balance back to the middle.
void Form_Spectrum_Command3_Click();
// Loads the title-skin chooser and unloads it at once; its load applies the
// stored title look to the main window.
void LoadAndUnloadSkinPic();

} // namespace pending
