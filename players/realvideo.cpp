/*
 * Implements CRealVideo, the window that hosts a RealPlayerControl. It builds the popup menu from
 * a table and wires the control's signals to handlers that update the caption, status bar, shared
 * play panel and playback state. Menu commands become calls on the control or main-window
 * commands. The window API measures in twips, and helpers convert to pixels for Qt geometry.
 * Form_Load restores the keep-aspect setting and the saved place, and Form_Resize fits the control
 * above the status bar and hooks the picture window's mouse messages. Form_Unload saves the place
 * and closes the clip. Many handlers run DoEvents under a Hold and re-check isUnloaded, since
 * nested events or the play routine may unload the window.
 */
#include "players/realvideo.h"

#include "core/errorbox.h"
#include "core/fileroutines.h"
#include "core/harvest.h"
#include "core/maincommands.h"
#include "core/mainwindowplace.h"
#include "core/playbackstate.h"
#include "core/playpanel.h"
#include "core/playroad.h"
#include "core/settingkeys.h"
#include "core/statusline.h"
#include "platform/events.h"
#include "platform/imagefile.h"
#include "platform/progfolder.h"
#include "platform/tick.h"
#include "platform/vb.h"
#include "platform/vbcontrols.h"
#include "platform/vbdialogs.h"
#include "platform/vbinputs.h"
#include "platform/vbmsghook.h"
#include "platform/vbstatusbar.h"
#include "players/clipfailure.h"
#include "players/cpvslider.h"
#include "players/form_spectrum.h"
#include "players/realplayercontrol.h"
#include "players/videosurface.h"

#include <QCursor>
#include <QGuiApplication>
#include <QResizeEvent>
#include <QScreen>
#include <QThread>
#include <optional>

using namespace platform;
using core::PS;
using players::RealPlayerControl;

namespace {

constexpr int kTwipsPerPixel = vb::TwipsPerPixel;

// A length in pixels as twips, whole.
int twips(int32_t pixels) { return int(vb::RoundToInt(double(pixels) * kTwipsPerPixel)); }
// Twips to whole pixels, for QRect and QSize values.
int twipsToPixels(double tw) { return vb::TwipsToPixels(tw); }

// A row of the menu table. It gives the member that receives the created menu (null for
// separators), the menu's name and caption, and the member holding its parent menu (null for the
// top menu).
struct MenuDef {
    VbMenu* CRealVideo::*member;
    const char* name;
    const char* caption;
    VbMenu* CRealVideo::*parent;
};

} // namespace

// Controls are created before buildMenu and before the connections below.
CRealVideo::CRealVideo()
{
    setObjectName(QStringLiteral("RealVideo"));
    setCaption(QStringLiteral("播放网络音视频文件..."));
    // Topmost from the start: changing the flag later re-creates the native
    // window, and with it the one the engine draws into.
    setWindowFlag(Qt::WindowStaysOnTopHint, true);

    RealAudio1 = new RealPlayerControl(this);
    StatusBar1 = new VbStatusBar(QStringLiteral("StatusBar1"), 4, this);
    Msghook1 = new VbMsghook(QStringLiteral("Msghook1"), this);
    CD1 = new VbCommonDialog(QStringLiteral("CD1"), this);
    Picture1 = new VbPictureBox(QStringLiteral("Picture1"), this);
    Picture1->hide();
    buildMenu();

    // Sizes count the frame and title bar, and the control takes the rest
    // of the window above the status bar.
    setFrameAllowance(ControlMarginWidth, ControlMarginHeight);
    // Design size: a 320 x 240 picture area above the status bar.
    setWidth(4920);
    setHeight(4290);

    // Every control event goes to a handler of the same name on this window.
    auto* c = RealAudio1;
    connect(c, &RealPlayerControl::RealConnecting, this, &CRealVideo::RealAudio1_RealConnecting);
    connect(c, &RealPlayerControl::RealClipOpened, this, &CRealVideo::RealAudio1_RealClipOpened);
    connect(c, &RealPlayerControl::RealPositionChange, this, &CRealVideo::RealAudio1_RealPositionChange);
    connect(c, &RealPlayerControl::RealPlayStateChange, this, &CRealVideo::RealAudio1_RealPlayStateChange);
    connect(c, &RealPlayerControl::RealStateChange, this, &CRealVideo::RealAudio1_RealStateChange);
    connect(c, &RealPlayerControl::RealErrorMessage, this, &CRealVideo::RealAudio1_RealErrorMessage);
    connect(c, &RealPlayerControl::RealContacting, this, &CRealVideo::RealAudio1_RealContacting);
    connect(c, &RealPlayerControl::RealPreSeek, this, &CRealVideo::RealAudio1_RealPreSeek);
    connect(c, &RealPlayerControl::RealPostSeek, this, &CRealVideo::RealAudio1_RealPostSeek);
    connect(c, &RealPlayerControl::RealPresentationOpened, this, &CRealVideo::RealAudio1_RealPresentationOpened);
    connect(c, &RealPlayerControl::RealPresentationClosed, this, &CRealVideo::RealAudio1_RealPresentationClosed);
    connect(c, &RealPlayerControl::RealBuffering, this, &CRealVideo::RealAudio1_RealBuffering);
    connect(c, &RealPlayerControl::RealClipSizeKnown, this, &CRealVideo::RealAudio1_RealClipSizeKnown);
    connect(Msghook1, &VbMsghook::Message, this, &CRealVideo::Msghook1_Message);
}

