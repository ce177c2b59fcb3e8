// The program's tick count: a monotonic 64-bit millisecond clock.
#pragma once

#include <cstdint>

namespace platform {

// Milliseconds since an arbitrary fixed point (process start); never goes back.
int64_t TickCount();

// Waits about `seconds`, processing pending events meanwhile. Returns early
// when `stop` becomes true (when given) or the program is asked to end.
void WaitProcessingEvents(double seconds, const bool* stop = nullptr);

} // namespace platform
