// The frame capture of the Windows Media window (popup 截取图片): the picture
// the control shows, saved as a bitmap file the user names.
#include "players/form_mmplayer.h"

#include "core/errorbox.h"
#include "platform/events.h"
#include "platform/progfolder.h"
#include "platform/imagefile.h"
#include "platform/vbdialogs.h"
#include "platform/vbinputs.h"
#include "players/mediaplayercontrol.h"
#include "players/videosurface.h"

using namespace platform;

void CForm_MMPlayer::Menu_截取图片_Click()
{
    if (MPlayer1->MPDisplaySize() == players::mpFullScreen) {
        core::ShowError(QStringLiteral("全屏下截取图,将在下个版本完成,请关注!"), core::ErrorBox::Message(vbInformation));
        return;
    }
    Hold hold(*this);
    MPlayer1->MPPause();
    DoEvents();
    if (isUnloaded()) return;
    if (!CD1) CD1 = new VbCommonDialog(QStringLiteral("CD1"), this);
    CD1->Filter = QStringLiteral("*.BMP|*.BMP");
    CD1->InitDir = ProgramFolder();
    CD1->FileName.clear();
    CD1->ShowSave();
    if (isUnloaded() || CD1->FileName.isEmpty()) return;  // cancelled: the clip stays paused
    const QString path = CD1->FileName;
    DoEvents();
    if (isUnloaded()) return;
    repaint();
    DoEvents();
    if (isUnloaded()) return;
    // A capture that could not be written ends quietly, like any failure here;
    // the message comes only once the file is there.
    if (!CapScr2(path)) return;
    MsgBox(QStringLiteral("截取图片完毕"), vbInformation);
}

bool CForm_MMPlayer::CapScr2(const QString& path)
{
    Hold hold(*this);
    QWidget* picture = MPlayer1->PictureWindow() ? MPlayer1->PictureWindow() : MPlayer1;
    const QSize size = picture->size();
    if (size.isEmpty()) return false;
    if (!Picture1) {
        Picture1 = new VbPictureBox(QStringLiteral("Picture1"), this);
        Picture1->hide();
    }
    Picture1->resize(size);
    Picture1->Cls();
    activateWindow();

    const std::optional<QPixmap> shot = players::GrabShownPicture(picture, MPlayer1->engine());
    if (!shot) return false;
    Picture1->PaintPicture(*shot, 0, 0);
    DoEvents();
    if (isUnloaded()) return false;

    const QImage image = Picture1->Image().copy(QRect(QPoint(0, 0), size)).convertToFormat(QImage::Format_RGB32);
    return platform::SaveImageAtomic(image, path);
}
