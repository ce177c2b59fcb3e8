/*
 * Maps a run-time error number to its description text, which ErrObject::Raise uses when it is
 * given no description of its own.
 */
#include "platform/vberror.h"

namespace vb {

QString ErrorDescription(int number)
{
    // A plain switch over the numbers it knows. Any other number, including 0 and negative ones,
    // falls through to the default text, so the result is never empty.
    switch (number) {
    case 5: return QStringLiteral("Invalid procedure call or argument");
    case 6: return QStringLiteral("Overflow");
    case 7: return QStringLiteral("Out of memory");
    case 9: return QStringLiteral("Subscript out of range");
    case 13: return QStringLiteral("Type mismatch");
    case 52: return QStringLiteral("Bad file name or number");
    case 53: return QStringLiteral("File not found");
    case 57: return QStringLiteral("Device I/O error");
    case 59: return QStringLiteral("Bad record length");
    case 61: return QStringLiteral("Disk full");
    case 62: return QStringLiteral("Input past end of file");
    case 68: return QStringLiteral("Device unavailable");
    case 70: return QStringLiteral("Permission denied");
    case 71: return QStringLiteral("Disk not ready");
    case 75: return QStringLiteral("Path/File access error");
    case 76: return QStringLiteral("Path not found");
    case 91: return QStringLiteral("Object variable or With block variable not set");
    case 380: return QStringLiteral("Invalid property value");
    case 481: return QStringLiteral("Invalid picture");
    case 35600: return QStringLiteral("Index out of bounds");
    case 35601: return QStringLiteral("Element not found");
    case 35602: return QStringLiteral("Key is not unique in collection");
    case 35603: return QStringLiteral("Invalid key");
    default: return QStringLiteral("Application-defined or object-defined error");
    }
}

} // namespace vb
