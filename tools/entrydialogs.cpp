/*
 * Holds the small playlist dialogs: adding a web address, renaming a local file, editing a web
 * entry's address, deleting a local file, and removing every entry of one extension.
 * CTransientDialog closes a dialog when it loses activation or gets a bare Escape, and
 * confirmsWith lets Return in a text box click the OK button. The editing dialogs read the
 * playlist's current entry in Form_Load into EntryIndex and EntryPath. When the user confirms,
 * FindOpenedEntry finds that entry again, because the list may have changed meanwhile.
 * RebuildPlayListArray follows each change to the list.
 */
#include "tools/entrydialogs.h"
#include "core/errorbox.h"
#include "core/fileroutines.h"
#include "core/maincommands.h"
#include "core/playbackstate.h"
#include "core/playlist.h"
#include "core/playroad.h"
#include "core/statusline.h"
#include "platform/dropdata.h"
#include "platform/events.h"
#include "platform/settings.h"
#include "platform/vbfilecontrols.h"
#include "platform/vbstr.h"

#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>
#include <algorithm>

using namespace platform;

namespace {

// The extension part of a name: from its last "." on, the dot included; a
// name without a "." counts as all extension.
QString extensionPart(const QString& name)
{
    // Example: "song.mp3" gives ".mp3" and "a.b.rm" gives ".rm", while "README" gives "README" as
    // a whole.
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? name : name.mid(dot);
}

// The middle widget takes the spare width; the optional third one sits at the right.
QHBoxLayout* row(QWidget* a, QWidget* b, QWidget* c = nullptr)
{
    auto* h = new QHBoxLayout;
    h->addWidget(a);
    h->addWidget(b, 1);
    if (c) h->addWidget(c);
    return h;
}

// The stretch pushes both buttons to the right edge.
QHBoxLayout* buttonRow(QWidget* ok, QWidget* cancel)
{
    auto* h = new QHBoxLayout;
    h->addStretch(1);
    h->addWidget(ok);
    h->addWidget(cancel);
    return h;
}

} // namespace

// The remembered index is tried first, so among duplicates the entry that was opened wins;
// otherwise the first entry with the same text is taken. The result is -1 when the entry is gone
// or list is null. Example: with entries a, b, a, index 2 and text a give 2; once b is removed,
// index 2 is out of range and the scan returns 0.
int FindOpenedEntry(const VbListBox* list, int index, const QString& text)
{
    if (!list) return -1;
    if (index >= 0 && index < list->ListCount() && list->List(index) == text) return index;
    for (int i = 0; i < list->ListCount(); ++i)
        if (list->List(i) == text) return i;
    return -1;
}

bool CTransientDialog::event(QEvent* e)
{
    // The base form handles the event first. Only a shown dialog that is not yet unloaded is then
    // unloaded, so a repeated deactivation does not unload it twice.
    const bool r = VbForm::event(e);
    if (e->type() == QEvent::WindowDeactivate && isVisible() && !isUnloaded()) Unload();
    return r;
}

void CTransientDialog::keyPressEvent(QKeyEvent* e)
{
    // Only Escape without modifiers closes the dialog; every other key, Escape with a modifier
    // included, goes to the base form.
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        Unload();
        return;
    }
    VbForm::keyPressEvent(e);
}

void CTransientDialog::confirmsWith(QLineEdit* box, VbCommandButton* ok)
{
    // The lambda clicks only while the button is enabled, so Return cannot run a confirm that the
    // dialog has turned off.
    ok->setDefault(true);
    connect(box, &QLineEdit::returnPressed, ok, [ok] {
        if (ok->isEnabled()) ok->PerformClick();
    });
}

// ---------------------------------------------------------------- AddRealWebAddr

