// The message-hook control: watches chosen messages of another window
// before that window acts on them. Messages keep their classic numbers
// (platform/winmsg.h: 513 left button down, 515 left double-click, 516
// right button down ...); here they are the mouse events Qt delivers to the
// hooked widget. The system command (274) has no counterpart on a child
// widget and is never raised.
//
// An enabled message raises Message and is then held back from the hooked
// widget, unless the handler passes it on with InvokeWindowProc. Messages
// that are not enabled reach the widget untouched.
//
//   Msghook1->setHwndHook(pictureWidget);
//   Msghook1->setMessage(WM_RBUTTONDOWN, true);
//   connect(Msghook1, &VbMsghook::Message, this, &CFoo::Msghook1_Message);
#pragma once

#include "platform/winmsg.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

class QEvent;

namespace platform {

class VbMsghook : public QObject {
    Q_OBJECT
public:
    explicit VbMsghook(const QString& name, QObject* parent = nullptr);
    ~VbMsghook() override;

    // The hooked window; nullptr unhooks.
    QWidget* HwndHook() const { return hooked_.data(); }
    void setHwndHook(QWidget* w);

    // Whether message msg raises Message (and is held back).
    bool MessageEnabled(int msg) const { return enabled_.contains(msg); }
    void setMessage(int msg, bool on);

    // Hands a message to the hooked window. Called from the Message handler
    // for the message being handled, that message goes on to the window as
    // it came; any other mouse message is delivered to the window afresh.
    void InvokeWindowProc(int msg, qintptr wParam, qintptr lParam);

    // The message number, wParam and lParam of a Qt event (0 when the event
    // is not one of the messages above). lParam holds the client position:
    // x in the low word, y in the high word.
    static int MessageOf(const QEvent* e, qintptr* wParam = nullptr, qintptr* lParam = nullptr);

signals:
    void Message(int msg, qintptr wParam, qintptr lParam);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QPointer<QWidget> hooked_;
    QSet<int> enabled_;
    int handling_ = 0;       // the message whose Message event runs
    bool passedOn_ = false;  // the handler passed it on
    bool delivering_ = false;
};

} // namespace platform
