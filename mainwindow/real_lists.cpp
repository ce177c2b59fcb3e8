// The six stored play lists behind the favourites tree's list nodes, and the
// display names of the play list.
#include "core/fileroutines.h"
#include "core/harvest.h"
#include "core/playroad.h"
#include "mainwindow/real.h"
#include "mainwindow/windowbehaviour.h"
#include "platform/progfolder.h"
#include "platform/savefailure.h"
#include "platform/textcodec.h"
#include "platform/vbstr.h"

#include <QFileInfo>

using namespace platform;

namespace {
const char* const kListFiles[] = {"DocGoodList.dat", "DocMP3List.dat", "DocMIDIList.dat",
                                  "DocRmList.dat",   "DocmovieList.dat", "DocTempList.dat"};
} // namespace

QString CReal::ListFilePath(int n)
{
    if (n < 2 || n > 7) return {};
    return ProgramFile(QString::fromLatin1(kListFiles[n - 2]));
}

QString CReal::ListCaption(int n) const { return VbTreeView::TextOf(TreeView1->Node(n)); }

namespace {
// Size and modification time of a file, (-1, -1) when it is not there.
std::pair<qint64, qint64> fileStamp(const QString& path)
{
    const QFileInfo f(path);
    if (!f.exists()) return {-1, -1};
    return {f.size(), f.lastModified().toMSecsSinceEpoch()};
}
} // namespace

void CReal::noteStoredList(int n)
{
    const auto [size, modified] = fileStamp(ListFilePath(n));
    storedList_ = {n, List1->ContentVersion(), size, modified};
}

bool CReal::storedListUnchanged(int n) const
{
    if (storedList_.node != n || storedList_.version != List1->ContentVersion()) return false;
    const auto [size, modified] = fileStamp(ListFilePath(n));
    return size >= 0 && size == storedList_.size && modified == storedList_.modifiedMs;
}

bool CReal::SaveListTo(int n)
{
    if (n < 2 || n > 7) {
        ShowStatus(QStringLiteral("无法保存"));
        return false;
    }
    // A copy another has taken the place of leaves the lists to that one.
    if (PassedOver()) return true;
    // The file already holds this list: writing it again would change nothing.
    if (storedListUnchanged(n)) {
        ShowStatus(QStringLiteral("已保存至『") + ListCaption(n) + QStringLiteral("』"));
        return true;
    }
    QStringList lines = List1->Items();
    if (lines.isEmpty()) lines << QString();
    QString why;
    if (!WriteAnsiLines(ListFilePath(n), lines, &why)) {
        ReportSaveFailure(ListFilePath(n), why);
        return false;
    }
    noteStoredList(n);
    ShowStatus(QStringLiteral("已保存至『") + ListCaption(n) + QStringLiteral("』"));
    return true;
}

void CReal::OpenTreeViewFile(int n)
{
    List1->Clear();
    List3->Clear();
    if (n < 2 || n > 7) {
        ShowStatus(QStringLiteral("无法加载"));
        return;
    }
    const QString path = ListFilePath(n);
    if (!core::DiskFileExists(path)) {
        ShowStatus(QStringLiteral("空文件"));
        return;
    }
    QStringList lines;
    if (!ReadAnsiLines(path, &lines)) {
        ShowStatus(QStringLiteral("无法加载"));
        return;
    }
    QStringList entries;
    entries.reserve(lines.size());
    for (const QString& l : lines)
        if (!vb::Trim(l).isEmpty()) entries << l;
    List1->AddItems(entries);
    noteStoredList(n);
    // The start-up rebuilds the array once, after it has added the command line.
    if (!deferListRebuild_) core::RebuildPlayListArray();
    ShowStatus(QStringLiteral("『") + ListCaption(n) + QStringLiteral("』已加载。"));
}

bool CReal::appendToListFile(int n, const QStringList& entries)
{
    // Every list file exists afterwards; a new one starts with an empty line.
    for (int k = 2; k <= 7; ++k) {
        const QString p = ListFilePath(k);
        if (!QFileInfo::exists(p)) WriteAnsiLines(p, {QString()});
    }
    if (n < 2 || n > 7) {
        ShowStatus(QStringLiteral("无法保存,选择合适的收藏夹"));
        return false;
    }
    QStringList lines;
    ReadAnsiLines(ListFilePath(n), &lines);
    lines << entries;
    QString why;
    if (!WriteAnsiLines(ListFilePath(n), lines, &why)) {
        ReportSaveFailure(ListFilePath(n), why);
        return false;
    }
    return true;
}

