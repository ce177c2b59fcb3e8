// The RealPlayer window, which holds the RealPlayer control RealAudio1.
//
// PENDING(RealPlayer window): only a shell stands here — the window with its
// control, loaded hidden — so that the play routine and the main window's
// commands can address RealVideo().RealAudio1 and show, hide and unload the
// window. The whole window (sizes, status texts, position reports, end of
// item, popup menu) replaces this file and realvideo.cpp.
#pragma once

#include "platform/forms.h"
#include "players/realplayercontrol.h"

class CRealVideo : public platform::VbForm {
    Q_OBJECT
public:
    CRealVideo();
    ~CRealVideo() override;

    players::RealPlayerControl* RealAudio1 = nullptr;

protected:
    void Form_Unload(int& cancel) override;
};

// The RealPlayer window, created (hidden) and loaded on first use.
CRealVideo& RealVideo();
