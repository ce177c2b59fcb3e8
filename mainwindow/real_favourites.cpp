// The favourites tree: the root "我的收藏" and the six list nodes behind the
// stored play lists, their captions in TList.dat, and drops onto the nodes.
#include "core/favourites.h"
#include "core/fileroutines.h"
#include "core/harvest.h"
#include "core/playroad.h"
#include "mainwindow/favouritesnodes.h"
#include "mainwindow/real.h"
#include "platform/standardicon.h"
#include "platform/dropdata.h"
#include "platform/progfolder.h"
#include "platform/savefailure.h"
#include "platform/textcodec.h"
#include "platform/vbcontrols.h"
#include "platform/vbfilecontrols.h"
#include "platform/vbstr.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QStyle>
#include <QTimer>

using namespace platform;

namespace {

const QString kBadCaptions = QStringLiteral("名称不能相同!且不能为数字!请重新修改收藏夹的名称");
const QString kChooseSubList = QStringLiteral("请选择子收藏夹.");

// A caption the tree refuses as a key: one that reads as a number.
bool readsAsNumber(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) return false;
    if (t.size() > 2 && t[0] == u'&' && (t[1] == u'H' || t[1] == u'h' || t[1] == u'O' || t[1] == u'o')) {
        bool ok = false;
        t.mid(2).toLongLong(&ok, (t[1] == u'H' || t[1] == u'h') ? 16 : 8);
        return ok;
    }
    bool ok = false;
    t.toDouble(&ok);
    return ok;
}

// A caption that survives a save and load of the favourites file: not empty,
// no field separator, no line break, no blanks at either end.
bool storable(const QString& caption)
{
    if (caption.isEmpty()) return false;
    if (caption.contains(u',') || caption.contains(u'\r') || caption.contains(u'\n')) return false;
    return caption.trimmed() == caption;
}

// The dragged text or path is a media link: "." & its extension occurs in the list.
bool isMediaLink(const QString& text)
{
    return core::ContainsText(vb::UCase(core::MediaLinkExtensions), vb::UCase(QStringLiteral(".") + core::ExtensionOf(text)));
}

// Drag and drop from other programs onto the tree's viewport.
class TreeDropFilter : public QObject {
public:
    explicit TreeDropFilter(CReal* r) : QObject(r), r_(r) {}
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        (void)watched;
        switch (e->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* d = static_cast<QDragMoveEvent*>(e);
            d->acceptProposedAction();
            r_->TreeView1_OLEDragOver(d->mimeData(), VbButtonOf(d->buttons()), d->position().toPoint());
            return true;
        }
        case QEvent::DragLeave:
            r_->TreeView1_OLEDragOver(nullptr, -1, QPoint());
            return true;
        case QEvent::Drop: {
            auto* d = static_cast<QDropEvent*>(e);
            d->acceptProposedAction();
            r_->TreeView1_OLEDragDrop(d->mimeData(), d->position().toPoint());
            return true;
        }
        case QEvent::MouseButtonRelease:
            // After the tree has handled the click (NodeClick comes first).
            QTimer::singleShot(0, r_, [r = r_] {
                if (!r->isUnloaded()) r->TreeView1_Click();
            });
            return false;
        default:
            return false;
        }
    }

private:
    CReal* r_;
};

} // namespace

int AddFavouritesNode(const QString& caption)
{
    CReal& r = real();
    const int err = r.TreeView1->AddNode(QString(), caption, caption, 1, 4);
    if (err) return err;
    r.Menu_LoadMyFaveate->setCaption(core::LoadCaptionFor(caption));
    r.Menu_MyFavorate->setCaption(core::SaveCaptionFor(caption));
    return 0;
}

int SetListMenuCaptions(const QString& caption, const QString& parentCaption, int n)
{
    CReal& r = real();
    // An empty parent key still names a node that must exist (never the top level).
    const int err = r.TreeView1->AddNode(parentCaption.isNull() ? QStringLiteral("") : parentCaption, caption,
                                         caption, 2, 3);
    if (err) return err;
    if (VbMenu* load = r.LoadMenuOfList(n)) load->setCaption(core::LoadCaptionFor(caption));
    if (VbMenu* save = r.SaveMenuOfList(n)) save->setCaption(core::SaveCaptionFor(caption));
    return 0;
}

void CReal::connectFavourites()
{
    TreeView1->setImages({StandardIcon(QStyle::SP_DirClosedIcon), StandardIcon(QStyle::SP_FileIcon),
                          StandardIcon(QStyle::SP_MediaPlay), StandardIcon(QStyle::SP_DirOpenIcon)});
    TreeView1->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    TreeView1->viewport()->setAcceptDrops(true);
    TreeView1->viewport()->installEventFilter(new TreeDropFilter(this));
    connect(TreeView1, &VbTreeView::NodeClick, this, &CReal::TreeView1_NodeClick);
    connect(TreeView1, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem*) { TreeView1_Expand(); });
    connect(TreeView1, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem*) { TreeView1_Collapse(); });
    connect(TreeView1->itemDelegate(), &QAbstractItemDelegate::commitData, this,
            [this](QWidget*) { TreeView1_AfterLabelEdit(); });
    connect(Menu_SaveMyFavrate, &VbMenu::Click, this, &CReal::Menu_SaveMyFavrate_Click);
    connect(Menu_LoadMyFavrate, &VbMenu::Click, this, &CReal::Menu_LoadMyFavrate_Click);
}

