/*
 * Checks the file-type and protocol associations the main window writes: the registry class for
 * the program, eight extensions and five protocols, the desktop entry with its MIME types, the
 * default-applications list, the engine paths and the control library's registration. Each fixture
 * test starts from a fresh home, so nothing carries over between tests. Small helpers read a key's
 * default value, a key=value line of a desktop-style file and a file's inode, which tells an
 * untouched file from one replaced with the same bytes. The copy test re-runs this binary under
 * another name and path, picked out by an environment flag.
 */
#include "tests/support/testenv.h"

#include "mainwindow/real.h"
#include "platform/desktopintegration.h"
#include "platform/progfolder.h"
#include "platform/registry.h"
#include "softbtn/classstore.h"
#include "softbtn/vantrellis_abi.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace platform;

namespace {

// Reads the unnamed default value of the key; a missing key or a value that is not REG_SZ yields
// the marker "<missing>", so an absent value never compares equal to an expected text.
QString defaultOf(HKEY root, const QString& key)
{
    const auto v = Registry::instance().queryValue(root, key, QString());
    return (v && v->type == REG_SZ) ? v->text : QStringLiteral("<missing>");
}

// Returns what follows "key=" on the first line starting with it, e.g. "Exec=/p %u" gives "/p %u";
// the '=' is part of the match, so Exec never matches ExecX, lines are split on LF only, and a key
// not found gives an empty QString.
QString valueOf(const QString& file, const QString& key)
{
    for (const QString& l : QString::fromUtf8(testenv::ReadFile(file)).split(u'\n'))
        if (l.startsWith(key + u'=')) return l.mid(key.size() + 1);
    return {};
}

// Gives 0 when stat fails. A file replaced by a new file (as with an atomic rename) gets a new
// inode, so a rewrite with identical bytes still shows up here.
ino_t inodeOf(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

class Associations : public ::testing::Test {
protected:
    // Every test starts from a fresh home so the registry file, desktop entry and mime apps list
    // of earlier tests cannot leak in.
    void SetUp() override { testenv::FreshHome(); }
};

} // namespace

TEST_F(Associations, ForcedAssociationWritesTheStoreAndTheDesktop)
{
    real().强制文件类型和协议关联();

    const QString exe = ExecutablePath();
    const QString e = ExecutableName();
    ASSERT_FALSE(e.isEmpty());
    // Icon index 0 of the executable, in the registry's "path,index" form.
    const QString icon = exe + ",0";
    // Expected unquoted here; the Child test below covers a path with a blank, where quotes are
    // required.
    const QString command = exe + " %1";
    const QString open = QStringLiteral("打开 用Quorvella(&O)");

    // Each row is a key under HKEY_CLASSES_ROOT with its expected default value: the class named
    // after the executable, its icon, two verbs sharing one command, then eight extensions that
    // each name that class.
    const struct { QString key; QString data; } rows[] = {
        {e, QStringLiteral("Quorvella文件")},
        {e + "\\DefaultIcon", icon},
        {e + "\\shell\\open", open},
        {e + "\\shell\\open\\command", command},
        {e + "\\shell\\play", QStringLiteral("播放 用Quorvella(&P)")},
        {e + "\\shell\\play\\command", command},
        {".rm", e}, {".mid", e}, {".mp3", e}, {".wav", e}, {".ram", e}, {".mpeg", e}, {".avi", e}, {".mpg", e},
    };
    // The key is streamed into the failure message so a mismatch names its row.
    for (const auto& row : rows) EXPECT_EQ(defaultOf(HKEY_CLASSES_ROOT, row.key), row.data) << row.key.toStdString();
    // Each protocol points at the class by name and also carries its own icon and open verb.
    for (const QString p : {"pnm", "rtsp", "mms", "mmst", "msbd"}) {
        EXPECT_EQ(defaultOf(HKEY_CLASSES_ROOT, p), e);
        EXPECT_EQ(defaultOf(HKEY_CLASSES_ROOT, p + "\\DefaultIcon"), icon);
        EXPECT_EQ(defaultOf(HKEY_CLASSES_ROOT, p + "\\shell\\open"), open);
        EXPECT_EQ(defaultOf(HKEY_CLASSES_ROOT, p + "\\shell\\open\\command"), command);
    }

    // The desktop: the entry runs this program with the opened file or address.
    EXPECT_EQ(valueOf(DesktopEntryPath(), "Exec"), DesktopExecArgument(exe) + " %u");
    // MimeType is a semicolon list; SkipEmptyParts drops the empty piece after a trailing ';'.
    const QStringList types = valueOf(DesktopEntryPath(), "MimeType").split(u';', Qt::SkipEmptyParts);
    for (const QString t : {"application/vnd.rn-realmedia", "audio/midi", "audio/mpeg", "audio/x-wav", "application/ram",
                            "video/mpeg", "video/x-msvideo", "x-scheme-handler/pnm", "x-scheme-handler/rtsp",
                            "x-scheme-handler/mms", "x-scheme-handler/mmst", "x-scheme-handler/msbd"}) {
        EXPECT_TRUE(types.contains(t)) << t.toStdString();
        // A type listed in the entry is not enough: the mime apps list must also map it to the
        // desktop file.
        EXPECT_TRUE(QString::fromUtf8(testenv::ReadFile(MimeAppsListPath())).contains(t + "=quorvella.desktop"))
            << t.toStdString();
    }
    // Every one of these types is known to the desktop: no package of our own.
    EXPECT_FALSE(QFileInfo::exists(MimePackagePath()));
}

TEST_F(Associations, RunningItAgainChangesAndRewritesNothing)
{
    real().强制文件类型和协议关联();
    // The registry store, desktop entry and mime apps list are captured after the first run; the
    // second run must keep both bytes and inodes, so values already right must not be written at
    // all.
    const QStringList files{Registry::instance().filePath(), DesktopEntryPath(), MimeAppsListPath()};
    QList<QByteArray> before;
    QList<ino_t> inodes;
    for (const QString& f : files) {
        before << testenv::ReadFile(f);
        inodes << inodeOf(f);
    }
    real().强制文件类型和协议关联();
    for (int i = 0; i < files.size(); ++i) {
        EXPECT_EQ(testenv::ReadFile(files[i]), before[i]) << files[i].toStdString();
        EXPECT_EQ(inodeOf(files[i]), inodes[i]) << files[i].toStdString() << " was rewritten";
    }
}

TEST_F(Associations, AChangedValueIsForcedBack)
{
    real().强制文件类型和协议关联();
    // Another player takes .mp3 in the registry and audio/mpeg in the mime list; the second call
    // has to overwrite both.
    Registry::instance().setValue(HKEY_CLASSES_ROOT, ".mp3", QString(), RegValue::String("otherplayer"));
    testenv::WriteFile(MimeAppsListPath(), "[Default Applications]\naudio/mpeg=other.desktop\n");
    real().强制文件类型和协议关联();
    EXPECT_EQ(defaultOf(HKEY_CLASSES_ROOT, ".mp3"), ExecutableName());
    EXPECT_TRUE(QString::fromUtf8(testenv::ReadFile(MimeAppsListPath())).contains("audio/mpeg=quorvella.desktop"));
    // The other handler is removed from the file, not kept beside the new mapping.
    EXPECT_FALSE(QString::fromUtf8(testenv::ReadFile(MimeAppsListPath())).contains("other.desktop"));
}

TEST_F(Associations, EnginePathsPointIntoTheProgramFolder)
{
    real().设置注册表Real项();
    // Engine values live under HKEY_LOCAL_MACHINE below this CLASSES path; each is an absolute
    // path built from ProgramFolder() with '/' separators, folders ending in '/'.
    const QString base = "Software\\CLASSES\\Software\\Brontavel\\Quorvella\\";
    const QString d = ProgramFolder();
    EXPECT_EQ(defaultOf(HKEY_LOCAL_MACHINE, base + "Preferences\\RS_Common"), d + "/real/Common/");
    EXPECT_EQ(defaultOf(HKEY_LOCAL_MACHINE, base + "Preferences\\RS_Plugins"), d + "/real/Plugins/");
    EXPECT_EQ(defaultOf(HKEY_LOCAL_MACHINE, base + "Preferences\\RS_Codecs"), d + "/real/Codecs/");
    EXPECT_EQ(defaultOf(HKEY_LOCAL_MACHINE, base + "RMACore:6.0"), d + "/dll/pncrt.dll");
    EXPECT_EQ(defaultOf(HKEY_LOCAL_MACHINE, base + "rpmOCXDLL"), d + "/dll/rmoc3260.dll");
}

// The control library of the window's buttons registers itself in the class
// store, where the window creates its buttons from.
TEST_F(Associations, TheControlLibraryIsRegisteredInTheClassStore)
{
    real().注册Dll文件();
    // The store is read back from StorePath(), so the check goes by what registration saved.
    vabi::classstore::Hive h;
    h.Load(vabi::classstore::StorePath());
    const QString library = QString::fromStdString(vabi::classstore::InprocServerOf(h, vabi::vantrellis::CLSID_SoftBtn));
    EXPECT_TRUE(library.endsWith("libVantrellis.so")) << library.toStdString();
    // The registered path must exist as well as end in the right name.
    EXPECT_TRUE(QFileInfo::exists(library));
}

// Run in a copy of this test program named "player copy" in a folder with a
// blank (started by the test below): the program's own class takes the
// copy's name, and the command holds the path quoted.
TEST(AssociationsOfACopy, Child)
{
    // Skips unless the parent test set the flag, so a normal run does not fail on the path checks.
    if (!qEnvironmentVariableIsSet("QUORVELLA_ASSOC_CHILD")) GTEST_SKIP() << "runs inside the copy only";
    testenv::FreshHome();
    const QString exe = ExecutablePath();
    ASSERT_TRUE(exe.endsWith("/dir with blank/player copy")) << exe.toStdString();
    ASSERT_EQ(ExecutableName(), QStringLiteral("player copy"));

    real().强制文件类型和协议关联();
    // Because the path holds blanks, the expected command wraps it in double quotes before %1.
    const QString command = u'"' + exe + QStringLiteral("\" %1");
    EXPECT_EQ(defaultOf(HKEY_CLASSES_ROOT, "player copy"), QStringLiteral("Quorvella文件"));
    EXPECT_EQ(defaultOf(HKEY_CLASSES_ROOT, "player copy\\shell\\open\\command"), command);
    EXPECT_EQ(defaultOf(HKEY_CLASSES_ROOT, "player copy\\shell\\play\\command"), command);
    EXPECT_EQ(defaultOf(HKEY_CLASSES_ROOT, "rtsp\\shell\\open\\command"), command);
    // Extensions name the copy's class, blank included.
    EXPECT_EQ(defaultOf(HKEY_CLASSES_ROOT, ".mp3"), QStringLiteral("player copy"));
    EXPECT_EQ(valueOf(DesktopEntryPath(), "Exec"), u'"' + exe + QStringLiteral("\" %u"));
}

TEST(AssociationsOfACopy, UseTheCopysNameAndQuoteItsPath)
{
    // Inside the child this test skips, so the copy never spawns itself again.
    if (qEnvironmentVariableIsSet("QUORVELLA_ASSOC_CHILD")) GTEST_SKIP();
    const QString dir = testenv::Root() + "/dir with blank";
    ASSERT_TRUE(QDir().mkpath(dir));
    const QString copy = dir + "/player copy";
    const QString self = QCoreApplication::applicationFilePath();
    // A hard link is tried first; when it fails, for instance across filesystems, the binary is
    // copied instead.
    if (::link(QFile::encodeName(self).constData(), QFile::encodeName(copy).constData()) != 0) {
        ASSERT_TRUE(QFile::copy(self, copy));
    }

    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QUORVELLA_ASSOC_CHILD", "1");
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(copy, {"--gtest_filter=AssociationsOfACopy.Child"});
    // Waits at most 30 seconds; channels are merged so a failure prints the child's whole log.
    ASSERT_TRUE(p.waitForFinished(30000));
    const QByteArray out = p.readAll();
    EXPECT_EQ(p.exitCode(), 0) << out.constData();
    // Exit code 0 also holds when Child skipped, so the summary line is what proves it ran and
    // passed.
    EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.constData();
}
