/*
 * Reads and writes the resume file as four fixed slots (path, serial, position, kind), each a
 * two-byte little-endian length followed by ANSI text. Reading and writing walk the slots in the
 * same order through a table of pointers into a ResumeRecord. The write keeps any bytes the old
 * file holds beyond the 800. The position helpers read and write the stored number so a resume
 * point can be moved back two units and keep its text form.
 */
#include "mainwindow/resumerecord.h"

#include "platform/progfolder.h"
#include "platform/textcodec.h"
#include "platform/wholefile.h"

#include <QFile>
#include <QFileInfo>
#include <cmath>

using namespace platform;

namespace resume {

QString ResumeRecordPath() { return ProgramFile(QStringLiteral("PauseRec.txt")); }

ResumeRecord ReadResumeRecord(const QString& file, bool* readable, QString* why)
{
    if (readable) *readable = true;
    ResumeRecord r;
    QByteArray bytes;
    switch (ReadWholeFile(file, &bytes, why)) {
    case WholeFile::Read: break;
    case WholeFile::Missing: return r;
    case WholeFile::TooLarge:
    case WholeFile::Unreadable:
        if (readable) *readable = false;
        return r;
    }
    QString* texts[kRecordCount] = {&r.path, &r.serial, &r.position, &r.kind};
    for (int n = 0; n < kRecordCount; ++n) {
        const qsizetype offset = static_cast<qsizetype>(n) * kRecordLength;
        // A file cut short ends the loop: with 401 bytes, slot 2 starts at 400 and needs 402, so
        // position and kind stay empty.
        if (offset + 2 > bytes.size()) break;
        // Low byte first: 0x05 0x00 gives 5, while 0x10 0x01 gives 272, which is over 198 and
        // leaves that slot empty.
        const int length = static_cast<uchar>(bytes[offset]) | (static_cast<uchar>(bytes[offset + 1]) << 8);
        if (length > kMaxTextBytes) continue;
        *texts[n] = DecodeAnsi(bytes.mid(offset + 2, length));
    }
    return r;
}

bool FitsRecord(const QString& text) { return EncodeAnsi(text).size() <= kMaxTextBytes; }

bool WriteResumeRecord(const QString& file, const ResumeRecord& record, QString* error)
{
    const QString* texts[kRecordCount] = {&record.path, &record.serial, &record.position, &record.kind};
    // 800 zero bytes; replace() below swaps equal-sized ranges, so the size stays 800 and unused
    // slot bytes stay zero.
    QByteArray out(static_cast<qsizetype>(kRecordLength) * kRecordCount, '\0');
    for (int n = 0; n < kRecordCount; ++n) {
        const QByteArray t = EncodeAnsi(*texts[n]);
        if (t.size() > kMaxTextBytes) {
            if (error) *error = QStringLiteral("text longer than %1 bytes").arg(kMaxTextBytes);
            return false;
        }
        const qsizetype offset = static_cast<qsizetype>(n) * kRecordLength;
        out[offset] = static_cast<char>(t.size() & 0xFF);
        out[offset + 1] = static_cast<char>((t.size() >> 8) & 0xFF);
        out.replace(offset + 2, t.size(), t);
    }
    QFile old(file);
    if (old.exists()) {
        // Whatever follows the four records stays (a file too large to read
        // is set aside whole by the save; a pipe is not read).
        QByteArray before;
        // Only bytes past the 800 are taken from the old file; a shorter or unreadable old file
        // adds nothing.
        if (!IsTooLargeToRead(file) && ReadWholeFile(file, &before) == WholeFile::Read && before.size() > out.size())
            out += before.mid(out.size());
        // A read-only record is made writable again.
        const QFileDevice::Permissions p = old.permissions();
        if (!(p & QFileDevice::WriteOwner)) old.setPermissions(p | QFileDevice::WriteOwner);
    }
    return WriteFileAtomic(file, out, error);
}

// C-locale 'g' with 15 significant digits: 1234.5 gives "1234.5", 3000 gives "3000".
QString PositionText(double position) { return QString::number(position, 'g', 15); }

bool ParsePosition(const QString& text, double* position)
{
    QString t = text.trimmed();
    // "12,5" reads as 12.5; text with both separators, such as "1,234.5", becomes "1.234.5" and
    // fails.
    t.replace(u',', u'.');
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v)) return false;
    if (position) *position = v;
    return true;
}

QString BackedOffPosition(const QString& position)
{
    double v = 0;
    // "10" gives "8" and "2.5" gives "0.5"; "2" (nothing left above 0) and non-numbers come back
    // unchanged.
    if (ParsePosition(position, &v) && v - 2 > 0) return PositionText(v - 2);
    return position;
}

} // namespace resume
