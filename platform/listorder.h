// The order of a sorted list box: ascending, letter case ignored, by the
// user's locale. Texts that the locale ranks alike are ordered by their exact
// characters, so equal texts always end up side by side.
#pragma once

#include <QString>
#include <QStringList>

namespace platform {

// Sorts texts into list-box order (stable for texts that are exactly equal).
void SortLikeListBox(QStringList& texts);

// a comes before b in list-box order.
bool ListBoxLess(const QString& a, const QString& b);

} // namespace platform
