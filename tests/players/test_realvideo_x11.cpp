// The RealPlayer window on the X11 display: the picture is on the screen in
// the window sized to the clip, the capture copies it from the screen, and
// the real pointer's buttons over the picture reach the window's hook.
#include "tests/players/realvideo_fixture.h"
#include "tests/support/pictures.h"
#include "tests/support/popups.h"
#include "tests/support/userinput.h"

#include "core/playbackstate.h"
#include "core/playroad.h"
#include "mainwindow/real.h"
#include "platform/vb.h"
#include "platform/vbcontrols.h"
#include "platform/vbdialogs.h"
#include "platform/vbmsghook.h"
#include "players/realvideo.h"

#include <QApplication>
#include <QProcess>
#include <QWindow>

using namespace players;
using namespace playertest;
using platform::UnloadForm;

namespace {

bool xdotool(const QStringList& args) { return QProcess::execute(QStringLiteral("xdotool"), args) == 0; }

} // namespace

class RealVideoOnDisplay : public RealVideoTest {
protected:
    void SetUp() override
    {
        REQUIRE_DISPLAY();
        RealVideoTest::SetUp();
    }
};

TEST_F(RealVideoOnDisplay, ThePictureShowsIsCapturedAndAnswersThePointer)
{
    CRealVideo& rv = RealVideo();
    rv.Move(150 * 15, 120 * 15, rv.Width(), rv.Height());
    start(testenv::Fixture("clip.rm"));
    ASSERT_TRUE(testenv::WaitFor([&] { return rv.isVisible() && rv.windowHandle() && rv.windowHandle()->isExposed(); }));
    ASSERT_EQ(rv.RealAudio1->engine().videoMode(), MpvEngine::VideoMode::Embedded);
    const QRect area(rv.RealAudio1->mapToGlobal(QPoint(0, 0)), rv.RealAudio1->size());
    ASSERT_TRUE(testenv::WaitFor([&] { return testenv::ColourCount(testenv::ScreenArea(area)) > 8; })) << "no picture on screen";
    // Sized to the clip, and the size holds once the display has answered.
    testenv::WaitFor(nullptr, 300);
    EXPECT_EQ(rv.Width(), 320 * 15 + 120);
    EXPECT_EQ(rv.Height(), onScreen(240 * 15 + 650));

    // The capture copies the control's place on the screen.
    QStringList boxes;
    platform::SetMsgBoxHandler([&](const QString& prompt, int, const QString&) {
        boxes << prompt;
        return platform::vbOK;
    });
    const QString path = testenv::Root() + "/screen.bmp";
    platform::SetFileDialogHandler([&](const platform::VbCommonDialog&, bool) { return path; });
    testenv::Choose(rv.Menu_抓图);
    EXPECT_EQ(boxes, QStringList{"抓图完毕"});
    QImage shot;
    ASSERT_TRUE(shot.load(path, "BMP"));
    EXPECT_EQ(shot.size(), rv.RealAudio1->size());
    EXPECT_GT(testenv::ColourCount(shot), 8) << "the picture, not a blank";

    // A right press of the real pointer over the picture opens the popup.
    const QPoint middle = area.center();
    {
        testenv::PopupCloser closer;
        ASSERT_TRUE(xdotool({"mousemove", QString::number(middle.x()), QString::number(middle.y()), "click", "3"}));
        EXPECT_TRUE(testenv::WaitFor([&] { return !closer.shown.isEmpty(); }));
        EXPECT_EQ(closer.shown.value(0), QStringLiteral("Menu_Real控制_popup"));
    }

    // A double-click brings the main window into view.
    r.show();
    r.Move(200 * 15, -r.Height(), r.Width(), r.Height());
    testenv::WaitFor(nullptr, 100);
    ASSERT_TRUE(xdotool({"mousemove", QString::number(middle.x()), QString::number(middle.y()), "click", "--repeat", "2",
                         "--delay", "80", "1"}));
    EXPECT_TRUE(testenv::WaitFor([&] { return r.Top() >= 20; })) << "Top is " << r.Top();
    r.hide();
    rv.RealAudio1->RealStop();
}
