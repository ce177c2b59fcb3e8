/*
 * Turns a hot-key value into a key and modifiers, then registers it for a window in one
 * process-wide list that holds at most one registration per window. On X11 the key is grabbed on
 * the root window with every lock-key variant, and a native event filter matches key presses
 * against the list and queues the window's action. Where grabbing is impossible, or under test
 * mode, an application-wide QShortcut on the window stands in. A registration is dropped when the
 * window gets a new hot key or is destroyed.
 */
#include "platform/hotkey.h"
#include "platform/effects.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QKeySequence>
#include <QList>
#include <QPointer>
#include <QShortcut>
#include <QWidget>
#include <cstdlib>
#include <xcb/xcb.h>

namespace platform {

namespace {

// The Qt key and modifiers serve the shortcut and the text; the keysym and X modifier mask serve
// the grab.
struct KeyInfo {
    Qt::Key key = Qt::Key_unknown;
    uint32_t keysym = 0;
    Qt::KeyboardModifiers modifiers;
    uint16_t xMods = 0;
};

// Example: 0x0441 has vk 0x41 ('A') and flags 4 (Alt), giving Key_A, keysym 'a' and Mod1. F12 is
// 0x7B, keysym 0xFFBE + 11. Any other vk returns false and leaves out untouched.
bool decode(int hotKey, KeyInfo* out)
{
    const int vk = hotKey & 0xFF;
    const int flags = (hotKey >> 8) & 0xFF;
    KeyInfo k;
    if (vk >= 'A' && vk <= 'Z') {
        k.key = static_cast<Qt::Key>(Qt::Key_A + (vk - 'A'));
        k.keysym = static_cast<uint32_t>('a' + (vk - 'A'));
    } else if (vk >= '0' && vk <= '9') {
        k.key = static_cast<Qt::Key>(Qt::Key_0 + (vk - '0'));
        k.keysym = static_cast<uint32_t>(vk);
    } else if (vk >= 0x70 && vk <= 0x7B) {
        k.key = static_cast<Qt::Key>(Qt::Key_F1 + (vk - 0x70));
        k.keysym = 0xFFBEu + static_cast<uint32_t>(vk - 0x70);  // XK_F1 ...
    } else {
        return false;
    }
    if (flags & HOTKEYF_SHIFT) { k.modifiers |= Qt::ShiftModifier; k.xMods |= XCB_MOD_MASK_SHIFT; }
    if (flags & HOTKEYF_CONTROL) { k.modifiers |= Qt::ControlModifier; k.xMods |= XCB_MOD_MASK_CONTROL; }
    if (flags & HOTKEYF_ALT) { k.modifiers |= Qt::AltModifier; k.xMods |= XCB_MOD_MASK_1; }
    *out = k;
    return true;
}

// Lock keys that must not keep the hot key from working: Caps Lock and Num Lock.
const uint16_t kLockVariants[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};
// Only these bits are compared on a key press, so Caps Lock and Num Lock are ignored, while a
// press that also holds Mod4 never matches, since xMods never includes it.
const uint16_t kRelevantMods = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;

// key keeps the raw address because window turns null once the widget is destroyed, which is when
// remove() needs to find the entry.
struct Registration {
    QPointer<QWidget> window;
    const QWidget* key = nullptr;  // the window's address, kept for clean-up after it is gone
    HotKeyKind kind = HotKeyKind::None;
    std::function<void()> action;
    QPointer<QShortcut> shortcut;
    xcb_keycode_t keycode = 0;
    uint16_t xMods = 0;
    xcb_window_t root = 0;
};

xcb_connection_t* xConnection()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// Reads the whole keyboard mapping and returns the first keycode whose row lists the keysym
// anywhere, or 0 when none does or the request fails.
xcb_keycode_t keycodeOf(xcb_connection_t* c, uint32_t keysym)
{
    const xcb_setup_t* setup = xcb_get_setup(c);
    const int first = setup->min_keycode;
    const int count = setup->max_keycode - setup->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t* reply = xcb_get_keyboard_mapping_reply(
        c, xcb_get_keyboard_mapping(c, static_cast<xcb_keycode_t>(first), static_cast<uint8_t>(count)), nullptr);
    if (!reply) return 0;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply);
    const int per = reply->keysyms_per_keycode;
    xcb_keycode_t found = 0;
    for (int i = 0; i < count && !found; ++i)
        for (int j = 0; j < per; ++j)
            if (syms[i * per + j] == keysym) {
                found = static_cast<xcb_keycode_t>(first + i);
                break;
            }
    std::free(reply);
    return found;
}

// Only an X11 grab has anything to release; all four lock variants are ungrabbed.
void ungrab(const Registration& r)
{
    xcb_connection_t* c = xConnection();
    if (!c || r.kind != HotKeyKind::X11Grab) return;
    for (uint16_t lock : kLockVariants) xcb_ungrab_key(c, r.keycode, r.root, static_cast<uint16_t>(r.xMods | lock));
    xcb_flush(c);
}

// Grabs the key with every lock-key variant; all or nothing.
bool grab(xcb_connection_t* c, Registration& r)
{
    // Checked requests make each grab report its error at once, such as another client already
    // holding the combination.
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (!screen || r.keycode == 0) return false;
    r.root = screen->root;
    bool ok = true;
    for (uint16_t lock : kLockVariants) {
        const xcb_void_cookie_t ck = xcb_grab_key_checked(c, 1, r.root, static_cast<uint16_t>(r.xMods | lock), r.keycode,
                                                          XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        if (xcb_generic_error_t* err = xcb_request_check(c, ck)) {
            std::free(err);
            ok = false;
        }
    }
    // kind is set briefly so ungrab() releases the variants that did succeed, then reset so the
    // caller falls back to a shortcut.
    if (!ok) {
        r.kind = HotKeyKind::X11Grab;
        ungrab(r);
        r.kind = HotKeyKind::None;
    }
    return ok;
}

class HotKeys : public QAbstractNativeEventFilter {
public:
    QList<Registration> list;
    bool installed = false;

    Registration* find(const QWidget* w)
    {
        for (Registration& r : list)
            if (r.key == w) return &r;
        return nullptr;
    }

    // Removing the shortcut through its QPointer deletes nothing when it already went with its
    // window.
    void remove(const QWidget* w)
    {
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (list[i].key != w) continue;
            ungrab(list[i]);
            delete list[i].shortcut.data();
            list.removeAt(i);
            return;
        }
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t") return false;
        const auto* ev = static_cast<const xcb_generic_event_t*>(message);
        // The mask drops the bit that marks a sent event, so those count as presses too.
        if ((ev->response_type & 0x7F) != XCB_KEY_PRESS) return false;
        const auto* kp = reinterpret_cast<const xcb_key_press_event_t*>(ev);
        for (const Registration& r : list) {
            if (r.kind != HotKeyKind::X11Grab || r.keycode != kp->detail || (kp->state & kRelevantMods) != r.xMods)
                continue;
            // Run outside the native event dispatch: the action may process events.
            if (r.window && r.action) QMetaObject::invokeMethod(r.window, r.action, Qt::QueuedConnection);
            // A matching press is consumed even when its window is gone.
            return true;
        }
        return false;
    }
};

HotKeys& hotKeys()
{
    static HotKeys* h = new HotKeys;  // lives as long as the application's filter list may hold it
    return *h;
}

} // namespace

