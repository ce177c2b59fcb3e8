// What the SoftBtn control draws, checked on its rendered pixels: the edge
// lines of each look and their width, the caption's place, the plain and 3D
// captions, and the picture with the size it gives the control.
#include "tests/softbtn/softbtn_testutil.h"

#include <QPainter>
#include <cmath>

using namespace vabi;
using namespace vabi::vantrellis;
using namespace sbt;

namespace {

// The control's font and the expected image are both drawn in this family, so a pixel-for-pixel
// match is possible only when both render with the same glyphs.
const QString kFamily = QStringLiteral("WenQuanYi Micro Hei");  // installed with the build dependencies

int Px(double twips) { return static_cast<int>(std::nearbyint(twips / 15.0)); }

// Unpacks an OLE colour with red in the low byte, then green, then blue; the high byte is dropped.
// For example, 0xC0C0A0 gives red 160, green 192, blue 192.
QColor Ole(uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// The site is created with the form as its Qt parent, so the form deletes it when the Button goes
// out of scope; the pointer is never freed by hand.
struct Button {
    QWidget form;
    vhost::SoftBtnSite* site;
    // Creates a style-1 control of the given size in twips. It runs in user mode unless told
    // otherwise. The form is resized and shown so that the control is laid out and painted before
    // a shot is taken.
    Button(int widthTwips, int heightTwips, bool userMode = true)
    {
        site = new vhost::SoftBtnSite(&form);
        site->setUserMode(userMode);
        vhost::ControlDescription d = Describe({.style = 1, .widthTwips = widthTwips, .heightTwips = heightTwips});
        EXPECT_TRUE(site->Create(d)) << site->LastError().toStdString();
        form.resize(300, 200);
        form.show();
    }
    QImage shot() const { return Shot(site); }
};

// The caption as the control should print it: `passes` of (x, y twips, colour).
QImage Expected(QSize size, uint32_t back, double points, const QString& caption,
                const std::vector<std::tuple<int, int, uint32_t>>& passes)
{
    // Fills the background first, then draws the passes in the given order, so later passes cover
    // earlier ones where their glyphs overlap.
    QImage img(size, QImage::Format_RGB32);
    img.fill(Ole(back));
    QPainter p(&img);
    QFont f(kFamily);
    f.setPointSizeF(points);
    f.setWeight(QFont::Normal);
    // Without antialiasing every glyph pixel is exactly the pen colour, which exact image
    // comparison and the black-ink check both need.
    f.setStyleStrategy(QFont::NoAntialias);
    p.setFont(f);
    // drawText places the baseline at the given point, while the placement rule gives the top of
    // the text, so the ascent is added to y.
    const int ascent = QFontMetrics(f, &img).ascent();
    for (const auto& [x, y, colour] : passes) {
        p.setPen(Ole(colour));
        // For ("ab", 512, 100), Px gives x = 34 and y = 7 (6.67 rounded), so the baseline sits at
        // 7 + ascent.
        p.drawText(QPoint(Px(x), Px(y) + ascent), caption);
    }
    return img;
}

}  // namespace

class SoftBtnDrawing : public SoftBtnTest {};

TEST_F(SoftBtnDrawing, EdgeColoursOfEachLook)
{
    // If light or dark matched the face colour, a raised or sunk edge could not be told from a
    // flat one, and every case below would prove nothing.
    const QColor light = Palette(QPalette::Light), dark = Palette(QPalette::Dark), face = ButtonFace();
    ASSERT_NE(light, face);
    ASSERT_NE(dark, face);
    struct Case {
        const char* what;
        bool userMode;
        int style;
        bool value;
        QColor topLeft, bottomRight;
    };
    // A design surface shows the raised look even at rest. A style-2 control whose value is on
    // shows the sunk look, with the colours swapped. A user-mode control at rest has edges in the
    // face colour.
    const Case cases[] = {
        {"UP on a design surface", false, 1, false, light, dark},
        {"Down: a toggle that is on", true, 2, true, dark, light},
        {"Flat at rest", true, 1, false, face, face},
    };
    for (const Case& c : cases) {
        QWidget form;
        auto* site = new vhost::SoftBtnSite(&form);
        site->setUserMode(c.userMode);
        ASSERT_TRUE(site->Create(Describe({.style = c.style, .value = c.value, .widthTwips = 600, .heightTwips = 450})));
        const QImage s = Shot(site);
        // 600 x 450 twips at 15 twips per pixel gives 40 x 30 pixels.
        ASSERT_EQ(s.size(), QSize(40, 30)) << c.what;
        // Corner pixels are skipped because the top/left and bottom/right lines meet there, and
        // which line wins is not checked.
        for (int x = 1; x < s.width() - 1; ++x) {
            EXPECT_EQ(s.pixelColor(x, 0), c.topLeft) << c.what << " top " << x;
            EXPECT_EQ(s.pixelColor(x, s.height() - 1), c.bottomRight) << c.what << " bottom " << x;
        }
        for (int y = 1; y < s.height() - 1; ++y) {
            EXPECT_EQ(s.pixelColor(0, y), c.topLeft) << c.what << " left " << y;
            EXPECT_EQ(s.pixelColor(s.width() - 1, y), c.bottomRight) << c.what << " right " << y;
        }
        // ASSERT stops at the first wrong inner pixel, which keeps a failing case from reporting
        // over a thousand lines.
        for (int y = 1; y < s.height() - 1; ++y)
            for (int x = 1; x < s.width() - 1; ++x) ASSERT_EQ(s.pixelColor(x, y), face) << c.what << " inside " << x << "," << y;
    }
}

TEST_F(SoftBtnDrawing, BorderWidthIsTheWidthOfEveryEdgeLine)
{
    // The lines run along the control's outer pixels, so half of a wide line lies outside it.
    struct Case {
        short width;
        int visible;
    };
    // The width maps to the visible count as half of it, rounded down, except that width 1 still
    // shows one pixel: 2 shows 1, 4 shows 2, 10 shows 5.
    for (const Case c : {Case{1, 1}, Case{2, 1}, Case{4, 2}, Case{10, 5}}) {
        Button b(900, 900, /*userMode=*/false);  // 60 x 60 pixels, edges showing
        ASSERT_EQ(b.site->setBorderWidth(c.width), S_OK);
        const QImage s = b.shot();
        const QColor light = Palette(QPalette::Light), dark = Palette(QPalette::Dark), face = ButtonFace();
        // Counts the consecutive pixels of colour col, starting at (x0, y0) and stepping by (dx,
        // dy). It stops at the first other colour or at the image edge.
        auto run = [&](int x0, int y0, int dx, int dy, const QColor& col) {
            int n = 0;
            for (int x = x0, y = y0; s.rect().contains(x, y) && s.pixelColor(x, y) == col; x += dx, y += dy) ++n;
            return n;
        };
        // Each edge is sampled at its middle, pixel 30, away from the corners where the lines
        // meet.
        EXPECT_EQ(run(30, 0, 0, 1, light), c.visible) << "top, width " << c.width;
        EXPECT_EQ(run(0, 30, 1, 0, light), c.visible) << "left, width " << c.width;
        EXPECT_EQ(run(30, 59, 0, -1, dark), c.visible) << "bottom, width " << c.width;
        EXPECT_EQ(run(59, 30, -1, 0, dark), c.visible) << "right, width " << c.width;
        // The pixel just past the top line must be the face colour, so the run ended where the
        // line ends and not at some other stray colour.
        EXPECT_EQ(s.pixelColor(30, c.visible), face) << c.width;
    }
}

TEST_F(SoftBtnDrawing, CaptionIsPlacedByFontSizeAndAnsiLength)
{
    struct Case {
        QString caption;
        int width, height;  // twips
        double points;
        int x, y;           // twips, as the placement rule gives them
    };
    const Case cases[] = {
        {QStringLiteral("ab"), 1200, 375, 9, 512, 100},   // 1024.5 -> 1024, 199.5 -> 200
        {QStringLiteral("播放"), 1500, 450, 9, 574, 137},  // a Chinese character counts 2 bytes
        {QStringLiteral("0"), 255, 240, 12, 69, 3},       // a keypad key
        {QStringLiteral("_ /+"), 540, 495, 9, 94, 160},
    };
    for (const Case& c : cases) {
        Button b(c.width, c.height);
        // White on black matches the single pass given to Expected, so only the caption's position
        // can make the images differ.
        b.site->setBackColor(0xFFFFFF);
        b.site->setForeColor(0x000000);
        QFont f(kFamily);
        f.setPointSizeF(c.points);
        ASSERT_EQ(b.site->setControlFont(f), S_OK);
        ASSERT_EQ(b.site->setCaption(c.caption), S_OK);
        const QImage s = b.shot();
        // One pass in the fore colour, at the twip position that the case gives for the placement
        // rule.
        const QImage e = Expected(s.size(), 0xFFFFFF, c.points, c.caption, {{c.x, c.y, 0x000000}});
        EXPECT_EQ(s, e) << c.caption.toStdString();
        // If no glyph were drawn at all, both images would be plain white and equal, so the test
        // also demands at least one black pixel.
        bool ink = false;
        for (int y = 0; y < s.height() && !ink; ++y)
            for (int x = 0; x < s.width() && !ink; ++x) ink = s.pixelColor(x, y) == Qt::black;
        EXPECT_TRUE(ink) << c.caption.toStdString();
    }
}

TEST_F(SoftBtnDrawing, RaisedAndInsetCaptions)
{
    struct Case {
        int font3D;
        uint32_t fore, back;
        uint32_t upLeft, downRight;  // colours of the passes 15 twips up-left and down-right
    };
    // Font3D 1 (raised) draws white up-left and grey down-right of black text. Font3D 2 (inset)
    // swaps the two shade colours under white text.
    for (const Case c : {Case{1, 0x000000, 0xC0C0A0, 0xFFFFFF, 0x808080}, Case{2, 0xFFFFFF, 0xC0C0A0, 0x808080, 0xFFFFFF}}) {
        Button b(1200, 375);
        b.site->setBackColor(c.back);
        b.site->setForeColor(c.fore);
        QFont f(kFamily);
        f.setPointSizeF(9);
        b.site->setControlFont(f);
        b.site->setFont3D(c.font3D);
        b.site->setCaption(QStringLiteral("ab"));  // paints
        // 1200 x 375 twips is 80 x 25 pixels. The shade passes sit 15 twips (one pixel) either
        // side of the caption's own place (512, 100). The fore-colour pass comes last, so it lies
        // on top.
        const QImage e = Expected(QSize(80, 25), c.back, 9, QStringLiteral("ab"),
                                  {{497, 85, c.upLeft}, {527, 115, c.downRight}, {512, 100, c.fore}});
        EXPECT_EQ(b.shot(), e) << "Font3D " << c.font3D;
        // The colours of the control are left as they were.
        EXPECT_EQ(b.site->ForeColor(), c.fore);
        EXPECT_EQ(b.site->BackColor(), c.back);
    }
}

TEST_F(SoftBtnDrawing, UnknownFont3DDrawsNoCaptionButKeepsEdgesAndPicture)
{
    // Design mode, so the edges show the raised look, which LookOf can then detect.
    Button b(900, 900, /*userMode=*/false);
    b.site->setBackColor(0xFFFFFF);
    QImage pic(16, 16, QImage::Format_ARGB32);
    pic.fill(QColor(0, 128, 0));
    ASSERT_EQ(b.site->setCaption(QStringLiteral("ab")), S_OK);
    ASSERT_EQ(b.site->setPicture(pic), S_OK);  // resizes: 15 + 240 twips = 17 pixels
    ASSERT_EQ(b.site->setFont3D(3), S_OK);
    // Hiding and showing the form makes the control paint again after the Font3D change.
    b.form.hide();
    b.form.show();
    const QImage s = b.shot();
    // The control took its size from the picture: Px(255) = 17 pixels square.
    ASSERT_EQ(s.size(), QSize(17, 17));
    EXPECT_EQ(LookOf(s, QColor(Qt::white)), Look::Up);
    // The 16-pixel picture starts one pixel in, so every inner pixel from 1 to 15 must be green;
    // any caption ink would break this.
    for (int y = 1; y < 16; ++y)
        for (int x = 1; x < 16; ++x) EXPECT_EQ(s.pixelColor(x, y), QColor(0, 128, 0)) << x << "," << y;
}

TEST_F(SoftBtnDrawing, PictureSizesTheControl)
{
    QImage pic(32, 32, QImage::Format_ARGB32);
    pic.fill(QColor(200, 30, 40));
    // The two marked corners show in the shot exactly where the picture's first and last pixels
    // landed.
    pic.setPixelColor(0, 0, QColor(0, 0, 255));
    pic.setPixelColor(31, 31, QColor(0, 255, 0));
    // The picture sets the size in both modes; only the edge look differs between them.
    for (const bool userMode : {true, false}) {
        Button b(1000, 1000, userMode);
        b.site->setBackColor(0xFFFFFF);
        ASSERT_EQ(b.site->setBorderWidth(2), S_OK);
        ASSERT_EQ(b.site->setPicture(pic), S_OK);
        // 30 + 480 twips: 34 x 34 pixels, whatever size the host gave it.
        EXPECT_EQ(b.site->size(), QSize(34, 34));
        // A host move to 1500 twips (100 pixels) is ignored; the picture keeps fixing the size.
        b.site->Move(0, 0, 1500, 1500);
        EXPECT_EQ(b.site->size(), QSize(34, 34));
        const QImage s = b.shot();
        ASSERT_EQ(s.size(), QSize(34, 34));
        // The picture at (15, 15) twips, the edge lines at 1 and 500 twips.
        EXPECT_EQ(s.pixelColor(1, 1), QColor(0, 0, 255)) << userMode;
        EXPECT_EQ(s.pixelColor(32, 32), QColor(0, 255, 0)) << userMode;
        EXPECT_EQ(s.pixelColor(16, 16), QColor(200, 30, 40)) << userMode;
        // A user-mode control at rest is flat, while on a design surface it is raised.
        EXPECT_EQ(LookOf(s, QColor(Qt::white)), userMode ? Look::Flat : Look::Up);
        // No picture any more: the control keeps its size and is cleared.
        ASSERT_EQ(b.site->setPicture(QImage()), S_OK);
        b.site->setCaption(QString());
        EXPECT_EQ(b.site->size(), QSize(34, 34));
        // The centre pixel, formerly the picture's red, now shows the white back colour.
        EXPECT_EQ(b.shot().pixelColor(16, 16), QColor(Qt::white));
    }
}
