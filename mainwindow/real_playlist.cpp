// The play list on screen: List1 (paths and addresses) and its display twin
// List3 — playing an entry by double-click, the selection that follows from
// List3 to List1, the hover tips, drags from the file list and drops from
// other programs, the right-button menu, and the four buttons beside it.
#include "core/fileroutines.h"
#include "core/harvest.h"
#include "core/playbackstate.h"
#include "core/playroad.h"
#include "mainwindow/real.h"
#include "platform/dropdata.h"
#include "platform/vbfilecontrols.h"
#include "platform/vbstr.h"

#include <QCursor>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <algorithm>
#include <cmath>
#include <vector>

using namespace platform;
using core::PS;

namespace {

// Drags onto the two lists: the file list's own drag (its private type) on
// either list, drags from other programs on List1 only.
class PlayListDropFilter : public QObject {
public:
    PlayListDropFilter(CReal* r, VbListBox* list) : QObject(list), r_(r), list_(list) {}
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        (void)watched;
        switch (e->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* d = static_cast<QDragMoveEvent*>(e);
            const bool fromFile1 = d->mimeData()->hasFormat(CReal::File1DragType);
            if (!fromFile1 && list_ != r_->List1) {
                d->ignore();
                return true;
            }
            d->acceptProposedAction();
            if (!fromFile1) r_->List1_OLEDragOver(d->mimeData());
            return true;
        }
        case QEvent::Drop: {
            auto* d = static_cast<QDropEvent*>(e);
            const QMimeData* data = d->mimeData();
            if (data->hasFormat(CReal::File1DragType)) {
                d->acceptProposedAction();
                const QString source = QString::fromUtf8(data->data(CReal::File1DragType));
                if (list_ == r_->List1) r_->List1_DragDrop(source);
                else r_->List3_DragDrop(source);
            } else if (list_ == r_->List1) {
                d->acceptProposedAction();
                r_->List1_OLEDragDrop(data);
            } else {
                d->ignore();
            }
            return true;
        }
        default:
            return false;
        }
    }

private:
    CReal* r_;
    VbListBox* list_;
};

// A local path: no protocol, and a drive path or an absolute path.
bool isLocalEntry(const QString& s)
{
    return !s.contains(QLatin1String("://"), Qt::CaseInsensitive) && core::IsLocalDiskPath(s);
}

// A number as the classic conversion writes it: as many digits as it needs.
QString numberText(double v) { return QString::number(v, 'g', 15); }

// The entries of List1 that begin with a text, letter case ignored, answered
// from a sorted index of the case-folded entries (new entries join it).
class PrefixIndex {
public:
    explicit PrefixIndex(const QStringList& entries)
    {
        folded_.reserve(static_cast<size_t>(entries.size()));
        for (const QString& e : entries) folded_.push_back(e.toCaseFolded());
        std::sort(folded_.begin(), folded_.end());
    }
    bool hasEntryBeginningWith(const QString& text) const
    {
        const QString f = text.toCaseFolded();
        const auto it = std::lower_bound(folded_.begin(), folded_.end(), f);
        return it != folded_.end() && it->startsWith(f);
    }
    void add(const QString& entry)
    {
        QString f = entry.toCaseFolded();
        folded_.insert(std::lower_bound(folded_.begin(), folded_.end(), f), std::move(f));
    }

private:
    std::vector<QString> folded_;
};

} // namespace

void CReal::buildPlayListControls()
{
    Command2 = new VbCommandButton(QStringLiteral("Command2"), QStringLiteral("保存"), this);
    Command3 = new VbCommandButton(QStringLiteral("Command3"), QStringLiteral("清空"), this);
    Command4 = new VbCommandButton(QStringLiteral("Command4"), QStringLiteral("选择清除"), this);
    Command5 = new VbCommandButton(QStringLiteral("Command5"), QStringLiteral("加载"), this);

    connect(List1, &VbListBox::DblClick, this, &CReal::List1_DblClick);
    connect(List3, &VbListBox::DblClick, this, &CReal::List3_DblClick);
    connect(List3, &VbListBox::Click, this, &CReal::List3_Click);
    connect(List1, &VbListBox::MouseMove, this, &CReal::List1_MouseMove);
    connect(List3, &VbListBox::MouseMove, this, &CReal::List3_MouseMove);
    connect(List1, &VbListBox::MouseDown, this, &CReal::List1_MouseDown);
    connect(List3, &VbListBox::MouseDown, this, &CReal::List3_MouseDown);
    connect(Command2, &VbCommandButton::Click, this, &CReal::Command2_Click);
    connect(Command3, &VbCommandButton::Click, this, &CReal::Command3_Click);
    connect(Command4, &VbCommandButton::Click, this, &CReal::Command4_Click);
    connect(Command5, &VbCommandButton::Click, this, &CReal::Command5_Click);

    for (VbListBox* l : {List1, List3}) {
        l->viewport()->setAcceptDrops(true);
        l->viewport()->installEventFilter(new PlayListDropFilter(this, l));
    }
}

