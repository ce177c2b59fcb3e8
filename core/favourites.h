// The favourites file TList.dat: one line per node of the favourites tree,
// "caption,parent caption", the root first ("caption,") and then the other
// nodes in their number order (the order they were added in, each after its
// parent). Loading numbers the nodes by their lines, so a saved tree comes
// back with the same numbers, and list N keeps its caption. The captions
// also label the stored-list menus.
#pragma once

#include <QString>

class QTreeWidgetItem;
class QTextStream;

namespace platform {
class VbTreeView;
}

namespace core {

// Root caption of a fresh favourites tree and the captions of lists 2 to 7.
inline const QString DefaultFavouritesRoot = QStringLiteral("我的收藏");

// Writes the favourites tree to path, replacing the file only when the whole
// file was written. False (old file kept, `error` saying why) when it cannot
// be written.
bool SaveFavouritesFile(const platform::VbTreeView& tree, const QString& path, QString* error = nullptr);

// Splits one line of the file into caption and parent caption. A root line
// may come with or without its comma. False for a line without a caption.
bool ParseFavouritesLine(const QString& line, QString* caption, QString* parent);

// "加载『x』" / "Load『x』" and "存入『x』" / "Save To『x』" by the stored language.
QString LoadCaptionFor(const QString& caption);
QString SaveCaptionFor(const QString& caption);

} // namespace core
