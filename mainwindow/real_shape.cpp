// The main window's skin frame: the three title-bar pictures with the
// title, the four edge pictures and the two lower corners, drawn here as the
// window's design pictures, and the program icon. LayoutSkinFrame places
// them for the window's size and gives the window its rounded outline.
#include "core/windowshape.h"
#include "mainwindow/real.h"

#include <QFont>
#include <QIcon>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

using namespace platform;

namespace {

const QColor kTitleTop(0x3A, 0x6E, 0xC8);
const QColor kTitleBottom(0x17, 0x36, 0x78);
const QColor kEdge(0x1E, 0x3F, 0x86);
const QColor kEdgeLight(0x5C, 0x8D, 0xE0);

QPixmap titlePiece(int w, int h)
{
    QPixmap p(w, h);
    QPainter g(&p);
    QLinearGradient grad(0, 0, 0, h);
    grad.setColorAt(0, kTitleTop);
    grad.setColorAt(1, kTitleBottom);
    g.fillRect(p.rect(), grad);
    // A light line under the upper edge of the outline.
    g.setPen(kEdgeLight);
    g.drawLine(0, 7, w - 1, 7);
    return p;
}

// The edges are pictures of their design size (25 pixels wide, 11 or 12
// high); the window's outline cuts their outer 6 (4 at the right, 1 at the
// bottom) pixels off. What lies inside is a narrow band; the rest is clear,
// so the window's body shows through.
enum class Side { Left, Right, Bottom };

void band(QPainter& g, const QRect& r, bool vertical)
{
    QLinearGradient grad(r.topLeft(), vertical ? r.topRight() : r.bottomLeft());
    grad.setColorAt(0, kEdge);
    grad.setColorAt(0.5, kEdgeLight);
    grad.setColorAt(1, kEdge);
    g.fillRect(r, grad);
}

QPixmap edgePiece(int w, int h, Side side)
{
    QPixmap p(w, h);
    p.fill(Qt::transparent);
    QPainter g(&p);
    switch (side) {
    case Side::Left: band(g, QRect(6, 0, 5, h), true); break;
    case Side::Right: band(g, QRect(w - 10, 0, 6, h), true); break;
    case Side::Bottom: band(g, QRect(0, h - 7, w, 6), false); break;
    }
    return p;
}

QPixmap cornerPiece(int w, int h, Side side)
{
    QPixmap p(w, h);
    p.fill(Qt::transparent);
    QPainter g(&p);
    if (side == Side::Left) {
        band(g, QRect(6, h - 6, w - 6, 5), false);
        band(g, QRect(6, 0, 5, h - 1), true);
    } else {
        band(g, QRect(0, h - 6, w - 4, 5), false);
        band(g, QRect(w - 10, 0, 6, h - 1), true);
    }
    return p;
}

QIcon programIcon()
{
    QIcon icon;
    for (int size : {16, 24, 32, 48}) {
        QPixmap p(size, size);
        p.fill(Qt::transparent);
        QPainter g(&p);
        g.setRenderHint(QPainter::Antialiasing);
        const qreal m = size / 16.0;
        QRadialGradient grad(size * 0.35, size * 0.3, size * 0.8);
        grad.setColorAt(0, kEdgeLight);
        grad.setColorAt(1, kTitleBottom);
        g.setBrush(grad);
        g.setPen(QPen(QColor(0x0E, 0x22, 0x4E), m * 0.6));
        g.drawEllipse(QRectF(m * 0.5, m * 0.5, size - m, size - m));
        // The play sign.
        QPainterPath play;
        play.moveTo(size * 0.40, size * 0.28);
        play.lineTo(size * 0.74, size * 0.50);
        play.lineTo(size * 0.40, size * 0.72);
        play.closeSubpath();
        g.fillPath(play, Qt::white);
        icon.addPixmap(p);
    }
    return icon;
}

VbImage* frameImage(const QString& name, const QPixmap& picture, bool stretched, QWidget* parent)
{
    auto* img = new VbImage(name, parent);
    img->setPicture(picture);
    img->setScaledContents(stretched);
    img->unsetCursor();
    img->resize(picture.size());
    return img;
}

} // namespace

void CReal::buildSkinFrame()
{
    setWindowIcon(programIcon());

    imgTitleLeft = frameImage(QStringLiteral("imgTitleLeft"), titlePiece(25, 35), false, this);
    imgTitleMain = frameImage(QStringLiteral("imgTitleMain"), titlePiece(4, 35), true, this);
    imgTitleRight = frameImage(QStringLiteral("imgTitleRight"), titlePiece(25, 35), false, this);
    imgWindowLeft = frameImage(QStringLiteral("imgWindowLeft"), edgePiece(25, 8, Side::Left), true, this);
    imgWindowRight = frameImage(QStringLiteral("imgWindowRight"), edgePiece(25, 8, Side::Right), true, this);
    imgWindowBottomLeft = frameImage(QStringLiteral("imgWindowBottomLeft"), cornerPiece(25, 11, Side::Left), false, this);
    imgWindowBottomRight =
        frameImage(QStringLiteral("imgWindowBottomRight"), cornerPiece(25, 11, Side::Right), false, this);
    imgWindowBottom = frameImage(QStringLiteral("imgWindowBottom"), edgePiece(1, 12, Side::Bottom), true, this);
    imgWindowBottom->resize(1, 11);  // the lower edge stretched into the window's last 11 pixels

    lblTitle = new VbLabel(QStringLiteral("lblTitle"), this);
    lblTitle->setCaption(QStringLiteral("奎维拉-Quorvella"));
    lblTitle->setForeColor(0xFFFFFF);
    QFont f = lblTitle->font();
    f.setBold(true);
    lblTitle->setFont(f);
    lblTitle->adjustSize();
    lblTitle->raise();
    core::PlaceSkinFrameControls(this);
}