CRealVideo::~CRealVideo() = default;

void CRealVideo::buildMenu()
{
    static const MenuDef defs[] = {
        {&CRealVideo::Menu_Real控制, "Menu_Real控制", "Real控制", nullptr},
        {&CRealVideo::Menu_屏幕大小, "Menu_屏幕大小", "屏幕大小", &CRealVideo::Menu_Real控制},
        {&CRealVideo::menu_原始大小, "menu_原始大小", "原始大小", &CRealVideo::Menu_屏幕大小},
        {&CRealVideo::menu_两倍大小, "menu_两倍大小", "两倍大小", &CRealVideo::Menu_屏幕大小},
        {&CRealVideo::Menu_最大化, "Menu_最大化", "最大化", &CRealVideo::Menu_屏幕大小},
        {&CRealVideo::Menu_全屏幕, "Menu_全屏幕", "全屏幕", &CRealVideo::Menu_屏幕大小},
        {&CRealVideo::Menu_维持图像原始大小, "Menu_维持图像原始大小", "维持图像原始大小", &CRealVideo::Menu_Real控制},
        {nullptr, "Real_bar1", "-", &CRealVideo::Menu_Real控制},
        {&CRealVideo::menu重放一遍, "menu重放一遍", "重放一遍", &CRealVideo::Menu_Real控制},
        {&CRealVideo::Menu_播放, "Menu_播放", "播放/暂停", &CRealVideo::Menu_Real控制},
        {&CRealVideo::Menu_停止, "Menu_停止", "停止", &CRealVideo::Menu_Real控制},
        {nullptr, "Real_bar2", "-", &CRealVideo::Menu_Real控制},
        {&CRealVideo::Menu_上一首, "Menu_上一首", "上一首", &CRealVideo::Menu_Real控制},
        {&CRealVideo::Menu_下一首, "Menu_下一首", "下一首", &CRealVideo::Menu_Real控制},
        {nullptr, "Real_bar3", "-", &CRealVideo::Menu_Real控制},
        {&CRealVideo::menu_快进, "menu_快进", "快进", &CRealVideo::Menu_Real控制},
        {&CRealVideo::menu_kj5秒, "menu_kj5秒", "5秒", &CRealVideo::menu_快进},
        {&CRealVideo::menu_kj10秒, "menu_kj10秒", "10秒", &CRealVideo::menu_快进},
        {&CRealVideo::menu_kj30秒, "menu_kj30秒", "30秒", &CRealVideo::menu_快进},
        {&CRealVideo::menu_kj1分钟, "menu_kj1分钟", "1分钟", &CRealVideo::menu_快进},
        {&CRealVideo::menu_kj5分钟, "menu_kj5分钟", "5分钟", &CRealVideo::menu_快进},
        {&CRealVideo::menu_kj10分钟, "menu_kj10分钟", "10分钟", &CRealVideo::menu_快进},
        {&CRealVideo::Menu_快退, "Menu_快退", "快退", &CRealVideo::Menu_Real控制},
        {&CRealVideo::menu_kt5秒, "menu_kt5秒", "5秒", &CRealVideo::Menu_快退},
        {&CRealVideo::menu_kt10秒, "menu_kt10秒", "10秒", &CRealVideo::Menu_快退},
        {&CRealVideo::menu_kt30秒, "menu_kt30秒", "30秒", &CRealVideo::Menu_快退},
        {&CRealVideo::menu_kt1分钟, "menu_kt1分钟", "1分钟", &CRealVideo::Menu_快退},
        {&CRealVideo::menu_kt5分钟, "menu_kt5分钟", "5分钟", &CRealVideo::Menu_快退},
        {&CRealVideo::menu_kt10分钟, "menu_kt10分钟", "10分钟", &CRealVideo::Menu_快退},
        {nullptr, "Real_bar4", "-", &CRealVideo::Menu_Real控制},
        {&CRealVideo::Menu_音量, "Menu_音量", "音量", &CRealVideo::Menu_Real控制},
        {&CRealVideo::Menu_抓图, "Menu_抓图", "抓图", &CRealVideo::Menu_Real控制},
        {nullptr, "Real_bar5", "-", &CRealVideo::Menu_Real控制},
        {&CRealVideo::menu选项, "menu选项", "选项", &CRealVideo::Menu_Real控制},
        {&CRealVideo::Menu_关于, "Menu_关于", "关于", &CRealVideo::Menu_Real控制},
        {&CRealVideo::Menu_退出程序, "Menu_退出程序", "退出程序", &CRealVideo::Menu_Real控制},
    };
    // The parent member is read when the child row is built, so every parent row must come before
    // its children. The top menu has no parent menu and is parented to the window itself.
    for (const MenuDef& d : defs) {
        VbMenu* parent = d.parent ? this->*(d.parent) : nullptr;
        auto* m = new VbMenu(QString::fromUtf8(d.name), QString::fromUtf8(d.caption), parent);
        if (!parent) m->setParent(this);
        // Separator rows create a menu that no member keeps.
        if (d.member) this->*(d.member) = m;
    }
    // Checked at design time.
    Menu_维持图像原始大小->setChecked(true);

    connect(menu_原始大小, &VbMenu::Click, this, &CRealVideo::Menu_原始大小_Click);
    connect(menu_两倍大小, &VbMenu::Click, this, &CRealVideo::menu_两倍大小_Click);
    connect(Menu_最大化, &VbMenu::Click, this, &CRealVideo::Menu_最大化_Click);
    connect(Menu_全屏幕, &VbMenu::Click, this, &CRealVideo::Menu_全屏幕_Click);
    connect(Menu_维持图像原始大小, &VbMenu::Click, this, &CRealVideo::Menu_维持图像原始大小_Click);
    connect(menu重放一遍, &VbMenu::Click, this, &CRealVideo::menu重放一遍_Click);
    connect(Menu_播放, &VbMenu::Click, this, &CRealVideo::Menu_播放_Click);
    connect(Menu_停止, &VbMenu::Click, this, &CRealVideo::Menu_停止_Click);
    connect(Menu_上一首, &VbMenu::Click, this, &CRealVideo::Menu_上一首_Click);
    connect(Menu_下一首, &VbMenu::Click, this, &CRealVideo::Menu_下一首_Click);
    // Each row pairs a fast-forward and a rewind item with one step in milliseconds.
    const struct {
        VbMenu* forward;
        VbMenu* backward;
        int32_t ms;
    } steps[] = {
        {menu_kj5秒, menu_kt5秒, 5000},         {menu_kj10秒, menu_kt10秒, 10000},
        {menu_kj30秒, menu_kt30秒, 30000},      {menu_kj1分钟, menu_kt1分钟, 60000},
        {menu_kj5分钟, menu_kt5分钟, 300000}, {menu_kj10分钟, menu_kt10分钟, 600000},
    };
    for (const auto& s : steps) {
        const int32_t ms = s.ms;
        // ms is captured by value in each pass, so each item keeps its own step.
        connect(s.forward, &VbMenu::Click, this, [this, ms] { StepForward(ms); });
        connect(s.backward, &VbMenu::Click, this, [this, ms] { StepBackward(ms); });
    }
    connect(Menu_音量, &VbMenu::Click, this, &CRealVideo::Menu_音量_Click);
    connect(Menu_抓图, &VbMenu::Click, this, &CRealVideo::Menu_抓图_Click);
    connect(menu选项, &VbMenu::Click, this, &CRealVideo::menu选项_Click);
    connect(Menu_关于, &VbMenu::Click, this, &CRealVideo::Menu_关于_Click);
    connect(Menu_退出程序, &VbMenu::Click, this, &CRealVideo::Menu_退出程序_Click);
}

