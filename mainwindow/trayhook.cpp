/*
 * Routes the tray icon's callback message from the main window into window actions through an
 * event filter installed once on HookedWindow. The filter and the window it sits on are held by
 * two guarded pointers, so the hook state reads as gone once either is destroyed.
 */
#include "mainwindow/trayhook.h"
#include "mainwindow/real.h"
#include "mainwindow/windowbehaviour.h"
#include "platform/trayicon.h"

#include <QCursor>
#include <QEvent>
#include <QObject>

bool TrayIconAdded = false;
QPointer<QWidget> HookedWindow;

namespace {

class TrayHook : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override { return TrayWindowProc(watched, event); }
};

// The hook and the window it is installed on.
QPointer<TrayHook>& hook()
{
    static QPointer<TrayHook> h;
    return h;
}
QPointer<QWidget>& hookedOn()
{
    static QPointer<QWidget> w;
    return w;
}

} // namespace

void HookMainWindow()
{
    // Nothing happens without a window or while a hook object is still alive.
    if (!HookedWindow || hook()) return;
    auto* h = new TrayHook;
    // The hook goes with the window it watches.
    h->setParent(HookedWindow);
    HookedWindow->installEventFilter(h);
    hook() = h;
    hookedOn() = HookedWindow;
}

void UnhookMainWindow()
{
    if (TrayHook* h = hook()) {
        if (QWidget* w = hookedOn()) w->removeEventFilter(h);
        delete h;
    }
    hook() = nullptr;
    hookedOn() = nullptr;
}

bool MainWindowHooked() { return hook() && hookedOn(); }

bool TrayWindowProc(QObject* window, QEvent* event)
{
    if (event->type() != platform::WindowMessageEvent::eventType()) return false;
    const auto* msg = static_cast<const platform::WindowMessageEvent*>(event);
    if (window != HookedWindow || msg->message != TrayCallbackMessage) return false;
    CReal* r = platform::FormIfLoaded<CReal>();
    // Acts only while the loaded main form is that very window.
    if (!r || r != window) return false;
    // SlideMainWindowIn processes events between its steps, so the window can be destroyed during
    // the call; the guard detects that.
    QPointer<CReal> guard(r);
    switch (msg->lParam) {
    case platform::WM_LBUTTONDOWN:
        SlideMainWindowIn();
        if (guard) r->SetFocus();
        break;
    case platform::WM_RBUTTONDOWN:
        r->Menu3->PopupAt(QCursor::pos());
        break;
    default: break;
    }
    // Passed on to the window -- unless a command run from here took it away.
    return guard.isNull();
}
