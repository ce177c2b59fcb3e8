// The CD-drive chooser: a small topmost window without a title bar that
// lists the CD-ROM drives by letter and opens and closes their doors through
// MCI command strings. The main window's disc menu shows it; the play routine
// loads it hidden at the end of a play list to open the door of the drive the
// last item came from.
//
// Loading never complains about a missing drive: the user hears of it
// ("没有光盘驱动器！") only when opening the chooser from the menu or pressing
// 全部打开 or 全部关闭, never from the hidden load at the end of a list.
#pragma once

#include "platform/forms.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace platform {
class VbCommandButton;
class VbFileListBox;
class VbLabel;
class VbListBox;
class VbPictureBox;
}

// Door commands of the module modMultCDdrives: "Open L: Alias DriveL Type
// CDAudio", then "Set DriveL Door Open" or "... Door Closed".
void OpenCdDoor(const QString& letter);
void CloseCdDoor(const QString& letter);
// The letters of the CD-ROM drives in drive order; no value when there is none.
std::optional<QStringList> CDLETTERS();

class CfrmMultCDdrives : public platform::VbForm {
    Q_OBJECT
public:
    CfrmMultCDdrives();
    ~CfrmMultCDdrives() override;

    static inline const QString NoDriveText = QStringLiteral("没有光盘驱动器！");

    platform::VbPictureBox* Picture1 = nullptr;     // drag area
    platform::VbLabel* Label1 = nullptr;            // "光驱"
    platform::VbListBox* List1 = nullptr;           // one entry per CD drive letter
    platform::VbCommandButton* cmdOpen = nullptr;   // "打开光驱"
    platform::VbCommandButton* cmdClose = nullptr;  // "关闭光驱"
    platform::VbCommandButton* Command1 = nullptr;  // "全部打开"
    platform::VbCommandButton* Command2 = nullptr;  // "全部关闭"
    platform::VbCommandButton* Command3 = nullptr;  // "取消"
    platform::VbFileListBox* File1 = nullptr;       // reads each drive once its door closed (hidden)
    QString SelectedDriveLetter;                    // the letter last chosen in List1

    void List1_Click();
    void cmdOpen_Click();
    void cmdClose_Click();
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Picture1_MouseDown(int button);

protected:
    void Form_Load() override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
};

// The chooser, created (hidden) and loaded on first use.
CfrmMultCDdrives& frmMultCDdrives();
