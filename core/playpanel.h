// The main window's play panel as the player windows keep it up to date:
// the position slider HScroll1 and the two time labels, the status light,
// the play-state display and the channel indicators.
#pragma once

#include <QString>

namespace core {

class PlayPanel {
public:
    virtual ~PlayPanel() = default;
    // The position label (Label_CurPosition) and the length label (Label_SongLeng).
    virtual void showPosition(const QString& text) = 0;
    virtual void showLength(const QString& text) = 0;
    // The slider in whole seconds: its end first, then where it stands. A
    // value it already shows seeks nothing.
    virtual void showSeekBar(int lengthSeconds, int positionSeconds) = 0;
    // The status light's colour (&H00BBGGRR).
    virtual void showLight(long bgr) = 0;
    // Redraws the play-state display from CurrentPlayState and ContinuousPlay
    // (the main window's 播放状态判断).
    virtual void showPlayState() = 0;

    // Which channel command the sound menu ticks.
    enum class Channels { Left, Right, Both };
    // The sound menu's tick and the two channel indicators (left sounding, right sounding).
    virtual void showChannels(Channels ticked, bool leftSounds, bool rightSounds) = 0;
};

// The main window's play panel; one that shows nothing until it is handed in.
PlayPanel& Panel();
void SetPlayPanel(PlayPanel* panel);

} // namespace core
