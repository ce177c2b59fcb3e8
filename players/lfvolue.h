// LFVolue: the volume of the two channels of this process's sound, set
// apart from each other. The mixer panel's channel buttons use it (left,
// both, right); the exit puts both channels back.
//
// A channel level runs 0..12 (12 = full). Each becomes a 16-bit channel
// value, level x 65535 / 12 rounded (halves to even): 12 gives 65535, 6 gives
// 32768. The first level is the low word, the left channel; the second the
// high word, the right channel. The values go onto every playback stream of
// the process, now and later (platform/soundserver.h), on the server's scale
// (65535 = 100 %).
#pragma once

#include <cstdint>

namespace LFVolue {

// Result codes of SetChannelVolume.
constexpr int32_t kNoError = 0;
constexpr int32_t kBadDevice = 2;  // a device other than the one output (0) or the mapper (-1)
constexpr int32_t kNoDriver = 6;   // no sound server

constexpr int32_t kWaveMapper = -1;

// Sets the two channels; 0, or kNoDriver without a sound server (the values
// are still kept for a server that comes later). A level outside 0..12 makes
// a channel value outside 0..65535, which UnsignedToInteger refuses with its
// message: that channel gets 0 and the call still goes out.
int32_t SetChannelVolume(int32_t first, int32_t second, int32_t device);

// 0..65535 as the same 16 bits, signed; outside that range a message box
// "Error in conversion from Unsigned to nSigned Integer" and 0.
int16_t UnsignedToInteger(int32_t value);
// The 16 bits of a signed value as an unsigned number.
int32_t IntegerToUnsigned(int16_t value);

// The last two channel values sent (low word left, high word right).
uint32_t LastPackedVolume();

} // namespace LFVolue
