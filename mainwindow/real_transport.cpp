// The play-state display and the transport commands of the play menu: play,
// pause and resume, stop, play from the beginning, previous, next and replay,
// continuous play and repeat; the seek bar, full screen and original size,
// the two players' options and the exit command.
#include "core/playbackstate.h"
#include "core/playroad.h"
#include "core/settingkeys.h"
#include "mainwindow/real.h"
#include "platform/events.h"
#include "platform/vb.h"
#include "players/cpvslider.h"
#include "players/currentplayer.h"
#include "players/form_mmplayer.h"
#include "players/realvideo.h"
#include "softbtn/softbtnsite.h"

#include <QPainter>
#include <QPointer>
#include <climits>
#include <optional>

using namespace platform;
using core::PS;

namespace {

const QString kPlayCaption = QStringLiteral("播放(Play)");
const QString kPauseCaption = QStringLiteral("暂停播放(Pause)");

// Whole seconds, halves to the even second, within the 32-bit range.
int32_t wholeSeconds(double s)
{
    const double r = vb::RoundHalfEven(s);
    if (!(r > -2147483648.0)) return INT32_MIN;
    if (r > 2147483647.0) return INT32_MAX;
    return static_cast<int32_t>(r);
}

// The two looks of the play/pause button, 30 x 30 pixels.
QPixmap buttonLook(bool pause)
{
    QPixmap p(30, 30);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QPen(QColor(40, 40, 40), 1));
    g.setBrush(QColor(230, 230, 230));
    g.drawEllipse(QRectF(1, 1, 28, 28));
    g.setPen(Qt::NoPen);
    g.setBrush(QColor(30, 90, 160));
    if (pause) {
        g.drawRect(QRectF(10, 9, 4, 12));
        g.drawRect(QRectF(16, 9, 4, 12));
    } else {
        const QPointF tri[] = {{11, 8}, {22, 15}, {11, 22}};
        g.drawPolygon(tri, 3);
    }
    return p;
}

} // namespace

void CReal::buildTransport()
{
    imgPlay = new VbImage(QStringLiteral("imgPlay"), this);
    imgPause = new VbImage(QStringLiteral("imgPause"), this);
    imgPlay->setPicture(buttonLook(false));
    imgPause->setPicture(buttonLook(true));
    imgPlay->setVisible(false);
    imgPause->setVisible(false);
    Image13->setPicture(imgPlay->pixmap());
    Label12->setCaption(QStringLiteral("□"));

    connect(Image13, &VbImage::Click, this, &CReal::Menu_pause_Click);
    connect(Menu_FromBeginPlay, &VbMenu::Click, this, &CReal::Menu_FromBeginPlay_Click);
    connect(Menu_连续播放, &VbMenu::Click, this, &CReal::Menu_连续播放_Click);
    connect(menu1_PlayLast, &VbMenu::Click, this, &CReal::menu1_PlayLast_Click);
    connect(Menu1_PlayNext, &VbMenu::Click, this, &CReal::Menu1_PlayNext_Click);
    connect(Menu1_Play, &VbMenu::Click, this, &CReal::Menu1_Play_Click);
    connect(Menu_RePlay, &VbMenu::Click, this, &CReal::Menu_RePlay_Click);
    connect(Menu_Pause, &VbMenu::Click, this, &CReal::Menu_pause_Click);
    connect(Menu5_StopContinuPlay, &VbMenu::Click, this, &CReal::Menu5_StopContinuPlay_Click);
    connect(x2, &VbMenu::Click, this, &CReal::x2_Click);
    connect(x3, &VbMenu::Click, this, &CReal::x3_Click);
    connect(Real选项, &VbMenu::Click, this, &CReal::Real选项_Click);
    connect(MediaPlayer选项, &VbMenu::Click, this, &CReal::MediaPlayer选项_Click);
    connect(Menu5_logout, &VbMenu::Click, this, &CReal::Menu5_logout_Click);

    // The seek bar runs across the display; it is as high as its thumb picture.
    HScroll1->setOrientation(players::kSliderHorizontal);
    HScroll1->setSliderIcon(players::SliderThumbPicture(players::kSliderHorizontal));
    HScroll1->setBackColor(0xCEE2D6);  // the display's screen
    connect(HScroll1, &players::cpvSlider::MouseDown, this, [this](short&) { HScroll1_MouseDown(); });
    connect(HScroll1, &players::cpvSlider::MouseUp, this, [this](short&) { HScroll1_MouseUp(); });
    connect(HScroll1, &players::cpvSlider::ValueChanged, this, &CReal::HScroll1_ValueChanged);

    buildPanelPictures();
    buildResumePoints();
    buildSegmentRepeat();
}

void CReal::播放状态判断()
{
    const core::PlaybackState& s = PS();
    if (s.CurrentPlayState == core::PS_PAUSED) Label12->setCaption(QStringLiteral("Ⅱ"));
    else if (s.ContinuousPlay) Label12->setCaption(QStringLiteral(">>"));
    else if (s.CurrentPlayState == core::PS_STOPPED) Label12->setCaption(QStringLiteral("□"));
    else if (s.CurrentPlayState == core::PS_PLAYING) Label12->setCaption(QStringLiteral(">"));

    if (s.CurrentPlayState != core::PS_STOPPED && s.CurrentPlayState != core::PS_PAUSED) {
        Menu_Pause->setCaption(kPauseCaption);
        Image13->setPicture(imgPause->pixmap());
    } else {
        Menu_Pause->setCaption(kPlayCaption);
        Image13->setPicture(imgPlay->pixmap());
    }
}

