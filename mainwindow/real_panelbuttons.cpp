// The picture buttons of the transport panel: previous, next, stop and hide
// beside play/pause; exit, timer, CD and the channel cycle with its two
// indicators on the tool row; the web-channel buttons; the two panel toggles.
// Each shows the window's one hover frame (raised under the pointer, sunken
// while pressed); some write what they would do into the status line.
#include "core/fileroutines.h"
#include "core/harvest.h"
#include "core/playbackstate.h"
#include "mainwindow/panelart.h"
#include "mainwindow/real.h"
#include "platform/vbimagelist.h"
#include "platform/vbline.h"
#include "players/frmmultcddrives.h"
#include "tools/real_timeout.h"

#include <QPointer>

using namespace platform;
using core::PS;

namespace {

using panelart::Picture;

// ImageList2's pictures of the panel toggles.
constexpr int kLowerClosed = 43;
constexpr int kRightOpen = 44;
constexpr int kLowerOpen = 45;
constexpr int kRightClosed = 46;

const QString kPanelHint = QStringLiteral("点击可以伸缩播放面板");

// How a button answers the mouse beside the standard frame looks.
enum class Looks {
    Frame,     // MouseDown sunken; MouseMove and MouseUp raised
    Held,      // as Frame, and PanelButtonDown while held down
};

struct ButtonDef {
    platform::VbImage* CReal::*member;
    const char* name;
    Picture picture;
    const char* tooltip;  // the design tooltip, also the button's accessible name
    void (CReal::*click)();
    Looks looks;
    const char* english;  // the accessible name in English (the tooltip stays as designed)
};

const ButtonDef kButtons[] = {
    {&CReal::Image10, "Image10", Picture::Update, "在线升级八大频道内容", &CReal::Image10_Click, Looks::Frame, "Update channel lists"},
    {&CReal::Image11, "Image11", Picture::CdPlay, "播放所有光驱VCD/CD/MP3", &CReal::Image11_Click, Looks::Frame, "Play all discs"},
    {&CReal::Image12, "Image12", Picture::Timer, "定时关闭计算机或关闭<奎维拉>", &CReal::Image12_Click, Looks::Frame, "Timed shutdown"},
    {&CReal::Image14, "Image14", Picture::Previous, "播放上一首", &CReal::Image14_Click, Looks::Held, "Previous"},
    {&CReal::Image15, "Image15", Picture::Next, "播放下一首", &CReal::Image15_Click, Looks::Held, "Next"},
    {&CReal::Image16, "Image16", Picture::Stop, "停止连续播放", &CReal::Image16_Click, Looks::Held, "Stop"},
    {&CReal::Image17, "Image17", Picture::Hide, "隐藏窗口", &CReal::Image17_Click, Looks::Held, "Hide window"},
    {&CReal::Image2, "Image2", Picture::LowerClosed, "伸缩窗体", &CReal::Image2_Click, Looks::Frame, "Show or hide the lower panel"},
    {&CReal::Image4, "Image4", Picture::WebPlay, "在线播放...", &CReal::Image4_Click, Looks::Frame, "Play from the web"},
    {&CReal::Image5, "Image5", Picture::RightClosed, "伸缩窗体", &CReal::Image5_Click, Looks::Frame, "Show or hide the side panel"},
    {&CReal::Image6, "Image6", Picture::Exit, "退出 奎维拉", &CReal::Image6_Click, Looks::Frame, "Exit Quorvella"},
    {&CReal::Image7, "Image7", Picture::ChannelCycle, "双声道/左声道/右声道/静音 切换", &CReal::Image7_Click,
     Looks::Frame, "Channels: stereo, left, right, mute"},
    {&CReal::Image8, "Image8", Picture::LeftChannel, "左声道", &CReal::Image8_Click, Looks::Frame, "Left channel"},
    {&CReal::Image9, "Image9", Picture::RightChannel, "右声道", &CReal::Image9_Click, Looks::Frame, "Right channel"},
};

// "N首：title" of entry i of the play-list array; false when i lies outside it.
bool entryText(int64_t i, QString* text)
{
    const core::PlaybackState& s = PS();
    if (i < 0 || i >= s.PlayListArray.size()) return false;
    *text = QString::number(i) + QStringLiteral("首：") + core::DisplayTitle(s.PlayListEntry(i));
    return true;
}

} // namespace

void CReal::namePanelButtons(bool english)
{
    // In Chinese the buttons are named by their design tooltips.
    for (const ButtonDef& d : kButtons)
        if (VbImage* b = this->*(d.member)) b->setAccessibleName(english ? QString::fromUtf8(d.english) : QString());
    if (Image13) Image13->setAccessibleName(english ? QStringLiteral("Play or pause") : QString());
}

