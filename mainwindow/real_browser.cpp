// The file browser of the right-hand panel and the media search: the one
// engine that gathers the media files of a folder tree, behind the search
// button, the folder-search menus, folder drops and the disc scan.
#include "core/fileroutines.h"
#include "core/playbackstate.h"
#include "core/playroad.h"
#include "mainwindow/real.h"
#include "platform/standardicon.h"
#include "platform/drives.h"
#include "platform/events.h"
#include "platform/shellfolders.h"
#include "platform/textcodec.h"
#include "platform/vbfilecontrols.h"
#include "platform/vbinputs.h"
#include "platform/vbstr.h"

#include <QApplication>
#include <QDrag>
#include <QFile>
#include <QMimeData>
#include <QStyle>
#include <algorithm>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <vector>

using namespace platform;

// Where a running search puts what it finds, and how it tells that a path is
// already there: an entry that begins with the path, letter case ignored,
// keeps it out (the list box's prefix search).
class LibrarySearch {
public:
    virtual ~LibrarySearch() = default;
    virtual bool intoList1() const = 0;
    bool has(const QString& candidate)
    {
        refresh();
        const QString f = candidate.toCaseFolded();
        auto it = std::lower_bound(base_.begin(), base_.end(), f);
        if (it != base_.end() && it->startsWith(f)) return true;
        auto jt = added_.lower_bound(f);
        return jt != added_.end() && jt->startsWith(f);
    }
    // Counts an entry as present from now on.
    void remember(const QString& entry) { added_.insert(entry.toCaseFolded()); }
    // Puts the remembered entries of one folder where they belong.
    virtual void store(const QStringList& entries) = 0;
    // Sub-folders already searched, by file-system identity (a second way
    // into the same folder, such as a bind mount, is not walked again).
    bool firstVisit(const QString& folder)
    {
        struct stat st {};
        if (::stat(QFile::encodeName(folder).constData(), &st) != 0) return true;
        return visited_.insert({static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)}).second;
    }

protected:
    void setBase(const QStringList& entries)
    {
        base_.clear();
        base_.reserve(static_cast<size_t>(entries.size()));
        for (const QString& e : entries) base_.push_back(e.toCaseFolded());
        std::sort(base_.begin(), base_.end());
        added_.clear();
    }
    virtual void refresh() {}

private:
    std::vector<QString> base_;
    std::set<QString> added_;
    std::set<std::pair<uint64_t, uint64_t>> visited_;
};

namespace {

// The play list itself. Other handlers may change List1 while the search
// yields to events; the index is then built again from what the list holds.
class List1Search : public LibrarySearch {
public:
    explicit List1Search(VbListBox* list) : list_(list)
    {
        auto* m = list->model();
        auto dirty = [this] {
            if (!adding_) stale_ = true;
        };
        conns_ << QObject::connect(m, &QAbstractItemModel::rowsInserted, dirty)
               << QObject::connect(m, &QAbstractItemModel::rowsRemoved, dirty)
               << QObject::connect(m, &QAbstractItemModel::dataChanged, dirty)
               << QObject::connect(m, &QAbstractItemModel::modelReset, dirty)
               << QObject::connect(m, &QAbstractItemModel::layoutChanged, dirty);
    }
    ~List1Search() override
    {
        for (const auto& c : conns_) QObject::disconnect(c);
    }
    bool intoList1() const override { return true; }
    void store(const QStringList& entries) override
    {
        adding_ = true;
        list_->AddItems(entries);
        adding_ = false;
    }

protected:
    void refresh() override
    {
        if (!stale_) return;
        setBase(list_->Items());
        stale_ = false;
    }

private:
    VbListBox* list_;
    QList<QMetaObject::Connection> conns_;
    bool stale_ = true;
    bool adding_ = false;
};

// A stored list: found entries are collected for appending to its file.
class ListFileSearch : public LibrarySearch {
public:
    explicit ListFileSearch(const QStringList& entries) { setBase(entries); }
    bool intoList1() const override { return false; }
    void store(const QStringList& entries) override { found << entries; }
    QStringList found;
};

const char* const kFilters[] = {
    "所有多媒体文件(All WindowsMedia Format)",
    "*.rm;*.ra;*.rmj;*.rmvb",
    "*.ram;*.rmm",
    "*.mp3;*.mp2;*.mp1;*.mpa;*.mpga",
    "*.m3u;*.pls;*.xpl",
    "*.mid;*.midi;*.rmi",
    "*.wav;*.cda",
    "*.au;*.snd",
    "*.aiff;*.aif;*.aifc",
    "*.avi;*.wmv",
    "*.mpg;*.mpeg;*.mpv",
    "*.smi;*.smil",
    "*.ssm;*.sdp",
    "*.asf;*.asx",
    "*.wm;*.wmx;*.wmp",
    "*.wma;*.wax;*.wvx",
    "*.mpe;*.m1v;*.mpv2;*.mp2v",
    "*.ivf",
    "*.dat",
    "*.rt",
    "*.rp",
    "*.gif;*.jpg;png",
    "*.swf",
    "*.*",
};

const QString kAllMedia = QStringLiteral("所有多媒体文件(All WindowsMedia Format)");
const QString kChooseType = QStringLiteral("请先选择或输入您要搜索的文件类型");
const QString kMissingFolder = QStringLiteral("找不到文件夹：");
const QString kSearchBusy = QStringLiteral("正在搜索多媒体文件，请先停止搜索！");

} // namespace

