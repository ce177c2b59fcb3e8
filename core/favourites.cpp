#include "core/favourites.h"
#include "platform/settings.h"
#include "platform/textcodec.h"
#include "platform/vbcontrols.h"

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

bool SaveFavouritesFile(const VbTreeView& tree, const QString& path, QString* error)
{
    const QTreeWidgetItem* root = tree.Node(1);
    if (!root) {
        if (error) *error = QStringLiteral("no favourites to save");
        return false;
    }
    // Nodes in their number order: the next load numbers them the same way,
    // so every list keeps its caption whatever order a hand-edited file had.
    // A node is always added after its parent, so each line's parent stands
    // above it.
    QStringList lines;
    lines << VbTreeView::TextOf(root) + u',';
    for (int i = 2; i <= tree.NodeCount(); ++i) {
        const QTreeWidgetItem* n = tree.Node(i);
        if (!n) continue;
        lines << VbTreeView::TextOf(n) + u',' + (n->parent() ? VbTreeView::TextOf(n->parent()) : QString());
    }
    return WriteAnsiLines(path, lines, error);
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
