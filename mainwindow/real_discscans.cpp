// The disc menu of the main window: the play list filled from the discs in
// every CD drive (audio tracks, video CD films, MP3 files) and played from
// its first entry, and the CD-drive chooser.
//
// What a scan finds goes into the play list with the temporary list (node 7)
// made the current one, so the found items are stored in DocTempList.dat.
// A disc command (a menu item, the disc button) replaces the play list only
// when its scans found something: with no disc in any drive the play list,
// its node and its file stay as they were. The audio and video scans
// collect into the hidden sorted list List2, so their items reach the play
// list sorted (D:\Track02.cda before E:\Track01.cda); they keep the drive
// form of the paths. The MP3 scan is the media search over each disc.
#include "core/errorbox.h"
#include "core/fileroutines.h"
#include "core/playbackstate.h"
#include "core/playroad.h"
#include "mainwindow/real.h"
#include "platform/events.h"
#include "platform/listorder.h"
#include "platform/vbdialogs.h"
#include "platform/vbfilecontrols.h"
#include "players/frmmultcddrives.h"

#include <QPointer>
#include <QScopedValueRollback>

using namespace platform;
using core::PS;

namespace {

// One of the two scans of the drive roots.
struct RootScan {
    const char* pattern;
    const char* folder;   // below the root ("" for the root itself)
    const char* reading;  // the status while it runs
    const char* done;
    const char* none;
};
const RootScan kAudioScan = {"*.cda", "", "正在读光驱CD文件...", "搜索光驱CD文件完毕。", "找不到光驱CD文件!!"};
const RootScan kVideoScan = {"*.dat", "Mpegav", "正在读光驱VCD影像文件...", "搜索光驱VCD影像文件完毕。",
                             "找不到光驱VCD文件!!"};

const QString kSearchBusy = QStringLiteral("正在搜索多媒体文件，请先停止搜索！");

// Inserts text where a sorted list box keeps it.
void addSorted(VbListBox* list, const QString& text)
{
    int lo = 0, hi = list->ListCount();
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (ListBoxLess(text, list->List(mid))) hi = mid;
        else lo = mid + 1;
    }
    list->AddItem(text, lo);
}

} // namespace

void CReal::buildDiscScans()
{
    List2 = new VbListBox(QStringLiteral("List2"), this);
    List2->hide();
    connect(Menu_OpenCD, &VbMenu::Click, this, &CReal::Menu_OpenCD_Click);
    connect(Menu_VCD, &VbMenu::Click, this, &CReal::Menu_VCD_Click);
    connect(Menu_CD, &VbMenu::Click, this, &CReal::Menu_CD_Click);
    connect(menu播放所有MP3, &VbMenu::Click, this, &CReal::menu播放所有MP3_Click);
}

