#include "platform/settings.h"
#include "platform/exitrequest.h"
#include "platform/ownfolder.h"
#include "platform/reasons.h"
#include "platform/savefailure.h"
#include "platform/textcodec.h"
#include "platform/wholefile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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

// Entries are kept by "section/key" with both names encoded ("%" and both
// slashes as %XX; "" as a lone "%"): sorted by that key, they give the file
// its order of sections and keys.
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

// Names and values by "section/key" (both encoded), in the order the file keeps them.
using Entries = QMap<QString, QString>;

void parseIni(const QByteArray& bytes, Entries* map)
{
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
        map->insert(settingsKey(section, key), unescapeText(trimBlanks(line.mid(eq + 1))));
    }
}

QByteArray iniBytes(const Entries& map)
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
        out += escapeText(key, Part::Key).toUtf8() + '=' + escapeText(it.value(), Part::Value).toUtf8() + "\r\n";
    }
    return out;
}

// ---- the storage
// Each application's settings are read from their file once and again
// only when the file has changed (a cheap look at it per read), so what
// another copy of the program wrote is seen. A change is written at once:
// the file is read again, the change put in, and the whole written
// (savetemporary.h), under a lock of the program's own beside it (flock,
// which the system lets go when its holder ends, so no lock is ever left
// behind to judge). The lock is asked for, never waited on: while another
// copy holds it, the change stays in memory (reads see it) and is written
// shortly after from a timer, or at the exit (FinishSettingsSaves).

// How long a save may try for the lock before it leaves the change for later.
constexpr int kQuickTries = 5;  // a millisecond apart
// The timer's waits between later tries.
constexpr int kFirstRetryMs = 100;
constexpr int kLongestRetryMs = 1000;

// The program's own lock beside a settings file.
QString lockPathOf(const QString& file)
{
    const QFileInfo fi(file);
    return fi.absolutePath() + QStringLiteral("/.") + fi.fileName() + QStringLiteral(".quorvella-lock");
}

// Holds the settings lock while it lives, when it could be had.
class SettingsLock {
public:
    enum class State { Held, Busy, NoLock };
    // Tries for up to waitMs (a few quick tries at the least).
    SettingsLock(const QString& file, int waitMs)
    {
        fd_ = ::open(QFile::encodeName(lockPathOf(file)).constData(),
                     O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
        struct stat st {};
        if (fd_ < 0 || ::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) return;
        QElapsedTimer waited;
        waited.start();
        for (int tries = 0;; ++tries) {
            if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
                state_ = State::Held;
                return;
            }
            if (errno == EINTR) continue;
            if (errno != EWOULDBLOCK) return;
            state_ = State::Busy;
            if (tries >= kQuickTries && waited.elapsed() >= waitMs) return;
            ::usleep(tries < kQuickTries ? 1000 : 10000);
        }
    }
    ~SettingsLock()
    {
        if (fd_ >= 0) ::close(fd_);  // lets the lock go
    }
    SettingsLock(const SettingsLock&) = delete;
    SettingsLock& operator=(const SettingsLock&) = delete;
    // NoLock: the lock file cannot be made (a folder that takes no file):
    // the save goes ahead and says why it fails.
    State state() const { return state_; }

private:
    int fd_ = -1;
    State state_ = State::NoLock;
};

struct Change {
    enum class Kind { Set, Remove, RemoveSection } kind;
    QString key;  // "section/key", or "section/" for a whole section
    QString value;
};

void apply(Entries& map, const Change& c)
{
    switch (c.kind) {
    case Change::Kind::Set: map.insert(c.key, c.value); return;
    case Change::Kind::Remove: map.remove(c.key); return;
    case Change::Kind::RemoveSection:
        for (auto it = map.lowerBound(c.key); it != map.end() && it.key().startsWith(c.key);) it = map.erase(it);
        return;
    }
}

// What was seen of the file when it was last read.
struct FileLook {
    bool there = false;
    bool regular = true;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    timespec mtime{};
    bool operator==(const FileLook& o) const
    {
        return there == o.there && regular == o.regular && dev == o.dev && ino == o.ino && size == o.size &&
               mtime.tv_sec == o.mtime.tv_sec && mtime.tv_nsec == o.mtime.tv_nsec;
    }
};

FileLook look(const QString& path)
{
    FileLook l;
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return l;
    l.there = true;
    l.regular = S_ISREG(st.st_mode);
    l.dev = st.st_dev;
    l.ino = st.st_ino;
    l.size = st.st_size;
    l.mtime = st.st_mtim;
    return l;
}

