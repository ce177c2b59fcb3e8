// Where every control of the main window stands. The window's children are
// placed, never managed: one table gives each control its design place in
// twips (15 to the pixel), and one function puts them there for the window's
// size. The window has three parts:
//   - the play panel, the top 6800 x 3000 twips, always shown: menu bar,
//     tool row, display (status line, times, seek bar), keypad, transport and
//     the web-channel row;
//   - the lower panel below it (play list, favourites, find row), shown while
//     the window is 5900 twips high;
//   - the right panel beside both (search panel or file information), shown
//     while the window is 10320 twips wide as well.
// A panel that does not fit the window is hidden as a whole, so no control
// ever stands outside the window; the controls keep their own visibility
// inside it (List1 / List3, Frame2 / Frame4 ...).
#include "core/playbackstate.h"
#include "core/windowshape.h"
#include "mainwindow/real.h"
#include "platform/placetable.h"
#include "platform/vb.h"
#include "platform/vbline.h"

#include <QGraphicsEffect>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <utility>

using namespace platform;
using core::PS;

namespace {

// Window sizes (twips) of ResizeRealForm; the design size is the largest.
constexpr int kNarrowWidth = 6800;
constexpr int kWideWidth = 10320;
constexpr int kShortHeight = 3000;
constexpr int kTallHeight = 5900;

// The two panels, in the window. Their controls' places are given in the
// window too, and moved into their panel when placed.
constexpr QRect kLowerPanel(375 / 15, 3000 / 15, 6045 / 15, 2730 / 15);  // 25, 200, 403 x 182
constexpr QRect kRightPanel(6420 / 15, 525 / 15, 3525 / 15, 5205 / 15);  // 428, 35, 235 x 347

// Each control's place in twips (ControlPlace: a negative left counts from the
// window's right edge, a negative size keeps the control's own). Sizes and
// places quoted from the button tables are kept as they are (Image12 at 4342
// twips stands at pixel 289); the rest is laid out on the same grid.

// The play panel, in the window.
const ControlPlace kWindowPlaces[] = {
    // Title bar: the version and the help button keep to the right end.
    {"Label13", -1560, 195},
    {"imgTitleHelp", -780, 120, 360, 360},
    // Menu bar (Label6 .. Label9 are packed after Label4 by 调整面板菜单位置).
    {"Label4", 360, 510},
    {"Label6", 1500, 510},
    {"Label7", 2655, 510},
    {"Label8", 3255, 510},
    {"Label9", 3870, 510},
    // Tool row: segment repeat, resume point, repeat / continuous / mixer,
    // CD, timer, exit, and the channel indicators around the channel cycle.
    {"Picture17", 345, 780, 330, 330},
    {"Picture18", 720, 780, 330, 330},
    {"Picture19", 1110, 780, 330, 330},
    {"Picture10", 1545, 780, 330, 330},
    {"Picture11", 1920, 780, 330, 330},
    {"Picture12", 2310, 780, 330, 330},
    {"SoftBtn1", 2730, 765},
    {"SoftBtn3", 3120, 765},
    {"SoftBtn9", 3510, 765},
    {"Image11", 3915, 765, 360, 360},
    {"Image12", 4342, 765, 285, 360},
    {"Image6", 4695, 765, 360, 360},
    {"Image8", 5220, 825, 375, 240},
    {"Image7", 5655, 810, 270, 270},
    {"Image9", 5985, 825, 375, 240},
    // Display: state glyph, status light, status line, position and length; the seek bar.
    {"Label12", 510, 1245, 300, 240},
    {"Label_light", 825, 1245, 180, 240},
    {"Frame1", 1080, 1230, 3360, 270},
    {"Label_CurPosition", 4500, 1245, 840, 240},
    {"Label_TimeSlash", 5340, 1245, 120, 240},
    {"Label_SongLeng", 5460, 1245, 840, 240},
    {"HScroll1", 510, 1530, 5790, 285},
    // Keypad (two rows of five digits), its length key and display; the transport.
    {"SoftBtn2(0)", 420, 1935},
    {"SoftBtn2(1)", 675, 1935},
    {"SoftBtn2(2)", 930, 1935},
    {"SoftBtn2(3)", 1185, 1935},
    {"SoftBtn2(4)", 1440, 1935},
    {"SoftBtn2(5)", 420, 2175},
    {"SoftBtn2(6)", 675, 2175},
    {"SoftBtn2(7)", 930, 2175},
    {"SoftBtn2(8)", 1185, 2175},
    {"SoftBtn2(9)", 1440, 2175},
    {"SoftBtn4", 1725, 1935},
    {"Label_SongNum", 2325, 1995, 660, 330},
    {"Image13", 3000, 1935, 450, 450},
    {"Image14", 3555, 1935, 450, 450},
    {"Image15", 4125, 1935, 450, 450},
    {"Image16", 4680, 1935, 450, 450},
    {"Image17", 5250, 1935, 450, 450},
    // Web channels: update, kind, programme, play; the lower-panel switch.
    {"Image10", 345, 2475, 345, 345},
    {"Combo3", 750, 2490, 1350, 300},
    {"Combo2", 2160, 2490, 3150, 300},
    {"Image4", 5385, 2505, 240, 240},
    {"Image2", 5835, 2340, 480, 480},
};

// The lower panel: the favourites beside the play list and its buttons; the find row.
const ControlPlace kLowerPlaces[] = {
    {"TreeView1", 420, 3060, 1530, 2130},
    {"Command5", 2010, 3060, 1005, 300},
    {"Command2", 3060, 3060, 1005, 300},
    {"Command3", 4110, 3060, 1005, 300},
    {"Command4", 5160, 3060, 1005, 300},
    {"List1", 2010, 3420, 4365, 1770},
    {"List3", 2010, 3420, 4365, 1770},
    {"Text1", 420, 5280, 2130, 300},
    {"Command9", 2610, 5280, 915, 300},
    {"Command10", 3555, 5280, 915, 300},
    {"Command11", 4500, 5280, 915, 300},
    {"SoftBtn5", 5490, 5295},
    {"Image5", 5865, 5205, 480, 480},
};

// The right panel: the side-panel pair above the two panels that share one place.
const ControlPlace kRightPlaces[] = {
    {"SoftBtn6", 6540, 585},
    {"SoftBtn7", 6900, 570},
    {"Frame2", 6480, 930, 3420, 4770},
    {"Frame4", 6480, 930, 3420, 4770},
};

// File information and tag, in Frame2.
const ControlPlace kFrame2Places[] = {
    {"picIcon", 60, 60, 540, 540},
    {"Label10", 660, 60, 2700, 240},
    {"txtFilename", 660, 300, 2700, 300},
    {"lblType", 60, 690, 1020, 240},
    {"txtType", 1110, 660, 2250, 300},
    {"lblLocation", 60, 1020, 1020, 240},
    {"txtLocation", 1110, 990, 2250, 300},
    {"lblSize", 60, 1350, 1020, 240},
    {"txtSize", 1110, 1320, 2250, 300},
    {"lblCreated", 60, 1680, 1020, 240},
    {"txtCreated", 1110, 1650, 2250, 300},
    {"lblModified", 60, 2010, 1020, 240},
    {"txtModified", 1110, 1980, 2250, 300},
    {"lblAccessed", 60, 2340, 1020, 240},
    {"txtAccessed", 1110, 2310, 2250, 300},
    {"Label1", 60, 2670, 1800, 240},
    {"Image3", 3120, 2670, 240, 240},
    {"sTitle", 60, 3000, 960, 240},
    {"txtTitle", 1020, 2970, 2340, 300},
    {"sArtist", 60, 3330, 960, 240},
    {"txtArtist", 1020, 3300, 2340, 300},
    {"sAlbum", 60, 3660, 960, 240},
    {"txtAlbum", 1020, 3630, 2340, 300},
    {"sComment", 60, 3990, 960, 240},
    {"txtComment", 1020, 3960, 2340, 300},
    {"sYear", 60, 4320, 510, 240},
    {"txtYear", 600, 4290, 660, 300},
    {"sGenre", 1350, 4320, 630, 240},
    {"txtGenre", 2010, 4290, 1350, 300},
};

// The search panel, in Frame4.
const ControlPlace kFrame4Places[] = {
    {"Drive1", 90, 90, 3240, 300},
    {"Dir1", 90, 450, 3240, 1950},
    {"File1", 90, 2460, 3240, 1260},
    {"Label2", 90, 3780, 3240, 240},
    {"Combo1", 90, 4020, 3240, 300},
    {"Command7", 90, 4410, 1005, 300},
    {"Command1", 1200, 4410, 1005, 300},
    {"Command8", 2310, 4410, 1005, 300},
};

// Each table with the container its controls stand in, and the offset in
// twips that takes a place in the window to a place in that container.
struct PlacedPart {
    QWidget* container;
    std::span<const ControlPlace> places;
    QPoint offset;
};
std::array<PlacedPart, 5> partsOf(QWidget* window, QWidget* lower, QWidget* right, QWidget* frame2, QWidget* frame4)
{
    return {{{window, kWindowPlaces, {}},
             {lower, kLowerPlaces, -kLowerPanel.topLeft() * vb::TwipsPerPixel},
             {right, kRightPlaces, -kRightPanel.topLeft() * vb::TwipsPerPixel},
             {frame2, kFrame2Places, {}},
             {frame4, kFrame4Places, {}}}};
}

// The colours of the window's design picture.
const QColor kBodyTop(0xEE, 0xF2, 0xF8);
const QColor kBodyBottom(0xD3, 0xDC, 0xE9);
const QColor kWellEdge(0x60, 0x6E, 0x80);
const QColor kLcd(0xD6, 0xE2, 0xCE);  // the display's screen behind the status line and times
const QColor kGroove(0xA9, 0xB5, 0xC6);

// Contrast of two colours as the accessibility guidelines measure it (1 .. 21).
double contrast(const QColor& a, const QColor& b)
{
    const auto luminance = [](const QColor& c) {
        const auto lin = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A one-pixel outline around what a widget draws.
class OutlineEffect : public QGraphicsEffect {
public:
    explicit OutlineEffect(const QColor& colour) : colour_(colour) {}
    QRectF boundingRectFor(const QRectF& rect) const override { return rect.adjusted(-1, -1, 1, 1); }

protected:
    void draw(QPainter* painter) override
    {
        QPoint offset;
        const QPixmap drawn = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
        QPixmap outline(drawn.size());
        outline.setDevicePixelRatio(drawn.devicePixelRatio());
        outline.fill(Qt::transparent);
        {
            QPainter g(&outline);
            g.drawPixmap(0, 0, drawn);
            g.setCompositionMode(QPainter::CompositionMode_SourceIn);
            g.fillRect(outline.rect(), colour_);
        }
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (dx || dy) painter->drawPixmap(offset + QPoint(dx, dy), outline);
        painter->drawPixmap(offset, drawn);
    }

private:
    QColor colour_;
};

// Texts on the display's light screen in a colour nearly as light as the
// screen (the yellow of the drag messages, the status light's yellow, green,
// white and light blue) get a dark outline, so that they stand out from it.
class DisplayTextRim : public QObject {
public:
    explicit DisplayTextRim(VbLabel* label) : QObject(label), label_(label)
    {
        label->installEventFilter(this);
        apply();
    }
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (watched == label_ && e->type() == QEvent::PaletteChange) apply();
        return false;
    }

private:
    static constexpr double kLegible = 3.0;  // the least contrast of text with its ground
    void apply()
    {
        const bool faint = contrast(label_->palette().color(QPalette::WindowText), kLcd) < kLegible;
        if (faint == (label_->graphicsEffect() != nullptr)) return;
        label_->setGraphicsEffect(faint ? new OutlineEffect(QColor(0x30, 0x3A, 0x30)) : nullptr);
    }
    VbLabel* label_;
};

} // namespace

// ---------------------------------------------------------------- building

void CReal::buildLayout()
{
    lowerPanel_ = new QWidget(this);
    lowerPanel_->setObjectName(QStringLiteral("LowerPanel"));
    lowerPanel_->setGeometry(kLowerPanel);
    rightPanel_ = new QWidget(this);
    rightPanel_->setObjectName(QStringLiteral("RightPanel"));
    rightPanel_->setGeometry(kRightPanel);
    // Moves over a panel's own surface are moves over the window (they reset the hover looks).
    lowerPanel_->setMouseTracking(true);
    rightPanel_->setMouseTracking(true);

    // Each control moves into its panel or frame once; it keeps the
    // visibility it had (a new parent would hide it).
    for (const auto& [container, places, offset] : partsOf(this, lowerPanel_, rightPanel_, Frame2, Frame4)) {
        for (const ControlPlace& p : places) {
            auto* w = findChild<QWidget*>(QString::fromUtf8(p.name));
            if (!w || w->parentWidget() == container) continue;
            const bool hidden = w->isHidden();
            w->setParent(container);
            w->setVisible(!hidden);
        }
    }
    const std::pair<VbLabel*, QWidget*> labelled[] = {
        {lblType, txtType},   {lblLocation, txtLocation}, {lblSize, txtSize},   {lblCreated, txtCreated},
        {lblModified, txtModified}, {lblAccessed, txtAccessed}, {sTitle, txtTitle}, {sArtist, txtArtist},
        {sAlbum, txtAlbum},   {sComment, txtComment},     {sYear, txtYear},     {sGenre, txtGenre}};
    for (const auto& [label, box] : labelled) label->setBuddy(box);

    for (VbLabel* l : {Label5, Label12, Label_light, Label_CurPosition, Label_TimeSlash, Label_SongLeng})
        new DisplayTextRim(l);

    // The favourites tree shows its seven nodes whole in its narrow column.
    TreeView1->setIndentation(12);
    TreeView1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    PlaceControls();
}

// ---------------------------------------------------------------- placing

void CReal::PlaceControls()
{
    for (const auto& [container, places, offset] : partsOf(this, lowerPanel_, rightPanel_, Frame2, Frame4))
        platform::PlaceControls(container, places, offset);
    // A panel shows only where it lies whole inside the window.
    const QRect window = rect();
    lowerPanel_->setVisible(window.contains(kLowerPanel));
    rightPanel_->setVisible(window.contains(kRightPanel) && window.contains(kLowerPanel));

    core::PlaceSkinFrameControls(this);
    调整面板菜单位置();
    // The menu bar and the shared hover frame lie above everything else.
    for (VbLabel* l : {Label4, Label6, Label7, Label8, Label9}) l->raise();
    for (VbLine* l : Lines) l->raise();
}

void CReal::resizeEvent(QResizeEvent* e)
{
    VbForm::resizeEvent(e);
    if (lowerPanel_) PlaceControls();
}

// ---------------------------------------------------------------- window sizes

void CReal::ResizeRealForm()
{
    if (WindowState() != 0) return;
    const core::PlaybackState& s = PS();
    int w = Width();
    int h = Height();
    if (!s.RightPanelShown) w = kNarrowWidth;
    if (s.LowerPanelShown) {
        h = kTallHeight;
    } else {
        w = kNarrowWidth;
        h = kShortHeight;
    }
    if (s.RightPanelShown && s.LowerPanelShown) {
        w = kWideWidth;
        h = kTallHeight;
    }
    Move(Left(), Top(), w, h);
    // A hidden window hears of its new size only when shown: place now.
    PlaceControls();
    core::LayoutSkinFrame(this);
}

void CReal::窗体置屏幕中央()
{
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    const int sw = area.width() * vb::TwipsPerPixel;
    const int sh = area.height() * vb::TwipsPerPixel;
    Move((sw - Width()) / 2, (sh - Height()) / 2);
}

// ---------------------------------------------------------------- the design background

namespace {


// A sunken line: dark above or left of a light one.
void groove(QPainter& g, QPoint a, QPoint b)
{
    const bool horizontal = a.y() == b.y();
    g.setPen(kGroove);
    g.drawLine(a, b);
    g.setPen(Qt::white);
    g.drawLine(a + (horizontal ? QPoint(0, 1) : QPoint(1, 0)), b + (horizontal ? QPoint(0, 1) : QPoint(1, 0)));
}

} // namespace

// The window's own design picture, under the skin picture when there is one:
// a light body, the display's screen and the grooves between the panels.
void CReal::paintDesignBackground(QPainter& g)
{
    QLinearGradient body(0, 0, 0, height());
    body.setColorAt(0, kBodyTop);
    body.setColorAt(1, kBodyBottom);
    g.fillRect(rect(), body);

    // The display: a screen behind the status line, the times and the seek bar.
    g.setRenderHint(QPainter::Antialiasing);
    const QRectF screen(28.5, 79.5, 397, 46);
    g.setPen(QPen(kWellEdge, 1));
    g.setBrush(kLcd);
    g.drawRoundedRect(screen, 4, 4);
    g.setRenderHint(QPainter::Antialiasing, false);

    // Grooves: under the tool row, above the transport, around the panels.
    groove(g, QPoint(28, 77), QPoint(425, 77));
    if (lowerPanel_ && lowerPanel_->isVisibleTo(this)) groove(g, QPoint(28, 196), QPoint(425, 196));
    if (rightPanel_ && rightPanel_->isVisibleTo(this)) groove(g, QPoint(429, 38), QPoint(429, 379));
}
