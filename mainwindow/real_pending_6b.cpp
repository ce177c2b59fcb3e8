// Stand-ins for commands of the RealPlayer window (see real_pending_6b.h).
// None may stay once that window lands.
#include "mainwindow/real_pending_6b.h"

#include "mainwindow/real.h"
#include "players/realplayercontrol.h"
#include "players/realvideo.h"

namespace pending {

// PENDING(RealPlayer window): RealVideo().Menu_全屏幕_Click(); -- RealPlayer
// full screen, the main window topmost and its Timer2 switched on.
void RealVideo_Menu_全屏幕_Click()
{
    RealVideo().RealAudio1->RealEnterFullScreen();
    CReal& r = real();
    r.setTopmost(true);
    r.Timer2->setEnabled(true);
}

// PENDING(RealPlayer window): RealVideo().Menu_原始大小_Click(); -- the window
// sized to the clip: width = clip width in pixels x 15 + 120 twips, height =
// clip height in pixels x 15 + 650 twips. The control alone can only leave
// full screen.
void RealVideo_Menu_原始大小_Click()
{
    players::RealPlayerControl* ra = RealVideo().RealAudio1;
    if (ra->RealIsFullScreen()) ra->RealLeaveFullScreen();
}

// PENDING(RealPlayer window): RealVideo().menu选项_Click(); -- the RealPlayer
// preferences dialog.
void RealVideo_menu选项_Click() { RealVideo().RealAudio1->RealShowPreferences(); }

} // namespace pending
