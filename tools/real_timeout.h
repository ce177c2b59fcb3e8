// The timed-shutdown dialog "定时": after a set time the program closes or
// the computer shuts down.
//
// PENDING(timed-shutdown dialog): only the bare window stands here (caption,
// topmost, closes when it loses activation). Still to come: the option
// buttons Option1/Option2 in Frame1, the hours and minutes boxes Text1/Text2
// with their labels, the state label Label5 filled from PlaybackState at
// load, and Command1 (arm), Command2 (disarm) and Command3 (close).
#pragma once

#include "platform/forms.h"

class CReal_TimeOut : public platform::VbForm {
    Q_OBJECT
public:
    CReal_TimeOut();

protected:
    void Form_Load() override;
    void changeEvent(QEvent* e) override;
};

inline CReal_TimeOut& Real_TimeOut() { return platform::LoadForm<CReal_TimeOut>(); }
