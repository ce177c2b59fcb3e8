// The program's clocks: the tick count, a monotonic 64-bit millisecond clock
// of the process, and the system tick, which also runs while the computer
// is suspended.
#pragma once

#include <cstdint>

namespace platform {

// Milliseconds since an arbitrary fixed point (process start); never goes back.
int64_t TickCount();

// Milliseconds since the computer started, the time it spent suspended
// included (CLOCK_BOOTTIME). Timed actions are measured on it: a laptop that
// sleeps through the set time acts at the first look after waking, instead
// of adding the sleep to the wait.
int64_t SystemTickCount();

// Minutes from `systemTick` (a SystemTickCount value) until now, with
// fractions. Taken from the difference of the two ticks, so that a time
// exactly on a half minute stays exact.
double MinutesSinceSystemTick(int64_t systemTick);

// Tests only (QUORVELLA_TEST=1; otherwise nothing happens): moves
// SystemTickCount forward by `ms`, as if that much time had passed.
void AdvanceSystemTickCount(int64_t ms);

// Waits about `seconds`, processing pending events meanwhile. Returns early
// when `stop` becomes true (when given) or the program is asked to end.
void WaitProcessingEvents(double seconds, const bool* stop = nullptr);

} // namespace platform