// ---------------------------------------------------------------- the panel

void CReal::buildBrowser()
{
    // The search panel; the file-information panel Frame2 shares its place.
    Frame4 = new VbFrame(QStringLiteral("Frame4"), this);
    Drive1 = new VbDriveListBox(QStringLiteral("Drive1"), Frame4);
    Dir1 = new VbDirListBox(QStringLiteral("Dir1"), Frame4);
    File1 = new VbFileListBox(QStringLiteral("File1"), Frame4);
    Combo1 = new VbComboBox(QStringLiteral("Combo1"), true, Frame4);
    Label2 = new VbLabel(QStringLiteral("Label2"), Frame4);
    Label2->setCaption(QStringLiteral("文件类型:"));
    Label2->setBuddy(Combo1);  // the filter box is named by its caption, in either language
    Command1 = new VbCommandButton(QStringLiteral("Command1"), QStringLiteral("停止搜索"), Frame4);
    Command7 = new VbCommandButton(QStringLiteral("Command7"), QStringLiteral("搜索"), Frame4);
    Command8 = new VbCommandButton(QStringLiteral("Command8"), QStringLiteral("载入"), Frame4);
    Image1 = new VbImage(QStringLiteral("Image1"), Frame4);
    Image1->setPicture(StandardIcon(QStyle::SP_FileIcon), QSize(32, 32));
    Image1->hide();
    File1->setPath(Dir1->Path());
    Drive1->setDrive(Dir1->Path());

    connect(Drive1, &VbDriveListBox::Change, this, &CReal::Drive1_Change);
    connect(Dir1, &VbDirListBox::Change, this, &CReal::Dir1_Change);
    connect(Dir1, &VbDirListBox::Click, this, &CReal::Dir1_Click);
    connect(File1, &VbFileListBox::MouseDown, this, &CReal::File1_MouseDown);
    connect(Combo1, &VbComboBox::Change, this, &CReal::Combo1_Change);
    connect(Combo1, &VbComboBox::Click, this, &CReal::Combo1_Click);
    connect(Command1, &VbCommandButton::Click, this, &CReal::Command1_Click);
    connect(Command7, &VbCommandButton::Click, this, [this] { Command7_Click(); });
    connect(Command8, &VbCommandButton::Click, this, &CReal::Command8_Click);
    connect(Menu_搜索我的文档和桌面, &VbMenu::Click, this, &CReal::Menu_搜索我的文档和桌面_Click);
    connect(Menu_搜索IE缓存, &VbMenu::Click, this, &CReal::Menu_搜索IE缓存_Click);
    connect(menu搜索系统缓存, &VbMenu::Click, this, &CReal::menu搜索系统缓存_Click);
    connect(Menu1_AddDir, &VbMenu::Click, this, &CReal::Menu1_AddDir_Click);
}

void CReal::加载文件过滤器到Combo1()
{
    Combo1->Clear();
    for (const char* f : kFilters) Combo1->AddItem(QString::fromUtf8(f));
    Combo1->setListIndex(Combo1->ListCount() - 1);
}

void CReal::Combo1_Change()
{
    const QString t = Combo1->Text();
    File1->setPattern(t == kAllMedia ? MediaFilePattern : t);
    Combo1->setToolTipText(t);
}

void CReal::Combo1_Click()
{
    const QString t = Combo1->Text();
    File1->setPattern(t == kAllMedia ? MediaFilePattern : t);
}

void CReal::Drive1_Change()
{
    static bool reverting = false;
    if (reverting) return;
    const QString old = Dir1->Path();
    if (Dir1->setPath(Drive1->Drive())) return;
    reverting = true;
    Drive1->setDrive(old);
    reverting = false;
    ShowStatus(QStringLiteral("驱动器没有准备好！ 请准备好重试！"));
}

