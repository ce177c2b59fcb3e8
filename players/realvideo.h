// The RealPlayer window `RealVideo`: the window around the RealPlayer control
// RealAudio1. The play routine hands it the item (RealSource, RealStart);
// from then on the window only reacts to its control: it shows itself for
// clips with a picture and hides for sound, sizes itself to the clip, offers
// its popup menu over the picture, reports position and state to the main
// window, and at the end of an item asks the play routine for the same or
// the next one.
//
// One instance for the process, created hidden on first use and topmost.
#pragma once

#include "platform/forms.h"

#include <QSize>
#include <QString>
#include <cstdint>

namespace players { class RealPlayerControl; }
namespace platform {
class VbCommonDialog;
class VbMenu;
class VbMsghook;
class VbPictureBox;
class VbStatusBar;
}

class CRealVideo : public platform::VbForm {
    Q_OBJECT
public:
    CRealVideo();
    ~CRealVideo() override;

    // Height of the status bar (twips) and what the window adds around the
    // picture (twips) in the size commands.
    static constexpr int StatusBarHeight = 300;
    static constexpr int FrameWidth = 120;
    static constexpr int FrameHeight = 650;
    // What the window's width and height hold besides the control (and the
    // status bar): its frame and title bar, which the window's sizes count.
    static constexpr int ControlMarginWidth = 120;
    static constexpr int ControlMarginHeight = 390;

    // ---- controls
    players::RealPlayerControl* RealAudio1 = nullptr;
    // Panels: 1 clip text, 2 picture size, 3 clip label, 4 position.
    platform::VbStatusBar* StatusBar1 = nullptr;
    // Watches the picture window's mouse messages (see 捕捉窗口菜单).
    platform::VbMsghook* Msghook1 = nullptr;
    platform::VbCommonDialog* CD1 = nullptr;   // Save dialog of the frame capture
    platform::VbPictureBox* Picture1 = nullptr; // the capture canvas (hidden)

    // ---- the popup menu "Real控制" (only ever shown as a popup)
    platform::VbMenu* Menu_Real控制 = nullptr;
    platform::VbMenu* Menu_屏幕大小 = nullptr;
    platform::VbMenu* menu_原始大小 = nullptr;
    platform::VbMenu* menu_两倍大小 = nullptr;
    platform::VbMenu* Menu_最大化 = nullptr;
    platform::VbMenu* Menu_全屏幕 = nullptr;
    platform::VbMenu* Menu_维持图像原始大小 = nullptr;  // keep aspect
    platform::VbMenu* menu重放一遍 = nullptr;
    platform::VbMenu* Menu_播放 = nullptr;
    platform::VbMenu* Menu_停止 = nullptr;
    platform::VbMenu* Menu_上一首 = nullptr;
    platform::VbMenu* Menu_下一首 = nullptr;
    platform::VbMenu* menu_快进 = nullptr;
    platform::VbMenu* menu_kj5秒 = nullptr;
    platform::VbMenu* menu_kj10秒 = nullptr;
    platform::VbMenu* menu_kj30秒 = nullptr;
    platform::VbMenu* menu_kj1分钟 = nullptr;
    platform::VbMenu* menu_kj5分钟 = nullptr;
    platform::VbMenu* menu_kj10分钟 = nullptr;
    platform::VbMenu* Menu_快退 = nullptr;
    platform::VbMenu* menu_kt5秒 = nullptr;
    platform::VbMenu* menu_kt10秒 = nullptr;
    platform::VbMenu* menu_kt30秒 = nullptr;
    platform::VbMenu* menu_kt1分钟 = nullptr;
    platform::VbMenu* menu_kt5分钟 = nullptr;
    platform::VbMenu* menu_kt10分钟 = nullptr;
    platform::VbMenu* Menu_音量 = nullptr;
    platform::VbMenu* Menu_抓图 = nullptr;
    platform::VbMenu* menu选项 = nullptr;
    platform::VbMenu* Menu_关于 = nullptr;
    platform::VbMenu* Menu_退出程序 = nullptr;