// Example: 0x0441 gives "Alt+A"; an undecodable value gives an empty string.
QString HotKeyText(int hotKey)
{
    KeyInfo k;
    if (!decode(hotKey, &k)) return {};
    return QKeySequence(QKeyCombination(k.modifiers, k.key)).toString(QKeySequence::PortableText);
}

HotKeyKind SetWindowHotKey(QWidget* window, int hotKey, std::function<void()> action)
{
    if (!window) return HotKeyKind::None;
    HotKeys& hk = hotKeys();
    // The old registration goes first, so a value of 0 or one that cannot be decoded just clears
    // the hot key.
    hk.remove(window);
    KeyInfo k;
    if (hotKey == 0 || !decode(hotKey, &k)) return HotKeyKind::None;

    Registration r;
    r.window = window;
    r.key = window;
    r.action = std::move(action);
    r.xMods = k.xMods;

    // With no connection, either off X11 or in test mode, the registration stays None and falls to
    // the shortcut.
    xcb_connection_t* c = TestMode() ? nullptr : xConnection();
    if (TestMode()) RecordEffect(QStringLiteral("hotkey grab ") + HotKeyText(hotKey));
    if (c) {
        r.keycode = keycodeOf(c, k.keysym);
        if (grab(c, r)) {
            r.kind = HotKeyKind::X11Grab;
            if (!hk.installed) {
                qApp->installNativeEventFilter(&hk);
                hk.installed = true;
            }
        }
    }
    if (r.kind == HotKeyKind::None) {
        auto* sc = new QShortcut(QKeySequence(QKeyCombination(k.modifiers, k.key)), window);
        sc->setContext(Qt::ApplicationShortcut);
        // The lambda holds its own copy of the action, since the registration itself is copied
        // into the list.
        const std::function<void()> run = r.action;
        QObject::connect(sc, &QShortcut::activated, window, [run] {
            if (run) run();
        });
        r.shortcut = sc;
        r.kind = HotKeyKind::ApplicationShortcut;
    }
    // The hot key goes with its window (one watch per window).
    static const char* const kWatched = "quorvellaHotKeyWatched";
    // The property makes the destroyed connection be made once per window, however often its hot
    // key changes.
    if (!window->property(kWatched).toBool()) {
        window->setProperty(kWatched, true);
        QObject::connect(window, &QObject::destroyed, qApp, [window] { hotKeys().remove(window); });
    }
    hk.list << r;
    return r.kind;
}

HotKeyKind WindowHotKeyKind(const QWidget* window)
{
    const Registration* r = hotKeys().find(window);
    return r ? r->kind : HotKeyKind::None;
}

} // namespace platform
