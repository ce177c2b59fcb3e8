// The play routine and the play-list array rebuild: every play request and
// every change of the play list goes through here.
#pragma once

#include <QString>
#include <functional>

namespace core {

// Plays entry CurrentIndex of PlayListArray through the player its kind
// chooses and reports in real.Label5. Web pages and play-list files are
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

// Copies real.List1 into PlayListArray after a change of the play list,
// saving the list first and refreshing the display names last.
void RebuildPlayListArray();

} // namespace core
