// Procedures of the main window that other parts of the window own. Until
// those parts are in, they stand here with empty bodies so that the callers
// can be built and tested.
#include "mainwindow/real.h"

// Toggles the right-hand panel (RightPanelShown), relays the window out and centres it.
void CReal::Image5_Click() {}

// Sizes the window for RightPanelShown and LowerPanelShown.
void CReal::ResizeRealForm() {}
