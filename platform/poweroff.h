// Powering the computer off for real: systemd-logind's PowerOff on the
// system bus, and when logind cannot be reached or does not accept the call,
// `systemctl poweroff`. The program goes through platform::PowerOff
// (effects.h), which records instead of acting under QUORVELLA_TEST=1.
#pragma once

namespace platform {

// Asks the system to power off. Normal: logind `PowerOff(false)`, else
// `systemctl poweroff`, which both honour the inhibitor locks of other
// programs. Forced: the same, with `systemctl poweroff -i`, which ignores
// them (never `--force`: the system's services still stop in order).
//
// True only when logind accepted the call or systemctl exited with 0 within
// 10 s; a refusal, a missing bus or service, a missing systemctl or a time-out
// gives false. Blocks the calling thread for at most 10 s per step.
//
// Under QUORVELLA_TEST=1 it asks only stand-ins: unless DBUS_SYSTEM_BUS_ADDRESS
// is set and the systemctl first on PATH lies outside the system's own
// folders, it asks nothing and returns false.
bool SystemPowerOff(bool force);

} // namespace platform
