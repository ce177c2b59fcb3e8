// The resume record PauseRec.txt in the program folder: four records of 200
// bytes each -- the media path, the volume serial of its disk, the position
// and the player kind. A record holds a 16-bit little-endian byte count and
// that many bytes of ANSI text (198 at most); the rest of the 200 bytes is
// filler (zeros here) that no reader looks at. Four empty records mean no
// resume point.
#pragma once

#include <QString>

namespace resume {

constexpr int kRecordLength = 200;
constexpr int kRecordCount = 4;
constexpr int kMaxTextBytes = kRecordLength - 2;

struct ResumeRecord {
    QString path;      // the media file
    QString serial;    // volume serial of its disk, upper-case hex without leading zeros
    QString position;  // RealPlayer: whole ms; Windows Media: seconds
    QString kind;      // the player kind that played it

    bool complete() const { return !path.isEmpty() && !serial.isEmpty() && !position.isEmpty() && !kind.isEmpty(); }
};

// The program folder's PauseRec.txt.
QString ResumeRecordPath();

// Reads the four records. A missing or unreadable file, a record past the
// end of the file, and a stored length over 198 (no record holds that) read
// as empty texts. *readable (when given) is false only when the file exists
// but cannot be read, *why (when given) then says why. The file is read
// through platform::ReadWholeFile: only a regular file, never waiting on a
// pipe in its place.
ResumeRecord ReadResumeRecord(const QString& file, bool* readable = nullptr, QString* why = nullptr);

// Text fits a record: at most 198 bytes in the ANSI form.
bool FitsRecord(const QString& text);

// Writes the four records in place: a file that is missing is created, bytes
// past the four records are kept, a read-only file is made writable first.
// Refused (false, nothing written) when a text does not fit its record. The
// write is atomic: on failure the old file stays and `error` says why.
bool WriteResumeRecord(const QString& file, const ResumeRecord& record, QString* error = nullptr);

// A position as it is stored: with "." as the decimal separator, whole
// numbers without one.
QString PositionText(double position);
// Reads a stored position; "." and "," are both taken as the decimal
// separator. False when the text is not a number.
bool ParsePosition(const QString& text, double* position);
// The position of a new resume point: 2 units before the given one, when
// that stays above 0; otherwise the given text unchanged.
QString BackedOffPosition(const QString& position);

} // namespace resume
