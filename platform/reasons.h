// Why something failed, in the interface's language.
//
// The system, libmpv, the MIDI reader and the program's own engines give
// their reasons in English ("No such file or directory", "unrecognized file
// format", "damaged MIDI header"). The common ones have Chinese words in one
// table (reasons.cpp), shown while the interface is Chinese; the English
// interface shows them as they came. A reason the table does not know is
// shown as it is. Every text that carries a reason to the user (the status
// line, the message windows, the failed-save notices) takes it from here.
#pragma once

#include <QString>

namespace platform {

// The reason in the interface's language: a reason of the table, given in
// either language, comes in the current one (so a text that has been
// through here already comes back unchanged); case and a closing full stop
// do not matter. Anything else comes back as it is.
QString ReasonText(const QString& reason);

// The C library's reason for an error number (errno), in the interface's
// language. One the table does not know is the system's own text, in the
// system's language.
QString SystemReason(int error);

// The reason a file could not be opened, read or written: with the error
// number of a path whose folder does not exist, that folder is named
// ("文件夹“/media/vcd”不存在"), since it is what the user must make or mend;
// otherwise SystemReason.
QString FileReason(int error, const QString& path);

// A reason with the details that came with it (a library's own words),
// kept after it where they help: "reason (details)".
QString ReasonWithDetails(const QString& reason, const QString& details);

} // namespace platform
