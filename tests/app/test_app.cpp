#include "tests/support/testenv.h"
#include "tests/support/x11util.h"

#include <QDir>
#include <QProcess>
#include <gtest/gtest.h>

// The program starts into its main window on the test display and ends
// cleanly when the window closes.
TEST(Program, StartsIntoItsMainWindowAndClosesCleanly)
{
    REQUIRE_SERVICES();
    const QString exe = qEnvironmentVariable("QUORVELLA_BINARY_DIR") + "/app/quorvella";
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("QT_QPA_PLATFORM");  // the program picks the X11 platform itself
    p.setProcessEnvironment(env);
    p.start(exe, {});
    ASSERT_TRUE(p.waitForStarted(5000));

    // Find its window by title on the display and close it as a user would.
    QString id;
    testenv::WaitFor([&] {
        QProcess s;
        s.start("xdotool", {"search", "--onlyvisible", "--name", "Quorvella"});
        s.waitForFinished(3000);
        id = QString::fromUtf8(s.readAllStandardOutput()).trimmed().section('\n', 0, 0);
        return !id.isEmpty();
    }, 15000);
    ASSERT_FALSE(id.isEmpty()) << "no main window appeared";
    ASSERT_TRUE(testenv::AskWindowToClose(id.toULong()));
    if (!p.waitForFinished(10000)) {
        p.kill();
        FAIL() << "the program did not exit after its window closed";
    }
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
}
