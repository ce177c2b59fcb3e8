// The small topmost message window: callers put the message into Label1 and
// show it (some modally). It stays until its close button.
#pragma once

#include "platform/forms.h"
#include "platform/vbcontrols.h"
#include "platform/vbinputs.h"

class CMsgBoxForm : public platform::VbForm {
    Q_OBJECT
public:
    CMsgBoxForm();
    QLabel* Picture1 = nullptr;
    platform::VbLabel* Label2 = nullptr;  // title line "信息"
    platform::VbLabel* Label1 = nullptr;  // the message
    platform::VbCommandButton* Command1 = nullptr;

protected:
    void Form_Load() override;
};

inline CMsgBoxForm& MsgBoxForm() { return platform::LoadForm<CMsgBoxForm>(); }
