#include "players/videosurface.h"

#include "platform/vbcontrols.h"
#include "players/mpvengine.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <cstdlib>
#include <xcb/xcb.h>

namespace players {

VideoSurface::VideoSurface(MpvEngine* engine, QWidget* parent) : QWidget(parent), engine_(engine)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::black);
    setPalette(p);
    if (engine_->videoMode() == MpvEngine::VideoMode::Embedded) {
        // A native window of its own, and in it the window the engine draws
        // into (see createEngineWindow); the windows above stay as they are.
        setAttribute(Qt::WA_DontCreateNativeAncestors);
        setAttribute(Qt::WA_NativeWindow);
        createEngineWindow();
    } else {
        connect(engine_, &MpvEngine::frameUpdated, this, qOverload<>(&QWidget::update));
    }
}

namespace {

xcb_connection_t* xConnection()
{
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

} // namespace

// The engine makes a window of its own inside the window it is given and
// maps it, except when it sees the window it was given being mapped while
// it sets its own up: it takes that for its own window's mapping and leaves
// its window unmapped, and the picture never shows. This widget's native
// window is mapped and unmapped by the toolkit whenever the player window
// shows or hides, and again when it moves into and out of full screen. So
// the engine gets a plain window inside it, made and mapped here once, that
// follows this widget's size and is never unmapped or moved to another
// parent: nothing the windows around it do reaches the engine as a
// mapping. It takes no input: the mouse reaches this widget through it.
void VideoSurface::createEngineWindow()
{
    xcb_connection_t* c = xConnection();
    if (!c || !engine_) return;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    engineWindow_ = xcb_generate_id(c);
    engineParent_ = winId();
    const uint32_t values[] = {screen->black_pixel};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, engineWindow_, static_cast<xcb_window_t>(winId()), 0, 0,
                      uint16_t(std::max(1, width())), uint16_t(std::max(1, height())), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL, values);
    xcb_map_window(c, engineWindow_);
    xcb_flush(c);
    engine_->setVideoWindow(engineWindow_);
}

void VideoSurface::destroyEngineWindow()
{
    xcb_connection_t* c = xConnection();
    if (!c || !engineWindow_) return;
    xcb_destroy_window(c, engineWindow_);
    xcb_flush(c);
    engineWindow_ = 0;
}

VideoSurface::~VideoSurface()
{
    // In full screen this widget lives in the full-screen window, which goes
    // after it (it is this widget's parent while this destructor runs).
    if (QWidget* w = fullWindow_) {
        fullWindow_ = nullptr;
        w->removeEventFilter(this);
        w->hide();
        w->deleteLater();
    }
    if (homeWindow_) homeWindow_->removeEventFilter(this);
    // The engine has let go of it: the control deletes its engine first.
    destroyEngineWindow();
}

bool VideoSurface::event(QEvent* e)
{
    // A new native window (the old one went, and the engine's window with
    // it): the next picture output starts in a new window inside the new one.
    // (The toolkit also reports a move to another parent this way, with the
    // same window.)
    if (e->type() == QEvent::WinIdChange && engineWindow_ && winId() != engineParent_) createEngineWindow();
    return QWidget::event(e);
}

void VideoSurface::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QImage f = engine_ && engine_->videoMode() == MpvEngine::VideoMode::Software ? engine_->frame() : QImage();
    if (f.isNull()) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    if (f.size() == size()) {
        painter.drawImage(0, 0, f);
    } else {
        painter.fillRect(rect(), Qt::black);
        painter.drawImage(rect(), f);
    }
}

void VideoSurface::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    if (engineWindow_) {
        if (xcb_connection_t* c = xConnection()) {
            const uint32_t size[] = {uint32_t(std::max(1, width())), uint32_t(std::max(1, height()))};
            xcb_configure_window(c, engineWindow_, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
            xcb_flush(c);
        }
    }
    if (engine_ && engine_->videoMode() == MpvEngine::VideoMode::Software) engine_->setRenderSize(size() * devicePixelRatio());
}

void VideoSurface::mousePressEvent(QMouseEvent* e)
{
    emit mousePressed(platform::VbButtonOf(e->button()), platform::VbShiftOf(e->modifiers()), e->position().x(),
                      e->position().y());
}

