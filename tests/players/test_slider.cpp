/*
 * Tests cpvSlider's value rules and event order, thumb and rail layout, drawing, mouse handling,
 * the value-tip window and property persistence. The helpers above the tests make one-colour
 * pixmaps, record the slider's signals in the order they arrive, and send synthetic mouse events
 * straight to a widget. Each test builds its own sliders. A Recorder is attached only after any
 * setup whose events the test does not want to see, such as ReadProperties or a first setValue.
 */
#include "tests/support/testenv.h"

#include "players/cpvslider.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <gtest/gtest.h>
#include <limits>

using namespace players;

namespace {

// A one-colour pixmap used as the thumb icon or rail picture, so that grabbed pixels can be
// checked against a single known colour.
QPixmap solid(int w, int h, const QColor& c)
{
    QPixmap p(w, h);
    p.fill(c);
    return p;
}

// Records the slider's events in the order they come.
struct Recorder {
    QStringList events;
    // Connects to the slider's signals, so it must not outlive the slider it records.
    explicit Recorder(cpvSlider& s)
    {
        QObject::connect(&s, &cpvSlider::Click, [this] { events << "Click"; });
        QObject::connect(&s, &cpvSlider::ArrivedFirst, [this] { events << "ArrivedFirst"; });
        QObject::connect(&s, &cpvSlider::ArrivedLast, [this] { events << "ArrivedLast"; });
        // Value is read when the signal fires, so the entry shows the value after the change.
        QObject::connect(&s, &cpvSlider::ValueChanged, [this, &s] { events << QStringLiteral("ValueChanged:%1").arg(s.Value()); });
        QObject::connect(&s, &cpvSlider::MouseDown, [this](short& shift) { events << QStringLiteral("MouseDown:%1").arg(shift); });
        QObject::connect(&s, &cpvSlider::MouseUp, [this](short& shift) { events << QStringLiteral("MouseUp:%1").arg(shift); });
    }
};

// sendEvent delivers the event synchronously, so the slider has acted on it by the time this
// returns.
void mouse(QWidget* w, QEvent::Type type, double x, double y, Qt::MouseButton button,
           Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    // A release holds no buttons. A move reports no changed button but the left button held, as
    // during a drag.
    Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    if (type == QEvent::MouseMove) buttons = Qt::LeftButton;
    const QPointF local(x, y);
    QMouseEvent e(type, local, w->mapToGlobal(local), type == QEvent::MouseMove ? Qt::NoButton : button, buttons, mods);
    QApplication::sendEvent(w, &e);
}

// A horizontal slider with a 10 x 20 thumb and an inside 200 pixels wide.
void makeHorizontal(cpvSlider& s)
{
    s.setOrientation(kSliderHorizontal);
    s.setSliderIcon(solid(10, 20, Qt::blue));
    s.resize(200, 40);
    s.show();  // a widget hears of its size once it is shown
}

} // namespace

// A new slider has LastValue 0, so events fire only for sets that differ from it.
// PropertyChanged("Value") fires on every set, which makes three notifications for three sets.
TEST(SliderValue, NewInstanceRaisesOnlyForRealChanges)
{
    cpvSlider s;
    EXPECT_EQ(s.Min(), 0);
    EXPECT_EQ(s.Max(), 10);
    EXPECT_EQ(s.Orientation(), kSliderVertical);
    EXPECT_TRUE(s.ShowValueTip());
    EXPECT_EQ(s.BackColor(), 0x8000000F);
    Recorder r(s);
    int notified = 0;
    QObject::connect(&s, &cpvSlider::PropertyChanged, [&](const QString& n) { notified += n == "Value"; });

    s.setValue(0);  // equals LastValue 0 of a new instance
    EXPECT_TRUE(r.events.isEmpty());
    s.setValue(10);
    // Reaching Max raises ValueChanged and then ArrivedLast.
    EXPECT_EQ(r.events, (QStringList{"ValueChanged:10", "ArrivedLast"}));
    s.setValue(10);  // the same value again: no events, but still notified
    EXPECT_EQ(r.events.size(), 2);
    EXPECT_EQ(notified, 3);
    EXPECT_EQ(s.LastValue(), 10);
}

