// Window regions: the outline of a borderless window. Regions are built in
// pixels of the window, corners given as (x1, y1) inclusive and (x2, y2)
// exclusive, as the classic region calls take them; crossed corners are put
// in order first. A pixel belongs to a curved region when its centre lies
// inside the curve.
#pragma once

#include <QRegion>

class QWidget;

namespace platform {

QRegion CreateRectRgn(int x1, int y1, int x2, int y2);
// A rectangle whose corners are rounded by an ellipse `w` wide and `h` high.
QRegion CreateRoundRectRgn(int x1, int y1, int x2, int y2, int w, int h);
// The ellipse inside the rectangle.
QRegion CreateEllipticRgn(int x1, int y1, int x2, int y2);

// Gives the window the outline `region`: nothing outside it is drawn or
// takes the mouse. An empty region leaves nothing of the window visible.
// With `redraw` the window is repainted at once.
void SetWindowRgn(QWidget* window, const QRegion& region, bool redraw);
// The window's outline as last set ("" region = no outline set, the whole
// window shows); `hidden` tells an empty outline apart from none.
QRegion WindowRgn(const QWidget* window, bool* hidden = nullptr);
// Gives the window back its full rectangle.
void ClearWindowRgn(QWidget* window);

} // namespace platform
