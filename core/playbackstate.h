// The one shared record of the program's playback and window state. Every
// window reads and writes its fields directly; there are no accessors and no
// notifications: a writer assigns, and whoever needs the value reads it later.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

namespace core {

// Which player window plays an item.
inline const QString PK_REAL = QStringLiteral("Real播放器");
inline const QString PK_WMA = QStringLiteral("WMA播放器");
inline const QString PK_CD = QStringLiteral("CD播放器");
inline const QString PK_UNKNOWN = QStringLiteral("未知播放器");

// What the active player is doing.
inline const QString PS_PLAYING = QStringLiteral("播放");
inline const QString PS_PAUSED = QStringLiteral("暂停");
inline const QString PS_STOPPED = QStringLiteral("停止");

struct Rect32 { int32_t left = 0, top = 0, right = 0, bottom = 0; };
struct Point32 { int32_t x = 0, y = 0; };

struct PlaybackState {
    Rect32 MainWindowRect;
    Point32 CursorPos;
    Point32 MixerCursorPos;
    bool RightPanelShown = false;
    bool LowerPanelShown = false;
    bool ShutdownTimerArmed = false;
    int32_t ShutdownTimerMinutes = 0;
    bool ShutdownTimerAction = false;
    int64_t ShutdownTimerStartTick = 0;
    int32_t ItemCount = 0;
    int32_t CurrentIndex = 0;
    bool ContinuousPlay = false;
    bool RepeatCurrentItem = false;
    int16_t IdleCloseMinutes = 0;
    int16_t IdleShutdownMinutes = 0;
    bool SegmentRepeatOn = false;
    float SegmentBegin = 0;
    float SegmentEnd = 0;
    bool AutoRecordPosition = false;
    bool CdPlayerActive = false;
    QString CurrentPlayState;
    QString CurrentPlayerKind;
    QString CurrentExtension;
    QString CurrentProtocol;
    bool CurrentIsRemote = false;
    bool AutoHideVisible = false;
    // Index range 0 .. ItemCount + 1; entries 0 and ItemCount + 1 are empty.
    QStringList PlayListArray;
    // Roots of the CD-ROM drives ("D:\" ...), followed by one empty entry.
    QStringList CdDriveRoots;
    QString CurrentPath;
    bool MainFormLoaded = false;

    // Entry i of PlayListArray; "" outside its range.
    QString PlayListEntry(int64_t i) const
    {
        return (i >= 0 && i < PlayListArray.size()) ? PlayListArray[static_cast<qsizetype>(i)] : QString();
    }
};

// The process's one PlaybackState.
PlaybackState& PS();

// Back to the zeroed state of process start (for tests).
void ResetPlaybackState();

} // namespace core
