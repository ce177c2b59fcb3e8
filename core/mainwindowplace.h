// Where the main window stands, as the player and tool windows that come and
// go beside it see it: whether it keeps on top and slides away at the top
// screen edge, bringing it back into view, and its icon.
#pragma once

#include <QIcon>

namespace core {

class MainWindowPlace {
public:
    virtual ~MainWindowPlace() = default;
    // The program's icon, which the tool windows show too.
    virtual QIcon icon() = 0;
    // Slides the window down into view when it is at or above the top edge.
    virtual void slideIn() = 0;
    // Shows the window and gives it the focus.
    virtual void showWithFocus() = 0;
    // Puts the window just above the screen, out of a screen grab's way.
    virtual void moveAboveScreen() = 0;
    // Keeps the window above all others, or lets it go.
    virtual void setTopmost(bool on) = 0;
    // Auto-hide at the top screen edge: the option's menu tick and its timer.
    virtual void setAutoHide(bool on) = 0;
    // Runs the auto-hide timer without touching the option (a player window
    // full screen: the main window keeps above it and slides out of its way).
    virtual void runAutoHide() = 0;
};

// The main window's place; one that does nothing until it is handed in.
MainWindowPlace& Place();
void SetMainWindowPlace(MainWindowPlace* place);

} // namespace core
