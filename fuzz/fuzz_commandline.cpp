// The command line: quotes that enclose a name go and every other character
// stays; a text holding a line break is never made into an entry that looks
// like one line.
#include "fuzz/fuzzsupport.h"

#include "mainwindow/real.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString line = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString entry = CReal::CommandLineEntry(line);
    const bool breaks = line.contains(u'\r') || line.contains(u'\n');
    FUZZ_CHECK(breaks == (entry.contains(u'\r') || entry.contains(u'\n')), entry);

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
