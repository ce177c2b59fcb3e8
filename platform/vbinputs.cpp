/*
 * Wraps Qt widgets so they take the classic controls' properties and raise their events. Each
 * control emits its own Click, Change, KeyDown or mouse signals from Qt's signals or its event
 * handlers. The combo box sets quiet_ around changes made from code, which silences its automatic
 * handlers, and then emits the event itself where the classic control would. The progress bar maps
 * a floating-point Min..Max range onto a fixed integer range of the Qt bar. The picture box draws
 * into an off-screen image that only grows, so drawings survive repaints and resizes, and the
 * image control makes an icon's pixmap only when it is shown or asked for.
 */
#include "platform/vbinputs.h"
#include "platform/vbcontrols.h"

#include <QStyleOptionButton>
#include <QStylePainter>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace platform {

// ---------------------------------------------------------------- VbCommandButton

VbCommandButton::VbCommandButton(const QString& name, const QString& caption, QWidget* parent)
    : QPushButton(caption, parent)
{
    setObjectName(name);
    // Not auto-default, so Enter in a dialog does not press this button just because it has focus.
    setAutoDefault(false);
    connect(this, &QPushButton::clicked, this, [this](bool) { emit Click(); });
}

void VbCommandButton::PerformClick()
{
    // A disabled button ignores presses from code as it ignores the mouse.
    if (isEnabled()) emit Click();
}

void VbCommandButton::setPicture(const QPixmap& p)
{
    picture_ = p;
    update();
}

void VbCommandButton::paintEvent(QPaintEvent* e)
{
    // Without a picture the style paints an ordinary button.
    if (picture_.isNull()) {
        QPushButton::paintEvent(e);
        return;
    }
    // Painted in three layers: the bevel, then the picture on the contents area, then the label,
    // so the caption stays on top of the picture.
    QStylePainter g(this);
    QStyleOptionButton opt;
    initStyleOption(&opt);
    g.drawControl(QStyle::CE_PushButtonBevel, opt);
    const QRect face = style()->subElementRect(QStyle::SE_PushButtonContents, &opt, this);
    g.save();
    // The clip keeps a picture larger than the face off the bevel; save and restore lift it again
    // before the label is drawn.
    g.setClipRect(face);
    // The logical size centres a high-DPI pixmap correctly. For example, a 32x32 picture on an
    // 80x24 face starts 24 pixels right of the face and 4 pixels above it.
    const QSize sz = picture_.deviceIndependentSize().toSize();
    g.drawPixmap(face.x() + (face.width() - sz.width()) / 2, face.y() + (face.height() - sz.height()) / 2, picture_);
    g.restore();
    g.drawControl(QStyle::CE_PushButtonLabel, opt);
}

// ---------------------------------------------------------------- VbTextBox

VbTextBox::VbTextBox(const QString& name, QWidget* parent) : QLineEdit(parent)
{
    setObjectName(name);
    // textChanged fires for setText as well as typing, so code changes also raise Change.
    connect(this, &QLineEdit::textChanged, this, [this] { emit Change(); });
}

// With a selection the start is its lower end; without one it is the caret.
int VbTextBox::SelStart() const { return hasSelectedText() ? selectionStart() : cursorPosition(); }

void VbTextBox::setSelStart(int pos)
{
    // Setting the start collapses any selection, so SelLength becomes 0.
    deselect();
    setCursorPosition(std::clamp(pos, 0, static_cast<int>(text().size())));
}

int VbTextBox::SelLength() const { return static_cast<int>(selectedText().size()); }

void VbTextBox::setSelLength(int n)
{
    const int start = SelStart();
    // The length is clamped to what remains after the start. With "hello" and start 3, SelLength
    // 10 selects 2 characters.
    setSelection(start, std::clamp(n, 0, static_cast<int>(text().size()) - start));
}

void VbTextBox::mouseReleaseEvent(QMouseEvent* e)
{
    QLineEdit::mouseReleaseEvent(e);
    // Click comes after the base handler, so caret and selection are already updated.
    if (e->button() == Qt::LeftButton) emit Click();
}

void VbTextBox::keyPressEvent(QKeyEvent* e)
{
    // The shift bits combine: Ctrl+Shift gives 3.
    int shift = 0;
    if (e->modifiers() & Qt::ShiftModifier) shift |= 1;
    if (e->modifiers() & Qt::ControlModifier) shift |= 2;
    if (e->modifiers() & Qt::AltModifier) shift |= 4;
    int code = e->key();
    // Both Return and keypad Enter report 13.
    if (code == Qt::Key_Return || code == Qt::Key_Enter) code = 13;
    // KeyDown arrives before the line edit handles the key, so the text is still unchanged.
    emit KeyDown(code, shift);
    QLineEdit::keyPressEvent(e);
}

// ---------------------------------------------------------------- VbComboBox