CAddRealWebAddr::CAddRealWebAddr()
{
    setObjectName(QStringLiteral("AddRealWebAddr"));
    setCaption(QStringLiteral("奎维拉"));
    Label1 = new VbLabel(QStringLiteral("Label1"), this);
    Label1->setCaption(QStringLiteral("请输入多媒体文件的网址，或者网页内含有多媒体链接的网址："));
    Text1 = new VbTextBox(QStringLiteral("Text1"), this);
    Text1->setText(QStringLiteral("http://"));
    Label2 = new VbLabel(QStringLiteral("Label2"), this);
    Command1 = new VbCommandButton(QStringLiteral("Command1"), QStringLiteral("确定"), this);
    Command2 = new VbCommandButton(QStringLiteral("Command2"), QStringLiteral("取消"), this);
    connect(Command1, &VbCommandButton::Click, this, &CAddRealWebAddr::Command1_Click);
    connect(Command2, &VbCommandButton::Click, this, [this] { Unload(); });
    Label1->setBuddy(Text1);
    confirmsWith(Text1, Command1);
    auto* v = new QVBoxLayout(this);
    v->addWidget(Label1);
    v->addWidget(Text1);
    v->addWidget(Label2);
    v->addLayout(buttonRow(Command1, Command2));
    resize(420, 140);
}

void CAddRealWebAddr::Form_Load()
{
    setTopmost(true);
    // Only the clipboard's first line is taken, and only when it holds "://", so ordinary text
    // never replaces the prefilled field.
    const QString clip = FirstLine(QGuiApplication::clipboard()->text());
    if (clip.contains(QLatin1String("://"))) Text1->setText(clip);
}

void CAddRealWebAddr::Command1_Click()
{
    const QString address = FirstLine(Text1->Text());
    // The check only looks for "://" anywhere in the first line; the scheme itself is not tested.
    if (!address.contains(QLatin1String("://"))) {
        Label2->setCaption(QStringLiteral("必须是网址！"));
        Text1->setFocus();
        return;
    }
    core::RunMainCommand(core::MainCommand::StopContinuousPlay);
    VbListBox* list = core::PlayListView().entries();
    if (!list) return;
    // The address goes in at index 0, at the top of the list.
    list->AddItem(address, 0);
    // The dialog unloads before DoEvents, and the list pointer is compared afterwards, so nothing
    // touches a list that went away with the main window.
    Unload();
    DoEvents();
    // The main window may have gone meanwhile.
    if (core::PlayListView().entries() != list) return;
    core::RebuildPlayListArray();
    // A missing setting reads as "0" and takes the second branch, which sets CurrentIndex to 1 and
    // runs Pause instead of starting playback.
    if (GetProgramSetting(QStringLiteral("连续播放"), QStringLiteral("是否"), QStringLiteral("0")) == QLatin1String("1")) {
        core::RunMainCommand(core::MainCommand::PlayFromBeginning);
    } else {
        core::PS().CurrentIndex = 1;
        core::RunMainCommand(core::MainCommand::Pause);
    }
}

// ---------------------------------------------------------------- RealReName

CRealReName::CRealReName()
{
    setObjectName(QStringLiteral("RealReName"));
    setCaption(QStringLiteral("重命名"));
    Label1 = new VbLabel(QStringLiteral("Label1"), this);
    Label1->setCaption(QStringLiteral("旧文件名："));
    Label3 = new VbLabel(QStringLiteral("Label3"), this);
    Label2 = new VbLabel(QStringLiteral("Label2"), this);
    Label2->setCaption(QStringLiteral("新文件名："));
    Text1 = new VbTextBox(QStringLiteral("Text1"), this);
    Label4 = new VbLabel(QStringLiteral("Label4"), this);
    Command1 = new VbCommandButton(QStringLiteral("Command1"), QStringLiteral("确定"), this);
    Command2 = new VbCommandButton(QStringLiteral("Command2"), QStringLiteral("取消/关闭"), this);
    connect(Command1, &VbCommandButton::Click, this, &CRealReName::Command1_Click);
    connect(Command2, &VbCommandButton::Click, this, [this] { Unload(); });
    Label2->setBuddy(Text1);
    confirmsWith(Text1, Command1);
    auto* v = new QVBoxLayout(this);
    v->addLayout(row(Label1, Label3));
    v->addLayout(row(Label2, Text1, Label4));
    v->addLayout(buttonRow(Command1, Command2));
    resize(420, 120);
}

