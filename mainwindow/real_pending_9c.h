// Calls of the exit into windows that other parts of the program provide:
// the mixer panel. Until it lands the call stands here with an empty body,
// saying what it must become (real_pending_9c.cpp).
#pragma once

namespace pending {

// The mixer panel's both-channels button: the channel balance back to the middle.
void Form_Spectrum_Command3_Click();

} // namespace pending
