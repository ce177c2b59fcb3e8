#include "platform/vbrnd.h"
#include "platform/vb.h"

#include <cstdint>
#include <cstring>

namespace vb {

namespace {
constexpr uint32_t kInitialSeed = 0x50000;
uint32_t& seed()
{
    static uint32_t s = kInitialSeed;
    return s;
}
} // namespace

float Rnd()
{
    // 24-bit linear congruential generator of the classic runtime.
    uint32_t& s = seed();
    s = (s * 0x43FD43FDu + 0xC39EC3u) & 0xFFFFFFu;
    return static_cast<float>(s) / 16777216.0f;
}

void Randomize(double value)
{
    // Mix the bits of the value into the middle of the 24-bit state.
    const float f = static_cast<float>(value);
    uint32_t bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    const uint32_t mixed = ((bits & 0xFFFFu) ^ (bits >> 16)) << 8;
    seed() = (seed() & 0xFFu) | (mixed & 0x00FFFF00u);
}

void Randomize() { Randomize(SecondsSinceMidnight()); }

void ResetRnd() { seed() = kInitialSeed; }

} // namespace vb
