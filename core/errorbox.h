// Failures that need a box. Every window shows them through ShowError, the
// one routine that decides how each kind of box looks (and the one place to
// change should every failure be logged, probed or spoken as well). Passing
// failures do not need a box: they go to the status line (statusline.h).
#pragma once

#include <QString>

class QWidget;

namespace core {

struct ErrorBox {
    enum class Kind {
        Message,        // a message box over the window in front; returns once it is closed
        MessageWindow,  // the program's own message window; returns once it is closed
        Notice,         // the program's own message window over the main window; returns at once
        Beside,         // a message box above `over`, which stays usable; returns at once
    };
    Kind kind = Kind::Message;
    int style = 0;            // Message, Beside: the buttons and icon, as MsgBox takes them
    QString title;            // Beside: "" gives the program title
    QWidget* over = nullptr;  // Beside: the window the box belongs to
    QString name;             // Beside: the box's object name

    static ErrorBox Message(int style = 0)
    {
        ErrorBox b;
        b.style = style;
        return b;
    }
    static ErrorBox InMessageWindow()
    {
        ErrorBox b;
        b.kind = Kind::MessageWindow;
        return b;
    }
    static ErrorBox NoticeOverMainWindow()
    {
        ErrorBox b;
        b.kind = Kind::Notice;
        return b;
    }
    static ErrorBox Beside(QWidget* over, const QString& title, const QString& name, int style)
    {
        ErrorBox b;
        b.kind = Kind::Beside;
        b.over = over;
        b.title = title;
        b.name = name;
        b.style = style;
        return b;
    }
};

void ShowError(const QString& text, const ErrorBox& box = ErrorBox::Message());

// The program's own message window (MsgBoxForm) lives on a higher floor; the
// main window hands it in. Until then its kinds show as a message box. It is
// the program's window, not the main window's, so it stays handed in when
// the main window unloads.
class MessageWindow {
public:
    virtual ~MessageWindow() = default;
    // Shows text and returns once the window is closed.
    virtual void showAndWait(const QString& text) = 0;
    // Shows text over the main window and returns at once.
    virtual void showOverMainWindow(const QString& text) = 0;
};

void SetMessageWindow(MessageWindow* window);

} // namespace core
