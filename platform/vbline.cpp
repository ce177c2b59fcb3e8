/*
 * Draws a one-pixel line between two points given in the parent's pixels, as a child widget sized
 * to the line's bounding box. Every setter goes through setPoints, which stores the ends, refits
 * the geometry with place and repaints. paintEvent then draws in widget-local coordinates by
 * subtracting the widget's top-left.
 */
#include "platform/vbline.h"
#include "platform/vbcontrols.h"

#include <QPainter>
#include <cmath>

namespace platform {

VbLine::VbLine(const QString& name, QWidget* parent) : QWidget(parent)
{
    setObjectName(name);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    place();
}

void VbLine::setX1(double v) { setPoints(v, y1_, x2_, y2_); }
void VbLine::setY1(double v) { setPoints(x1_, v, x2_, y2_); }
void VbLine::setX2(double v) { setPoints(x1_, y1_, v, y2_); }
void VbLine::setY2(double v) { setPoints(x1_, y1_, x2_, v); }

void VbLine::setPoints(double x1, double y1, double x2, double y2)
{
    x1_ = x1;
    y1_ = y1;
    x2_ = x2;
    y2_ = y2;
    place();
    update();
}

void VbLine::setBorderColor(long bgr)
{
    color_ = bgr;
    update();
}

void VbLine::setVisibleVb(bool on)
{
    setVisible(on);
    if (on) raise();  // a line lies over the controls it frames
}

void VbLine::place()
{
    const int left = static_cast<int>(std::floor(std::min(x1_, x2_)));
    const int top = static_cast<int>(std::floor(std::min(y1_, y2_)));
    const int right = static_cast<int>(std::floor(std::max(x1_, x2_)));
    const int bottom = static_cast<int>(std::floor(std::max(y1_, y2_)));
    // The +1 gives a horizontal or vertical line one pixel of thickness. For example, ends (3.7,
    // 5) and (10.2, 5) floor to left 3, right 10 and top = bottom = 5, so the widget is 8 by 1.
    setGeometry(left, top, right - left + 1, bottom - top + 1);
}

void VbLine::paintEvent(QPaintEvent* e)
{
    (void)e;
    QPainter p(this);
    p.setPen(QPen(VbColor(color_), 1));
    const QPointF origin = geometry().topLeft();
    // The ends are floored exactly as in place, so both stay inside the widget once its
    // parent-coordinate top-left is subtracted.
    p.drawLine(QPointF(std::floor(x1_), std::floor(y1_)) - origin, QPointF(std::floor(x2_), std::floor(y2_)) - origin);
}

} // namespace platform
