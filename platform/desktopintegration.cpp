/*
 * Writes what the desktop knows of the program under the user's XDG folders.
 * RegisterDesktopHandlers turns extensions into MIME types (types the MIME database knows, else
 * one own type per extension with a glob) and protocols into x-scheme-handler types. It then
 * writes the MIME package, the desktop entry and the mimeapps.list defaults, in that order. Each
 * write goes through writeIfChanged, so a file whose bytes would not change is left alone. The
 * entry's MimeType list and the package are merged with what the files already hold, so types only
 * accumulate, and mimeapps.list is edited line by line so its other groups and keys survive.
 */
#include "platform/desktopintegration.h"
#include "platform/ownfolder.h"
#include "platform/settings.h"
#include "platform/textcodec.h"
#include "platform/wholefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QMimeDatabase>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace platform {

namespace {

const QString kOwnTypePrefix = QStringLiteral("application/x-quorvella-");
const QString kDesktopGroup = QStringLiteral("[Desktop Entry]");
const QString kDefaultsGroup = QStringLiteral("[Default Applications]");

// A variable that is set but relative is ignored, as the XDG base directory rules ask:
// XDG_DATA_HOME=share gives $HOME/.local/share.
QString xdgFolder(const char* var, const QString& fallbackBelowHome)
{
    const QString v = qEnvironmentVariable(var);
    if (!v.isEmpty() && QDir::isAbsolutePath(v)) return QDir::cleanPath(v);
    return QDir::homePath() + u'/' + fallbackBelowHome;
}

// The status of ReadWholeFile is not looked at: callers compare or parse whatever bytes come back.
QByteArray readAll(const QString& path)
{
    QByteArray bytes;
    ReadWholeFile(path, &bytes);
    return bytes;
}

// Writes the bytes when they differ from the file's content. *changed tells
// whether a write happened.
bool writeIfChanged(const QString& path, const QByteArray& bytes, bool* changed = nullptr)
{
    if (changed) *changed = false;
    // A missing file never counts as matching, even when bytes is empty, so an empty file is still
    // created.
    if (QFileInfo::exists(path) && readAll(path) == bytes) return true;
    // The parent folder is made first, e.g. the applications folder on an account that has none
    // yet.
    if (!MakeOwnFolder(QFileInfo(path).absolutePath())) return false;
    if (!WriteFileAtomic(path, bytes)) return false;
    if (changed) *changed = true;
    return true;
}

// The general escapes of a desktop-entry value.
QString escapeValue(const QString& s)
{
    QString out;
    out.reserve(s.size() + 8);
    // Each input character is mapped once, so a backslash followed by the letter n becomes two
    // backslashes and n, not a newline escape.
    for (const QChar c : s) {
        switch (c.unicode()) {
        case u'\\': out += QStringLiteral("\\\\"); break;
        case u'\n': out += QStringLiteral("\\n"); break;
        case u'\t': out += QStringLiteral("\\t"); break;
        case u'\r': out += QStringLiteral("\\r"); break;
        default: out += c;
        }
    }
    return out;
}

// Only the program path is quoted; the args go in as given, so field codes such as %u stay bare,
// and WriteAutostartEntry quotes its args before it calls this.
QString execLine(const QString& exePath, const QStringList& args)
{
    QStringList parts{DesktopExecArgument(exePath)};
    for (const QString& a : args) parts << a;  // field codes and plain words
    return parts.join(u' ');
}

// Takes LF or CRLF text, and a final newline leaves no empty last line, so joinLines gives back a
// file that ended with one newline.
QStringList splitLines(const QByteArray& bytes)
{
    QStringList lines = QString::fromUtf8(bytes).split(u'\n');
    for (QString& l : lines)
        if (l.endsWith(u'\r')) l.chop(1);
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

QByteArray joinLines(const QStringList& lines)
{
    QByteArray out;
    // Every line, the last one included, ends with a newline.
    for (const QString& l : lines) out += l.toUtf8() + '\n';
    return out;
}

bool isGroupHeader(const QString& line)
{
    const QString t = line.trimmed();
    return t.startsWith(u'[') && t.endsWith(u']');
}

QString keyOf(const QString& line)
{
    // A line with no '=' has an empty key, so headers, comments and blank lines never match a
    // type.
    const qsizetype eq = line.indexOf(u'=');
    return eq < 0 ? QString() : line.left(eq).trimmed();
}

// The MIME types listed by the existing desktop entry.
QStringList existingEntryTypes()
{
    QStringList types;
    bool inMain = false;
    for (const QString& l : splitLines(readAll(DesktopEntryPath()))) {
        if (isGroupHeader(l)) { inMain = l.trimmed() == kDesktopGroup; continue; }
        if (inMain && keyOf(l) == QLatin1String("MimeType"))
            types = l.mid(l.indexOf(u'=') + 1).trimmed().split(u';', Qt::SkipEmptyParts);
    }
    return types;
}

bool writeDesktopEntry(const QString& exePath, const QStringList& newTypes)
{
    // Earlier types come first and new ones are appended, so a later call with other extensions
    // never drops a type registered before.
    QStringList types = existingEntryTypes();
    for (const QString& t : newTypes)
        if (!types.contains(t)) types << t;
    // Every other line is rebuilt from scratch, so Exec always points at the current exePath.
    QStringList lines{
        kDesktopGroup,
        QStringLiteral("Type=Application"),
        QStringLiteral("Version=1.0"),
        QStringLiteral("Name=") + escapeValue(ProgramTitle()),
        QStringLiteral("GenericName=Media Player"),
        QStringLiteral("Comment=Collects, manages and plays multimedia"),
        QStringLiteral("Exec=") + execLine(exePath, {QStringLiteral("%u")}),
        QStringLiteral("Icon=multimedia-player"),
        QStringLiteral("Terminal=false"),
        QStringLiteral("Categories=AudioVideo;Player;"),
    };
    // List values end with ';' in the desktop entry format, e.g.
    // MimeType=audio/flac;x-scheme-handler/foo;.
    if (!types.isEmpty()) lines << QStringLiteral("MimeType=") + types.join(u';') + u';';
    return writeIfChanged(DesktopEntryPath(), joinLines(lines));
}

// Points every type at the program's desktop entry in [Default Applications],
// keeping every other line of the file as it is.
bool writeDefaults(const QStringList& types)
{
    // With no types, mimeapps.list is not even created.
    if (types.isEmpty()) return true;
    QStringList lines = splitLines(readAll(MimeAppsListPath()));
    const QString value = DesktopEntryId();

    qsizetype begin = -1;
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (lines[i].trimmed() == kDefaultsGroup) { begin = i; break; }
    if (begin < 0) {
        // A missing group is appended at the end, after one blank line when the file's last line
        // is not blank.
        if (!lines.isEmpty() && !lines.last().trimmed().isEmpty()) lines << QString();
        lines << kDefaultsGroup;
        begin = lines.size() - 1;
    }
    for (const QString& type : types) {
        // The group's end is searched again for each type because an insert below shifts the lines
        // after it.
        qsizetype end = begin + 1;
        while (end < lines.size() && !isGroupHeader(lines[end])) ++end;
        bool found = false;
        for (qsizetype i = begin + 1; i < end; ++i) {
            // Every line whose key is this type is rewritten, not just the first, so no older line
            // for it keeps another value.
            if (keyOf(lines[i]) == type) {
                lines[i] = type + u'=' + value;
                found = true;
            }
        }
        if (found) continue;
        qsizetype at = end;  // after the group's last non-empty line
        while (at > begin + 1 && lines[at - 1].trimmed().isEmpty()) --at;
        lines.insert(at, type + u'=' + value);
    }
    return writeIfChanged(MimeAppsListPath(), joinLines(lines));
}

// Our own types with their glob patterns, as the package holds them.
using TypeGlobs = QMap<QString, QStringList>;

// Only mime-type elements carrying the program's prefix are kept; globs inside other types are
// skipped because current is cleared. A malformed file stops the reader, keeping what was read up
// to there.
TypeGlobs readPackage()
{
    TypeGlobs out;
    QXmlStreamReader xml(readAll(MimePackagePath()));
    QString current;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("mime-type")) {
            current = xml.attributes().value(QLatin1String("type")).toString();
            if (!current.startsWith(kOwnTypePrefix)) current.clear();
            else if (!out.contains(current)) out.insert(current, {});
        } else if (xml.isStartElement() && xml.name() == QLatin1String("glob") && !current.isEmpty()) {
            const QString p = xml.attributes().value(QLatin1String("pattern")).toString();
            if (!p.isEmpty() && !out[current].contains(p)) out[current] << p;
        } else if (xml.isEndElement() && xml.name() == QLatin1String("mime-type")) {
            current.clear();
        }
    }
    return out;
}

