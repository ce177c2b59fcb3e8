// The timed-shutdown dialog "定时": after a set number of hours and minutes
// the program closes, or the computer powers off. The dialog only arms and
// disarms; the main window's housekeeping tick carries the action out and its
// status line shows the countdown. Its state lives in PlaybackState
// (ShutdownTimerArmed, ShutdownTimerMinutes, ShutdownTimerAction,
// ShutdownTimerStartTick); the dialog keeps none of its own and closes as
// soon as it loses activation.
#pragma once

#include "platform/forms.h"
#include "platform/vbcontrols.h"
#include "platform/vbinputs.h"
#include "platform/vboptions.h"

class CReal_TimeOut : public platform::VbForm {
    Q_OBJECT
public:
    CReal_TimeOut();

    platform::VbFrame* Frame1 = nullptr;           // "选择种类"
    platform::VbOptionButton* Option1 = nullptr;   // close the program
    platform::VbOptionButton* Option2 = nullptr;   // power the computer off
    platform::VbLabel* Label1 = nullptr;           // "输入定时长度："
    platform::VbTextBox* Text1 = nullptr;          // hours
    platform::VbLabel* Label2 = nullptr;           // "小时"
    platform::VbTextBox* Text2 = nullptr;          // minutes
    platform::VbLabel* Label3 = nullptr;           // "分钟"
    platform::VbLabel* Label4 = nullptr;           // "定时状态："
    platform::VbLabel* Label5 = nullptr;           // "未开启" or "正在定时。。。", spoken as shown
    platform::VbCommandButton* Command1 = nullptr; // "开始定时": arm (also Enter)
    platform::VbCommandButton* Command2 = nullptr; // "取消定时": disarm
    platform::VbCommandButton* Command3 = nullptr; // "关闭"
    platform::VbPictureBox* Picture1 = nullptr;    // decoration: the program's icon

    // The longest timer: the length is kept as a 16-bit number of minutes.
    static constexpr int kMaxMinutes = 32767;

    // Arms the timer with the boxes' length: 1 to 32767 minutes, hours
    // rounded to whole numbers (halves to even). A box that is negative or
    // beyond the 16-bit range, or a total of 0 or over the longest timer, is
    // refused: the focus goes to that box (the minutes box for a total), and
    // nothing changes. The state line says "定时长度超出范围！" unless both
    // boxes hold 0, which is refused without a word.
    void Command1_Click();
    // Disarms; the length, the action and the start stay for the next time.
    void Command2_Click();
    void Command3_Click();
    // A box left empty or with a text that is no number gets "0".
    void Text1_LostFocus();
    void Text2_LostFocus();

    // A box's text as a number: blanks trimmed, "." (or the system's
    // decimal sign), an optional sign and exponent. False when it is none.
    static bool ReadNumber(const QString& text, double* value);

protected:
    void Form_Load() override;
    void changeEvent(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void buildControls();
    // Refuses the length: the focus goes to `box`, and the state line tells why.
    void refuse(platform::VbTextBox* box, bool silently);
};

inline CReal_TimeOut& Real_TimeOut() { return platform::LoadForm<CReal_TimeOut>(); }
