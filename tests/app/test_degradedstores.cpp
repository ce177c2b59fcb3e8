// The program with stores it cannot use as it finds them. A registry store
// or class store that cannot be read is kept beside itself (standard error
// says where) before it is written anew; with a configuration folder that
// takes no file, the control library's classes serve this run all the same,
// so the soft buttons are there, and standard error says once that the class
// store could not be saved. A pipe in a store's place holds nothing up.
#include "tests/app/program.h"
#include "tests/support/testenv.h"
#include "tests/support/x11util.h"

#include "platform/progfolder.h"
#include "platform/settings.h"
#include "platform/wholefile.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString configHome() { return qEnvironmentVariable("XDG_CONFIG_HOME"); }

// The copies kept beside a store, by name.
QStringList keptCopies(const QString& store)
{
    const QFileInfo fi(store);
    QStringList out;
    for (const QString& name : fi.dir().entryList({fi.fileName() + ".bad-*"}, QDir::Files))
        out << fi.dir().filePath(name);
    return out;
}

// A folder made read-only by a read-only bind mount of itself, while it lives.
class ReadOnlyMount {
public:
    explicit ReadOnlyMount(const QString& dir) : dir_(dir)
    {
        mounted_ = QProcess::execute("mount", {"--bind", dir, dir}) == 0;
        if (mounted_ && QProcess::execute("mount", {"-o", "remount,bind,ro", dir}) != 0) {
            QProcess::execute("umount", {dir});
            mounted_ = false;
        }
    }
    ~ReadOnlyMount()
    {
        if (mounted_) QProcess::execute("umount", {dir_});
    }
    bool mounted() const { return mounted_; }

private:
    QString dir_;
    bool mounted_ = false;
};

const char* const kRunOnly = "the SoftBtn control is registered for this run only";

} // namespace

class DegradedStoresTest : public ProgramOnDisplayTest {
protected:
    // Starts the program, waits for its keypad, closes it; its standard error.
    // A wrapper may start it (`path` with `args`), as long as it becomes the program (exec).
    QByteArray runUntilKeypadShows(const Program::Environment& adjust = {},
                                   Program::Rights rights = Program::Rights::Test, const QStringList& args = {},
                                   const QString& path = programPath())
    {
        Program program(args, path, Program::Screen::Display, adjust, rights);
        const unsigned long window = program.mainWindow();
        EXPECT_NE(window, 0UL) << "no main window appeared";
        if (window == 0) return {};
        EXPECT_TRUE(testenv::WaitFor([&] { return Program::keypadPixels(window) > 100; }))
            << "the soft buttons are missing from the window";
        EXPECT_TRUE(testenv::AskWindowToClose(window));
        EXPECT_TRUE(program.finished(testenv::kHangMs)) << "the program did not exit after its window closed";
        return program.process().readAllStandardError();
    }
};

