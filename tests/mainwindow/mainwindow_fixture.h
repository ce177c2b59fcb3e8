// The main window with its soft buttons: the control library is registered
// in the test's own class store before the window is first made, so the
// buttons are the library's controls, created by ProgID as in the program.
#pragma once

#include "tests/support/testenv.h"
#include "tests/support/userinput.h"

#include "core/playbackstate.h"
#include "mainwindow/real.h"
#include "softbtn/comhost.h"
#include "softbtn/softbtnsite.h"

#include <QApplication>
#include <gtest/gtest.h>

inline CReal& RealWithSoftButtons()
{
    static const bool registered = vhost::EnsureSoftBtnRegistered();
    (void)registered;
    return real();
}

class MainWindowWithSoftButtons : public ::testing::Test {
protected:
    CReal& r = RealWithSoftButtons();

    void SetUp() override
    {
        testenv::FreshHome();
        core::ResetPlaybackState();
        core::PS().CurrentPlayState = core::PS_STOPPED;
        r.setWindowStateVb(0);
        r.Label5->setCaption(QString());
    }
    // Puts the window in a panel state the way the program does.
    void panels(bool right, bool lower)
    {
        core::PS().RightPanelShown = right;
        core::PS().LowerPanelShown = lower;
        r.ResizeRealForm();
        QApplication::processEvents();
    }
    // A real click on a soft button: the pointer comes onto the control's own
    // window, presses and releases.
    static void click(vhost::SoftBtnSite* site)
    {
        QWidget* control = site->findChild<QWidget*>();
        ASSERT_NE(control, nullptr) << site->objectName().toStdString() << ": no control";
        testenv::Hover(control);
        testenv::Click(control);
    }
    static void hoverSoft(vhost::SoftBtnSite* site)
    {
        if (QWidget* control = site->findChild<QWidget*>()) testenv::Hover(control);
    }
};