// The map is ordered by type name, so the same set of types always gives the same bytes and
// writeIfChanged can skip the write.
QByteArray packageXml(const TypeGlobs& types)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("mime-info"));
    w.writeDefaultNamespace(QStringLiteral("http://www.freedesktop.org/standards/shared-mime-info"));
    for (auto it = types.cbegin(); it != types.cend(); ++it) {
        w.writeStartElement(QStringLiteral("mime-type"));
        w.writeAttribute(QStringLiteral("type"), it.key());
        QStringList exts;
        // The comment lists each glob without its first character: *.xyz shows as .xyz.
        for (const QString& g : it.value()) exts << g.mid(1);
        w.writeTextElement(QStringLiteral("comment"), QStringLiteral("Quorvella文件 (") + exts.join(QStringLiteral(", ")) + u')');
        for (const QString& g : it.value()) {
            w.writeEmptyElement(QStringLiteral("glob"));
            w.writeAttribute(QStringLiteral("pattern"), g);
        }
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

// Lets the desktop's MIME database pick up the package (when the tool exists).
void refreshMimeDatabase()
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("update-mime-database"));
    // Without the tool, the package is written but not compiled into the desktop's MIME database.
    if (tool.isEmpty()) return;
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(tool, {XdgDataHome() + QStringLiteral("/mime")});
    // Waits up to 10 s, then kills the tool and allows 1 s for it to exit, so a hung tool holds
    // registration about 11 s at most.
    if (!p.waitForFinished(10000)) {
        p.kill();
        p.waitForFinished(1000);
    }
}

