/*
 * Forwards arming to the one registered IdleCountdowns; while none is set, arming does nothing.
 */
#include "core/idlecountdowns.h"

namespace core {

namespace {
IdleCountdowns* g_countdowns = nullptr;
} // namespace

void ArmIdleCountdowns(bool close, bool powerOff)
{
    if (g_countdowns) g_countdowns->arm(close, powerOff);
}

void SetIdleCountdowns(IdleCountdowns* countdowns) { g_countdowns = countdowns; }

} // namespace core