void CReal::Dir1_Change() { File1->setPath(Dir1->Path()); }

void CReal::Dir1_Click()
{
    const QString target = Dir1->List(Dir1->ListIndex());
    if (!target.isEmpty() && !Dir1->setPath(target)) ShowStatus(kMissingFolder + target);
}

void CReal::File1_MouseDown(int button, int shift, double x, double y)
{
    (void)shift;
    (void)x;
    (void)y;
    if (button != 2) return;
    auto* drag = new QDrag(File1);
    auto* data = new QMimeData;
    data->setData(QStringLiteral("application/x-quorvella-file1"), File1->FileName().toUtf8());
    drag->setMimeData(data);
    drag->setPixmap(Image1->Picture());
    ShowStatus(QStringLiteral("你可以先选中的文件，再点击鼠标右键拖放到点歌单。"), core::StatusLine::Tone::Hint);
    drag->exec(Qt::CopyAction | Qt::MoveAction);
}

// ---------------------------------------------------------------- the search

void CReal::载入文件列表()
{
    std::unique_ptr<LibrarySearch> own;
    LibrarySearch* target = searchTarget_;
    if (!target) {
        own = std::make_unique<List1Search>(List1);
        target = own.get();
    }
    if (target->intoList1() && List1->ListCount() >= 1 && vb::Trim(List1->List(0)).isEmpty()) List1->RemoveItem(0);

    QString prefix = Dir1->Path();
    // A folder of a disc keeps the drive form ("F:\Songs\a.mp3").
    const QChar separator = IsDrivePath(prefix) ? u'\\' : u'/';
    if (!prefix.endsWith(separator)) prefix += separator;
    const QStringList& names = File1->Names();
    if (names.isEmpty()) return;
    QStringList found;
    for (const QString& name : names) {
        const QString candidate = prefix + name;
        if (target->has(candidate)) continue;
        target->remember(candidate);
        found << candidate;
    }
    target->store(found);
    // The count is written for every file; only the last one is ever seen.
    ShowStatus(QString::number(names.size() - 1));
}

void CReal::DirSearch()
{
    if (!searchTarget_) return;
    const QString here = Dir1->Path();
    QStringList subs;
    for (int i = 0; i < Dir1->ListCount(); ++i)
        if (!Dir1->IsLink(i)) subs << Dir1->List(i);  // links to folders are not followed
    if (subs.isEmpty() || StopSearch) return;

    for (const QString& sub : subs) {
        DoEvents();
        if (isUnloaded()) StopSearch = true;
        if (StopSearch) break;
        if (!searchTarget_->firstVisit(sub)) continue;
        if (!Dir1->setPath(sub)) continue;  // unreadable or gone: the next one
        ShowStatus(Dir1->Path());
        载入文件列表();
        if (Dir1->ListCount() > 0) DirSearch();
    }
    Dir1->setPath(here);
}

bool CReal::Command7_Click()
{
    // The search yields to events: an exit meanwhile unloads the window,
    // which stays until the search has returned.
    Hold hold(*this);
    if (searchBusy_) {
        ShowStatus(kSearchBusy);
        return false;
    }
    ReentryGuard busy(searchBusy_);
    // A caller may have named another place for the files (a stored list).
    List1Search intoList(List1);
    LibrarySearch* into = nextSearchInto_ ? nextSearchInto_ : &intoList;
    nextSearchInto_ = nullptr;

    // The stop button stays on screen while the search runs (the panel
    // toggles rest meanwhile), and the window gets its panels back after.
    const PanelsBeforeSearch panels = ShowPanelsForSearch();
    Dir1->setVisible(false);
    File1->setVisible(false);
    Drive1->setEnabled(false);
    Combo1->setEnabled(false);
    StopSearch = false;
    ShowStatus(QStringLiteral("正在搜索多媒体文件..."));

    const QString start = Dir1->List(Dir1->ListIndex());
    const bool opened = Dir1->setPath(start);
    if (opened) {
        searchTarget_ = into;
        into->firstVisit(Dir1->Path());
        载入文件列表();
        DoEvents();
        const QString searched = Dir1->Path();
        if (!isUnloaded()) DirSearch();
        searchTarget_ = nullptr;
        if (!isUnloaded() && Dir1->Path() != searched) Dir1->setPath(searched);
    }
    StopSearch = true;
    if (isUnloaded()) return false;  // the window went away while the search yielded

    RestorePanelsAfterSearch(panels);  // before the texts: the side buttons' own hover texts come first
    ShowStatus(QStringLiteral("搜索文件结束!"));
    Dir1->setVisible(true);
    File1->setVisible(true);
    Drive1->setEnabled(true);
    Combo1->setEnabled(true);
    if (!opened) {
        ShowStatus(kMissingFolder + start);
    } else if (into->intoList1()) {
        core::RebuildPlayListArray();
        ShowStatus(QStringLiteral("目前可播放的文件数为：") + QString::number(List1->ListCount()) +
                   QStringLiteral(" 个"));
    }
    return opened;
}

