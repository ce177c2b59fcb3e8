// The bare window and its chrome: a left press on the window, its title or
// its edges drags it; moving over the bare window puts every hover look back
// to rest; F12 slides the window into view; the help button, the two
// tooltips of the play panel and the two skin commands.
#include "core/playbackstate.h"
#include "core/windowshape.h"
#include "mainwindow/panelart.h"
#include "mainwindow/real.h"
#include "mainwindow/windowbehaviour.h"
#include "platform/events.h"
#include "platform/vbimagelist.h"
#include "players/cpvslider.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <algorithm>
#include <cmath>

using namespace platform;
using core::PS;

namespace {

constexpr int kF12 = 123;

// Looks of the segment-repeat buttons at rest (ImageList2).
constexpr int kPointAEnabled = 36;
constexpr int kPointADisabled = 37;
constexpr int kPointBEnabled = 38;
constexpr int kPointBDisabled = 39;

} // namespace

void CReal::buildChrome()
{
    imgTitleHelp = new VbImage(QStringLiteral("imgTitleHelp"), this);
    imgTitleHelp->setPicture(panelart::Draw(panelart::Picture::Help));
    imgTitleHelp->setToolTipText(QStringLiteral("作者主页"));
    connect(imgTitleHelp, &VbImage::Click, this, &CReal::imgTitleHelp_Click);

    // The title, the title pictures and the edges are handles of the window:
    // a left press drags it, and a move over them is a move over the window.
    for (VbImage* img : {imgTitleLeft, imgTitleMain, imgTitleRight, imgWindowLeft, imgWindowRight,
                         imgWindowBottomLeft, imgWindowBottomRight, imgWindowBottom}) {
        connect(img, &VbImage::MouseDown, this, &CReal::Form_MouseDown);
        connect(img, &VbImage::MouseMove, this, &CReal::Form_MouseMove);
    }
    connect(lblTitle, &VbLabel::MouseDown, this, &CReal::Form_MouseDown);
    connect(lblTitle, &VbLabel::MouseMove, this, &CReal::Form_MouseMove);

    connect(Label1, &VbLabel::MouseMove, this, &CReal::Label1_MouseMove);
    connect(Label12, &VbLabel::MouseMove, this, &CReal::Label12_MouseMove);

    // Moves over the window's own surface reach it (also through the frames
    // and panels, which pass them on).
    setMouseTracking(true);
    for (QWidget* w : {static_cast<QWidget*>(Frame1), static_cast<QWidget*>(Frame2), static_cast<QWidget*>(Frame4)})
        w->setMouseTracking(true);
}

// ---------------------------------------------------------------- mouse and keys of the bare window

void CReal::Form_MouseDown(int button, int, double, double)
{
    if (button == 1) core::DragForm(this);
}

void CReal::Form_MouseMove(int, int, double, double)
{
    // It processes events; a move that comes meanwhile finds the looks reset already.
    if (resettingLooks_) return;
    ReentryGuard busy(resettingLooks_);
    HideBorder();
    MenuBackColor();
    Picture18->setPicture(ImageList2->ListImages(Picture18->isEnabled() ? kPointAEnabled : kPointADisabled));
    Picture19->setPicture(ImageList2->ListImages(Picture19->isEnabled() ? kPointBEnabled : kPointBDisabled));
    QPointer<CReal> self(this);
    DoEvents();
    if (!self) return;
    SeekBarPressed = false;
}

void CReal::Form_MouseUp(int, int, double, double) { PanelButtonDown = false; }

void CReal::Form_KeyDown(int keyCode, int)
{
    if (keyCode == kF12) SlideMainWindowIn();
}

void CReal::mousePressEvent(QMouseEvent* e)
{
    Form_MouseDown(VbButtonOf(e->button()), VbShiftOf(e->modifiers()), e->position().x(), e->position().y());
}

void CReal::mouseMoveEvent(QMouseEvent* e)
{
    Form_MouseMove(VbButtonOf(e->buttons()), VbShiftOf(e->modifiers()), e->position().x(), e->position().y());
}

void CReal::mouseReleaseEvent(QMouseEvent* e)
{
    Form_MouseUp(VbButtonOf(e->button()), VbShiftOf(e->modifiers()), e->position().x(), e->position().y());
}

void CReal::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_F12) {
        Form_KeyDown(kF12, VbShiftOf(e->modifiers()));
        return;
    }
    VbForm::keyPressEvent(e);
}

// ---------------------------------------------------------------- tooltips, help, skins

void CReal::Label1_MouseMove(int, int, double, double)
{
    // The play position as a share of the length: Value / (Max + 1). A length
    // not known (Max 0 or below) reads 0%, and the share stays within 0..100%.
    const double max = HScroll1->Max();
    double share = 0;
    if (max > 0) share = std::clamp(double(HScroll1->Value()) / (max + 1), 0.0, 1.0);
    Label1->setToolTipText(QString::number(static_cast<int>(std::floor(share * 100 + 0.5))) + u'%');
}

void CReal::Label12_MouseMove(int, int, double, double)
{
    const QString c = Label12->Caption();
    QString tip = QStringLiteral("播放状态未知");
    if (c == QLatin1String(">>")) tip = QStringLiteral("正在连续播放...");
    else if (c == QStringLiteral("□")) tip = QStringLiteral("目前停止播放");
    else if (c == QStringLiteral("Ⅱ")) tip = QStringLiteral("正在暂停播放");
    else if (c == QLatin1String(">")) tip = QStringLiteral("正在播放");
    Label12->setToolTipText(tip);
}

void CReal::imgTitleHelp_Click() { Menu_WebPage_Click(); }
