/*
 * Turns the mouse events that Qt sends to the hooked widget into classic message numbers with
 * wParam and lParam, through an event filter installed on that widget. eventFilter converts each
 * event with MessageOf. For an enabled message it emits Message and swallows the event, unless the
 * handler calls InvokeWindowProc with that same message, which only sets passedOn_.
 * InvokeWindowProc with any other message builds a fresh QMouseEvent and sends it with delivering_
 * set, so the filter lets it through. handling_ and passedOn_ are saved and restored around each
 * emission, so nested handlers keep the outer state intact.
 */
#include "platform/vbmsghook.h"

#include <QCoreApplication>
#include <QMouseEvent>

namespace platform {

VbMsghook::VbMsghook(const QString& name, QObject* parent) : QObject(parent) { setObjectName(name); }

VbMsghook::~VbMsghook()
{
    if (hooked_) hooked_->removeEventFilter(this);
}

void VbMsghook::setHwndHook(QWidget* w)
{
    if (hooked_ == w) return;
    if (hooked_) hooked_->removeEventFilter(this);
    hooked_ = w;
    if (w) w->installEventFilter(this);
}

void VbMsghook::setMessage(int msg, bool on)
{
    if (on) enabled_.insert(msg);
    else enabled_.remove(msg);
}

int VbMsghook::MessageOf(const QEvent* e, qintptr* wParam, qintptr* lParam)
{
    int base = 0;
    switch (e->type()) {
    case QEvent::MouseMove: base = WM_MOUSEMOVE; break;
    case QEvent::MouseButtonPress: base = WM_LBUTTONDOWN; break;
    case QEvent::MouseButtonRelease: base = WM_LBUTTONUP; break;
    case QEvent::MouseButtonDblClick: base = WM_LBUTTONDBLCLK; break;
    default: return 0;
    }
    const auto* m = static_cast<const QMouseEvent*>(e);
    int msg = base;
    // Mouse move has no per-button forms. Right and middle buttons shift the left-button number by
    // the distance between the message families. Any other button yields 0 and is never hooked.
    if (base != WM_MOUSEMOVE) {
        switch (m->button()) {
        case Qt::LeftButton: break;
        case Qt::RightButton: msg += WM_RBUTTONDOWN - WM_LBUTTONDOWN; break;
        case Qt::MiddleButton: msg += WM_MBUTTONDOWN - WM_LBUTTONDOWN; break;
        default: return 0;
        }
    }
    if (wParam) {
        qintptr w = 0;
        if (m->buttons() & Qt::LeftButton) w |= MK_LBUTTON;
        if (m->buttons() & Qt::RightButton) w |= MK_RBUTTON;
        if (m->buttons() & Qt::MiddleButton) w |= MK_MBUTTON;
        if (m->modifiers() & Qt::ShiftModifier) w |= MK_SHIFT;
        if (m->modifiers() & Qt::ControlModifier) w |= MK_CONTROL;
        *wParam = w;
    }
    if (lParam) {
        const QPoint p = m->position().toPoint();
        *lParam = qintptr((quint32(p.y() & 0xFFFF) << 16) | quint32(p.x() & 0xFFFF));
    }
    return msg;
}

void VbMsghook::InvokeWindowProc(int msg, qintptr wParam, qintptr lParam)
{
    if (handling_ != 0 && msg == handling_) {
        passedOn_ = true;
        return;
    }
    if (!hooked_) return;
    QEvent::Type type;
    Qt::MouseButton button = Qt::NoButton;
    switch (msg) {
    case WM_MOUSEMOVE: type = QEvent::MouseMove; break;
    case WM_LBUTTONDOWN: type = QEvent::MouseButtonPress; button = Qt::LeftButton; break;
    case WM_LBUTTONUP: type = QEvent::MouseButtonRelease; button = Qt::LeftButton; break;
    case WM_LBUTTONDBLCLK: type = QEvent::MouseButtonDblClick; button = Qt::LeftButton; break;
    case WM_RBUTTONDOWN: type = QEvent::MouseButtonPress; button = Qt::RightButton; break;
    case WM_RBUTTONUP: type = QEvent::MouseButtonRelease; button = Qt::RightButton; break;
    case WM_RBUTTONDBLCLK: type = QEvent::MouseButtonDblClick; button = Qt::RightButton; break;
    case WM_MBUTTONDOWN: type = QEvent::MouseButtonPress; button = Qt::MiddleButton; break;
    case WM_MBUTTONUP: type = QEvent::MouseButtonRelease; button = Qt::MiddleButton; break;
    case WM_MBUTTONDBLCLK: type = QEvent::MouseButtonDblClick; button = Qt::MiddleButton; break;
    default: return;  // nothing the widget would understand
    }
    Qt::MouseButtons buttons;
    if (wParam & MK_LBUTTON) buttons |= Qt::LeftButton;
    if (wParam & MK_RBUTTON) buttons |= Qt::RightButton;
    if (wParam & MK_MBUTTON) buttons |= Qt::MiddleButton;
    Qt::KeyboardModifiers mods;
    if (wParam & MK_SHIFT) mods |= Qt::ShiftModifier;
    if (wParam & MK_CONTROL) mods |= Qt::ControlModifier;
    const QPointF local(qint16(lParam & 0xFFFF), qint16((lParam >> 16) & 0xFFFF));
    QMouseEvent ev(type, local, hooked_->mapToGlobal(local), button, buttons, mods);
    const bool was = delivering_;
    delivering_ = true;
    QPointer<VbMsghook> self(this);
    QCoreApplication::sendEvent(hooked_, &ev);
    // The send can destroy this hook (a handler may close the window), so delivering_ is restored
    // only while the QPointer still holds this object.
    if (self) delivering_ = was;
}

bool VbMsghook::eventFilter(QObject* watched, QEvent* e)
{
    if (delivering_ || watched != hooked_.data()) return false;
    qintptr wp = 0, lp = 0;
    const int msg = MessageOf(e, &wp, &lp);
    // Returning false lets unconverted or disabled events reach the widget unchanged.
    if (msg == 0 || !enabled_.contains(msg)) return false;

    // Handlers may process events (a popup menu), so hooks nest.
    const int outerMsg = handling_;
    const bool outerPassed = passedOn_;
    handling_ = msg;
    passedOn_ = false;
    QPointer<VbMsghook> self(this);
    QPointer<QObject> target(watched);
    emit Message(msg, wp, lp);
    if (!self) return true;  // the hook went away with its window: nothing to deliver to
    const bool passed = passedOn_;
    handling_ = outerMsg;
    passedOn_ = outerPassed;
    // True swallows the event. It goes on only when the handler passed it on and the watched
    // object still exists; a target destroyed during the handler leaves nothing to deliver to.
    return !passed || !target;
}

} // namespace platform
