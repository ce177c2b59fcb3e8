/*
 * Tests how a program path is written into a desktop entry's Exec value, which file extensions are
 * accepted and which MIME types they map to, and what RegisterDesktopHandlers writes to the
 * desktop entry, to the Default Applications group of mimeapps.list and to a MIME package. Local
 * helpers read these files back as a desktop would: parseExec undoes the value escapes and then
 * the argument quoting, valueOf and groupLines pull keys and groups out of ini-style text, and
 * inodeOf tells whether a file object was replaced. Tests built on the Desktop fixture call
 * testenv::FreshHome first. Autostart entries are written, read back and removed the same way.
 */
#include "tests/support/testenv.h"

#include "platform/desktopintegration.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace platform;

namespace {

// The Exec value as a desktop reads it back: the general value escapes
// undone, then split into arguments by the quoting rules, "%%" made "%".
QStringList parseExec(const QString& value)
{
    // First pass, the general value escapes: a backslash takes the next character, with n, t, r
    // and s becoming line break, tab, carriage return and space and any other character passing
    // through. So written "\\$" becomes "\$" here and is left for the quoting pass. A lone
    // trailing backslash is kept as it is.
    QString v;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == u'\\' && i + 1 < value.size()) {
            const QChar n = value[++i];
            v += n == u'n' ? QChar(u'\n') : n == u't' ? QChar(u'\t') : n == u'r' ? QChar(u'\r') : n == u's' ? QChar(u' ') : n;
        } else {
            v += value[i];
        }
    }
    // Second pass: split on spaces. Runs of spaces are skipped, so they never produce empty
    // arguments.
    QStringList args;
    qsizetype i = 0;
    while (i < v.size()) {
        if (v[i] == u' ') { ++i; continue; }
        QString a;
        // Quoted argument: inside the quotes a backslash takes the next character literally. For
        // example, the value "/opt/a\\"b/q" (quotes included) is "/opt/a\"b/q" after the first
        // pass and /opt/a"b/q after this one. If the closing quote is missing, the skip below
        // steps past the end and the loop stops.
        if (v[i] == u'"') {
            ++i;
            while (i < v.size() && v[i] != u'"') {
                if (v[i] == u'\\' && i + 1 < v.size()) ++i;
                a += v[i++];
            }
            ++i;
        } else {
            while (i < v.size() && v[i] != u' ') a += v[i++];
        }
        // "%%" is undone only after splitting, so a field code such as %u is returned untouched as
        // its own argument.
        args << a.replace(QStringLiteral("%%"), QStringLiteral("%"));
    }
    return args;
}

// Returns the text after the first line that starts with "key=", whatever group it is in. A
// missing key and an empty value both give an empty string.
QString valueOf(const QString& file, const QString& key)
{
    for (const QString& l : QString::fromUtf8(testenv::ReadFile(file)).split(u'\n'))
        if (l.startsWith(key + u'=')) return l.mid(key.size() + 1);
    return {};
}

// The lines of one group of an ini-style file.
QStringList groupLines(const QString& file, const QString& group)
{
    QStringList out;
    bool in = false;
    for (const QString& l : QString::fromUtf8(testenv::ReadFile(file)).split(u'\n')) {
        // A header line switches collection on or off. Lines before the first header are never
        // collected, and blank lines are dropped, so comparisons ignore the spacing between
        // groups.
        if (l.startsWith(u'[')) { in = l == u'[' + group + u']'; continue; }
        if (in && !l.isEmpty()) out << l;
    }
    return out;
}

ino_t inodeOf(const QString& path)
{
    struct stat st {};
    // A failed stat gives 0. If a file is saved by writing a new file and renaming it over the old
    // one, it gets a new inode. Unchanged bytes together with an unchanged inode therefore show
    // the file was left alone.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

class Desktop : public ::testing::Test {
protected:
    void SetUp() override { testenv::FreshHome(); }
};

} // namespace

