// Numeric conventions of the program: rounding halves to even, 16-bit
// integer ranges, twips, and the seconds-since-midnight clock.
#pragma once

#include <QtGlobal>
#include <cstdint>
#include <optional>

namespace vb {

// Rounds to the nearest whole number; an exact half goes to the even neighbour.
double RoundHalfEven(double v);
// CLng/CInt style conversion: rounds half to even.
qint64 RoundToInt(double v);

// A 16-bit "Integer": std::nullopt when v (after rounding) is outside -32768..32767.
std::optional<int16_t> ToInteger(double v);
// A 32-bit "Long": std::nullopt when out of range.
std::optional<int32_t> ToLong(double v);
// Clamp into the 16-bit range (for counters that must not overflow).
int16_t ClampInteger(qint64 v);

constexpr int TwipsPerPixel = 15;
inline int PixelsToTwips(int px) { return px * TwipsPerPixel; }
// Twips to pixels, rounding half to even as the platform's conversion does.
int TwipsToPixels(double twips);

// Seconds since midnight (local time) with fractions, like the classic Timer.
double SecondsSinceMidnight();

} // namespace vb
