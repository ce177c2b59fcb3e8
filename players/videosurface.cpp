#include "players/videosurface.h"

#include "platform/vbcontrols.h"
#include "players/mpvengine.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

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
