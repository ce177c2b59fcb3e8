/*
 * Puts each named control of a fixed window at its design place: table twips plus the offset
 * become pixels, and a negative left or top counts back from the parent's size.
 */
#include "platform/placetable.h"

#include "platform/vb.h"

#include <QWidget>

namespace platform {

void PlaceControls(QWidget* window, std::span<const ControlPlace> places, QPoint offset)
{
    for (const ControlPlace& p : places) {
        auto* w = window->findChild<QWidget*>(QString::fromUtf8(p.name));
        if (!w) continue;
        const QSize own = w->size();
        QRect r(vb::TwipsToPixels(p.left + offset.x()), vb::TwipsToPixels(p.top + offset.y()),
                p.width < 0 ? own.width() : vb::TwipsToPixels(p.width),
                p.height < 0 ? own.height() : vb::TwipsToPixels(p.height));
        if (const QWidget* parent = w->parentWidget()) {
            // Example: a left of -600 twips is -40 pixels, so in a parent 300 pixels wide the
            // control's left edge lands at 260.
            if (p.left < 0) r.moveLeft(parent->width() + r.left());
            if (p.top < 0) r.moveTop(parent->height() + r.top());
        }
        if (w->geometry() != r) w->setGeometry(r);
    }
}

QSize DesignSize(int widthTw, int heightTw) { return {vb::TwipsToPixels(widthTw), vb::TwipsToPixels(heightTw)}; }

} // namespace platform