TEST(SliderValue, EventOrderAtBothEndsAndMinSet)
{
    {
        cpvSlider s;
        PropertyBag bag;
        // With Min = Max = 5, setting 5 reaches both ends, and ArrivedLast comes before
        // ArrivedFirst.
        bag.values = {{"Min", 5}, {"Max", 5}, {"Value", 0}};
        s.ReadProperties(bag);  // straight into the fields, no events
        Recorder r(s);
        s.setValue(5);
        EXPECT_EQ(r.events, (QStringList{"ValueChanged:5", "ArrivedLast", "ArrivedFirst"}));
    }
    {
        cpvSlider s;
        Recorder r(s);
        // Raising Min to 3 pulls Value 0 up to 3. Range is Max - Min, here 10 - 3 = 7.
        EXPECT_TRUE(s.setMin(3));
        EXPECT_EQ(s.Value(), 3);
        EXPECT_EQ(s.Range(), 7);
        EXPECT_EQ(r.events, (QStringList{"ValueChanged:3", "ArrivedFirst"}));
    }
    {
        // Max is stored as given, even below Min, and moves nothing.
        cpvSlider s;
        makeHorizontal(s);
        s.setValue(5);
        const double left = s.ThumbLeft();
        Recorder r(s);
        // The range is -4 - 0 = -4. The thumb stays put and no event fires.
        EXPECT_TRUE(s.setMax(-4));
        EXPECT_EQ(s.Max(), -4);
        EXPECT_EQ(s.Range(), -4);
        EXPECT_EQ(s.Value(), 5);
        EXPECT_EQ(s.ThumbLeft(), left);
        EXPECT_TRUE(r.events.isEmpty());
    }
}

TEST(SliderValue, OutOfRangeValuesAreKeptAndOverflowFailsTheSet)
{
    cpvSlider s;
    makeHorizontal(s);
    EXPECT_TRUE(s.setValue(20));
    EXPECT_EQ(s.Value(), 20);
    // A 190-pixel track at 19 pixels per unit gives 20 × 19 = 380.
    EXPECT_DOUBLE_EQ(s.ThumbLeft(), 380.0);  // beyond the end of the track

    // Max - Min outside 32 bits: the range keeps its old value.
    ASSERT_TRUE(s.setMin(-2000000000));
    // 2000000000 - (-2000000000) = 4000000000, which exceeds 2147483647. The set reports failure
    // but still stores Max, and Range keeps 10 - (-2000000000) from setMin.
    EXPECT_FALSE(s.setMax(2000000000));
    EXPECT_EQ(s.Max(), 2000000000);
    EXPECT_EQ(s.Range(), 2000000010);
    // Value - Min outside 32 bits: stored, but nothing is raised.
    Recorder r(s);
    // Value - Min overflows in the same way, so the value is stored silently.
    EXPECT_FALSE(s.setValue(std::numeric_limits<int32_t>::max()));
    EXPECT_EQ(s.Value(), std::numeric_limits<int32_t>::max());
    EXPECT_TRUE(r.events.isEmpty());
}

TEST(SliderLayout, HorizontalGeometry)
{
    cpvSlider s;
    makeHorizontal(s);
    // Twips are pixels × 15: 20 × 15 = 300.
    EXPECT_EQ(s.height(), 20);  // the height follows the thumb
    EXPECT_EQ(s.HeightTwips(), 300);
    // The rail runs 3 pixels in from each end, 4 pixels tall and centred on the 20-pixel height.
    EXPECT_EQ(s.RailRect(), (SliderRect{3, 8, 197, 12}));
    s.setValue(5);
    // Value 5 of 10 on the 190-pixel track gives 95.
    EXPECT_DOUBLE_EQ(s.ThumbLeft(), 95.0);
    EXPECT_DOUBLE_EQ(s.ThumbTop(), 0.0);

    // A width of 0 becomes the thumb width.
    cpvSlider z;
    z.setOrientation(kSliderHorizontal);
    // The zero width is widened to the thumb's width once the icon is set.
    z.resize(0, 5);
    z.show();
    z.setSliderIcon(solid(10, 20, Qt::blue));
    EXPECT_EQ(z.size(), QSize(10, 20));
}

TEST(SliderLayout, VerticalThumbStartsAtTheBottom)
{
    cpvSlider s;
    s.setSliderIcon(solid(20, 10, Qt::blue));
    s.resize(50, 150);
    s.show();
    EXPECT_EQ(s.width(), 20);
    // A 150-pixel height minus the 10-pixel thumb puts Min at 140 and Max at 0. Value 5 gives 140
    // - 70 = 70.
    EXPECT_DOUBLE_EQ(s.ThumbTop(), 140.0);  // Value = Min
    EXPECT_EQ(s.RailRect(), (SliderRect{8, 3, 12, 147}));
    s.setValue(10);
    EXPECT_DOUBLE_EQ(s.ThumbTop(), 0.0);
    s.setValue(5);
    EXPECT_DOUBLE_EQ(s.ThumbTop(), 70.0);
}

