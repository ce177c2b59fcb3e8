// The Windows Media window's frame capture (popup 截取图片): the bitmap the
// user names holds the clip's picture, and the message comes only once it is
// written. Built twice: on the X11 display the picture is copied from the
// screen, on the offscreen platform it is the engine's own frame.
#include "tests/players/playertest.h"
#include "tests/support/pictures.h"
#include "tests/support/userinput.h"

#include "core/playbackstate.h"
#include "core/playroad.h"
#include "platform/vbcontrols.h"
#include "platform/vbdialogs.h"
#include "players/form_mmplayer.h"

#include <QFile>
#include <QGuiApplication>
#include <QCoreApplication>
#include <QWindow>

using namespace players;
using namespace playertest;

namespace {

class Capture : public PlayerFixture {
protected:
    QStringList boxes;
    int dialogs = 0;
    QString answer;  // what the Save dialog gives

    void SetUp() override
    {
        PlayerFixture::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        testenv::FreshHome();
        core::ResetPlaybackState();
        core::PlayCurrentItemHook = [] {};
        platform::SetMsgBoxHandler([this](const QString& prompt, int, const QString&) {
            boxes << prompt;
            return platform::vbOK;
        });
        platform::SetFileDialogHandler([this](const platform::VbCommonDialog&, bool save) {
            EXPECT_TRUE(save);
            ++dialogs;
            return answer;
        });
    }
    void TearDown() override
    {
        PlayerFixture::TearDown();
        platform::UnloadForm<CForm_MMPlayer>();
        testenv::FlushDeletes();
    }
};

} // namespace

TEST_F(Capture, TheSavedBitmapShowsTheClipsPicture)
{
    CForm_MMPlayer& mm = Form_MMPlayer();
    // On the test display a topmost window's embedded picture trips an X
    // error in the engine's own connection, which ends the process; the
    // capture is the same for a window that is not topmost.
    if (QGuiApplication::platformName() == QLatin1String("xcb")) mm.setTopmost(false);
    mm.Move(150 * 15, 120 * 15);
    mm.Show();
    ASSERT_TRUE(testenv::WaitFor([&] { return mm.windowHandle() && mm.windowHandle()->isExposed(); }));
    mm.MPlayer1->setMPFileName(testenv::Fixture("clip.mpg"));
    mm.MPlayer1->MPPlay();
    ASSERT_TRUE(testenv::WaitFor([&] { return mm.MPlayer1->MPPlayState() == mpPlaying && mm.MPlayer1->MPCurrentPosition() > 0.4; }));
    // The picture shows (on a loaded machine it may come after the sound).
    QWidget* picture = mm.MPlayer1->PictureWindow();
    const auto pictureShown = [&] {
        const QImage now = testenv::OnDisplay()
                               ? testenv::ScreenArea(QRect(picture->mapToGlobal(QPoint(0, 0)), picture->size()))
                               : picture->grab().toImage();
        return testenv::ColourCount(now) > 8;
    };
    ASSERT_TRUE(testenv::WaitFor(pictureShown)) << "the clip's picture never showed";

    // Cancelled: the clip waits paused, nothing is written, nothing is said.
    const QString path = testenv::Root() + "/frame.bmp";
    testenv::Choose(mm.Menu_截取图片);
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(mm.MPlayer1->MPPlayState(), mpPaused);
    EXPECT_TRUE(boxes.isEmpty());

    answer = path;
    testenv::Choose(mm.Menu_截取图片);
    EXPECT_EQ(boxes, QStringList{"截取图片完毕"});
    QImage shot;
    ASSERT_TRUE(shot.load(path, "BMP"));
    EXPECT_EQ(shot.size(), mm.MPlayer1->PictureWindow()->size());
    EXPECT_GT(testenv::ColourCount(shot), 8) << "the clip's pattern, not a blank";

    // A capture that cannot be written says nothing and leaves no file.
    boxes.clear();
    answer = testenv::Root() + "/no such folder/frame.bmp";
    testenv::Choose(mm.Menu_截取图片);
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_FALSE(QFile::exists(answer));
}