// ------------------------------------------------------------------ helpers

void CRealVideo::status(const QString& text)
{
    // The caption doubles as the status text, and the shared status line shows whatever the
    // caption became.
    setCaption(text);
    core::Status().show(Caption());
}

void CRealVideo::setLight(long bgr) { core::Panel().showLight(bgr); }

// The menu's check mark is the only store of this option while the window runs.
bool CRealVideo::KeepAspect() const { return Menu_维持图像原始大小->Checked(); }

// Contacting, buffering, playing and seeking all show as playing. Values outside 0..5 show as
// their number.
QString CRealVideo::PlayStateText(int32_t state)
{
    switch (state) {
    case 0: return core::PS_STOPPED;
    case 1:
    case 2:
    case 3:
    case 5: return core::PS_PLAYING;
    case 4: return core::PS_PAUSED;
    default: return QString::number(state);
    }
}

// Differs from PlayStateText only for 5 (seeking), which shows as paused here.
QString CRealVideo::StateChangeText(int32_t state)
{
    return state == 5 ? core::PS_PAUSED : PlayStateText(state);
}

// ------------------------------------------------------------------ load, unload, resize

namespace {
// The truth value of a stored setting; nullopt when it is none.
std::optional<bool> truthOf(const QString& v)
{
    // Accepts True or False in any case, with surrounding spaces, or any number, nonzero meaning
    // true. So " -1 " gives true, "0" gives false and "yes" gives nullopt.
    const QString t = v.trimmed();
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) return true;
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) return false;
    bool ok = false;
    const double d = t.toDouble(&ok);
    if (ok) return d != 0;
    return std::nullopt;
}
} // namespace

