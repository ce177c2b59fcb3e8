/*
 * Turns two channel levels into 16-bit values, keeps them packed for LastPackedVolume, and sends
 * them to the sound server as the wave balance.
 */
#include "players/lfvolue.h"

#include "core/errorbox.h"
#include "platform/soundserver.h"
#include "platform/vb.h"
#include "platform/vbdialogs.h"

namespace LFVolue {

namespace {
// All bits set until the first SetChannelVolume call.
uint32_t lastPacked = 0xFFFFFFFFu;
} // namespace

int16_t UnsignedToInteger(int32_t value)
{
    if (value < 0 || value > 65535) {
        core::ShowError(QStringLiteral("Error in conversion from Unsigned to nSigned Integer"));
        return 0;
    }
    // For example, 40000 becomes 40000 - 65536 = -25536, which has the same 16 bits.
    return static_cast<int16_t>(value > 32767 ? value - 65536 : value);
}

int32_t IntegerToUnsigned(int16_t value) { return value < 0 ? int32_t(value) + 65536 : int32_t(value); }

int32_t SetChannelVolume(int32_t first, int32_t second, int32_t device)
{
    auto channel = [](int32_t level) {
        // Level 3 gives 3 x 65535 / 12 = 16383.75, which rounds to 16384.
        const double v = vb::RoundHalfEven(double(level) * 65535.0 / 12.0);
        const int32_t value = v < -2147483648.0 || v > 2147483647.0 ? -1 : int32_t(v);
        return uint16_t(UnsignedToInteger(value));
    };
    const uint16_t left = channel(first);
    const uint16_t right = channel(second);
    lastPacked = uint32_t(left) | (uint32_t(right) << 16);
    // The values are packed before the device is checked, so a refused device still changes
    // LastPackedVolume.
    if (device != kWaveMapper && device != 0) return kBadDevice;
    using namespace platform;
    const bool sent = SoundServer::Instance().SetWaveBalance(LevelToSoundVolume(left), LevelToSoundVolume(right));
    return sent ? kNoError : kNoDriver;
}

uint32_t LastPackedVolume() { return lastPacked; }

} // namespace LFVolue
