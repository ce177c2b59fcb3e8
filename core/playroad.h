// The play road's entry points: the play routine, which plays entry
// CurrentIndex of PlayListArray through the player its kind chooses, the
// rebuild of PlayListArray that follows every change of the play list, and
// the end of running plays when the user stops.
//
// The routine drives the player windows and the link extractor, so its body
// lives above them, with the main window, which hands it in when it is
// built and takes it back when it unloads (core/handedin.h). The player
// windows and the tools call it here, and so does the main window itself.
#pragma once

#include <QString>
#include <functional>

namespace core {

class PlayRoad {
public:
    virtual ~PlayRoad() = default;
    virtual void playCurrentItem() = 0;
    virtual void cancelPlayRuns() = 0;
    virtual void rebuildPlayList() = 0;
    virtual void playerCouldNotPlay(const QString& source, const QString& why) = 0;
    virtual void playerHasNoSoundDevice() = 0;
};

// Hands the play road in; nullptr takes it back (the entry points then do nothing).
void SetPlayRoad(PlayRoad* road);

// Plays entry CurrentIndex of PlayListArray through the player its kind
// chooses and reports in the status line. Web pages and play-list files are
// first resolved into media links; in continuous mode an entry that cannot
// be played passes on to the next one.
//
// The routine processes events at a few points (the wait after stopping the
// RealPlayer, after a failed entry, while a page is fetched). A run that
// finds a newer run started meanwhile, or playback stopped by the user,
// ends there and leaves everything to the newer one.
void PlayCurrentItem();

// Test seam: when set, PlayCurrentItem calls it instead of playing.
inline std::function<void()> PlayCurrentItemHook;

// Ends every run of PlayCurrentItem that is waiting on events (the user
// stopped playback): such a run stops where it is and starts nothing.
void CancelPlayRuns();

// Copies the play list (real.List1) into PlayListArray after a change of the
// play list, saving the list first and refreshing the display names last.
void RebuildPlayListArray();

// A player window could not play what it was handed after all (it does not
// decode, its stream broke off): `source` is the item, `why` the player's
// reason. As for a missing entry, the status line says which item and why,
// and in continuous mode the next entry plays.
void PlayerCouldNotPlay(const QString& source, const QString& why);

// A player window found no sound device to play on: playback stops there
// (the next entry would find none either) and the status line says so.
void PlayerHasNoSoundDevice();

// The status texts of the two.
QString CouldNotPlayText(const QString& title, const QString& why);
QString NoSoundDeviceText();

} // namespace core
