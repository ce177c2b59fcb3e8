// Routines of other parts of the program that the channel play needs before
// those parts are in place. Their definitions in real_pending_9a.cpp go
// away when the owning parts land.
#pragma once

#include <QString>

namespace core {

// The character shift of stored stream addresses: every character code raised by 2.
QString ShiftChars(const QString& text);

} // namespace core
