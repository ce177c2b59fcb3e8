// A file's size as the program writes it wherever it shows one (the file
// information panel, the file dialog's list).
#pragma once

#include <QString>
#include <QtGlobal>

namespace platform {

// The size in bytes with thousands separators: "1,023 bytes".
QString ByteCountText(qint64 size);

// Below 1024 bytes the same as ByteCountText; from there three figures of
// KB, MB or GB counted in 1024s, without a blank before the unit: "1.00KB",
// "10.0KB", "123KB", "1.35MB", "2.00GB". Numbers take the default locale's
// decimal sign.
QString FileSizeText(qint64 size);

} // namespace platform