// A scan, or the media search it would share the file lists with, is running.
bool CReal::discScanRefused()
{
    if (discScanBusy_) return true;
    if (searchBusy_) {
        ShowStatus(kSearchBusy);
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- the scans

void CReal::scanDriveRoots(bool vcd)
{
    const RootScan& scan = vcd ? kVideoScan : kAudioScan;
    const QString folder = QString::fromUtf8(scan.folder);
    core::ListCdDrives();
    const QString oldPath = File1->Path();
    const QString oldPattern = File1->Pattern();
    List2->Clear();
    File1->setPattern(QString::fromUtf8(scan.pattern));
    ShowStatus(QString::fromUtf8(scan.reading));

    QPointer<CReal> self(this);
    const QStringList roots = PS().CdDriveRoots;
    for (const QString& root : roots) {
        if (root.isEmpty()) continue;  // the empty entry after the last drive
        const QString where = root + folder;
        if (core::FolderExists(where) && File1->setPath(where)) {
            File1->Refresh();
            if (vcd) ShowStatus(QStringLiteral("光驱") + root + QStringLiteral("中有VCD文件！"));
            for (const QString& name : File1->Names())
                addSorted(List2, folder.isEmpty() ? root + name : File1->Path() + u'\\' + name);
        }
        DoEvents();
        if (!self || isUnloaded()) return;
    }

    if (List2->ListCount() > 0) {
        QStringList found;
        for (const QString& item : List2->Items())
            if (!item.isEmpty()) found << item;
        addDiscFinds(found);
        ShowStatus(QString::fromUtf8(scan.done));
    } else {
        ShowStatus(QString::fromUtf8(scan.none));
    }
    File1->setPattern(oldPattern);
    File1->setPath(oldPath);
    File1->Refresh();
}

void CReal::SearchCdAudioTracks()
{
    Hold hold(*this);  // the scan yields to events (an exit meanwhile); the window stays till its end
    if (discScanRefused()) return;
    ReentryGuard busy(discScanBusy_);
    scanDriveRoots(false);
}

void CReal::SearchVcdFiles()
{
    Hold hold(*this);
    if (discScanRefused()) return;
    ReentryGuard busy(discScanBusy_);
    scanDriveRoots(true);
}

void CReal::SearchCdMp3Files()
{
    Hold hold(*this);
    if (discScanRefused()) return;
    ReentryGuard busy(discScanBusy_);
    searchCdMp3Files();
}

void CReal::searchCdMp3Files()
{
    core::PlaybackState& s = PS();
    core::ListCdDrives();
    const QString oldFiles = File1->Path();
    const QString oldPattern = File1->Pattern();
    const QString oldDir = Dir1->Path();
    const bool oldLower = s.LowerPanelShown;
    const bool oldRight = s.RightPanelShown;
    List2->Clear();
    File1->setPattern(QStringLiteral("*.mp3"));
    ShowStatus(QStringLiteral("正在读光驱MP3文件..."));

    // Each disc is searched aside; what was found goes on together, also
    // when a drive that cannot be searched ends the scan where it is.
    const QStringList present = discFinds_ ? *discFinds_ : List1->Items();
    QStringList found;
    bool failed = false;
    QPointer<CReal> self(this);
    const QStringList roots = s.CdDriveRoots;
    for (const QString& root : roots) {
        if (root.isEmpty()) continue;
        if (core::FolderExists(root)) {
            failed = !Dir1->setPath(root);
            if (failed) break;
            s.RightPanelShown = true;
            ResizeRealForm();
            failed = !searchAside(present, &found);
            if (failed || !self || isUnloaded()) break;
        }
        DoEvents();
        if (!self || isUnloaded()) return;
    }
    if (!self || isUnloaded()) return;
    addDiscFinds(found);
    if (failed) return;
    ShowStatus(QStringLiteral("搜索光驱MP3文件完毕。"));
    Dir1->setPath(oldDir);
    File1->setPattern(oldPattern);
    File1->setPath(oldFiles);
    File1->Refresh();
    s.LowerPanelShown = oldLower;
    s.RightPanelShown = oldRight;
    ResizeRealForm();
}

// ---------------------------------------------------------------- the menu

// A scan's finds: set aside while a disc command runs, else added to the
// play list, which the temporary list then stores.
void CReal::addDiscFinds(const QStringList& found)
{
    if (found.isEmpty()) return;
    if (discFinds_) {
        *discFinds_ << found;
        return;
    }
    if (QTreeWidgetItem* node = TreeView1->Node(7)) TreeView1->SelectNode(node);
    List1->AddItems(found);
    core::RebuildPlayListArray();
}

bool CReal::replaceListWithDiscFinds(const std::function<void()>& scans)
{
    QStringList found;
    {
        const QScopedValueRollback<QStringList*> aside(discFinds_, &found);
        scans();
    }
    if (isUnloaded() || found.isEmpty()) return false;
    const QString said = StatusText();  // the scan's own word on what it found
    if (QTreeWidgetItem* node = TreeView1->Node(7)) TreeView1->SelectNode(node);
    List1->Clear();
    List3->Clear();
    List1->AddItems(found);
    core::RebuildPlayListArray();
    ShowStatus(said);
    return true;
}

void CReal::Menu_CD_Click()
{
    Hold hold(*this);
    if (discScanRefused()) return;
    ReentryGuard busy(discScanBusy_);
    if (replaceListWithDiscFinds([this] { scanDriveRoots(false); })) Menu_FromBeginPlay_Click();
}

void CReal::Menu_VCD_Click()
{
    Hold hold(*this);
    if (discScanRefused()) return;
    ReentryGuard busy(discScanBusy_);
    if (replaceListWithDiscFinds([this] { scanDriveRoots(true); })) Menu_FromBeginPlay_Click();
}

void CReal::menu播放所有MP3_Click()
{
    Hold hold(*this);
    if (discScanRefused()) return;
    ReentryGuard busy(discScanBusy_);
    if (replaceListWithDiscFinds([this] { searchCdMp3Files(); })) Menu_FromBeginPlay_Click();
    else if (!isUnloaded()) ShowStatus(QStringLiteral("光驱中没有MP3文件。"));
}

bool CReal::scanEveryDisc()
{
    Hold hold(*this);
    if (discScanRefused()) return false;
    ReentryGuard busy(discScanBusy_);
    return replaceListWithDiscFinds([this] {
        scanDriveRoots(true);
        if (!isUnloaded()) scanDriveRoots(false);
        if (!isUnloaded()) searchCdMp3Files();
    });
}

void CReal::Menu_OpenCD_Click()
{
    QPointer<CfrmMultCDdrives> chooser(&frmMultCDdrives());
    // Only here, where the user asked for the chooser, is a missing drive told.
    if (!CDLETTERS()) core::ShowError(CfrmMultCDdrives::NoDriveText);
    if (chooser && !chooser->isUnloaded()) chooser->Show(true);
}
