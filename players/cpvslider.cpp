/*
 * Draws and runs a slider control: a rail, a thumb picture and, while dragging, a floating tip
 * showing the value. The value, range and orientation drive the thumb's pixel placement (setValue,
 * Resize), and a drag runs the other way, turning the thumb's pixel back into a value (moveThumb,
 * ValueFromThumb) that is then snapped. Resize sizes the control to its pictures, places the thumb
 * and computes the rail rectangle that paintEvent draws. Properties round-trip through a
 * PropertyBag that stores only values differing from their defaults. The value tip is a shared
 * window, placed on each redraw while dragging and unloaded on release.
 */
#include "players/cpvslider.h"

#include "platform/accessibility.h"
#include "platform/vb.h"
#include "platform/vbcontrols.h"

#include <QLinearGradient>
#include <QPointer>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace players {

namespace {

bool fitsLong(int64_t v)
{
    // Differences such as max - min are computed in 64 bits and accepted only when they fit 32
    // bits.
    return v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
}

int roundPixel(double v) { return static_cast<int>(vb::RoundHalfEven(v)); }

// A colour number: &H00BBGGRR, or &H800000nn for the system colour nn.
QColor colorOf(long c, const QPalette& pal)
{
    // With the top bit clear, the number is a direct colour; with it set, the low byte picks a
    // palette role, and unknown indices fall back to the window colour.
    if ((c & 0x80000000L) == 0) return platform::VbColor(c);
    switch (c & 0xFF) {
    case 15:  // button face
        return pal.color(QPalette::Button);
    case 16:  // 3D shadow
        return pal.color(QPalette::Dark);
    case 20:  // 3D highlight
        return pal.color(QPalette::Light);
    case 21:  // 3D dark shadow
        return pal.color(QPalette::Shadow);
    case 22:  // 3D light
        return pal.color(QPalette::Midlight);
    case 5:  // window
        return pal.color(QPalette::Base);
    case 8:  // window text
        return pal.color(QPalette::WindowText);
    default:
        return pal.color(QPalette::Window);
    }
}

// The classic edge drawing: an outer and an inner one-pixel border, each
// light on two sides and dark on the other two.
void drawEdge(QPainter& p, const SliderRect& r, int edge, const QPalette& pal)
{
    // Right and bottom are exclusive, so an empty or inverted rectangle draws nothing.
    if (r.right - r.left <= 0 || r.bottom - r.top <= 0) return;
    auto frame = [&](int inset, const QColor& topLeft, const QColor& bottomRight) {
        // The inner frame (inset 1) is skipped when the rectangle is too small for it.
        const int l = r.left + inset, t = r.top + inset, rr = r.right - 1 - inset, b = r.bottom - 1 - inset;
        if (rr < l || b < t) return;
        p.setPen(topLeft);
        p.drawLine(l, t, rr, t);
        p.drawLine(l, t, l, b);
        p.setPen(bottomRight);
        p.drawLine(l, b, rr, b);
        p.drawLine(rr, t, rr, b);
    };
    const QColor light = pal.color(QPalette::Midlight);
    const QColor highlight = pal.color(QPalette::Light);
    const QColor shadow = pal.color(QPalette::Dark);
    const QColor dark = pal.color(QPalette::Shadow);
    if (edge & 1) frame(0, light, dark);       // raised outer
    if (edge & 2) frame(0, shadow, highlight); // sunken outer
    if (edge & 4) frame(1, highlight, shadow); // raised inner
    if (edge & 8) frame(1, dark, light);       // sunken inner
}

int edgeOfStyle(int32_t style)
{
    // Returns the drawEdge bits: sunken is 10 (sunken outer 2 plus sunken inner 8), raised is 5 (1
    // plus 4). An unknown style gives -1, which paintEvent does not draw.
    switch (style) {
    case kRailSunken:
        return 10;
    case kRailRaised:
        return 5;
    case kRailThinSunken:
        return 2;
    case kRailThinRaised:
        return 4;
    case kRailNone:
        return 0;
    default:
        return -1;
    }
}

// Uses the device-independent size, so a high-density picture lays out at its logical size; a null
// picture counts as 0x0.
QSize logicalSize(const QPixmap& p) { return p.isNull() ? QSize(0, 0) : p.deviceIndependentSize().toSize(); }

// A picture of size: a box with rounded corners filled with g and outlined,
// then what more draws on it.
template <class More>
QPixmap roundedBoxPicture(QSize size, qreal radius, const QLinearGradient& g, const QColor& outline, More more)
{
    // The premultiplied image starts transparent, so the area outside the rounded corners stays
    // see-through.
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    // Insetting by half a pixel puts the 1-pixel outline on pixel centres so it is drawn sharp.
    box.addRoundedRect(QRectF(0.5, 0.5, size.width() - 1, size.height() - 1), radius, radius);
    p.fillPath(box, g);
    p.setPen(QPen(outline, 1));
    p.drawPath(box);
    more(p);
    p.end();
    return QPixmap::fromImage(img);
}

} // namespace