void CRealVideo::Form_Load()
{
    // The popup menu is never a menu bar.
    Menu_Real控制->setVisible(false);
    // An empty or unreadable setting leaves the design-time check in place.
    const QString keep = core::kRealVideoKeepAspect.Read();
    if (!keep.isEmpty())
        if (const auto on = truthOf(keep)) Menu_维持图像原始大小->setChecked(*on);

    // The place and size the window had when it was last unloaded, when it
    // is still on a screen.
    const QStringList g = core::kRealVideoPlace.Read().split(u',');
    // Needs exactly four integers (left, top, width and height in twips), with positive width and
    // height.
    if (g.size() == 4) {
        bool ok[4] = {};
        const int v[4] = {g[0].toInt(&ok[0]), g[1].toInt(&ok[1]), g[2].toInt(&ok[2]), g[3].toInt(&ok[3])};
        if (ok[0] && ok[1] && ok[2] && ok[3] && v[2] > 0 && v[3] > 0) {
            const QRect r(twipsToPixels(v[0]), twipsToPixels(v[1]), twipsToPixels(v[2]), twipsToPixels(v[3]));
            bool onScreen = false;
            // Restored only if the rectangle, in pixels, meets the available area of some screen.
            // A place saved on a screen no longer present leaves the design place.
            for (const QScreen* s : QGuiApplication::screens()) onScreen = onScreen || s->availableGeometry().intersects(r);
            if (onScreen) Move(v[0], v[1], v[2], v[3]);
        }
    }

    // The window stays hidden until an opened clip turns out to have a picture.
    hide();
    RealAudio1->move(0, 0);
    setTopmost(true);
    PS().CurrentPlayState = core::PS_STOPPED;
    StatusBar1->setHeight(StatusBarHeight);
    status(QStringLiteral("当前播放:") + core::DisplayTitle(RealAudio1->RealTitle()));
}

void CRealVideo::Form_Unload(int& cancel)
{
    (void)cancel;
    PS().CurrentPlayState = core::PS_STOPPED;
    // Saved only after the window has been shown and while it is in normal state, so a minimized
    // or maximized geometry is never stored.
    if (shownOnce_ && WindowState() == 0)
        core::kRealVideoPlace.Save(QStringLiteral("%1,%2,%3,%4").arg(Left()).arg(Top()).arg(Width()).arg(Height()));
    // The control goes with the window: its sound and its full-screen
    // picture end now, not when the window is finally deleted.
    RealAudio1->RealLeaveFullScreen();
    // An empty source makes the control close its engine now.
    RealAudio1->setRealSource(QString());
}

void CRealVideo::showEvent(QShowEvent* e)
{
    VbForm::showEvent(e);
    // Marks that there is a real place worth saving at unload.
    shownOnce_ = true;
}

void CRealVideo::resizeEvent(QResizeEvent* e)
{
    // The status bar is placed before Form_Resize reads its height.
    VbForm::resizeEvent(e);
    // The status bar keeps to the bottom edge.
    StatusBar1->setGeometry(0, height() - StatusBar1->height(), width(), StatusBar1->height());
    Form_Resize();
}

