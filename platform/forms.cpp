#include "platform/forms.h"
#include "platform/accessibility.h"
#include "platform/exitrequest.h"
#include "platform/vb.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QEventLoop>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QWindow>
#include <QEvent>
#include <QGuiApplication>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <xcb/xcb.h>

namespace platform {

namespace {

// Keeps where the last mouse button went down, as the event itself says: a
// handler that runs late (a busy event loop) finds the pointer moved on.
class PressRecorder : public QObject {
public:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick)
            lastPress = static_cast<QMouseEvent*>(e)->globalPosition().toPoint();
        return false;
    }
    std::optional<QPoint> lastPress;
};

PressRecorder* pressRecorder()
{
    static QPointer<PressRecorder> r;
    if (!r && qApp) {
        r = new PressRecorder;
        r->setParent(qApp);
        qApp->installEventFilter(r);
    }
    return r;
}

} // namespace

QPoint LastMousePressPosition()
{
    const PressRecorder* r = pressRecorder();
    return r && r->lastPress ? *r->lastPress : QCursor::pos();
}

VbForm::VbForm(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    pressRecorder();
    InstallAccessibility();
}

VbForm::~VbForm()
{
    if (modalLoop_) modalLoop_->quit();
    if (forget_) forget_();
}

int VbForm::Left() const
{
    const int px = geometry().x();
    return px == leftPx_ ? leftTw_ : vb::PixelsToTwips(frameGeometry().x());
}

int VbForm::Top() const
{
    const int px = geometry().y();
    return px == topPx_ ? topTw_ : vb::PixelsToTwips(frameGeometry().y());
}
int VbForm::Width() const { return vb::PixelsToTwips(width()) + frameWidthTw_; }
int VbForm::Height() const { return vb::PixelsToTwips(height()) + frameHeightTw_; }
void VbForm::setLeft(int tw)
{
    move(vb::TwipsToPixels(tw), frameGeometry().y());
    leftTw_ = tw;
    leftPx_ = geometry().x();
}

void VbForm::setTop(int tw)
{
    move(frameGeometry().x(), vb::TwipsToPixels(tw));
    topTw_ = tw;
    topPx_ = geometry().y();
}
// A window whose sizes count a frame can be asked for no inside at all.
void VbForm::setWidth(int tw) { resize(std::max(frameWidthTw_ > 0 ? 0 : 1, vb::TwipsToPixels(tw - frameWidthTw_)), height()); }
void VbForm::setHeight(int tw) { resize(width(), std::max(frameHeightTw_ > 0 ? 0 : 1, vb::TwipsToPixels(tw - frameHeightTw_))); }

void VbForm::setFrameAllowance(int widthTw, int heightTw)
{
    frameWidthTw_ = widthTw;
    frameHeightTw_ = heightTw;
}
int VbForm::ScaleWidth() const { return vb::PixelsToTwips(contentsRect().width()); }
int VbForm::ScaleHeight() const { return vb::PixelsToTwips(contentsRect().height()); }

void VbForm::Move(int left, int top, int w, int h)
{
    if (w >= 0 || h >= 0)
        resize(w >= 0 ? std::max(1, vb::TwipsToPixels(w - frameWidthTw_)) : width(),
               h >= 0 ? std::max(1, vb::TwipsToPixels(h - frameHeightTw_)) : height());
    move(vb::TwipsToPixels(left), vb::TwipsToPixels(top));
    leftTw_ = left;
    leftPx_ = geometry().x();
    topTw_ = top;
    topPx_ = geometry().y();
}

int VbForm::WindowState() const
{
    if (windowState() & Qt::WindowMinimized) return 1;
    if (windowState() & Qt::WindowMaximized) return 2;
    return 0;
}

void VbForm::setWindowStateVb(int s)
{
    Qt::WindowStates st = windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
    if (s == 1) st |= Qt::WindowMinimized;
    if (s == 2) st |= Qt::WindowMaximized;
    setWindowState(st);
}

void VbForm::runLoad()
{
    if (loaded_) return;
    loaded_ = true;
    Form_Load();
}

void VbForm::Show(bool modal)
{
    if (unloaded_) return;
    show();
    raise();
    if (!modal || modalLoop_) return;
    setWindowModality(Qt::ApplicationModal);
    QPointer<VbForm> self(this);
    QEventLoop loop;
    modalLoop_ = &loop;
    // The program's end leaves every modal window.
    const QMetaObject::Connection leave = connect(&ExitSignals(), &ExitSignal::requested, &loop, &QEventLoop::quit);
    if (!ExitRequested()) loop.exec();
    disconnect(leave);
    if (self) {
        modalLoop_ = nullptr;
        setWindowModality(Qt::NonModal);
    }
}