// ------------------------------------------------------------------ artwork

QPixmap SliderThumbPicture(int32_t orientation)
{
    const bool horizontal = orientation == kSliderHorizontal;
    // A horizontal slider's thumb is narrow and tall (11x19); a vertical one's is turned (19x11).
    const QSize size = horizontal ? QSize(11, 19) : QSize(19, 11);
    QLinearGradient g(0, 0, horizontal ? size.width() : 0, horizontal ? 0 : size.height());
    g.setColorAt(0, QColor(0xF4, 0xF6, 0xFA));
    g.setColorAt(0.5, QColor(0xC9, 0xD3, 0xE2));
    g.setColorAt(1, QColor(0x8A, 0x99, 0xB0));
    return roundedBoxPicture(size, 3, g, QColor(0x4A, 0x58, 0x70), [&](QPainter& p) {
        // Three grip lines across the middle, each a dark line with a light one beside it.
        p.setRenderHint(QPainter::Antialiasing, false);
        const int across = horizontal ? size.height() : size.width();
        const int along = horizontal ? size.width() : size.height();
        const auto grip = [&](int at) {
            if (horizontal) p.drawLine(3, at, along - 4, at);
            else p.drawLine(at, 3, at, along - 4);
        };
        for (int i = -1; i <= 1; ++i) {
            // With a horizontal thumb, across is 19, so the dark lines fall at 6, 9 and 12, with
            // light lines at 7, 10 and 13, running from x 3 to 7.
            const int at = across / 2 + i * 3;
            p.setPen(QColor(0x5C, 0x6A, 0x82));
            grip(at);
            p.setPen(QColor(0xFF, 0xFF, 0xFF));
            grip(at + 1);
        }
    });
}

QPixmap SliderRailPicture(int length, int32_t orientation)
{
    const bool horizontal = orientation == kSliderHorizontal;
    // The rail is never shorter than 8 pixels, so the rounded ends still fit.
    length = std::max(length, 8);
    const QSize size = horizontal ? QSize(length, 6) : QSize(6, length);
    // The gradient runs across the rail, not along it: top to bottom on a horizontal rail.
    QLinearGradient g(0, 0, horizontal ? 0 : size.width(), horizontal ? size.height() : 0);
    g.setColorAt(0, QColor(0x3A, 0x42, 0x50));
    g.setColorAt(1, QColor(0x7C, 0x88, 0x9C));
    return roundedBoxPicture(size, 2.5, g, QColor(0x26, 0x2C, 0x36), [](QPainter&) {});
}

// ------------------------------------------------------------------ property bag

QVariant PropertyBag::ReadProperty(const QString& name, const QVariant& def) const
{
    const auto it = values.constFind(name);
    // An absent name yields the caller's default.
    return it == values.constEnd() ? def : it.value();
}

void PropertyBag::WriteProperty(const QString& name, const QVariant& value, const QVariant& def)
{
    bool isDefault = false;
    // A pixmap counts as default only when it is null and the default is invalid; other values
    // compare with the default. Defaults are removed, so the bag holds only the properties that
    // differ.
    if (value.typeId() == QMetaType::QPixmap) isDefault = value.value<QPixmap>().isNull() && !def.isValid();
    else isDefault = value == def;
    if (isDefault) values.remove(name);
    else values.insert(name, value);
}

// ------------------------------------------------------------------ the control