void CRealVideo::Form_Resize()
{
    // Nothing is fitted while unloaded or minimized.
    if (isUnloaded() || WindowState() == 1) return;
    const int w = twips(RealAudio1->RealGetClipWidth());
    const int h = twips(RealAudio1->RealGetClipHeight());
    // The + 1 keeps a sound-only clip (0 x 0) from dividing by zero.
    if (KeepAspect() && WindowState() != 2 && size() != sizedByCommand_) {
        // Height follows width at the clip's ratio. With clip sizes of 4800 x 3600 twips and a
        // Width of 6000, want is round(6000 * 3601 / 4801) = 4500. A maximized window, or the
        // exact size just set by command, is left alone.
        const int want = int(vb::RoundToInt(double(Width()) * (h + 1) / (w + 1)));
        if (want != Height()) setHeight(want);
    }
    // The control gets the height left above the status bar and margin, and the width left inside
    // the margin. A non-positive remainder leaves that side unchanged.
    const int ch = Height() - StatusBar1->Height() - ControlMarginHeight;
    if (ch > 0) RealAudio1->resize(RealAudio1->width(), twipsToPixels(ch));
    const int cw = Width() - ControlMarginWidth;
    if (cw > 0) RealAudio1->resize(twipsToPixels(cw), RealAudio1->height());
    RealAudio1->move(0, 0);

    // Pending events, including this resize, are handled before the hook is set. The window can
    // unload meanwhile, hence the check after.
    Hold hold(*this);
    DoEvents();
    if (isUnloaded()) return;
    if (WindowState() != 1) 捕捉窗口菜单();
}

// ------------------------------------------------------------------ the picture window hook

void CRealVideo::捕捉窗口菜单()
{
    // The window under the middle of this one is the control's picture window.
    Msghook1->setHwndHook(RealAudio1->PictureWindow());
    // These hooks send clicks and system commands on the video to Msghook1_Message.
    Msghook1->setMessage(WM_RBUTTONDOWN, true);
    Msghook1->setMessage(WM_LBUTTONDBLCLK, true);
    Msghook1->setMessage(WM_LBUTTONDOWN, true);
    Msghook1->setMessage(WM_SYSCOMMAND, true);
}

void CRealVideo::Msghook1_Message(int msg, qintptr wParam, qintptr lParam)
{
    if (isUnloaded()) return;
    Hold hold(*this);
    switch (msg) {
    case WM_LBUTTONDOWN:
        // The control still sees the click.
        Msghook1->InvokeWindowProc(msg, wParam, lParam);
        break;
    case WM_LBUTTONDBLCLK:
        // A double-click on the picture slides the main window in.
        core::Place().slideIn();
        break;
    case WM_RBUTTONDOWN:
        // A right-click opens the hidden control menu at the mouse.
        Menu_Real控制->PopupAt(QCursor::pos());
        break;
    default:
        break;  // system commands: nothing
    }
}

// ------------------------------------------------------------------ events of the control

bool CRealVideo::clipHasPicture() const
{
    // Needs a non-zero width and height, and a title not ending in ".MID" in any case. A MIDI clip
    // counts as sound even when a size is reported.
    return RealAudio1->RealGetClipHeight() != 0 && RealAudio1->RealGetClipWidth() != 0 &&
           RealAudio1->RealTitle().right(4).toUpper() != QLatin1String(".MID");
}

void CRealVideo::RealAudio1_RealClipOpened(const QString& clipName, const QString& url)
{
    if (isUnloaded()) return;
    // A clip without a picture keeps the window hidden.
    if (!clipHasPicture()) {
        hide();
        return;
    }
    Show();
    RealAudio1->move(0, 0);
    status(QStringLiteral("正在打开剪辑：") + clipName + QStringLiteral(" : ") + core::DisplayTitle(url));
    showPicture();
}

void CRealVideo::RealAudio1_RealClipSizeKnown(int32_t, int32_t)
{
    // The clip opened without a picture size and was taken for sound; it
    // shows now as a clip with a picture shows when it opens.
    if (isUnloaded() || !clipHasPicture()) return;
    Show();
    RealAudio1->move(0, 0);
    showPicture();
}

