// Addresses, files and folders dragged from other programs onto the window
// or its status line, and the status line's right-button menu.
#include "core/fileroutines.h"
#include "core/playerchoice.h"
#include "core/playroad.h"
#include "mainwindow/real.h"
#include "platform/dropdata.h"
#include "platform/vbfilecontrols.h"

#include <QCursor>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>

using namespace platform;

namespace {

// The window's filter: "." & the extension occurs in the RealPlayer list.
bool passesRealFilter(const QString& text)
{
    return core::ContainsText(core::RealExtensions, QStringLiteral(".") + core::ExtensionOf(text));
}

class WindowDropFilter : public QObject {
public:
    explicit WindowDropFilter(CReal* r) : QObject(r), r_(r) {}
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        // Only drag events touch the window (other events also come while it is destroyed).
        switch (e->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            const bool label = watched == r_->Label5;
            auto* d = static_cast<QDragMoveEvent*>(e);
            d->acceptProposedAction();
            if (label) r_->Label5_OLEDragOver(d->mimeData());
            else r_->Form_OLEDragOver(d->mimeData());
            return true;
        }
        case QEvent::Drop: {
            const bool label = watched == r_->Label5;
            auto* d = static_cast<QDropEvent*>(e);
            d->acceptProposedAction();
            if (label) r_->Label5_OLEDragDrop(d->mimeData());
            else r_->Form_OLEDragDrop(d->mimeData());
            return true;
        }
        default:
            return false;
        }
    }

private:
    CReal* r_;
};

} // namespace

void CReal::connectDrops()
{
    auto* filter = new WindowDropFilter(this);
    setAcceptDrops(true);
    Label5->setAcceptDrops(true);
    installEventFilter(filter);
    Label5->installEventFilter(filter);
    connect(Label5, &VbLabel::MouseUp, this, &CReal::Label5_MouseUp);
}

void CReal::Form_OLEDragOver(const QMimeData* data)
{
    const DropData d = ReadDropData(data);
    if (d.hasText) {
        ShowStatus(QStringLiteral("你拖动的是网址。只有多媒体文件方可加入点歌单"), core::StatusLine::Tone::Hint);
    }
    if (d.hasFiles) {
        ShowStatus(core::DiskFileExists(d.firstFile())
                   ? QStringLiteral("你拖动的是文件。只有多媒体文件方可加入点歌单")
                   : QStringLiteral("你拖动的是文件夹。将加载文件夹下的所有媒体文件。"),
                   core::StatusLine::Tone::Hint);
    }
}

void CReal::Label5_OLEDragOver(const QMimeData* data) { Form_OLEDragOver(data); }

QString CReal::AddDropToPlayList(const platform::DropData& d, const std::function<bool(const QString&)>& accepts,
                                 bool* appended)
{
    QString said;
    *appended = false;
    if (d.hasText && accepts(d.text)) {
        List1->AddItem(d.text);
        *appended = true;
        said = QStringLiteral("网址已加入点歌单，请编辑后保存于收藏夹中！");
    }
    if (!d.hasFiles) return said;
    const QString f = d.firstFile();
    if (core::DiskFileExists(f)) {
        if (accepts(f)) {
            List1->AddItem(f);
            *appended = true;
            said = QStringLiteral("文件已加入点歌单，请编辑后保存于收藏夹中！");
        }
    } else if (SearchRunning()) {
        said = QStringLiteral("正在搜索多媒体文件，请先停止搜索！");
    } else {
        // A folder: the media search adds what it holds (and stores the list).
        const QString old = Dir1->Path();
        if (!Dir1->setPath(f)) {
            said = QStringLiteral("找不到文件夹：") + f;
        } else {
            const bool ran = Command7_Click();
            if (isUnloaded()) return {};
            Dir1->setPath(old);
            if (ran) said = QStringLiteral("你拖动的文件夹下的所有媒体文件已被加入点歌单。");
        }
    }
    return said;
}

void CReal::ShowDropStatus(const QString& said)
{
    // What the drop did is said after the rebuild, unless the rebuild has to
    // report that the list could not be stored.
    const QString rebuilt = StatusText();
    if (said.isEmpty()) return;
    if (rebuilt.startsWith(QStringLiteral("无法保存"))) return;
    ShowStatus(said, core::StatusLine::Tone::Hint);
}

void CReal::Form_OLEDragDrop(const QMimeData* data)
{
    bool appended = false;
    const QString said = AddDropToPlayList(ReadDropData(data), passesRealFilter, &appended);
    if (isUnloaded()) return;
    // The new entries are shown by name and stored with the list at once.
    if (appended) core::RebuildPlayListArray();
    ShowDropStatus(said);
}

void CReal::Label5_OLEDragDrop(const QMimeData* data) { Form_OLEDragDrop(data); }

void CReal::Label5_MouseUp(int button, int shift, double x, double y)
{
    (void)shift;
    (void)x;
    (void)y;
    if (button == 2) Menu5->PopupAt(QCursor::pos());
}
