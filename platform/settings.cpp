#include "platform/settings.h"
#include "platform/savefailure.h"
#include "platform/textcodec.h"
#include "platform/wholefile.h"

#include <QBuffer>
#include <QDir>
#include <QFileDevice>
#include <QHash>
#include <QSettings>
#include <memory>

namespace platform {

namespace {

// ---- the file format
// One [section] per group and key=value lines, names and values as they
// are (UTF-8), so the file stays readable. What the lines cannot carry as
// it is gets a backslash escape, so every name and value reads back exactly:
//   \\ backslash   \n line feed   \r carriage return   \t tab
//   \xHH another control character
//   \s a blank at either end (blanks there are trimmed on read)
//   \= \[ \] \; \# where they would end a key or a section, or start a comment
// Any other backslash stands for itself, as in files from before the escapes.

bool isBlank(QChar c) { return c == u' ' || c == u'\t'; }

QString trimBlanks(const QString& t)
{
    qsizetype a = 0, b = t.size();
    while (a < b && isBlank(t[a])) ++a;
    while (b > a && isBlank(t[b - 1])) --b;
    return t.mid(a, b - a);
}

enum class Part { Section, Key, Value };

QString escapeText(const QString& text, Part part)
{
    QString out;
    out.reserve(text.size() + 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const bool first = i == 0;
        const bool last = i == text.size() - 1;
        switch (c.unicode()) {
        case '\\': out += QLatin1String("\\\\"); continue;
        case '\n': out += QLatin1String("\\n"); continue;
        case '\r': out += QLatin1String("\\r"); continue;
        case '\t': out += QLatin1String("\\t"); continue;
        case ' ':
            if (first || last) out += QLatin1String("\\s");
            else out += c;
            continue;
        default: break;
        }
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) {
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
            continue;
        }
        const bool special = (part == Part::Key && (c == u'=' || (first && (c == u';' || c == u'#' || c == u'['))))
                          || (part == Part::Section && (c == u']' || c == u'['));
        if (special) out += u'\\';
        out += c;
    }
    return out;
}

int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    return -1;
}

// The text ends with c, and that c is not escaped.
bool endsWithBare(const QString& text, QChar c)
{
    if (!text.endsWith(c)) return false;
    qsizetype slashes = 0;
    for (qsizetype i = text.size() - 2; i >= 0 && text[i] == u'\\'; --i) ++slashes;
    return slashes % 2 == 0;
}

QString unescapeText(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != u'\\' || i + 1 >= text.size()) {
            out += c;
            continue;
        }
        const QChar e = text[i + 1];
        switch (e.unicode()) {
        case '\\': out += u'\\'; break;
        case 'n': out += u'\n'; break;
        case 'r': out += u'\r'; break;
        case 't': out += u'\t'; break;
        case 's': out += u' '; break;
        case '=': case '[': case ']': case ';': case '#': out += e; break;
        case 'x': {
            const int hi = i + 3 < text.size() ? hexValue(text[i + 2]) : -1;
            const int lo = i + 3 < text.size() ? hexValue(text[i + 3]) : -1;
            if (hi < 0 || lo < 0) {
                out += c;  // not an escape: the backslash stands for itself
                continue;
            }
            out += QChar(char16_t(hi * 16 + lo));
            i += 3;
            continue;
        }
        default:
            out += c;
            continue;
        }
        ++i;
    }
    return out;
}

// The first "=" that is not escaped, or -1.
qsizetype keyEnd(const QString& line)
{
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == u'\\') {
            ++i;
            continue;
        }
        if (line[i] == u'=') return i;
    }
    return -1;
}

// QSettings takes "/" and "\" in names as group separators: inside its keys
// the names travel encoded ("%" and both slashes as %XX; "" as a lone "%").
QString encodeName(const QString& name)
{
    if (name.isEmpty()) return QStringLiteral("%");
    QString out = name;
    out.replace(u'%', QLatin1String("%25"));
    out.replace(u'/', QLatin1String("%2F"));
    out.replace(u'\\', QLatin1String("%5C"));
    return out;
}

QString decodeName(const QString& name)
{
    if (name == QLatin1String("%")) return {};
    QString out = name;
    out.replace(QLatin1String("%2F"), QLatin1String("/"));
    out.replace(QLatin1String("%5C"), QLatin1String("\\"));
    out.replace(QLatin1String("%25"), QLatin1String("%"));
    return out;
}

QString settingsKey(const QString& section, const QString& key) { return encodeName(section) + u'/' + encodeName(key); }

bool readIni(QIODevice& dev, QSettings::SettingsMap& map)
{
    auto* file = qobject_cast<QFileDevice*>(&dev);
    QByteArray bytes;
    // A file too large to read holds nothing for this run; the next save sets it aside.
    if (ReadWholeDevice(dev, file ? file->fileName() : QString(), &bytes) != WholeFile::Read) return false;
    const QStringList lines = SplitLines(DecodeAnsi(bytes));
    QString section;
    for (const QString& raw : lines) {
        const QString line = trimBlanks(raw);
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#')) continue;
        if (line.startsWith(u'[') && endsWithBare(line, u']')) {
            section = unescapeText(trimBlanks(line.mid(1, line.size() - 2)));
            continue;
        }
        const qsizetype eq = keyEnd(line);
        if (eq < 0) continue;
        const QString key = unescapeText(trimBlanks(line.left(eq)));
        map.insert(settingsKey(section, key), unescapeText(trimBlanks(line.mid(eq + 1))));
    }
    return true;
}