namespace {
void makeEditable(VbTreeView* tree)
{
    for (int i = 1; i <= tree->NodeCount(); ++i)
        if (QTreeWidgetItem* n = tree->Node(i)) n->setFlags(n->flags() | Qt::ItemIsEditable);
}
} // namespace

void CReal::MyDocu()
{
    TreeView1->setRootIsDecorated(true);
    const QString root = core::DefaultFavouritesRoot;
    TreeView1->AddNode(QString(), root, root, 1, 4);
    for (const char* c : {"最爱", "较好", "MP3", "MIDI", "RM", "临时"}) {
        const QString t = QString::fromUtf8(c);
        TreeView1->AddNode(root, t, t, 2, 3);
    }
    makeEditable(TreeView1);
    if (QTreeWidgetItem* n = TreeView1->Node(1)) n->setExpanded(true);
}

void CReal::Menu_LoadMyFavrate_Click()
{
    // The list shown stays the current list across the reload.
    const int current = TreeView1->IndexOf(CurrentListNode());
    // A file that is there but cannot be read (one too large) leaves the tree as it is: without
    // its nodes no list could be shown or saved, and the next save keeps that file aside.
    const QString path = ProgramFile(QStringLiteral("TList.dat"));
    QStringList lines;
    const bool read = ReadAnsiLines(path, &lines);
    if (!read && QFileInfo::exists(path) && TreeView1->Node(1)) return;
    DropTargetNode = nullptr;
    gestureNode_ = nullptr;
    TreeView1->ClearNodes();

    if (read) {
        int k = 1;
        for (const QString& line : lines) {
            QString caption, parent;
            if (!core::ParseFavouritesLine(line, &caption, &parent)) break;
            const int err = k == 1 ? AddFavouritesNode(caption) : SetListMenuCaptions(caption, parent, k);
            if (err) break;
            ++k;
        }
    }
    makeEditable(TreeView1);
    if (QTreeWidgetItem* n = TreeView1->Node(1)) n->setExpanded(true);
    if (QTreeWidgetItem* n = TreeView1->Node(current)) TreeView1->SelectNode(n);
}

void CReal::Menu_SaveMyFavrate_Click()
{
    QStringList captions;
    for (int i = 1; i <= 7; ++i) {
        QTreeWidgetItem* n = TreeView1->Node(i);
        if (!n) {
            ShowStatus(kBadCaptions);
            return;
        }
        captions << VbTreeView::TextOf(n);
    }
    for (int i = 0; i < 7; ++i) {
        bool bad = readsAsNumber(captions[i]) || !storable(captions[i]);
        for (int j = i + 1; j < 7 && !bad; ++j) bad = captions[i] == captions[j];
        if (bad) {
            ShowStatus(kBadCaptions);
            return;
        }
    }
    const QString path = ProgramFile(QStringLiteral("TList.dat"));
    QString why;
    if (!core::SaveFavouritesFile(*TreeView1, path, &why)) {
        // Nothing was stored: the program's own word, then which file and why.
        ReportSaveFailure(path, why);
        ShowStatusBeforeHeld(kBadCaptions);
    }
}

void CReal::TreeView1_AfterLabelEdit() { TreeLabelEdited = true; }

void CReal::TreeView1_Click()
{
    if (!TreeLabelEdited) return;
    TreeLabelEdited = false;
    Menu_SaveMyFavrate_Click();
    Menu_LoadMyFavrate_Click();
}

void CReal::TreeView1_Collapse() { TreeView1->setNodeImage(TreeView1->Node(1), 1); }

void CReal::TreeView1_Expand() { TreeView1->setNodeImage(TreeView1->Node(1), 4); }

void CReal::TreeView1_NodeClick(QTreeWidgetItem* node)
{
    switch (TreeView1->IndexOf(node)) {
    case 1:
        // The lists empty; the play-list array stays as it was (the root
        // stores nothing, and what played goes on to its end).
        ShowStatus(QStringLiteral("请点击分支项目,加载文件列表"));
        List1->Clear();
        List3->Clear();
        break;
    case 2: Menu_Load1_Click(); break;
    case 3: Menu_Load2_Click(); break;
    case 4: Menu_Load3_Click(); break;
    case 5: Menu_Load4_Click(); break;
    case 6: Menu2_LoadFileFromPc_Click(); break;
    case 7: Menu_LoadSelfD_Click(); break;
    default: break;
    }
}

