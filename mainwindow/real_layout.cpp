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
#include "platform/vb.h"
#include "platform/vbline.h"

#include <QGraphicsEffect>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <algorithm>
#include <cmath>
#include <utility>

using namespace platform;
using core::PS;

namespace {

enum class In {
    Window,  // a child of the window, place in the window
    Lower,   // in the lower panel, place in the window
    Right,   // in the right panel, place in the window
    Frame2,  // in the file-information panel, place in the frame
    Frame4,  // in the search panel, place in the frame
};

struct DesignPlace {
    const char* name;  // the control's object name
    In in;
    int left, top;     // twips; a negative left counts from the window's right edge
    int width, height; // twips; -1 keeps the control's own size (labels that size to
                       // their text; soft buttons, whose size is a design property)
};

// Window sizes (twips) of ResizeRealForm; the design size is the largest.
constexpr int kNarrowWidth = 6800;
constexpr int kWideWidth = 10320;
constexpr int kShortHeight = 3000;
constexpr int kTallHeight = 5900;

// The two panels, in the window.
constexpr QRect kLowerPanel(375 / 15, 3000 / 15, 6045 / 15, 2730 / 15);  // 25, 200, 403 x 182
constexpr QRect kRightPanel(6420 / 15, 525 / 15, 3525 / 15, 5205 / 15);  // 428, 35, 235 x 347

// Sizes and places quoted from the button tables are kept as they are
// (Image12 at 4342 twips stands at pixel 289); the rest is laid out on the
// same grid.
const DesignPlace kPlaces[] = {
    // Title bar: the version and the help button keep to the right end.
    {"Label13", In::Window, -1560, 195, -1, -1},
    {"imgTitleHelp", In::Window, -780, 120, 360, 360},
    // Menu bar (Label6 .. Label9 are packed after Label4 by 调整面板菜单位置).
    {"Label4", In::Window, 360, 510, -1, -1},
    {"Label6", In::Window, 1500, 510, -1, -1},
    {"Label7", In::Window, 2655, 510, -1, -1},
    {"Label8", In::Window, 3255, 510, -1, -1},
    {"Label9", In::Window, 3870, 510, -1, -1},
    // Tool row: segment repeat, resume point, repeat / continuous / mixer,
    // CD, timer, exit, and the channel indicators around the channel cycle.
    {"Picture17", In::Window, 345, 780, 330, 330},
    {"Picture18", In::Window, 720, 780, 330, 330},
    {"Picture19", In::Window, 1110, 780, 330, 330},
    {"Picture10", In::Window, 1545, 780, 330, 330},
    {"Picture11", In::Window, 1920, 780, 330, 330},
    {"Picture12", In::Window, 2310, 780, 330, 330},
    {"SoftBtn1", In::Window, 2730, 765, -1, -1},
    {"SoftBtn3", In::Window, 3120, 765, -1, -1},
    {"SoftBtn9", In::Window, 3510, 765, -1, -1},
    {"Image11", In::Window, 3915, 765, 360, 360},
    {"Image12", In::Window, 4342, 765, 285, 360},
    {"Image6", In::Window, 4695, 765, 360, 360},
    {"Image8", In::Window, 5220, 825, 375, 240},
    {"Image7", In::Window, 5655, 810, 270, 270},
    {"Image9", In::Window, 5985, 825, 375, 240},
    // Display: state glyph, status light, status line, position and length; the seek bar.
    {"Label12", In::Window, 510, 1245, 300, 240},
    {"Label_light", In::Window, 825, 1245, 180, 240},
    {"Frame1", In::Window, 1080, 1230, 3360, 270},
    {"Label_CurPosition", In::Window, 4500, 1245, 840, 240},
    {"Label_TimeSlash", In::Window, 5340, 1245, 120, 240},
    {"Label_SongLeng", In::Window, 5460, 1245, 840, 240},
    {"HScroll1", In::Window, 510, 1530, 5790, 285},
    // Keypad (two rows of five digits), its length key and display; the transport.
    {"SoftBtn2(0)", In::Window, 420, 1935, -1, -1},
    {"SoftBtn2(1)", In::Window, 675, 1935, -1, -1},
    {"SoftBtn2(2)", In::Window, 930, 1935, -1, -1},
    {"SoftBtn2(3)", In::Window, 1185, 1935, -1, -1},
    {"SoftBtn2(4)", In::Window, 1440, 1935, -1, -1},
    {"SoftBtn2(5)", In::Window, 420, 2175, -1, -1},
    {"SoftBtn2(6)", In::Window, 675, 2175, -1, -1},
    {"SoftBtn2(7)", In::Window, 930, 2175, -1, -1},
    {"SoftBtn2(8)", In::Window, 1185, 2175, -1, -1},
    {"SoftBtn2(9)", In::Window, 1440, 2175, -1, -1},
    {"SoftBtn4", In::Window, 1725, 1935, -1, -1},
    {"Label_SongNum", In::Window, 2325, 1995, 660, 330},
    {"Image13", In::Window, 3000, 1935, 450, 450},
    {"Image14", In::Window, 3555, 1935, 450, 450},
    {"Image15", In::Window, 4125, 1935, 450, 450},
    {"Image16", In::Window, 4680, 1935, 450, 450},
    {"Image17", In::Window, 5250, 1935, 450, 450},
    // Web channels: update, kind, programme, play; the lower-panel switch.
    {"Image10", In::Window, 345, 2475, 345, 345},
    {"Combo3", In::Window, 750, 2490, 1350, 300},
    {"Combo2", In::Window, 2160, 2490, 3150, 300},
    {"Image4", In::Window, 5385, 2505, 240, 240},
    {"Image2", In::Window, 5835, 2340, 480, 480},

    // Lower panel: the favourites beside the play list and its buttons; the find row.
    {"TreeView1", In::Lower, 420, 3060, 1530, 2130},
    {"Command5", In::Lower, 2010, 3060, 1005, 300},
    {"Command2", In::Lower, 3060, 3060, 1005, 300},
    {"Command3", In::Lower, 4110, 3060, 1005, 300},
    {"Command4", In::Lower, 5160, 3060, 1005, 300},
    {"List1", In::Lower, 2010, 3420, 4365, 1770},
    {"List3", In::Lower, 2010, 3420, 4365, 1770},
    {"Text1", In::Lower, 420, 5280, 2130, 300},
    {"Command9", In::Lower, 2610, 5280, 915, 300},
    {"Command10", In::Lower, 3555, 5280, 915, 300},
    {"Command11", In::Lower, 4500, 5280, 915, 300},
    {"SoftBtn5", In::Lower, 5490, 5295, -1, -1},
    {"Image5", In::Lower, 5865, 5205, 480, 480},

    // Right panel: the side-panel pair above the two panels that share one place.
    {"SoftBtn6", In::Right, 6540, 585, -1, -1},
    {"SoftBtn7", In::Right, 6900, 570, -1, -1},
    {"Frame2", In::Right, 6480, 930, 3420, 4770},
    {"Frame4", In::Right, 6480, 930, 3420, 4770},

    // File information and tag (in Frame2).
    {"picIcon", In::Frame2, 60, 60, 540, 540},
    {"Label10", In::Frame2, 660, 60, 2700, 240},
    {"txtFilename", In::Frame2, 660, 300, 2700, 300},
    {"lblType", In::Frame2, 60, 690, 1020, 240},
    {"txtType", In::Frame2, 1110, 660, 2250, 300},
    {"lblLocation", In::Frame2, 60, 1020, 1020, 240},
    {"txtLocation", In::Frame2, 1110, 990, 2250, 300},
    {"lblSize", In::Frame2, 60, 1350, 1020, 240},
    {"txtSize", In::Frame2, 1110, 1320, 2250, 300},
    {"lblCreated", In::Frame2, 60, 1680, 1020, 240},
    {"txtCreated", In::Frame2, 1110, 1650, 2250, 300},
    {"lblModified", In::Frame2, 60, 2010, 1020, 240},
    {"txtModified", In::Frame2, 1110, 1980, 2250, 300},
    {"lblAccessed", In::Frame2, 60, 2340, 1020, 240},
    {"txtAccessed", In::Frame2, 1110, 2310, 2250, 300},
    {"Label1", In::Frame2, 60, 2670, 1800, 240},
    {"Image3", In::Frame2, 3120, 2670, 240, 240},
    {"sTitle", In::Frame2, 60, 3000, 960, 240},
    {"txtTitle", In::Frame2, 1020, 2970, 2340, 300},
    {"sArtist", In::Frame2, 60, 3330, 960, 240},
    {"txtArtist", In::Frame2, 1020, 3300, 2340, 300},
    {"sAlbum", In::Frame2, 60, 3660, 960, 240},
    {"txtAlbum", In::Frame2, 1020, 3630, 2340, 300},
    {"sComment", In::Frame2, 60, 3990, 960, 240},
    {"txtComment", In::Frame2, 1020, 3960, 2340, 300},
    {"sYear", In::Frame2, 60, 4320, 510, 240},
    {"txtYear", In::Frame2, 600, 4290, 660, 300},
    {"sGenre", In::Frame2, 1350, 4320, 630, 240},
    {"txtGenre", In::Frame2, 2010, 4290, 1350, 300},

    // Search panel (in Frame4).
    {"Drive1", In::Frame4, 90, 90, 3240, 300},
    {"Dir1", In::Frame4, 90, 450, 3240, 1950},
    {"File1", In::Frame4, 90, 2460, 3240, 1260},
    {"Label2", In::Frame4, 90, 3780, 3240, 240},
    {"Combo1", In::Frame4, 90, 4020, 3240, 300},
    {"Command7", In::Frame4, 90, 4410, 1005, 300},
    {"Command1", In::Frame4, 1200, 4410, 1005, 300},
    {"Command8", In::Frame4, 2310, 4410, 1005, 300},
};

int px(int twips) { return vb::TwipsToPixels(twips); }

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

