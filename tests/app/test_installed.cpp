// The program as installed: `cmake --install` into a prefix of the test's
// own, then started from there while the build tree's private libraries are
// out of its sight (a mount namespace of its own hides their folders) and
// libraries planted in their place would leave a mark if they were loaded.
// The installed program takes its control library and network module from
// the installation, writes that place into the class store, and loads
// nothing from where the build tree had its libraries.
#include "tests/app/program.h"
#include "tests/support/httpserver.h"
#include "tests/support/testenv.h"

#include "softbtn/classstore.h"
#include "softbtn/comhost.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>
#include <functional>
#include <unistd.h>

namespace {

QString buildDir() { return qEnvironmentVariable("QUORVELLA_BINARY_DIR"); }

// The installation, made once per test process; "" (and why) when it failed.
QString installedPrefix(QString* why)
{
    static QString prefix, failure;
    static bool done = false;
    if (!done) {
        done = true;
        const QString dir = testenv::Root() + "/installed";
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral(QUORVELLA_CMAKE_COMMAND), {"--install", buildDir(), "--prefix", dir});
        const bool ok = p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        if (ok) prefix = dir;
        else failure = QString::fromLocal8Bit(p.readAll());
    }
    if (why) *why = failure;
    return prefix;
}

// The installed file among the prefix's files whose name is `name`.
QString installedFile(const QString& prefix, const QString& name)
{
    QDirIterator it(prefix, {name}, QDir::Files, QDirIterator::Subdirectories);
    return it.hasNext() ? it.next() : QString();
}

// How the program is started in a mount namespace of its own: as root
// directly, else as root of a user namespace of its own. Empty when this
// machine makes neither.
QStringList namespaceCommand()
{
    static const QStringList command = [] {
        QList<QStringList> tries = {{"--mount", "--propagation", "private"},
                                    {"--user", "--map-root-user", "--mount", "--propagation", "private"}};
        if (::geteuid() != 0) tries.removeFirst();
        for (const QStringList& t : tries)
            if (QProcess::execute("unshare", t + QStringList{"--", "true"}) == 0) return t;
        return QStringList();
    }();
    return command;
}

// Renames a file away while it lives.
class Away {
public:
    explicit Away(const QString& path) : path_(path) { moved_ = !path.isEmpty() && QFile::rename(path, path + ".away"); }
    ~Away()
    {
        if (moved_) QFile::rename(path_ + ".away", path_);
    }
    bool moved() const { return moved_; }

private:
    QString path_;
    bool moved_ = false;
};

class InstalledProgram : public ProgramOnDisplayTest {
protected:
    QString prefix;

    void SetUp() override
    {
        ProgramOnDisplayTest::SetUp();
        if (IsSkipped()) return;
        QString why;
        prefix = installedPrefix(&why);
        ASSERT_FALSE(prefix.isEmpty()) << "cmake --install failed: " << why.toStdString();
    }

    // Starts the installed program with `args` where the build tree's
    // private library folders -- where they are now, and the control
    // library's folder of earlier builds -- hold planted libraries only.
    std::unique_ptr<Program> startHidingTheBuildTree(const QStringList& args, const QString& mark)
    {
        const QString build = buildDir();
        const QString script = QStringLiteral(
            "set -e; planted=$1; shift; "
            "for dir in \"$1\" \"$2\"; do mount -t tmpfs planted \"$dir\"; "
            "for lib in libVantrellis.so libquorvella_net.so; do cp \"$planted\" \"$dir/$lib\"; done; done; "
            "shift 2; exec \"$@\"");
        const QStringList command = namespaceCommand() +
                                    QStringList{"--", "sh", "-c", script, "sh", QStringLiteral(QUORVELLA_PLANTED_LIBRARY),
                                                build + "/lib/quorvella", build + "/softbtn", prefix + "/bin/" + QFileInfo(programPath()).fileName()} +
                                    args;
        return std::make_unique<Program>(command, QStringLiteral("unshare"), Program::Screen::Display,
                                         [&](QProcessEnvironment& env) { env.insert("QUORVELLA_PLANTED_MARK", mark); });
    }
};

} // namespace

// Nothing the installation holds names the build tree's library folders:
// not the program (its debug information aside), not its libraries.
TEST_F(InstalledProgram, HoldsNoPathIntoTheBuildTree)
{
    const QString build = buildDir();
    const QList<QString> paths = {build + "/lib/", build + "/softbtn/libVantrellis"};
    QDirIterator it(prefix, QDir::Files, QDirIterator::Subdirectories);
    int files = 0;
    while (it.hasNext()) {
        const QString file = it.next();
        ++files;
        QByteArray bytes = testenv::ReadFile(file);
        if (bytes.startsWith("\x7f" "ELF")) {
            const QString stripped = testenv::Root() + "/stripped";
            ASSERT_EQ(QProcess::execute("objcopy", {"--strip-debug", file, stripped}), 0) << file.toStdString();
            bytes = testenv::ReadFile(stripped);
        }
        for (const QString& path : paths) {
            const QByteArray utf16(reinterpret_cast<const char*>(path.utf16()), path.size() * 2);
            EXPECT_FALSE(bytes.contains(path.toUtf8()) || bytes.contains(utf16))
                << file.toStdString() << " names " << path.toStdString();
        }
    }
    EXPECT_GE(files, 4);  // the program, its two libraries, its captions
}

