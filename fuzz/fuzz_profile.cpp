// Profile files (the language file): any file reads without harm; a value
// written under a section and key that a profile line can hold reads back as
// the reader gives values: trimmed, without enclosing quotes.
#include "fuzz/fuzzsupport.h"

#include "platform/profile.h"

namespace {
bool holdsLineBreak(const QString& s) { return s.contains(u'\r') || s.contains(u'\n'); }

QString trimBlanks(const QString& s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && (s[b] == u' ' || s[b] == u'\t')) ++b;
    while (e > b && (s[e - 1] == u' ' || s[e - 1] == u'\t')) --e;
    return s.mid(b, e - b);
}

QString asRead(const QString& value)
{
    QString v = trimBlanks(value);
    if (v.size() >= 2 && ((v.startsWith(u'"') && v.endsWith(u'"')) || (v.startsWith(u'\'') && v.endsWith(u'\''))))
        v = v.mid(1, v.size() - 2);
    return v;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const QString section = fuzz::Text(in, 24);
    const QString key = fuzz::Text(in, 24);
    const QString value = fuzz::Text(in, 64);
    const QString path = fuzz::Home() + QStringLiteral("/prog/language.dat");
    fuzz::WriteFile(path, fuzz::RestBytes(in));

    (void)platform::GetProfileString(section, key, QStringLiteral("default"), path);
    const QString s = trimBlanks(section);
    const QString k = trimBlanks(key);
    const bool storable = !holdsLineBreak(section) && !section.contains(u']') && !holdsLineBreak(key) &&
                          !key.contains(u'=') && !k.startsWith(u';') && !k.startsWith(u'[') &&
                          !holdsLineBreak(value);
    if (!storable) return 0;
    FUZZ_CHECK(platform::WriteProfileString(section, key, value, path), path);
    const QString back = platform::GetProfileString(section, key, QStringLiteral("default"), path, 1 << 20);
    FUZZ_CHECK(back == asRead(value), s + u'/' + k + QStringLiteral(": ") + value + QStringLiteral(" -> ") + back);
    return 0;
}
