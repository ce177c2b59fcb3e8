// Commands of the play list's right-button menu that change the list as a
// whole or act on its selected entry.
#include "core/fileroutines.h"
#include "core/playbackstate.h"
#include "core/playroad.h"
#include "mainwindow/real.h"
#include "platform/events.h"
#include "platform/listorder.h"
#include "platform/progfolder.h"
#include "platform/textcodec.h"
#include "platform/vb.h"
#include "platform/vbrnd.h"
#include "platform/vbstr.h"
#include "tools/entrydialogs.h"

#include <QClipboard>
#include <QGuiApplication>
#include <algorithm>
#include <cmath>

using namespace platform;
using core::PS;

namespace {
// Replaces every row of the list with the given entries, with repainting off during the clear and
// refill so the list is drawn once, after the last row is in.
void setEntries(VbListBox* list, const QStringList& entries)
{
    list->setUpdatesEnabled(false);
    list->Clear();
    list->AddItems(entries);
    list->setUpdatesEnabled(true);
}

QString countText(int n)
{
    return QStringLiteral("目前可播放的文件数为：") + QString::number(n) + QStringLiteral(" 个");
}
} // namespace

// Each connect adds a further connection, so calling this a second time would run every handler
// twice per click.
void CReal::connectEditingMenus()
{
    connect(Menu_Refrash, &VbMenu::Click, this, &CReal::Menu_Refrash_Click);
    connect(Menu1_Order, &VbMenu::Click, this, &CReal::Menu1_Order_Click);
    connect(Menu1_Random, &VbMenu::Click, this, &CReal::Menu1_Random_Click);
    connect(Menu1_ClearRepeat, &VbMenu::Click, this, &CReal::Menu1_ClearRepeat_Click);
    connect(menu_移去所有不存在的文件, &VbMenu::Click, this, &CReal::menu_移去所有不存在的文件_Click);
    connect(Menu2_RemoveSeleFile, &VbMenu::Click, this, &CReal::Menu2_RemoveSeleFile_Click);
    connect(menu移去指定类型的文件, &VbMenu::Click, this, &CReal::menu移去指定类型的文件_Click);
    connect(Menu_ClearList, &VbMenu::Click, this, &CReal::Menu_ClearList_Click);
    connect(Menu1_Find, &VbMenu::Click, this, &CReal::Menu1_Find_Click);
    connect(menu复制当前文件名, &VbMenu::Click, this, &CReal::menu复制当前文件名_Click);
    connect(Menu1_RealReName, &VbMenu::Click, this, &CReal::Menu1_RealReName_Click);
    connect(Menu1_RealDele, &VbMenu::Click, this, &CReal::Menu1_RealDele_Click);
}

// Rebuilds the play-list array from the list as it stands, changing no entry.
void CReal::Menu_Refrash_Click() { core::RebuildPlayListArray(); }

namespace {
// The entries of a list in list-box order, empty ones dropped, and a first
// entry of blanks only dropped too.
QStringList sortedEntries(const QStringList& entries)
{
    QStringList sorted;
    sorted.reserve(entries.size());
    for (const QString& e : entries)
        if (!e.isEmpty()) sorted << e;
    SortLikeListBox(sorted);
    // Only the first entry is tested, so a second entry of blanks only stays in the list.
    if (!sorted.isEmpty() && vb::Trim(sorted.first()).isEmpty()) sorted.removeFirst();
    return sorted;
}
} // namespace

void CReal::Menu1_Order_Click()
{
    ShowStatus(QStringLiteral("正在按序排列, 请稍候!"));
    // An empty list skips the sort, but the rebuild and the closing status still run.
    if (List1->ListCount() > 0) {
        const QStringList sorted = sortedEntries(List1->Items());
        List3->Clear();
        setEntries(List1, sorted);
    }
    core::RebuildPlayListArray();
    ShowStatus(QStringLiteral("按序排列结束!"));
}

