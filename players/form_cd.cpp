// PENDING(CD window): the shell of the CD window; see form_cd.h.
#include "players/form_cd.h"
#include "core/playbackstate.h"
#include "platform/vbcontrols.h"

using namespace platform;

CForm_CD& Form_CD() { return LoadForm<CForm_CD>(); }

CForm_CD::CForm_CD()
{
    setObjectName(QStringLiteral("Form_CD"));
    setCaption(QStringLiteral("Form_CD"));
    Timer1 = new VbTimer(QStringLiteral("Timer1"), 500, this);
}

CForm_CD::~CForm_CD() = default;

void CForm_CD::Command2_Click() {}

void CForm_CD::Command4_Click() {}

void CForm_CD::Command5_Click() { core::PS().CurrentPlayState = core::PS_STOPPED; }