namespace {

// A screen reader speaks the slider with its value and range.
void registerAccessibleSlider()
{
    platform::AccessibleKind kind;
    kind.role = QAccessible::Slider;
    // Each accessor casts the widget back, so the kind is only meaningful for widgets of this
    // class, registered by class name.
    kind.value = [](const QWidget* w) { return double(static_cast<const cpvSlider*>(w)->Value()); };
    kind.minimum = [](const QWidget* w) { return double(static_cast<const cpvSlider*>(w)->Min()); };
    kind.maximum = [](const QWidget* w) { return double(static_cast<const cpvSlider*>(w)->Max()); };
    // A value set by a screen reader is the user's: it moves the thumb as a drag.
    kind.setValue = [](QWidget* w, double v) {
        if (!std::isfinite(v)) return;
        // The clamp keeps lround's result within 32 bits; NaN and infinities were already refused.
        static_cast<cpvSlider*>(w)->DragTo(int32_t(std::lround(std::clamp(v, double(INT32_MIN), double(INT32_MAX)))));
    };
    platform::RegisterAccessibleKind(cpvSlider::staticMetaObject.className(), kind);
}

} // namespace

cpvSlider::cpvSlider(QWidget* parent) : QWidget(parent)
{
    // A function-local static runs the registration once per process, however many sliders are
    // made.
    static const bool accessible = (registerAccessibleSlider(), true);
    (void)accessible;
    setObjectName(QStringLiteral("cpvSlider"));
    setAutoFillBackground(false);
    // paintEvent fills the whole rectangle first, so Qt need not clear the background.
    setAttribute(Qt::WA_OpaquePaintEvent);
    InitProperties();
}

cpvSlider::~cpvSlider()
{
    // A tip left up by a drag in progress is closed with the slider.
    if (dragging_) platform::UnloadForm<CfrmValueTip>();
}

int cpvSlider::ThumbWidth() const { return logicalSize(thumbPicture_).width(); }
int cpvSlider::ThumbHeight() const { return logicalSize(thumbPicture_).height(); }

bool cpvSlider::pictureRail() const { return railStyle_ == kRailPicture && !railPicture_.isNull(); }

void cpvSlider::InitProperties()
{
    enabled_ = true;
    orientation_ = kSliderVertical;
    railStyle_ = kRailSunken;
    showValueTip_ = true;
    min_ = 0;
    max_ = 10;
    value_ = 0;
    range_ = 10;
    ResetThumb();
}

void cpvSlider::WriteProperties(PropertyBag& bag) const
{
    // Both sides are qlonglong, so WriteProperty's comparison with the default is between like
    // types.
    bag.WriteProperty(QStringLiteral("BackColor"), QVariant::fromValue<qlonglong>(backColor_), QVariant::fromValue<qlonglong>(kDefaultBackColor));
    bag.WriteProperty(QStringLiteral("Enabled"), enabled_, true);
    bag.WriteProperty(QStringLiteral("SliderIcon"), thumbPicture_, QVariant());
    bag.WriteProperty(QStringLiteral("Orientation"), orientation_, kSliderVertical);
    bag.WriteProperty(QStringLiteral("RailPicture"), railPicture_, QVariant());
    bag.WriteProperty(QStringLiteral("RailStyle"), railStyle_, kRailSunken);
    bag.WriteProperty(QStringLiteral("ShowValueTip"), showValueTip_, true);
    bag.WriteProperty(QStringLiteral("Min"), min_, 0);
    bag.WriteProperty(QStringLiteral("Max"), max_, 10);
    bag.WriteProperty(QStringLiteral("Value"), value_, 0);
}

