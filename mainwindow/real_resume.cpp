// Resume points: where a local media file was interrupted, kept in
// PauseRec.txt with the serial of the disk it is on, so that playback can go
// on from there later, also after a restart. One resume point at a time.
#include "core/fileroutines.h"
#include "core/harvest.h"
#include "core/playbackstate.h"
#include "core/settingkeys.h"
#include "mainwindow/real.h"
#include "mainwindow/resumerecord.h"
#include "platform/savefailure.h"
#include "platform/vbimagelist.h"
#include "platform/volumeserial.h"
#include "players/currentplayer.h"
#include "players/form_cd.h"

#include <QPointer>
#include <optional>

using namespace platform;
using core::PS;

namespace {

const QString kNetworkFile = QStringLiteral("此为网络文件，无法记录暂停位置！");
const QString kNotNow = QStringLiteral("此时[暂停记录]无效");
const QString kNotSaved = QStringLiteral("[暂停记录]没有成功，请重试！");
const QString kOtherDisk = QStringLiteral("没有所需的文件! 磁盘错误.更换磁盘重试！");
const QString kBadRecord = QStringLiteral("无法播放暂停记录，暂停记录可能有误！");
const QString kPauseCaption = QStringLiteral("暂停播放(Pause)");

bool playingOrPaused()
{
    const QString& st = PS().CurrentPlayState;
    return st == core::PS_PLAYING || st == core::PS_PAUSED;
}

// The item can have a resume point: a file on a local disk (a drive path,
// an absolute path, or a file:// address of one).
bool isLocalItem(const QString& path)
{
    if (core::IsLocalDiskPath(path)) return true;
    return path.startsWith(QLatin1String("file://"), Qt::CaseInsensitive) &&
           core::IsLocalDiskPath(core::LocalPathOf(path));
}

} // namespace

void CReal::buildResumePoints()
{
    connect(Menu_PauseRec, &VbMenu::Click, this, &CReal::Menu_PauseRec_Click);
    connect(Menu_ConPause, &VbMenu::Click, this, &CReal::Menu_ConPause_Click);
    connect(Menu_ClearPauseRec, &VbMenu::Click, this, &CReal::Menu_ClearPauseRec_Click);
    connect(Menu_AutoRECPosition, &VbMenu::Click, this, &CReal::Menu_AutoRECPosition_Click);
    connect(Picture10, &VbPictureBox::Click, this, &CReal::Menu_PauseRec_Click);
    connect(Picture11, &VbPictureBox::Click, this, &CReal::Menu_ConPause_Click);
    connect(Picture12, &VbPictureBox::Click, this, &CReal::Menu_ClearPauseRec_Click);
}

void CReal::ShowResumePointLook(bool present)
{
    Picture10->setEnabled(!present);
    Picture10->setPicture(ImageList2->ListImages(present ? 31 : 22));
    Picture11->setEnabled(present);
    Picture11->setPicture(ImageList2->ListImages(present ? 24 : 32));
    Picture12->setEnabled(present);
    Picture12->setPicture(ImageList2->ListImages(present ? 26 : 33));
    Menu_PauseRec->setEnabled(!present);
    Menu_ConPause->setEnabled(present);
    Menu_ClearPauseRec->setEnabled(present);
}

void CReal::Menu_PauseRec_Click()
{
    core::PlaybackState& s = PS();
    if (!isLocalItem(s.CurrentPath)) {
        ShowStatus(kNetworkFile);
        return;
    }
    // The old resume point goes first, whatever follows.
    Menu_ClearPauseRec_Click();

    // The point is kept in the player's own unit, with the kind that plays it.
    players::Player& player = players::CurrentPlayer();
    if (!player.seeks() || !playingOrPaused()) {
        ShowStatus(kNotNow);
        return;
    }
    const QString position = resume::PositionText(player.position());
    const std::optional<QString> file = player.localFile();
    if (!file) {
        ShowStatus(kNetworkFile);
        return;
    }
    if (!SavePauseRecord(*file, position, s.CurrentPlayerKind)) {
        ShowStatus(kNotSaved);
        return;
    }
    ShowResumePointLook(true);
}

bool CReal::SavePauseRecord(const QString& path, const QString& position, const QString& kind)
{
    if (!core::LocalItemExists(path)) return false;
    uint32_t serial = 0;
    if (VolumeSerialOf(core::LocalPathOf(path), &serial) != VolumeSerialResult::Ok) {
        ShowStatus(QStringLiteral("Could not open the file: ") + core::DisplayTitle(path) +
                   QStringLiteral("; 请检查磁盘是否存在."));
        return false;
    }
    resume::ResumeRecord record;
    record.path = path;
    record.serial = VolumeSerialText(serial);
    record.position = resume::BackedOffPosition(position);
    record.kind = kind;
    // A text longer than its record is refused: nothing is written.
    for (const QString* t : {&record.path, &record.serial, &record.position, &record.kind})
        if (!resume::FitsRecord(*t)) return false;
    QString why;
    if (resume::WriteResumeRecord(resume::ResumeRecordPath(), record, &why)) return true;
    ReportSaveFailure(resume::ResumeRecordPath(), why);
    return false;
}

void CReal::Menu_ConPause_Click()
{
    core::PlaybackState& s = PS();
    UnloadForm<CForm_CD>();
    const resume::ResumeRecord record = resume::ReadResumeRecord(resume::ResumeRecordPath());
    if (record.complete()) {
        const QString local = core::LocalPathOf(record.path);
        const QString title = core::DisplayTitle(record.path);
        uint32_t serial = 0;
        if (VolumeSerialOf(local, &serial) != VolumeSerialResult::Ok) {
            ShowStatus(QStringLiteral("无法打开文件: ") + title + QStringLiteral(" 请插入磁盘."));
            return;
        }
        if (VolumeSerialText(serial) != record.serial) {
            ShowStatus(kOtherDisk);
            return;
        }
        // A kind without positions keeps no resume point.
        players::Player& player = players::PlayerOfKind(record.kind);
        double position = 0;
        if (!player.seeks() || !resume::ParsePosition(record.position, &position)) {
            ShowStatus(kBadRecord);
            return;
        }
        QPointer<CReal> self(this);
        // The window of the player before goes.
        if (s.CurrentPlayerKind != record.kind) players::CurrentPlayer().unload();
        s.CurrentPlayerKind = record.kind;
        if (!player.openFile(local) || !self || isUnloaded()) return;
        player.setTitle(title);
        player.start();
        Menu_Pause->setCaption(kPauseCaption);
        player.seekWhenOpen(position);
        if (!self || isUnloaded()) return;
    }
    // A resume point is used once; an incomplete one is no resume point.
    Menu_ClearPauseRec_Click();
}

void CReal::Menu_ClearPauseRec_Click()
{
    QString error;
    if (!resume::WriteResumeRecord(resume::ResumeRecordPath(), resume::ResumeRecord(), &error)) {
        // The file still holds what it held: the look stays with it.
        ReportSaveFailure(resume::ResumeRecordPath(), error);
        return;
    }
    ShowResumePointLook(false);
}

void CReal::Menu_AutoRECPosition_Click()
{
    core::PlaybackState& s = PS();
    if (Menu_AutoRECPosition->Checked()) {
        Menu_AutoRECPosition->setChecked(false);
        s.AutoRecordPosition = true;
        Menu_ClearPauseRec_Click();
        core::kAutoRecordPosition.SaveOn(false);
    } else {
        Menu_AutoRECPosition->setChecked(true);
        s.AutoRecordPosition = false;
        core::kAutoRecordPosition.SaveOn(true);
    }
}
