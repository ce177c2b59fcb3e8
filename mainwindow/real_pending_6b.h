// Commands of the RealPlayer window that the main window's menus call. Until
// that window lands they stand here (real_pending_6b.cpp), doing what its
// control alone can do; each says what it must become.
#pragma once

namespace pending {

// RealPlayer full screen; the main window topmost with its auto-hide timer on.
void RealVideo_Menu_全屏幕_Click();
// The RealPlayer window sized to its clip.
void RealVideo_Menu_原始大小_Click();
// The RealPlayer preferences dialog.
void RealVideo_menu选项_Click();

} // namespace pending
