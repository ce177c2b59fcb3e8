// The area of a player control that shows the clip's pictures. On X11 the
// engine draws into a window inside this widget's own window; elsewhere the engine renders
// frames in software and the widget paints them. Full screen moves the
// widget (and with it the engine's drawing) into a full-screen window of its
// own and back.
#pragma once

#include "players/mpvengine.h"

#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <optional>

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
    // Full screen was left by the user (Esc, or the full-screen window was
    // closed), after the control's own window has seen the Esc.
    void fullScreenLeftByUser();

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool event(QEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    // Embedded: the X window the engine draws into (see the .cpp).
    void createEngineWindow();
    void destroyEngineWindow();
    void escapeFullScreen();
    void showFullWindow();

    QPointer<MpvEngine> engine_;
    QWidget* fullWindow_ = nullptr;
    QPointer<QWidget> homeParent_;
    QPointer<QWidget> homeWindow_;  // the control's own window, while in full screen
    QRect homeGeometry_;
    uint32_t engineWindow_ = 0;  // X window id, 0 when there is none
    WId engineParent_ = 0;       // the native window it was made in
};

// What `where` shows of the engine's pictures now: painted by the widget
// itself when the engine renders in software, else copied from the screen
// where the engine draws into it. Nothing when the widget is on no screen.
std::optional<QPixmap> GrabShownPicture(QWidget* where, const MpvEngine& engine);

} // namespace players
