#include "players/form_mmplayer.h"

#include "core/fileroutines.h"
#include "core/harvest.h"
#include "core/maincommands.h"
#include "core/mainwindowplace.h"
#include "core/playbackstate.h"
#include "core/playpanel.h"
#include "core/playroad.h"
#include "core/settingkeys.h"
#include "core/statusline.h"
#include "platform/vb.h"
#include "platform/vbcontrols.h"
#include "platform/vbstr.h"
#include "players/clipfailure.h"
#include "players/mediaplayercontrol.h"

#include <QCursor>
#include <QKeyEvent>
#include <QPointer>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <limits>

using namespace platform;
using core::PS;

CForm_MMPlayer& Form_MMPlayer() { return LoadForm<CForm_MMPlayer>(); }

const QString CForm_MMPlayer::VideoExtensions =
    QStringLiteral(".dat;.avi;.mpg;.mpg01;.mpg02;.mpeg;.mov;.mpe;.mpv;.asf;.asx;.wmv;.mp2;");

namespace {

// What the window's width and height hold besides the control: its frame
// and title bar, which the window's sizes count (twips).
constexpr int kControlMarginWidth = 120;
constexpr int kControlMarginHeight = 400;

// A stored flag as the classic conversion reads it: a number is true when
// not 0, otherwise the words True and False.
bool flagOf(const QString& text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (ok) return v != 0;
    return text.trimmed().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

// Whole seconds of a length or position, halves to the even second.
int32_t wholeSeconds(double s)
{
    const double r = vb::RoundHalfEven(s);
    if (r > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (r < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(r);
}

} // namespace

CForm_MMPlayer::CForm_MMPlayer()
{
    setObjectName(QStringLiteral("Form_MMPlayer"));
    setCaption(QStringLiteral("Form_MMPlayer"));
    // Topmost before the control makes the window its engine draws into.
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    MPlayer1 = new players::MediaPlayerControl(this);
    // Sizes count the frame and title bar, and the control takes the rest.
    setFrameAllowance(kControlMarginWidth, kControlMarginHeight);
    resize(480, 400);
    MPlayer1->setGeometry(0, 0, 480, 400);
    Timer1 = new VbTimer(QStringLiteral("Timer1"), 500, this);
    buildMenu();

    using C = players::MediaPlayerControl;
    connect(Timer1, &VbTimer::Timer, this, &CForm_MMPlayer::Timer1_Timer);
    connect(MPlayer1, &C::MPBuffering, this, &CForm_MMPlayer::MPlayer1_Buffering);
    connect(MPlayer1, &C::MPEndOfStream, this, &CForm_MMPlayer::MPlayer1_EndOfStream);
    connect(MPlayer1, &C::MPError, this, &CForm_MMPlayer::MPlayer1_Error);
    connect(MPlayer1, &C::MPNewStream, this, &CForm_MMPlayer::MPlayer1_NewStream);
    connect(MPlayer1, &C::MPOpenStateChange, this, &CForm_MMPlayer::MPlayer1_OpenStateChange);
    connect(MPlayer1, &C::MPPlayStateChange, this, &CForm_MMPlayer::MPlayer1_PlayStateChange);
    connect(MPlayer1, &C::MPWarning, this, &CForm_MMPlayer::MPlayer1_Warning);
    connect(MPlayer1, &C::MPReadyStateChange, this, &CForm_MMPlayer::MPlayer1_ReadyStateChange);
    connect(MPlayer1, &C::MPDisplayModeChange, this, &CForm_MMPlayer::MPlayer1_DisplayModeChange);
    connect(MPlayer1, &C::MPDblClick, this, &CForm_MMPlayer::MPlayer1_DblClick);
    connect(MPlayer1, &C::MPMouseUp, this, &CForm_MMPlayer::MPlayer1_MouseUp);
    connect(MPlayer1, &C::MPImageSourceSizeKnown, this, &CForm_MMPlayer::MPlayer1_ImageSourceSizeKnown);
}

CForm_MMPlayer::~CForm_MMPlayer() = default;

void CForm_MMPlayer::buildMenu()
{
    popmenu1 = new VbMenu(QStringLiteral("popmenu1"), QStringLiteral("popmenu1"));
    popmenu1->setParent(this);
    struct Item {
        VbMenu* CForm_MMPlayer::*member;
        const char* name;
        const char* caption;
        VbMenu* CForm_MMPlayer::*parent;
        void (CForm_MMPlayer::*handler)();
    };
    using F = CForm_MMPlayer;
    static const Item items[] = {
        {&F::Menu_Back, "Menu_Back", "恢复窗口", &F::popmenu1, &F::Menu_Back_Click},
        {&F::Menu_Fullscreen, "Menu_Fullscreen", "全屏幕", &F::popmenu1, &F::Menu_Fullscreen_Click},
        {&F::Menu_最大化窗口, "Menu_最大化窗口", "最大化窗口", &F::popmenu1, &F::Menu_最大化窗口_Click},
        {&F::Menu_原始大小, "Menu_原始大小", "原始大小", &F::popmenu1, &F::Menu_原始大小_Click},
        {&F::popbar1, "popbar1", "-", &F::popmenu1, nullptr},
        {&F::Menu_sound, "Menu_sound", "声音", &F::popmenu1, nullptr},
        {&F::menu_Left, "menu_Left", "左声道", &F::Menu_sound, &F::menu_Left_Click},
        {&F::Menu_Right, "Menu_Right", "右声道", &F::Menu_sound, &F::Menu_Right_Click},
        {&F::Menu_Double, "Menu_Double", "双声道", &F::Menu_sound, &F::Menu_Double_Click},
        {&F::Menu_NoSound, "Menu_NoSound", "静音", &F::Menu_sound, &F::Menu_NoSound_Click},
        {&F::Menu_Volum, "Menu_Volum", "音量", &F::Menu_sound, &F::Menu_Volum_Click},
        {&F::popbar2, "popbar2", "-", &F::popmenu1, nullptr},
        {&F::menu_上一首, "menu_上一首", "上一首", &F::popmenu1, &F::menu_上一首_Click},
        {&F::Menu_下一首, "Menu_下一首", "下一首", &F::popmenu1, &F::Menu_下一首_Click},
        {&F::popbar3, "popbar3", "-", &F::popmenu1, nullptr},
        {&F::menu播放暂停, "menu播放暂停", "播放/暂停", &F::popmenu1, &F::menu播放暂停_Click},
        {&F::Menu_从头播放这一首, "Menu_从头播放这一首", "重放一遍", &F::popmenu1, &F::Menu_从头播放这一首_Click},
        {&F::Menu_快速播放, "Menu_快速播放", "快速播放", &F::popmenu1, &F::Menu_快速播放_Click},
        {&F::menu重试, "menu重试", "重试", &F::popmenu1, &F::menu重试_Click},
        {&F::popbar4, "popbar4", "-", &F::popmenu1, nullptr},
        {&F::Menu_保持图像比例, "Menu_保持图像比例", "保持图像比例", &F::popmenu1, &F::Menu_保持图像比例_Click},
        {&F::Menu_截取图片, "Menu_截取图片", "截取图片", &F::popmenu1, &F::Menu_截取图片_Click},
        {&F::Menu_CutVCDFilm, "Menu_CutVCDFilm", "截取电影片段", &F::popmenu1, &F::Menu_CutVCDFilm_Click},
        {&F::menu选项, "menu选项", "选项", &F::popmenu1, &F::menu选项_Click},
    };
    for (const Item& it : items) {
        auto* m = new VbMenu(QString::fromUtf8(it.name), QString::fromUtf8(it.caption), this->*(it.parent));
        this->*(it.member) = m;
        if (it.handler) connect(m, &VbMenu::Click, this, it.handler);
    }
}

// ---------------------------------------------------------------- load and unload

void CForm_MMPlayer::Form_Load()
{
    // popmenu1 is a popup of its own; there is no menu bar to take it off.
    const QString aspect = core::kMediaKeepAspect.Read();
    if (!aspect.isEmpty()) Menu_保持图像比例->setChecked(flagOf(aspect));
    MPlayer1->move(0, 0);
    const QString state = core::kMediaWindowState.Read();
    setWindowStateVb(state.isEmpty() ? 0 : state.trimmed().toInt());
    const QString size = core::kMediaDisplaySize.Read();
    // Full screen comes back as it was left; its picture shows only once the
    // window shows itself for a clip with a picture.
    MPlayer1->setMPDisplaySize(size.isEmpty() ? players::mpFitToSize : size.trimmed().toInt());
    Timer1->setEnabled(true);
    setTopmost(true);
    core::Place().setTopmost(true);
    core::Place().runAutoHide();
}

void CForm_MMPlayer::Form_Unload(int& cancel)
{
    (void)cancel;
    Timer1->setEnabled(false);
    MPlayer1->MPStop();
    RestoreMainWindow();
    PS().CurrentPlayState = core::PS_STOPPED;
    SaveSizes();
    // The picture leaves full screen with the window (the stored size stays
    // as saved): nothing of it stays on the screen, and its native window is
    // back inside this one before this one goes.
    const QSignalBlocker quiet(MPlayer1);
    MPlayer1->setMPDisplaySize(players::mpFitToSize);
}

void CForm_MMPlayer::RestoreMainWindow()
{
    core::MainWindowPlace& main = core::Place();
    main.setTopmost(core::kAlwaysOnTop.IsOn());
    main.setAutoHide(core::kAutoHide.IsOn());
}

void CForm_MMPlayer::SaveSizes()
{
    core::kMediaDisplaySize.Save(QString::number(MPlayer1->MPDisplaySize()));
    core::kMediaWindowState.Save(QString::number(WindowState()));
}

void CForm_MMPlayer::resizeEvent(QResizeEvent* e)
{
    VbForm::resizeEvent(e);
    Form_Resize();
}

void CForm_MMPlayer::Form_Resize()
{
    if (inResize_ || !MPlayer1 || WindowState() == 1) return;
    inResize_ = true;
    if (Menu_保持图像比例->Checked() && WindowState() != 2) {
        // One more than the picture's width divides, so a clip without a picture gives 0.
        const double h = Width() / double(MPlayer1->MPImageSourceWidth() + 1) * MPlayer1->MPImageSourceHeight() + 1100;
        setHeight(static_cast<int>(vb::RoundToInt(h)));
    }
    if (Width() > kControlMarginWidth)
        MPlayer1->resize(vb::TwipsToPixels(Width() - kControlMarginWidth), MPlayer1->height());
    if (Height() > kControlMarginHeight)
        MPlayer1->resize(MPlayer1->width(), vb::TwipsToPixels(Height() - kControlMarginHeight));
    core::kMediaWindowState.Save(QString::number(WindowState()));
    inResize_ = false;
}

// ---------------------------------------------------------------- the 500 ms report

QString CForm_MMPlayer::PlayStateOf(int32_t mpState)
{
    switch (mpState) {
    case players::mpStopped:
    case players::mpClosed:
        return core::PS_STOPPED;
    case players::mpPlaying:
    case players::mpWaiting:
        return core::PS_PLAYING;
    default:
        return core::PS_PAUSED;
    }
}

void CForm_MMPlayer::Timer1_Timer()
{
    if (isUnloaded()) return;
    core::PlaybackState& s = PS();
    const double duration = MPlayer1->MPDuration();
    const int32_t state = MPlayer1->MPPlayState();
    const double position = MPlayer1->MPCurrentPosition();
    showReadout(duration, state, position);
    s.CurrentPlayState = PlayStateOf(state);

    // The control's end of stream ends an item, once its last sample has
    // been heard. This rule only catches an end the control never reports:
    // a clip that stopped within its last second, or a stream that played
    // past the length it announced. A length not known yet (0, a stream
    // still opening) is no end.
    if (!(duration > 0 && duration <= position + 1)) return;
    if (state != players::mpStopped && position < duration + 1) return;
    endRule();
}

void CForm_MMPlayer::showReadout(double duration, int32_t state, double position)
{
    const int32_t whole = wholeSeconds(duration);
    if (whole <= 0) return;
    core::PlayPanel& panel = core::Panel();
    if (state == 1 || state == 2 || state == 4 || state == 5) panel.showSeekBar(whole, wholeSeconds(position));
    panel.showPosition(core::SecondsToClock(position));
    panel.showLength(core::SecondsToClock(whole));
}

void CForm_MMPlayer::endRule()
{
    if (endActed_) return;
    core::PlaybackState& s = PS();
    if (!s.RepeatCurrentItem && !s.ContinuousPlay) return;
    endActed_ = true;
    // The play routine may unload this window; it goes only after this call.
    Hold hold(*this);
    if (s.RepeatCurrentItem) {
        core::PlayCurrentItem();
    } else {
        s.CurrentIndex += 1;
        core::PlayCurrentItem();
    }
}

// ---------------------------------------------------------------- events of the control

QString CForm_MMPlayer::OpenStateText(int32_t state)
{
    switch (state) {
    case 0: return QStringLiteral("流已经关闭:");
    case 1: return QStringLiteral("正在装入ASX文件...");
    case 2: return QStringLiteral("正在装入NSC文件...");
    case 3: return QStringLiteral("正在寻找Media Server...");
    case 4: return QStringLiteral("正在与Media Server建立连接...");
    case 5: return QStringLiteral("正在打开或侦听流信息...");
    case 6: return QStringLiteral("流信息已经打开:");
    default: return QString::number(state);
    }
}

QString CForm_MMPlayer::PlayStateText(int32_t state)
{
    switch (state) {
    case 0: return QStringLiteral("播放已经停止:");
    case 1: return QStringLiteral("播放暂停:");
    case 2: return QStringLiteral("正在播放...");
    case 3: return QStringLiteral("正在等待流开始...");
    case 4: return QStringLiteral("向前搜索:");
    case 5: return QStringLiteral("向后搜索:");
    case 6: return QStringLiteral("向前跳跃:");
    case 7: return QStringLiteral("向后跳跃:");
    case 8: return QStringLiteral("流已经关闭:");
    default: return QString::number(state);
    }
}

QString CForm_MMPlayer::clipTitle() const
{
    return core::DisplayTitle(MPlayer1->MPGetMediaInfoString(players::mpClipFilename));
}

void CForm_MMPlayer::showStatus(const QString& text)
{
    setCaption(text);
    core::Status().show(text);
}

void CForm_MMPlayer::MPlayer1_Buffering(bool start)
{
    if (isUnloaded()) return;
    if (start)
        showStatus(QStringLiteral("正在缓冲... ") + QString::number(MPlayer1->MPBufferingProgress()) +
                   QStringLiteral("% ") + clipTitle());
    else
        showStatus(QStringLiteral("缓冲结束. 播放：") + clipTitle());
}

void CForm_MMPlayer::MPlayer1_EndOfStream(int32_t result)
{
    if (isUnloaded()) return;
    showStatus(QStringLiteral("播放完毕！") + QString::number(result) + u':' + clipTitle());
    // Repeat or the next item at once, not at the next tick.
    endRule();
}

void CForm_MMPlayer::MPlayer1_Error()
{
    if (isUnloaded()) return;
    showStatus(QString::number(MPlayer1->MPErrorCode()) + u'/' + MPlayer1->MPErrorDescription() + u'/' +
               MPlayer1->MPErrorCorrection());
    // Told once the control has closed the clip (its state change follows).
    if (MPlayer1->MPErrorCode() != 0) clipFailed_ = true;
}

void CForm_MMPlayer::clipFailed()
{
    clipFailed_ = false;
    players::ReportGivenUpClip(MPlayer1->engine());
    // The play routine may have unloaded this window: nothing of it is touched now.
}

void CForm_MMPlayer::MPlayer1_NewStream()
{
    if (isUnloaded()) return;
    endActed_ = false;
    showStatus(QStringLiteral("曲目开始：") + clipTitle());
}

void CForm_MMPlayer::MPlayer1_OpenStateChange(int32_t oldState, int32_t newState)
{
    (void)oldState;
    if (isUnloaded()) return;
    if (newState == players::nsOpening) clipFailed_ = false;  // another clip
    showStatus(QStringLiteral("打开状态：") + OpenStateText(newState) + core::DisplayTitle(MPlayer1->MPFileName()));
}

void CForm_MMPlayer::MPlayer1_PlayStateChange(int32_t oldState, int32_t newState)
{
    (void)oldState;
    // Events still on their way when the window was unloaded find it gone.
    if (isUnloaded()) return;
    QPointer<CForm_MMPlayer> self(this);
    core::PlaybackState& s = PS();
    s.CurrentPlayState = PlayStateOf(newState);
    core::Panel().showPlayState();
    if (!self || isUnloaded()) return;
    showStatus(QStringLiteral("播放状态：") + PlayStateText(newState) + clipTitle());
    const bool ticking = newState != players::mpStopped && newState != players::mpClosed;
    Timer1->setEnabled(ticking);
    // The tick rests while nothing plays: the readout shows where the stop
    // left the clip, not where it last ticked.
    if (!ticking) showReadout(MPlayer1->MPDuration(), newState, MPlayer1->MPCurrentPosition());

    // Shown for streams and clips with a picture, hidden for sound. The clip
    // is known by the name it was given: a clip that could not be opened or
    // played (no sound device, say) has no file name left, and its window
    // stays as its kind wants it; with no clip at all there is nothing to show.
    const QString file = MPlayer1->MPGetMediaInfoString(players::mpClipFilename);
    const QString lower = file.toLower();
    const bool picture = !file.isEmpty() &&
                         (lower.startsWith(QLatin1String("mms://")) || lower.startsWith(QLatin1String("mmst://")) ||
                          VideoExtensions.contains(u'.' + core::ExtensionOf(file), Qt::CaseInsensitive));
    if (picture) {
        if (!isVisible()) Show();
    } else {
        Hide();
    }

    s.CurrentPlayState = PlayStateOf(newState);
    core::Panel().showPlayState();
    if (!self || isUnloaded()) return;
    // A clip that failed has closed now: it does not count as played.
    if (newState == players::mpClosed && clipFailed_) {
        Hold hold(*this);
        clipFailed();
    }
}

void CForm_MMPlayer::MPlayer1_Warning(int32_t warningType, int32_t param, const QString& description)
{
    (void)warningType;
    (void)param;
    if (isUnloaded()) return;
    showStatus(QStringLiteral("警告：") + description);
}

void CForm_MMPlayer::MPlayer1_ReadyStateChange(int32_t readyState)
{
    (void)readyState;
    if (isUnloaded()) return;
    PS().CurrentPlayState = PlayStateOf(MPlayer1->MPPlayState());
}

void CForm_MMPlayer::MPlayer1_DisplayModeChange()
{
    if (isUnloaded()) return;
    SaveSizes();
}

void CForm_MMPlayer::MPlayer1_DblClick()
{
    if (isUnloaded()) return;
    core::Place().showWithFocus();
}

void CForm_MMPlayer::MPlayer1_MouseUp(int16_t button, int16_t shift, double x, double y)
{
    (void)shift;
    (void)x;
    (void)y;
    if (isUnloaded() || button != 2) return;
    Hold hold(*this);
    popmenu1->PopupAt(QCursor::pos());
}

void CForm_MMPlayer::MPlayer1_ImageSourceSizeKnown()
{
    // The window showed before the clip's picture had a size: it takes the
    // picture's aspect now, as it does when it shows with one.
    if (isUnloaded() || !isVisible()) return;
    Form_Resize();
}

// ---------------------------------------------------------------- keys

void CForm_MMPlayer::keyPressEvent(QKeyEvent* e)
{
    if (isUnloaded()) return;
    core::PlaybackState& s = PS();
    Hold hold(*this);
    if (e->key() == Qt::Key_Escape) {
        Menu_Back_Click();
        return;
    }
    if (VbShiftOf(e->modifiers()) != 2) {
        VbForm::keyPressEvent(e);
        return;
    }
    switch (e->key()) {
    case Qt::Key_Down:
        s.CurrentIndex += 1;
        core::PlayCurrentItem();
        break;
    case Qt::Key_Up:
        if (s.CurrentIndex > 1) {
            s.CurrentIndex -= 1;
            core::PlayCurrentItem();
        }
        break;
    case Qt::Key_Left:
        MPlayer1->MPPrevious();
        break;
    case Qt::Key_Right:
        MPlayer1->MPNext();
        break;
    default:
        VbForm::keyPressEvent(e);
        break;
    }
}

// ---------------------------------------------------------------- commands

void CForm_MMPlayer::Menu_Back_Click()
{
    setWindowStateVb(0);
    MPlayer1->setMPDisplaySize(players::mpFitToSize);
    SaveSizes();
    RestoreMainWindow();
}

void CForm_MMPlayer::Menu_Fullscreen_Click()
{
    setWindowStateVb(1);
    MPlayer1->setMPDisplaySize(players::mpFullScreen);
    SaveSizes();
    core::Place().setTopmost(true);
    core::Place().runAutoHide();
}

void CForm_MMPlayer::Menu_最大化窗口_Click()
{
    if (MPlayer1->MPDisplaySize() == players::mpFullScreen) Menu_Back_Click();
    setWindowStateVb(2);
    SaveSizes();
}

void CForm_MMPlayer::Menu_原始大小_Click()
{
    if (MPlayer1->MPDisplaySize() == players::mpFullScreen) MPlayer1->setMPDisplaySize(players::mpFitToSize);
    if (WindowState() != 0) setWindowStateVb(0);
    setHeight(vb::PixelsToTwips(MPlayer1->MPImageSourceHeight()));
    setWidth(vb::PixelsToTwips(MPlayer1->MPImageSourceWidth()));
    SaveSizes();
}

void CForm_MMPlayer::menu_Left_Click() { MPlayer1->setMPBalance(players::kMpBalanceLeft); }
void CForm_MMPlayer::Menu_Right_Click() { MPlayer1->setMPBalance(players::kMpBalanceRight); }
void CForm_MMPlayer::Menu_Double_Click() { MPlayer1->setMPBalance(0); }

void CForm_MMPlayer::Menu_NoSound_Click()
{
    if (!Menu_NoSound->Checked()) {
        MPlayer1->setMPVolume(players::kMpSilent);
        Menu_NoSound->setChecked(true);
    } else {
        Menu_NoSound->setChecked(false);
        MPlayer1->setMPVolume(0);
    }
}

void CForm_MMPlayer::menu_上一首_Click()
{
    Hold hold(*this);
    core::RunMainCommand(core::MainCommand::PlayPrevious);
}

void CForm_MMPlayer::Menu_下一首_Click()
{
    Hold hold(*this);
    core::RunMainCommand(core::MainCommand::PlayNext);
}

void CForm_MMPlayer::menu播放暂停_Click()
{
    const int32_t st = MPlayer1->MPPlayState();
    if (st == players::mpPaused) MPlayer1->MPPlay();
    else if (st == players::mpPlaying) MPlayer1->MPPause();
}

void CForm_MMPlayer::Menu_从头播放这一首_Click()
{
    Hold hold(*this);
    core::RunMainCommand(core::MainCommand::Replay);
}

void CForm_MMPlayer::Menu_快速播放_Click()
{
    if (!Menu_快速播放->Checked()) {
        Menu_快速播放->setChecked(true);
        MPlayer1->setMPRate(2.0);
    } else {
        Menu_快速播放->setChecked(false);
        MPlayer1->setMPRate(1.0);
    }
}

void CForm_MMPlayer::menu重试_Click() { MPlayer1->MPOpen(MPlayer1->MPGetMediaInfoString(players::mpClipFilename)); }

void CForm_MMPlayer::Menu_保持图像比例_Click()
{
    Menu_保持图像比例->setChecked(!Menu_保持图像比例->Checked());
    core::kMediaKeepAspect.SaveOn(Menu_保持图像比例->Checked());
    SaveSizes();
}


void CForm_MMPlayer::menu选项_Click() { MPlayer1->MPShowDialog(players::mpShowDialogOptions); }
