#include "players/videosurface.h"

#include "platform/vbcontrols.h"
#include "players/mpvengine.h"

#include <QGuiApplication>
#include <QTimer>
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
        // A native window of its own for the engine to draw into; the
        // windows above it stay as they are.
        setAttribute(Qt::WA_DontCreateNativeAncestors);
        setAttribute(Qt::WA_NativeWindow);
        engine_->setVideoWindow(static_cast<quint64>(winId()));
        connect(engine_, &MpvEngine::note, this, [this](const EngineNote& n) {
            if (n.kind == EngineNote::Opened) checkEngineWindowsSoon();
        });
    } else {
        connect(engine_, &MpvEngine::frameUpdated, this, qOverload<>(&QWidget::update));
    }
}

VideoSurface::~VideoSurface()
{
    if (fullWindow_) {
        fullWindow_->removeEventFilter(this);
        setParent(homeParent_.data());
        delete fullWindow_;
    }
}

bool VideoSurface::event(QEvent* e)
{
    if (e->type() == QEvent::WinIdChange && engine_ && engine_->videoMode() == MpvEngine::VideoMode::Embedded)
        engine_->setVideoWindow(static_cast<quint64>(winId()));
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
    if (engine_ && engine_->videoMode() == MpvEngine::VideoMode::Software) engine_->setRenderSize(size() * devicePixelRatio());
}

void VideoSurface::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    checkEngineWindowsSoon();
}

void VideoSurface::checkEngineWindowsSoon()
{
    if (!engine_ || engine_->videoMode() != MpvEngine::VideoMode::Embedded) return;
    // The engine sets up its window a moment after the clip opens.
    for (int ms : {150, 600}) QTimer::singleShot(ms, this, &VideoSurface::mapEngineWindows);
}

// The engine creates its own window inside this one and maps it itself. When
// it set its picture up while this window was not on the screen yet (a
// player window that stays hidden until it knows the clip has a picture), it
// can miss mapping it: the picture is drawn but never seen. Once this window
// is on the screen, an engine window still unmapped is mapped here.
void VideoSurface::mapEngineWindows()
{
    if (!isVisible() || QGuiApplication::platformName() != QLatin1String("xcb")) return;
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c) return;
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, static_cast<xcb_window_t>(winId())), nullptr);
    if (!tree) return;
    const xcb_window_t* kids = xcb_query_tree_children(tree);
    const int n = xcb_query_tree_children_length(tree);
    bool mapped = false;
    for (int i = 0; i < n; ++i) {
        xcb_get_window_attributes_reply_t* a =
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, kids[i]), nullptr);
        if (a && a->map_state == XCB_MAP_STATE_UNMAPPED) {
            xcb_map_window(c, kids[i]);
            mapped = true;
        }
        free(a);
    }
    free(tree);
    if (mapped) xcb_flush(c);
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
        setFullScreen(false);
        emit fullScreenLeftByUser();
        return;
    }
    QWidget::keyPressEvent(e);
}

bool VideoSurface::eventFilter(QObject* o, QEvent* e)
{
    if (o == fullWindow_) {
        if (e->type() == QEvent::Resize) {
            setGeometry(fullWindow_->rect());
        } else if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
            setFullScreen(false);
            emit fullScreenLeftByUser();
            return true;
        } else if (e->type() == QEvent::Close) {
            // Closed by the window manager: come back instead of vanishing.
            e->ignore();
            setFullScreen(false);
            emit fullScreenLeftByUser();
            return true;
        }
    }
    return QWidget::eventFilter(o, e);
}

void VideoSurface::setFullScreen(bool on)
{
    if (on == isFullScreen()) return;
    if (on) {
        homeParent_ = parentWidget();
        homeGeometry_ = geometry();
        QScreen* screen = window()->screen();
        if (!screen) screen = QGuiApplication::primaryScreen();
        fullWindow_ = new QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        fullWindow_->setObjectName(QStringLiteral("FullScreenVideo"));
        QPalette p = fullWindow_->palette();
        p.setColor(QPalette::Window, Qt::black);
        fullWindow_->setPalette(p);
        fullWindow_->setAutoFillBackground(true);
        if (screen) fullWindow_->setGeometry(screen->geometry());
        fullWindow_->installEventFilter(this);
        setParent(fullWindow_);
        setGeometry(fullWindow_->rect());
        show();
        fullWindow_->showFullScreen();
        fullWindow_->activateWindow();
        setFocusPolicy(Qt::StrongFocus);
        setFocus();
    } else {
        QWidget* w = fullWindow_;
        fullWindow_ = nullptr;
        w->removeEventFilter(this);
        setFocusPolicy(Qt::NoFocus);
        setParent(homeParent_.data());
        setGeometry(homeGeometry_);
        show();
        w->hide();
        w->deleteLater();
    }
}

} // namespace players
