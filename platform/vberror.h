// Run-time errors as the program reports them: a number and the classic
// description of that number. Where a window shows a caught error, the text
// is the number in decimal followed directly by the description.
#pragma once

#include <QString>

namespace vb {

constexpr int errBadRecordLength = 59;
constexpr int errPermissionDenied = 70;
constexpr int errPathFileAccess = 75;
constexpr int errPathNotFound = 76;
constexpr int errInvalidPicture = 481;
constexpr int errIndexOutOfBounds = 35600;

// The classic description of an error number ("Application-defined or
// object-defined error" for a number it does not know).
QString ErrorDescription(int number);

// The last error of a sequence of statements that go on after a failure.
struct ErrObject {
    int Number = 0;
    QString Description;

    void Raise(int number, const QString& description = QString())
    {
        Number = number;
        Description = description.isEmpty() ? ErrorDescription(number) : description;
    }
    void Clear()
    {
        Number = 0;
        Description.clear();
    }
    explicit operator bool() const { return Number != 0; }
    // "481Invalid picture"
    QString Text() const { return QString::number(Number) + Description; }
};

} // namespace vb