class Store {
public:
    explicit Store(const QString& path) : path_(path), refusal_(ForeignFolderReason(QFileInfo(path).absolutePath())) {}

    const QString& path() const { return path_; }
    // Why the folder is refused ("" when it is not).
    const QString& refusal() const { return refusal_; }
    // No regular file (a folder, a pipe): nothing is read from it.
    bool noRegularFile()
    {
        refresh();
        return !seen_.regular;
    }
    // The settings as this copy sees them: the file with the changes not yet in it.
    const Entries& entries()
    {
        refresh();
        return view_;
    }

    void change(const Change& c)
    {
        pending_.append(c);
        apply(view_, c);
        save(0);
    }

    // Writes the changes not in the file yet, waiting up to waitMs for the
    // lock. False when they are not written (a failure is reported; a lock
    // still held leaves them for later).
    bool save(int waitMs)
    {
        if (pending_.isEmpty()) return true;
        // Another copy has taken this one's place: the file is that copy's now.
        if (SavesWithheld()) {
            drop();
            return true;
        }
        QString why;
        if (write(waitMs, &why)) {
            pending_.clear();
            view_ = file_;
            return true;
        }
        // Failed for good: the changes go, and from here the file is what counts.
        if (!why.isEmpty()) {
            drop();
            ReportSaveFailure(path_, why);
        }
        return false;
    }
    bool waiting() const { return !pending_.isEmpty(); }
    // Forgets the changes not in the file.
    void drop()
    {
        pending_.clear();
        read();
    }

private:
    void refresh()
    {
        if (!read_ || !(look(path_) == seen_)) read();
    }

    // Reads the file (it is looked at first, so a change while it is read shows at the next look).
    void read()
    {
        seen_ = look(path_);
        read_ = true;
        file_.clear();
        unreadable_.clear();
        QByteArray bytes;
        if (refusal_.isEmpty() && seen_.there && seen_.regular) {
            switch (ReadWholeFile(path_, &bytes, &unreadable_)) {
            case WholeFile::Read: parseIni(bytes, &file_); unreadable_.clear(); break;
            case WholeFile::Missing: unreadable_.clear(); break;
            // Told already; the next save sets it aside.
            case WholeFile::TooLarge: unreadable_.clear(); break;
            case WholeFile::Unreadable: break;
            }
        }
        view_ = file_;
        for (const Change& c : std::as_const(pending_)) apply(view_, c);
    }

    // True when written (or nothing needed writing); false with `why` on a
    // failure, false without when the lock is held by another copy.
    bool write(int waitMs, QString* why)
    {
        if (!refusal_.isEmpty()) {
            *why = refusal_;
            return false;
        }
        const QString folder = QFileInfo(path_).absolutePath();
        if (!MakeOwnFolder(folder, why)) return false;
        const SettingsLock lock(path_, waitMs);
        if (lock.state() == SettingsLock::State::Busy) return false;
        // What another copy wrote meanwhile stays: the changes go on top of the file as it is now.
        refresh();
        if (!seen_.regular) {
            *why = ReasonText(QStringLiteral("not a regular file"));
            return false;
        }
        // A file that cannot be read is not written over with part of the settings.
        if (!unreadable_.isEmpty()) {
            *why = unreadable_;
            return false;
        }
        Entries merged = file_;
        for (const Change& c : std::as_const(pending_)) apply(merged, c);
        if (merged == file_ && (seen_.there || merged.isEmpty())) return true;
        if (!WriteFileAtomic(path_, iniBytes(merged), why)) return false;
        // Looked at while the lock is held: no other copy has written since.
        seen_ = look(path_);
        file_ = std::move(merged);
        return true;
    }

    QString path_;
    QString refusal_;
    bool read_ = false;
    FileLook seen_;
    Entries file_;           // what the file held when last read
    QString unreadable_;     // why it could not be read ("" when it could)
    QList<Change> pending_;  // changes not in the file yet
    Entries view_;           // file_ with pending_
};

QHash<QString, std::shared_ptr<Store>>& cache()
{
    static QHash<QString, std::shared_ptr<Store>> c;
    return c;
}

QString sanitize(QString name)
{
    // The application name becomes a file name: keep it free of separators.
    name.replace(u'/', u'_');
    name.replace(u'\\', u'_');
    return name;
}

