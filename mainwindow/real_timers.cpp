// The main window's background duties: the housekeeping tick (Timer1), the
// auto-hide watcher at the top screen edge (Timer2), and the two idle
// countdowns that close the program (Timer3) or power the computer off
// (Timer4) once playback has stopped. The timed action that the timed-shutdown
// dialog arms is carried out by the housekeeping tick.
#include "core/playbackstate.h"
#include "core/settingkeys.h"
#include "mainwindow/real.h"
#include "mainwindow/windowbehaviour.h"
#include "platform/effects.h"
#include "platform/events.h"
#include "platform/exitrequest.h"
#include "platform/tick.h"
#include "players/realplayercontrol.h"
#include "players/realvideo.h"

#include <QCursor>
#include <QFrame>
#include <cstdio>
#include <unistd.h>

using namespace platform;

namespace {

constexpr int16_t kIdleCloseTicks = 4;
constexpr int16_t kIdleShutdownTicks = 6;

bool idle()
{
    const core::PlaybackState& s = core::PS();
    return s.CurrentPlayState == core::PS_STOPPED && !s.CdPlayerActive;
}

} // namespace

void CReal::buildTimerHandlers()
{
    connect(Timer1, &VbTimer::Timer, this, &CReal::Timer1_Timer);
    connect(Timer2, &VbTimer::Timer, this, &CReal::Timer2_Timer);
    connect(Timer3, &VbTimer::Timer, this, &CReal::Timer3_Timer);
    connect(Timer4, &VbTimer::Timer, this, &CReal::Timer4_Timer);
    connect(Timer6, &VbTimer::Timer, this, &CReal::Timer6_Timer);
    if (TestMode()) {
        bool ok = false;
        const int scale = qEnvironmentVariableIntValue("QUORVELLA_TIMER_SCALE", &ok);
        if (ok && scale > 1)
            for (VbTimer* t : {Timer1, Timer2, Timer3, Timer4, Timer6}) t->setInterval(std::max(1, t->Interval() / scale));
    }

    // The status line: its text centred in a label as wide as the text.
    Label5->setTextFormat(Qt::PlainText);
    Label5->setAlignment(Qt::AlignCenter);
    connect(Label5, &VbLabel::CaptionChanged, this, &CReal::SizeStatusLabel);
    SizeStatusLabel();
}

// ---------------------------------------------------------------- housekeeping

void CReal::Timer1_Timer()
{
    // A tick that comes while the last one still waits for events does nothing.
    ReentryGuard running(housekeepingRunning_);
    if (!running) return;
    Hold hold(*this);
    core::PlaybackState& s = core::PS();
    // Another copy has taken this one's place while it was stopped: it
    // closes, as that copy asked, before it records anything.
    KeepAnswering();
    if (isUnloaded()) return;
    if (PassedOver()) {
        RequestExit(true);
        Unload(vbAppTaskManager);
        return;
    }

    播放状态判断();
    Timer6->setEnabled(true);
    DoEvents();
    if (isUnloaded()) return;

    if (!s.AutoRecordPosition) Menu_PauseRec_Click();
    DoEvents();
    if (isUnloaded()) return;

    if (s.ShutdownTimerArmed) {
        Timer3->setEnabled(false);
        Timer4->setEnabled(false);
        if (MinutesSinceSystemTick(s.ShutdownTimerStartTick) >= s.ShutdownTimerMinutes) {
            runTimedAction();
            return;
        }
    } else {
        armIdleCountdowns();
        if (isUnloaded()) return;
    }

    applyAutoHideOption();
    DoEvents();
}

void CReal::runTimedAction()
{
    core::PlaybackState& s = core::PS();
    if (!s.ShutdownTimerAction) {
        // Close the program.
        s.ContinuousPlay = false;
        if (s.CurrentPlayState == core::PS_PLAYING || s.CurrentPlayState == core::PS_PAUSED) {
            RealVideo().RealAudio1->RealStop();
            WaitProcessingEvents(0.3);
            if (isUnloaded()) return;
        }
        Unload();
        return;
    }
    // Power the computer off: normally, and forced when that is refused.
    Timer1->setEnabled(false);
    Timer6->setEnabled(false);
    SaveExitState();
    if (!PowerOff(false)) {
        ShowStatus(QStringLiteral("正在强制关机......"));
        PowerOff(true);
    } else {
        ShowStatus(QStringLiteral("正在关机......"));
    }
    Unload();
}