void cpvSlider::ReadProperties(const PropertyBag& bag)
{
    backColor_ = long(bag.ReadProperty(QStringLiteral("BackColor"), QVariant::fromValue<qlonglong>(kDefaultBackColor)).toLongLong());
    enabled_ = bag.ReadProperty(QStringLiteral("Enabled"), true).toBool();
    orientation_ = bag.ReadProperty(QStringLiteral("Orientation"), kSliderVertical).toInt();
    railStyle_ = bag.ReadProperty(QStringLiteral("RailStyle"), kRailSunken).toInt();
    showValueTip_ = bag.ReadProperty(QStringLiteral("ShowValueTip"), true).toBool();
    // The range and the value go straight into their fields, without events.
    min_ = bag.ReadProperty(QStringLiteral("Min"), 0).toInt();
    max_ = bag.ReadProperty(QStringLiteral("Max"), 10).toInt();
    value_ = bag.ReadProperty(QStringLiteral("Value"), 0).toInt();
    thumbPicture_ = bag.ReadProperty(QStringLiteral("SliderIcon"), QVariant()).value<QPixmap>();
    railPicture_ = bag.ReadProperty(QStringLiteral("RailPicture"), QVariant()).value<QPixmap>();
    // If max - min overflows 32 bits, the previous range_ is kept.
    const int64_t r = int64_t(max_) - min_;
    if (fitsLong(r)) range_ = int32_t(r);
    const int64_t d = int64_t(value_) - min_;
    if (range_ != 0 && fitsLong(d)) {
        // Both placements, whatever the orientation; the layout below puts
        // the cross position right.
        thumbLeft_ = double(width() - ThumbWidth()) * double(d) / range_;
        const double t = height() - ThumbHeight();
        thumbTop_ = t - t * double(d) / range_;
    }
    Resize();
}

void cpvSlider::setEnabledVb(bool on)
{
    enabled_ = on;
    emit PropertyChanged(QStringLiteral("Enabled"));
}

void cpvSlider::setBackColor(long color)
{
    backColor_ = color;
    DrawSlider();
    emit PropertyChanged(QStringLiteral("BackColor"));
}

bool cpvSlider::setMax(int32_t v)
{
    max_ = v;
    const int64_t r = int64_t(max_) - min_;
    // max_ is stored even when the range overflows; no PropertyChanged is then sent.
    if (!fitsLong(r)) return false;  // overflow: the range stays as it was
    range_ = int32_t(r);
    emit PropertyChanged(QStringLiteral("Max"));
    return true;
}

bool cpvSlider::setMin(int32_t v)
{
    min_ = v;
    // Setting Min also moves Value to it, which may fire ValueChanged and ArrivedFirst before
    // Min's own PropertyChanged.
    if (!setValue(min_)) return false;
    const int64_t r = int64_t(max_) - min_;
    if (!fitsLong(r)) return false;
    range_ = int32_t(r);
    emit PropertyChanged(QStringLiteral("Min"));
    return true;
}

void cpvSlider::DragTo(int32_t v)
{
    // Handlers of MouseDown or of the value signals may destroy the slider; the guarded pointer
    // stops work on it after that.
    QPointer<cpvSlider> self(this);
    short shift = 0;
    emit MouseDown(shift);
    if (!self) return;
    // The clamp uses the smaller and larger of min and max, so it also holds when Min exceeds Max.
    setValue(std::clamp(v, std::min(min_, max_), std::max(min_, max_)));
    if (!self) return;
    shift = 0;
    emit MouseUp(shift);
}

bool cpvSlider::setValue(int32_t v)
{
    value_ = v;
    // A value equal to the last one sent fires only PropertyChanged, with no redraw.
    if (v != lastValue_) {
        // During a drag the thumb follows the pointer, so its position is not recomputed from the
        // value here.
        if (!dragging_) {
            const int64_t d = int64_t(v) - min_;
            // When value - min overflows, value_ is already stored, but no event fires and
            // lastValue_ is unchanged.
            if (!fitsLong(d)) return false;
            if (orientation_ == kSliderHorizontal && range_ != 0) {
                thumbLeft_ = double(width() - ThumbWidth()) * double(d) / range_;
            } else if (orientation_ == kSliderVertical && range_ != 0) {
                const double t = height() - ThumbHeight();
                thumbTop_ = t - t * double(d) / range_;
            }
        }
        DrawSlider();
        lastValue_ = value_;
        emit ValueChanged();
        // When min equals max, both ArrivedLast and ArrivedFirst fire.
        if (value_ == max_) emit ArrivedLast();
        if (value_ == min_) emit ArrivedFirst();
    }
    emit PropertyChanged(QStringLiteral("Value"));
    return true;
}

void cpvSlider::setOrientation(int32_t o)
{
    orientation_ = o;
    ResetThumb();
    Resize();
    emit PropertyChanged(QStringLiteral("Orientation"));
}

void cpvSlider::setRailStyle(int32_t s)
{
    railStyle_ = s;
    Resize();
    emit PropertyChanged(QStringLiteral("RailStyle"));
}