void CRealVideo::showPicture()
{
    const int32_t cw = RealAudio1->RealGetClipWidth();
    const int32_t ch = RealAudio1->RealGetClipHeight();
    // Where a small picture leaves the bar no room for the whole texts, the
    // readouts show without their words (the clip's name gives way first).
    const QString size = QStringLiteral("%1 X %2").arg(cw).arg(ch);
    StatusBar1->setPanelText(1, RealAudio1->RealClipText());
    StatusBar1->setPanelText(2, QStringLiteral("原始图像尺寸:") + size, size);
    StatusBar1->setPanelText(3, QStringLiteral("短片:") + RealAudio1->RealClipLabel());
    // With keep-aspect on, a normal window that is not in full screen takes the clip's native size
    // plus the frame. Otherwise the control is refitted to the present window.
    if (KeepAspect()) {
        if (WindowState() == 0 && !RealAudio1->RealIsFullScreen()) setSizeByCommand(twips(cw) + FrameWidth, twips(ch) + FrameHeight);
    } else {
        Form_Resize();
    }
}

// p and n are milliseconds, and the seek bar takes whole seconds: p = 65400 and n = 180000 give a
// bar of 180 with the mark at 65.
void CRealVideo::showReadout(int32_t p, int32_t n)
{
    const QString P = core::SecondsToClock(p / 1000.0);
    const QString L = core::SecondsToClock(n / 1000.0);
    // Status bar panel 4 is updated only while the window is visible and not minimized. The shared
    // play panel is always updated.
    if (isVisible() && WindowState() != 1)
        StatusBar1->setPanelText(4, QStringLiteral("播放位置：") + P + QStringLiteral("/总长度：") + L, P + u'/' + L);
    core::PlayPanel& panel = core::Panel();
    panel.showPosition(P);
    panel.showLength(L);
    panel.showSeekBar(int32_t(vb::RoundToInt(n / 1000.0)), int32_t(vb::RoundToInt(p / 1000.0)));
}

void CRealVideo::RealAudio1_RealPositionChange(int32_t p, int32_t n)
{
    if (isUnloaded()) return;
    Hold hold(*this);
    showReadout(p, n);
    if (isUnloaded()) return;

    // End of the item. A length not known yet (0, a stream still opening)
    // is never an end.
    if (n <= 0) return;
    core::PlaybackState& s = PS();
    // Repeat restarts as soon as the position reaches the length. Otherwise continuous play moves
    // to the next item once the position is within 1 ms of the end (179999 of 180000 qualifies)
    // and the control has stopped. The int64_t keeps p + 1 from overflowing.
    if (s.RepeatCurrentItem && p >= n) {
        core::PlayCurrentItem();
    } else if (int64_t(p) + 1 >= n && s.ContinuousPlay && RealAudio1->RealGetPlayState() == players::rpStopped) {
        s.CurrentIndex += 1;
        core::PlayCurrentItem();
    }
    // Whatever the play routine did (it may have unloaded this window),
    // nothing of the window is touched after it.
}

void CRealVideo::RealAudio1_RealPlayStateChange(int32_t state)
{
    if (isUnloaded()) return;
    Hold hold(*this);
    // For a seek, this overwrites the paused text set just before by the StateChange handler,
    // since syncState emits StateChange first.
    PS().CurrentPlayState = PlayStateText(state);
    core::Panel().showPlayState();
    if (isUnloaded()) return;
    status(QStringLiteral("播放状态：") + PS().CurrentPlayState + u':' + core::DisplayTitle(RealAudio1->RealTitle()));
    // Positions are reported only while a clip plays: a stop shows where it
    // left the clip, not the last second reported.
    if (state == players::rpStopped && RealAudio1->RealGetLength() > 0) {
        showReadout(RealAudio1->RealGetPosition(), RealAudio1->RealGetLength());
        if (isUnloaded()) return;
    }
    // A clip that failed has stopped now: it does not count as played.
    if (state == players::rpStopped && clipFailed_) clipFailed();
}

void CRealVideo::clipFailed()
{
    // Cleared before reporting, so a stop seen again while the report runs does not report the
    // clip twice.
    clipFailed_ = false;
    players::ReportGivenUpClip(RealAudio1->engine());
    // The play routine may have unloaded this window: nothing of it is touched now.
}

void CRealVideo::RealAudio1_RealStateChange(int32_t, int32_t newState)
{
    if (isUnloaded()) return;
    // Fires just before RealPlayStateChange, whose handler then sets the text again with
    // PlayStateText.
    PS().CurrentPlayState = StateChangeText(newState);
    core::Panel().showPlayState();
}

void CRealVideo::RealAudio1_RealConnecting(const QString&, const QString& target)
{
    if (isUnloaded()) return;
    clipFailed_ = false;  // another clip
    // Each phase of a clip sets its own light color on the play panel: connecting, contacting,
    // seek, opened, closed and buffering.
    setLight(255);
    status(QStringLiteral("正在连接目标...") + target);
}

