#include "core/errorbox.h"
#include "core/handedin.h"
#include "platform/settings.h"
#include "platform/vbdialogs.h"

#include <QMessageBox>

namespace core {

namespace {

// Until the program's message window is handed in, its kinds show as a message box.
class MessageBoxes final : public MessageWindow {
public:
    void showAndWait(const QString& text) override { platform::MsgBox(text); }
    void showOverMainWindow(const QString& text) override { platform::MsgBox(text); }
};

HandedIn<MessageWindow, MessageBoxes> g_window;

QMessageBox::Icon iconOf(int style)
{
    switch (style & 0x70) {
    case platform::vbCritical: return QMessageBox::Critical;
    case platform::vbQuestion: return QMessageBox::Question;
    case platform::vbExclamation: return QMessageBox::Warning;
    case platform::vbInformation: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

// A box that belongs to `over` and keeps above it (the window may keep
// itself on top of others); it goes when closed.
void showBeside(const QString& text, const ErrorBox& box)
{
    const QString title = box.title.isEmpty() ? platform::ProgramTitle() : box.title;
    auto* b = new QMessageBox(iconOf(box.style), title, text, QMessageBox::Ok, box.over);
    b->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    b->setObjectName(box.name);
    b->setAttribute(Qt::WA_DeleteOnClose);
    b->setModal(false);
    b->show();
}

} // namespace

void ShowError(const QString& text, const ErrorBox& box)
{
    switch (box.kind) {
    case ErrorBox::Kind::Message: platform::MsgBox(text, box.style); return;
    case ErrorBox::Kind::Beside: showBeside(text, box); return;
    case ErrorBox::Kind::MessageWindow: g_window.get().showAndWait(text); return;
    case ErrorBox::Kind::Notice: g_window.get().showOverMainWindow(text); return;
    }
}

void SetMessageWindow(MessageWindow* window) { g_window.set(window); }

} // namespace core
