#include "core/favourites.h"
#include "mainwindow/real.h"
#include "platform/settings.h"
#include "platform/textcodec.h"

#include <QStringList>
#include <QTreeWidgetItem>

using namespace platform;

namespace core {

namespace {
bool english()
{
    return GetProgramSetting(QStringLiteral("选项设置"), QStringLiteral("Language"), QStringLiteral("chinese")) ==
           QLatin1String("english");
}
} // namespace

QString LoadCaptionFor(const QString& caption)
{
    return english() ? QStringLiteral("Load『") + caption + QStringLiteral("』")
                     : QStringLiteral("加载『") + caption + QStringLiteral("』");
}

QString SaveCaptionFor(const QString& caption)
{
    return english() ? QStringLiteral("Save To『") + caption + QStringLiteral("』")
                     : QStringLiteral("存入『") + caption + QStringLiteral("』");
}

void SaveFavouritesChildren(const QTreeWidgetItem* node, int count, QStringList& out)
{
    for (int i = 0; i < count && i < node->childCount(); ++i) {
        const QTreeWidgetItem* child = node->child(i);
        out << VbTreeView::TextOf(child) + u',' + VbTreeView::TextOf(node);
        if (child->childCount() > 0) SaveFavouritesChildren(child, child->childCount(), out);
    }
}

bool SaveFavouritesFile(const QString& path)
{
    const QTreeWidgetItem* root = real().TreeView1->Node(1);
    if (!root) return false;
    QStringList lines;
    lines << VbTreeView::TextOf(root) + u',';
    if (root->childCount() > 0) SaveFavouritesChildren(root, root->childCount(), lines);
    return WriteAnsiLines(path, lines);
}

int AddFavouritesNode(const QString& caption)
{
    CReal& r = real();
    const int err = r.TreeView1->AddNode(QString(), caption, caption, 1, 4);
    if (err) return err;
    r.Menu_LoadMyFaveate->setCaption(LoadCaptionFor(caption));
    r.Menu_MyFavorate->setCaption(SaveCaptionFor(caption));
    return 0;
}

int SetListMenuCaptions(const QString& caption, const QString& parentCaption, int n)
{
    CReal& r = real();
    // An empty parent key still names a node that must exist (never the top level).
    const int err = r.TreeView1->AddNode(parentCaption.isNull() ? QStringLiteral("") : parentCaption, caption,
                                         caption, 2, 3);
    if (err) return err;
    if (VbMenu* load = r.LoadMenuOfList(n)) load->setCaption(LoadCaptionFor(caption));
    if (VbMenu* save = r.SaveMenuOfList(n)) save->setCaption(SaveCaptionFor(caption));
    return 0;
}

bool ParseFavouritesLine(const QString& line, QString* caption, QString* parent)
{
    const qsizetype comma = line.indexOf(u',');
    *caption = comma < 0 ? line : line.left(comma);
    *parent = comma < 0 ? QString() : line.mid(comma + 1);
    // A second comma would belong to a caption the file cannot hold; keep the first field pair.
    if (const qsizetype c2 = parent->indexOf(u','); c2 >= 0) *parent = parent->left(c2);
    return !caption->isEmpty();
}

} // namespace core