void cpvSlider::setSliderIcon(const QPixmap& p)
{
    thumbPicture_ = p;
    Resize();
    emit PropertyChanged(QStringLiteral("SliderIcon"));
}

void cpvSlider::setRailPicture(const QPixmap& p)
{
    railPicture_ = p;
    Resize();
    emit PropertyChanged(QStringLiteral("RailPicture"));
}

void cpvSlider::setShowValueTip(bool on)
{
    showValueTip_ = on;
    emit PropertyChanged(QStringLiteral("ShowValueTip"));
}

// ------------------------------------------------------------------ layout

void cpvSlider::ResetThumb()
{
    if (orientation_ == kSliderHorizontal) {
        thumbLeft_ = 0;
        thumbTop_ = 0;
    } else if (orientation_ == kSliderVertical) {
        thumbLeft_ = 0;
        // A vertical thumb starts at the bottom, where Min lies.
        thumbTop_ = height() - ThumbHeight();
    }
}

void cpvSlider::Resize()
{
    const QSize thumb = logicalSize(thumbPicture_);
    const QSize rail = logicalSize(railPicture_);
    const bool pic = pictureRail();
    const bool horizontal = orientation_ == kSliderHorizontal;
    const bool vertical = orientation_ == kSliderVertical;

    // 1. The control's own size follows the pictures.
    if (!inResize_) {
        QSize want = size();
        if (pic && horizontal) {
            // A picture rail gets 2 pixels of margin at each end, matching paintEvent drawing it
            // at offset 2; the cross size is the larger of thumb and rail.
            want = QSize(rail.width() + 4, thumb.height() < rail.height() ? rail.height() : thumb.height());
        } else if (pic && vertical) {
            want = QSize(thumb.width() < rail.width() ? rail.width() : thumb.width(), rail.height() + 4);
        } else if (horizontal) {
            // A drawn rail keeps the control's length unless it is 0, when it becomes the thumb's
            // length; the cross size is the thumb's.
            want = QSize(want.width() == 0 ? thumb.width() : want.width(), thumb.height());
        } else if (vertical) {
            want = QSize(thumb.width(), want.height() == 0 ? thumb.height() : want.height());
        }
        if (want != size()) {
            inResize_ = true;
            resize(want);
            inResize_ = false;
        }
    }
    const double innerW = width();
    const double innerH = height();

    // 2. The thumb on the rail.
    const int64_t d = int64_t(value_) - min_;
    if (horizontal) {
        // The thumb is centred across a picture rail that is thicker than it.
        thumbTop_ = (pic && rail.height() > thumb.height()) ? (rail.height() - thumb.height()) / 2.0 : 0;
        if (range_ != 0 && fitsLong(d)) thumbLeft_ = (innerW - thumb.width()) * double(d) / range_;
    } else if (vertical) {
        thumbLeft_ = (pic && rail.width() > thumb.width()) ? (rail.width() - thumb.width()) / 2.0 : 0;
        const double t = innerH - thumb.height();
        if (range_ != 0 && fitsLong(d)) thumbTop_ = t - t * double(d) / range_;
    }

    // 3. The rail: a 4-pixel strip from 2 pixels before the thumb's centre
    // at Min to 2 pixels past it at Max.
    if (horizontal) {
        railRect_.top = roundPixel((thumb.height() - 4) * 0.5);
        railRect_.bottom = railRect_.top + 4;
        railRect_.left = roundPixel(thumb.width() * 0.5 - 2);
        // Example: thumb 12x20, width 100 gives top 8, bottom 12, left 4, right 96; the thumb
        // centre runs from 6 at Min to 94 at Max.
        railRect_.right = roundPixel(innerW + railRect_.left - thumb.width() + 4);
    } else if (vertical) {
        railRect_.top = roundPixel(thumb.height() * 0.5 - 2);
        railRect_.bottom = roundPixel(innerH + railRect_.top - thumb.height() + 4);
        railRect_.left = roundPixel((thumb.width() - 4) * 0.5);
        railRect_.right = railRect_.left + 4;
    }

    // 4.
    DrawSlider();
}

void cpvSlider::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    Resize();
}

void cpvSlider::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    DrawSlider();
}

// ------------------------------------------------------------------ drawing

