// What the main window's web commands build: the addresses on the update
// service, the reading and comparing of version texts, and the suggestion
// mail's address.
//
// A version text is read strictly: digits and dots only, each part a whole
// number that fits 32 bits. Versions are compared part by part (6.0.0 is
// newer than 5.4.1260), never as the digits joined into one number, which
// would call 6.0.0 (600) older than 5.4.1260 (541260).
#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

namespace webcmd {

using Version = QList<quint32>;

// The program's own version (major, minor, revision). Tests put another here.
Version& OwnVersion();

// "major.minor.revision".
QString VersionText(const Version& v);

// The parts of a version text, or nothing when it is not a version: empty,
// a part that is empty or holds anything but the digits 0-9, or a part too
// large for 32 bits.
std::optional<Version> ParseVersionText(const QString& text);

// Negative, 0 or positive as a is older than, the same as or newer than b.
// Missing parts count as 0 (5.4 is 5.4.0).
int CompareVersions(const Version& a, const Version& b);

// Addresses on the update service.
QString VersionFileAddress();  // ".../quorvella/vertion.txt"
QString SetupAddress();        // ".../quorvella/quorvella_setup.exe"

// The suggestion mail: the maker's address with cc, bcc, subject and body.
// Every value is percent-encoded as UTF-8, so blanks, line breaks, "&" and
// "#" reach the mail program as text.
QString SuggestionMailAddress(const Version& own, const QDate& today);
// The nine lines of the mail's body, joined by CR LF.
QString SuggestionMailBody(const Version& own, const QDate& today);

} // namespace webcmd
