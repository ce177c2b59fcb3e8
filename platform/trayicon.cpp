/*
 * Emulates the notification-icon commands over QSystemTrayIcon. A static list maps each (window,
 * id) pair to the tray icon made for it. Shell_NotifyIcon looks the pair up, then adds, updates
 * through apply() or deletes the icon. apply rewires the icon's activated signal so that each
 * press is posted to the window as a WindowMessageEvent. Entries hold guarded pointers, and
 * prune() drops those whose window or icon has gone before every lookup and count.
 */
#include "platform/trayicon.h"

#include <QCoreApplication>
#include <QList>
#include <QSystemTrayIcon>

namespace platform {

namespace {

struct Entry {
    QPointer<QWidget> window;
    uint32_t id = 0;
    QPointer<QSystemTrayIcon> icon;
};

QList<Entry>& icons()
{
    static QList<Entry> list;
    return list;
}

void prune()
{
    icons().removeIf([](const Entry& e) { return e.window.isNull() || e.icon.isNull(); });
}

Entry* find(const QWidget* window, uint32_t id)
{
    prune();
    for (Entry& e : icons())
        if (e.window == window && e.id == id) return &e;
    return nullptr;
}

// Any other activation reason gives 0, which the connection in apply treats as nothing to post.
intptr_t mouseMessageOf(QSystemTrayIcon::ActivationReason reason)
{
    switch (reason) {
    case QSystemTrayIcon::Trigger: return WM_LBUTTONDOWN;
    case QSystemTrayIcon::Context: return WM_RBUTTONDOWN;
    case QSystemTrayIcon::DoubleClick: return WM_LBUTTONDBLCLK;
    case QSystemTrayIcon::MiddleClick: return WM_MBUTTONDOWN;
    default: return 0;
    }
}

QString tipText(const QString& tip)
{
    // The tip is cut at the first NUL, as a fixed-size C string would be; a tip without a NUL is
    // used whole.
    const qsizetype nul = tip.indexOf(QChar(0));
    return nul < 0 ? tip : tip.left(nul);
}

void apply(QSystemTrayIcon* icon, const NOTIFYICONDATA& d)
{
    if (d.uFlags & NIF_ICON) icon->setIcon(d.hIcon);
    if (d.uFlags & NIF_TIP) icon->setToolTip(tipText(d.szTip));
    // Drops the previous callback first, so a modify without NIF_MESSAGE leaves the icon reporting
    // nothing, and a modify with it never posts twice for one press.
    QObject::disconnect(icon, &QSystemTrayIcon::activated, nullptr, nullptr);
    if (d.uFlags & NIF_MESSAGE) {
        const QPointer<QWidget> window = d.hWnd;
        const uint32_t id = d.uID;
        const uint32_t message = d.uCallbackMessage;
        // Captures copies of the record's fields, not the record, so later changes to the caller's
        // record do not alter what a press posts.
        QObject::connect(icon, &QSystemTrayIcon::activated, icon, [window, id, message](auto reason) {
            const intptr_t mouse = mouseMessageOf(reason);
            if (window && mouse != 0)
                QCoreApplication::postEvent(window, new WindowMessageEvent(message, id, mouse));
        });
    }
}

} // namespace

WindowMessageEvent::WindowMessageEvent(uint32_t m, uintptr_t w, intptr_t l)
    : QEvent(eventType()), message(m), wParam(w), lParam(l)
{
}

QEvent::Type WindowMessageEvent::eventType()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

bool Shell_NotifyIcon(uint32_t message, const NOTIFYICONDATA& data)
{
    if (!data.hWnd) return false;
    Entry* e = find(data.hWnd, data.uID);
    switch (message) {
    case NIM_ADD: {
        if (e) return false;
        // The icon belongs to its window and goes with it.
        auto* icon = new QSystemTrayIcon(data.hWnd);
        apply(icon, data);
        icon->show();
        icons() << Entry{data.hWnd, data.uID, icon};
        return SystemTrayAvailable();
    }
    case NIM_MODIFY:
        if (!e) return false;
        apply(e->icon, data);
        return true;
    case NIM_DELETE:
        if (!e) return false;
        e->icon->hide();
        delete e->icon.data();
        // Deleting the icon nulls its guarded pointer, so prune drops the entry; e must not be
        // used after this.
        prune();
        return true;
    default: return false;
    }
}

QSystemTrayIcon* NotifyIconOf(const QWidget* window, uint32_t id)
{
    Entry* e = find(window, id);
    return e ? e->icon.data() : nullptr;
}

int NotifyIconCount()
{
    prune();
    return static_cast<int>(icons().size());
}

bool SystemTrayAvailable() { return QSystemTrayIcon::isSystemTrayAvailable(); }

} // namespace platform
