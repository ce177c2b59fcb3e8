// Processing pending events from inside long work, the way the program's
// loops yield: every pending window message, timer tick and control event
// runs before DoEvents returns.
#pragma once

namespace platform {

// One pass of event processing (also posted deferred calls). Safe to call
// re-entrantly; nested calls simply process what is pending.
void DoEvents();

// Guard for a loop that processes events: while one runs, a second start of
// the same loop (from an event handler) is refused.
//
//   static bool busy = false;
//   ReentryGuard g(busy);
//   if (!g) return;           // already running
class ReentryGuard {
public:
    explicit ReentryGuard(bool& flag) : flag_(flag), owns_(!flag) { if (owns_) flag_ = true; }
    ~ReentryGuard() { if (owns_) flag_ = false; }
    ReentryGuard(const ReentryGuard&) = delete;
    ReentryGuard& operator=(const ReentryGuard&) = delete;
    explicit operator bool() const { return owns_; }
private:
    bool& flag_;
    bool owns_;
};

} // namespace platform
