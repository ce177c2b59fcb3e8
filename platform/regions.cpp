#include "platform/regions.h"

#include <QVector>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <utility>

namespace platform {

namespace {

// A one-pixel rectangle just outside the window: a mask made of it leaves
// nothing of the window on screen (an empty QRegion would mean "no mask").
const QRect kNothingShown(-1, -1, 1, 1);

void order(int& a, int& b)
{
    if (a > b) std::swap(a, b);
}

// Scan-line region of a rectangle with elliptic corners of the radii rx, ry.
QRegion roundedRegion(int x1, int y1, int x2, int y2, double rx, double ry)
{
    QVector<QRect> rows;
    for (int y = y1; y < y2; ++y) {
        const double yc = y + 0.5;
        double dy = 0;
        if (yc < y1 + ry) dy = y1 + ry - yc;
        else if (yc > y2 - ry) dy = yc - (y2 - ry);
        double inset = 0;
        if (dy > 0 && ry > 0) {
            const double t = std::min(1.0, dy / ry);
            inset = rx * (1.0 - std::sqrt(1.0 - t * t));
        }
        // Pixels whose centres lie between the two curve points of this row.
        const int left = static_cast<int>(std::ceil(x1 + inset - 0.5));
        const int right = static_cast<int>(std::floor(x2 - inset - 0.5)) + 1;
        if (right <= left) continue;
        const QRect row(left, y, right - left, 1);
        // Rows of equal extent are joined into one rectangle.
        if (!rows.isEmpty() && rows.last().left() == row.left() && rows.last().right() == row.right() &&
            rows.last().bottom() + 1 == y)
            rows.last().setBottom(y);
        else
            rows << row;
    }
    QRegion r;
    r.setRects(rows.constData(), static_cast<int>(rows.size()));
    return r;
}

} // namespace

QRegion CreateRectRgn(int x1, int y1, int x2, int y2)
{
    order(x1, x2);
    order(y1, y2);
    if (x1 == x2 || y1 == y2) return {};
    return QRegion(x1, y1, x2 - x1, y2 - y1);
}

QRegion CreateRoundRectRgn(int x1, int y1, int x2, int y2, int w, int h)
{
    order(x1, x2);
    order(y1, y2);
    if (x1 == x2 || y1 == y2) return {};
    const double rx = std::clamp(std::abs(w), 0, x2 - x1) / 2.0;
    const double ry = std::clamp(std::abs(h), 0, y2 - y1) / 2.0;
    return roundedRegion(x1, y1, x2, y2, rx, ry);
}

QRegion CreateEllipticRgn(int x1, int y1, int x2, int y2)
{
    order(x1, x2);
    order(y1, y2);
    if (x1 == x2 || y1 == y2) return {};
    return roundedRegion(x1, y1, x2, y2, (x2 - x1) / 2.0, (y2 - y1) / 2.0);
}

void SetWindowRgn(QWidget* window, const QRegion& region, bool redraw)
{
    if (!window) return;
    window->setMask(region.isEmpty() ? QRegion(kNothingShown) : region);
    if (redraw) window->repaint();
}

QRegion WindowRgn(const QWidget* window, bool* hidden)
{
    if (hidden) *hidden = false;
    if (!window) return {};
    const QRegion m = window->mask();
    if (m == QRegion(kNothingShown)) {
        if (hidden) *hidden = true;
        return {};
    }
    return m;
}

void ClearWindowRgn(QWidget* window)
{
    if (window) window->clearMask();
}

} // namespace platform
