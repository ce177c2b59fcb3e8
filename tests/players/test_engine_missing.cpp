// A player whose engine library cannot be loaded raises its error event with
// a text that names the library, and nothing crashes. The library is loaded
// once per process, so this test has a process of its own.
#include "tests/players/playertest.h"

#include <QTemporaryDir>

using namespace players;
using namespace playertest;

TEST(EngineMissing, BothControlsReportThatTheEngineCannotBeLoaded)
{
    // Before anything loads libmpv (honoured under QUORVELLA_TEST=1 only).
    qputenv("QUORVELLA_TEST_MPV_LIBRARY", "/nonexistent/libmpv-missing.so.2");
    QTemporaryDir dir;
    const QString clip = testenv::WriteFile(dir.filePath("clip.wav"), "RIFF");

    MediaPlayerControl mp;
    MpLog log(mp);
    mp.setMPFileName(clip);
    ASSERT_TRUE(testenv::WaitFor([&] { return log.errors > 0; })) << log.events.join(", ").toStdString();
    EXPECT_EQ(mp.MPPlayState(), mpClosed);
    EXPECT_EQ(mp.MPErrorCode(), kErrNoEngine);
    EXPECT_TRUE(mp.MPErrorDescription().startsWith("播放引擎无法启动 (")) << mp.MPErrorDescription().toStdString();
    EXPECT_TRUE(mp.MPErrorDescription().contains("libmpv-missing.so.2")) << mp.MPErrorDescription().toStdString();
    mp.MPPlay();  // nothing to play with, and no crash
    mp.setMPVolume(-500);

    RealPlayerControl ra;
    RealLog rlog(ra);
    ra.setRealSource(clip);
    ra.RealStart();
    ASSERT_TRUE(testenv::WaitFor([&] { return !rlog.lastError.isEmpty(); }));
    EXPECT_EQ(rlog.lastError, mp.MPErrorDescription());
    EXPECT_EQ(ra.RealGetPlayState(), rpStopped);
}