void CReal::buildPanelButtons()
{
    ImageList2->setListImage(kLowerClosed, panelart::Draw(Picture::LowerClosed));
    ImageList2->setListImage(kRightOpen, panelart::Draw(Picture::RightOpen));
    ImageList2->setListImage(kLowerOpen, panelart::Draw(Picture::LowerOpen));
    ImageList2->setListImage(kRightClosed, panelart::Draw(Picture::RightClosed));

    const QCursor cursor = panelart::ButtonCursor();
    for (const ButtonDef& d : kButtons) {
        auto* b = new VbImage(QString::fromLatin1(d.name), this);
        b->setPicture(panelart::Draw(d.picture));
        b->setToolTipText(QString::fromUtf8(d.tooltip));
        b->setCursor(cursor);
        this->*(d.member) = b;
        connect(b, &VbImage::Click, this, d.click);
        const bool held = d.looks == Looks::Held;
        connect(b, &VbImage::MouseDown, this, [this, b, held](int, int, double, double) {
            if (held) PanelButtonDown = true;
            ShowBorder按钮(b, true);
        });
        connect(b, &VbImage::MouseUp, this, [this, b, held](int, int, double, double) {
            if (held) PanelButtonDown = false;
            ShowBorder按钮(b, false);
        });
    }
    Image2->setPicture(ImageList2->ListImages(PS().LowerPanelShown ? kLowerOpen : kLowerClosed));
    Image5->setPicture(ImageList2->ListImages(PS().RightPanelShown ? kRightOpen : kRightClosed));

    // Hover: the buttons with a status text of their own, then the frame alone.
    connect(Image2, &VbImage::MouseMove, this, &CReal::Image2_MouseMove);
    connect(Image5, &VbImage::MouseMove, this, &CReal::Image5_MouseMove);
    connect(Image14, &VbImage::MouseMove, this, &CReal::Image14_MouseMove);
    connect(Image15, &VbImage::MouseMove, this, &CReal::Image15_MouseMove);
    connect(Image16, &VbImage::MouseMove, this, &CReal::Image16_MouseMove);
    for (VbImage* b : {Image4, Image6, Image7, Image8, Image9, Image10, Image11, Image12, Image17})
        connect(b, &VbImage::MouseMove, this, [this, b](int, int, double, double) { ShowBorder按钮(b, false); });

    connectPanelPictureLooks();

    // The play/pause button of the transport answers the mouse the same way.
    Image13->setToolTipText(QStringLiteral("播放"));
    Image13->setCursor(cursor);
    connect(Image13, &VbImage::MouseDown, this, [this](int, int, double, double) {
        PanelButtonDown = true;
        ShowBorder按钮(Image13, true);
    });
    connect(Image13, &VbImage::MouseMove, this, &CReal::Image13_MouseMove);
    connect(Image13, &VbImage::MouseUp, this, [this](int, int, double, double) {
        PanelButtonDown = false;
        ShowBorder按钮(Image13, false);
    });
}

// ---------------------------------------------------------------- the frame

void CReal::ShowBorder按钮(QWidget* control, bool pressed)
{
    // The frame lines are the window's: a control inside a panel is measured in the window.
    const QPoint corner = control->mapTo(this, QPoint(0, 0));
    const double frameLeft = corner.x() - 2;
    const double frameRight = corner.x() + control->width() + 1;
    const double frameTop = corner.y() - 2;
    const double frameBottom = corner.y() + control->height() + 1;
    drawBevelLines(frameLeft, frameTop, frameRight, frameBottom, pressed);
}

// ---------------------------------------------------------------- hover texts

void CReal::Image2_MouseMove(int, int, double, double)
{
    ShowStatus(kPanelHint);
    ShowBorder按钮(Image2, false);
}

void CReal::Image5_MouseMove(int, int, double, double)
{
    ShowStatus(kPanelHint);
    ShowBorder按钮(Image5, false);
}

void CReal::Image13_MouseMove(int, int, double, double)
{
    ShowBorder按钮(Image13, false);
    QString text;
    if (entryText(PS().CurrentIndex, &text)) ShowStatus(QStringLiteral("这一首为第") + text);
    const QString tip = PS().CurrentPlayState == core::PS_PLAYING ? QStringLiteral("暂停") : QStringLiteral("播放");
    Image13->setToolTipText(tip);
}

void CReal::Image14_MouseMove(int, int, double, double)
{
    QString text;
    if (entryText(int64_t(PS().CurrentIndex) - 1, &text)) ShowStatus(QStringLiteral("上一首为第") + text);
    ShowBorder按钮(Image14, false);
}

void CReal::Image15_MouseMove(int, int, double, double)
{
    QString text;
    if (entryText(int64_t(PS().CurrentIndex) + 1, &text)) ShowStatus(QStringLiteral("下一首为第") + text);
    ShowBorder按钮(Image15, false);
}

