// What the main window asks of the player windows directly: letting go of a
// file, the previous clip, and web programmes handed to a player.
#include "mainwindow/real.h"
#include "players/currentplayer.h"
#include "players/form_cd.h"
#include "players/realplayercontrol.h"
#include "players/realvideo.h"

using namespace platform;

void CReal::ReleaseFileFromPlayers()
{
    // A player window that is not there holds no file.
    players::CurrentPlayer().release();
    if (CRealVideo* rv = FormIfLoaded<CRealVideo>()) rv->RealAudio1->setRealSource(QString());
}

void CReal::PlayerPreviousClip() { players::CurrentPlayer().previous(); }

void CReal::UnloadCdWindowForChannel() { UnloadForm<CForm_CD>(); }

void CReal::PlayChannelItem(const QString& kind, const QString& address)
{
    players::PlayerOfKind(kind).playAddress(address);
}
