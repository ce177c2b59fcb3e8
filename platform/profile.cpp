#include "platform/profile.h"
#include "platform/textcodec.h"

#include <QFileInfo>

namespace platform {

namespace {

QStringView trimmedView(QStringView s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && (s[b] == u' ' || s[b] == u'\t')) ++b;
    while (e > b && (s[e - 1] == u' ' || s[e - 1] == u'\t')) --e;
    return s.sliced(b, e - b);
}

// "[name]" -> name (trimmed), else nullopt.
std::optional<QStringView> sectionView(QStringView line)
{
    const QStringView t = trimmedView(line);
    if (!t.startsWith(u'[')) return std::nullopt;
    const qsizetype close = t.indexOf(u']');
    if (close < 0) return std::nullopt;
    return trimmedView(t.sliced(1, close - 1));
}

// "key=value" -> key (trimmed), else nullopt.
std::optional<QStringView> keyView(QStringView line, QStringView* value = nullptr)
{
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0) return std::nullopt;
    const QStringView k = trimmedView(line.first(eq));
    if (k.startsWith(u';')) return std::nullopt;
    if (value) *value = trimmedView(line.sliced(eq + 1));
    return k;
}

bool same(QStringView a, QStringView b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// A value as read: trimmed, without the quotes that enclose it.
QString asRead(QString v)
{
    if (v.size() >= 2 && ((v.startsWith(u'"') && v.endsWith(u'"')) || (v.startsWith(u'\'') && v.endsWith(u'\''))))
        v = v.mid(1, v.size() - 2);
    return v;
}

// A value as written: one that reading would change (blanks at either end,
// quotes around it) goes between quotes, so it reads back as it was given.
QString asWritten(const QString& v)
{
    const bool blanks = trimmedView(v).size() != v.size();
    return blanks || asRead(v) != v ? u'"' + v + u'"' : v;
}

// The value of key in section (quotes around it removed), or nullopt.
std::optional<QString> lookup(const QStringList& lines, const QString& section, const QString& key)
{
    const QString wantSection = trimmedView(section).toString();
    const QString wantKey = trimmedView(key).toString();
    bool inSection = false;
    for (const QString& line : lines) {
        if (auto s = sectionView(line)) {
            inSection = same(*s, wantSection);
            continue;
        }
        if (!inSection) continue;
        QStringView v;
        if (auto k = keyView(line, &v); k && same(*k, wantKey)) return asRead(v.toString());
    }
    return std::nullopt;
}

// Sets (or, with nullopt, deletes) key in section, editing the lines in place.
// False when nothing changed (a key to delete that is not there).
bool edit(QStringList& lines, const QString& section, const QString& key, const std::optional<QString>& value)
{
    const QString wantSection = trimmedView(section).toString();
    const QString wantKey = trimmedView(key).toString();
    qsizetype sectionLine = -1;  // index of the "[section]" line
    qsizetype lastInSection = -1;  // last non-blank line of the section
    qsizetype keyLine = -1;
    bool inSection = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (auto s = sectionView(lines[i])) {
            if (inSection) break;  // first matching section only
            inSection = same(*s, wantSection);
            if (inSection) { sectionLine = i; lastInSection = i; }
            continue;
        }
        if (!inSection) continue;
        if (!trimmedView(lines[i]).isEmpty()) lastInSection = i;
        if (auto k = keyView(lines[i]); k && same(*k, wantKey) && keyLine < 0) keyLine = i;
    }

    if (!value) {
        if (keyLine < 0) return false;  // nothing to delete
        lines.removeAt(keyLine);
        return true;
    }
    const QString entry = wantKey + u'=' + asWritten(*value);
    if (keyLine >= 0) {
        lines[keyLine] = keyView(lines[keyLine])->toString() + u'=' + asWritten(*value);  // the stored key keeps its spelling
    } else if (sectionLine >= 0) {
        lines.insert(lastInSection + 1, entry);
    } else {
        if (!lines.isEmpty() && !trimmedView(lines.last()).isEmpty()) lines << QString();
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

// The keys asked for are found in one walk over the file, with no copy made
// of other lines, so each costs the same whatever the file's length: a
// key's value where lookup() finds it (its first line in any of the
// section's parts, in file order), and its line in the section's first
// part, where edit() works. Other keys are looked up line by line.
namespace {

// Equal for texts that compare equal without regard to case (code points
// folded, as the comparison folds them).
size_t foldedHash(QStringView s)
{
    size_t h = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        char32_t c = s[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(s[i], s[i + 1]);
            ++i;
        }
        h = h * 1000003u ^ QChar::toCaseFolded(c);
    }
    return h;
}

} // namespace

ProfileSection::ProfileSection(const QString& path, const QString& section, const QStringList& keys)
    : path_(path), section_(section)
{
    for (const QString& k : keys) {
        const QString t = trimmedView(k).toString();
        if (known(t)) continue;
        byHash_[foldedHash(t)] << static_cast<int>(known_.size());
        known_ << Known{t, -1, std::nullopt};
    }
    readable_ = !QFileInfo::exists(path) || ReadAnsiLines(path, &lines_);
    index();
}

void ProfileSection::index()
{
    sectionLine_ = lastInSection_ = -1;
    for (Known& kn : known_) {
        kn.firstPartLine = -1;
        kn.value.reset();
    }
    const QString want = trimmedView(section_).toString();
    bool inSection = false;
    bool inFirst = false;
    for (qsizetype i = 0; i < lines_.size(); ++i) {
        if (auto s = sectionView(lines_[i])) {
            inSection = s->compare(want, Qt::CaseInsensitive) == 0;
            inFirst = inSection && sectionLine_ < 0;
            if (inFirst) sectionLine_ = lastInSection_ = i;
            continue;
        }
        if (!inSection) continue;
        if (inFirst && !trimmedView(lines_[i]).isEmpty()) lastInSection_ = i;
        noteKeyLine(i, inFirst);
    }
}

int ProfileSection::knownIndex(QStringView key) const
{
    const QStringView k = trimmedView(key);
    const auto it = byHash_.constFind(foldedHash(k));
    if (it == byHash_.constEnd()) return -1;
    for (int n : *it)
        if (k.compare(known_[n].key, Qt::CaseInsensitive) == 0) return n;
    return -1;
}

ProfileSection::Known* ProfileSection::known(QStringView key)
{
    const int n = knownIndex(key);
    return n < 0 ? nullptr : &known_[n];
}

void ProfileSection::noteKeyLine(qsizetype i, bool inFirstPart, bool replaced)
{
    QStringView v;
    const auto k = keyView(lines_[i], &v);
    if (!k || known_.isEmpty()) return;
    Known* kn = known(*k);
    if (!kn) return;
    if (replaced) {
        kn->value = asRead(v.toString());
        return;
    }
    // The first part comes before any other: its line is the one found.
    if (inFirstPart && kn->firstPartLine < 0) {
        kn->firstPartLine = i;
        kn->value = asRead(v.toString());
    }
    if (!kn->value) kn->value = asRead(v.toString());
}

std::optional<QString> ProfileSection::value(const QString& key, int bufferBytes) const
{
    std::optional<QString> v;
    if (const int n = knownIndex(key); n >= 0) v = known_[n].value;
    else v = lookup(lines_, section_, key);
    if (v) *v = CutToAnsiBytes(*v, bufferBytes - 1);
    return v;
}

void ProfileSection::set(const QString& key, const QString& given)
{
    const QString value = asWritten(given);
    // As edit() does it: the key's line in the section's first part, else a
    // line after that part's last one, else a new section at the end.
    changed_ = true;
    const QString wantKey = trimmedView(key).toString();
    qsizetype line = -1;
    if (const Known* kn = known(wantKey)) {
        line = kn->firstPartLine;
    } else if (sectionLine_ >= 0) {
        for (qsizetype i = sectionLine_ + 1; i <= lastInSection_ && line < 0; ++i)
            if (auto k = keyView(lines_[i]); k && k->compare(wantKey, Qt::CaseInsensitive) == 0) line = i;
    }
    // A line that reads as a section's header changes the parts: all is looked at anew.
    auto headerMade = [this](qsizetype i) {
        if (!sectionView(lines_[i])) return false;
        index();
        return true;
    };
    if (line >= 0) {
        lines_[line] = keyView(lines_[line])->toString() + u'=' + value;  // the stored key keeps its spelling
        if (!headerMade(line)) noteKeyLine(line, true, true);
        return;
    }
    if (sectionLine_ >= 0) {
        lastInSection_ += 1;
        lines_.insert(lastInSection_, wantKey + u'=' + value);
        // Lines after the part move on by one: no line there is kept by its place.
        if (!headerMade(lastInSection_)) noteKeyLine(lastInSection_, true);
        return;
    }
    const QString want = trimmedView(section_).toString();
    if (!lines_.isEmpty() && !trimmedView(lines_.last()).isEmpty()) lines_ << QString();
    lines_ << u'[' + want + u']' << wantKey + u'=' + value;
    // A name the header cannot carry makes a section of another name.
    const auto header = sectionView(lines_[lines_.size() - 2]);
    if (!header || !same(*header, want)) return;
    sectionLine_ = lines_.size() - 2;
    lastInSection_ = lines_.size() - 1;
    if (!headerMade(lastInSection_)) noteKeyLine(lastInSection_, true);
}

bool ProfileSection::save()
{
    if (!changed_) return true;
    if (!readable_ || !WriteAnsiLines(path_, lines_)) return false;
    changed_ = false;
    return true;
}

} // namespace platform
