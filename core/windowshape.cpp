/*
 * Moves borderless windows with the mouse and shapes the main window's skin frame. DragForm ends
 * any mouse grab and any earlier FormDrag, then asks the window system to move the top-level
 * window, and creates a FormDrag only when that move is refused. A FormDrag is an application-wide
 * event filter that follows the mouse from the last press and deletes itself when the left button
 * is up. LayoutSkinFrame places the frame controls for the current size before cutting the
 * outline, so the region always matches that size.
 */
#include "core/windowshape.h"
#include "platform/forms.h"
#include "platform/placetable.h"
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
            // A move without the left button (a missed release) or a destroyed window also ends
            // the drag.
            if (!window_ || !(me->buttons() & Qt::LeftButton)) {
                finish();
                return false;
            }
            window_->move(windowStart_ + (me->globalPosition().toPoint() - cursorStart_));
            // Consuming the move keeps the widgets under the cursor from seeing it while the
            // window follows.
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
        // Deleted later because finish runs inside the filter call; the QPointer from activeDrag
        // then reads null.
        deleteLater();
    }

    QPointer<QWidget> window_;
    QPoint cursorStart_;
    QPoint windowStart_;
    bool done_ = false;
};

QPointer<FormDrag>& activeDrag()
{
    // A QPointer clears itself when the drag deletes itself, so DragFormActive and the delete in
    // DragForm never touch a freed drag.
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
    // When the window system moves the window, no filter is made and DragFormActive stays false.
    if (QWindow* handle = top->windowHandle(); handle && handle->startSystemMove()) return;
    activeDrag() = new FormDrag(top);
}

bool DragFormActive() { return activeDrag() && !activeDrag()->done(); }

// ---------------------------------------------------------------- skin frame and outline

void PlaceSkinFrameControls(platform::VbForm* window)
{
    if (!window) return;
    // The corners keep to the window's edges; the title bar's middle and the
    // edges stretch between them.
    const int W = window->Width();
    const int H = window->Height();
    // Sizes are in twips: the title's middle starts after the 375-twip left corner and is W - 750
    // wide, so it ends where the right corner begins at W - 375.
    const platform::ControlPlace places[] = {
        {"lblTitle", 300, 150},
        {"imgTitleLeft", 0, 0},
        {"imgTitleRight", -375, 0},
        {"imgTitleMain", 375, 0, W - 750},
        {"imgWindowLeft", 0, 525, -1, H - 690},
        {"imgWindowRight", -375, 525, -1, H - 690},
        {"imgWindowBottomLeft", 0, -165},
        {"imgWindowBottomRight", -375, -165},
        {"imgWindowBottom", 285, -165, W - 630},
    };
    platform::PlaceControls(window, places);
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
    // The region is built in pixels from the current size, so it has to be rebuilt after every
    // resize.
    const int w = vb::TwipsToPixels(window->Width());
    const int h = vb::TwipsToPixels(window->Height());
    platform::SetWindowRgn(window, platform::CreateRoundRectRgn(6, 6, w - 4, h - 1, 5, 5), true);
}

} // namespace core