TEST_F(DegradedStoresTest, AStoreThatCannotBeReadIsKeptBesideItAndWrittenAnew)
{
    struct Case {
        const char* name;
        QString store;  // under the configuration folder
        QByteArray content;
        // The store written anew: what it holds of the program's own and of the readable part.
        std::function<bool(const QByteArray&)> writtenAnew;
    } cases[] = {
        {"a registry store cut short", "/quorvella/registry.json",
         "{\"HKEY_CURRENT_USER\\\\Software\\\\Other\": {\"kept\": {\"type\": 1, \"te",
         [](const QByteArray& anew) {
             return QJsonDocument::fromJson(anew).isObject() && anew.contains("HKEY_CLASSES_ROOT");
         }},
        {"a class store with lines that are no entries", "/com-classes.ini",
         QByteArray("[Other.Thing\\CLSID]\n@={00000000-0000-0000-0000-000000000001}\n[CLSID\\{broken\n"
                    "\x01\x02 binary \0 bytes\nno sign here\n",
                    96),
         [](const QByteArray& anew) { return anew.contains("Vantrellis.SoftBtn") && anew.contains("Other.Thing"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testenv::FreshHome();
        Program::FreshRuntimeDir();
        const QString store = configHome() + c.store;
        testenv::WriteFile(store, c.content);

        const QByteArray said = runUntilKeypadShows();
        const QStringList kept = keptCopies(store);
        ASSERT_EQ(kept.size(), 1) << said.constData();
        EXPECT_EQ(testenv::ReadFile(kept[0]), c.content);
        EXPECT_EQ(said.count(QFile::encodeName(kept[0])), 1) << said.constData();
        const QByteArray anew = testenv::ReadFile(store);
        EXPECT_TRUE(c.writtenAnew(anew)) << anew.constData();
    }
}

TEST_F(DegradedStoresTest, AConfigurationFolderThatTakesNoFileStillGivesTheSoftButtons)
{
    std::unique_ptr<ReadOnlyMount> mount;
    struct Case {
        const char* name;
        // Makes the configuration folder for the program; "" when it cannot be made here (and why).
        std::function<QString(QString* why)> prepare;
        // Whether the program meets the permission bits; a case that needs
        // them must be made in CI, the others only where they can be.
        Program::Rights rights = Program::Rights::Test;
    } cases[] = {
        {"a folder blocked by a file",
         [](QString*) {
             const QString blocker = testenv::WriteFile(testenv::Root() + "/blocked-config", "a file, not a folder");
             return blocker + "/config";
         }},
        {"a read-only mount",
         [&mount](QString* why) -> QString {
             const QString dir = testenv::Root() + "/readonly-config";
             QDir().mkpath(dir + "/quorvella");
             // A registration whose library is gone: the program must register anew.
             testenv::WriteFile(dir + "/com-classes.ini",
                                "[Vantrellis.SoftBtn\\CLSID]\n@={00000000-0000-0000-0000-000000000002}\n");
             mount = std::make_unique<ReadOnlyMount>(dir);
             if (!mount->mounted()) {
                 *why = "no read-only bind mount here (it takes root with the right to mount)";
                 return {};
             }
             return dir;
         }},
        {"a folder without write permission",
         [](QString* why) -> QString {
             if (!testenv::OrdinaryUserLauncher()) {
                 *why = "the permission bits cannot be made to hold for the program here";
                 return {};
             }
             const QString dir = testenv::Root() + "/mode-config";
             QDir().mkpath(dir);
             QFile::setPermissions(dir, QFile::ReadOwner | QFile::ExeOwner);
             return dir;
         },
         Program::Rights::OrdinaryUser},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testenv::FreshHome();
        Program::FreshRuntimeDir();
        QString why;
        const QString config = c.prepare(&why);
        if (config.isEmpty()) {
            if (c.rights == Program::Rights::OrdinaryUser && testenv::InCI()) ADD_FAILURE() << why.toStdString();
            else std::printf("skipped \"%s\": %s\n", c.name, qPrintable(why));
            continue;
        }
        const QByteArray said = runUntilKeypadShows(
            [&](QProcessEnvironment& env) { env.insert("XDG_CONFIG_HOME", config); }, c.rights);
        EXPECT_EQ(said.count(kRunOnly), 1) << said.constData();
        mount.reset();
    }
}

// A pipe in place of the resume record or of the class store: nothing
// waits for a writer that never comes. The window comes up, standard error
// names the file and why it was passed over, the pipe stays as it was, and
// the command line's entry is in list 7 after the session's end (SIGTERM).
TEST_F(DegradedStoresTest, APipeInAStoresPlaceHoldsNothingUp)
{
    const struct Case {
        const char* name;
        std::function<QString()> path;
        const char* said;
    } cases[] = {
        {"the resume record", [] { return platform::ProgramFile("PauseRec.txt"); }, "PauseRec.txt”：不是普通文件"},
        {"the class store", [] { return configHome() + "/com-classes.ini"; },
         "com-classes.ini could not be saved (not a regular file); the SoftBtn control is registered for this run only"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testenv::FreshHome();
        Program::FreshRuntimeDir();
        const QString pipe = c.path();
        QDir().mkpath(QFileInfo(pipe).absolutePath());
        ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        const QString item = testenv::Root() + "/piped/new.mp3";

        Program program({item});
        ASSERT_NE(program.mainWindow(), 0UL) << "no main window appeared";
        program.process().terminate();
        ASSERT_TRUE(program.finished(testenv::kHangMs)) << "the program did not end at SIGTERM";
        const QByteArray said = program.process().readAllStandardError();
        EXPECT_TRUE(said.contains(c.said)) << said.constData();
        EXPECT_TRUE(platform::IsNoRegularFile(pipe));
        EXPECT_EQ(listSeven().value(0), item);
    }
}

// Without HOME (a service, a cron job, "env -i") the program keeps its
// stores in the home the password database gives the user: the class
// store from its start, the registry store with the restart entry at the
// session's end. It runs in a mount namespace of its own, where a folder of
// the test's stands in for that home.
TEST_F(DegradedStoresTest, WithoutHomeTheStoresGoToTheHomeOfThePasswordDatabase)
{
    const QTemporaryDir home(testenv::Root() + "/password-database-home-XXXXXX");
    QStringList unshare{"unshare", "--mount", "--propagation", "private"};
    if (::geteuid() != 0) unshare = QStringList{"unshare", "--user", "--map-root-user", "--mount", "--propagation", "private"};
    const bool namespaced = QProcess::execute(unshare[0], unshare.mid(1) << "true") == 0;
    if (!testenv::Available(namespaced, "a mount namespace of its own (unshare)")) return;
    // The test's own settings the program needs (no display, no session bus,
    // recorded effects, its own folders for the program and its socket);
    // nothing of a home.
    QStringList environment{"QT_QPA_PLATFORM=offscreen", "XDG_RUNTIME_DIR=" + Program::RuntimeDir(),
                            "QUORVELLA_HOME=" + platform::ProgramFolder()};
    for (const char* name : {"PATH", "QUORVELLA_TEST", "QUORVELLA_EFFECTS_LOG", "DBUS_SESSION_BUS_ADDRESS",
                             "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
        if (qEnvironmentVariableIsSet(name)) environment << QString::fromLatin1(name) + u'=' + qEnvironmentVariable(name);
    const QString script = QStringLiteral(
        "home=$(getent passwd \"$(id -u)\" | cut -d: -f6) && mount --bind \"$1\" \"$home\" && shift && exec env -i \"$@\"");
    Program program(unshare.mid(1) << "sh" << "-c" << script << "sh" << home.path() << environment << programPath(), unshare[0],
                    Program::Screen::Offscreen);
    const QString store = home.path() + "/.config/com-classes.ini";
    EXPECT_TRUE(testenv::WaitFor([&] { return testenv::ReadFile(store).contains("Vantrellis.SoftBtn"); }, 60000))
        << program.process().readAllStandardError().constData();
    program.process().terminate();
    ASSERT_TRUE(program.finished(30000)) << "the program did not end at SIGTERM";
    EXPECT_EQ(program.process().exitCode(), 0) << program.process().readAllStandardError().constData();
    EXPECT_TRUE(testenv::ReadFile(home.path() + "/.config/quorvella/registry.json").contains("RunOnce"));
}

// A configuration folder that another user made first, with links in it
// named like the files the program writes there (the class store's
// temporary and probe files under the names they once had, which the
// program's process id gave away; the program's own folder): nothing is
// read there nor written, so no link's file changes, and standard error
// says why. The soft buttons serve this run all the same.
TEST_F(DegradedStoresTest, AConfigurationFolderAnotherUserOwnsIsNeitherReadNorWritten)
{
    if (!testenv::Available(::geteuid() == 0, "root, to give a folder to another user")) return;
    const uid_t other = 65534;  // nobody
    const QTemporaryDir here(testenv::Root() + "/others-config-XXXXXX");
    const QString config = here.path() + "/config";
    QDir().mkpath(config);
    const QString victim = testenv::WriteFile(here.path() + "/victim.txt", "the user's own");
    const QString victimFolder = here.path() + "/victim-folder";
    QDir().mkpath(victimFolder);
    ASSERT_TRUE(QFile::link(victim, config + "/com-classes.ini"));
    ASSERT_TRUE(QFile::link(victimFolder, config + "/quorvella"));
    // The links named by the process id come from a wrapper that becomes the program.
    const QString script = QStringLiteral(
        "d=$1; v=$2; shift 2; for n in tmp probe; do ln -s \"$v\" \"$d/com-classes.ini.$n.$$\" || exit 97; done; "
        "chown -hR %1:%1 \"$d\" && exec \"$@\"").arg(other);

    const QByteArray said = runUntilKeypadShows(
        [&](QProcessEnvironment& env) { env.insert("XDG_CONFIG_HOME", config); }, Program::Rights::Test,
        {"-c", script, "sh", config, victim, programPath()}, QStringLiteral("/bin/sh"));
    EXPECT_EQ(testenv::ReadFile(victim), "the user's own");
    EXPECT_EQ(QDir(victimFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    EXPECT_EQ(said.count(kRunOnly), 1) << said.constData();
    EXPECT_TRUE(said.contains("belongs to another user")) << said.constData();
    // Nothing new in the folder: the four links only.
    EXPECT_EQ(QDir(config).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).size(), 4)
        << QDir(config).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).join(u' ').toStdString();
}