VbComboBox::VbComboBox(const QString& name, QWidget* parent) : VbComboBox(name, false, parent) {}

VbComboBox::VbComboBox(const QString& name, bool editable, QWidget* parent) : QComboBox(parent)
{
    setObjectName(name);
    setEditable(editable);
    // NoInsert keeps Enter in an editable box from adding the typed text as an entry.
    setInsertPolicy(QComboBox::NoInsert);
    connect(this, qOverload<int>(&QComboBox::activated), this, [this](int) {
        if (!quiet_) emit Click();
    });
    if (editable)
        connect(lineEdit(), &QLineEdit::textEdited, this, [this](const QString&) {
            if (!quiet_) emit Change();
        });
}

void VbComboBox::AddItem(const QString& text, int index)
{
    // Adding never selects: a list without a selection keeps none.
    const int before = currentIndex();
    // Inserting into an empty list makes Qt select the new entry and, when editable, show its
    // text. The prior no-selection state and typed text are restored afterwards.
    const QString typed = isEditable() ? currentText() : QString();
    quiet_ = true;
    // An out-of-range index appends: AddItem("x", 5) on two entries puts it at 2.
    if (index < 0 || index >= count()) addItem(text);
    else insertItem(index, text);
    if (before < 0) {
        setCurrentIndex(-1);
        if (isEditable()) setEditText(typed);
    }
    quiet_ = false;
}

void VbComboBox::RemoveItem(int index)
{
    if (index < 0 || index >= count()) return;
    quiet_ = true;
    removeItem(index);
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
    // -1 clears the selection; any other out-of-range index is ignored and raises nothing.
    if (index < -1 || index >= count()) return;
    quiet_ = true;
    setCurrentIndex(index);
    quiet_ = false;
    // Click is raised even when the index did not change.
    emit Click();
}

QString VbComboBox::Text() const
{
    if (isEditable()) return currentText();
    // A drop-down with no selection reports "".
    return currentIndex() < 0 ? QString() : currentText();
}

void VbComboBox::setTextVb(const QString& t)
{
    quiet_ = true;
    if (isEditable()) setEditText(t);
    else setCurrentIndex(findText(t));
    quiet_ = false;
    // Change is raised even when the text was already the same.
    emit Change();
}

// ---------------------------------------------------------------- VbProgressBar

namespace {
constexpr int ProgressSteps = 10000;  // resolution of the drawn bar
}

VbProgressBar::VbProgressBar(const QString& name, QWidget* parent) : QProgressBar(parent)
{
    setObjectName(name);
    setTextVisible(false);
    // The Qt bar always runs 0..ProgressSteps; apply scales Value into it.
    QProgressBar::setRange(0, ProgressSteps);
    apply();
}

void VbProgressBar::setMin(double v)
{
    // NaN and infinities are ignored, so min_ <= max_ stays true.
    if (!std::isfinite(v)) return;
    min_ = v;
    // Raising Min above Max pulls Max up with it; setMax pulls Min down likewise.
    if (max_ < min_) max_ = min_;
    apply();
}

void VbProgressBar::setMax(double v)
{
    if (!std::isfinite(v)) return;
    max_ = v;
    if (min_ > max_) min_ = max_;
    apply();
}

void VbProgressBar::setValue(double v)
{
    if (!std::isfinite(v)) return;
    value_ = v;
    apply();
}

void VbProgressBar::apply()
{
    value_ = std::clamp(value_, min_, max_);
    const double span = max_ - min_;
    // For example, Min 0, Max 50 and Value 12.5 give 0.25 * 10000 = 2500. An empty span draws an
    // empty bar, and the result is truncated.
    const int pos = span > 0 ? static_cast<int>((value_ - min_) / span * ProgressSteps) : 0;
    QProgressBar::setValue(pos);
}

// ---------------------------------------------------------------- VbFrame

VbFrame::VbFrame(const QString& name, QWidget* parent) : QGroupBox(parent) { setObjectName(name); }

// ---------------------------------------------------------------- VbPictureBox

VbPictureBox::VbPictureBox(const QString& name, QWidget* parent) : QWidget(parent)
{
    setObjectName(name);
    setMouseTracking(true);
    // The surface starts at the 36x36 size hint and grows with the box.
    canvas_ = QImage(sizeHint(), QImage::Format_ARGB32_Premultiplied);
    Cls();
}

void VbPictureBox::Cls()
{
    // A box sized while hidden has had no resize event yet: the cleared
    // surface covers the box all the same.
    if (width() > canvas_.width() || height() > canvas_.height())
        canvas_ = QImage(std::max(width(), canvas_.width()), std::max(height(), canvas_.height()),
                         QImage::Format_ARGB32_Premultiplied);
    // The whole surface is filled, including any part beyond the current box, then the picture
    // goes at the top-left.
    canvas_.fill(palette().color(backgroundRole()));
    if (!picture_.isNull()) {
        QPainter p(&canvas_);
        p.drawPixmap(0, 0, picture_);
    }
    update();
}

