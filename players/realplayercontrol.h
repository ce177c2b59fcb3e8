// The RealPlayer control of the program (RealAudio1 on the RealPlayer
// window): plays a clip with its own engine and shows its pictures in
// itself. Members and events keep the control's classic names, units and
// numbers: positions and lengths in milliseconds, volume 0..100, play states
// 0..5. Events are Qt signals delivered from the event loop, in the order the
// engine reported what they tell.
#pragma once

#include "players/mpvengine.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>

namespace players {

class VideoSurface;

// Dispatch ids of the members.
namespace RealDispId {
constexpr int Source = 102;
constexpr int Play = 201;
constexpr int Stop = 202;
constexpr int ShowPreferences = 210;
constexpr int Title = 214;
constexpr int GetVolume = 226;
constexpr int SetVolume = 227;
constexpr int SetMute = 229;
constexpr int Start = 257;
constexpr int Pause = 258;
constexpr int GetPosition = 259;
constexpr int GetPlayState = 260;
constexpr int GetLength = 261;
constexpr int ClipText = 262;
constexpr int ClipLabel = 264;
constexpr int GetClipWidth = 265;
constexpr int GetClipHeight = 266;
constexpr int SetPosition = 269;
constexpr int ShowStatistics = 283;
constexpr int LeaveFullScreen = 289;
constexpr int IsFullScreen = 292;
constexpr int EnterFullScreen = 293;
constexpr int BeforePlayFlag = 297;
constexpr int PreviousClip = 342;
} // namespace RealDispId

// Positions of the events in the control's event list.
namespace RealEventId {
constexpr int Connecting = 1;
constexpr int ClipOpened = 2;
constexpr int PositionChange = 5;
constexpr int PlayStateChange = 11;
constexpr int ErrorMessage = 12;
constexpr int Contacting = 14;
constexpr int PreSeek = 15;
constexpr int PostSeek = 16;
constexpr int PresentationOpened = 17;
constexpr int PresentationClosed = 18;
constexpr int Buffering = 28;
constexpr int StateChange = 29;
} // namespace RealEventId

// RealGetPlayState values.
constexpr int rpStopped = 0;
constexpr int rpContacting = 1;
constexpr int rpBuffering = 2;
constexpr int rpPlaying = 3;
constexpr int rpPaused = 4;
constexpr int rpSeeking = 5;

// Severities of RealErrorMessage.
constexpr int32_t rpSeverityError = 3;
constexpr int32_t rpSeverityWarning = 4;

class RealPlayerControl : public QWidget {
    Q_OBJECT
public:
    explicit RealPlayerControl(QWidget* parent = nullptr);
    ~RealPlayerControl() override;

    // ---- members
    // The clip RealStart plays next; "" closes the current clip (and frees
    // its file).
    void setRealSource(const QString& source);
    QString RealSource() const { return source_; }
    // Plays the source just set; without a new source, resumes a paused or
    // stopped clip and restarts an ended one.
    void RealStart();
    // True: the next RealStart waits for the network cache before playing.
    void RealBeforePlayFlag(bool on);
    void RealPlay();
    void RealPause();
    // Stops: pauses at the start; the clip, its title and length stay.
    void RealStop();
    int32_t RealGetPlayState() const;
    int32_t RealGetPosition() const;  // ms
    int32_t RealGetLength() const;    // ms
    void RealSetPosition(int32_t ms);
    // The clip's location: "file://" and the path for a local file.
    QString RealTitle() const;
    QString RealClipText() const;
    QString RealClipLabel() const;
    int32_t RealGetClipWidth() const;
    int32_t RealGetClipHeight() const;
    bool RealIsFullScreen() const;
    void RealEnterFullScreen();
    void RealLeaveFullScreen();
    int16_t RealGetVolume() const;
    void RealSetVolume(int16_t v);
    void RealSetMute(bool on);
    void RealShowPreferences();
    void RealShowStatistics(bool show);
    void RealPreviousClip();

    MpvEngine& engine() { return *engine_; }
    // The widget the pictures are shown in (its own window on X11).
    QWidget* PictureWindow() const;

signals:
    void RealConnecting(const QString& address, const QString& target);
    void RealClipOpened(const QString& clipName, const QString& url);
    void RealPositionChange(int32_t positionMs, int32_t lengthMs);
    void RealPlayStateChange(int32_t state);
    void RealErrorMessage(int32_t severity, int32_t rmaCode, int32_t userCode, const QString& userString,
                          const QString& moreInfoUrl, const QString& errorString);
    void RealContacting(const QString& host);
    void RealPreSeek(int32_t oldTimeMs, int32_t newTimeMs);
    void RealPostSeek(int32_t oldTimeMs, int32_t newTimeMs);
    void RealPresentationOpened();
    void RealPresentationClosed();
    void RealBuffering(int32_t percent);
    void RealStateChange(int32_t oldState, int32_t newState);
    // The picture's size came after RealClipOpened, which found none: a clip
    // whose container does not tell it has it once its first frame is
    // decoded (RealGetClipWidth and RealGetClipHeight give it from now on).
    void RealClipSizeKnown(int32_t width, int32_t height);

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void onNote(const EngineNote& n);
    void syncState(const EngineSnapshot& s);
    static int32_t stateOf(const EngineSnapshot& s);
    static int32_t ms(double seconds);

    MpvEngine* engine_;
    VideoSurface* surface_;
    QString source_;
    bool sourcePending_ = false;
    bool beforePlay_ = false;
    int32_t state_ = rpStopped;
    int16_t volume_ = 100;
    QPointer<QWidget> preferencesDialog_;
    QPointer<QWidget> statisticsDialog_;
};

} // namespace players
