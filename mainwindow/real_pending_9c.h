// Calls of the main window into windows that other parts of the program
// provide: the skin maker and the title-skin chooser. Until
// those land the calls stand here; each says what it must become
// (real_pending_9c.cpp).
#pragma once

namespace pending {

// Loads the title-skin chooser and unloads it at once; its load applies the
// stored title look to the main window.
void LoadAndUnloadSkinPic();

// True once the skin maker and the title-skin chooser exist (they bring the
// main window back when they close).
bool SkinDialogsAvailable();
// Shows the skin maker, respectively the title-skin chooser, without owner and not modal.
void ShowSkinMake();
void ShowSkinPic();

} // namespace pending