TEST(SliderDrawing, PictureRailAndBareThumb)
{
    cpvSlider s;
    s.setBackColor(0x00FFFFFF);  // white
    s.setOrientation(kSliderHorizontal);
    s.setSliderIcon(solid(10, 20, Qt::blue));
    s.setRailPicture(solid(100, 6, Qt::red));
    s.setRailStyle(kRailPicture);
    // With a rail picture and no resize, the size becomes the picture width plus 4 (104), with the
    // thumb's height. The twips are 104 × 15 = 1560.
    EXPECT_EQ(s.size(), QSize(104, 20));
    EXPECT_EQ(s.WidthTwips(), 1560);
    EXPECT_EQ(s.HeightTwips(), 300);
    EXPECT_DOUBLE_EQ(s.ThumbTop(), 0.0);
    s.setValue(10);  // thumb to the right end, out of the way
    const QImage img = s.grab().toImage();
    // The 100 × 6 picture covers columns 2..101 and rows 7..12. The checks below probe just inside
    // and just outside those edges.
    EXPECT_EQ(img.pixelColor(50, 7), QColor(Qt::red));   // the picture starts at (2, 7)
    EXPECT_EQ(img.pixelColor(2, 12), QColor(Qt::red));
    EXPECT_EQ(img.pixelColor(50, 6), QColor(Qt::white));
    EXPECT_EQ(img.pixelColor(50, 13), QColor(Qt::white));
    EXPECT_EQ(img.pixelColor(1, 10), QColor(Qt::white));
    // The track is 104 - 10 = 94, so at Max the thumb covers 94..103.
    EXPECT_EQ(img.pixelColor(100, 1), QColor(Qt::blue));  // the thumb at 94..103

    // Style 4: only the thumb on the background.
    cpvSlider bare;
    bare.setBackColor(0x0000FF00);  // green
    bare.setOrientation(kSliderHorizontal);
    bare.setSliderIcon(solid(10, 20, Qt::blue));
    bare.resize(200, 20);
    bare.show();
    bare.setRailStyle(kRailNone);
    const QImage b = bare.grab().toImage();
    // Starting at x = 10 skips the thumb, which covers 0..9 at value 0.
    for (int x = 10; x < 200; x += 3)
        for (int y = 0; y < 20; ++y) ASSERT_EQ(b.pixelColor(x, y), QColor(Qt::green)) << x << "," << y;
    // Style 0 draws a sunken edge around the rail rectangle (3, 8)-(197, 12).
    bare.setRailStyle(kRailSunken);
    const QImage e = bare.grab().toImage();
    // The edge fills rows 8..11 and columns up to 196. Row 12 and column 197 stay background, so
    // the right and bottom bounds are exclusive.
    for (int y : {8, 9, 10, 11}) EXPECT_NE(e.pixelColor(100, y), QColor(Qt::green)) << y;
    EXPECT_NE(e.pixelColor(196, 10), QColor(Qt::green));
    EXPECT_EQ(e.pixelColor(100, 7), QColor(Qt::green));
    EXPECT_EQ(e.pixelColor(100, 12), QColor(Qt::green));
    EXPECT_EQ(e.pixelColor(197, 10), QColor(Qt::green));
}

TEST(SliderMouse, PressesReleasesAndClicks)
{
    cpvSlider s;
    makeHorizontal(s);
    Recorder r(s);
    // A right press starts no drag, and a right release raises no Click.
    mouse(&s, QEvent::MouseButtonPress, 100, 10, Qt::RightButton);
    EXPECT_FALSE(s.Dragging());
    mouse(&s, QEvent::MouseButtonRelease, 100, 10, Qt::RightButton);
    EXPECT_TRUE(r.events.isEmpty());

    // A release at x = width falls outside the widget and raises no Click. A release at x = 0 is
    // inside.
    mouse(&s, QEvent::MouseButtonRelease, 200, 10, Qt::LeftButton);  // X = inner width
    EXPECT_TRUE(r.events.isEmpty());
    mouse(&s, QEvent::MouseButtonRelease, 0, 10, Qt::LeftButton);
    EXPECT_EQ(r.events, QStringList{"Click"});

    // A disabled slider takes no press but still reports a click.
    r.events.clear();
    // Disabled, a press neither drags nor moves the value, yet a release inside still raises
    // Click.
    s.setEnabledVb(false);
    mouse(&s, QEvent::MouseButtonPress, 100, 10, Qt::LeftButton);
    EXPECT_FALSE(s.Dragging());
    EXPECT_EQ(s.Value(), 0);
    mouse(&s, QEvent::MouseButtonRelease, 100, 10, Qt::LeftButton);
    EXPECT_EQ(r.events, QStringList{"Click"});
}

