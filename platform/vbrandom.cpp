#include "platform/vbrandom.h"
#include "platform/vb.h"

#include <cstdint>
#include <cstring>

namespace vb {

namespace {
// The classic 24-bit linear congruential generator and its start value.
constexpr uint32_t kStart = 0x50000;
uint32_t& state()
{
    static uint32_t s = kStart;
    return s;
}
} // namespace

double Rnd()
{
    uint32_t& s = state();
    s = (s * 1140671485u + 12820163u) & 0xFFFFFFu;
    return static_cast<double>(s) / 16777216.0;
}

void Randomize(double seed)
{
    // Mix the bytes of the number into the middle bits of the state.
    uint64_t bits = 0;
    std::memcpy(&bits, &seed, sizeof bits);
    uint32_t hi = static_cast<uint32_t>(bits >> 32);
    hi ^= hi >> 16;
    uint32_t& s = state();
    s = (s & 0xFF0000FFu) | ((hi & 0xFFFFu) << 8);
    s &= 0xFFFFFFu;
}

void Randomize() { Randomize(SecondsSinceMidnight()); }

void ResetRandom() { state() = kStart; }

} // namespace vb
