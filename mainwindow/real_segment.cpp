// A-B segment repeat: switched on, a start point A and an end point B are
// marked while the item plays, and from then on Timer5 sends playback back
// to A whenever it reaches B. Points are in the player's own unit:
// milliseconds for RealPlayer, seconds for Windows Media.
#include "core/playbackstate.h"
#include "mainwindow/real.h"
#include "platform/vbimagelist.h"
#include "players/currentplayer.h"

using namespace platform;
using core::PS;

namespace {

const QString kSegmentOff = QStringLiteral("开启『选听复听』");
const QString kSegmentOn = QStringLiteral("关闭『选听复听』");

bool playingOrPaused()
{
    const QString& st = PS().CurrentPlayState;
    return st == core::PS_PLAYING || st == core::PS_PAUSED;
}

// The position of the current player in its own unit, when it plays or is
// paused; false otherwise.
bool currentPosition(float* position)
{
    if (!playingOrPaused()) return false;
    players::Player& player = players::CurrentPlayer();
    if (!player.seeks()) return false;
    *position = static_cast<float>(player.position());
    return true;
}

} // namespace

void CReal::buildSegmentRepeat()
{
    connect(Menu_BeginReListen, &VbMenu::Click, this, &CReal::Menu_BeginReListen_Click);
    connect(Menu_BeginPoint, &VbMenu::Click, this, &CReal::Menu_BeginPoint_Click);
    connect(Menu_EndPoint, &VbMenu::Click, this, &CReal::Menu_EndPoint_Click);
    connect(Picture17, &VbPictureBox::Click, this, &CReal::Menu_BeginReListen_Click);
    connect(Picture18, &VbPictureBox::Click, this, &CReal::Menu_BeginPoint_Click);
    connect(Picture19, &VbPictureBox::Click, this, &CReal::Menu_EndPoint_Click);
    connect(Timer5, &VbTimer::Timer, this, &CReal::Timer5_Timer);
}

void CReal::Menu_BeginReListen_Click()
{
    core::PlaybackState& s = PS();
    if (s.CurrentPath.isEmpty()) return;
    if (!s.SegmentRepeatOn) {
        // On: A can be marked.
        s.SegmentRepeatOn = true;
        Menu_BeginReListen->setCaption(kSegmentOn);
        Picture17->setPicture(ImageList2->ListImages(35));
        Picture17->setToolTipText(kSegmentOn);
        Picture18->setPicture(ImageList2->ListImages(36));
        Picture18->setEnabled(true);
        Menu_BeginPoint->setEnabled(true);
        return;
    }
    Menu_BeginReListen->setCaption(kSegmentOff);
    Picture17->setPicture(ImageList2->ListImages(34));
    Picture17->setToolTipText(kSegmentOff);
    s.SegmentRepeatOn = false;
    Picture18->setEnabled(false);
    Picture19->setEnabled(false);
    Menu_BeginPoint->setEnabled(false);
    Menu_EndPoint->setEnabled(false);
    Timer5->setEnabled(false);
}

void CReal::Menu_BeginPoint_Click()
{
    core::PlaybackState& s = PS();
    Timer5->setEnabled(false);
    // Nothing playing: A keeps what it was.
    currentPosition(&s.SegmentBegin);
    Picture19->setEnabled(true);
    Picture19->setPicture(ImageList2->ListImages(38));
    Picture18->setEnabled(false);
    Picture18->setPicture(ImageList2->ListImages(37));
    Menu_BeginPoint->setEnabled(false);
    Menu_EndPoint->setEnabled(true);
}

void CReal::Menu_EndPoint_Click()
{
    core::PlaybackState& s = PS();
    currentPosition(&s.SegmentEnd);
    s.SegmentRepeatOn = true;
    Picture19->setEnabled(false);
    Picture19->setPicture(ImageList2->ListImages(39));
    Menu_EndPoint->setEnabled(false);
    Timer5->setEnabled(true);
}

void CReal::Timer5_Timer()
{
    const core::PlaybackState& s = PS();
    if (!playingOrPaused() || !s.SegmentRepeatOn) return;
    const bool paused = s.CurrentPlayState != core::PS_PLAYING;
    // A player window that is not there has nothing to send back.
    players::Player& player = players::CurrentPlayer();
    if (!player.seeks() || !player.isLoaded()) return;
    if (static_cast<float>(player.position()) < s.SegmentEnd) return;
    if (paused) player.start();
    player.seek(s.SegmentBegin);
}
