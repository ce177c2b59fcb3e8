/*
 * Rounds and narrows doubles the way the program's numbers expect. Every conversion goes through
 * RoundHalfEven. After that, the result either saturates to the 64-bit range, yields nothing
 * outside the 16- or 32-bit range, or is clamped.
 */
#include "platform/vb.h"

#include <QTime>
#include <cmath>
#include <limits>

namespace vb {

double RoundHalfEven(double v)
{
    if (!std::isfinite(v)) return v;
    const double f = std::floor(v);
    const double diff = v - f;
    if (diff > 0.5) return f + 1.0;
    if (diff < 0.5) return f;
    // For an exact half: 2.5 has floor 2, which is even, so the result is 2. 3.5 has floor 3,
    // which is odd, so it is 4. -2.5 has floor -3; fmod gives -1, not 0, so the result is -2.
    return std::fmod(f, 2.0) == 0.0 ? f : f + 1.0;
}

qint64 RoundToInt(double v)
{
    const double r = RoundHalfEven(v);
    if (!std::isfinite(r)) return 0;
    if (r >= 9.2e18) return std::numeric_limits<qint64>::max();
    if (r <= -9.2e18) return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(r);
}

std::optional<int16_t> ToInteger(double v)
{
    const double r = RoundHalfEven(v);
    if (!std::isfinite(r) || r < -32768.0 || r > 32767.0) return std::nullopt;
    return static_cast<int16_t>(r);
}

std::optional<int32_t> ToLong(double v)
{
    const double r = RoundHalfEven(v);
    if (!std::isfinite(r) || r < -2147483648.0 || r > 2147483647.0) return std::nullopt;
    return static_cast<int32_t>(r);
}

int16_t ClampInteger(qint64 v)
{
    if (v < -32768) return -32768;
    if (v > 32767) return 32767;
    return static_cast<int16_t>(v);
}

int TwipsToPixels(double twips)
{
    return static_cast<int>(RoundToInt(twips / TwipsPerPixel));
}

double SecondsSinceMidnight()
{
    const QTime t = QTime::currentTime();
    return t.msecsSinceStartOfDay() / 1000.0;
}

} // namespace vb