void cpvSlider::DrawSlider()
{
    update();
    // While dragging, every redraw also moves the tip to follow the thumb and show the new value.
    if (showValueTip_ && dragging_) PlaceValueTip();
}

void cpvSlider::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // With a picture rail style but no picture, only the background and the thumb are drawn.
    p.fillRect(rect(), colorOf(backColor_, palette()));
    if (railStyle_ == kRailPicture) {
        if (!railPicture_.isNull()) {
            const QSize rail = logicalSize(railPicture_);
            if (orientation_ == kSliderHorizontal)
                p.drawPixmap(2, roundPixel((height() - rail.height()) * 0.5), railPicture_);
            else if (orientation_ == kSliderVertical)
                p.drawPixmap(roundPixel((width() - rail.width()) * 0.5), 2, railPicture_);
        }
    } else {
        const int edge = edgeOfStyle(railStyle_);
        if (edge > 0) drawEdge(p, railRect_, edge, palette());
    }
    if (!thumbPicture_.isNull()) p.drawPixmap(roundPixel(thumbLeft_), roundPixel(thumbTop_), thumbPicture_);
}

// ------------------------------------------------------------------ mouse

void cpvSlider::moveThumb(double x, double y)
{
    if (orientation_ == kSliderHorizontal) {
        const double p = x - dragOffsetX_;
        const double last = width() - ThumbWidth();
        // The thumb's leading edge is kept between 0 and the last position at which it still fits.
        thumbLeft_ = p < 0 ? 0 : (p <= last ? p : last);
    } else if (orientation_ == kSliderVertical) {
        const double p = y - dragOffsetY_;
        const double last = height() - ThumbHeight();
        thumbTop_ = p < 0 ? 0 : (p <= last ? p : last);
    } else {
        return;
    }
    // ValueFromThumb may snap the thumb, so it moves in value steps rather than freely.
    setValue(ValueFromThumb());
}

int32_t cpvSlider::ValueFromThumb()
{
    // The value is worked out in 32 bits, so long clips and wide mixer
    // ranges drag correctly too.
    auto toValue = [](double v) {
        const double r = vb::RoundHalfEven(v);
        return int32_t(std::clamp(r, double(std::numeric_limits<int32_t>::min()), double(std::numeric_limits<int32_t>::max())));
    };
    // The value is found from the thumb's share of the free length, then the thumb is snapped to
    // where that value belongs. Example: l 89, range 10, min 0, thumbLeft_ 40 gives 4.49, so 4,
    // and the thumb snaps to 35.6.
    if (orientation_ == kSliderHorizontal) {
        const double l = width() - ThumbWidth();
        // A control no longer than its thumb has no free length and yields Min.
        if (l <= 0) return min_;
        const int32_t v = toValue(thumbLeft_ / l * range_ + min_);
        if (range_ != 0) thumbLeft_ = l * double(int64_t(v) - min_) / range_;
        return v;
    }
    if (orientation_ == kSliderVertical) {
        const double t = height() - ThumbHeight();
        if (t <= 0) return min_;
        // Vertical runs bottom to top: t 89 and thumbTop_ 40 give 49/89*10 = 5.51, so 6, and
        // thumbTop_ snaps to 35.6.
        const int32_t v = toValue((t - thumbTop_) / t * range_ + min_);
        if (range_ != 0) thumbTop_ = t - t * double(int64_t(v) - min_) / range_;
        return v;
    }
    return value_;
}

void cpvSlider::mousePressEvent(QMouseEvent* e)
{
    if (!enabled_ || e->button() != Qt::LeftButton) return;
    const double x = e->position().x();
    const double y = e->position().y();
    // dragging_ is set before any move, so setValue leaves the thumb where the pointer put it.
    dragging_ = true;
    const double w = ThumbWidth(), h = ThumbHeight();
    if (thumbLeft_ <= x && x <= thumbLeft_ + w && thumbTop_ <= y && y <= thumbTop_ + h) {
        // A press on the thumb keeps the grab offset, so the thumb does not jump under the
        // pointer.
        dragOffsetX_ = float(x - thumbLeft_);
        dragOffsetY_ = float(y - thumbTop_);
    } else {
        // A press on the rail: the thumb jumps under the pointer, centred.
        dragOffsetX_ = float(w / 2);
        dragOffsetY_ = float(h / 2);
        moveThumb(x, y);
    }
    if (showValueTip_ && dragging_) PlaceValueTip();
    short shift = short(platform::VbShiftOf(e->modifiers()));
    // On a rail press, the value has already changed (with ValueChanged) before MouseDown is sent.
    emit MouseDown(shift);
}

