// The picture list ImageList2 with the looks of the resume-point and
// segment-repeat buttons, and the six picture buttons on the transport panel.
#include "mainwindow/panelart.h"
#include "mainwindow/real.h"
#include "platform/vbimagelist.h"

#include <QPainter>
#include <QPainterPath>

using namespace platform;

namespace {

// Side in pixels of every picture drawn here and of each picture button. The glyph coordinates
// below assume this size; for example, the record dot is centred at 11,11 with radius 5.
constexpr int kSide = 22;  // the buttons are 330 x 330 twips

// The four faces ImageList2 keeps for each resume button. The Hover pictures fill the slots that
// the mouse handlers call notHeld.
enum class Look { Normal, Hover, Pressed, Disabled };
enum class Glyph { Record, Continue, Clear, Segment, SegmentOn, PointA, PointB };

// Draws one picture on a transparent square. The rounded face takes its colour from the look and
// the glyph takes an ink chosen by glyph, and Disabled greys the edge and the ink as well as the
// face.
QPixmap buttonPicture(Glyph glyph, Look look)
{
    QPixmap p(kSide, kSide);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);

    QColor face(222, 228, 238), edge(90, 100, 120), ink;
    switch (look) {
    case Look::Normal: break;
    case Look::Hover: face = QColor(242, 246, 252); break;
    case Look::Pressed: face = QColor(188, 197, 212); break;
    case Look::Disabled: face = QColor(214, 214, 214); edge = QColor(165, 165, 165); break;
    }
    // The lit segment-repeat face is orange whatever the look, so only its Normal picture is ever
    // stored.
    if (glyph == Glyph::SegmentOn) face = QColor(250, 204, 120);
    switch (glyph) {
    case Glyph::Record: ink = QColor(200, 30, 30); break;
    case Glyph::Continue: ink = QColor(30, 130, 60); break;
    case Glyph::Clear: ink = QColor(40, 70, 150); break;
    default: ink = QColor(40, 40, 40); break;
    }
    if (look == Look::Disabled) ink = QColor(150, 150, 150);

    g.setPen(QPen(edge, 1));
    g.setBrush(face);
    // The half-pixel inset puts the one-pixel border on pixel centres, so antialiasing keeps it
    // sharp. The face is drawn before any pressed shift, so only the glyph moves.
    g.drawRoundedRect(QRectF(0.5, 0.5, kSide - 1, kSide - 1), 4, 4);
    // A pressed face shows its glyph one pixel down and to the right.
    if (look == Look::Pressed) g.translate(1, 1);

    switch (glyph) {
    case Glyph::Record:
        g.setPen(Qt::NoPen);
        g.setBrush(ink);
        g.drawEllipse(QPointF(11, 11), 5, 5);
        break;
    case Glyph::Continue: {
        g.setPen(Qt::NoPen);
        g.setBrush(ink);
        g.drawRect(QRectF(5, 6, 2.5, 10));
        const QPointF tri[] = {{9.5, 6}, {17, 11}, {9.5, 16}};
        g.drawPolygon(tri, 3);
        break;
    }
    case Glyph::Clear:
        g.setPen(QPen(ink, 2.5, Qt::SolidLine, Qt::RoundCap));
        g.drawLine(QPointF(6.5, 6.5), QPointF(15.5, 15.5));
        g.drawLine(QPointF(15.5, 6.5), QPointF(6.5, 15.5));
        break;
    case Glyph::Segment:
    case Glyph::SegmentOn:
    case Glyph::PointA:
    case Glyph::PointB: {
        // Two marks on a line: A, B or both.
        g.setPen(QPen(ink, 1.5));
        g.drawLine(QPointF(4, 15), QPointF(18, 15));
        // PointA draws only the A mark and PointB only the B mark; Segment and SegmentOn draw
        // both.
        const bool a = glyph != Glyph::PointB, b = glyph != Glyph::PointA;
        g.setPen(Qt::NoPen);
        g.setBrush(ink);
        if (a) {
            const QPointF m[] = {{5, 5}, {9, 5}, {7, 12}};
            g.drawPolygon(m, 3);
        }
        if (b) {
            const QPointF m[] = {{13, 5}, {17, 5}, {15, 12}};
            g.drawPolygon(m, 3);
        }
        // The arc under the marks sets the on state apart beyond its face colour.
        if (glyph == Glyph::SegmentOn) {
            g.setPen(QPen(ink, 1.2));
            g.setBrush(Qt::NoBrush);
            QPainterPath back;
            back.moveTo(15, 17.5);
            back.cubicTo(13, 20.5, 9, 20.5, 7, 17.5);
            g.drawPath(back);
        }
        break;
    }
    }
    return p;
}

// Builds a button of the drawing size with its tooltip and the panel cursor; the parent widget
// owns it.
VbPictureBox* pictureButton(const char* name, const char* tip, QWidget* parent)
{
    auto* b = new VbPictureBox(QString::fromUtf8(name), parent);
    b->setFixedSize(kSide, kSide);
    b->setToolTipText(QString::fromUtf8(tip));
    b->setCursor(panelart::ButtonCursor());
    return b;
}

} // namespace