void CReal::SaveSelectListFileTo(int n)
{
    QStringList selected;
    for (int i = 0; i < List1->ListCount(); ++i)
        if (List1->Selected(i)) selected << List1->List(i);
    if (appendToListFile(n, selected))
        ShowStatus(QStringLiteral("已放入『") + ListCaption(n) + QStringLiteral("』！"));
}

void CReal::SaveOneFileTo(int n, const QString& entry)
{
    if (appendToListFile(n, {entry}))
        ShowStatus(QStringLiteral("文件已放入『") + ListCaption(n) + QStringLiteral("』！"));
}

bool CReal::SaveListToTempFile()
{
    QStringList lines = List1->Items();
    if (lines.isEmpty()) lines << QString();
    WriteAnsiLines(ProgramFile(QStringLiteral("Quorvella.TXT")), lines);
    return false;
}

bool CReal::Menu_SaveList_Click()
{
    // The list shown came from the current node, whatever a drag over the tree selects meanwhile.
    QTreeWidgetItem* node = CurrentListNode();
    const int n = node ? TreeView1->IndexOf(node) : 0;
    const QString failed = QStringLiteral("请选择文件夹，再保存！");
    if (n == 0) {
        ShowStatus(failed);
        return true;
    }
    if (n < 2 || n > 7) return true;  // the root: nothing is stored
    if (SaveListTo(n)) return true;
    // The program's own word first, then which file could not be written and why.
    ShowStatusBeforeHeld(failed);
    return false;
}

void CReal::LoadListFromMenu(int n)
{
    // The loaded list becomes the current one, so the automatic save that
    // follows writes it back into its own file and never into another list.
    if (QTreeWidgetItem* node = TreeView1->Node(n)) TreeView1->SelectNode(node);
    OpenTreeViewFile(n);
}

void CReal::Menu_Load1_Click() { LoadListFromMenu(2); }
void CReal::Menu_Load2_Click() { LoadListFromMenu(3); }
void CReal::Menu_Load3_Click() { LoadListFromMenu(4); }
void CReal::Menu_Load4_Click() { LoadListFromMenu(5); }
void CReal::Menu2_LoadFileFromPc_Click() { LoadListFromMenu(6); }
void CReal::Menu_LoadSelfD_Click() { LoadListFromMenu(7); }
void CReal::Menu_MyLove_Click() { SaveSelectListFileTo(2); }
void CReal::Menu_nice_Click() { SaveSelectListFileTo(3); }
void CReal::Menu_Normal_Click() { SaveSelectListFileTo(4); }
void CReal::Menu_Bad_Click() { SaveSelectListFileTo(5); }
void CReal::Menu2_SaveList_Click() { SaveSelectListFileTo(6); }
void CReal::Menu_SaveToSelfD_Click() { SaveSelectListFileTo(7); }

void CReal::connectListFileMenus()
{
    connect(Menu_Load1, &VbMenu::Click, this, &CReal::Menu_Load1_Click);
    connect(Menu_Load2, &VbMenu::Click, this, &CReal::Menu_Load2_Click);
    connect(Menu_Load3, &VbMenu::Click, this, &CReal::Menu_Load3_Click);
    connect(Menu_Load4, &VbMenu::Click, this, &CReal::Menu_Load4_Click);
    connect(Menu2_LoadFileFromPc, &VbMenu::Click, this, &CReal::Menu2_LoadFileFromPc_Click);
    connect(Menu_LoadSelfD, &VbMenu::Click, this, &CReal::Menu_LoadSelfD_Click);
    connect(Menu_MyLove, &VbMenu::Click, this, &CReal::Menu_MyLove_Click);
    connect(Menu_nice, &VbMenu::Click, this, &CReal::Menu_nice_Click);
    connect(Menu_Normal, &VbMenu::Click, this, &CReal::Menu_Normal_Click);
    connect(Menu_Bad, &VbMenu::Click, this, &CReal::Menu_Bad_Click);
    connect(Menu2_SaveList, &VbMenu::Click, this, &CReal::Menu2_SaveList_Click);
    connect(Menu_SaveToSelfD, &VbMenu::Click, this, &CReal::Menu_SaveToSelfD_Click);
    connect(Menu_SaveList, &VbMenu::Click, this, [this] { Menu_SaveList_Click(); });
}

void CReal::list3更新()
{
    // List3 holds List1's entries and shows each one's display title, made
    // when the entry is first shown or read: a list of 100 000 entries is
    // refilled without making 100 000 titles.
    List3->setUpdatesEnabled(false);
    List3->Clear();
    List3->setTitleMaker(&core::DisplayTitle);
    List3->AddItems(List1->Items());
    List3->setUpdatesEnabled(true);
}