void cpvSlider::mouseMoveEvent(QMouseEvent* e)
{
    if (!dragging_) return;
    moveThumb(e->position().x(), e->position().y());
}

void cpvSlider::mouseReleaseEvent(QMouseEvent* e)
{
    const double x = e->position().x();
    const double y = e->position().y();
    // Click needs only a left release inside the control; it fires even for a disabled slider or
    // one not dragged.
    if (e->button() == Qt::LeftButton && x >= 0 && x < width() && y >= 0 && y < height()) emit Click();
    if (dragging_) {
        short shift = short(platform::VbShiftOf(e->modifiers()));
        emit MouseUp(shift);
    }
    dragging_ = false;
    // The tip is unloaded on every release, whether or not it was shown.
    platform::UnloadForm<CfrmValueTip>();
}

// ------------------------------------------------------------------ value tip

void cpvSlider::PlaceValueTip()
{
    const QPoint r = mapToGlobal(QPoint(0, 0));
    CfrmValueTip& tip = frmValueTip();
    const QString text = QString::number(value_);
    // The label is sized to exactly the width of the text, and its height is the one set in the
    // tip's constructor.
    const int labelWidth = tip.lblTip->fontMetrics().horizontalAdvance(text);
    const int labelHeight = tip.lblTip->height();
    tip.lblTip->setGeometry(2, 1, labelWidth, labelHeight);
    tip.lblTip->setText(text);
    tip.lblTip->repaint();
    int x = 0, y = 0;
    if (orientation_ == kSliderHorizontal) {
        // Horizontal: the tip is centred over the thumb, 5 pixels above it. Vertical: it sits 6
        // pixels to the thumb's left, centred on it.
        x = roundPixel(thumbLeft_ + r.x() + (ThumbWidth() - labelWidth - 4) * 0.5);
        y = roundPixel(thumbTop_ + r.y() - labelHeight - 5);
    } else if (orientation_ == kSliderVertical) {
        x = roundPixel(thumbLeft_ + r.x() - labelWidth - 6);
        y = roundPixel(thumbTop_ + r.y() + (ThumbHeight() - labelHeight - 4) * 0.5);
    } else {
        return;
    }
    // The tip window is 4 pixels wider and 3 taller than the label, which sits at (2, 1) inside
    // it. The position and size are each multiplied by 15 before Move.
    tip.Move(x * 15, y * 15, (labelWidth + 4) * 15, (labelHeight + 3) * 15);
    tip.show();
    tip.raise();
}

CfrmValueTip::CfrmValueTip()
{
    setObjectName(QStringLiteral("frmValueTip"));
    // The tip never takes focus or activation, so the slider keeps the mouse while dragging.
    setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(0xFF, 0xFF, 0xE1));  // the usual tip yellow
    p.setColor(QPalette::WindowText, Qt::black);
    setPalette(p);
    setAutoFillBackground(true);
    lblTip = new QLabel(this);
    lblTip->setObjectName(QStringLiteral("lblTip"));
    lblTip->setAlignment(Qt::AlignCenter);
    lblTip->setContentsMargins(0, 0, 0, 0);
    // The label's first height is the font's line height, which PlaceValueTip reuses for the tip's
    // height.
    lblTip->setGeometry(2, 1, 10, lblTip->fontMetrics().height());
}

void CfrmValueTip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const int w = width(), h = height();
    p.fillRect(rect(), palette().color(QPalette::Window));
    // A one-pixel raised border: light on the top and left, dark shadow on the right and bottom.
    p.setPen(palette().color(QPalette::Midlight));  // 3D light
    p.drawLine(0, 0, w - 1, 0);
    p.drawLine(0, 0, 0, h - 1);
    p.setPen(palette().color(QPalette::Shadow));  // 3D dark shadow
    p.drawLine(w - 1, 0, w - 1, h - 1);
    p.drawLine(0, h - 1, w - 1, h - 1);
}

} // namespace players
