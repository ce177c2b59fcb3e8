// The sound commands of the play menu's "声音" sub-menu: thin commands over
// the mixer panel, which owns the channel balance and the speakers' mute.
#include "mainwindow/real.h"

#include "platform/vboptions.h"
#include "players/form_spectrum.h"

using namespace platform;

void CReal::buildSoundCommands()
{
    connect(Menu_LeftSound, &VbMenu::Click, this, &CReal::Menu_LeftSound_Click);
    connect(Menu_RightSound, &VbMenu::Click, this, &CReal::Menu_RightSound_Click);
    connect(Menu_DoubleSound, &VbMenu::Click, this, &CReal::Menu_DoubleSound_Click);
    connect(Menu_Mute, &VbMenu::Click, this, &CReal::Menu_Mute_Click);
    connect(Menu_Volu, &VbMenu::Click, this, &CReal::Menu_Volu_Click);
}

void CReal::Menu_LeftSound_Click() { Form_Spectrum().Command2_Click(); }
void CReal::Menu_RightSound_Click() { Form_Spectrum().Command4_Click(); }
void CReal::Menu_DoubleSound_Click() { Form_Spectrum().Command3_Click(); }

void CReal::Menu_Mute_Click()
{
    CForm_Spectrum& mixer = Form_Spectrum();
    // The speakers take the box's state as it is, before the change below.
    mixer.chkVolMute_Click();
    if (!Menu_Mute->Checked()) {
        Menu_Mute->setChecked(true);
        mixer.chkVolMute->setValue(vbChecked);
        Image8->setVisible(false);
        Image9->setVisible(false);
    } else {
        Menu_Mute->setChecked(false);
        mixer.chkVolMute->setValue(vbUnchecked);
        // Sound again: the indicators show the channels in force.
        Image8->setVisible(Menu_LeftSound->Checked() || Menu_DoubleSound->Checked());
        Image9->setVisible(Menu_RightSound->Checked() || Menu_DoubleSound->Checked());
    }
}

void CReal::Menu_Volu_Click() { Form_Spectrum().Show(); }
