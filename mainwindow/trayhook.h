// The tray icon's way into the main window. The icon reports presses as the
// window message TrayCallbackMessage; while the main window is hooked,
// TrayWindowProc sees every message of the window before the window does,
// acts on the icon's left and right button presses, and passes everything
// on unchanged.
#pragma once

#include <QPointer>
#include <QWidget>
#include <cstdint>

class QEvent;

// The message through which the tray icon reports mouse presses (WM_USER + 100).
constexpr uint32_t TrayCallbackMessage = 1124;

// The tray icon is present (set and cleared by the main window).
extern bool TrayIconAdded;
// The main window; start-up sets it before hooking.
extern QPointer<QWidget> HookedWindow;

// Puts TrayWindowProc in front of HookedWindow's own handling. A second
// call while hooked changes nothing.
void HookMainWindow();
// Takes TrayWindowProc away again.
void UnhookMainWindow();
bool MainWindowHooked();

// The hooked window's message handling: for the tray message of the main
// window, a left button press slides the window into view and gives it the
// focus, a right button press pops up the options menu Menu3 at the mouse.
// Returns false: every event, these included, goes on to the window
// (true only when a command run from here destroyed the window).
bool TrayWindowProc(QObject* window, QEvent* event);