    const auto containerOf = [this](In in) -> QWidget* {
        switch (in) {
        case In::Window: return this;
        case In::Lower: return lowerPanel_;
        case In::Right: return rightPanel_;
        case In::Frame2: return Frame2;
        case In::Frame4: return Frame4;
        }
        return this;
    };
    placed_.clear();
    for (const DesignPlace& p : kPlaces) {
        auto* w = findChild<QWidget*>(QString::fromUtf8(p.name));
        placed_ << w;
        if (!w) continue;
        QWidget* container = containerOf(p.in);
        if (w->parentWidget() == container) continue;
        // A new parent hides a widget; it keeps the visibility it had.
        const bool hidden = w->isHidden();
        w->setParent(container);
        w->setVisible(!hidden);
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
    const int W = width();
    const int H = height();
    for (qsizetype i = 0; i < placed_.size(); ++i) {
        QWidget* w = placed_[i];
        if (!w) continue;
        const DesignPlace& p = kPlaces[i];
        QRect r(px(p.left), px(p.top), p.width < 0 ? w->width() : px(p.width),
                p.height < 0 ? w->height() : px(p.height));
        if (p.left < 0) r.moveLeft(W + px(p.left));
        if (p.in == In::Lower) r.translate(-kLowerPanel.topLeft());
        if (p.in == In::Right) r.translate(-kRightPanel.topLeft());
        if (w->geometry() != r) w->setGeometry(r);
    }
    // A panel shows only where it lies whole inside the window.
    const QRect window(0, 0, W, H);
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