// The installed program on the display, its soft buttons drawn and a page
// fetched from a server on this machine; then without its network module,
// and without its control library. Whatever the class store says (here:
// the build tree's control library, as a start from the build tree left
// it), no planted library is ever loaded.
TEST_F(InstalledProgram, UsesItsOwnLibrariesAndNoneFromTheBuildTree)
{
    if (namespaceCommand().isEmpty()) {
        if (qEnvironmentVariableIsSet("CI")) FAIL() << "no mount namespace can be made here";
        GTEST_SKIP() << "no mount namespace can be made here (root or user namespaces needed)";
    }
    const QString controls = QFileInfo(installedFile(prefix, "libVantrellis.so")).canonicalFilePath();
    const QString network = QFileInfo(installedFile(prefix, "libquorvella_net.so")).canonicalFilePath();
    ASSERT_FALSE(controls.isEmpty()) << "the control library is not installed";
    ASSERT_FALSE(network.isEmpty()) << "the network module is not installed";
    EXPECT_EQ(QFileInfo(controls).absolutePath(), QFileInfo(network).absolutePath());

    const struct Case {
        const char* name;
        QString missing;    // the installed library taken away for the case
        bool softButtons;   // drawn
        bool fetched;       // the page was asked for
        const char* said;   // what standard error says of the missing library
    } cases[] = {
        {"installed whole", "", true, true, ""},
        {"without its network module", network, true, false, "libquorvella_net.so"},
        {"without its control library", controls, false, true, "libVantrellis.so was not found"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testenv::FreshHome();
        Program::FreshRuntimeDir();
        // The class store as the program started from the build tree leaves it.
        const QString buildLibrary = buildDir() + "/lib/quorvella/libVantrellis.so";
        ASSERT_EQ(vhost::RegisterServer(buildLibrary), vabi::S_OK);
        const Away away(c.missing);
        ASSERT_EQ(away.moved(), !c.missing.isEmpty());
        testhttp::Server server;
        server.route("/page.htm", testhttp::Response::Fixed("<html><a href=\"tone.mp3\">tone</a></html>"));
        const QString mark = testenv::Root() + QStringLiteral("/planted-mark-%1").arg(++n);

        std::unique_ptr<Program> program = startHidingTheBuildTree({server.url("/page.htm")}, mark);
        const unsigned long window = program->mainWindow();
        ASSERT_NE(window, 0UL) << "no main window appeared: " << program->process().readAllStandardError().constData();
        QByteArray said;
        const bool told = testenv::WaitFor([&] {
            said += program->process().readAllStandardError();
            return said.contains(c.said);
        });
        EXPECT_TRUE(told) << said.constData();
        EXPECT_EQ(testenv::WaitFor([&] { return server.requestCount() > 0; }, c.fetched ? testenv::kHangMs : 2000), c.fetched);
        if (c.fetched) {
            EXPECT_EQ(server.lastRequest().path, QStringLiteral("/page.htm"));
        }
        // Started with an item, the window waits above the screen: it is brought into view.
        QProcess::execute("xdotool", {"windowmove", QString::number(window), "0", "0"});
        EXPECT_EQ(testenv::WaitFor([&] { return Program::keypadPixels(window) > 100; }, c.softButtons ? testenv::kHangMs : 2000),
                  c.softButtons);

        // What the process has loaded: its own libraries, from the installation.
        const QString maps = QString::fromUtf8(testenv::ReadFile(QStringLiteral("/proc/%1/maps").arg(program->pid())));
        EXPECT_EQ(maps.contains(controls), c.softButtons);
        EXPECT_EQ(maps.contains(network), c.fetched);
        EXPECT_FALSE(maps.contains(buildDir() + "/")) << maps.toStdString();
        EXPECT_FALSE(QFile::exists(mark)) << testenv::ReadFile(mark).constData();

        // The class store names the installed control library once the program has registered it.
        vabi::classstore::Hive store;
        ASSERT_TRUE(store.Load(vabi::classstore::StorePath()));
        const QString registered =
            QString::fromStdString(vabi::classstore::InprocServerOf(store, vabi::vantrellis::CLSID_SoftBtn));
        EXPECT_EQ(registered, c.softButtons ? controls : buildLibrary);
    }
}
