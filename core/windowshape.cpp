#include "core/windowshape.h"
#include "platform/forms.h"
#include "platform/regions.h"
#include "platform/vb.h"

#include <QCoreApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace core {

// ---------------------------------------------------------------- dragging

namespace {

// Moves the window with the mouse while the left button stays down; used
// where the window manager cannot move the window itself.
class FormDrag : public QObject {
public:
    explicit FormDrag(QWidget* window)
        : window_(window), cursorStart_(platform::LastMousePressPosition()), windowStart_(window->pos())
    {
        qApp->installEventFilter(this);
    }
    ~FormDrag() override { qApp->removeEventFilter(this); }
    bool done() const { return done_; }

    bool eventFilter(QObject*, QEvent* e) override
    {
        if (done_) return false;
        if (e->type() == QEvent::MouseMove) {
            const auto* me = static_cast<QMouseEvent*>(e);
            if (!window_ || !(me->buttons() & Qt::LeftButton)) {
                finish();
                return false;
            }
            window_->move(windowStart_ + (me->globalPosition().toPoint() - cursorStart_));
            return true;
        }
        if (e->type() == QEvent::MouseButtonRelease) {
            if (static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) finish();
        }
        return false;
    }

private:
    void finish()
    {
        done_ = true;
        qApp->removeEventFilter(this);
        deleteLater();
    }

    QPointer<QWidget> window_;
    QPoint cursorStart_;
    QPoint windowStart_;
    bool done_ = false;
};

QPointer<FormDrag>& activeDrag()
{
    static QPointer<FormDrag> d;
    return d;
}

} // namespace

void DragForm(QWidget* window)
{
    if (!window) return;
    if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
    delete activeDrag().data();
    QWidget* top = window->window();
    if (QWindow* handle = top->windowHandle(); handle && handle->startSystemMove()) return;
    activeDrag() = new FormDrag(top);
}

bool DragFormActive() { return activeDrag() && !activeDrag()->done(); }

// ---------------------------------------------------------------- skin frame and outline

void PlaceSkinFrameControls(platform::VbForm* window)
{
    if (!window) return;
    const int W = vb::TwipsToPixels(window->Width());
    const int H = vb::TwipsToPixels(window->Height());
    const auto control = [window](const char* name) { return window->findChild<QWidget*>(QString::fromLatin1(name)); };
    // Left, top, width, height; -1 keeps the control's own size.
    const struct { const char* name; int left, top, width, height; } places[] = {
        {"lblTitle", 20, 10, -1, -1},
        {"imgTitleLeft", 0, 0, -1, -1},
        {"imgTitleRight", W - 25, 0, -1, -1},
        {"imgTitleMain", 25, 0, W - 50, -1},
        {"imgWindowLeft", 0, 35, -1, H - 35 - 11},
        {"imgWindowRight", W - 25, 35, -1, H - 35 - 11},
        {"imgWindowBottomLeft", 0, H - 11, -1, -1},
        {"imgWindowBottomRight", W - 25, H - 11, -1, -1},
        {"imgWindowBottom", 19, H - 11, W - 42, -1},
    };
    for (const auto& p : places) {
        QWidget* c = control(p.name);
        if (!c) continue;
        const int w = p.width < 0 ? c->width() : std::max(0, p.width);
        const int h = p.height < 0 ? c->height() : std::max(0, p.height);
        c->setGeometry(p.left, p.top, w, h);
    }
}

void LayoutSkinFrame(platform::VbForm* window)
{
    if (!window) return;
    PlaceSkinFrameControls(window);
    RoundCorners(window);
}

void RoundCorners(platform::VbForm* window)
{
    if (!window) return;
    const int w = vb::TwipsToPixels(window->Width());
    const int h = vb::TwipsToPixels(window->Height());
    platform::SetWindowRgn(window, platform::CreateRoundRectRgn(6, 6, w - 4, h - 1, 5, 5), true);
}

} // namespace core
