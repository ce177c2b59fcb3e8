// On the X11 display the engine draws into the control's own window: the
// clip's pictures are on the screen where the control is, and full screen
// covers the screen.
#include "tests/players/playertest.h"
#include "tests/support/pictures.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QWindow>
#include <cstdlib>

using namespace players;
using namespace playertest;

namespace {

// Shows player controls inside real top-level windows on an X11 display and reads pixels back from
// the screen. A MediaPlayerControl's picture must appear only inside its own rectangle, move, fill
// the primary screen in full screen and come back on Escape. A RealPlayerControl's picture window
// must receive a mouse press that goes through the X server. The fixture requires a display before
// PlayerFixture's setup runs.
class EmbeddedVideo : public PlayerFixture {
protected:
    void SetUp() override
    {
        REQUIRE_DISPLAY();
        PlayerFixture::SetUp();
    }
};

} // namespace

TEST_F(EmbeddedVideo, PicturesAppearInTheControlOnScreen)
{
    QWidget window;
    window.setGeometry(100, 100, 400, 300);
    // The window is its parent, so it is deleted with the window.
    auto* mp = new MediaPlayerControl(&window);
    // At (40, 30) the window's top-left 30×30 corner lies outside the control; that corner is
    // sampled later.
    mp->setGeometry(40, 30, 320, 240);
    window.show();
    ASSERT_EQ(mp->engine().videoMode(), MpvEngine::VideoMode::Embedded);
    ASSERT_TRUE(testenv::WaitFor([&] { return window.isVisible() && window.windowHandle()->isExposed(); }));
    // The control's rectangle in global coordinates, which the screen grabs use.
    const QRect area(mp->mapToGlobal(QPoint(0, 0)), mp->size());
    EXPECT_TRUE(testenv::WaitFor([&] { return testenv::ColourCount(testenv::ScreenArea(area)) <= 2; }))
        << "black before anything plays";

    mp->setMPFileName(testenv::Fixture("clip.mpg"));
    ASSERT_TRUE(testenv::WaitFor([&] { return mp->MPPlayState() == mpPlaying && mp->MPCurrentPosition() > 0.3; }));
    QImage a;
    // a keeps the first grab with more than eight colours, the reference for the movement check.
    ASSERT_TRUE(testenv::WaitFor([&] { a = testenv::ScreenArea(area); return testenv::ColourCount(a) > 8; })) << "no picture on screen";
    EXPECT_TRUE(testenv::WaitFor([&] { return testenv::ScreenArea(area) != a; })) << "the picture moves";
    // Outside the control the window stays as it was.
    const QImage outside = testenv::ScreenArea(QRect(window.mapToGlobal(QPoint(0, 0)), QSize(30, 30)));
    EXPECT_LE(testenv::ColourCount(outside), 2);

    // Full screen covers the screen, Esc brings the picture back.
    mp->setMPDisplaySize(mpFullScreen);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // A 300×200 area centred on the primary screen.
    const QRect middle(screen.center() - QPoint(150, 100), QSize(300, 200));
    EXPECT_TRUE(testenv::WaitFor([&] { return testenv::ColourCount(testenv::ScreenArea(middle)) > 8; })) << "no full-screen picture";
    // Full screen moves the picture into a separate top-level window whose geometry must equal the
    // screen's.
    QWidget* fullWindow = mp->PictureWindow()->window();
    ASSERT_NE(fullWindow, &window);
    EXPECT_EQ(fullWindow->geometry(), screen);
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // sendEvent delivers at once, so the checks after it need no wait.
    QApplication::sendEvent(fullWindow, &esc);
    EXPECT_EQ(mp->MPDisplaySize(), mpFitToSize);
    EXPECT_EQ(mp->PictureWindow()->window(), &window);
    EXPECT_TRUE(testenv::WaitFor([&] { return testenv::ColourCount(testenv::ScreenArea(area)) > 8; })) << "the picture came back";
    mp->MPStop();
}

TEST_F(EmbeddedVideo, MouseOverThePictureReachesTheControl)
{
    QWidget window;
    window.setGeometry(100, 100, 400, 300);
    auto* ra = new RealPlayerControl(&window);
    ra->setGeometry(0, 0, 400, 300);
    window.show();
    ra->setRealSource(testenv::Fixture("clip.rm"));
    ra->RealStart();
    ASSERT_TRUE(testenv::WaitFor([&] { return ra->RealGetPlayState() == rpPlaying; }));
    const QRect area(ra->mapToGlobal(QPoint(0, 0)), ra->size());
    ASSERT_TRUE(testenv::WaitFor([&] { return testenv::ColourCount(testenv::ScreenArea(area)) > 8; }))
        << "no picture on screen";
    // A right click on the screen over the picture arrives at the picture
    // window (the engine's own window takes no input).
    int presses = 0;
    // Counts mouse presses and returns false, so the picture window still handles each one.
    struct Filter : QObject {
        int* n;
        explicit Filter(int* c) : n(c) {}
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::MouseButtonPress) ++*n;
            return false;
        }
    } filter(&presses);
    ra->PictureWindow()->installEventFilter(&filter);
    // The middle of the 400×300 control.
    const QPoint at = ra->mapToGlobal(QPoint(200, 150));
    // xdotool moves the real pointer and clicks button 3, so the press comes from the X server
    // rather than from Qt's own event queue.
    const QString cmd = QStringLiteral("xdotool mousemove %1 %2 click 3").arg(at.x()).arg(at.y());
    // system gives 0 only when the command ran and exited with 0; otherwise the test stops here.
    ASSERT_EQ(std::system(cmd.toLocal8Bit().constData()), 0);
    EXPECT_TRUE(testenv::WaitFor([&] { return presses > 0; }));
    ra->RealStop();
}