TEST(DesktopExec, QuotesWhatTheFormatReservesAndReadsBackToThePath)
{
    // The second column is the exact return of DesktopExecArgument, written as C literals. A plain
    // path stays bare. A space, a quote, "$", a backslash, an apostrophe or an empty path forces
    // quotes, while "%" is only doubled. A single backslash ends up as four: it is doubled once
    // for the quoting and once more for the value escapes.
    const struct { const char* path; const char* written; } cases[] = {
        {"/usr/bin/quorvella", "/usr/bin/quorvella"},
        {"/opt/my player/quorvella", "\"/opt/my player/quorvella\""},
        {"/opt/a\"b/q", "\"/opt/a\\\\\"b/q\""},
        {"/opt/$HOME/q", "\"/opt/\\\\$HOME/q\""},
        {"/opt/back\\slash/q", "\"/opt/back\\\\\\\\slash/q\""},
        {"/opt/100%/q", "/opt/100%%/q"},
        {"/opt/it's/q", "\"/opt/it's/q\""},
        {"", "\"\""},
    };
    for (const auto& c : cases) {
        const QString path = QString::fromUtf8(c.path);
        const QString written = DesktopExecArgument(path);
        EXPECT_EQ(written, QString::fromUtf8(c.written)) << c.path;
        // " %u" is appended as in a real entry. Reading it back must give exactly the path and %u,
        // so the quoting keeps each path a single argument.
        EXPECT_EQ(parseExec(written + QStringLiteral(" %u")), (QStringList{path, "%u"})) << c.path;
    }
    // A line break or tab in a path survives the value escapes.
    const QString odd = QStringLiteral("/opt/line\nbreak\tand tab/q");
    // A raw line break would end the line in the desktop file, so it must be written as an escape.
    // parseExec turns it back into the original text.
    EXPECT_FALSE(DesktopExecArgument(odd).contains(u'\n'));
    EXPECT_EQ(parseExec(DesktopExecArgument(odd)), QStringList{odd});
}

