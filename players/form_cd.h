// The CD window: a hidden controller that plays the tracks of an audio CD
// through MCI command strings (platform/mci.h) under the alias "cd".
//
// The play routine hands it an item such as D:\Track02.cda: the window opens
// the device of the item's drive, plays the track, and every 500 ms reports
// the position and the track length into the main window. When the disc has
// moved on to another track, or has stopped by itself while the item plays
// (the last audio track played out), the item is over: the window unloads
// itself and the play list goes on (repeat, continuous play). The sound
// comes from the window's own engine, which it installs as the MCI output
// while it is loaded.
//
// No part of the program shows the window; its buttons act when it is shown.
#pragma once

#include "platform/forms.h"

#include <QString>
#include <cstdint>
#include <memory>

namespace platform {
class VbCommandButton;
class VbLabel;
class VbTimer;
}
namespace players {
class CdAudioEngine;
}

// The reply buffer of the CD window's MCI commands (255 characters).
inline QString CdMciReturnBuffer;

class CForm_CD : public platform::VbForm {
    Q_OBJECT
public:
    CForm_CD();
    ~CForm_CD() override;

    platform::VbCommandButton* Command1 = nullptr;  // "<<Track"
    platform::VbCommandButton* Command2 = nullptr;  // "Play"
    platform::VbCommandButton* Command3 = nullptr;  // "Track>>"
    platform::VbCommandButton* Command4 = nullptr;  // "Pause"
    platform::VbCommandButton* Command5 = nullptr;  // "Stop"
    platform::VbCommandButton* Command6 = nullptr;  // "Eject"
    platform::VbCommandButton* Command7 = nullptr;  // "Close"
    platform::VbCommandButton* CD = nullptr;        // reopens the device (captioned with its drive)
    platform::VbLabel* Label1 = nullptr;            // "Available Audio CD Drives"
    platform::VbTimer* Timer1 = nullptr;            // 500 ms report, off until the play routine starts it

    int32_t CdPositionSeconds = 0;  // position inside the track
    int32_t CdTrackSeconds = 0;     // length of the track

    // Previous and next track (wrapping), played or sought by the device's mode.
    void Command1_Click();
    void Command3_Click();
    // Plays the track of CurrentPath from its start; an item of another
    // drive first reopens the device there. The state becomes "播放".
    void Command2_Click();
    // Pauses; the state becomes "暂停".
    void Command4_Click();
    // Stops and goes back to track 1; the state becomes "停止".
    void Command5_Click();
    // Opens the door; closes it when it is open. The state becomes "停止".
    void Command6_Click();
    void Command7_Click();
    void CD_Click();
    // Closes the device and opens it again on the drive of CurrentPath.
    void UpDate_Cds();
    void Timer1_Timer();

    // The drive root the device is open on ("D:\"), "" before it was opened.
    QString OpenDrive() const { return openDrive_; }
    players::CdAudioEngine* audio() const { return audio_.get(); }

protected:
    void Form_Load() override;
    void Form_Unload(int& cancel) override;

private:
    void openDevice();
    // Sends a command with an empty reply buffer of length 0.
    int send(const QString& command);
    // Sends a command and reads the reply into CdMciReturnBuffer.
    QString ask(const QString& command);
    // The item's track text: the two characters that begin the last six of its path.
    static QString trackText();
    void reportState(const QString& state);

    std::unique_ptr<players::CdAudioEngine> audio_;
    QString openDrive_;
};

// The CD window, created (hidden) and loaded on first use.
CForm_CD& Form_CD();
