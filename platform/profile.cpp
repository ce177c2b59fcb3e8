#include "platform/profile.h"
#include "platform/textcodec.h"

#include <QFileInfo>

namespace platform {

namespace {

QString trimBlanks(const QString& s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && (s[b] == u' ' || s[b] == u'\t')) ++b;
    while (e > b && (s[e - 1] == u' ' || s[e - 1] == u'\t')) --e;
    return s.mid(b, e - b);
}

// "[name]" -> name (trimmed), else nullopt.
std::optional<QString> sectionOf(const QString& line)
{
    const QString t = trimBlanks(line);
    if (!t.startsWith(u'[')) return std::nullopt;
    const qsizetype close = t.indexOf(u']');
    if (close < 0) return std::nullopt;
    return trimBlanks(t.mid(1, close - 1));
}

// "key=value" -> key (trimmed), else nullopt.
std::optional<QString> keyOf(const QString& line, QString* value = nullptr)
{
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0) return std::nullopt;
    const QString k = trimBlanks(line.left(eq));
    if (k.startsWith(u';')) return std::nullopt;
    if (value) *value = trimBlanks(line.mid(eq + 1));
    return k;
}

bool same(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// The value of key in section (quotes around it removed), or nullopt.
std::optional<QString> lookup(const QStringList& lines, const QString& section, const QString& key)
{
    const QString wantSection = trimBlanks(section);
    const QString wantKey = trimBlanks(key);
    bool inSection = false;
    for (const QString& line : lines) {
        if (auto s = sectionOf(line)) {
            inSection = same(*s, wantSection);
            continue;
        }
        if (!inSection) continue;
        QString v;
        if (auto k = keyOf(line, &v); k && same(*k, wantKey)) {
            if (v.size() >= 2 && ((v.startsWith(u'"') && v.endsWith(u'"')) || (v.startsWith(u'\'') && v.endsWith(u'\''))))
                v = v.mid(1, v.size() - 2);
            return v;
        }
    }
    return std::nullopt;
}

// Sets (or, with nullopt, deletes) key in section, editing the lines in place.
// False when nothing changed (a key to delete that is not there).
bool edit(QStringList& lines, const QString& section, const QString& key, const std::optional<QString>& value)
{
    const QString wantSection = trimBlanks(section);
    const QString wantKey = trimBlanks(key);
    qsizetype sectionLine = -1;  // index of the "[section]" line
    qsizetype lastInSection = -1;  // last non-blank line of the section
    qsizetype keyLine = -1;
    bool inSection = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (auto s = sectionOf(lines[i])) {
            if (inSection) break;  // first matching section only
            inSection = same(*s, wantSection);
            if (inSection) { sectionLine = i; lastInSection = i; }
            continue;
        }
        if (!inSection) continue;
        if (!trimBlanks(lines[i]).isEmpty()) lastInSection = i;
        if (auto k = keyOf(lines[i]); k && same(*k, wantKey) && keyLine < 0) keyLine = i;
    }

    if (!value) {
        if (keyLine < 0) return false;  // nothing to delete
        lines.removeAt(keyLine);
        return true;
    }
    const QString entry = wantKey + u'=' + *value;
    if (keyLine >= 0) {
        lines[keyLine] = *keyOf(lines[keyLine]) + u'=' + *value;  // the stored key keeps its spelling
    } else if (sectionLine >= 0) {
        lines.insert(lastInSection + 1, entry);
    } else {
        if (!lines.isEmpty() && !trimBlanks(lines.last()).isEmpty()) lines << QString();
        lines << u'[' + wantSection + u']' << entry;
    }
    return true;
}

} // namespace

QString GetProfileString(const QString& section, const QString& key, const QString& def,
                         const QString& path, int bufferBytes, int* count)
{
    QStringList lines;
    QString v = def;
    if (ReadAnsiLines(path, &lines))
        if (auto found = lookup(lines, section, key)) v = *found;
    v = CutToAnsiBytes(v, bufferBytes - 1);
    if (count) *count = static_cast<int>(v.size());
    return v;
}

bool WriteProfileString(const QString& section, const QString& key,
                        const std::optional<QString>& value, const QString& path)
{
    QStringList lines;
    if (QFileInfo::exists(path) && !ReadAnsiLines(path, &lines)) return false;
    if (!edit(lines, section, key, value)) return true;
    return WriteAnsiLines(path, lines);
}

ProfileSection::ProfileSection(const QString& path, const QString& section) : path_(path), section_(section)
{
    readable_ = !QFileInfo::exists(path) || ReadAnsiLines(path, &lines_);
}

std::optional<QString> ProfileSection::value(const QString& key, int bufferBytes) const
{
    auto v = lookup(lines_, section_, key);
    if (v) *v = CutToAnsiBytes(*v, bufferBytes - 1);
    return v;
}

void ProfileSection::set(const QString& key, const QString& value)
{
    if (edit(lines_, section_, key, value)) changed_ = true;
}

bool ProfileSection::save()
{
    if (!changed_) return true;
    if (!readable_ || !WriteAnsiLines(path_, lines_)) return false;
    changed_ = false;
    return true;
}

} // namespace platform
