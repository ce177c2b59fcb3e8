// Procedures of the main window that other parts of the window own. Until
// those parts are in, they stand here with empty bodies so that the callers
// can be built and tested.
#include "mainwindow/real.h"

// Toggles the right-hand panel (RightPanelShown), relays the window out and centres it.
void CReal::Image5_Click() {}

// Sizes the window for RightPanelShown and LowerPanelShown.
void CReal::ResizeRealForm() {}

// Switches repeat and continuous play off and stops the player of CurrentPlayerKind.
void CReal::Menu5_StopContinuPlay_Click() {}

// Plays the list from its first entry with continuous play on.
void CReal::Menu_FromBeginPlay_Click() {}

// Play/pause toggle; when stopped it starts CurrentIndex through the play routine.
void CReal::Menu_pause_Click() {}

// "CD播放器": Form_CD.Command5_Click; "Real播放器": RealStop on RealVideo's
// control, then 0.3 s processing events; "WMA播放器": MPStop on
// Form_MMPlayer's control. Then RealSource of the RealPlayer control = "".
void CReal::ReleaseFileFromPlayers() {}

// PENDING(play-state display): the state glyph in Label12 ("Ⅱ" paused, ">>"
// continuous play, "□" stopped, ">" playing), then while playing Menu_Pause
// "暂停播放(Pause)" and the pause picture on Image13, otherwise "播放(Play)"
// and the play picture.
void CReal::播放状态判断() {}

// PENDING(player windows): "Real播放器": RealPreviousClip on RealVideo's
// control; "WMA播放器": MPPrevious on Form_MMPlayer's control (each window
// created when missing); other kinds nothing.
void CReal::PlayerPreviousClip() {}