TEST(DesktopExtensions, RefusesSeparatorsBlanksControlsAndWildcards)
{
    // A leading dot is optional, and inner dots and non-ASCII letters are accepted. Refused: empty
    // or dot-only names, any whitespace (including U+3000 and blanks at either end), path
    // separators, "..", ";" and ":", glob wildcards and brackets, control characters and the
    // U+200E format character.
    const struct { QString typed; bool ok; } cases[] = {
        {".mp3", true},         {"mp3", true},          {".RMVB", true},        {QStringLiteral(".音乐"), true},
        {".tar.gz", true},      {"", false},            {".", false},           {"..", false},
        {".a b", false},        {" .mp3", false},       {".mp3 ", false},       {".a\tb", false},
        {".a/b", false},        {".a\\b", false},       {"../x", false},        {".a;b", false},
        {".a:b", false},        {".a*", false},         {".a?", false},         {".[ab]", false},
        {QString::fromUtf8(".a\x01"), false}, {QStringLiteral(".a\u200Eb"), false}, {QStringLiteral(".a\u3000b"), false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsAcceptableExtension(c.typed), c.ok) << c.typed.toStdString();
}

TEST(DesktopExtensions, MimeTypesComeFromTheDesktopOrAreTheProgramsOwn)
{
    // own reports whether the type is one the program makes up for itself; it is false for types
    // the desktop already knows. The leading dot and letter case do not matter ("MID").
    bool own = true;
    EXPECT_EQ(MimeTypesForExtension(".mp3", &own), QStringList{"audio/mpeg"});
    EXPECT_FALSE(own);
    EXPECT_EQ(MimeTypesForExtension("MID", &own), QStringList{"audio/midi"});
    EXPECT_FALSE(own);
    EXPECT_EQ(MimeTypesForExtension(".qvzk", &own), QStringList{"application/x-quorvella-qvzk"});
    EXPECT_TRUE(own);
    // Characters a MIME type name cannot hold are spelled out.
    EXPECT_EQ(MimeTypesForExtension(QStringLiteral(".音"), &own), QStringList{"application/x-quorvella-_97f3"});
}

TEST_F(Desktop, RegistersEntryDefaultsAndPackage)
{
    const QString exe = QStringLiteral("/opt/my player/quorvella");
    // ".a b" is refused and dropped. It appears in neither MimeType nor the package, and
    // registration still succeeds.
    ASSERT_TRUE(RegisterDesktopHandlers(exe, {".mp3", ".QvZk", ".a b"}, {"rtsp", "mms"}));

    const QString entry = DesktopEntryPath();
    EXPECT_EQ(entry, qEnvironmentVariable("XDG_DATA_HOME") + "/applications/quorvella.desktop");
    EXPECT_EQ(valueOf(entry, "Exec"), QStringLiteral("\"/opt/my player/quorvella\" %u"));
    EXPECT_EQ(parseExec(valueOf(entry, "Exec")), (QStringList{exe, "%u"}));
    EXPECT_EQ(valueOf(entry, "Type"), QStringLiteral("Application"));
    // Extension types come first, in the given order, with ".QvZk" lowercased. Schemes follow as
    // x-scheme-handler types, and every item ends with ";".
    EXPECT_EQ(valueOf(entry, "MimeType"),
              QStringLiteral("audio/mpeg;application/x-quorvella-qvzk;x-scheme-handler/rtsp;x-scheme-handler/mms;"));

    EXPECT_EQ(MimeAppsListPath(), qEnvironmentVariable("XDG_CONFIG_HOME") + "/mimeapps.list");
    // Default Applications gets one line per type, in the same order as MimeType, with no trailing
    // ";".
    EXPECT_EQ(groupLines(MimeAppsListPath(), "Default Applications"),
              (QStringList{"audio/mpeg=quorvella.desktop", "application/x-quorvella-qvzk=quorvella.desktop",
                           "x-scheme-handler/rtsp=quorvella.desktop", "x-scheme-handler/mms=quorvella.desktop"}));

    const QString package = QString::fromUtf8(testenv::ReadFile(MimePackagePath()));
    EXPECT_TRUE(package.contains("<mime-type type=\"application/x-quorvella-qvzk\">")) << package.toStdString();
    EXPECT_TRUE(package.contains("<glob pattern=\"*.qvzk\"/>"));
    // The package holds only the program's own types, so audio/mpeg, which the desktop knows, is
    // absent.
    EXPECT_FALSE(package.contains("mpeg"));
    EXPECT_FALSE(package.contains("a b"));
    // The database is only checked where update-mime-database is installed. testenv::Available
    // decides whether the block runs.
    if (testenv::Available(!QStandardPaths::findExecutable("update-mime-database").isEmpty(),
                           "no update-mime-database")) {
        // The desktop's database knows the new type.
        EXPECT_TRUE(QFileInfo::exists(XdgDataHome() + "/mime/mime.cache"));
        EXPECT_TRUE(QFileInfo::exists(XdgDataHome() + "/mime/application/x-quorvella-qvzk.xml"));
        EXPECT_TRUE(QString::fromUtf8(testenv::ReadFile(XdgDataHome() + "/mime/globs2")).contains("*.qvzk"));
    }
}

TEST_F(Desktop, KeepsWhatOthersWroteAndGrowsItsOwnLists)
{
    // mimeapps.list is seeded with entries from other programs, including a default for
    // audio/mpeg.
    testenv::WriteFile(MimeAppsListPath(), "[Added Associations]\n"
                                           "audio/mpeg=vlc.desktop;\n"
                                           "\n"
                                           "[Default Applications]\n"
                                           "image/png=eog.desktop\n"
                                           "audio/mpeg=vlc.desktop\n"
                                           "\n"
                                           "[Removed Associations]\n"
                                           "video/mp4=totem.desktop;\n");
    ASSERT_TRUE(RegisterDesktopHandlers("/usr/bin/quorvella", {".mp3", ".qvza"}, {}));
    ASSERT_TRUE(RegisterDesktopHandlers("/usr/bin/quorvella", {".qvzb"}, {"pnm"}));

    // The Added and Removed groups are left exactly as written.
    EXPECT_EQ(groupLines(MimeAppsListPath(), "Added Associations"), QStringList{"audio/mpeg=vlc.desktop;"});
    EXPECT_EQ(groupLines(MimeAppsListPath(), "Removed Associations"), QStringList{"video/mp4=totem.desktop;"});
    // image/png keeps its line. The audio/mpeg default is taken over in place. New types are
    // appended in registration order, across both calls.
    EXPECT_EQ(groupLines(MimeAppsListPath(), "Default Applications"),
              (QStringList{"image/png=eog.desktop", "audio/mpeg=quorvella.desktop",
                           "application/x-quorvella-qvza=quorvella.desktop",
                           "application/x-quorvella-qvzb=quorvella.desktop", "x-scheme-handler/pnm=quorvella.desktop"}));
    // The second registration adds to the entry's MimeType list instead of replacing it, and the
    // package keeps the types from both calls.
    EXPECT_EQ(valueOf(DesktopEntryPath(), "MimeType"),
              QStringLiteral("audio/mpeg;application/x-quorvella-qvza;application/x-quorvella-qvzb;x-scheme-handler/pnm;"));
    const QString package = QString::fromUtf8(testenv::ReadFile(MimePackagePath()));
    EXPECT_TRUE(package.contains("*.qvza"));
    EXPECT_TRUE(package.contains("*.qvzb"));
}

TEST_F(Desktop, RepeatingARegistrationRewritesNothing)
{
    ASSERT_TRUE(RegisterDesktopHandlers("/usr/bin/quorvella", {".mp3", ".qvzc"}, {"rtsp"}));
    const QStringList files{DesktopEntryPath(), MimeAppsListPath(), MimePackagePath()};
    QList<QByteArray> bytes;
    QList<ino_t> inodes;
    for (const QString& f : files) {
        bytes << testenv::ReadFile(f);
        inodes << inodeOf(f);
    }
    // The same set written with different letter case counts as a repeat, so all three files keep
    // their bytes and their inodes.
    ASSERT_TRUE(RegisterDesktopHandlers("/usr/bin/quorvella", {".MP3", ".qvzc"}, {"RTSP"}));
    for (int i = 0; i < files.size(); ++i) {
        EXPECT_EQ(testenv::ReadFile(files[i]), bytes[i]) << files[i].toStdString();
        EXPECT_EQ(inodeOf(files[i]), inodes[i]) << files[i].toStdString() << " was rewritten";
    }
    // A copy of the program under another path takes the entry over.
    ASSERT_TRUE(RegisterDesktopHandlers("/home/u/bin/quorvella2", {".mp3"}, {}));
    // The Exec line is bare here because this path needs no quoting.
    EXPECT_EQ(valueOf(DesktopEntryPath(), "Exec"), QStringLiteral("/home/u/bin/quorvella2 %u"));
}

TEST_F(Desktop, NothingToRegisterTouchesNothing)
{
    // An empty request and a request with only refused extensions and schemes both return true but
    // create none of the three files.
    ASSERT_TRUE(RegisterDesktopHandlers("/usr/bin/quorvella", {}, {}));
    ASSERT_TRUE(RegisterDesktopHandlers("/usr/bin/quorvella", {".a b", "", "x/y"}, {"bad proto"}));
    EXPECT_FALSE(QFileInfo::exists(DesktopEntryPath()));
    EXPECT_FALSE(QFileInfo::exists(MimeAppsListPath()));
    EXPECT_FALSE(QFileInfo::exists(MimePackagePath()));
}

TEST_F(Desktop, AutostartEntryIsWrittenAndRemoved)
{
    const QString path = AutostartEntryPath("quorvella.desktop");
    // Autostart entries live under XDG_CONFIG_HOME/autostart, named by the file name given.
    EXPECT_EQ(path, qEnvironmentVariable("XDG_CONFIG_HOME") + "/autostart/quorvella.desktop");
    ASSERT_TRUE(WriteAutostartEntry("quorvella.desktop", "/opt/my player/quorvella"));
    EXPECT_EQ(parseExec(valueOf(path, "Exec")), QStringList{"/opt/my player/quorvella"});
    EXPECT_EQ(valueOf(path, "Type"), QStringLiteral("Application"));
    EXPECT_EQ(valueOf(path, "X-GNOME-Autostart-enabled"), QStringLiteral("true"));

    // Extra arguments follow the program. "a b" reads back as one argument, so arguments are
    // quoted like the path.
    ASSERT_TRUE(WriteAutostartEntry("other.desktop", "/usr/bin/quorvella", {"--restart", "a b"}));
    EXPECT_EQ(parseExec(valueOf(AutostartEntryPath("other.desktop"), "Exec")),
              (QStringList{"/usr/bin/quorvella", "--restart", "a b"}));

    EXPECT_TRUE(RemoveAutostartEntry("quorvella.desktop"));
    EXPECT_FALSE(QFileInfo::exists(path));
    // Removing an entry that is already gone still returns true. Only the named file is removed.
    EXPECT_TRUE(RemoveAutostartEntry("quorvella.desktop"));  // already gone
    EXPECT_TRUE(QFileInfo::exists(AutostartEntryPath("other.desktop")));
}