Store& storeFor(const QString& app)
{
    auto& c = cache();
    auto it = c.find(app);
    if (it == c.end()) it = c.insert(app, std::make_shared<Store>(SettingsFilePath(app)));
    return **it;
}

// Tries again later to write changes that found the lock held.
void saveLater(const QString& app, int delayMs = kFirstRetryMs)
{
    QCoreApplication* loop = QCoreApplication::instance();
    if (!loop) return;  // the next change, or the exit, writes them
    const std::weak_ptr<Store> store = cache().value(app);
    QTimer::singleShot(delayMs, loop, [app, store, delayMs] {
        const std::shared_ptr<Store> s = store.lock();
        if (!s || cache().value(app) != s || !s->waiting() || s->save(0)) return;
        if (s->waiting()) saveLater(app, std::min(delayMs * 2, kLongestRetryMs));
    });
}

void changeSetting(const QString& app, const Change& c)
{
    Store& s = storeFor(app);
    if (!s.refusal().isEmpty()) {
        ReportSaveFailure(s.path(), s.refusal());
        return;
    }
    if (s.noRegularFile()) {
        ReportSaveFailure(s.path(), ReasonText(QStringLiteral("not a regular file")));
        return;
    }
    // A file too large to have been read is kept under a name of its own first.
    QString why;
    if (!SetAsideTooLarge(s.path(), &why)) {
        ReportSaveFailure(s.path(), why);
        return;
    }
    const bool waitedAlready = s.waiting();
    s.change(c);
    if (s.waiting() && !waitedAlready) saveLater(app);
}

} // namespace

QString ProgramTitle() { return QStringLiteral("奎维拉－Quorvella"); }

QString ConfigFolder()
{
    QString d = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!d.startsWith(u'/')) d = HomeFolder() + QStringLiteral("/.config");
    return d + QStringLiteral("/quorvella");
}

QString SettingsFilePath(const QString& app)
{
    return ConfigFolder() + u'/' + sanitize(app) + QStringLiteral(".ini");
}

QString GetSetting(const QString& app, const QString& section, const QString& key, const QString& def)
{
    Store& s = storeFor(app);
    const Entries& e = s.entries();
    const auto it = e.constFind(settingsKey(section, key));
    return it == e.cend() ? def : *it;
}

void SaveSetting(const QString& app, const QString& section, const QString& key, const QString& value)
{
    changeSetting(app, {Change::Kind::Set, settingsKey(section, key), value});
}

void DeleteSetting(const QString& app, const QString& section, const QString& key)
{
    if (key.isEmpty()) changeSetting(app, {Change::Kind::RemoveSection, encodeName(section) + u'/', {}});
    else changeSetting(app, {Change::Kind::Remove, settingsKey(section, key), {}});
}

QStringList SettingKeys(const QString& app, const QString& section)
{
    const QString prefix = encodeName(section) + u'/';
    const Entries& e = storeFor(app).entries();
    QStringList keys;
    for (auto it = e.lowerBound(prefix); it != e.cend() && it.key().startsWith(prefix); ++it)
        keys << decodeName(it.key().mid(prefix.size()));
    return keys;
}

bool FinishSettingsSaves(int waitMs)
{
    QElapsedTimer waited;
    waited.start();
    bool all = true;
    for (const std::shared_ptr<Store>& s : std::as_const(cache())) {
        if (!s->waiting()) continue;
        const int left = std::max<qint64>(0, waitMs - waited.elapsed());
        if (s->save(left)) continue;
        all = false;
        if (!s->waiting()) continue;  // failed, and said so
        // Still held by another copy: what could not be written is said, and goes.
        s->drop();
        ReportSaveFailure(s->path(), ReasonText(QStringLiteral("locked by another copy of the program")));
    }
    return all;
}

void ResetSettingsCache() { cache().clear(); }

QByteArray SettingsFileText(const SettingsEntries& entries)
{
    Entries map;
    for (auto it = entries.cbegin(); it != entries.cend(); ++it)
        map.insert(settingsKey(it.key().first, it.key().second), it.value());
    return iniBytes(map);
}

SettingsEntries ParseSettingsFileText(const QByteArray& text)
{
    Entries map;
    parseIni(text, &map);
    SettingsEntries out;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        const QString full = it.key();
        const qsizetype slash = full.indexOf(u'/');
        out.insert({decodeName(full.left(slash)), decodeName(full.mid(slash + 1))}, it.value());
    }
    return out;
}

} // namespace platform