QByteArray iniBytes(const QSettings::SettingsMap& map)
{
    // Keys grouped by section, sections in the map's (sorted) order.
    QString current;
    bool first = true;
    QByteArray out;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        const QString full = it.key();
        const qsizetype slash = full.indexOf(u'/');
        const QString section = slash < 0 ? QString() : decodeName(full.left(slash));
        const QString key = decodeName(slash < 0 ? full : full.mid(slash + 1));
        if (first || section != current) {
            if (!first) out += "\r\n";
            out += '[' + escapeText(section, Part::Section).toUtf8() + "]\r\n";
            current = section;
            first = false;
        }
        out += escapeText(key, Part::Key).toUtf8() + '=' + escapeText(it.value().toString(), Part::Value).toUtf8() +
               "\r\n";
    }
    return out;
}

bool writeIni(QIODevice& dev, const QSettings::SettingsMap& map)
{
    const QByteArray out = iniBytes(map);
    // Never more than the reader takes (checkWritten then says why).
    if (out.size() > WholeFileLimit || dev.write(out) != out.size()) return false;
    // The file's buffer goes out here, so a full disk fails the save instead
    // of leaving a cut file in place of the old one.
    auto* file = qobject_cast<QFileDevice*>(&dev);
    return !file || file->flush();
}

QSettings::Format iniFormat()
{
    static const QSettings::Format f = QSettings::registerFormat(QStringLiteral("ini"), readIni, writeIni);
    return f;
}

QHash<QString, std::shared_ptr<QSettings>>& cache()
{
    static QHash<QString, std::shared_ptr<QSettings>> c;
    return c;
}

// A settings path that is no regular file (a pipe, a device) is left
// alone: the toolkit's reader would wait on it.
bool usable(const QString& app) { return !IsNoRegularFile(SettingsFilePath(app)); }

// Before a save: a file too large to have been read is kept under a name of
// its own. False (and said) when it cannot be moved: then nothing is saved.
bool readyToSave(const QString& app)
{
    const QString path = SettingsFilePath(app);
    if (!usable(app)) {
        ReportSaveFailure(path, QStringLiteral("不是普通文件"));
        return false;
    }
    QString why;
    if (SetAsideTooLarge(path, &why)) return true;
    ReportSaveFailure(path, why);
    return false;
}

QSettings& settingsFor(const QString& app)
{
    auto& c = cache();
    auto it = c.find(app);
    if (it == c.end()) {
        QDir().mkpath(ConfigFolder());
        it = c.insert(app, std::make_shared<QSettings>(SettingsFilePath(app), iniFormat()));
    }
    return **it;
}

QString sanitize(QString name)
{
    // The application name becomes a file name: keep it free of separators.
    name.replace(u'/', u'_');
    name.replace(u'\\', u'_');
    return name;
}

// QSettings tells that a write failed, not why: the same file written by
// hand says why (and saves it, should the cause have gone meanwhile). The
// settings object is then made afresh from the file, so a failure is told
// once and later saves are judged on their own.
void checkWritten(const QString& app)
{
    QSettings& s = settingsFor(app);
    if (s.status() == QSettings::NoError) return;
    QSettings::SettingsMap map;
    for (const QString& k : s.allKeys()) map.insert(k, s.value(k));
    const QString path = SettingsFilePath(app);
    QString why;
    const bool written = WriteFileAtomic(path, iniBytes(map), &why);
    cache().remove(app);
    if (!written) ReportSaveFailure(path, why);
}

} // namespace

QString ProgramTitle() { return QStringLiteral("奎维拉－Quorvella"); }

QString ConfigFolder()
{
    QString d = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (d.isEmpty()) d = QDir::homePath() + QStringLiteral("/.config");
    return d + QStringLiteral("/quorvella");
}

QString SettingsFilePath(const QString& app)
{
    return ConfigFolder() + u'/' + sanitize(app) + QStringLiteral(".ini");
}

QString GetSetting(const QString& app, const QString& section, const QString& key, const QString& def)
{
    if (!usable(app)) return def;
    QSettings& s = settingsFor(app);
    s.sync();  // pick up what another copy of the program wrote
    const QVariant v = s.value(settingsKey(section, key));
    return v.isValid() ? v.toString() : def;
}

void SaveSetting(const QString& app, const QString& section, const QString& key, const QString& value)
{
    if (!readyToSave(app)) return;
    QSettings& s = settingsFor(app);
    s.setValue(settingsKey(section, key), value);
    s.sync();
    checkWritten(app);
}

void DeleteSetting(const QString& app, const QString& section, const QString& key)
{
    if (!readyToSave(app)) return;
    QSettings& s = settingsFor(app);
    if (key.isEmpty()) s.remove(encodeName(section));
    else s.remove(settingsKey(section, key));
    s.sync();
    checkWritten(app);
}

QStringList SettingKeys(const QString& app, const QString& section)
{
    if (!usable(app)) return {};
    QSettings& s = settingsFor(app);
    s.sync();
    s.beginGroup(encodeName(section));
    QStringList keys = s.childKeys();
    s.endGroup();
    for (QString& k : keys) k = decodeName(k);
    return keys;
}

void ResetSettingsCache() { cache().clear(); }

QByteArray SettingsFileText(const SettingsEntries& entries)
{
    QSettings::SettingsMap map;
    for (auto it = entries.cbegin(); it != entries.cend(); ++it)
        map.insert(settingsKey(it.key().first, it.key().second), it.value());
    return iniBytes(map);
}

SettingsEntries ParseSettingsFileText(const QByteArray& text)
{
    QBuffer buffer;
    buffer.setData(text);
    buffer.open(QIODevice::ReadOnly);
    QSettings::SettingsMap map;
    readIni(buffer, map);
    SettingsEntries out;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        const QString full = it.key();
        const qsizetype slash = full.indexOf(u'/');
        out.insert({decodeName(full.left(slash)), decodeName(full.mid(slash + 1))}, it.value().toString());
    }
    return out;
}

} // namespace platform
