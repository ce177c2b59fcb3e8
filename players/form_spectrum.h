// The mixer panel: for six mixer lines a slider, a percent label and a Mute
// box, kept in step with the sound server by a 300 ms refresh while Timer1
// runs; the RealPlayer's own volume and mute; three buttons that play both
// channels or only one (LFVolue) and tell the main window's channel menu and
// indicators. The lines are reached only through cVolume.
//
// Sliders show a level L as L / 2 - 10 (L / 2 near the bottom) and a drag
// stores 2 x the slider's value, so a dragged thumb settles 10 steps lower at
// the next refresh. While a thumb is held nothing is refreshed. A line that
// comes or goes while the panel is open (a source added to the sound server)
// gets its slider's range at the next refresh, or when its slider is pressed.
//
// The panel has no title bar: it is moved by dragging its body and hidden by
// its close button; the refresh timer is the opener's to switch on.
#pragma once

#include "core/playpanel.h"
#include "platform/forms.h"
#include "players/cvolume.h"

#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <utility>

class QPaintEvent;

namespace platform {
class VbCheckBox;
class VbCommandButton;
class VbFrame;
class VbLabel;
class VbTimer;
}

namespace players {
class cpvSlider;
}

class CForm_Spectrum : public platform::VbForm {
    Q_OBJECT
public:
    CForm_Spectrum();
    ~CForm_Spectrum() override;

    platform::VbFrame* Frame1 = nullptr;  // the body
    // ---- the six lines and the RealPlayer's row
    players::cpvSlider* sldMain = nullptr;
    players::cpvSlider* sldCD = nullptr;
    players::cpvSlider* sldSyn = nullptr;
    players::cpvSlider* sldWave = nullptr;
    players::cpvSlider* sldMic = nullptr;
    players::cpvSlider* sldLine = nullptr;
    players::cpvSlider* Slider1 = nullptr;  // the RealPlayer's volume, -1..100
    platform::VbLabel* lblMain = nullptr;
    platform::VbLabel* lblCD = nullptr;
    platform::VbLabel* lblSyn = nullptr;
    platform::VbLabel* lblWave = nullptr;
    platform::VbLabel* lblMic = nullptr;
    platform::VbLabel* lblLine = nullptr;
    platform::VbLabel* Label8 = nullptr;  // the RealPlayer's percent
    platform::VbCheckBox* chkVolMute = nullptr;
    platform::VbCheckBox* chkCDMute = nullptr;
    platform::VbCheckBox* chkSynMute = nullptr;
    platform::VbCheckBox* chkWavMute = nullptr;
    platform::VbCheckBox* chkMicMute = nullptr;
    platform::VbCheckBox* chkLinMute = nullptr;
    platform::VbCheckBox* Check1 = nullptr;  // the RealPlayer's mute
    platform::VbLabel* Label1 = nullptr;  // "主音量"
    platform::VbLabel* Label2 = nullptr;  // "CD"
    platform::VbLabel* Label3 = nullptr;  // "合成器"
    platform::VbLabel* Label4 = nullptr;  // "波形"
    platform::VbLabel* Label5 = nullptr;  // "话筒"
    platform::VbLabel* Label6 = nullptr;  // "线路输入"
    platform::VbLabel* Label7 = nullptr;  // "Real音量"
    // ---- buttons
    platform::VbCommandButton* Command1 = nullptr;  // "关闭"
    platform::VbCommandButton* Command2 = nullptr;  // "左声道"
    platform::VbCommandButton* Command3 = nullptr;  // "双声道"
    platform::VbCommandButton* Command4 = nullptr;  // "右声道"
    platform::VbCommandButton* Command5 = nullptr;  // "Real选项"
    platform::VbCommandButton* Command6 = nullptr;  // "统计资料"
    platform::VbLabel* Label9 = nullptr;            // the channel setting in force
    platform::VbTimer* Timer1 = nullptr;            // 300 ms refresh, off at load

    // The mixer, created on first use and released when the panel closes.
    players::cVolume& Volume();
    bool HasVolume() const { return volume_ != nullptr; }

    // Which sliders' thumbs are held: main, CD, synthesizer, wave, microphone,
    // line in, RealPlayer.
    enum DragIndex { kMain, kCD, kSyn, kWave, kMic, kLine, kReal, kDragCount };
    std::array<bool, kDragCount> MixerDragFlag{};

    // The six line sliders' ranges from the mixer.
    void 显示音量();
    // Sliders, percent labels and Mute boxes from the mixer (and the
    // RealPlayer's volume while it is the current player).
    void RefreshMixerView();
    // The RealPlayer's volume into its row; creates the RealPlayer window when absent.
    void Form_Paint();

    void chkVolMute_Click();
    void Command1_Click();
    void Command2_Click();  // left channel only
    void Command3_Click();  // both channels, balance centred
    void Command4_Click();  // right channel only
    void Command5_Click();
    void Command6_Click();
    void Check1_Click();
    void Slider1_ValueChanged();
    void Timer1_Timer();

    // The number format "##0%" of a share (0.5 gives "50%").
    static QString PercentText(double share);

protected:
    void Form_Load() override;
    void Form_QueryUnload(int& cancel, int unloadMode) override;
    void showEvent(QShowEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    struct Row;
    void buildControls();
    void placeControls();
    const Row* rows() const;
    const Row& row(DragIndex d) const;
    // The slider range a line's Min and Max give: (Min, Max).
    std::pair<int32_t, int32_t> rangeOf(const Row& row);
    void setRange(const Row& row);
    // Sets the range again when the line's has changed since; true then.
    bool takeNewRange(const Row& row);
    // The line's level, share and mute into its slider, label and box.
    void showLine(const Row& row);
    void lineSliderChanged(const Row& row);
    void lineMuteClicked(const Row& row);
    // The channel commands: levels for LFVolue, then the panel and the main window.
    void applyChannels(int32_t left, int32_t right, const QString& label, core::PlayPanel::Channels ticked);
    std::unique_ptr<players::cVolume> volume_;
    bool paintQueued_ = false;
};

// The mixer panel, created (hidden) and loaded on first use.
CForm_Spectrum& Form_Spectrum();
