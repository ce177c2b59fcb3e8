// Borderless windows: dragging them with the mouse, the main window's skin
// frame, and its rounded outline.
#pragma once

#include <QString>

namespace platform { class VbForm; }
class QWidget;

namespace core {

// Starts moving `window` with the mouse, as if its title bar had been
// pressed, until the button is released. Call it from a left-button press.
void DragForm(QWidget* window);
// True while a drag started by DragForm runs without the window manager.
bool DragFormActive();

// Places the nine skin frame controls of `window` (found by name) for its
// size, then gives it its rounded outline (RoundCorners).
void LayoutSkinFrame(platform::VbForm* window);
// Places the frame controls only.
void PlaceSkinFrameControls(platform::VbForm* window);
// Gives `window` a rounded rectangular outline: (6, 6) to (w - 4, h - 1)
// with corner ellipses of 5 x 5 pixels, w and h its size in pixels.
void RoundCorners(platform::VbForm* window);

} // namespace core
