// PENDING(CD-drive chooser): the shell of the chooser; see frmmultcddrives.h.
#include "players/frmmultcddrives.h"
#include "core/fileroutines.h"
#include "core/playbackstate.h"
#include "platform/vbcontrols.h"
#include "platform/vbinputs.h"

#include <QVBoxLayout>

using namespace platform;

CfrmMultCDdrives& frmMultCDdrives() { return LoadForm<CfrmMultCDdrives>(); }

CfrmMultCDdrives::CfrmMultCDdrives()
{
    setObjectName(QStringLiteral("frmMultCDdrives"));
    setWindowFlag(Qt::FramelessWindowHint, true);
    List1 = new VbListBox(QStringLiteral("List1"), this);
    cmdOpen = new VbCommandButton(QStringLiteral("cmdOpen"), QStringLiteral("打开光驱"), this);
    auto* v = new QVBoxLayout(this);
    v->addWidget(List1, 1);
    v->addWidget(cmdOpen);
    resize(160, 180);
    connect(List1, &VbListBox::Click, this, &CfrmMultCDdrives::List1_Click);
    connect(cmdOpen, &VbCommandButton::Click, this, &CfrmMultCDdrives::cmdOpen_Click);
}

CfrmMultCDdrives::~CfrmMultCDdrives() = default;

void CfrmMultCDdrives::Form_Load()
{
    core::ListCdDrives();
    setTopmost(true);
    for (const QString& root : core::PS().CdDriveRoots)
        if (!root.isEmpty()) List1->AddItem(root.left(1));
}

void CfrmMultCDdrives::List1_Click()
{
    SelectedDriveLetter = List1->List(List1->ListIndex());
    cmdOpen->setCaption(QStringLiteral("打开光驱 ") + SelectedDriveLetter);
}

void CfrmMultCDdrives::cmdOpen_Click() {}
