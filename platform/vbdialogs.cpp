#include "platform/vbdialogs.h"
#include "platform/effects.h"
#include "platform/filesizetext.h"
#include "platform/settings.h"
#include "platform/uilanguage.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QShowEvent>
#include <QTreeView>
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

namespace {

// "description (patterns)", the form the toolkit reads: the patterns in the
// last brackets, apart by blanks. A description that names the patterns
// already is kept as it is, its own list written that way.
QString withPatterns(const QString& description, const QStringList& patterns)
{
    const QString listed = patterns.join(u' ');
    auto names = [&patterns](const QString& text) {
        static const QRegularExpression apart(QStringLiteral("[;,\\s]+"));
        QStringList named = text.split(apart, Qt::SkipEmptyParts);
        QStringList wanted = patterns;
        for (QStringList* l : {&named, &wanted}) {
            for (QString& p : *l) p = p.toLower();
            l->sort();
            l->removeDuplicates();
        }
        return named == wanted;
    };
    const QString d = description.trimmed();
    if (names(d)) return listed;
    const qsizetype open = d.lastIndexOf(u'(');
    if (d.endsWith(u')') && open >= 0 && names(d.mid(open + 1, d.size() - open - 2)))
        return d.left(open + 1) + listed + u')';
    return QStringLiteral("%1 (%2)").arg(description, listed);
}

// What follows the interface's language for the whole life of a file dialog.
// The toolkit writes the file types of the list in the default locale's
// language (lent here) and sizes and dates in the system's (replaced by the
// list's columns below). A base of the dialog, so that it holds from before
// the list starts reading folders until after it has stopped.
struct DialogLanguage {
    UiLocaleAsDefault lent;
};

// A file's time as the list shows it: the short date (a four-digit year)
// and time of the interface's language.
QString listedTime(const QDateTime& t)
{
    const QLocale loc = UiLocale();
    return loc.toString(t, ShortDateFormat(loc) + u' ' + loc.timeFormat(QLocale::ShortFormat));
}

// A folder's type in the file list.
QString folderType()
{
    return CurrentUiLanguage() == UiLanguage::Chinese ? QStringLiteral("文件夹") : QStringLiteral("Folder");
}

// The file list's size, type and date columns in the interface's language,
// the sizes as the program writes them elsewhere.
class UiLanguageColumns : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex& index, int role) const override
    {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (!files || role != Qt::DisplayRole || index.column() < 1 || index.column() > 3)
            return QIdentityProxyModel::data(index, role);
        const QModelIndex source = mapToSource(index);
        switch (index.column()) {
        case 1:
            return files->isDir(source) ? QString() : FileSizeText(files->size(source));
        case 2:
            if (files->isDir(source)) return folderType();
            return QIdentityProxyModel::data(index, role);
        default:
            return listedTime(files->lastModified(source));
        }
    }
};

class FileDialog : private DialogLanguage, public QFileDialog {
public:
    explicit FileDialog(QWidget* owner) : QFileDialog(owner)
    {
        // The desktop's own dialog speaks the system's language, not the program's.
        setOption(QFileDialog::DontUseNativeDialog);
        setProxyModel(new UiLanguageColumns(this));
        // The size and date columns as wide as the longest texts they show.
        QStringList sizes;
        for (const qint64 size : {1023LL, 10239LL, 102399LL, 1023999LL, 10485759LL, 104857599LL, 1048575999LL,
                                  1073741823999LL})
            sizes << FileSizeText(size);
        fitColumn(1, sizes);
        fitColumn(3, {listedTime(QDateTime(QDate(2000, 12, 28), QTime(23, 59)))});
    }

