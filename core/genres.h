// Names of the ID3v1 genre numbers 0 to 147.
#pragma once

#include <QString>

namespace core {

constexpr int Id3GenreCount = 148;
// The name of a genre number; "Unknown" outside 0..147.
QString Id3GenreName(int number);

} // namespace core
