/*
 * Paints each panel picture in code onto a transparent pixmap with antialiasing. Draw sends each
 * Picture value to a helper for its family: transport, panel toggle, tool, speaker, soft face, or
 * a single picture. Each helper builds a Canvas at the picture's design size, lays down a face,
 * then draws the symbol with the shared palette. The button cursor is painted once into a static
 * image and wrapped in a QCursor at the declared hot spot.
 */
#include "mainwindow/panelart.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace panelart {

namespace {

// The palette of the play/pause button and the resume-point buttons.
const QColor kFace(230, 230, 230);
const QColor kRim(40, 40, 40);
const QColor kBlue(30, 90, 160);
const QColor kTileFace(222, 228, 238);
const QColor kTileEdge(90, 100, 120);
const QColor kRed(200, 30, 30);
const QColor kGreen(30, 130, 60);
const QColor kInk(40, 40, 40);

// A new QPixmap's contents are undefined, so it is filled transparent first; whatever a helper
// leaves unpainted, such as the corners outside a round face, then shows the button behind it.
QPixmap blank(int w, int h)
{
    QPixmap p(w, h);
    p.fill(Qt::transparent);
    return p;
}

// The declaration order matters: pixmap is declared before g, so it is built first and the painter
// opens on a ready pixmap.
struct Canvas {
    QPixmap pixmap;
    QPainter g;
    Canvas(int w, int h) : pixmap(blank(w, h)), g(&pixmap) { g.setRenderHint(QPainter::Antialiasing); }
};

// A round transport button face, as the play/pause button's.
void roundFace(QPainter& g, double side)
{
    g.setPen(QPen(kRim, 1));
    g.setBrush(kFace);
    // The rim is inset by 1 px on each side so the 1-px pen stays inside the pixmap; a side of 30
    // gives a 28 x 28 circle starting at (1, 1).
    g.drawEllipse(QRectF(1, 1, side - 2, side - 2));
    g.setPen(Qt::NoPen);
    // The pen is left off and the brush blue, so the transport symbols drawn next come out as
    // solid blue shapes.
    g.setBrush(kBlue);
}

// A square tool face, as the resume-point buttons'.
void tileFace(QPainter& g, double w, double h)
{
    g.setPen(QPen(kTileEdge, 1));
    g.setBrush(kTileFace);
    // The half-pixel offset puts the 1-px edge on pixel centres, keeping the line crisp; radius 4
    // rounds the corners.
    g.drawRoundedRect(QRectF(0.5, 0.5, w - 1, h - 1), 4, 4);
}

void polygon(QPainter& g, std::initializer_list<QPointF> points)
{
    const QPolygonF poly(points);
    g.drawPolygon(poly);
}

// A chevron arrow in a circle: the panel toggles. dir: 0 down, 1 up, 2 left, 3 right.
QPixmap panelToggle(int dir)
{
    Canvas c(32, 32);
    QPainter& g = c.g;
    // The highlight sits at the upper left, at centre (12, 10) with radius 22, and blends to a
    // blue-grey at the rim.
    QRadialGradient grad(12, 10, 22);
    grad.setColorAt(0, QColor(250, 252, 255));
    grad.setColorAt(1, QColor(190, 204, 224));
    g.setPen(QPen(kTileEdge, 1));
    g.setBrush(grad);
    g.drawEllipse(QRectF(2.5, 2.5, 27, 27));
    g.setPen(QPen(kBlue, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    g.setBrush(Qt::NoBrush);
    // Two chevrons 7 px apart along the arrow's direction make a double arrow; for dir 0 the first
    // runs from (10, 9.5) through (16, 15.5) to (22, 9.5).
    for (double off : {-3.5, 3.5}) {
        QPainterPath p;
        switch (dir) {
        case 0: p.moveTo(10, 13 + off); p.lineTo(16, 19 + off); p.lineTo(22, 13 + off); break;
        case 1: p.moveTo(10, 19 + off); p.lineTo(16, 13 + off); p.lineTo(22, 19 + off); break;
        case 2: p.moveTo(19 + off, 10); p.lineTo(13 + off, 16); p.lineTo(19 + off, 22); break;
        // Any dir other than 0, 1 or 2 draws the right-pointing chevron.
        default: p.moveTo(13 + off, 10); p.lineTo(19 + off, 16); p.lineTo(13 + off, 22); break;
        }
        g.drawPath(p);
    }
    return c.pixmap;
}

QPixmap transport(Picture which)
{
    Canvas c(30, 30);
    QPainter& g = c.g;
    roundFace(g, 30);
    switch (which) {
    case Picture::Previous:
        // Previous: a bar at the left with a triangle pointing left at it; Next mirrors it.
        g.drawRect(QRectF(8, 9, 2.5, 12));
        polygon(g, {{21, 8.5}, {11.5, 15}, {21, 21.5}});
        break;
    case Picture::Next:
        polygon(g, {{9, 8.5}, {18.5, 15}, {9, 21.5}});
        g.drawRect(QRectF(19.5, 9, 2.5, 12));
        break;
    case Picture::Stop:
        g.drawRect(QRectF(9.5, 9.5, 11, 11));
        break;
    default:  // Hide: the window goes up above the screen.
        // A base bar under an upward triangle.
        g.drawRect(QRectF(8, 19, 14, 2.5));
        polygon(g, {{8, 16}, {15, 8.5}, {22, 16}});
        break;
    }
    return c.pixmap;
}

QPixmap speaker(const QString& letter)
{
    Canvas c(25, 16);
    QPainter& g = c.g;
    tileFace(g, 25, 16);
    g.setPen(Qt::NoPen);
    g.setBrush(kGreen);
    // A green speaker cone fills the left 11 px; the channel letter is centred in the strip from x
    // 12 to 24.
    polygon(g, {{4, 6}, {7, 6}, {11, 2.5}, {11, 13.5}, {7, 10}, {4, 10}});
    g.setPen(kInk);
    QFont f = g.font();
    f.setPixelSize(10);
    f.setBold(true);
    g.setFont(f);
    g.drawText(QRectF(12, 0, 12, 16), Qt::AlignCenter, letter);
    return c.pixmap;
}

QPixmap tool(Picture which)
{
    // Size by picture: Timer 19 x 24, Update 23 x 23, Exit and CdPlay 24 x 24.
    const int w = which == Picture::Timer ? 19 : which == Picture::Update ? 23 : 24;
    const int h = which == Picture::Update ? 23 : 24;
    Canvas c(w, h);
    QPainter& g = c.g;
    tileFace(g, w, h);
    switch (which) {
    case Picture::Exit: {  // the power sign
        g.setPen(QPen(kRed, 2.2, Qt::SolidLine, Qt::RoundCap));
        g.setBrush(Qt::NoBrush);
        // Qt arc angles are in sixteenths of a degree: the arc starts at 120° and sweeps 300° to
        // 60°, leaving a gap centred on the top for the vertical stroke.
        g.drawArc(QRectF(6, 6.5, 12, 12), 120 * 16, 300 * 16);
        g.drawLine(QPointF(12, 4.5), QPointF(12, 11.5));
        break;
    }
    case Picture::CdPlay: {
        QRadialGradient disc(12, 12, 9);
        disc.setColorAt(0, QColor(250, 250, 255));
        disc.setColorAt(0.6, QColor(190, 210, 240));
        disc.setColorAt(1, QColor(150, 170, 210));
        g.setPen(QPen(kTileEdge, 1));
        g.setBrush(disc);
        g.drawEllipse(QPointF(12, 12), 8.5, 8.5);
        g.setBrush(kTileFace);
        // A small hole in the tile colour marks the centre of the disc.
        g.drawEllipse(QPointF(12, 12), 2.5, 2.5);
        break;
    }
    case Picture::Timer: {
        g.setPen(QPen(kInk, 1.4));
        g.setBrush(Qt::white);
        g.drawEllipse(QPointF(9.5, 13.5), 7, 7);
        // A stem above the dial and a cross bar at y 3 form the crown.
        g.drawLine(QPointF(9.5, 3.5), QPointF(9.5, 6));
        g.drawLine(QPointF(7, 3), QPointF(12, 3));
        g.setPen(QPen(kRed, 1.6, Qt::SolidLine, Qt::RoundCap));
        // Two red hands leave the dial centre (9.5, 13.5): one points up, the other to the lower
        // right.
        g.drawLine(QPointF(9.5, 13.5), QPointF(9.5, 9));
        g.drawLine(QPointF(9.5, 13.5), QPointF(12.5, 15));
        break;
    }
    default: {  // Update: an arrow down into a tray.
        g.setPen(Qt::NoPen);
        g.setBrush(kGreen);
        // The arrow's shaft and triangular head point down into the open-topped tray path drawn
        // next.
        g.drawRect(QRectF(9.5, 4, 4, 7));
        polygon(g, {{6, 10.5}, {11.5, 16}, {17, 10.5}});
        g.setPen(QPen(kInk, 1.6));
        g.setBrush(Qt::NoBrush);
        QPainterPath tray;
        tray.moveTo(4.5, 14);
        tray.lineTo(4.5, 18.5);
        tray.lineTo(18.5, 18.5);
        tray.lineTo(18.5, 14);
        g.drawPath(tray);
        break;
    }
    }
    return c.pixmap;
}

QPixmap webPlay()
{
    Canvas c(16, 16);
    QPainter& g = c.g;
    QRadialGradient globe(6, 5, 10);
    globe.setColorAt(0, QColor(170, 215, 255));
    globe.setColorAt(1, QColor(40, 110, 190));
    g.setPen(QPen(QColor(20, 60, 120), 1));
    g.setBrush(globe);
    g.drawEllipse(QRectF(0.5, 0.5, 15, 15));
    g.setPen(Qt::NoPen);
    g.setBrush(Qt::white);
    // A white play triangle on the blue globe.
    polygon(g, {{6, 4}, {12, 8}, {6, 12}});
    return c.pixmap;
}

QPixmap channelCycle()
{
    Canvas c(18, 18);
    QPainter& g = c.g;
    tileFace(g, 18, 18);
    g.setPen(Qt::NoPen);
    g.setBrush(kGreen);
    polygon(g, {{3, 7}, {5.5, 7}, {9, 4}, {9, 14}, {5.5, 11}, {3, 11}});
    g.setPen(QPen(kBlue, 1.3));
    g.setBrush(Qt::NoBrush);
    // Two blue arcs from -60° to +60°, to the right of the speaker, draw the sound waves.
    g.drawArc(QRectF(7, 5, 6, 8), -60 * 16, 120 * 16);
    g.drawArc(QRectF(6, 3, 10, 12), -60 * 16, 120 * 16);
    return c.pixmap;
}

QPixmap help()
{
    Canvas c(24, 24);
    QPainter& g = c.g;
    g.setPen(QPen(Qt::white, 1.5));
    // Unlike the tile faces, this picture has no tile: a white ring and a white glyph over a fill
    // of alpha 40 of 255.
    g.setBrush(QColor(255, 255, 255, 40));
    g.drawEllipse(QRectF(3, 3, 18, 18));
    QFont f = g.font();
    f.setPixelSize(14);
    f.setBold(true);
    g.setFont(f);
    g.drawText(QRectF(3, 3, 18, 18), Qt::AlignCenter, QStringLiteral("?"));
    return c.pixmap;
}

// The faces of the picture soft buttons: drawn over the button's own face.
QPixmap softFace(Picture which)
{
    switch (which) {
    case Picture::Repeat: {
        Canvas c(22, 22);
        QPainter& g = c.g;
        g.setPen(QPen(kBlue, 2));
        g.setBrush(Qt::NoBrush);
        // The ring starts at 60° and sweeps 270° to -30°, leaving a gap at the upper right where
        // the arrowhead sits.
        g.drawArc(QRectF(4, 4, 14, 14), 60 * 16, 270 * 16);
        g.setPen(Qt::NoPen);
        g.setBrush(kBlue);
        polygon(g, {{12.5, 1.5}, {17.5, 5}, {12.5, 8.5}});
        g.setPen(kInk);
        QFont f = g.font();
        f.setPixelSize(9);
        f.setBold(true);
        g.setFont(f);
        g.drawText(QRectF(4, 5, 14, 12), Qt::AlignCenter, QStringLiteral("1"));
        return c.pixmap;
    }
    case Picture::Continuous: {
        Canvas c(22, 22);
        QPainter& g = c.g;
        g.setPen(Qt::NoPen);
        g.setBrush(kBlue);
        polygon(g, {{3, 6}, {10, 11}, {3, 16}});
        polygon(g, {{10, 6}, {17, 11}, {10, 16}});
        // Two triangles and an end bar, all solid blue.
        g.drawRect(QRectF(17, 6, 2, 10));
        return c.pixmap;
    }
    case Picture::Mixer: {
        Canvas c(22, 22);
        QPainter& g = c.g;
        // The top of each fader's knob, in pixels from the top; the tracks stand at x 5.5, 11 and
        // 16.5.
        const double knob[] = {13, 7, 10};
        for (int i = 0; i < 3; ++i) {
            const double x = 5.5 + i * 5.5;
            g.setPen(QPen(kInk, 1.2));
            g.drawLine(QPointF(x, 3.5), QPointF(x, 18.5));
            g.setPen(QPen(kTileEdge, 1));
            g.setBrush(kGreen);
            g.drawRect(QRectF(x - 2.5, knob[i], 5, 3));
        }
        return c.pixmap;
    }
    case Picture::ListSwitch: {
        Canvas c(14, 16);
        QPainter& g = c.g;
        g.setPen(QPen(kInk, 1));
        // Three list lines above a downward triangle.
        for (double y : {3.5, 6.5, 9.5}) g.drawLine(QPointF(2, y), QPointF(12, y));
        g.setPen(Qt::NoPen);
        g.setBrush(kBlue);
        polygon(g, {{2, 12}, {7, 15}, {12, 12}});
        return c.pixmap;
    }
    case Picture::Search: {
        Canvas c(18, 18);
        QPainter& g = c.g;
        g.setPen(QPen(kBlue, 2));
        g.setBrush(QColor(220, 235, 255));
        g.drawEllipse(QRectF(3, 3, 8.5, 8.5));
        g.setPen(QPen(kInk, 2.6, Qt::SolidLine, Qt::RoundCap));
        g.drawLine(QPointF(11, 11), QPointF(15, 15));
        return c.pixmap;
    }
    default: {  // Info
        Canvas c(19, 19);
        QPainter& g = c.g;
        g.setPen(QPen(kBlue, 1.4));
        g.setBrush(Qt::white);
        g.drawEllipse(QRectF(2.5, 2.5, 14, 14));
        g.setPen(Qt::NoPen);
        g.setBrush(kBlue);
        g.drawEllipse(QPointF(9.5, 6.2), 1.3, 1.3);
        g.drawRect(QRectF(8.5, 8.5, 2, 5.5));
        return c.pixmap;
    }
    }
}

} // namespace

// Each value goes to its family's helper; the empty pixmap at the end is reached only by a value
// outside the enum.
QPixmap Draw(Picture which)
{
    switch (which) {
    case Picture::Previous:
    case Picture::Next:
    case Picture::Stop:
    case Picture::Hide: return transport(which);
    case Picture::LowerClosed: return panelToggle(0);
    case Picture::LowerOpen: return panelToggle(1);
    case Picture::RightOpen: return panelToggle(2);
    case Picture::RightClosed: return panelToggle(3);
    case Picture::WebPlay: return webPlay();
    case Picture::Exit:
    case Picture::CdPlay:
    case Picture::Timer:
    case Picture::Update: return tool(which);
    case Picture::ChannelCycle: return channelCycle();
    // Both channel pictures share one drawing and differ only in the letter.
    case Picture::LeftChannel: return speaker(QStringLiteral("L"));
    case Picture::RightChannel: return speaker(QStringLiteral("R"));
    case Picture::Help: return help();
    case Picture::Repeat:
    case Picture::Continuous:
    case Picture::Mixer:
    case Picture::ListSwitch:
    case Picture::Search:
    case Picture::Info: return softFace(which);
    }
    return {};
}

namespace {
QImage drawButtonCursor()
{
    // Premultiplied ARGB filled transparent keeps everything outside the hand see-through, with
    // antialiased edges blending.
    QImage img(32, 32, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter g(&img);
    g.setRenderHint(QPainter::Antialiasing);
    // A hand with its index finger up; the finger tip is the hot spot.
    QPainterPath hand;
    // The path starts at the left of the finger; the tip's cubic peaks at (12, 1.125), which is
    // why the hot spot is (12, 1).
    hand.moveTo(10.5, 3);
    hand.cubicTo(10.5, 0.5, 13.5, 0.5, 13.5, 3);
    hand.lineTo(13.5, 11);
    // Three knuckle bumps for the folded fingers, each a cubic up and back down, stepping right
    // about 3.5 px.
    hand.cubicTo(14, 9, 17, 9, 17, 11.5);
    hand.cubicTo(17.5, 9.5, 20.5, 9.5, 20.5, 12.5);
    hand.cubicTo(21, 10.5, 24, 11, 24, 13.5);
    hand.lineTo(24, 19);
    hand.cubicTo(24, 23, 22, 25, 21, 27);
    hand.lineTo(12, 27);
    // The thumb bulges out to the left and returns to the finger's base at (10.5, 17.5) before the
    // path closes.
    hand.cubicTo(10, 24, 6, 20, 5, 17);
    hand.cubicTo(4.5, 15, 7, 14, 8.5, 15.5);
    hand.lineTo(10.5, 17.5);
    hand.closeSubpath();
    g.setPen(QPen(Qt::black, 1.2));
    g.setBrush(Qt::white);
    g.drawPath(hand);
    return img;
}
} // namespace

QImage ButtonCursorImage()
{
    // Drawn once: every button of the window wears it.
    static const QImage img = drawButtonCursor();
    return img;
}

QCursor ButtonCursor()
{
    // Wraps the shared image at the header's hot spot, so a click lands at the finger tip.
    return QCursor(QPixmap::fromImage(ButtonCursorImage()), kCursorHotX, kCursorHotY);
}

} // namespace panelart
