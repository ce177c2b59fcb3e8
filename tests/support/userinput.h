// What the user does with the mouse and the menus, delivered to a control
// the way the toolkit delivers it, on the offscreen platform as on the
// display (tests that need the real pointer move it with xdotool).
#pragma once

#include "platform/vbcontrols.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <gtest/gtest.h>

namespace testenv {

// A mouse event at `at`, in the widget's own pixels. `button` is the button
// pressed or let go; for a move, the button held (none: the pointer only
// passes over).
inline void Mouse(QWidget* w, QEvent::Type type, Qt::MouseButton button = Qt::LeftButton, QPointF at = {3, 3})
{
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent e(type, at, w->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : button, held,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// The pointer comes over a widget.
inline void Hover(QWidget* w, QPointF at = {3, 3}) { Mouse(w, QEvent::MouseMove, Qt::NoButton, at); }

// A click: the button pressed and let go at one place.
inline void Click(QWidget* w, QPointF at = {3, 3}, Qt::MouseButton button = Qt::LeftButton)
{
    Mouse(w, QEvent::MouseButtonPress, button, at);
    Mouse(w, QEvent::MouseButtonRelease, button, at);
}

// A menu item chosen. Only an item the menu shows, enabled, can be chosen; a
// test that tries another fails here rather than passing over a choice that
// did nothing.
inline void Choose(platform::VbMenu* item)
{
    if (!item->Visible() || !item->Enabled()) {
        ADD_FAILURE() << item->Name().toStdString() << " cannot be chosen: it is "
                      << (item->Visible() ? "disabled" : "hidden");
        return;
    }
    item->action()->trigger();
}

} // namespace testenv