void VbForm::hideEvent(QHideEvent* e)
{
    QWidget::hideEvent(e);
    if (modalLoop_ && !isVisible()) modalLoop_->quit();
}

bool VbForm::Unload(int mode)
{
    if (unloaded_) return true;
    if (unloading_) return false;  // an unload is already in progress
    unloading_ = true;
    int cancel = 0;
    Form_QueryUnload(cancel, mode);
    if (cancel == 0) Form_Unload(cancel);
    unloading_ = false;
    if (cancel != 0) return false;
    unloaded_ = true;
    if (forget_) forget_();
    hide();
    if (modalLoop_) modalLoop_->quit();
    emit unloaded();
    if (holds_ > 0) deletePending_ = true;
    else deleteLater();
    return true;
}

VbForm::Hold::~Hold()
{
    if (f_ && --f_->holds_ == 0 && f_->deletePending_) {
        f_->deletePending_ = false;
        f_->deleteLater();
    }
}

void VbForm::closeEvent(QCloseEvent* e)
{
    if (unloaded_) { e->accept(); return; }
    if (Unload(vbFormControlMenu)) e->accept();
    else e->ignore();
}

namespace {

// Runs a call once the watched window is next exposed on the screen.
class WhenExposed : public QObject {
public:
    WhenExposed(QWindow* w, std::function<void()> f) : QObject(w), f_(std::move(f)) { w->installEventFilter(this); }
    bool eventFilter(QObject* o, QEvent* e) override
    {
        auto* w = static_cast<QWindow*>(o);
        if (e->type() == QEvent::Expose && w->isExposed()) {
            w->removeEventFilter(this);
            // After the toolkit has handled the exposure.
            QMetaObject::invokeMethod(w, std::move(f_), Qt::QueuedConnection);
            deleteLater();
        }
        return false;
    }
private:
    std::function<void()> f_;
};

xcb_atom_t atomOf(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(r);
    return a;
}

// Asks the window manager to keep a mapped top-level window above the
// others, or no longer (the window-manager protocol's state message).
void askStaysOnTop(WId window, bool on)
{
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c) return;
    xcb_client_message_event_t ev{};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = xcb_window_t(window);
    ev.type = atomOf(c, "_NET_WM_STATE");
    ev.data.data32[0] = on ? 1 : 0;  // add or remove
    ev.data.data32[1] = atomOf(c, "_NET_WM_STATE_ABOVE");
    ev.data.data32[2] = atomOf(c, "_NET_WM_STATE_STAYS_ON_TOP");
    ev.data.data32[3] = 1;  // from a normal application
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&ev));
    xcb_flush(c);
}

bool onX11() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

} // namespace

// The toolkit re-creates a window's native window the next time it is shown
// after its stays-on-top flag changed, and with it destroys every native
// window inside it (among them the one a player's engine draws into). So
// once the native window exists, the flag is only recorded on the widget,
// and on X11 the window manager is asked directly, now when the window is
// on the screen, else as soon as it is shown again.
void VbForm::setTopmost(bool on)
{
    Qt::WindowFlags f = windowFlags();
    f.setFlag(Qt::WindowStaysOnTopHint, on);
    if (!testAttribute(Qt::WA_WState_Created) || !windowHandle()) {
        if (f != windowFlags()) setWindowFlags(f);
        return;
    }
    if (!onX11()) {
        overrideWindowFlags(f);
        windowHandle()->setFlags(f);
        return;
    }
    if (f == windowFlags()) return;
    overrideWindowFlags(f);
    if (isVisible() && windowHandle()->isExposed()) askStaysOnTop(winId(), on);
    else syncTopmostWhenShown();
}

// Showing a window maps it with the state the toolkit knows of, which may be
// older than the one recorded here.
void VbForm::syncTopmostWhenShown()
{
    QWindow* w = windowHandle();
    if (!w || !onX11() || topmostPending_) return;
    if (!((w->flags() ^ windowFlags()) & Qt::WindowStaysOnTopHint)) return;
    topmostPending_ = true;
    QPointer<VbForm> self(this);
    new WhenExposed(w, [self] {
        if (!self) return;
        self->topmostPending_ = false;
        if (self->isVisible()) askStaysOnTop(self->winId(), self->windowFlags() & Qt::WindowStaysOnTopHint);
    });
}

void VbForm::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    syncTopmostWhenShown();
    // Once the window is laid out, its inputs take their caption labels' names.
    QMetaObject::invokeMethod(this, [self = QPointer<VbForm>(this)] {
        if (self) LinkCaptionLabels(self);
    }, Qt::QueuedConnection);
}

} // namespace platform
