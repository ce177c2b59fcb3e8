// The CD-drive chooser: lists the CD-ROM drives by letter and opens their doors.
//
// PENDING(CD-drive chooser): only the shell stands here — the drive list and
// the door button under their names — so that the play routine's end of the
// list can choose the drive of the last item. Opening a door does nothing yet.
#pragma once

#include "platform/forms.h"

#include <QString>

namespace platform {
class VbCommandButton;
class VbListBox;
}

class CfrmMultCDdrives : public platform::VbForm {
    Q_OBJECT
public:
    CfrmMultCDdrives();
    ~CfrmMultCDdrives() override;

    platform::VbListBox* List1 = nullptr;          // one entry per CD drive letter
    platform::VbCommandButton* cmdOpen = nullptr;  // "打开光驱"
    QString SelectedDriveLetter;                   // the letter last chosen in List1

    void List1_Click();
    // PENDING(CD-drive chooser): opens the door of SelectedDriveLetter.
    void cmdOpen_Click();

protected:
    void Form_Load() override;
};

// The chooser, created (hidden) and loaded on first use.
CfrmMultCDdrives& frmMultCDdrives();