void CRealReName::Form_Load()
{
    setTopmost(true);
    // Without a list, EntryIndex and EntryPath keep their earlier values.
    if (const VbListBox* list = core::PlayListView().entries()) {
        EntryIndex = list->ListIndex();
        EntryPath = list->List(EntryIndex);
    }
    const qsizetype k = std::max(EntryPath.lastIndexOf(u'\\'), EntryPath.lastIndexOf(u'/')) + 1;
    Label3->setCaption(EntryPath.mid(k));
    EntryBase = EntryPath.left(k);
    Label4->setCaption(extensionPart(Label3->Caption()));
}

void CRealReName::Command1_Click()
{
    const QString name = Text1->Text();
    // An empty name does nothing and leaves the dialog open.
    if (name.isEmpty()) return;
    // Refusing separators keeps the new name in the entry's own folder.
    if (name.contains(u'/') || name.contains(u'\\')) {
        core::Status().show(QStringLiteral("新文件名不能含有“/”或“\\”！"));
        return;
    }
    // The user types only the stem, and the caption of Label4 is appended. Example: base
    // C:\music\, typed b and .mp3 give C:\music\b.mp3.
    const QString entry = EntryBase + name + Label4->Caption();
    const QString from = core::LocalPathOf(EntryPath);
    const QString to = core::LocalPathOf(entry);
    // An unchanged path needs no rename; the dialog just closes.
    if (to == from) {
        Unload();
        return;
    }
    // isSymLink also catches a dangling link, which exists reports as missing, so no link is
    // renamed over.
    if (QFileInfo::exists(to) || QFileInfo(to).isSymLink()) {
        core::Status().show(QStringLiteral("已有同名文件，不能改名！"));
        return;
    }
    // On failure nothing else changes, and the dialog stays open for another try.
    if (!QFile::rename(from, to)) {
        core::Status().show(QStringLiteral("无法修改该文件名，检查磁盘是否写保护！"));
        return;
    }
    VbListBox* list = core::PlayListView().entries();
    const int i = FindOpenedEntry(list, EntryIndex, EntryPath);
    // The entry is replaced at the same index, so the list order is kept; if the entry is gone,
    // only the file was renamed.
    if (i >= 0) {
        list->RemoveItem(i);
        list->AddItem(entry, i);
    }
    core::PlayListView().filesChanged();
    core::RebuildPlayListArray();
    Unload();
}

// ---------------------------------------------------------------- ReNameWebFileName_Real

CReNameWebFileName_Real::CReNameWebFileName_Real()
{
    setObjectName(QStringLiteral("ReNameWebFileName_Real"));
    setCaption(QStringLiteral("修改网址"));
    Label1 = new VbLabel(QStringLiteral("Label1"), this);
    Label1->setCaption(QStringLiteral("旧文件名："));
    Label3 = new VbLabel(QStringLiteral("Label3"), this);
    Label2 = new VbLabel(QStringLiteral("Label2"), this);
    Label2->setCaption(QStringLiteral("新文件名："));
    Text1 = new VbTextBox(QStringLiteral("Text1"), this);
    Label4 = new VbLabel(QStringLiteral("Label4"), this);
    Label5 = new VbLabel(QStringLiteral("Label5"), this);
    Label5->setCaption(QStringLiteral("旧网址："));
    Label6 = new VbLabel(QStringLiteral("Label6"), this);
    Label7 = new VbLabel(QStringLiteral("Label7"), this);
    Label7->setCaption(QStringLiteral("新网址："));
    Text2 = new VbTextBox(QStringLiteral("Text2"), this);
    Command1 = new VbCommandButton(QStringLiteral("Command1"), QStringLiteral("确定"), this);
    Command2 = new VbCommandButton(QStringLiteral("Command2"), QStringLiteral("取消/关闭"), this);
    connect(Command1, &VbCommandButton::Click, this, &CReNameWebFileName_Real::Command1_Click);
    connect(Command2, &VbCommandButton::Click, this, [this] { Unload(); });
    Label2->setBuddy(Text1);
    Label7->setBuddy(Text2);
    confirmsWith(Text1, Command1);
    confirmsWith(Text2, Command1);
    auto* v = new QVBoxLayout(this);
    v->addLayout(row(Label1, Label3));
    v->addLayout(row(Label2, Text1, Label4));
    v->addLayout(row(Label5, Label6));
    v->addLayout(row(Label7, Text2));
    v->addLayout(buttonRow(Command1, Command2));
    resize(480, 170);
}