bool writePackage(const TypeGlobs& added)
{
    // Gets only the own types of this call; with none, the package is not read or written.
    if (added.isEmpty()) return true;
    TypeGlobs all = readPackage();
    for (auto it = added.cbegin(); it != added.cend(); ++it)
        for (const QString& g : it.value())
            if (!all[it.key()].contains(g)) all[it.key()] << g;
    bool changed = false;
    if (!writeIfChanged(MimePackagePath(), packageXml(all), &changed)) return false;
    // The database is rebuilt when the package changed, or when no mime.cache exists yet, e.g.
    // after the cache was deleted while the package file stayed.
    if (changed || !QFileInfo::exists(XdgDataHome() + QStringLiteral("/mime/mime.cache"))) refreshMimeDatabase();
    return true;
}

QString bareExtension(const QString& ext)
{
    return ext.startsWith(u'.') ? ext.mid(1) : ext;
}

// Lower-cases, keeps a-z, 0-9, '+', '-', '.' and '_', and writes any other character as '_' plus
// its hex code: 'Ä' becomes _e4. Equal input always gives the same type, so a later registration
// reuses it.
QString ownTypeFor(const QString& bare)
{
    QString name;
    for (const QChar c : bare.toLower()) {
        const char16_t u = c.unicode();
        if ((u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'+' || u == u'-' || u == u'.' || u == u'_')
            name += c;
        else
            name += QStringLiteral("_%1").arg(static_cast<unsigned>(u), 0, 16);
    }
    return kOwnTypePrefix + name;
}

bool acceptableProtocol(const QString& p)
{
    // The first character must be a letter, and the loop then allows only ASCII letters, digits,
    // '+', '-' and '.': 'web+foo' passes, '1ftp' fails.
    if (p.isEmpty() || !p[0].isLetter()) return false;
    for (const QChar c : p)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != u'+' && c != u'-' && c != u'.') return false;
    return true;
}

} // namespace

QString XdgDataHome() { return xdgFolder("XDG_DATA_HOME", QStringLiteral(".local/share")); }
QString XdgConfigHome() { return xdgFolder("XDG_CONFIG_HOME", QStringLiteral(".config")); }

QString DesktopEntryId() { return QStringLiteral("quorvella.desktop"); }
QString DesktopEntryPath() { return XdgDataHome() + QStringLiteral("/applications/") + DesktopEntryId(); }
QString MimeAppsListPath() { return XdgConfigHome() + QStringLiteral("/mimeapps.list"); }
QString MimePackagePath() { return XdgDataHome() + QStringLiteral("/mime/packages/quorvella.xml"); }
QString AutostartEntryPath(const QString& fileName) { return XdgConfigHome() + QStringLiteral("/autostart/") + fileName; }

