// The Windows Media Player control of the program (MPlayer1 on the Windows
// Media window): plays a clip with its own engine and shows its pictures in
// itself. Members and events keep the control's classic names, units and
// numbers: volume and balance in hundredths of a decibel, positions in
// seconds, play states 0..6. Events are Qt signals delivered from the event
// loop, in the order the engine reported what they tell.
#pragma once

#include "players/mpvengine.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>

namespace players {

class VideoSurface;

// Dispatch ids of the members.
namespace MediaPlayerDispId {
constexpr int Volume = 19;
constexpr int Balance = 20;
constexpr int ImageSourceWidth = 1001;
constexpr int ImageSourceHeight = 1002;
constexpr int Duration = 1003;
constexpr int FileName = 1026;
constexpr int CurrentPosition = 1027;
constexpr int Rate = 1028;
constexpr int DisplaySize = 1032;
constexpr int ErrorCorrection = 1038;
constexpr int ErrorDescription = 1066;
constexpr int ErrorCode = 1067;
constexpr int PlayState = 1068;
constexpr int BufferingProgress = 1080;
constexpr int Play = 2001;
constexpr int Pause = 2002;
constexpr int Stop = 2003;
constexpr int Open = 2010;
constexpr int GetMediaInfoString = 2016;
constexpr int Next = 2024;
constexpr int Previous = 2025;
constexpr int ShowDialog = 2033;
} // namespace MediaPlayerDispId

// Positions of the events in the control's event list.
namespace MediaPlayerEventId {
constexpr int EndOfStream = 2;
constexpr int MouseUp = 8;
constexpr int DblClick = 10;
constexpr int OpenStateChange = 11;
constexpr int PlayStateChange = 12;
constexpr int Buffering = 14;
constexpr int Error = 15;
constexpr int Warning = 17;
constexpr int NewStream = 18;
constexpr int DisplayModeChange = 21;
constexpr int ReadyStateChange = 22;
} // namespace MediaPlayerEventId

// MPPlayState values.
constexpr int mpStopped = 0;
constexpr int mpPaused = 1;
constexpr int mpPlaying = 2;
constexpr int mpWaiting = 3;
constexpr int mpScanForward = 4;
constexpr int mpScanReverse = 5;
constexpr int mpClosed = 6;

// Open states (MPOpenStateChange).
constexpr int nsClosed = 0;
constexpr int nsLoadingASX = 1;
constexpr int nsLoadingNSC = 2;
constexpr int nsLocating = 3;
constexpr int nsConnecting = 4;
constexpr int nsOpening = 5;
constexpr int nsOpen = 6;

// Ready states (MPReadyStateChange).
constexpr int mpReadyStateUninitialized = 0;
constexpr int mpReadyStateLoading = 1;
constexpr int mpReadyStateInteractive = 3;
constexpr int mpReadyStateComplete = 4;

// MPDisplaySize values.
constexpr int mpDefaultSize = 0;
constexpr int mpHalfSize = 1;
constexpr int mpDoubleSize = 2;
constexpr int mpFullScreen = 3;
constexpr int mpFitToSize = 4;

// MPGetMediaInfoString items.
constexpr int mpShowFilename = 0;
constexpr int mpShowTitle = 1;
constexpr int mpShowAuthor = 2;
constexpr int mpShowCopyright = 3;
constexpr int mpShowDescription = 5;
constexpr int mpClipFilename = 7;
constexpr int mpClipTitle = 8;
constexpr int mpClipAuthor = 9;
constexpr int mpClipCopyright = 10;
constexpr int mpClipDescription = 12;

// MPShowDialog values.
constexpr int mpShowDialogStatistics = 1;
constexpr int mpShowDialogOptions = 2;

// Volume and balance limits (hundredths of a decibel).
constexpr int32_t kMpSilent = -6000;
constexpr int32_t kMpBalanceLeft = -6000;
constexpr int32_t kMpBalanceRight = 6000;

// How long setting MPFileName waits for the clip to open.
constexpr int kMpOpenWaitMs = 3000;

class MediaPlayerControl : public QWidget {
    Q_OBJECT
public:
    explicit MediaPlayerControl(QWidget* parent = nullptr);
    ~MediaPlayerControl() override;

    // ---- properties
    int32_t MPVolume() const { return volume_; }
    void setMPVolume(int32_t v);  // -6000 (and below) silent .. 0 normal
    int32_t MPBalance() const { return balance_; }
    void setMPBalance(int32_t b);  // -6000 left only, 0 both, 6000 right only
    int32_t MPImageSourceWidth() const;
    int32_t MPImageSourceHeight() const;
    double MPDuration() const;  // seconds; 0 while unknown
    // The clip's path; "" until it is open (and after it failed).
    QString MPFileName() const;
    // Opens the clip and starts it; returns once it is open or has failed,
    // waiting at most kMpOpenWaitMs. Events are processed while it waits
    // (the control's own events follow from the event loop afterwards), so
    // the caller checks afterwards that what it works on is still there.
    // "" closes the clip.
    void setMPFileName(const QString& name);
    double MPCurrentPosition() const;      // seconds
    void setMPCurrentPosition(double s);   // seeks
    double MPRate() const;
    void setMPRate(double r);  // 1.0 normal, 2.0 fast
    int32_t MPDisplaySize() const { return displaySize_; }
    void setMPDisplaySize(int32_t s);  // 3 full screen, 4 fit to the control
    QString MPErrorCorrection() const;
    QString MPErrorDescription() const;
    int32_t MPErrorCode() const;
    int32_t MPPlayState() const;
    int32_t MPBufferingProgress() const;

    // ---- methods
    void MPPlay();
    void MPPause();
    void MPStop();
    // Opens and plays a path or address (does not wait).
    void MPOpen(const QString& name);
    QString MPGetMediaInfoString(int32_t item) const;
    void MPNext();
    void MPPrevious();
    void MPShowDialog(int32_t which);

    // The engine, for the control's dialogs and for tests.
    MpvEngine& engine() { return *engine_; }
    // The widget the pictures are shown in (its own window on X11).
    QWidget* PictureWindow() const;

signals:
    void MPEndOfStream(int32_t result);
    void MPMouseUp(int16_t button, int16_t shift, double x, double y);
    void MPDblClick();
    void MPOpenStateChange(int32_t oldState, int32_t newState);
    void MPPlayStateChange(int32_t oldState, int32_t newState);
    void MPBuffering(bool start);
    void MPError();
    void MPWarning(int32_t warningType, int32_t param, const QString& description);
    void MPNewStream();
    void MPDisplayModeChange();
    void MPReadyStateChange(int32_t readyState);
    // The picture's size came after the clip opened without one: a clip
    // whose container does not tell it has it once its first frame is
    // decoded (MPImageSourceWidth and MPImageSourceHeight give it from now on).
    void MPImageSourceSizeKnown();

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void onNote(const EngineNote& n);
    void syncStates(const EngineSnapshot& s);
    static int32_t playStateOf(const EngineSnapshot& s);

    MpvEngine* engine_;
    VideoSurface* surface_;
    int32_t volume_ = 0;
    int32_t balance_ = 0;
    int32_t displaySize_ = mpFitToSize;
    int32_t playState_ = mpClosed;
    int32_t openState_ = nsClosed;
    int32_t readyState_ = mpReadyStateUninitialized;
    bool buffering_ = false;
    QPointer<QWidget> optionsDialog_;
    QPointer<QWidget> statisticsDialog_;
};

} // namespace players
