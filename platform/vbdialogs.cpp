#include "platform/vbdialogs.h"
#include "platform/effects.h"
#include "platform/settings.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>

namespace platform {

namespace {
MsgBoxHandler& msgHandler()
{
    static MsgBoxHandler h;
    return h;
}
FileDialogHandler& fileHandler()
{
    static FileDialogHandler h;
    return h;
}

int defaultAnswer(int style)
{
    const bool second = (style & vbDefaultButton2) != 0;
    switch (style & 7) {
    case vbOKCancel: return second ? vbCancel : vbOK;
    case vbAbortRetryIgnore: return second ? vbRetry : vbAbort;
    case vbYesNoCancel:
    case vbYesNo: return second ? vbNo : vbYes;
    case vbRetryCancel: return second ? vbCancel : vbRetry;
    default: return vbOK;
    }
}

QWidget* shownWindow(QWidget* w) { return w && w->window()->isVisible() ? w->window() : nullptr; }

} // namespace

QWidget* MsgBoxOwner()
{
    if (QWidget* w = shownWindow(QApplication::activeModalWidget())) return w;
    return shownWindow(QApplication::activeWindow());
}

void SetMsgBoxHandler(MsgBoxHandler h) { msgHandler() = std::move(h); }
void SetFileDialogHandler(FileDialogHandler h) { fileHandler() = std::move(h); }

int MsgBox(const QString& prompt, int style, const QString& title)
{
    const QString t = title.isEmpty() ? ProgramTitle() : title;
    if (msgHandler()) return msgHandler()(prompt, style, t);
    if (TestMode() || !qobject_cast<QApplication*>(QCoreApplication::instance())) {
        RecordEffect(QStringLiteral("msgbox: ") + prompt);
        return defaultAnswer(style);
    }

    // Made for the window in front and deleted with it, should that go first.
    auto* box = new QMessageBox(MsgBoxOwner());
    box->setWindowTitle(t);
    box->setText(prompt);
    box->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    switch (style & 0x70) {
    case vbCritical: box->setIcon(QMessageBox::Critical); break;
    case vbQuestion: box->setIcon(QMessageBox::Question); break;
    case vbExclamation: box->setIcon(QMessageBox::Warning); break;
    case vbInformation: box->setIcon(QMessageBox::Information); break;
    default: break;
    }
    struct B { QMessageBox::StandardButton qt; int vb; };
    QList<B> buttons;
    switch (style & 7) {
    case vbOKCancel: buttons = {{QMessageBox::Ok, vbOK}, {QMessageBox::Cancel, vbCancel}}; break;
    case vbAbortRetryIgnore:
        buttons = {{QMessageBox::Abort, vbAbort}, {QMessageBox::Retry, vbRetry}, {QMessageBox::Ignore, vbIgnore}};
        break;
    case vbYesNoCancel:
        buttons = {{QMessageBox::Yes, vbYes}, {QMessageBox::No, vbNo}, {QMessageBox::Cancel, vbCancel}};
        break;
    case vbYesNo: buttons = {{QMessageBox::Yes, vbYes}, {QMessageBox::No, vbNo}}; break;
    case vbRetryCancel: buttons = {{QMessageBox::Retry, vbRetry}, {QMessageBox::Cancel, vbCancel}}; break;
    default: buttons = {{QMessageBox::Ok, vbOK}}; break;
    }
    QMessageBox::StandardButtons set;
    for (const B& b : buttons) set |= b.qt;
    box->setStandardButtons(set);
    const int def = defaultAnswer(style);
    for (const B& b : buttons)
        if (b.vb == def) box->setDefaultButton(b.qt);
    QPointer<QMessageBox> alive(box);
    const int result = box->exec();
    delete alive.data();
    for (const B& b : buttons)
        if (b.qt == result) return b.vb;
    // Closed with the window's close button: the escape answer.
    const int last = buttons.last().vb;
    return (style & 7) == vbYesNo ? vbNo : last;
}

VbCommonDialog::VbCommonDialog(const QString& name, QObject* parent) : QObject(parent) { setObjectName(name); }

void VbCommonDialog::ShowOpen() { show(false); }
void VbCommonDialog::ShowSave() { show(true); }

QString VbCommonDialog::QtFilter() const
{
    const QStringList parts = Filter.split(u'|');
    QStringList out;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts[i + 1].split(u';', Qt::SkipEmptyParts);
        for (QString& p : patterns) p = p.trimmed();
        out << QStringLiteral("%1 (%2)").arg(parts[i], patterns.join(u' '));
    }
    return out.join(QStringLiteral(";;"));
}

void VbCommonDialog::show(bool save)
{
    if (fileHandler()) {
        FileName = fileHandler()(*this, save);
        return;
    }
    if (TestMode() || !qobject_cast<QApplication*>(QCoreApplication::instance())) {
        RecordEffect(QStringLiteral("file dialog: ") + (save ? QStringLiteral("save ") : QStringLiteral("open ")) + Filter);
        FileName.clear();
        return;
    }
    // Made for its window, so it shows above it, and deleted with it should
    // that go first.
    QWidget* owner = OwnerWindow();
    auto* dlg = new QFileDialog(owner);
    if (owner && owner->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
        dlg->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    dlg->setWindowTitle(DialogTitle);
    dlg->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dlg->setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    const QString f = QtFilter();
    if (!f.isEmpty()) {
        dlg->setNameFilter(f);
        const QStringList filters = f.split(QStringLiteral(";;"));
        if (FilterIndex >= 1 && FilterIndex <= filters.size()) dlg->selectNameFilter(filters[FilterIndex - 1]);
    }
    if (!DefaultExt.isEmpty()) dlg->setDefaultSuffix(DefaultExt);
    QString dir = InitDir;
    const QFileInfo fi(FileName);
    if (dir.isEmpty() && !FileName.isEmpty() && fi.isAbsolute()) dir = fi.absolutePath();
    if (!dir.isEmpty()) dlg->setDirectory(dir);
    if (!FileName.isEmpty()) dlg->selectFile(fi.fileName());
    QPointer<QFileDialog> alive(dlg);
    const bool accepted = dlg->exec() == QDialog::Accepted && alive && !dlg->selectedFiles().isEmpty();
    FileName = accepted ? dlg->selectedFiles().first() : QString();
    delete alive.data();
}

QWidget* VbCommonDialog::OwnerWindow() const
{
    for (QObject* o = parent(); o; o = o->parent())
        if (o->isWidgetType()) {
            if (QWidget* w = shownWindow(static_cast<QWidget*>(o))) return w;
            break;
        }
    return MsgBoxOwner();
}

} // namespace platform