void CRealVideo::RealAudio1_RealContacting(const QString& host)
{
    if (isUnloaded()) return;
    setLight(255);
    status(QStringLiteral("正在连接网络...") + host);
}

void CRealVideo::RealAudio1_RealPreSeek(int32_t, int32_t)
{
    if (!isUnloaded()) setLight(0xFFC0C0);
}

void CRealVideo::RealAudio1_RealPostSeek(int32_t, int32_t)
{
    if (!isUnloaded()) setLight(65280);
}

void CRealVideo::RealAudio1_RealPresentationOpened()
{
    if (!isUnloaded()) setLight(0xFFFFFF);
}

void CRealVideo::RealAudio1_RealPresentationClosed()
{
    if (!isUnloaded()) setLight(0xFF0000);
}

void CRealVideo::RealAudio1_RealBuffering(int32_t percent)
{
    if (isUnloaded()) return;
    setLight(65535);
    // The percent comes from the control's buffering report, followed by the clip's title.
    status(QStringLiteral("正在缓冲... %1% ").arg(percent) + core::DisplayTitle(RealAudio1->RealTitle()));
}

void CRealVideo::RealAudio1_RealErrorMessage(int32_t severity, int32_t, int32_t, const QString&, const QString&,
                                             const QString& errorString)
{
    if (isUnloaded()) return;
    // Warnings and errors both show; only an error marks the clip as failed.
    status(QStringLiteral("出错信息：") + errorString);
    // Told once the control has stopped (its state change follows).
    if (severity == players::rpSeverityError) clipFailed_ = true;
}

// ------------------------------------------------------------------ menu commands

void CRealVideo::toNormalSize()
{
    // Leaves the maximized state and full screen before a size command, so the new size applies to
    // a normal window.
    if (WindowState() == 2) setWindowStateVb(0);
    if (RealAudio1->RealIsFullScreen()) RealAudio1->RealLeaveFullScreen();
}

void CRealVideo::setSizeByCommand(int widthTw, int heightTw)
{
    // One resize to exactly this size; the keep-aspect rule of the resize
    // leaves it as it is (it shapes the window when the user sizes it).
    const QSize s(std::max(0, twipsToPixels(widthTw - ControlMarginWidth)),
                  std::max(0, twipsToPixels(heightTw - ControlMarginHeight)));
    // Remembered so the resize for exactly this size skips the keep-aspect step in Form_Resize.
    // Any other size later counts as the user's sizing.
    sizedByCommand_ = s;
    resize(s);
}

void CRealVideo::Menu_原始大小_Click()
{
    toNormalSize();
    // The clip's native size plus the frame. A sound clip gives just the frame.
    setSizeByCommand(twips(RealAudio1->RealGetClipWidth()) + FrameWidth,
                     twips(RealAudio1->RealGetClipHeight()) + FrameHeight);
}

void CRealVideo::menu_两倍大小_Click()
{
    toNormalSize();
    const int32_t cw = RealAudio1->RealGetClipWidth();
    const int32_t ch = RealAudio1->RealGetClipHeight();
    // Double the native size, skipped for a clip without a picture or a minimized window.
    if (cw != 0 && ch != 0 && WindowState() != 1) setSizeByCommand(2 * twips(cw) + FrameWidth, 2 * twips(ch) + FrameHeight);
}

void CRealVideo::Menu_最大化_Click()
{
    if (RealAudio1->RealIsFullScreen()) RealAudio1->RealLeaveFullScreen();
    setWindowStateVb(2);
}

void CRealVideo::Menu_全屏幕_Click()
{
    // Full screen also makes the main place topmost and starts its auto-hide.
    RealAudio1->RealEnterFullScreen();
    core::Place().setTopmost(true);
    core::Place().runAutoHide();
}

void CRealVideo::Menu_维持图像原始大小_Click()
{
    Menu_维持图像原始大小->setChecked(!Menu_维持图像原始大小->Checked());
    // The new state is saved at once, and Form_Load reads it back next time.
    core::kRealVideoKeepAspect.SaveOn(Menu_维持图像原始大小->Checked());
}

// The main window's play commands are raised through their own menu items,
// so they run exactly as when chosen from the main window's menus.
void CRealVideo::menu重放一遍_Click() { core::RunMainCommand(core::MainCommand::Replay); }
void CRealVideo::Menu_上一首_Click() { core::RunMainCommand(core::MainCommand::PlayPrevious); }
void CRealVideo::Menu_下一首_Click() { core::RunMainCommand(core::MainCommand::PlayNext); }
void CRealVideo::Menu_关于_Click() { core::RunMainCommand(core::MainCommand::About); }
void CRealVideo::Menu_退出程序_Click() { core::RunMainCommand(core::MainCommand::Exit); }

