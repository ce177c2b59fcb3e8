// An image list: pictures addressed by a 1-based index, for controls that
// change their look by taking another picture of the list.
#pragma once

#include <QList>
#include <QObject>
#include <QPixmap>

namespace platform {

class VbImageList : public QObject {
    Q_OBJECT
public:
    explicit VbImageList(const QString& name, QObject* parent = nullptr);

    // Number of places in the list.
    int Count() const { return static_cast<int>(images_.size()); }
    // Picture `index` (from 1); a null picture outside the list or where none was set.
    QPixmap ListImages(int index) const;
    // Puts a picture at `index` (from 1); the list grows to hold it.
    void setListImage(int index, const QPixmap& picture);

private:
    QList<QPixmap> images_;
};

} // namespace platform