// Creates ImageList2, which buildPanelButtons then fills with the toggle pictures and which
// connectPanelPictureLooks reads, so this must run before either.
void CReal::buildPanelPictures()
{
    ImageList2 = new VbImageList(QStringLiteral("ImageList2"), this);
    // 22..33: record, continue and clear -- normal, not held, pressed, disabled.
    const Glyph resume[] = {Glyph::Record, Glyph::Continue, Glyph::Clear};
    // Normal and hover pair up by twos from 22, pressed runs from 28 and disabled from 31. For k =
    // 1, Continue, that gives 24, 25, 29 and 32, the row that connectPanelPictureLooks uses for
    // Picture11.
    for (int k = 0; k < 3; ++k) {
        ImageList2->setListImage(22 + 2 * k, buttonPicture(resume[k], Look::Normal));
        ImageList2->setListImage(23 + 2 * k, buttonPicture(resume[k], Look::Hover));
        ImageList2->setListImage(28 + k, buttonPicture(resume[k], Look::Pressed));
        ImageList2->setListImage(31 + k, buttonPicture(resume[k], Look::Disabled));
    }
    // 34..39: segment repeat off and on, A enabled and disabled, B enabled and disabled.
    ImageList2->setListImage(34, buttonPicture(Glyph::Segment, Look::Normal));
    ImageList2->setListImage(35, buttonPicture(Glyph::SegmentOn, Look::Normal));
    ImageList2->setListImage(36, buttonPicture(Glyph::PointA, Look::Normal));
    ImageList2->setListImage(37, buttonPicture(Glyph::PointA, Look::Disabled));
    ImageList2->setListImage(38, buttonPicture(Glyph::PointB, Look::Normal));
    ImageList2->setListImage(39, buttonPicture(Glyph::PointB, Look::Disabled));

    Picture17 = pictureButton("Picture17", "选听复听开启/关闭", this);
    Picture18 = pictureButton("Picture18", "记录复听起点", this);
    Picture19 = pictureButton("Picture19", "记录复听终点", this);
    Picture10 = pictureButton("Picture10", "记录暂停位置", this);
    Picture11 = pictureButton("Picture11", "接着暂停位置播放", this);
    Picture12 = pictureButton("Picture12", "清除暂停记录", this);
    // As designed: segment repeat off, no resume point.
    Picture17->setPicture(ImageList2->ListImages(34));
    Picture18->setPicture(ImageList2->ListImages(37));
    Picture18->setEnabled(false);
    Picture19->setPicture(ImageList2->ListImages(39));
    Picture19->setEnabled(false);
    Picture10->setPicture(ImageList2->ListImages(22));
    Picture11->setPicture(ImageList2->ListImages(32));
    Picture11->setEnabled(false);
    Picture12->setPicture(ImageList2->ListImages(33));
    Picture12->setEnabled(false);
}

// ---------------------------------------------------------------- mouse looks

void CReal::connectPanelPictureLooks()
{
    // The slot numbers of one resume button; they must match the layout that buildPanelPictures
    // writes.
    struct Resume {
        VbPictureBox* button;
        int normal, notHeld, pressed, disabled;
    };
    const Resume resume[] = {{Picture10, 22, 23, 28, 31}, {Picture11, 24, 25, 29, 32}, {Picture12, 26, 27, 30, 33}};
    for (const Resume& r : resume) {
        VbPictureBox* b = r.button;
        // A press shows the pressed face and sets PanelButtonDown, which resumePointMove reads on
        // later moves.
        connect(b, &VbPictureBox::MouseDown, this, [this, r](int, int, double, double) {
            r.button->setPicture(ImageList2->ListImages(r.pressed));
            PanelButtonDown = true;
            ShowBorder按钮(r.button, true);
        });
        connect(b, &VbPictureBox::MouseMove, this,
                [this, r](int, int, double, double) { resumePointMove(r.button, r.notHeld, r.normal, r.disabled); });
        // Release only clears the flag and raises the frame. The pressed face stays until the next
        // MouseMove replaces it.
        connect(b, &VbPictureBox::MouseUp, this, [this, b](int, int, double, double) {
            PanelButtonDown = false;
            ShowBorder按钮(b, false);
        });
    }
    // Segment repeat: only the frame; Picture17's tooltip names what a click does.
    for (VbPictureBox* b : {Picture17, Picture18, Picture19}) {
        connect(b, &VbPictureBox::MouseDown, this, [this, b](int, int, double, double) { ShowBorder按钮(b, true); });
        connect(b, &VbPictureBox::MouseMove, this, [this, b](int, int, double, double) {
            // Picture17's tooltip is reread from Menu_BeginReListen's current caption on each
            // hover, so it follows the menu.
            if (b == Picture17) b->setToolTipText(Menu_BeginReListen->Caption());
            ShowBorder按钮(b, false);
        });
        connect(b, &VbPictureBox::MouseUp, this, [this, b](int, int, double, double) { ShowBorder按钮(b, false); });
    }
}

// Sets the not-held picture when no panel button is down, then sets the normal or disabled one by
// the enabled state; that second picture is the one left showing. After that it draws the raised
// frame.
void CReal::resumePointMove(VbPictureBox* button, int notHeld, int normal, int disabled)
{
    if (!PanelButtonDown) button->setPicture(ImageList2->ListImages(notHeld));
    button->setPicture(ImageList2->ListImages(button->isEnabled() ? normal : disabled));
    ShowBorder按钮(button, false);
}
