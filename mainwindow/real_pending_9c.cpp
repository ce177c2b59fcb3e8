// Stand-ins for procedures that other parts of the program provide. Each is
// marked with what it must become; none may stay once its owner lands.
#include "mainwindow/real.h"
#include "mainwindow/real_pending_9c.h"

namespace pending {

// PENDING(mixer panel): Form_Spectrum().Command3_Click(); -- both channels,
// balance in the middle: Label9 "双声道 平衡：中", only Menu_DoubleSound
// checked, Image8 and Image9 shown.
void Form_Spectrum_Command3_Click() {}

} // namespace pending
