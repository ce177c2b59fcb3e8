// What the main window asks of the player windows directly: letting go of a
// file, the previous clip, and web programmes handed to a player.
#include "core/playbackstate.h"
#include "mainwindow/real.h"
#include "platform/events.h"
#include "platform/tick.h"
#include "players/form_cd.h"
#include "players/form_mmplayer.h"
#include "players/mediaplayercontrol.h"
#include "players/realplayercontrol.h"
#include "players/realvideo.h"

#include <QPointer>

using namespace platform;
using core::PS;

void CReal::ReleaseFileFromPlayers()
{
    // A player window that is not there holds no file.
    const QString kind = PS().CurrentPlayerKind;
    if (kind == core::PK_CD) {
        if (CForm_CD* cd = FormIfLoaded<CForm_CD>()) cd->Command5_Click();
    } else if (kind == core::PK_REAL) {
        if (CRealVideo* rv = FormIfLoaded<CRealVideo>()) {
            rv->RealAudio1->RealStop();
            WaitProcessingEvents(0.3);
        }
    } else if (kind == core::PK_WMA) {
        if (CForm_MMPlayer* mm = FormIfLoaded<CForm_MMPlayer>()) mm->MPlayer1->MPStop();
    }
    if (CRealVideo* rv = FormIfLoaded<CRealVideo>()) rv->RealAudio1->setRealSource(QString());
}

void CReal::PlayerPreviousClip()
{
    const QString kind = PS().CurrentPlayerKind;
    if (kind == core::PK_REAL) RealVideo().RealAudio1->RealPreviousClip();
    else if (kind == core::PK_WMA) Form_MMPlayer().MPlayer1->MPPrevious();
}

void CReal::UnloadCdWindowForChannel() { UnloadForm<CForm_CD>(); }

void CReal::PlayChannelItem(const QString& kind, const QString& address)
{
    if (kind == core::PK_REAL) {
        UnloadForm<CForm_MMPlayer>();
        CRealVideo& rv = RealVideo();
        rv.RealAudio1->setRealSource(address);
        rv.RealAudio1->RealBeforePlayFlag(true);
        rv.Show();
        rv.RealAudio1->RealStart();
    } else if (kind == core::PK_WMA) {
        UnloadForm<CRealVideo>();
        QPointer<CForm_MMPlayer> mm = &Form_MMPlayer();
        mm->MPlayer1->MPOpen(address);
        DoEvents();
        if (!mm || mm->isUnloaded()) return;
        mm->MPlayer1->setMPDisplaySize(players::mpFitToSize);
        mm->Show();
    }
}
