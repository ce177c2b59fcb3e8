#include "platform/vbinputs.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace platform {

// ---------------------------------------------------------------- VbTextBox

VbTextBox::VbTextBox(const QString& name, QWidget* parent) : QLineEdit(parent)
{
    setObjectName(name);
    connect(this, &QLineEdit::textChanged, this, [this] { emit Change(); });
}

// ---------------------------------------------------------------- VbComboBox

VbComboBox::VbComboBox(const QString& name, QWidget* parent) : QComboBox(parent)
{
    setObjectName(name);
    setEditable(false);
    connect(this, qOverload<int>(&QComboBox::activated), this, [this](int) {
        if (!quiet_) emit Click();
    });
}

void VbComboBox::AddItem(const QString& text, int index)
{
    // Adding never selects: a drop-down list starts without a selection,
    // also after its first item.
    const int before = currentIndex();
    quiet_ = true;
    if (index < 0 || index >= count()) addItem(text);
    else insertItem(index, text);
    if (before < 0) setCurrentIndex(-1);
    quiet_ = false;
}

void VbComboBox::Clear()
{
    quiet_ = true;
    clear();
    quiet_ = false;
}

QString VbComboBox::List(int index) const
{
    return (index >= 0 && index < count()) ? itemText(index) : QString();
}

void VbComboBox::setListIndex(int index)
{
    if (index < -1 || index >= count()) return;
    quiet_ = true;
    setCurrentIndex(index);
    quiet_ = false;
    emit Click();
}

// ---------------------------------------------------------------- VbFrame

VbFrame::VbFrame(const QString& name, QWidget* parent) : QGroupBox(parent) { setObjectName(name); }

// ---------------------------------------------------------------- VbPictureBox

VbPictureBox::VbPictureBox(const QString& name, QWidget* parent) : QWidget(parent)
{
    setObjectName(name);
    canvas_ = QImage(sizeHint(), QImage::Format_ARGB32_Premultiplied);
    Cls();
}

void VbPictureBox::Cls()
{
    canvas_.fill(palette().color(backgroundRole()));
    update();
}

void VbPictureBox::PaintPicture(const QPixmap& picture, int x, int y)
{
    QPainter p(&canvas_);
    p.drawPixmap(x, y, picture);
    p.end();
    update();
}

void VbPictureBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawImage(0, 0, canvas_);
}

void VbPictureBox::resizeEvent(QResizeEvent*)
{
    // Grow the drawing surface with the box, keeping what was drawn.
    if (width() <= canvas_.width() && height() <= canvas_.height()) return;
    QImage bigger(std::max(width(), canvas_.width()), std::max(height(), canvas_.height()),
                  QImage::Format_ARGB32_Premultiplied);
    bigger.fill(palette().color(backgroundRole()));
    QPainter p(&bigger);
    p.drawImage(0, 0, canvas_);
    p.end();
    canvas_ = bigger;
}

void VbPictureBox::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) emit Click();
}

// ---------------------------------------------------------------- VbImage

VbImage::VbImage(const QString& name, QWidget* parent) : QLabel(parent)
{
    setObjectName(name);
    setCursor(Qt::PointingHandCursor);
}

void VbImage::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton) pressed_ = true;
}

void VbImage::mouseReleaseEvent(QMouseEvent* e)
{
    const bool click = pressed_ && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint());
    pressed_ = false;
    if (click) emit Click();
}

} // namespace platform
