// The program's exit: the main window's unload runs the one exit routine,
// which saves the play list and the favourites and fades the window out. When
// the desktop session ends with the program running, an entry that starts it
// again at the next log-in is written first.
#include "core/playbackstate.h"
#include "mainwindow/phaseout.h"
#include "mainwindow/real.h"
#include "mainwindow/trayhook.h"
#include "mainwindow/windowbehaviour.h"
#include "platform/desktopintegration.h"
#include "platform/exitrequest.h"
#include "platform/progfolder.h"
#include "platform/registry.h"
#include "platform/settings.h"
#include "platform/vbcontrols.h"
#include "platform/vbdialogs.h"
#include "platform/vbrnd.h"
#include "players/currentplayer.h"
#include "players/form_cd.h"
#include "players/form_mmplayer.h"
#include "players/form_spectrum.h"
#include "players/realvideo.h"
#include "tools/form_option.h"

#include <cstdio>

using namespace platform;

namespace {
// How long the exit waits for another copy to let go of the settings (well
// within the exit's watchdog).
constexpr int kSettingsExitWaitMs = 1000;
} // namespace

void CReal::Form_QueryUnload(int& cancel, int unloadMode)
{
    if (startingUp_) {
        // The exit saves what the start-up loads: it follows once the start-up
        // is through, which the request hurries (a page being fetched lets go).
        cancel = 1;
        if (pendingUnloadMode_ != vbAppWindows) pendingUnloadMode_ = unloadMode;
        RequestExit(ExitUnattended());
        return;
    }
    // A copy another has taken the place of leaves the restart to that one.
    if (unloadMode == vbAppWindows && !PassedOver()) WriteRunOnceRestart();
    // The user is there to be asked: a list that cannot be stored keeps the
    // program open unless the user lets it go anyway.
    const bool byUser = unloadMode == vbFormControlMenu || exitByUser_;
    // An exit asked for during the start-up is under way already (its end
    // comes within seconds whatever the answer): it is not asked about, and
    // what could not be saved is reported as at the session's end.
    if (!byUser || ExitUnattended() || ExitRequested()) return;
    QString failures;
    if (SaveExitLists(&failures)) return;
    const int answer = MsgBox(failures + QStringLiteral("\n\n播放列表或收藏夹没有保存，仍然退出吗？"),
                              vbYesNo + vbExclamation + vbDefaultButton2);
    // The session ending while the question is open takes the box away: the exit goes on.
    if (answer == vbYes || ExitUnattended()) return;
    cancel = 1;
    exitListsSaved_ = false;
}

void CReal::Form_Unload(int& cancel)
{
    (void)cancel;
    // From here the program ends: transfers, waits and boxes still open let go.
    if (startedUp_) RequestExit(ExitUnattended());
    SaveExitState();
    // The window goes now: the floors below find no main window from here on.
    takeBackLinks();
}

bool CReal::SaveExitLists(QString* failures)
{
    exitListsSaved_ = true;
    exitFailures_.clear();
    if (failures) failures->clear();
    // A copy another has taken the place of leaves the lists to that one.
    if (PassedOver()) return true;
    exitSaving_ = true;
    // The play list goes into list 7, whatever list is shown; the next start loads it from there.
    SaveListTo(7);
    Menu_SaveMyFavrate_Click();
    exitSaving_ = false;
    if (failures) *failures = exitFailures_.join(u'\n');
    return exitFailures_.isEmpty();
}

void CReal::ShowSaveFailure(const QString& text)
{
    HoldStatus(text);
    if (exitSaving_) exitFailures_ << text;
}

void CReal::SaveExitState()
{
    // One exit at a time, and one save per exit: a timer that ends the
    // program and the unload that follows do not save twice, and nothing
    // that runs during the waits below starts the exit again.
    if (exitRunning_ || exitSaved_) return;
    exitRunning_ = true;
    Hold hold(*this);
    core::PlaybackState& s = core::PS();
    // Told once, before anything is saved: a copy another has taken the
    // place of saves nothing here, the settings of the windows it closes included.
    PassedOver();

    Menu_DeleteP_Tray();
    UnhookMainWindow();
    // No player hands over to the next item from here on.
    s.ContinuousPlay = false;

    if (s.CurrentPlayState == core::PS_PLAYING || s.CurrentPlayState == core::PS_PAUSED)
        players::CurrentPlayer().stopForExit();

    // Saved already when the user was asked about a failure.
    if (!exitListsSaved_) SaveExitLists(nullptr);
    exitListsSaved_ = false;
    // Setting changes that met another copy's lock are written now, waiting
    // a moment for it; what still cannot be written counts as a failed save.
    exitSaving_ = true;
    FinishSettingsSaves(kSettingsExitWaitMs);
    exitSaving_ = false;
    // The window goes away: what could not be saved is told where it stays
    // readable, and the exit status says so.
    for (const QString& text : std::as_const(exitFailures_))
        std::fprintf(stderr, "quorvella: %s\n", text.toUtf8().constData());
    std::fflush(stderr);
    if (!exitFailures_.isEmpty()) SetExitSaveFailed();
    exitSaved_ = true;
    SetExitSaved();

    Form_Spectrum().Command3_Click();
    StopSearch = true;
    for (VbTimer* t : {Timer1, Timer2, Timer3, Timer4, Timer5, Timer6}) t->setEnabled(false);

    UnloadForm<CRealVideo>();
    UnloadForm<CForm_MMPlayer>();
    UnloadForm<CForm_Option>();
    UnloadForm<CForm_CD>();

    vb::Randomize();
    const int shape = static_cast<int>(2 * vb::Rnd());
    PhaseOutForm(this, shape);
    exitRunning_ = false;
}

void CReal::WriteRunOnceRestart()
{
    const QString exe = ExecutablePath();
    Registry& reg = Registry::instance();
    if (reg.createKey(HKEY_CURRENT_USER, RunOnceKey))
        reg.setValue(HKEY_CURRENT_USER, RunOnceKey, ProgramTitle(), RegValue::String(exe));
    WriteAutostartEntry(RunOnceEntryFile, exe);
}

void CReal::RemoveRunOnceRestart()
{
    Registry::instance().deleteValue(HKEY_CURRENT_USER, RunOnceKey, ProgramTitle());
    RemoveAutostartEntry(RunOnceEntryFile);
}
