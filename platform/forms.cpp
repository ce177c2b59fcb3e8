#include "platform/forms.h"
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
#include <optional>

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
int VbForm::Width() const { return vb::PixelsToTwips(width()); }
int VbForm::Height() const { return vb::PixelsToTwips(height()); }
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
void VbForm::setWidth(int tw) { resize(std::max(1, vb::TwipsToPixels(tw)), height()); }
void VbForm::setHeight(int tw) { resize(width(), std::max(1, vb::TwipsToPixels(tw))); }
int VbForm::ScaleWidth() const { return vb::PixelsToTwips(contentsRect().width()); }
int VbForm::ScaleHeight() const { return vb::PixelsToTwips(contentsRect().height()); }

void VbForm::Move(int left, int top, int w, int h)
{
    if (w >= 0 || h >= 0)
        resize(w >= 0 ? std::max(1, vb::TwipsToPixels(w)) : width(), h >= 0 ? std::max(1, vb::TwipsToPixels(h)) : height());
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

void VbForm::setTopmost(bool on)
{
    const bool vis = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, on);
    if (vis) show();
}

} // namespace platform