QString DesktopExecArgument(const QString& arg)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    // An empty argument is quoted as "" so it still counts as one argument.
    bool quote = arg.isEmpty();
    for (const QChar c : arg)
        if (reserved.contains(c) || c.category() == QChar::Other_Control) quote = true;
    QString s;
    if (quote) {
        s += u'"';
        for (const QChar c : arg) {
            // Inside quotes, the four characters the format reserves there get a backslash.
            if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') s += u'\\';
            s += c;
        }
        s += u'"';
    } else {
        s = arg;
    }
    // '%' is doubled everywhere so it is not read as a field code (50% becomes 50%%); escapeValue
    // then doubles each backslash once more, as the format's general escapes ask.
    s.replace(u'%', QStringLiteral("%%"));
    return escapeValue(s);
}

bool IsAcceptableExtension(const QString& typed)
{
    const QString bare = bareExtension(typed);
    if (bare.isEmpty()) return false;
    // Refuses names made only of dots: '...' is '..' once one dot is taken off, and is refused.
    if (bare.count(u'.') == bare.size()) return false;  // only dots
    static const QString refused = QStringLiteral("\\/;:*?\"<>|[]");
    for (const QChar c : bare) {
        if (refused.contains(c) || c.isSpace()) return false;
        const QChar::Category cat = c.category();
        if (cat == QChar::Other_Control || cat == QChar::Other_Format || cat == QChar::Separator_Line ||
            cat == QChar::Separator_Paragraph)
            return false;
    }
    return true;
}

QStringList MimeTypesForExtension(const QString& extension, bool* ownType)
{
    const QString bare = bareExtension(extension);
    QStringList types;
    if (!bare.isEmpty()) {
        const QMimeDatabase db;
        // Asks the database about the made-up name x.<ext>. Dropping the program's own types and
        // octet-stream means a type defined by an earlier registration still reports the extension
        // as unknown and keeps ownType true.
        for (const QMimeType& t : db.mimeTypesForFileName(QStringLiteral("x.") + bare)) {
            const QString n = t.name();
            if (n.startsWith(kOwnTypePrefix) || n == QLatin1String("application/octet-stream")) continue;
            if (!types.contains(n)) types << n;
        }
    }
    if (ownType) *ownType = types.isEmpty();
    if (types.isEmpty()) types << ownTypeFor(bare);
    return types;
}

bool RegisterDesktopHandlers(const QString& exePath, const QStringList& extensions, const QStringList& protocols)
{
    QStringList types;
    TypeGlobs own;
    for (const QString& ext : extensions) {
        // Refused extensions and protocols are skipped without a word; if nothing is left, nothing
        // is written and the call still succeeds.
        if (!IsAcceptableExtension(ext)) continue;
        bool isOwn = false;
        const QStringList t = MimeTypesForExtension(ext, &isOwn);
        if (isOwn) {
            // The glob is lower-cased to match ownTypeFor: .MKV gives *.mkv.
            const QString glob = QStringLiteral("*.") + bareExtension(ext).toLower();
            if (!own[t.first()].contains(glob)) own[t.first()] << glob;
        }
        for (const QString& x : t)
            if (!types.contains(x)) types << x;
    }
    for (const QString& p : protocols) {
        if (!acceptableProtocol(p)) continue;
        const QString t = QStringLiteral("x-scheme-handler/") + p.toLower();
        if (!types.contains(t)) types << t;
    }
    if (types.isEmpty()) return true;
    // Each writer runs even when an earlier one failed; ok stays true only when all three succeed.
    bool ok = writePackage(own);
    ok = writeDesktopEntry(exePath, types) && ok;
    ok = writeDefaults(types) && ok;
    return ok;
}

bool WriteAutostartEntry(const QString& fileName, const QString& exePath, const QStringList& args)
{
    QStringList quoted;
    for (const QString& a : args) quoted << DesktopExecArgument(a);
    // Rewritten whole on each call, unlike the handler entry, which keeps its types.
    const QStringList lines{
        kDesktopGroup,
        QStringLiteral("Type=Application"),
        QStringLiteral("Name=") + escapeValue(ProgramTitle()),
        QStringLiteral("Exec=") + execLine(exePath, quoted),
        QStringLiteral("Terminal=false"),
        QStringLiteral("X-GNOME-Autostart-enabled=true"),
    };
    return writeIfChanged(AutostartEntryPath(fileName), joinLines(lines));
}

bool RemoveAutostartEntry(const QString& fileName)
{
    const QString path = AutostartEntryPath(fileName);
    // A dangling link reads as not existing, so the link check lets it still be removed; a path
    // that is not there at all counts as success.
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink()) return true;
    return QFile::remove(path);
}

} // namespace platform
