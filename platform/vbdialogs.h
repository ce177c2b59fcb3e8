// Message boxes and the common file dialog.
//
// Both can be answered by a handler instead of a person (tests install one).
// Under the test environment without a handler, a message box is recorded as
// an outside effect and answered with its default button, and a file dialog
// is recorded and cancelled: a test never blocks on a window nobody sees.
#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QFileDialog;
class QWidget;

namespace platform {

// Buttons and icons of MsgBox (added together).
constexpr int vbOKOnly = 0;
constexpr int vbOKCancel = 1;
constexpr int vbAbortRetryIgnore = 2;
constexpr int vbYesNoCancel = 3;
constexpr int vbYesNo = 4;
constexpr int vbRetryCancel = 5;
constexpr int vbCritical = 16;
constexpr int vbQuestion = 32;
constexpr int vbExclamation = 48;
constexpr int vbInformation = 64;
constexpr int vbDefaultButton2 = 256;
// Answers.
constexpr int vbOK = 1;
constexpr int vbCancel = 2;
constexpr int vbAbort = 3;
constexpr int vbRetry = 4;
constexpr int vbIgnore = 5;
constexpr int vbYes = 6;
constexpr int vbNo = 7;

using MsgBoxHandler = std::function<int(const QString& prompt, int style, const QString& title)>;
// Installs (or with nullptr removes) the handler that answers message boxes.
void SetMsgBoxHandler(MsgBoxHandler h);

// Shows a modal message box and returns the button pressed. An empty title
// gives the program title. The box belongs to MsgBoxOwner().
int MsgBox(const QString& prompt, int style = vbOKOnly, const QString& title = QString());

// The window a message box shown now belongs to: the active window, or
// nullptr when the program has none. The box stays above it, also above a
// window that keeps itself on top of others.
QWidget* MsgBoxOwner();

class VbCommonDialog;
// Answers a file dialog: returns the chosen path, or "" for Cancel.
using FileDialogHandler = std::function<QString(const VbCommonDialog& dlg, bool save)>;
void SetFileDialogHandler(FileDialogHandler h);

// The common dialog control's open and save dialogs.
class VbCommonDialog : public QObject {
    Q_OBJECT
public:
    explicit VbCommonDialog(const QString& name, QObject* parent = nullptr);

    // "description|pattern[;pattern...]|description|pattern..."
    QString Filter;
    int FilterIndex = 1;
    QString FileName;
    QString DefaultExt;
    QString DialogTitle;
    QString InitDir;

    // Show the dialog; FileName holds the choice afterwards ("" after Cancel).
    void ShowOpen();
    void ShowSave();

    // The filter in the form the platform's dialogs take ("desc (*.a *.b);;...").
    // A description that names its patterns already ("vcd影碟文件(*.dat)",
    // "*.BMP") does not get them a second time.
    QString QtFilter() const;

    // The dialog ShowOpen (save false) or ShowSave shows, made for
    // OwnerWindow() with these settings; the caller runs and deletes it.
    // Every text of it is in the interface's language: its own words, file
    // types, sizes (as the program writes them elsewhere, "1.35MB") and
    // dates; its title is DialogTitle, else its own caption ("打开",
    // "另存为"). It opens with every column of its file list whole, the
    // types of the files its filter lets through too.
    QFileDialog* MakeFileDialog(bool save) const;

    // The window the dialog belongs to and stays above: the shown window it
    // was made for, else the active window (nullptr when there is neither).
    // Without an owner, a window that keeps itself on top would hide it.
    QWidget* OwnerWindow() const;

private:
    void show(bool save);
};

} // namespace platform