void CReal::armIdleCountdowns()
{
    core::PlaybackState& s = core::PS();
    if (idle()) {
        // With both options on, the power-off wins, as the options dialog shows
        // them; arming both would restart the power-off countdown at every tick.
        if (core::kIdleClose.IsOn() && !core::kIdlePowerOff.IsOn() && !Timer3->Enabled()) {
            Timer3->setEnabled(true);
            Timer4->setEnabled(false);
            s.IdleCloseMinutes = 0;
        }
    } else {
        Timer3->setEnabled(false);
    }
    DoEvents();
    if (isUnloaded()) return;
    if (idle()) {
        if (core::kIdlePowerOff.IsOn() && !Timer4->Enabled()) {
            Timer4->setEnabled(true);
            Timer3->setEnabled(false);
            s.IdleShutdownMinutes = 0;
        }
    } else {
        Timer4->setEnabled(false);
    }
}

void CReal::setIdleCountdowns(bool close, bool powerOff)
{
    if (powerOff) {
        Timer4->setEnabled(true);
        Timer3->setEnabled(false);
    } else {
        Timer4->setEnabled(false);
    }
    if (close) {
        Timer3->setEnabled(true);
        Timer4->setEnabled(false);
    } else {
        Timer3->setEnabled(false);
    }
}

void CReal::applyAutoHideOption()
{
    // Only a stored yes or no changes anything: a key never written leaves
    // auto-hide as it is.
    const QString hide = core::kAutoHide.Stored();
    const bool on = hide == core::kAutoHide.TextOf(true);
    if (!on && hide != core::kAutoHide.TextOf(false)) return;
    Menu_DisableHide->setChecked(on);
    Timer2->setEnabled(on);
}

// ---------------------------------------------------------------- idle countdowns

void CReal::Timer3_Timer()
{
    core::PlaybackState& s = core::PS();
    if (s.IdleCloseMinutes < kIdleCloseTicks) ++s.IdleCloseMinutes;
    ShowStatus(QStringLiteral("离关闭程序还有: ") + QString::number(kIdleCloseTicks - s.IdleCloseMinutes) +
                   QStringLiteral(" 分钟!"),
               core::StatusLine::Tone::Close);
    if (s.IdleCloseMinutes < kIdleCloseTicks) return;
    Timer3->setEnabled(false);
    // The logout's unload, but nobody is at the screen to be asked about a
    // list that cannot be stored: that goes to standard error and the exit status.
    Unload();
}

void CReal::Timer4_Timer()
{
    core::PlaybackState& s = core::PS();
    if (s.IdleShutdownMinutes < kIdleShutdownTicks) ++s.IdleShutdownMinutes;
    ShowStatus(QStringLiteral("离关机还有:") + QString::number(kIdleShutdownTicks - s.IdleShutdownMinutes) +
                   QStringLiteral(" 分钟!") + QStringLiteral("不想关机:播放音乐,重新设置或关闭程序"),
               core::StatusLine::Tone::PowerOff);
    if (s.IdleShutdownMinutes < kIdleShutdownTicks) return;

    Timer4->setEnabled(false);
    Timer1->setEnabled(false);
    Timer6->setEnabled(false);
    SaveExitState();
    // Refused: one forced request stands for every other way of shutting down.
    if (!PowerOff(false)) PowerOff(true);
    else ShowStatus(QStringLiteral("正在关机..."));

    // The program ends here, without its unload: the exit routine has run.
    if (EndProcessHook) {
        EndProcessHook();
        return;
    }
    ReleaseSingleInstance();
    std::fflush(nullptr);
    ::_exit(ExitStatus());
}

// ---------------------------------------------------------------- auto-hide

void CReal::Timer2_Timer()
{
    // The slides process events between their steps; a tick meanwhile waits for the next.
    if (SlideRunning()) return;
    Hold hold(*this);
    core::PlaybackState& s = core::PS();
    const QPoint c = QCursor::pos();
    const QRect g = frameGeometry();
    s.CursorPos = {c.x(), c.y()};
    s.MainWindowRect = {g.x(), g.y(), g.x() + g.width(), g.y() + g.height()};
    // The tests below go by the place measured now, before any slide.
    const core::Rect32 rect = s.MainWindowRect;

    if (!s.AutoHideVisible && c.y() < 5) {
        SlideMainWindowIn();
        if (isUnloaded()) return;
    }
    // On the window, or in the band of 30 pixels just above it.
    if (c.y() > rect.top - 30 && rect.left < c.x() && c.x() < rect.right && c.y() < rect.bottom) return;
    if (core::PS().AutoHideVisible) SlideMainWindowOut();
}