void CReal::Command8_Click()
{
    if (SearchRunning()) {
        ShowStatus(kSearchBusy);
        return;
    }
    载入文件列表();
    core::RebuildPlayListArray();
    ShowStatus(QStringLiteral("目前可播放的文件数为：") + QString::number(List1->ListCount()) +
               QStringLiteral(" 个"));
}

void CReal::Command1_Click() { StopSearch = true; }

int CReal::SearchFolderIntoList(const QString& folder, int n)
{
    if (searchBusy_) {
        ShowStatus(kSearchBusy);
        return -1;
    }
    const QString path = ListFilePath(n);
    if (path.isEmpty()) {
        ShowStatus(QStringLiteral("无法保存,选择合适的收藏夹"));
        return -1;
    }
    QStringList stored;
    ReadAnsiLines(path, &stored);
    QStringList entries;
    for (const QString& l : stored)
        if (!vb::Trim(l).isEmpty()) entries << l;

    const QString old = Dir1->Path();
    if (!Dir1->setPath(folder)) {
        ShowStatus(kMissingFolder + folder);
        return -1;
    }
    ListFileSearch into(entries);
    nextSearchInto_ = &into;
    const bool ran = Command7_Click();
    nextSearchInto_ = nullptr;
    if (isUnloaded()) return -1;
    Dir1->setPath(old);
    if (!ran) return -1;
    if (!into.found.isEmpty() && !appendToListFile(n, into.found)) return -1;
    return static_cast<int>(into.found.size());
}

bool CReal::searchAside(const QStringList& present, QStringList* found)
{
    ListFileSearch into(present + *found);
    nextSearchInto_ = &into;
    const bool ran = Command7_Click();
    nextSearchInto_ = nullptr;
    *found << into.found;
    return ran;
}

// ---------------------------------------------------------------- searches of named folders

bool CReal::openForSearch(const QString& folder)
{
    if (!folder.isEmpty() && Dir1->setPath(folder)) return true;
    ShowStatus(kMissingFolder + folder);
    return false;
}

void CReal::Menu_搜索我的文档和桌面_Click()
{
    if (searchBusy_) {
        ShowStatus(kSearchBusy);
        return;
    }
    ShowStatus(kChooseType);
    const bool desktop = openForSearch(DesktopFolder());
    core::PS().LowerPanelShown = true;
    core::PS().RightPanelShown = true;
    ResizeRealForm();
    if (desktop) Command7_Click();
    if (isUnloaded()) return;
    if (openForSearch(DocumentsFolder())) Command7_Click();
}

void CReal::Menu_搜索IE缓存_Click()
{
    if (searchBusy_) {
        ShowStatus(kSearchBusy);
        return;
    }
    ShowStatus(kChooseType);
    const QStringList caches = BrowserCacheFolders();
    core::PS().LowerPanelShown = true;
    core::PS().RightPanelShown = true;
    ResizeRealForm();
    if (caches.isEmpty()) {
        ShowStatus(QStringLiteral("找不到浏览器的缓存文件夹：") + UserCacheFolder());
        return;
    }
    for (const QString& c : caches) {
        if (isUnloaded()) return;
        if (openForSearch(c)) Command7_Click();
    }
}

void CReal::menu搜索系统缓存_Click()
{
    if (searchBusy_) {
        ShowStatus(kSearchBusy);
        return;
    }
    const bool ok = openForSearch(UserCacheFolder());
    core::PS().LowerPanelShown = true;
    core::PS().RightPanelShown = true;
    ResizeRealForm();
    if (ok) Command7_Click();
}

void CReal::Menu1_AddDir_Click()
{
    if (searchBusy_) {
        ShowStatus(kSearchBusy);
        return;
    }
    ShowStatus(kChooseType);
    core::PS().LowerPanelShown = true;
    core::PS().RightPanelShown = true;
    ResizeRealForm();
    Command7_Click();
}
