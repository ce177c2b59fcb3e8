// The Windows Media window's popup commands that open other windows: the
// mixer panel at the mouse (音量) and the VCD cutter for the clip (截取电影片段).
#include "players/form_mmplayer.h"

#include "core/playbackstate.h"
#include "platform/vb.h"
#include "platform/vbcontrols.h"
#include "platform/vbinputs.h"
#include "players/form_cutvcd.h"
#include "players/form_spectrum.h"
#include "players/mediaplayercontrol.h"

#include <QCursor>
#include <QFileInfo>

void CForm_MMPlayer::Menu_Volum_Click()
{
    const QPoint c = QCursor::pos();
    core::PS().MixerCursorPos = {c.x(), c.y()};
    CForm_Spectrum& mixer = Form_Spectrum();
    mixer.setLeft(vb::PixelsToTwips(c.x()));
    mixer.setTop(vb::PixelsToTwips(c.y()));
    mixer.Show();
}

void CForm_MMPlayer::Menu_CutVCDFilm_Click()
{
    if (MPlayer1->MPPlayState() == players::mpPlaying) MPlayer1->MPPause();
    const QString file = MPlayer1->MPFileName();
    CForm_CutVCD& cutter = Form_CutVCD();
    cutter.Text1->setTextVb(file);
    cutter.Label6->setCaption(QString::number(QFileInfo(file).size()));
    cutter.Show();
}