    // ---- public procedures
    // Hooks the control's picture window: right button, left button and
    // double-click (and system commands) reach Msghook1_Message first.
    void 捕捉窗口菜单();
    // Full screen; the main window becomes topmost and its auto-hide timer runs.
    void Menu_全屏幕_Click();
    // The clip's own size (leaving full screen and the maximised state).
    void Menu_原始大小_Click();
    // The control's preferences dialog.
    void menu选项_Click();

    // ---- the other menu commands
    void menu_两倍大小_Click();
    void Menu_最大化_Click();
    void Menu_维持图像原始大小_Click();
    void menu重放一遍_Click();
    void Menu_播放_Click();
    void Menu_停止_Click();
    void Menu_上一首_Click();
    void Menu_下一首_Click();
    // Forward / backward steps (ms); a step past either end does nothing.
    void StepForward(int32_t stepMs);
    void StepBackward(int32_t stepMs);
    void Menu_音量_Click();
    void Menu_抓图_Click();
    // Saves what the control shows as a bitmap file at `path` (through the
    // capture canvas Picture1): the control's own rendered frame where the
    // engine renders in software, else the screen at the control's place.
    // The file is replaced only when the whole bitmap was written; false
    // when nothing was written.
    bool CaptureScreenRect(const QString& path);
    void Menu_关于_Click();
    void Menu_退出程序_Click();

    bool KeepAspect() const;

    // ---- events of the control and the hook
    void RealAudio1_RealConnecting(const QString& address, const QString& target);
    void RealAudio1_RealClipOpened(const QString& clipName, const QString& url);
    void RealAudio1_RealPositionChange(int32_t positionMs, int32_t lengthMs);
    void RealAudio1_RealPlayStateChange(int32_t state);
    void RealAudio1_RealStateChange(int32_t oldState, int32_t newState);
    void RealAudio1_RealErrorMessage(int32_t severity, int32_t rmaCode, int32_t userCode, const QString& userString,
                                     const QString& moreInfoUrl, const QString& errorString);
    void RealAudio1_RealContacting(const QString& host);
    void RealAudio1_RealPreSeek(int32_t oldTimeMs, int32_t newTimeMs);
    void RealAudio1_RealPostSeek(int32_t oldTimeMs, int32_t newTimeMs);
    void RealAudio1_RealPresentationOpened();
    void RealAudio1_RealPresentationClosed();
    void RealAudio1_RealBuffering(int32_t percent);
    void RealAudio1_RealClipSizeKnown(int32_t width, int32_t height);
    void Msghook1_Message(int msg, qintptr wParam, qintptr lParam);

    // The play states of the two state events.
    static QString PlayStateText(int32_t state);   // RealPlayStateChange
    static QString StateChangeText(int32_t state); // RealStateChange (5 is paused)

protected:
    void Form_Load() override;
    void Form_Unload(int& cancel) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void Form_Resize();
    void buildMenu();
    // Caption, then the caption into the main window's status line.
    void status(const QString& text);
    void setLight(long bgr);
    // Leaves full screen and the maximised state (first steps of the size commands).
    void toNormalSize();
    // Width and height (twips) set by a size command, in one step.
    void setSizeByCommand(int widthTw, int heightTw);
    // The clip the control reported an error for has stopped: the play
    // routine hears why it could not be played.
    void clipFailed();
    // The clip has a picture to show (a size, and not a MIDI file).
    bool clipHasPicture() const;
    // A clip with a picture: its panels, and the window sized to it.
    void showPicture();
    // The position and length (ms) in the status bar and the main window's readout and seek bar.
    void showReadout(int32_t positionMs, int32_t lengthMs);

    QSize sizedByCommand_;    // the size the last size command gave (pixels)
    bool shownOnce_ = false;  // the window has been on the screen (its place is worth keeping)
    bool clipFailed_ = false; // the control reported that its clip cannot be played
};

// The RealPlayer window, created (hidden) and loaded on first use.
inline CRealVideo& RealVideo() { return platform::LoadForm<CRealVideo>(); }
