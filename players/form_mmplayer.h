// The Windows Media window: plays every item of the Windows Media kind
// (MPEG, AVI, WAV, MIDI and Windows Media files, mms and mmst streams) in its
// control MPlayer1 and reports back to the main window: the position every
// 500 ms, the play state after every change, a status text for every event
// of the control, and at the end of an item the next step of the play list.
//
// The window shows itself only for clips with a picture (video extensions
// and streams); for sound it stays loaded and hidden.
#pragma once

#include "platform/forms.h"

#include <QString>
#include <cstdint>

class QKeyEvent;
class QResizeEvent;

namespace platform {
class VbCommonDialog;
class VbMenu;
class VbPictureBox;
class VbTimer;
}
namespace players {
class MediaPlayerControl;
}

class CForm_MMPlayer : public platform::VbForm {
    Q_OBJECT
public:
    CForm_MMPlayer();
    ~CForm_MMPlayer() override;

    // Extensions of clips that have a picture (searched as text, letter case ignored).
    static const QString VideoExtensions;

    players::MediaPlayerControl* MPlayer1 = nullptr;
    platform::VbTimer* Timer1 = nullptr;  // the 500 ms report, on from load

    // ---- the popup menu (shown by the right button over the picture)
    platform::VbMenu* popmenu1 = nullptr;
    platform::VbMenu* Menu_Back = nullptr;         // "恢复窗口"
    platform::VbMenu* Menu_Fullscreen = nullptr;   // "全屏幕"
    platform::VbMenu* Menu_最大化窗口 = nullptr;
    platform::VbMenu* Menu_原始大小 = nullptr;
    platform::VbMenu* popbar1 = nullptr;
    platform::VbMenu* Menu_sound = nullptr;        // "声音"
    platform::VbMenu* menu_Left = nullptr;         // "左声道"
    platform::VbMenu* Menu_Right = nullptr;        // "右声道"
    platform::VbMenu* Menu_Double = nullptr;       // "双声道"
    platform::VbMenu* Menu_NoSound = nullptr;      // "静音" (ticked = silent)
    platform::VbMenu* Menu_Volum = nullptr;        // "音量"
    platform::VbMenu* popbar2 = nullptr;
    platform::VbMenu* menu_上一首 = nullptr;
    platform::VbMenu* Menu_下一首 = nullptr;
    platform::VbMenu* popbar3 = nullptr;
    platform::VbMenu* menu播放暂停 = nullptr;      // "播放/暂停"
    platform::VbMenu* Menu_从头播放这一首 = nullptr;  // "重放一遍"
    platform::VbMenu* Menu_快速播放 = nullptr;     // ticked = fast
    platform::VbMenu* menu重试 = nullptr;          // "重试"
    platform::VbMenu* popbar4 = nullptr;
    platform::VbMenu* Menu_保持图像比例 = nullptr;  // ticked = keep the clip's aspect ratio
    platform::VbMenu* Menu_截取图片 = nullptr;
    platform::VbMenu* Menu_CutVCDFilm = nullptr;   // "截取电影片段"
    platform::VbMenu* menu选项 = nullptr;          // "选项"

    // ---- commands (the first three are also the main window's)
    void Menu_Fullscreen_Click();
    void Menu_原始大小_Click();
    void menu选项_Click();
    void Menu_Back_Click();
    void Menu_最大化窗口_Click();
    void menu_Left_Click();
    void Menu_Right_Click();
    void Menu_Double_Click();
    void Menu_NoSound_Click();
    void Menu_Volum_Click();
    void menu_上一首_Click();
    void Menu_下一首_Click();
    void menu播放暂停_Click();
    void Menu_从头播放这一首_Click();
    void Menu_快速播放_Click();
    void menu重试_Click();
    void Menu_保持图像比例_Click();
    void Menu_截取图片_Click();
    void Menu_CutVCDFilm_Click();

    // ---- frame capture (form_mmplayer_capture.cpp)
    platform::VbPictureBox* Picture1 = nullptr;  // the capture canvas (hidden), made on first use
    platform::VbCommonDialog* CD1 = nullptr;     // the capture's Save dialog, made on first use
    // Saves what the control shows as a bitmap file at path (its own frame
    // where the engine renders in software, else the screen at the control's
    // place). The file is replaced only once the whole bitmap is written;
    // false when nothing was written.
    bool CapScr2(const QString& path);

    // ---- the timer and the control's events
    void Timer1_Timer();
    void MPlayer1_Buffering(bool start);
    void MPlayer1_EndOfStream(int32_t result);
    void MPlayer1_Error();
    void MPlayer1_NewStream();
    void MPlayer1_OpenStateChange(int32_t oldState, int32_t newState);
    void MPlayer1_PlayStateChange(int32_t oldState, int32_t newState);
    void MPlayer1_Warning(int32_t warningType, int32_t param, const QString& description);
    void MPlayer1_ReadyStateChange(int32_t readyState);
    void MPlayer1_DisplayModeChange();
    void MPlayer1_DblClick();
    void MPlayer1_MouseUp(int16_t button, int16_t shift, double x, double y);
    void MPlayer1_ImageSourceSizeKnown();

    // The main window back to its own topmost and auto-hide settings.
    void RestoreMainWindow();
    // Stores the display size and the window state.
    void SaveSizes();

    // Texts of the control's states in the status texts.
    static QString OpenStateText(int32_t state);
    static QString PlayStateText(int32_t state);
    // The PlayState of a control play state: 0 and 6 "停止", 2 and 3 "播放", else "暂停".
    static QString PlayStateOf(int32_t mpState);

protected:
    void Form_Load() override;
    void Form_Unload(int& cancel) override;
    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void buildMenu();
    // The control fills the window, whose height follows the picture's
    // aspect when that is kept.
    void Form_Resize();
    void showStatus(const QString& text);
    QString clipTitle() const;
    bool inResize_ = false;
    // Repeat or the next item, once per clip: at its end of stream, or when
    // the tick finds it ended without one.
    void endRule();
    bool endActed_ = false;
    // The position and length labels and the seek bar, as the tick shows them.
    void showReadout(double duration, int32_t state, double position);
    // The clip the control reported an error for has closed: the play
    // routine hears why it could not be played.
    void clipFailed();
    bool clipFailed_ = false;  // the control reported that its clip cannot be played
};

// The Windows Media window, created (hidden) and loaded on first use.
CForm_MMPlayer& Form_MMPlayer();