void CReal::Menu_pause_Click()
{
    QPointer<CReal> self(this);
    core::PlaybackState& s = PS();
    players::Player& player = players::CurrentPlayer();
    if (s.CurrentPlayState == core::PS_STOPPED) {
        Menu_Pause->setCaption(kPlayCaption);
        Image13->setPicture(imgPause->pixmap());
        core::PlayCurrentItem();
    } else if (s.CurrentPlayState == core::PS_PLAYING) {
        Menu_Pause->setCaption(QStringLiteral("暂停播放"));
        Image13->setPicture(imgPlay->pixmap());
        player.pause();
    } else if (s.CurrentPlayState == core::PS_PAUSED) {
        Menu_Pause->setCaption(QStringLiteral("继续播放"));
        Image13->setPicture(imgPause->pixmap());
        player.play();
    } else {
        Image13->setPicture(imgPlay->pixmap());
    }
    if (!self || isUnloaded()) return;
    播放状态判断();
}

void CReal::Menu5_StopContinuPlay_Click()
{
    // A play routine still waiting on events starts nothing after this.
    core::CancelPlayRuns();
    core::PlaybackState& s = PS();
    if (s.RepeatCurrentItem) Menu_RePlay_Click();
    if (s.ContinuousPlay) Menu_连续播放_Click();
    Menu_Pause->setCaption(kPlayCaption);
    QPointer<CReal> self(this);
    players::CurrentPlayer().stop();
    if (!self) return;
    s.CurrentPlayState = core::PS_STOPPED;
}

void CReal::Menu_FromBeginPlay_Click()
{
    QPointer<CReal> self(this);
    Menu5_StopContinuPlay_Click();
    if (!self || isUnloaded()) return;
    DoEvents();
    if (!self || isUnloaded()) return;
    core::PlaybackState& s = PS();
    Menu_连续播放->setChecked(true);
    s.ContinuousPlay = true;
    SoftBtn3->setValue(true);
    s.CurrentIndex = 1;
    Menu_pause_Click();
    if (!self || isUnloaded()) return;
    播放状态判断();
}

void CReal::Menu_连续播放_Click()
{
    const bool on = !Menu_连续播放->Checked();
    Menu_连续播放->setChecked(on);
    core::kContinuousPlay.SaveOn(on);
    // The flag first: setting the mirror's Value raises its mouse events, whose
    // handlers read the flag.
    PS().ContinuousPlay = on;
    SoftBtn3->setValue(on);
    播放状态判断();
}

void CReal::Menu_RePlay_Click()
{
    const bool on = !Menu_RePlay->Checked();
    Menu_RePlay->setChecked(on);
    PS().RepeatCurrentItem = on;
    SoftBtn1->setValue(on);  // after the flag: its hover text reads the new state
}

void CReal::Menu1_Play_Click()
{
    Menu_Pause->setCaption(kPauseCaption);
    core::PlayCurrentItem();
}

void CReal::menu1_PlayLast_Click()
{
    Menu_Pause->setCaption(kPauseCaption);
    core::PlaybackState& s = PS();
    if (s.CurrentIndex - 1 > 0) s.CurrentIndex -= 1;
    core::PlayCurrentItem();
}

void CReal::Menu1_PlayNext_Click()
{
    Menu_Pause->setCaption(kPauseCaption);
    core::PlaybackState& s = PS();
    if (s.CurrentIndex + 1 <= s.ItemCount) s.CurrentIndex += 1;
    else s.CurrentIndex = 1;
    core::PlayCurrentItem();
}

void CReal::HScroll1_MouseDown()
{
    SeekBarPressed = true;
    // A press on the rail moves the thumb there before the press is reported:
    // the player goes there too.
    HScroll1_ValueChanged();
}

void CReal::HScroll1_MouseUp() { SeekBarPressed = false; }

void CReal::HScroll1_ValueChanged()
{
    // Only a bar held down seeks. The players set the value with every report
    // of their position; a value that is where the player already is asks
    // for no seek (seeking there would jump to the rounded second).
    players::Player& player = players::CurrentPlayer();
    if (SeekBarPressed && player.isLoaded()) {
        if (const std::optional<double> length = player.seekBarLength()) {
            const double units = player.unitsPerSecond();
            HScroll1->setMax(wholeSeconds(*length));
            if (HScroll1->Value() != wholeSeconds(player.position() / units)) player.seek(HScroll1->Value() * units);
        }
    }
    HScroll1->setToolTip(QString::number(HScroll1->Value()));
}

void CReal::x2_Click()
{
    players::CurrentPlayer().fullScreen();
    setTopmost(true);
    Timer2->setEnabled(true);
}

void CReal::x3_Click()
{
    players::CurrentPlayer().originalSize();
}

void CReal::Real选项_Click() { RealVideo().menu选项_Click(); }

void CReal::MediaPlayer选项_Click() { Form_MMPlayer().menu选项_Click(); }

void CReal::Menu5_logout_Click()
{
    // The user ends the program: a list that cannot be stored is asked about.
    exitByUser_ = true;
    Unload();
    exitByUser_ = false;
}