void CReNameWebFileName_Real::Form_Load()
{
    setTopmost(true);
    if (const VbListBox* list = core::PlayListView().entries()) {
        EntryIndex = list->ListIndex();
        EntryPath = list->List(EntryIndex);
    }
    // Only "/" splits here. The part after the last slash is the name, and everything up to and
    // including it is the web folder shown in Label6 and offered for editing in Text2.
    const qsizetype k = EntryPath.lastIndexOf(u'/') + 1;
    Label3->setCaption(EntryPath.mid(k));
    EntryBase = EntryPath.left(k);
    Label6->setCaption(EntryBase);
    Text2->setText(EntryBase);
    Label4->setCaption(extensionPart(Label3->Caption()));
}

void CReNameWebFileName_Real::Command1_Click()
{
    // Only an empty stem is refused; the folder box may be emptied.
    if (Text1->Text().isEmpty()) return;
    // Each box is cut to its first line. Example: folder X/, stem b and extension .rm give X/b.rm.
    const QString entry = FirstLine(Text2->Text()) + FirstLine(Text1->Text()) + Label4->Caption();
    VbListBox* list = core::PlayListView().entries();
    const int i = FindOpenedEntry(list, EntryIndex, EntryPath);
    // Nothing on disk is touched; only the list entry changes.
    if (i >= 0) {
        list->RemoveItem(i);
        list->AddItem(entry, i);
    }
    core::RebuildPlayListArray();
    Unload();
}

// ---------------------------------------------------------------- RealDelForm

CRealDelForm::CRealDelForm()
{
    setObjectName(QStringLiteral("RealDelForm"));
    setCaption(QStringLiteral("删除确认"));
    Label2 = new VbLabel(QStringLiteral("Label2"), this);
    Label2->setCaption(QStringLiteral("你真的要删除文件："));
    Label1 = new VbLabel(QStringLiteral("Label1"), this);
    Label1->setWordWrap(true);
    Command1 = new VbCommandButton(QStringLiteral("Command1"), QStringLiteral("确定"), this);
    Command2 = new VbCommandButton(QStringLiteral("Command2"), QStringLiteral("取消"), this);
    connect(Command1, &VbCommandButton::Click, this, &CRealDelForm::Command1_Click);
    connect(Command2, &VbCommandButton::Click, this, [this] { Unload(); });
    auto* v = new QVBoxLayout(this);
    v->addWidget(Label2);
    v->addWidget(Label1);
    v->addLayout(buttonRow(Command1, Command2));
    resize(420, 120);
}

void CRealDelForm::Form_Load()
{
    setTopmost(true);
    if (const VbListBox* list = core::PlayListView().entries()) {
        EntryIndex = list->ListIndex();
        EntryPath = list->List(EntryIndex);
    }
    // Command1_Click reads the path to delete back from this caption.
    Label1->setCaption(EntryPath);
}