void CRealVideo::Menu_播放_Click()
{
    // Playing pauses, and paused or seeking resumes. Stopped, contacting and buffering are left
    // alone.
    switch (RealAudio1->RealGetPlayState()) {
    case players::rpPlaying: RealAudio1->RealPause(); break;
    case players::rpPaused:
    case players::rpSeeking: RealAudio1->RealPlay(); break;
    default: break;
    }
}

void CRealVideo::Menu_停止_Click()
{
    RealAudio1->RealStop();
    // Give the control 0.3 s to settle, handling events meanwhile.
    Hold hold(*this);
    // About 300 ms of DoEvents with 2 ms sleeps in between, ending early if the window unloads.
    const int64_t end = TickCount() + 300;
    while (TickCount() < end && !isUnloaded()) {
        DoEvents();
        QThread::msleep(2);
    }
}

void CRealVideo::StepForward(int32_t stepMs)
{
    const int64_t p = RealAudio1->RealGetPosition();
    // Moves only when the target lies before the end: at 170000 of 180000, a 10-second step is
    // refused because 180000 is not below 180000.
    if (p + stepMs < RealAudio1->RealGetLength()) RealAudio1->RealSetPosition(int32_t(p + stepMs));
}

void CRealVideo::StepBackward(int32_t stepMs)
{
    const int32_t p = RealAudio1->RealGetPosition();
    // Moves only when more than one step has played, so within the first step nothing happens
    // rather than jumping to 0.
    if (p > stepMs) RealAudio1->RealSetPosition(p - stepMs);
}

void CRealVideo::Menu_音量_Click()
{
    const QPoint c = QCursor::pos();
    // The cursor is stored in PS, and the mixer window opens at the cursor, converted to twips.
    PS().MixerCursorPos = {c.x(), c.y()};
    CForm_Spectrum& mixer = Form_Spectrum();
    mixer.setLeft(vb::PixelsToTwips(c.x()));
    mixer.setTop(vb::PixelsToTwips(c.y()));
    mixer.Show();
}

void CRealVideo::Menu_抓图_Click()
{
    // Full screen is refused with a message, and playback is not paused.
    if (RealAudio1->RealIsFullScreen()) {
        core::ShowError(QStringLiteral("全屏下截取图,将在下个版本完成,请关注!"),
                        core::ErrorBox::Message(vbInformation + vbOKOnly));
        return;
    }
    Hold hold(*this);
    // Paused before the save dialog, so the captured frame is the one shown now.
    RealAudio1->RealPause();
    CD1->Filter = QStringLiteral("*.BMP|*.BMP");
    CD1->InitDir = ProgramFolder();
    CD1->ShowSave();
    if (isUnloaded() || CD1->FileName.isEmpty()) return;  // cancelled: playback stays paused
    const QString path = CD1->FileName;
    // The window is repainted after the save dialog closes, before the capture.
    repaint();
    DoEvents();
    if (isUnloaded()) return;
    // A capture that could not be written ends quietly, like any other failure here.
    if (!CaptureScreenRect(path)) return;
    MsgBox(QStringLiteral("抓图完毕"), vbInformation);
}

// Copies the control's shown picture into the hidden Picture1 and saves the control-sized area as
// 32-bit RGB. It returns false for an empty control, a failed grab, an unload during DoEvents, or
// a failed save.
bool CRealVideo::CaptureScreenRect(const QString& path)
{
    Hold hold(*this);
    players::RealPlayerControl* control = RealAudio1;
    const QSize size = control->size();
    if (size.isEmpty()) return false;
    // Picture1 is sized to the control and cleared, so nothing from an earlier capture remains
    // around a smaller picture.
    Picture1->resize(size);
    Picture1->Cls();
    activateWindow();

    const std::optional<QPixmap> shot = players::GrabShownPicture(control, control->engine());
    if (!shot) return false;
    Picture1->PaintPicture(*shot, 0, 0);
    DoEvents();
    if (isUnloaded()) return false;

    // Only the control-sized area from the origin is kept, whatever size Picture1's image has.
    const QImage picture = Picture1->Image().copy(QRect(QPoint(0, 0), size)).convertToFormat(QImage::Format_RGB32);
    return platform::SaveImageAtomic(picture, path);
}

// Opens the control's preferences dialog, creating it on first use.
void CRealVideo::menu选项_Click() { RealAudio1->RealShowPreferences(); }
