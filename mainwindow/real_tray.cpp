// The tray icon and the small window commands of the main window: showing
// the player panel, switching auto-hide, editing the tip file, and opening
// the timed-shutdown and options dialogs.
#include "core/settingkeys.h"
#include "mainwindow/real.h"
#include "mainwindow/trayhook.h"
#include "mainwindow/windowbehaviour.h"
#include "platform/effects.h"
#include "platform/progfolder.h"
#include "platform/settings.h"
#include "tools/form_option.h"
#include "tools/real_timeout.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>

using namespace platform;

void CReal::connectTrayCommands()
{
    connect(Menu_ShowPanel, &VbMenu::Click, this, &CReal::Menu_ShowPanel_Click);
    connect(Menu_EditTipOfDay, &VbMenu::Click, this, &CReal::Menu_EditTipOfDay_Click);
    connect(Menu_DisableHide, &VbMenu::Click, this, &CReal::Menu_DisableHide_Click);
    connect(Menu3_Option, &VbMenu::Click, this, &CReal::Menu3_Option_Click);
    connect(Menu_SetTime, &VbMenu::Click, this, &CReal::Menu_SetTime_Click);
    connect(Menu5_About, &VbMenu::Click, this, &CReal::Menu5_About_Click);
}

// ---------------------------------------------------------------- tray icon

void CReal::Menu_CreateP_Tray()
{
    if (TrayIconAdded) return;
    TrayIconData = NOTIFYICONDATA{};
    TrayIconData.cbSize = 88;
    TrayIconData.hWnd = this;
    TrayIconData.uID = 1;
    TrayIconData.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    TrayIconData.uCallbackMessage = TrayCallbackMessage;
    TrayIconData.hIcon = windowIcon();
    TrayIconData.szTip = ProgramTitle();
    // Without a tray host the icon waits for one; the program carries on.
    Shell_NotifyIcon(NIM_ADD, TrayIconData);
    TrayIconAdded = true;
}

void CReal::Menu_DeleteP_Tray()
{
    if (!TrayIconAdded) return;
    TrayIconData.hWnd = this;
    TrayIconData.uID = 1;
    Shell_NotifyIcon(NIM_DELETE, TrayIconData);
    TrayIconAdded = false;
}

// ---------------------------------------------------------------- window commands

void CReal::SetFocus()
{
    if (WindowState() == 1) setWindowStateVb(0);
    if (!isVisible()) show();
    raise();
    activateWindow();
}

void CReal::Menu_ShowPanel_Click()
{
    QPointer<CReal> self(this);
    setWindowStateVb(0);
    SlideMainWindowIn();
    if (self) SetFocus();
}

void CReal::Menu_DisableHide_Click()
{
    const bool on = !Menu_DisableHide->Checked();
    core::kAutoHide.SaveOn(on);
    Menu_DisableHide->setChecked(on);
    Timer2->setEnabled(on);
}

void CReal::Menu_EditTipOfDay_Click()
{
    const QString path = ProgramFile(QStringLiteral("TipOfDay.TXT"));
    // Create the file only when nothing by that name is there: an existing
    // file is never emptied.
    if (!QFileInfo::exists(path)) {
        QFile f(path);
        if (f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) f.close();
    }
    if (QFileInfo(path).isFile()) ShellOpen(path);
}

void CReal::Menu_SetTime_Click()
{
    Real_TimeOut().Show();
}

CForm_Option& CReal::OptionsDialog()
{
    CForm_Option& dlg = Form_Option();
    connect(&dlg, &CForm_Option::IdleCountdownsChosen, this, &CReal::setIdleCountdowns, Qt::UniqueConnection);
    return dlg;
}

void CReal::Menu3_Option_Click()
{
    CForm_Option& dlg = OptionsDialog();
    dlg.SSTab1->setTab(1);
    dlg.Show();
}

void CReal::Menu5_About_Click()
{
    CForm_Option& dlg = OptionsDialog();
    dlg.SSTab1->setTab(2);
    dlg.Show();
}

// ---------------------------------------------------------------- hot key

HotKeyKind CReal::SetWindowHotKey(int hotKey)
{
    QPointer<CReal> self(this);
    return platform::SetWindowHotKey(this, hotKey, [self] {
        if (self && !self->isUnloaded()) self->Menu_ShowPanel_Click();
    });
}