void CReal::Image16_MouseMove(int, int, double, double)
{
    const core::PlaybackState& s = PS();
    ShowStatus(QStringLiteral("当前为第") + QString::number(s.CurrentIndex) + QStringLiteral("首/总共") +
               QString::number(s.ItemCount) + QStringLiteral("首 ") + core::DisplayTitle(s.CurrentPath));
    ShowBorder按钮(Image16, false);
}

// ---------------------------------------------------------------- clicks

void CReal::Image2_Click()
{
    core::PlaybackState& s = PS();
    s.RightPanelShown = false;
    s.LowerPanelShown = !s.LowerPanelShown;
    Image2->setPicture(ImageList2->ListImages(s.LowerPanelShown ? kLowerOpen : kLowerClosed));
    Image5->setPicture(ImageList2->ListImages(kRightClosed));
    ResizeRealForm();
    窗体置屏幕中央();
}

void CReal::Image5_Click()
{
    core::PlaybackState& s = PS();
    s.RightPanelShown = !s.RightPanelShown;
    Image5->setPicture(ImageList2->ListImages(s.RightPanelShown ? kRightOpen : kRightClosed));
    ResizeRealForm();
    窗体置屏幕中央();
}

void CReal::setPanelFlags(bool right, bool lower)
{
    core::PlaybackState& s = PS();
    s.RightPanelShown = right;
    s.LowerPanelShown = lower;
    Image2->setPicture(ImageList2->ListImages(lower ? kLowerOpen : kLowerClosed));
    Image5->setPicture(ImageList2->ListImages(right ? kRightOpen : kRightClosed));
    ResizeRealForm();
    窗体置屏幕中央();
}

CReal::PanelsBeforeSearch CReal::ShowPanelsForSearch()
{
    const core::PlaybackState& s = PS();
    PanelsBeforeSearch before{s.RightPanelShown, s.LowerPanelShown, Frame4->isHidden(), false};
    // The search panel shows only together with the lower one.
    if (!before.right || !before.lower || before.information) {
        before.changed = true;
        if (before.information) SoftBtn6_Click();
        if (!before.right || !before.lower) setPanelFlags(true, true);
    }
    Image2->setEnabled(false);
    Image5->setEnabled(false);
    return before;
}

void CReal::RestorePanelsAfterSearch(const PanelsBeforeSearch& before)
{
    Image2->setEnabled(true);
    Image5->setEnabled(true);
    if (!before.changed) return;
    if (before.information) SoftBtn7_Click();
    const core::PlaybackState& s = PS();
    if (s.RightPanelShown != before.right || s.LowerPanelShown != before.lower) setPanelFlags(before.right, before.lower);
}

void CReal::Image4_Click() { Menu_自动选择格式播放_Click(); }
void CReal::Image6_Click() { Menu5_logout_Click(); }
void CReal::Image8_Click() { Menu_LeftSound_Click(); }
void CReal::Image9_Click() { Menu_RightSound_Click(); }
void CReal::Image10_Click() { menu_下载网络多媒体文件清单_Click(); }
void CReal::Image12_Click() { Real_TimeOut().Show(); }
void CReal::Image14_Click() { menu1_PlayLast_Click(); }
void CReal::Image15_Click() { Menu1_PlayNext_Click(); }
void CReal::Image16_Click() { Menu5_StopContinuPlay_Click(); }
void CReal::Image17_Click() { setTop(-Height()); }

// The channel indicators' visibility is the cycle's state: both, left,
// right, muted, and both again with the sound back on.
void CReal::Image7_Click()
{
    const bool left = !Image8->isHidden();
    const bool right = !Image9->isHidden();
    if (left && right) {
        if (Menu_Mute->Checked()) Menu_Mute_Click();
        Menu_LeftSound_Click();
    } else if (left) {
        if (Menu_Mute->Checked()) Menu_Mute_Click();
        Menu_RightSound_Click();
    } else if (right) {
        if (!Menu_Mute->Checked()) Menu_Mute_Click();
    } else {
        if (Menu_Mute->Checked()) Menu_Mute_Click();
        Menu_DoubleSound_Click();
    }
}

void CReal::Image11_Click()
{
    Hold hold(*this);
    if (discScanRefused()) return;
    core::ListCdDrives();
    // The scans report into the status line and may process events. With
    // nothing found the play list stays, and the drive chooser shows.
    const bool found = scanEveryDisc();
    if (isUnloaded()) return;
    if (!found) {
        frmMultCDdrives().Show(true);
        return;
    }
    if (List1->ListCount() >= 2) {
        Menu_FromBeginPlay_Click();
    } else {
        Menu5_StopContinuPlay_Click();
        if (isUnloaded()) return;
        Menu_pause_Click();
    }
}
