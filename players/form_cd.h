// The CD window: a hidden controller that plays the tracks of an audio CD.
//
// PENDING(CD window): only the shell stands here — the window, its polling
// timer and the public play, pause and stop commands under their names — so
// that the play routine and the main window's commands can reach it. The
// commands do nothing yet: no CD track is played.
#pragma once

#include "platform/forms.h"

namespace platform {
class VbTimer;
}

class CForm_CD : public platform::VbForm {
    Q_OBJECT
public:
    CForm_CD();
    ~CForm_CD() override;

    platform::VbTimer* Timer1 = nullptr;  // 500 ms polling, off at first

    // PENDING(CD window): plays the track of CurrentPath from its start.
    void Command2_Click();
    // PENDING(CD window): pauses.
    void Command4_Click();
    // PENDING(CD window): stops and goes back to track 1; the state becomes "停止".
    void Command5_Click();
};

// The CD window, created (hidden) and loaded on first use.
CForm_CD& Form_CD();
