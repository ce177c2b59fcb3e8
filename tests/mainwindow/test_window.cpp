/*
 * Checks the main window's auto-hide slide and the single-instance guard. Each SlideTest case
 * starts from a fresh home, reset playback state and a shown window at a fixed place and size,
 * then calls the slide routines and checks Top, Left and the AutoHideVisible flag. The
 * single-instance test leaves a stale socket file before EnsureSingleInstance runs and releases
 * the instance afterwards.
 */
#include "tests/support/testenv.h"

#include "core/playbackstate.h"
#include "mainwindow/real.h"
#include "mainwindow/windowbehaviour.h"
#include "platform/localsocket.h"
#include "platform/settings.h"

#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace core;

class SlideTest : public ::testing::Test {
protected:
    CReal& r = real();
    void SetUp() override
    {
        testenv::FreshHome();
        ResetPlaybackState();
        r.show();
        r.Move(1500, 0, 6000, 3000);
    }
};

TEST_F(SlideTest, SlideInStepsDownUntilVisible)
{
    // Steps of Height / 50 twips from fully hidden until Top reaches 20.
    const int h = r.Height();
    const int step = h / 50;
    r.setTop(-h);
    SlideMainWindowIn();
    // Worked example: with a height of 3000 the step is 60, and 51 steps from -3000 stop at 60,
    // the first value not below 20.
    int expected = -h;
    while (expected < 20) expected += step;
    EXPECT_EQ(r.Top(), expected);
    EXPECT_TRUE(PS().AutoHideVisible);

    PS().AutoHideVisible = false;
    // A window already at 300 is not hidden, so sliding in leaves both its place and the flag
    // alone.
    r.setTop(300);
    SlideMainWindowIn();
    EXPECT_EQ(r.Top(), 300);
    EXPECT_FALSE(PS().AutoHideVisible);
}

TEST_F(SlideTest, SlideOutStopsWhenAutoHideIsOffAndHidesOtherwise)
{
    r.setTop(600);
    SlideMainWindowOut();  // check6 missing reads "0"
    EXPECT_EQ(r.Top(), 600);

    platform::SaveProgramSetting(QStringLiteral("选项设置"), "check6", "1");
    // Keep the pointer well below the window so it does not call the window back.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QCursor::setPos(screen.center().x(), screen.bottom() - 2);
    PS().AutoHideVisible = true;
    SlideMainWindowOut();
    // Once slid out, the window lies wholly above the screen top and is centred across the screen
    // within 15.
    EXPECT_LE(r.Top(), -r.Height());
    EXPECT_FALSE(PS().AutoHideVisible);
    EXPECT_NEAR(r.Left(), (screen.width() * 15 - r.Width()) / 2, 15);
}

TEST(SingleInstance, FirstCopyServesAndAStaleSocketMeansNoOtherCopy)
{
    testenv::FreshHome();
    // A stale socket left by a copy that crashed: bound, then closed without being removed.
    const QByteArray name = QFile::encodeName(InstanceSocketPath());
    QDir().mkpath(QFileInfo(InstanceSocketPath()).absolutePath());
    const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(s, 0);
    sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    // Copying at most size - 1 bytes into the zeroed address keeps the path NUL-terminated.
    std::strncpy(addr.sun_path, name.constData(), sizeof addr.sun_path - 1);
    ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::close(s);
    EnsureSingleInstance(&real());
    platform::LocalConnection next;
    // This succeeds only if EnsureSingleInstance replaced the stale file and is now listening.
    EXPECT_TRUE(next.connectTo(InstanceSocketPath(), 1000)) << "this copy does not listen";
    // Frees the socket path for later tests.
    ReleaseSingleInstance();
}
