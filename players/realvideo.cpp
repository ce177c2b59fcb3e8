// PENDING(RealPlayer window): the shell of the RealPlayer window; see realvideo.h.
#include "players/realvideo.h"

using namespace platform;

CRealVideo& RealVideo() { return LoadForm<CRealVideo>(); }

CRealVideo::CRealVideo()
{
    setObjectName(QStringLiteral("RealVideo"));
    RealAudio1 = new players::RealPlayerControl(this);
    RealAudio1->move(0, 0);
    resize(480, 400);
    RealAudio1->resize(size());
}

CRealVideo::~CRealVideo() = default;

void CRealVideo::Form_Unload(int& cancel)
{
    (void)cancel;
    // The control goes with the window a little later; it is silent from now on.
    RealAudio1->RealStop();
}