QTreeWidgetItem* CReal::CurrentListNode() const
{
    if (!treeGesture_) return TreeView1->SelectedNode();
    return TreeView1->IndexOf(gestureNode_) ? gestureNode_ : nullptr;
}

void CReal::TreeView1_OLEDragOver(const QMimeData* data, int button, const QPoint& pos)
{
    (void)data;
    if (button < 0) {
        // The drag left the tree: the current list is selected again.
        if (treeGesture_) {
            treeGesture_ = false;
            TreeView1->SelectNode(TreeView1->IndexOf(gestureNode_) ? gestureNode_ : nullptr);
            gestureNode_ = nullptr;
        }
        return;
    }
    if (button == 2) return;  // the right button alone drags nothing onto the tree
    if (!treeGesture_) {
        // Nodes are selected while the drag is over them, only to show where it goes.
        treeGesture_ = true;
        gestureNode_ = TreeView1->SelectedNode();
    }
    QTreeWidgetItem* node = TreeView1->itemAt(pos);
    DropTargetNode = node;
    ShowStatus(QStringLiteral("请先选择合适的收藏夹，再放下拖动的文件或地址。"));
    if (!node) {
        ShowStatus(QStringLiteral("请选择收藏夹."));
        return;
    }
    // Selected where it is: the tree must not scroll another node under the pointer.
    const bool scrolls = TreeView1->hasAutoScroll();
    TreeView1->setAutoScroll(false);
    TreeView1->SelectNode(node);
    TreeView1->setAutoScroll(scrolls);
    if (TreeView1->IndexOf(node) == 1) ShowStatus(kChooseSubList);
    else ShowStatus(QStringLiteral("您选择的是:[") + VbTreeView::TextOf(node) + QStringLiteral("]."));
}

void CReal::TreeView1_OLEDragDrop(const QMimeData* data, const QPoint& pos)
{
    QTreeWidgetItem* node = TreeView1->itemAt(pos);
    DropTargetNode = node;
    TreeView1_OLEDragOver(nullptr, -1, QPoint());  // the gesture ends here
    if (!node) return;
    const int n = TreeView1->IndexOf(node);
    const QString caption = VbTreeView::TextOf(node);
    const int current = TreeView1->IndexOf(CurrentListNode());

    // One entry onto node n. The list on screen is list n's own content when
    // n is the current node: the entry joins it, and the automatic save stores it.
    auto store = [&](const QString& entry) {
        if (!isMediaLink(entry)) return;
        if (n == 1) {
            ShowStatus(kChooseSubList);
        } else if (n == current && n >= 2 && n <= 7) {
            List1->AddItem(entry);
            core::RebuildPlayListArray();
            ShowStatus(QStringLiteral("文件已放入『") + caption + QStringLiteral("』！"));
        } else {
            SaveOneFileTo(n, entry);
        }
    };

    const DropData d = ReadDropData(data);
    if (d.hasText) store(d.text);
    if (!d.hasFiles) return;
    const QString f = d.firstFile();
    if (core::DiskFileExists(f)) {
        store(f);
        return;
    }
    if (n == 1) {
        ShowStatus(kChooseSubList);
        return;
    }
    if (!core::FolderExists(f)) {
        ShowStatus(QStringLiteral("找不到文件夹：") + f);
        return;
    }
    if (SearchRunning()) {
        ShowStatus(QStringLiteral("正在搜索多媒体文件，请先停止搜索！"));
        return;
    }
    if (n == current && n >= 2 && n <= 7) {
        // The shown list is list n: search into it; the save that ends the search stores it.
        const QString old = Dir1->Path();
        if (!Dir1->setPath(f)) {
            ShowStatus(QStringLiteral("找不到文件夹：") + f);
            return;
        }
        const bool ran = Command7_Click();
        if (isUnloaded()) return;
        Dir1->setPath(old);
        if (!ran) return;
        Menu_SaveList_Click();
    } else {
        // Another list: its file takes the folder's files, the shown list stays as it is.
        if (SearchFolderIntoList(f, n) < 0 || isUnloaded()) return;
    }
    ShowStatus(QStringLiteral("你拖动的文件夹下的所有媒体文件已被加入『") + caption + QStringLiteral("』！"));
}

long CReal::GetTreeBackColor(const VbTreeView* tree) { return VbColorOf(tree->palette().color(QPalette::Base)); }

long CReal::GetTreeTextColor(const VbTreeView* tree) { return VbColorOf(tree->palette().color(QPalette::Text)); }

void CReal::SetTreeBackColor(long color, VbTreeView* tree)
{
    QPalette p = tree->palette();
    p.setColor(QPalette::Base, VbColor(color));
    tree->setPalette(p);
}

void CReal::SetTreeTextColor(long color, VbTreeView* tree)
{
    QPalette p = tree->palette();
    p.setColor(QPalette::Text, VbColor(color));
    tree->setPalette(p);
}