    // The type column as wide as the longest type of the files the patterns
    // ("*.mpeg") let through, and a folder's.
    void fitTypes(const QStringList& patterns)
    {
        QStringList types{folderType()};
        const QMimeDatabase db;
        for (QString p : patterns) {
            p = p.trimmed();
            if (!p.startsWith(QLatin1String("*.")) || p.indexOf(u'*', 1) >= 0 || p.contains(u'?')) continue;
            for (const QMimeType& t : db.mimeTypesForFileName(u'x' + p.mid(1)))
                types << (t.comment().isEmpty() ? t.name() : t.comment());
        }
        fitColumn(2, types);
    }

protected:
    void showEvent(QShowEvent* e) override
    {
        // Laid out by now, and not yet on the screen.
        if (!e->spontaneous() && !opened_) {
            opened_ = true;
            showWholeColumns();
        }
        QFileDialog::showEvent(e);
    }

private:
    static constexpr int kColumnRoom = 8;  // pixels either side of a cell's text

    QTreeView* list() const { return findChild<QTreeView*>(QStringLiteral("treeView")); }

    // Widens a column of the file list to show each of the texts whole.
    void fitColumn(int column, const QStringList& texts)
    {
        QTreeView* l = list();
        if (!l) return;
        int widest = 0;
        for (const QString& t : texts) widest = std::max(widest, l->fontMetrics().horizontalAdvance(t));
        QHeaderView* header = l->header();
        header->resizeSection(column, std::max(header->sectionSize(column), widest + 2 * kColumnRoom));
        if (column == header->count() - 1) lastColumn_ = header->sectionSize(column);
    }

    // Makes the dialog wide enough for every column of the file list, with
    // room for a scroll bar that comes with a longer listing; no wider than
    // the screen.
    void showWholeColumns()
    {
        QTreeView* l = list();
        if (!l || !l->isVisibleTo(this)) return;
        const QHeaderView* header = l->header();
        const int last = header->count() - 1;
        const int bar = l->verticalScrollBar()->isVisible() ? 0 : l->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, l);
        const int room = screen() ? screen()->availableGeometry().width() : width();
        // The splitter gives the side bar a share of what the dialog gains.
        for (int tries = 0; tries < 3; ++tries) {
            const int missing = header->sectionPosition(last) + lastColumn_ + bar - l->viewport()->width();
            const int w = std::min(width() + missing, room);
            if (missing <= 0 || w <= width()) return;
            resize(w, height());
        }
    }

    int lastColumn_ = 0;  // the width the last column needs (the header stretches it to the edge)
    bool opened_ = false;
};

} // namespace

QString VbCommonDialog::QtFilter() const
{
    const QStringList parts = Filter.split(u'|');
    QStringList out;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts[i + 1].split(u';', Qt::SkipEmptyParts);
        for (QString& p : patterns) p = p.trimmed();
        out << withPatterns(parts[i], patterns);
    }
    return out.join(QStringLiteral(";;"));
}

QFileDialog* VbCommonDialog::MakeFileDialog(bool save) const
{
    // Made for its window, so it shows above it, and deleted with it should
    // that go first.
    QWidget* owner = OwnerWindow();
    auto* dlg = new FileDialog(owner);
    if (owner && owner->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
        dlg->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    dlg->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dlg->setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // Without a title of its own the dialog keeps its caption, not the program's file name.
    if (!DialogTitle.isEmpty()) dlg->setWindowTitle(DialogTitle);
    const QString f = QtFilter();
    if (!f.isEmpty()) {
        dlg->setNameFilter(f);
        const QStringList filters = f.split(QStringLiteral(";;"));
        if (FilterIndex >= 1 && FilterIndex <= filters.size()) dlg->selectNameFilter(filters[FilterIndex - 1]);
    }
    QStringList patterns;
    const QStringList parts = Filter.split(u'|');
    for (qsizetype i = 1; i < parts.size(); i += 2) patterns << parts[i].split(u';', Qt::SkipEmptyParts);
    dlg->fitTypes(patterns);
    if (!DefaultExt.isEmpty()) dlg->setDefaultSuffix(DefaultExt);
    QString dir = InitDir;
    const QFileInfo fi(FileName);
    if (dir.isEmpty() && !FileName.isEmpty() && fi.isAbsolute()) dir = fi.absolutePath();
    if (!dir.isEmpty()) dlg->setDirectory(dir);
    if (!FileName.isEmpty()) dlg->selectFile(fi.fileName());
    return dlg;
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
    QPointer<QFileDialog> alive(MakeFileDialog(save));
    QFileDialog* dlg = alive.data();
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
