/*
 * Adapts each player window to the Player interface. NoPlayer answers every command with nothing,
 * WindowPlayer ties isLoaded and unload to one form type, and the three final adapters pass each
 * command to their window's buttons, menus or embedded control. PlayerOfKind keeps one static
 * adapter per kind and picks it by comparing the kind text; CurrentPlayer looks the kind up again
 * on every call. Deferred seeks go through whenOpen, which waits for the control's open signal
 * over a one-shot connection and checks that the clip is still the one it saw.
 */
#include "players/currentplayer.h"
#include "core/fileroutines.h"
#include "core/playbackstate.h"
#include "platform/events.h"
#include "platform/exitrequest.h"
#include "platform/tick.h"
#include "platform/vb.h"
#include "players/form_cd.h"
#include "players/form_mmplayer.h"
#include "players/mediaplayercontrol.h"
#include "players/realplayercontrol.h"
#include "players/realvideo.h"

#include <QPointer>
#include <QThread>
#include <climits>
#include <cmath>
#include <memory>

using namespace platform;

namespace players {

namespace {

// Runs `then` at once when the control's clip is open, else once its signal
// `opened` tells (with arguments for which `isOpen` holds) that the clip just
// handed over is; a clip replaced meanwhile by another is passed over.
template <class Control, class... Args, class IsOpen, class Then>
void whenOpen(Control* control, void (Control::*opened)(Args...), IsOpen isOpen, Then then)
{
    // A clip already open runs `then` at once, and no connection is made.
    if (control->engine().isLoaded()) {
        then();
        return;
    }
    // The source at call time is kept so that the eventual open can be matched against it.
    const QString source = control->engine().source();
    // The connection handle sits in a shared_ptr so the lambda can hold it and disconnect itself.
    auto once = std::make_shared<QMetaObject::Connection>();
    *once = QObject::connect(control, opened, control, [control, once, source, isOpen, then](Args... args) {
        // A signal that fails isOpen leaves the connection in place, so the wait goes on.
        if (!isOpen(args...)) return;
        // The wait ends on the first passing signal even when the source has changed; a replaced
        // clip's open then ends it without running `then`.
        QObject::disconnect(*once);
        if (control->engine().source() == source) then();
    });
}

// No player: nothing is there, and every command does nothing. The adapters
// start from it and take over what their window does.
class NoPlayer : public Player {
public:
    // A unit count of 0 makes seeks() false.
    NoPlayer() : Player(0) {}

    bool isLoaded() const override { return false; }
    void unload() override {}
    void play() override {}
    void pause() override {}
    void stop() override {}
    void previous() override {}
    void fullScreen() override {}
    void originalSize() override {}
    void stopForExit() override {}
    double position() override { return 0; }
    void seek(double) override {}
    void seekWhenOpen(double) override {}
    std::optional<double> seekBarLength() override { return std::nullopt; }
    void start() override {}
    std::optional<QString> localFile() override { return std::nullopt; }
    bool openFile(const QString&) override { return false; }
    void setTitle(const QString&) override {}
    bool playsAddresses() const override { return false; }
    void playAddress(const QString&) override {}
    bool hasMixerRow() const override { return false; }
    int16_t volume() override { return 0; }
    void setMuted(bool) override {}
    void showStatistics() override {}

protected:
    // Subclasses pass their own position unit through this constructor.
    explicit NoPlayer(double unitsPerSecond) : Player(unitsPerSecond) {}
};

// The player of one window.
template <class Window>
class WindowPlayer : public NoPlayer {
public:
    // Only asks whether the form exists; never loads it.
    bool isLoaded() const override { return FormLoaded<Window>(); }
    void unload() override { UnloadForm<Window>(); }

protected:
    explicit WindowPlayer(double unitsPerSecond) : NoPlayer(unitsPerSecond) {}
};

// The CD window: its buttons, no positions.
class CdPlayer final : public WindowPlayer<CForm_CD> {
public:
    // The CD adapter has no position unit, so the position calls stay the inherited no-ops.
    CdPlayer() : WindowPlayer(0) {}
    void play() override { Form_CD().Command2_Click(); }
    void pause() override { Form_CD().Command4_Click(); }
    void stop() override { Form_CD().Command5_Click(); }
    void start() override { Form_CD().Command2_Click(); }
};

// The RealPlayer window, in milliseconds.
class RealPlayer final : public WindowPlayer<CRealVideo> {
public:
    RealPlayer() : WindowPlayer(1000) {}

    void play() override { control().RealPlay(); }
    void pause() override { control().RealPause(); }
    void stop() override
    {
        control().RealStop();
        WaitProcessingEvents(0.3);
    }
    void previous() override { control().RealPreviousClip(); }
    void fullScreen() override { RealVideo().Menu_全屏幕_Click(); }
    void originalSize() override { RealVideo().Menu_原始大小_Click(); }
    void stopForExit() override
    {
        // FormIfLoaded is used so that exit does not load the window just to stop it, unlike
        // control(), which goes through RealVideo().
        if (CRealVideo* rv = FormIfLoaded<CRealVideo>()) rv->RealAudio1->RealStop();
        const double start = vb::SecondsSinceMidnight();
        // The absolute difference also ends the wait across midnight: start 86399.8 and now 0.1
        // give a gap of 86399.7, which leaves the loop at once.
        while (std::abs(vb::SecondsSinceMidnight() - start) < 0.5 && !ExitUnattended()) {
            DoEvents();
            // The short sleep keeps the wait from spinning the CPU between event passes.
            QThread::msleep(5);
        }
    }

