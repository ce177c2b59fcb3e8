// The notification-area (tray) icon of a window, driven the way the program
// has always driven it: a record that describes the icon, and the commands
// add, modify and delete. Presses on the icon come back to the window as a
// window message -- the record's callback message, with the icon's id in
// wParam and the mouse message in lParam -- delivered as a
// WindowMessageEvent, which the window (or a filter on it) sees like any
// other event.
//
// Without a tray host the icon is kept all the same and appears as soon as a
// host starts; the program carries on without it meanwhile.
#pragma once

#include "platform/winmsg.h"

#include <QEvent>
#include <QIcon>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>

class QSystemTrayIcon;

namespace platform {

constexpr uint32_t NIM_ADD = 0;
constexpr uint32_t NIM_MODIFY = 1;
constexpr uint32_t NIM_DELETE = 2;

constexpr uint32_t NIF_MESSAGE = 1;
constexpr uint32_t NIF_ICON = 2;
constexpr uint32_t NIF_TIP = 4;

constexpr uint32_t WM_USER = 0x400;
// The icon reports mouse messages (platform/winmsg.h) in lParam.

// The icon record. `hWnd` receives the callback message; (hWnd, uID) names
// the icon. uFlags says which of uCallbackMessage, hIcon and szTip count.
struct NOTIFYICONDATA {
    uint32_t cbSize = 88;
    QPointer<QWidget> hWnd;
    uint32_t uID = 0;
    uint32_t uFlags = 0;
    uint32_t uCallbackMessage = 0;
    QIcon hIcon;
    QString szTip;  // the tooltip: the text up to the first NUL character
};

// A window message posted to a window.
class WindowMessageEvent : public QEvent {
public:
    WindowMessageEvent(uint32_t message, uintptr_t wParam, intptr_t lParam);
    static QEvent::Type eventType();
    const uint32_t message;
    const uintptr_t wParam;
    const intptr_t lParam;
};

// Adds, changes or deletes the icon (hWnd, uID). Adding an icon that
// exists, or changing or deleting one that does not, fails. Adding without
// a tray host keeps the icon for when a host comes and returns false.
bool Shell_NotifyIcon(uint32_t message, const NOTIFYICONDATA& data);

// The icon of (window, id) while it exists, else nullptr.
QSystemTrayIcon* NotifyIconOf(const QWidget* window, uint32_t id);
// How many icons the program has.
int NotifyIconCount();
// True when a tray host is running on the display.
bool SystemTrayAvailable();

} // namespace platform
