// The main window's two idle countdowns (the program closes, or the computer
// powers off, after some idle minutes), as the options dialog switches them.
#pragma once

namespace core {

class IdleCountdowns {
public:
    virtual ~IdleCountdowns() = default;
    // At most one runs: with both options on, the close wins.
    virtual void arm(bool close, bool powerOff) = 0;
};

// Arms or disarms the countdowns; nothing while there is no main window.
void ArmIdleCountdowns(bool close, bool powerOff);
void SetIdleCountdowns(IdleCountdowns* countdowns);

} // namespace core
