/*
 * Writes a byte count as display text: counts below 1024, negatives included, in full with group
 * separators, larger ones scaled by 1024 to KB, MB or GB with the decimals chosen so about three
 * figures show.
 */
#include "platform/filesizetext.h"

#include <QLocale>

namespace platform {

QString ByteCountText(qint64 size)
{
    // Byte counts carry thousands separators, the scaled numbers do not.
    QLocale grouped;
    grouped.setNumberOptions(QLocale::DefaultNumberOptions);
    return grouped.toString(size) + QStringLiteral(" bytes");
}

QString FileSizeText(qint64 size)
{
    if (size < 1024) return ByteCountText(size);
    QLocale loc;
    loc.setNumberOptions(QLocale::OmitGroupSeparator);
    // The whole kilobytes pick the unit and decimals: 1536 bytes give k 1, so "1.50KB"; 10485760
    // give k 10240, so "10.0MB"; 2147483648 reach the last line as "2.00GB".
    const qint64 k = size / 1024;
    const double kb = static_cast<double>(size) / 1024.0;
    const double mb = static_cast<double>(size) / 1048576.0;
    if (k < 10) return loc.toString(kb, 'f', 2) + QStringLiteral("KB");
    if (k < 100) return loc.toString(kb, 'f', 1) + QStringLiteral("KB");
    if (k < 1000) return loc.toString(kb, 'f', 0) + QStringLiteral("KB");
    if (k < 10000) return loc.toString(mb, 'f', 2) + QStringLiteral("MB");
    if (k < 100000) return loc.toString(mb, 'f', 1) + QStringLiteral("MB");
    if (k < 1000000) return loc.toString(mb, 'f', 0) + QStringLiteral("MB");
    return loc.toString(mb / 1024.0, 'f', 2) + QStringLiteral("GB");
}

} // namespace platform
