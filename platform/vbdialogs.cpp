#include "platform/vbdialogs.h"
#include "platform/effects.h"
#include "platform/settings.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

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
} // namespace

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

    QMessageBox box;
    box.setWindowTitle(t);
    box.setText(prompt);
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    switch (style & 0x70) {
    case vbCritical: box.setIcon(QMessageBox::Critical); break;
    case vbQuestion: box.setIcon(QMessageBox::Question); break;
    case vbExclamation: box.setIcon(QMessageBox::Warning); break;
    case vbInformation: box.setIcon(QMessageBox::Information); break;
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
    box.setStandardButtons(set);
    const int def = defaultAnswer(style);
    for (const B& b : buttons)
        if (b.vb == def) box.setDefaultButton(b.qt);
    const auto pressed = static_cast<QMessageBox::StandardButton>(box.exec());
    for (const B& b : buttons)
        if (b.qt == pressed) return b.vb;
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
    QFileDialog dlg;
    dlg.setWindowTitle(DialogTitle);
    dlg.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dlg.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    const QString f = QtFilter();
    if (!f.isEmpty()) {
        dlg.setNameFilter(f);
        const QStringList filters = f.split(QStringLiteral(";;"));
        if (FilterIndex >= 1 && FilterIndex <= filters.size()) dlg.selectNameFilter(filters[FilterIndex - 1]);
    }
    if (!DefaultExt.isEmpty()) dlg.setDefaultSuffix(DefaultExt);
    QString dir = InitDir;
    const QFileInfo fi(FileName);
    if (dir.isEmpty() && !FileName.isEmpty() && fi.isAbsolute()) dir = fi.absolutePath();
    if (!dir.isEmpty()) dlg.setDirectory(dir);
    if (!FileName.isEmpty()) dlg.selectFile(fi.fileName());
    FileName = dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty() ? dlg.selectedFiles().first() : QString();
}

} // namespace platform
