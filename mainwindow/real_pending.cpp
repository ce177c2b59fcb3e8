// Procedures of the main window that other parts of the program own. Until
// those parts are in, they stand here so that their callers can be built and
// tested; each says what it must become. None may stay once its owner lands.
#include "mainwindow/real.h"

// PENDING(sound commands): Form_Spectrum().Command2_Click() -- the left
// channel. Until the mixer panel lands only the main window's side is done:
// the check marks and the channel indicators.
void CReal::Menu_LeftSound_Click()
{
    Menu_LeftSound->setChecked(true);
    Menu_RightSound->setChecked(false);
    Menu_DoubleSound->setChecked(false);
    Image8->setVisible(true);
    Image9->setVisible(false);
}

// PENDING(sound commands): Form_Spectrum().Command4_Click() -- the right channel.
void CReal::Menu_RightSound_Click()
{
    Menu_LeftSound->setChecked(false);
    Menu_RightSound->setChecked(true);
    Menu_DoubleSound->setChecked(false);
    Image8->setVisible(false);
    Image9->setVisible(true);
}

// PENDING(sound commands): Form_Spectrum().Command3_Click() -- both channels, balance centred.
void CReal::Menu_DoubleSound_Click()
{
    Menu_LeftSound->setChecked(false);
    Menu_RightSound->setChecked(false);
    Menu_DoubleSound->setChecked(true);
    Image8->setVisible(true);
    Image9->setVisible(true);
}

// PENDING(sound commands): Form_Spectrum().chkVolMute_Click(), then the mute
// itself through Form_Spectrum().chkVolMute. Here only the check mark and,
// when muting, the indicators.
void CReal::Menu_Mute_Click()
{
    if (!Menu_Mute->Checked()) {
        Menu_Mute->setChecked(true);
        Image8->setVisible(false);
        Image9->setVisible(false);
    } else {
        Menu_Mute->setChecked(false);
    }
}
