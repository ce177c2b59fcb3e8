#include "tools/real_timeout.h"

#include <QEvent>

CReal_TimeOut::CReal_TimeOut()
{
    setObjectName(QStringLiteral("Real_TimeOut"));
    setCaption(QStringLiteral("定时"));
    resize(280, 180);
}

void CReal_TimeOut::Form_Load()
{
    setTopmost(true);
}

void CReal_TimeOut::changeEvent(QEvent* e)
{
    platform::VbForm::changeEvent(e);
    // The dialog closes as soon as it loses activation.
    if (e->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow() && !isUnloaded()) Unload();
}
