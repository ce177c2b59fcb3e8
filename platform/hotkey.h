// The window hot key: a key combination that brings a window forward from
// anywhere on the desktop. On X11 it is a grab of the key on the root
// window, so it works whichever program has the focus; where that is not
// possible (no X11, or another program holds the combination) it is an
// application shortcut, which works while one of the program's windows has
// the focus. Under QUORVELLA_TEST=1 the grab is recorded, not made, and the
// application shortcut stands in for it.
#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace platform {

// Modifier flags of a hot-key value (its high byte).
constexpr int HOTKEYF_SHIFT = 1;
constexpr int HOTKEYF_CONTROL = 2;
constexpr int HOTKEYF_ALT = 4;

enum class HotKeyKind {
    None,                 // no hot key (removed, or the key cannot be used)
    X11Grab,              // grabbed on the X server
    ApplicationShortcut,  // a shortcut of the program's own windows
};

// Sets the hot key of `window`. `hotKey` holds the key's virtual-key code in
// its low byte ('A'..'Z', '0'..'9', F1..F12 as 0x70..0x7B) and HOTKEYF_
// flags in its high byte; 0 removes the hot key. A window has one hot key;
// a new one replaces the old. When the key is pressed, `action` runs from
// the event loop. The hot key goes with its window.
HotKeyKind SetWindowHotKey(QWidget* window, int hotKey, std::function<void()> action);
// How the window's hot key is held now.
HotKeyKind WindowHotKeyKind(const QWidget* window);
// The hot key as text, for instance "Alt+Z" ("" for a key that cannot be used).
QString HotKeyText(int hotKey);

} // namespace platform
