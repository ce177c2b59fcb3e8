// Fixed windows: every control stands at its design place, given in one
// table of the window in twips, and one function puts it there.
#pragma once

#include <QPoint>
#include <QSize>
#include <span>

class QWidget;

namespace platform {

// One control's design place, in twips (15 to the pixel).
struct ControlPlace {
    const char* name;  // the control's object name
    int left, top;     // in the control's parent; a negative left counts from its
                       // right edge, a negative top from its bottom edge
    int width = -1, height = -1;  // a negative size keeps the control's own (a label
                                  // that sizes to its text, a soft button's design size)
};

// Puts each control of `places`, found by object name among the descendants
// of `window`, at its place moved by `offset` twips. A name not found is
// passed over.
void PlaceControls(QWidget* window, std::span<const ControlPlace> places, QPoint offset = {});

// A design size in twips, in pixels.
QSize DesignSize(int widthTw, int heightTw);

} // namespace platform
