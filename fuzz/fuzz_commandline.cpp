// The command line: quotes that enclose a name go and every other character
// stays; a text holding a line break, typed or encoded in a file address, is
// never made into an entry that looks like one line (the start-up refuses an
// entry with a break).
#include "fuzz/fuzzsupport.h"

#include "mainwindow/real.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString line = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString entry = CReal::CommandLineEntry(line);
    const bool breaks = line.contains(u'\r') || line.contains(u'\n');
    const bool entryBreaks = entry.contains(u'\r') || entry.contains(u'\n');
    if (breaks) FUZZ_CHECK(entryBreaks, entry);
    // A break the line does not hold can only come from a file address that decodes to it.
    if (entryBreaks && !breaks)
        FUZZ_CHECK(line.contains(QStringLiteral("file:"), Qt::CaseInsensitive) && line.contains(u'%'), entry);

    // An absolute path keeps every character but the enclosing quotes.
    QString bare = line;
    bare.remove(u'"');
    const bool plainPath = bare.trimmed().startsWith(u'/') && !bare.contains(QStringLiteral("://")) &&
                           !bare.startsWith(QStringLiteral("file:"), Qt::CaseInsensitive) && !breaks &&
                           !line.trimmed().isEmpty() && line.front() != u' ' && line.front() != u'"';
    if (plainPath && line.startsWith(u'/')) {
        QString got = entry;
        got.remove(u'"');
        FUZZ_CHECK(got == bare, line + QStringLiteral(" -> ") + entry);
        FUZZ_CHECK(entry.count(u'"') <= line.count(u'"'), entry);
    }
    return 0;
}