// ---------------------------------------------------------------- playing

void CReal::PlayDoubleClickedEntry(VbListBox* list)
{
    if (list->ListCount() == 0) return;
    const int i = list->ListIndex();
    if (vb::Trim(list->List(i)).isEmpty()) return;
    PS().CurrentIndex = i + 1;
    Menu_Pause->setCaption(QStringLiteral("播放(Play)"));
    PS().CurrentPlayState = core::PS_STOPPED;
    core::PlayCurrentItem();
    if (isUnloaded()) return;
    播放状态判断();
}

void CReal::List1_DblClick()
{
    Hold hold(*this);  // the play routine may yield to events (an exit meanwhile)
    PlayDoubleClickedEntry(List1);
}

void CReal::List3_DblClick()
{
    Hold hold(*this);
    List1->setListIndex(List3->ListIndex());
    PlayDoubleClickedEntry(List3);
}

void CReal::List3_Click() { List1->setListIndex(List3->ListIndex()); }

// ---------------------------------------------------------------- hover tips

void CReal::showEntryTip(VbListBox* list, double x, double y)
{
    // The entry nearest the pointer; outside the list the old tip stays.
    const int i = list->ItemFromPoint(QPoint(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y))));
    if (i < 0) return;
    const QString s = List1->List(i);
    const QString name = list == List1 ? core::DisplayTitle(s) : s;
    QString tip = QStringLiteral("第 ") + QString::number(i + 1) + QStringLiteral(" 首: ") + name;
    if (isLocalEntry(s)) {
        if (core::LocalItemExists(s)) {
            const double kb = static_cast<double>(QFileInfo(core::LocalPathOf(s)).size()) / 1000.0;
            tip += QStringLiteral(" 文件大小：") + numberText(kb) + QStringLiteral("KB");
        } else {
            tip += QStringLiteral(" 该文件不存在！");
        }
    }
    list->setToolTipText(tip);
}

void CReal::List1_MouseMove(int button, int shift, double x, double y)
{
    (void)button;
    (void)shift;
    showEntryTip(List1, x, y);
}

void CReal::List3_MouseMove(int button, int shift, double x, double y)
{
    (void)button;
    (void)shift;
    showEntryTip(List3, x, y);
}

// ---------------------------------------------------------------- right button

void CReal::List1_MouseDown(int button, int shift, double x, double y)
{
    (void)shift;
    (void)x;
    (void)y;
    if (button == 2) Menu1->PopupAt(QCursor::pos());
}

void CReal::List3_MouseDown(int button, int shift, double x, double y) { List1_MouseDown(button, shift, x, y); }

// ---------------------------------------------------------------- drags from the file list

void CReal::List1_DragDrop(const QString& sourceValue) { List1_List3_DragDrop(sourceValue); }
void CReal::List3_DragDrop(const QString& sourceValue) { List1_List3_DragDrop(sourceValue); }

void CReal::List1_List3_DragDrop(const QString& sourceValue)
{
    QString folder = File1->Path();
    if (!folder.endsWith(u'/') && !folder.endsWith(u'\\')) folder += u'/';
    if (File1->ListCount() > 0 && sourceValue == File1->FileName()) {
        QStringList candidates;
        for (int j = 0; j < File1->ListCount(); ++j)
            if (File1->Selected(j)) candidates << folder + File1->List(j);
        if (!candidates.isEmpty()) {
            // A candidate is present when an entry begins with it.
            PrefixIndex present(List1->Items());
            QStringList added;
            for (const QString& c : candidates) {
                if (present.hasEntryBeginningWith(c)) continue;
                present.add(c);
                added << c;
            }
            List1->AddItems(added);
        }
    }
    core::RebuildPlayListArray();
}

// ---------------------------------------------------------------- drops from other programs

void CReal::List1_OLEDragOver(const QMimeData* data) { Form_OLEDragOver(data); }

void CReal::List1_OLEDragDrop(const QMimeData* data)
{
    auto passes = [](const QString& t) {
        return core::ContainsText(core::MediaLinkExtensions, QStringLiteral(".") + core::ExtensionOf(t));
    };
    bool appended = false;
    const QString said = AddDropToPlayList(ReadDropData(data), passes, &appended);
    if (isUnloaded()) return;
    core::RebuildPlayListArray();
    ShowDropStatus(said);
}

// ---------------------------------------------------------------- the buttons

void CReal::Command2_Click() { Menu_SaveList_Click(); }

void CReal::Command3_Click()
{
    Menu_ClearList_Click();
    Menu_SaveList_Click();
}

void CReal::Command4_Click()
{
    Menu2_RemoveSeleFile_Click();
    Menu_SaveList_Click();
}

void CReal::Command5_Click() { Menu2->PopupAt(QCursor::pos()); }