void CRealDelForm::Command1_Click()
{
    const QString path = Label1->Caption();
    // A refusal closes the dialog before the message appears, whereas a failed remove leaves the
    // dialog open and reports on the status line.
    auto refuse = [this](const QString& message) {
        // The message window takes the activation, which closes this dialog.
        Unload();
        core::ShowError(message, core::ErrorBox::InMessageWindow());
    };
    // Web entries and other non-local paths are refused before any file call.
    if (!core::IsLocalDiskPath(path)) {
        refuse(QStringLiteral("不是本地文件，不能删除！"));
        return;
    }
    if (!core::LocalItemExists(path)) {
        refuse(QStringLiteral("文件不存在，不能删除！"));
        return;
    }
    // When the remove fails, the entry stays in the list.
    if (!QFile::remove(core::LocalPathOf(path))) {
        core::Status().show(QStringLiteral("无法删除该文件，检查磁盘是否写保护！"));
        return;
    }
    // The entry confirmed goes, wherever the list has moved it meanwhile.
    VbListBox* list = core::PlayListView().entries();
    const int i = FindOpenedEntry(list, EntryIndex, EntryPath);
    if (i >= 0) list->RemoveItem(i);
    core::PlayListView().filesChanged();
    core::RebuildPlayListArray();
    core::Status().show(path + QStringLiteral(" 已被删除！"));
    Unload();
}

// ---------------------------------------------------------------- MoveFileType

CMoveFileType::CMoveFileType()
{
    setObjectName(QStringLiteral("MoveFileType"));
    setCaption(QStringLiteral("选择文件类型"));
    Label1 = new VbLabel(QStringLiteral("Label1"), this);
    Label1->setCaption(QStringLiteral("选择要移去的文件类型："));
    List1 = new VbListBox(QStringLiteral("List1"), this);
    List1->setAccessibleName(QStringLiteral("文件类型"));
    Label2 = new VbLabel(QStringLiteral("Label2"), this);
    Label2->setCaption(QStringLiteral("文件类型："));
    Label3 = new VbLabel(QStringLiteral("Label3"), this);
    Label3->setCaption(QStringLiteral("移去进展："));
    ProgressBar1 = new VbProgressBar(QStringLiteral("ProgressBar1"), this);
    Command1 = new VbCommandButton(QStringLiteral("Command1"), QStringLiteral("移去"), this);
    Command2 = new VbCommandButton(QStringLiteral("Command2"), QStringLiteral("关闭"), this);
    connect(Command1, &VbCommandButton::Click, this, &CMoveFileType::Command1_Click);
    connect(Command2, &VbCommandButton::Click, this, [this] { Unload(); });
    auto* v = new QVBoxLayout(this);
    v->addWidget(Label1);
    v->addWidget(Label2);
    v->addWidget(List1, 1);
    v->addLayout(row(Label3, ProgressBar1));
    v->addLayout(buttonRow(Command1, Command2));
    resize(300, 320);
}

void CMoveFileType::Form_Load() { setTopmost(true); }

void CMoveFileType::Command1_Click()
{
    // The button stays off while the list is rebuilt; an empty choice turns it back on at once.
    Command1->setEnabled(false);
    const int chosen = List1->ListIndex();
    const QString ext = List1->List(chosen).toLower();
    if (ext.isEmpty()) {
        Command1->setEnabled(true);
        return;
    }
    VbListBox* list = core::PlayListView().entries();
    // A missing playlist counts as empty, and max(n, 1) keeps the bar's maximum above zero.
    const int n = list ? list->ListCount() : 0;
    ProgressBar1->setMax(std::max(n, 1));
    QStringList kept;
    QList<bool> keptSelected;
    kept.reserve(n);
    // Both sides are lower-cased, so .MP3 and .mp3 entries both go. Each kept entry carries its
    // selection so that the selection can be restored after the refill.
    for (int i = 0; i < n; ++i) {
        const QString e = list->List(i);
        if (core::ExtensionOf(e).toLower() == ext) continue;
        kept << e;
        keptSelected << list->Selected(i);
    }
    ProgressBar1->setValue(n);
    // The list is refilled only when something was removed, so an extension with no entries leaves
    // the list and its selection untouched.
    if (kept.size() != n) {
        list->Clear();
        list->AddItems(kept);
        for (int i = 0; i < kept.size(); ++i)
            if (keptSelected[i]) list->setSelected(i, true);
    }
    ProgressBar1->setValue(0);
    // The chosen type leaves the type list whether or not any entry had it.
    List1->RemoveItem(chosen);
    core::RebuildPlayListArray();
    Command1->setEnabled(true);
}
