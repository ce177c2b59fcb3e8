// The fade-out of a window at exit: its outline shrinks to nothing.
#pragma once

class QWidget;

// Shrinks the window's outline from its full size towards its centre, 10
// pixels from the left and right and 4 from the top and bottom every 30 ms,
// until its height is used up; the last outline stays. shape 1: an ellipse,
// anything else a rectangle. A window that is not shown takes its last
// outline at once.
void PhaseOutForm(QWidget* window, int shape);
