// Pictures the program writes (skins, frame captures).
#pragma once

#include <QString>

class QImage;

namespace platform {

// Writes a picture atomically, encoded as `format` ("BMP"). The encoding is
// made in memory first: a save file that buffers would lose a write error
// met only when its buffer is flushed at the commit, and put a cut file in place.
bool SaveImageAtomic(const QImage& image, const QString& path, const char* format = "BMP", QString* error = nullptr);

} // namespace platform
