/*
 * Keeps pictures in a list addressed from 1, so index n is element n-1, and gaps hold null
 * pictures.
 */
#include "platform/vbimagelist.h"

namespace platform {

VbImageList::VbImageList(const QString& name, QObject* parent) : QObject(parent) { setObjectName(name); }

QPixmap VbImageList::ListImages(int index) const
{
    if (index < 1 || index > images_.size()) return {};
    return images_[index - 1];
}

void VbImageList::setListImage(int index, const QPixmap& picture)
{
    // Setting index 3 on an empty list first appends three nulls.
    if (index < 1) return;
    while (images_.size() < index) images_.append(QPixmap());
    images_[index - 1] = picture;
}

} // namespace platform