void CReal::Menu1_Random_Click()
{
    ShowStatus(QStringLiteral("正在随机排序, 请稍候!"));
    QStringList l = List1->Items();
    const qsizetype n = l.size();
    if (n >= 2) {
        // For example, n = 6 gives half = 3, and the loop takes the first entry four times (k = 0
        // to 3); with r = 0.5, p = floor(1.5) + 3 = 4, so the entry goes back in at index 3.
        const int half = static_cast<int>(vb::RoundHalfEven(static_cast<double>(n) / 2.0));
        for (int k = 0; k <= half && !l.isEmpty(); ++k) {
            const QString s = l.takeFirst();
            const double r = vb::Rnd();
            const qsizetype p = static_cast<qsizetype>(std::floor(r * half)) + half;
            // A taken entry of blanks only is not put back, so the shuffle drops it.
            if (!vb::Trim(s).isEmpty()) l.insert(std::clamp<qsizetype>(p - 1, 0, l.size()), s);
        }
        if (!l.isEmpty() && vb::Trim(l.first()).isEmpty()) l.removeFirst();
        setEntries(List1, l);
    } else if (n == 1 && vb::Trim(l.first()).isEmpty()) {
        // A single blank entry is dropped, as any blank entry of a shuffle is.
        List1->Clear();
    }
    // A single entry keeps its place.
    core::RebuildPlayListArray();
    ShowStatus(QStringLiteral("随机排序结束！"));
}

void CReal::Menu1_ClearRepeat_Click()
{
    // Sorted first, so that equal entries stand side by side; the list is
    // stored once, at the end.
    ShowStatus(QStringLiteral("正在按序排列, 请稍候!"));
    // List1 being hidden means List3 is the list on screen; List1 stays hidden while it is
    // refilled.
    const bool list3Shown = List1->isHidden();
    List1->setVisible(false);
    if (List1->ListCount() > 0) {
        QStringList l = sortedEntries(List1->Items());
        // std::unique drops only neighbouring copies, so this relies on the sort; "a.mp3" and
        // "A.mp3" both stay.
        l.erase(std::unique(l.begin(), l.end()), l.end());  // neighbours equal in every character
        List3->Clear();
        setEntries(List1, l);
    }
    // The list that was on screen stays on screen.
    List1->setVisible(!list3Shown);
    core::RebuildPlayListArray();
    ShowStatus(QStringLiteral("清除重复完毕！"));
}

void CReal::menu_移去所有不存在的文件_Click()
{
    if (List1->ListCount() == 0) return;
    QStringList kept;
    bool removed = false;
    for (const QString& e : List1->Items()) {
        // Only local disk paths are checked; web addresses are always kept.
        if (core::IsLocalDiskPath(e) && !core::LocalItemExists(e)) removed = true;
        else kept << e;
    }
    // The list is refilled only when an entry went, but the rebuild runs either way.
    if (removed) setEntries(List1, kept);
    core::RebuildPlayListArray();
    ShowStatus(countText(List1->ListCount()));
}

void CReal::Menu2_RemoveSeleFile_Click()
{
    if (!List1->isHidden()) {
        // Rows are removed from the end backwards, so each removal leaves the indices still to
        // visit unchanged.
        for (int i = List1->ListCount() - 1; i >= 0; --i)
            if (List1->Selected(i)) List1->RemoveItem(i);
    } else {
        for (int i = List3->ListCount() - 1; i >= 0; --i) {
            if (!List3->Selected(i)) continue;
            List3->RemoveItem(i);
            // The same index is removed from List1, which keeps List1 and List3 row for row.
            List1->RemoveItem(i);
        }
    }
    ShowStatus(countText(List1->ListCount()));
    core::RebuildPlayListArray();
}

void CReal::menu移去指定类型的文件_Click()
{
    CMoveFileType& dlg = MoveFileType();
    for (const QString& entry : List1->Items()) {
        const QString e = core::ExtensionOf(entry);
        // Each extension once, letter case ignored.
        if (!e.isEmpty() && dlg.List1->FindStringExact(e) < 0) dlg.List1->AddItem(e, 0);
    }
    dlg.Show(true);
}

