// Profile files (the language file, drives.ini): any file reads without
// harm; a value written under a section and key that a profile line can
// hold reads back as it was written, blanks and quotes at its ends too
// (the writer quotes what the reader would trim or unquote). A section read once (ProfileSection, as the language switch and
// the drive table read) gives every key what the one-key reader gives, and
// two keys set through it leave the file as two one-key writes do.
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

const QString kMissing = QStringLiteral("\x01missing");
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const QString section = fuzz::Text(in, 24);
    const QString key = fuzz::Text(in, 24);
    const QString value = fuzz::Text(in, 64);
    const QString key2 = fuzz::Text(in, 24);
    const QString value2 = fuzz::Text(in, 64);
    const QString path = fuzz::Home() + QStringLiteral("/prog/language.dat");
    const QByteArray original = fuzz::RestBytes(in);
    fuzz::WriteFile(path, original);

    // The section read once (with the keys named in advance, and without),
    // against one read per key: the keys asked for, and those of the file's lines.
    QStringList keys{key, key2};
    for (const QByteArray& line : original.split('\n').mid(0, 64))
        keys << QString::fromUtf8(line.left(line.indexOf('=') < 0 ? 0 : line.indexOf('=')));
    const bool named = size > 0 && data[0] % 2 == 0;
    {
        const platform::ProfileSection once(path, section, named ? keys : QStringList());
        for (const QString& k : keys) {
            const QString single = platform::GetProfileString(section, k, kMissing, path, 1 << 20);
            const QString held = once.value(k, 1 << 20).value_or(kMissing);
            FUZZ_CHECK(held == single, section + u'/' + k + QStringLiteral(": ") + held + QStringLiteral(" / ") + single);
        }
    }
    // Two keys set (a file cannot hold a line break: with one, the second
    // write would read the first one's lines anew).
    const bool oneLineEach = !holdsLineBreak(key) && !holdsLineBreak(value) && !holdsLineBreak(key2) &&
                             !holdsLineBreak(value2) && !holdsLineBreak(section);
    if (oneLineEach) {
        platform::ProfileSection once(path, section, named ? keys : QStringList{key});
        once.set(key, value);
        once.set(key2, value2);
        // What it holds now reads as the file written with both.
        QStringList held;
        for (const QString& k : keys) held << once.value(k, 1 << 20).value_or(kMissing);
        const bool saved = once.save();
        const QByteArray viaSection = fuzz::ReadFile(path);
        fuzz::WriteFile(path, original);
        const bool written = platform::WriteProfileString(section, key, value, path) &&
                             platform::WriteProfileString(section, key2, value2, path);
        FUZZ_CHECK(saved == written, QStringLiteral("saved %1, written %2").arg(saved).arg(written));
        FUZZ_CHECK(fuzz::ReadFile(path) == viaSection,
                   QString::fromUtf8(viaSection) + QStringLiteral(" / ") + QString::fromUtf8(fuzz::ReadFile(path)));
        if (written)
            for (qsizetype i = 0; i < keys.size(); ++i) {
                const QString single = platform::GetProfileString(section, keys[i], kMissing, path, 1 << 20);
                FUZZ_CHECK(held[i] == single, keys[i] + QStringLiteral(": ") + held[i] + QStringLiteral(" / ") + single);
            }
        fuzz::WriteFile(path, original);
    }

    (void)platform::GetProfileString(section, key, QStringLiteral("default"), path);
    const QString s = trimBlanks(section);
    const QString k = trimBlanks(key);
    const bool storable = !holdsLineBreak(section) && !section.contains(u']') && !holdsLineBreak(key) &&
                          !key.contains(u'=') && !k.startsWith(u';') && !k.startsWith(u'[') &&
                          !holdsLineBreak(value);
    if (!storable) return 0;
    FUZZ_CHECK(platform::WriteProfileString(section, key, value, path), path);
    const QString back = platform::GetProfileString(section, key, QStringLiteral("default"), path, 1 << 20);
    FUZZ_CHECK(back == value, s + u'/' + k + QStringLiteral(": ") + value + QStringLiteral(" / ") + back);
    return 0;
}