void VideoSurface::mouseReleaseEvent(QMouseEvent* e)
{
    emit mouseReleased(platform::VbButtonOf(e->button()), platform::VbShiftOf(e->modifiers()), e->position().x(),
                       e->position().y());
}

void VideoSurface::mouseDoubleClickEvent(QMouseEvent* e)
{
    emit doubleClicked(platform::VbButtonOf(e->button()), platform::VbShiftOf(e->modifiers()), e->position().x(),
                       e->position().y());
}

void VideoSurface::keyPressEvent(QKeyEvent* e)
{
    if (fullWindow_ && e->key() == Qt::Key_Escape) {
        escapeFullScreen();
        return;
    }
    QWidget::keyPressEvent(e);
}

// Esc in the full-screen picture is Esc in the control's own window, which
// may have a command of its own for it; full screen ends either way.
void VideoSurface::escapeFullScreen()
{
    const QPointer<VideoSurface> self(this);
    if (QWidget* home = homeParent_ ? homeParent_->window() : nullptr) {
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(home, &esc);
    }
    if (!self || !fullWindow_) return;
    setFullScreen(false);
    emit fullScreenLeftByUser();
}

bool VideoSurface::eventFilter(QObject* o, QEvent* e)
{
    if (o == fullWindow_) {
        if (e->type() == QEvent::Resize) {
            setGeometry(fullWindow_->rect());
        } else if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
            escapeFullScreen();
            return true;
        } else if (e->type() == QEvent::Close) {
            // Closed by the window manager: come back instead of vanishing.
            e->ignore();
            escapeFullScreen();
            return true;
        }
    } else if (o == homeWindow_ && fullWindow_ && !e->spontaneous()) {
        // The full-screen picture shows while the control's window is shown
        // (a window that hides for a sound-only clip hides it too).
        if (e->type() == QEvent::Show) showFullWindow();
        else if (e->type() == QEvent::Hide) fullWindow_->hide();
    }
    return QWidget::eventFilter(o, e);
}

void VideoSurface::showFullWindow()
{
    if (!fullWindow_ || fullWindow_->isVisible()) return;
    fullWindow_->showFullScreen();
    fullWindow_->activateWindow();
    setFocus();
}

void VideoSurface::setFullScreen(bool on)
{
    if (on == isFullScreen()) return;
    if (on) {
        homeParent_ = parentWidget();
        homeGeometry_ = geometry();
        homeWindow_ = window();
        homeWindow_->installEventFilter(this);
        QScreen* screen = window()->screen();
        if (!screen) screen = QGuiApplication::primaryScreen();
        fullWindow_ = new QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        fullWindow_->setObjectName(QStringLiteral("FullScreenVideo"));
        fullWindow_->setWindowTitle(homeWindow_->windowTitle());
        QPalette p = fullWindow_->palette();
        p.setColor(QPalette::Window, Qt::black);
        fullWindow_->setPalette(p);
        fullWindow_->setAutoFillBackground(true);
        if (screen) fullWindow_->setGeometry(screen->geometry());
        fullWindow_->installEventFilter(this);
        // The native window moves into the full-screen window as it is: the
        // engine keeps drawing into the same window.
        setParent(fullWindow_);
        setGeometry(fullWindow_->rect());
        setFocusPolicy(Qt::StrongFocus);
        show();
        if (homeWindow_->isVisible()) showFullWindow();
    } else {
        QWidget* w = fullWindow_;
        fullWindow_ = nullptr;
        w->removeEventFilter(this);
        if (homeWindow_) homeWindow_->removeEventFilter(this);
        homeWindow_ = nullptr;
        setFocusPolicy(Qt::NoFocus);
        setParent(homeParent_.data());
        setGeometry(homeGeometry_);
        show();
        w->hide();
        w->deleteLater();
    }
}

std::optional<QPixmap> GrabShownPicture(QWidget* where, const MpvEngine& engine)
{
    if (engine.videoMode() == MpvEngine::VideoMode::Software) return where->grab();
    QScreen* screen = where->screen() ? where->screen() : QGuiApplication::primaryScreen();
    if (!screen) return std::nullopt;
    const QPoint at = where->mapToGlobal(QPoint(0, 0)) - screen->geometry().topLeft();
    return screen->grabWindow(0, at.x(), at.y(), where->width(), where->height());
}

} // namespace players