void CReal::Menu_ClearList_Click()
{
    List1->Clear();
    List3->Clear();
    ShowStatus(QStringLiteral("请加载多媒体文件！"));
    core::RebuildPlayListArray();
    // The counters are zeroed after the rebuild, so they read 0 whatever the rebuild left in them.
    PS().ItemCount = 0;
    PS().CurrentIndex = 0;
}

void CReal::Menu1_Find_Click()
{
    Hold hold(*this);  // it yields to events; an exit meanwhile leaves the window till the end
    // CurrentIndex counts from 1, and 0 means no current item.
    if (PS().CurrentIndex == 0) return;
    if (!PS().LowerPanelShown) {
        PS().LowerPanelShown = true;
        ResizeRealForm();
    }
    if (List1->ListCount() > 0) {
        List1->ClearSelection();
        List3->ClearSelection();
        DoEvents();
        // The window may have been unloaded while events ran, and the list may have changed, which
        // is why the bounds check comes after this.
        if (isUnloaded()) return;
    }
    // For example, CurrentIndex 3 selects row 2 in both lists.
    const int i = PS().CurrentIndex - 1;
    if (i < 0 || i >= List1->ListCount()) return;
    List1->setListIndex(i);
    List1->setSelected(i, true);
    List3->setSelected(i, true);
    List1->ScrollToIndex(i);
    List3->ScrollToIndex(i);
}

void CReal::menu复制当前文件名_Click()
{
    QClipboard* cb = QGuiApplication::clipboard();
    cb->clear();
    cb->setText(List1->List(List1->ListIndex()));
}

void CReal::Menu1_RealReName_Click()
{
    const QString s = List1->List(List1->ListIndex());
    if (s.isEmpty()) return;
    const QString head = vb::UCase(vb::Left(s, 8));
    if (head.startsWith(QLatin1String("HTTP://")) || head.startsWith(QLatin1String("HTTPS://"))) {
        ReNameWebFileName_Real().Show(true);
        return;
    }
    // A missing local file opens no dialog; only the array is rebuilt.
    if (!core::LocalItemExists(s)) {
        core::RebuildPlayListArray();
        return;
    }
    Hold hold(*this);  // releasing the file waits for the RealPlayer, events running
    ReleaseFileFromPlayers();
    // Releasing the file runs events, so the window may be gone by now.
    if (isUnloaded()) return;
    PS().CurrentPlayState = core::PS_STOPPED;
    RealReName().Show(false);
    core::RebuildPlayListArray();
}

void CReal::Menu1_RealDele_Click()
{
    const QString s = List1->List(List1->ListIndex());
    if (s.isEmpty()) return;
    // The local-path test comes first, so a web address gets the "not local" message before any
    // existence check.
    if (!core::IsLocalDiskPath(s)) ShowStatus(QStringLiteral("不是本地文件，不能删除！"));
    else if (core::LocalItemExists(s)) RealDelForm().Show(false);
    else ShowStatus(QStringLiteral("文件不存在，不能删除！"));
}

void CReal::LoadWebMediaList()
{
    const QString path = ProgramFile(QStringLiteral("Webmedia.dat"));
    if (!core::LocalItemExists(path)) {
        ShowStatus(QStringLiteral("您需要升级『网络多媒体文件列表』文件！"));
        return;
    }
    QStringList lines;
    // Each useful line has the form "something->address"; only the text after the first "->" is
    // kept, trimmed.
    ReadAnsiLines(path, &lines);
    QStringList found;
    for (const QString& line : lines) {
        const qsizetype p = line.indexOf(QStringLiteral("->"));
        if (p < 0) continue;
        const QString address = vb::Trim(line.mid(p + 2));
        if (!address.isEmpty()) found << address;
    }
    // The addresses are added after the entries already in the list rather than replacing them.
    List1->AddItems(found);
    // Only the list's first row is checked for blanks.
    if (List1->ListCount() > 0 && vb::Trim(List1->List(0)).isEmpty()) List1->RemoveItem(0);
    core::RebuildPlayListArray();
}
