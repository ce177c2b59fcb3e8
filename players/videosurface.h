// The area of a player control that shows the clip's pictures. On X11 the
// engine draws into this widget's own window; elsewhere the engine renders
// frames in software and the widget paints them. Full screen moves the
// widget (and with it the engine's drawing) into a full-screen window of its
// own and back.
#pragma once

#include "players/mpvengine.h"

#include <QPointer>
#include <QRect>
#include <QWidget>

namespace players {

class VideoSurface : public QWidget {
    Q_OBJECT
public:
    VideoSurface(MpvEngine* engine, QWidget* parent);
    ~VideoSurface() override;

    void setFullScreen(bool on);
    bool isFullScreen() const { return fullWindow_ != nullptr; }

signals:
    // Mouse events over the picture (buttons and shift as 1/2/4 codes).
    void mousePressed(int button, int shift, double x, double y);
    void mouseReleased(int button, int shift, double x, double y);
    void doubleClicked(int button, int shift, double x, double y);
    // Full screen was left by the user (Esc).
    void fullScreenLeftByUser();

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool event(QEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    // Embedded: maps the engine's own window inside this one when the engine
    // left it unmapped (see the .cpp).
    void mapEngineWindows();
    void checkEngineWindowsSoon();

    QPointer<MpvEngine> engine_;
    QWidget* fullWindow_ = nullptr;
    QPointer<QWidget> homeParent_;
    QRect homeGeometry_;
};

} // namespace players