void VbPictureBox::setPicture(const QPixmap& p)
{
    picture_ = p;
    Cls();
}

void VbPictureBox::PaintPicture(const QPixmap& picture, int x, int y)
{
    QPainter p(&canvas_);
    p.drawPixmap(x, y, picture);
    p.end();
    update();
}

void VbPictureBox::Print(const QString& text)
{
    QFont f = font();
    f.setPointSizeF(FontSize);
    const QFontMetricsF m(f);
    QPainter p(&canvas_);
    p.setFont(f);
    p.setPen(VbColor(ForeColor));
    p.drawText(QPointF(CurrentX, CurrentY + m.ascent()), text);
    p.end();
    CurrentX = 0;
    // Like the classic Print, x returns to 0 and y moves down by the font's line height.
    CurrentY += m.height();
    update();
}

void VbPictureBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The surface may be larger than the box; the part outside is clipped.
    p.drawImage(0, 0, canvas_);
}

void VbPictureBox::resizeEvent(QResizeEvent*)
{
    // Grow the drawing surface with the box, keeping what was drawn.
    if (width() <= canvas_.width() && height() <= canvas_.height()) return;
    QImage bigger(std::max(width(), canvas_.width()), std::max(height(), canvas_.height()),
                  QImage::Format_ARGB32_Premultiplied);
    // Newly exposed area gets the background. Shrinking never reaches here, so growing back shows
    // the old drawing again.
    bigger.fill(palette().color(backgroundRole()));
    QPainter p(&bigger);
    p.drawImage(0, 0, canvas_);
    p.end();
    canvas_ = bigger;
}

void VbPictureBox::mousePressEvent(QMouseEvent* e)
{
    emit MouseDown(VbButtonOf(e->button()), VbShiftOf(e->modifiers()), e->position().x(), e->position().y());
}

void VbPictureBox::mouseMoveEvent(QMouseEvent* e)
{
    // buttons() gives the held buttons, because button() is none for a move.
    emit MouseMove(VbButtonOf(e->buttons()), VbShiftOf(e->modifiers()), e->position().x(), e->position().y());
}

void VbPictureBox::mouseReleaseEvent(QMouseEvent* e)
{
    emit MouseUp(VbButtonOf(e->button()), VbShiftOf(e->modifiers()), e->position().x(), e->position().y());
    // Click only when the left button is released inside the box.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) emit Click();
}

// ---------------------------------------------------------------- VbImage

VbImage::VbImage(const QString& name, QWidget* parent) : QLabel(parent)
{
    setObjectName(name);
    setCursor(Qt::PointingHandCursor);
    setMouseTracking(true);
}

void VbImage::setPicture(const QPixmap& p)
{
    // Dropping any pending icon stops a later show from replacing this pixmap.
    pendingIcon_ = {};
    setPixmap(p);
}

void VbImage::setPicture(const QIcon& icon, const QSize& size)
{
    pendingIcon_ = icon;
    pendingSize_ = size;
    setPixmap({});
    // A hidden image stays blank until showEvent or Picture makes the pixmap.
    if (isVisible()) makePicture();
}

void VbImage::makePicture()
{
    if (pendingIcon_.isNull()) return;
    const QPixmap p = pendingIcon_.pixmap(pendingSize_);
    // Cleared so the pixmap is made only once.
    pendingIcon_ = {};
    setPixmap(p);
}

QPixmap VbImage::Picture() const
{
    // Asking for the picture may have to make it first, hence the cast.
    const_cast<VbImage*>(this)->makePicture();
    return pixmap();
}

void VbImage::showEvent(QShowEvent* e)
{
    // Made before the base show so the first paint already has the pixmap.
    makePicture();
    QLabel::showEvent(e);
}

void VbImage::mousePressEvent(QMouseEvent* e)
{
    // Only a left press arms Click.
    if (e->button() == Qt::LeftButton) pressed_ = true;
    emit MouseDown(VbButtonOf(e->button()), VbShiftOf(e->modifiers()), e->position().x(), e->position().y());
}

void VbImage::mouseMoveEvent(QMouseEvent* e)
{
    emit MouseMove(VbButtonOf(e->buttons()), VbShiftOf(e->modifiers()), e->position().x(), e->position().y());
}

void VbImage::mouseReleaseEvent(QMouseEvent* e)
{
    // Click needs an armed left press and a release inside the image. Any release disarms it.
    const bool click = pressed_ && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint());
    pressed_ = false;
    emit MouseUp(VbButtonOf(e->button()), VbShiftOf(e->modifiers()), e->position().x(), e->position().y());
    if (click) emit Click();
}

} // namespace platform