TEST(SliderMouse, PressOnTheRailJumpsThenDragsToTheEnd)
{
    QWidget host;
    // Moving the host makes global and local coordinates differ, so the tip's placement is tested
    // through mapToGlobal.
    host.move(100, 200);
    cpvSlider* s = new cpvSlider(&host);
    s->setOrientation(kSliderHorizontal);
    s->setSliderIcon(solid(10, 20, Qt::blue));
    // With Max 100 on the 100-pixel track, one pixel is one unit.
    s->resize(110, 20);  // a 100-pixel track
    s->setMax(100);
    host.show();
    Recorder r(*s);

    // The press at 55 is on the rail, not the thumb at 0..9. The thumb is centred under the
    // pointer at 55 - 5 = 50. Control gives MouseDown a shift of 2, and ValueChanged comes first.
    mouse(s, QEvent::MouseButtonPress, 55, 10, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_TRUE(s->Dragging());
    EXPECT_EQ(s->Value(), 50);  // thumb centred under the pointer
    EXPECT_DOUBLE_EQ(s->ThumbLeft(), 50.0);
    EXPECT_EQ(r.events, (QStringList{"ValueChanged:50", "MouseDown:2"}));
    ASSERT_TRUE(platform::FormLoaded<CfrmValueTip>());
    EXPECT_TRUE(frmValueTip().isVisible());
    EXPECT_EQ(frmValueTip().lblTip->text(), "50");

    // A drag past the end stops at Max 100, unlike setValue, which keeps out-of-range values. The
    // release has no modifier, hence MouseUp:0.
    mouse(s, QEvent::MouseMove, 500, 10, Qt::LeftButton);
    EXPECT_EQ(s->Value(), 100);
    EXPECT_EQ(frmValueTip().lblTip->text(), "100");
    mouse(s, QEvent::MouseButtonRelease, 500, 10, Qt::LeftButton);
    EXPECT_FALSE(s->Dragging());
    EXPECT_EQ(r.events, (QStringList{"ValueChanged:50", "MouseDown:2", "ValueChanged:100", "ArrivedLast", "MouseUp:0"}));
    EXPECT_FALSE(platform::FormLoaded<CfrmValueTip>());  // unloaded at the release
}

TEST(SliderMouse, DragOnTheThumbKeepsItsOffsetAndSnapsToValues)
{
    cpvSlider s;
    makeHorizontal(s);  // track 190
    s.setShowValueTip(false);
    s.setMax(19);
    s.setValue(0);
    // Max 19 on the 190-pixel track is 10 pixels per unit. A press 3 pixels into the thumb does
    // not jump, and that 3-pixel offset is kept while dragging.
    mouse(&s, QEvent::MouseButtonPress, 3, 5, Qt::LeftButton);  // on the thumb, 3 in
    EXPECT_EQ(s.Value(), 0);
    mouse(&s, QEvent::MouseMove, 3 + 52, 5, Qt::LeftButton);  // 52 / 10 = 5.2 -> 5
    EXPECT_EQ(s.Value(), 5);
    EXPECT_DOUBLE_EQ(s.ThumbLeft(), 50.0);  // snapped to the value
    mouse(&s, QEvent::MouseMove, 3 + 25, 5, Qt::LeftButton);  // 2.5 -> 2 (halves to even)
    EXPECT_EQ(s.Value(), 2);
    mouse(&s, QEvent::MouseButtonRelease, 3 + 25, 5, Qt::LeftButton);
    EXPECT_FALSE(platform::FormLoaded<CfrmValueTip>());

    // Ranges past 16 bits drag correctly (a 10-hour clip in seconds).
    s.setMax(36000);
    // The press at 100 is on the rail, so the thumb left becomes 95. Then 95 / 190 × 36000 =
    // 18000, which is beyond 16-bit values.
    mouse(&s, QEvent::MouseButtonPress, 100, 5, Qt::LeftButton);
    EXPECT_EQ(s.Value(), 18000);
    mouse(&s, QEvent::MouseButtonRelease, 100, 5, Qt::LeftButton);
}

TEST(SliderTip, SitsCentredAboveTheThumb)
{
    QWidget host;
    host.move(300, 400);
    cpvSlider* s = new cpvSlider(&host);
    s->move(20, 50);
    s->setOrientation(kSliderHorizontal);
    s->setSliderIcon(solid(10, 20, Qt::blue));
    s->resize(110, 20);
    s->setMax(100);
    host.show();
    s->setValue(42);
    const QPoint origin = s->mapToGlobal(QPoint(0, 0));
    mouse(s, QEvent::MouseButtonPress, s->ThumbLeft() + 5, 10, Qt::LeftButton);  // on the thumb
    ASSERT_TRUE(platform::FormLoaded<CfrmValueTip>());
    CfrmValueTip& tip = frmValueTip();
    EXPECT_EQ(tip.lblTip->text(), "42");
    const QRect g = tip.geometry();
    const double thumbCentre = origin.x() + s->ThumbLeft() + 5;
    // The tip's horizontal centre lies within half a pixel of the thumb's centre.
    EXPECT_NEAR(g.x() + g.width() / 2.0, thumbCentre, 0.5);
    EXPECT_EQ(g.y() + g.height(), origin.y() + int(s->ThumbTop()) - 2);  // bottom 2 pixels above the thumb
    // The tip frame is the label plus 4 pixels of width and 3 of height.
    EXPECT_EQ(g.width(), tip.lblTip->width() + 4);
    EXPECT_EQ(g.height(), tip.lblTip->height() + 3);
    mouse(s, QEvent::MouseButtonRelease, 0, 0, Qt::LeftButton);

    // Vertical: left of the thumb, centred on it.
    cpvSlider* v = new cpvSlider(&host);
    v->move(200, 10);
    v->setSliderIcon(solid(20, 10, Qt::blue));
    v->resize(20, 110);
    v->setMax(100);
    v->setValue(30);
    const QPoint vo = v->mapToGlobal(QPoint(0, 0));
    mouse(v, QEvent::MouseButtonPress, 10, v->ThumbTop() + 5, Qt::LeftButton);
    const QRect vg = frmValueTip().geometry();
    // For a vertical slider the tip's right edge is 2 pixels left of the slider, and its middle is
    // on the thumb's centre within one pixel.
    EXPECT_EQ(vg.x() + vg.width(), vo.x() - 2);
    EXPECT_NEAR(vg.y() + vg.height() / 2.0 + 0.5, vo.y() + v->ThumbTop() + 5, 1.0);
    mouse(v, QEvent::MouseButtonRelease, 0, 0, Qt::LeftButton);
}

TEST(SliderPersistence, WritesOnlyWhatDiffersAndReadsWithoutEvents)
{
    cpvSlider s;
    PropertyBag bag;
    s.WriteProperties(bag);
    // Defaults are not written, so a new slider writes an empty bag.
    EXPECT_TRUE(bag.values.isEmpty());

    s.setOrientation(kSliderHorizontal);
    s.setRailStyle(kRailThinRaised);
    s.setShowValueTip(false);
    s.setMax(100);
    s.setValue(40);
    s.setSliderIcon(solid(10, 20, Qt::blue));
    s.WriteProperties(bag);
    EXPECT_EQ(bag.values.keys(), (QStringList{"Max", "Orientation", "RailStyle", "ShowValueTip", "SliderIcon", "Value"}));

    // As a window loads its controls: properties first, then the size.
    cpvSlider t;
    Recorder r(t);
    // Reading sets fields without events, so LastValue stays 0 even though Value becomes 40.
    t.ReadProperties(bag);
    t.resize(200, 20);
    t.show();
    EXPECT_TRUE(r.events.isEmpty());
    EXPECT_EQ(t.Orientation(), kSliderHorizontal);
    EXPECT_EQ(t.RailStyle(), kRailThinRaised);
    EXPECT_FALSE(t.ShowValueTip());
    EXPECT_EQ(t.Range(), 100);
    EXPECT_EQ(t.Value(), 40);
    EXPECT_EQ(t.LastValue(), 0);
    EXPECT_DOUBLE_EQ(t.ThumbLeft(), 76.0);  // (200 - 10) x 40 / 100
    EXPECT_EQ(t.height(), 20);

    // Stored Min = Max: the thumb stays where it was.
    cpvSlider u;
    u.setOrientation(kSliderHorizontal);
    u.setSliderIcon(solid(10, 20, Qt::blue));
    u.resize(200, 20);
    u.show();
    u.setValue(5);
    PropertyBag same;
    same.values = {{"Orientation", 0}, {"Min", 7}, {"Max", 7}, {"Value", 7}, {"SliderIcon", solid(10, 20, Qt::blue)}};
    // With Min = Max the range is 0, and the thumb keeps its old place, 95 from value 5, instead
    // of being recomputed.
    u.ReadProperties(same);
    EXPECT_EQ(u.Range(), 0);
    EXPECT_DOUBLE_EQ(u.ThumbLeft(), 95.0);
}
