// cpvSlider: the program's own slider (the position bar of the main window,
// the volume sliders of the mixer panel). A rail with a thumb picture that
// keeps a 32-bit value between Min and Max; dragging the thumb shows the value
// in a small tip window (frmValueTip). Setting Value raises ValueChanged (and
// ArrivedFirst / ArrivedLast at the ends) inside the set, also when the
// program sets it; hosts guard their handlers with drag flags of their own.
//
// Inside, the control works in pixels; sizes it gives its host are pixels x 15
// twips.
#pragma once

#include "platform/forms.h"

#include <QLabel>
#include <QPixmap>
#include <QVariantMap>
#include <QWidget>
#include <cstdint>

namespace players {

// Saved properties of a control on its window: a value is stored only where
// it differs from its default, and reading a missing key gives the default.
struct PropertyBag {
    QVariantMap values;
    QVariant ReadProperty(const QString& name, const QVariant& def) const;
    void WriteProperty(const QString& name, const QVariant& value, const QVariant& def);
};

// The slider's rail rectangle in pixels (right and bottom exclusive).
struct SliderRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const SliderRect&) const = default;
};

// Dispatch ids the hosts use.
namespace cpvSliderDispId {
constexpr int Value = 0;  // the default property
constexpr int Min = 0x68030005;
constexpr int Max = 0x68030006;
} // namespace cpvSliderDispId

// Positions of the events in the control's event list.
namespace cpvSliderEventId {
constexpr int Click = 1;
constexpr int ArrivedFirst = 2;
constexpr int ArrivedLast = 3;
constexpr int ValueChanged = 4;
constexpr int MouseDown = 5;
constexpr int MouseUp = 6;
} // namespace cpvSliderEventId

// Orientation and rail styles.
constexpr int32_t kSliderHorizontal = 0;
constexpr int32_t kSliderVertical = 1;
constexpr int32_t kRailSunken = 0;
constexpr int32_t kRailRaised = 1;
constexpr int32_t kRailThinSunken = 2;
constexpr int32_t kRailThinRaised = 3;
constexpr int32_t kRailNone = 4;
constexpr int32_t kRailPicture = 99;

// The slider's artwork: thumbs for both orientations and a rail picture of a
// given length.
QPixmap SliderThumbPicture(int32_t orientation);
QPixmap SliderRailPicture(int length, int32_t orientation);

class cpvSlider : public QWidget {
    Q_OBJECT
public:
    static constexpr long kDefaultBackColor = 0x8000000F;  // the system's button face

    explicit cpvSlider(QWidget* parent = nullptr);
    ~cpvSlider() override;

    // ---- properties (sets return false on an overflow error, as the
    // classic control raises one)
    bool Enabled() const { return enabled_; }
    void setEnabledVb(bool on);
    long BackColor() const { return backColor_; }
    void setBackColor(long color);
    int32_t Max() const { return max_; }
    bool setMax(int32_t v);
    int32_t Min() const { return min_; }
    bool setMin(int32_t v);
    int32_t Value() const { return value_; }
    bool setValue(int32_t v);
    // Moves the thumb to `v` (kept within the range) as a user's drag does:
    // pressed, moved there, let go. What acts only on a held thumb (a seek,
    // a mixer level) acts on this too.
    void DragTo(int32_t v);
    int32_t Orientation() const { return orientation_; }
    void setOrientation(int32_t o);
    int32_t RailStyle() const { return railStyle_; }
    void setRailStyle(int32_t s);
    QPixmap SliderIcon() const { return thumbPicture_; }
    void setSliderIcon(const QPixmap& p);
    QPixmap RailPicture() const { return railPicture_; }
    void setRailPicture(const QPixmap& p);
    bool ShowValueTip() const { return showValueTip_; }
    void setShowValueTip(bool on);

    // ---- state, for the host and for tests
    int32_t Range() const { return range_; }
    int32_t LastValue() const { return lastValue_; }
    bool Dragging() const { return dragging_; }
    SliderRect RailRect() const { return railRect_; }
    // The thumb image's position and size (pixels).
    double ThumbLeft() const { return thumbLeft_; }
    double ThumbTop() const { return thumbTop_; }
    int ThumbWidth() const;
    int ThumbHeight() const;
    // The control's size in twips.
    int WidthTwips() const { return width() * 15; }
    int HeightTwips() const { return height() * 15; }

    // ---- persistence
    void InitProperties();
    void ReadProperties(const PropertyBag& bag);
    void WriteProperties(PropertyBag& bag) const;

signals:
    void Click();
    void ArrivedFirst();
    void ArrivedLast();
    void ValueChanged();
    void MouseDown(short& Shift);
    void MouseUp(short& Shift);
    // The container is told that a property changed (to save it).
    void PropertyChanged(const QString& name);

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    void Resize();
    void ResetThumb();
    void DrawSlider();
    int32_t ValueFromThumb();
    void PlaceValueTip();
    void moveThumb(double x, double y);
    bool pictureRail() const;

    bool enabled_ = true;
    long backColor_ = kDefaultBackColor;
    int32_t max_ = 10;
    int32_t min_ = 0;
    int32_t value_ = 0;
    int32_t orientation_ = kSliderVertical;
    int32_t railStyle_ = kRailSunken;
    bool showValueTip_ = true;
    int32_t range_ = 10;
    int32_t lastValue_ = 0;
    bool dragging_ = false;
    float dragOffsetX_ = 0;
    float dragOffsetY_ = 0;
    SliderRect railRect_;
    QPixmap thumbPicture_;
    QPixmap railPicture_;
    double thumbLeft_ = 0;
    double thumbTop_ = 0;
    bool inResize_ = false;
};

// The value tip: one small frameless window for the whole program, shown
// beside the thumb while it is dragged and unloaded at every release.
class CfrmValueTip : public platform::VbForm {
    Q_OBJECT
public:
    CfrmValueTip();
    QLabel* lblTip = nullptr;

protected:
    void paintEvent(QPaintEvent* e) override;
};

inline CfrmValueTip& frmValueTip() { return platform::LoadForm<CfrmValueTip>(); }

} // namespace players