    double position() override { return control().RealGetPosition(); }
    void seek(double ms) override { control().RealSetPosition(wholeMs(ms)); }
    void seekWhenOpen(double position) override
    {
        RealPlayerControl* ra = &control();
        const int32_t ms = wholeMs(position);
        // Every RealClipOpened signal counts as open, whatever its arguments.
        whenOpen(
            ra, &RealPlayerControl::RealClipOpened, [](const QString&, const QString&) { return true; },
            [ra, ms] { ra->RealSetPosition(ms); });
    }
    // The length is in ms, so 215000 gives 215.0 seconds. A value is always returned, even 0.
    std::optional<double> seekBarLength() override { return control().RealGetLength() / 1000.0; }
    void start() override { control().RealStart(); }

    std::optional<QString> localFile() override
    {
        const QString source = control().RealTitle();
        if (!core::ContainsText(source, QStringLiteral("file://"))) return std::nullopt;
        return source.mid(7);
    }
    bool openFile(const QString& file) override
    {
        control().setRealSource(file);
        // Reports success without checking whether the window is still there.
        return true;
    }
    void setTitle(const QString& title) override { RealVideo().setCaption(title); }

    bool playsAddresses() const override { return true; }
    void playAddress(const QString& address) override
    {
        // The Windows Media window is unloaded before the RealPlayer window is loaded and shown.
        UnloadForm<CForm_MMPlayer>();
        CRealVideo& rv = RealVideo();
        rv.RealAudio1->setRealSource(address);
        rv.RealAudio1->RealBeforePlayFlag(true);
        rv.Show();
        rv.RealAudio1->RealStart();
    }

    bool hasMixerRow() const override { return true; }
    int16_t volume() override { return control().RealGetVolume(); }
    void setMuted(bool on) override { control().RealSetMute(on); }
    void showStatistics() override { control().RealShowStatistics(true); }

private:
    static RealPlayerControl& control() { return *RealVideo().RealAudio1; }
    // Whole milliseconds, halves to the even one, within the 32-bit range.
    static int32_t wholeMs(double ms)
    {
        // Halves go to the even whole number: 2.5 gives 2 and 3.5 gives 4. The bounds below clamp
        // the result before the cast, which would be undefined outside the int32 range.
        const double r = vb::RoundHalfEven(ms);
        if (r >= 2147483647.0) return INT32_MAX;
        if (r <= -2147483648.0) return INT32_MIN;
        return static_cast<int32_t>(r);
    }
};

// The Windows Media window, in seconds.
class MediaPlayer final : public WindowPlayer<CForm_MMPlayer> {
public:
    MediaPlayer() : WindowPlayer(1) {}

    void play() override { control().MPPlay(); }
    void pause() override { control().MPPause(); }
    void stop() override { control().MPStop(); }
    void previous() override { control().MPPrevious(); }
    void fullScreen() override { Form_MMPlayer().Menu_Fullscreen_Click(); }
    void originalSize() override { Form_MMPlayer().Menu_原始大小_Click(); }

    double position() override { return control().MPCurrentPosition(); }
    void seek(double seconds) override { control().setMPCurrentPosition(seconds); }
    void seekWhenOpen(double seconds) override
    {
        MediaPlayerControl* mp = &control();
        whenOpen(
            mp, &MediaPlayerControl::MPOpenStateChange, [](int32_t, int32_t state) { return state == nsOpen; },
            [mp, seconds] { mp->setMPCurrentPosition(seconds); });
    }
    std::optional<double> seekBarLength() override
    {
        const double duration = control().MPDuration();
        // A zero or negative duration means the length is not known yet, so no seek bar.
        if (duration > 0) return duration;
        return std::nullopt;
    }
    void start() override { control().MPPlay(); }

    std::optional<QString> localFile() override { return control().MPFileName(); }
    // Opening a local clip processes events while it waits.
    bool openFile(const QString& file) override
    {
        CForm_MMPlayer& mm = Form_MMPlayer();
        VbForm::Hold hold(mm);
        mm.MPlayer1->setMPFileName(file);
        // The window can be unloaded while the file opens, so its state is checked after the call
        // rather than assumed.
        return !mm.isUnloaded();
    }
    void setTitle(const QString& title) override { Form_MMPlayer().setCaption(title); }

    bool playsAddresses() const override { return true; }
    void playAddress(const QString& address) override
    {
        UnloadForm<CRealVideo>();
        // QPointer becomes null if the form object is destroyed during DoEvents below; both that
        // and isUnloaded are checked before it is used again.
        QPointer<CForm_MMPlayer> mm = &Form_MMPlayer();
        mm->MPlayer1->MPOpen(address);
        DoEvents();
        if (!mm || mm->isUnloaded()) return;
        // The display size is set and the window shown only when it survived the open.
        mm->MPlayer1->setMPDisplaySize(mpFitToSize);
        mm->Show();
    }

private:
    static MediaPlayerControl& control() { return *Form_MMPlayer().MPlayer1; }
};

} // namespace

Player& PlayerOfKind(const QString& kind)
{
    // Function-local statics are built on first use, and every caller shares the one adapter per
    // kind.
    static CdPlayer cd;
    static RealPlayer real;
    static MediaPlayer media;
    static NoPlayer none;
    // Kinds are compared in order; any other text falls through to the do-nothing player.
    if (kind == core::PK_CD) return cd;
    if (kind == core::PK_REAL) return real;
    if (kind == core::PK_WMA) return media;
    return none;
}

// The kind is read on each call, so the result follows changes to CurrentPlayerKind.
Player& CurrentPlayer() { return PlayerOfKind(core::PS().CurrentPlayerKind); }

} // namespace players
