// The MCI command strings of CD audio: an interpreter for the commands the
// program sends to play audio CDs and to open and close CD doors.
//
//   open D:\ type cdaudio alias cd wait shareable
//   set cd time format tmsf          play cd from 3      pause cd wait
//   stop cd wait                     seek cd to 1 wait
//   status cd media present | position | track 2 length | current track
//                | number of tracks | mode | length
//   set cd door open | closed        close cd            close all
//
// Words are matched without regard to letter case and may be separated by
// any number of blanks; "wait" and "notify" are accepted and change nothing
// (every command is done when it returns). Replies have the classic forms:
// "03:00:02:40" (track:minutes:seconds:frames) or "00:02:40" (minutes:
// seconds:frames) for positions, "00:04:00" for lengths, "true"/"false",
// "playing", "paused", "stopped", "open", "not ready". A failing command
// returns an MCI error number and an empty reply.
//
// An alias names a drive letter of the drive table (platform/drives.h);
// nothing is held open between commands: every command reads the disc's
// table of contents again. What a drive plays, where it stands and whether
// it is paused is kept per drive letter; the sound itself comes from the
// CdAudioOutput that the CD window installs.
#pragma once

#include <QString>

namespace platform {

// MCI error numbers (0 is success).
constexpr int MCIERR_UNRECOGNIZED_KEYWORD = 259;
constexpr int MCIERR_UNRECOGNIZED_COMMAND = 261;
constexpr int MCIERR_HARDWARE = 262;
constexpr int MCIERR_INVALID_DEVICE_NAME = 263;
constexpr int MCIERR_CANNOT_LOAD_DRIVER = 266;
constexpr int MCIERR_MISSING_COMMAND_STRING = 267;
constexpr int MCIERR_BAD_INTEGER = 270;
constexpr int MCIERR_MISSING_PARAMETER = 273;
constexpr int MCIERR_DEVICE_NOT_READY = 276;
constexpr int MCIERR_OUTOFRANGE = 282;
constexpr int MCIERR_DUPLICATE_ALIAS = 289;
constexpr int MCIERR_BAD_TIME_FORMAT = 293;

// What makes a disc heard. Times are disc times in seconds (frame / 75 from
// the start of the program area).
class CdAudioOutput {
public:
    virtual ~CdAudioOutput() = default;
    // Plays the disc opened from `source` (a device or a sheet) from the
    // start of track `track`, or from `fromSeconds` when that is not
    // negative, and stops by itself at `toSeconds`. False when it cannot.
    virtual bool startDisc(const QString& source, int track, double fromSeconds, double toSeconds) = 0;
    virtual void pauseDisc() = 0;
    // Goes on after pauseDisc; false when there is nothing to go on with.
    virtual bool resumeDisc() = 0;
    // Stops and lets go of the disc.
    virtual void stopDisc() = 0;
    // Where playback is (disc time).
    virtual double discSeconds() const = 0;
    // Playback reached its stop point, or broke off: nothing is heard any more.
    virtual bool discFinished() const = 0;
};

// Installs the output (nullptr removes it; a drive it was playing counts as
// stopped from then on).
void SetCdAudioOutput(CdAudioOutput* output);
CdAudioOutput* CdAudioOutputInUse();

// Runs one command string. The reply (when reply is given) holds at most
// replyLength - 1 characters, as a buffer of replyLength would; it is empty
// for commands without an answer and after an error. Returns 0 or an MCI
// error number.
int mciSendString(const QString& command, QString* reply = nullptr, int replyLength = 0);

// Forgets every alias and what every drive was doing (tests).
void ResetMci();

} // namespace platform
