// Stand-ins for procedures that other parts of the main window and the
// player windows provide. Each is marked with what it must become; none may
// stay once its owner lands.
#include "core/playbackstate.h"
#include "mainwindow/real.h"

using namespace platform;

// PENDING(player windows): unloads Form_CD (stopping and closing the CD device).
void CReal::UnloadCdWindowForChannel() {}

// PENDING(player windows): the start of a web programme in a player window.
//   Real播放器: unload Form_MMPlayer; RealVideo.RealAudio1: RealSource := address;
//               RealBeforePlayFlag(True); show RealVideo (modeless); RealStart.
//   WMA播放器:  unload RealVideo; Form_MMPlayer.MPlayer1.MPOpen(address);
//               DoEvents; MPDisplaySize := 4 (fit to the window); show Form_MMPlayer.
void CReal::PlayChannelItem(const QString& kind, const QString& address)
{
    (void)kind;
    (void)address;
}
