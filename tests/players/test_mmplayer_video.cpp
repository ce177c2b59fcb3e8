// Video items played through the play routine into the Windows Media window
// on the X11 display: picture and sound, the position to the end, continuous
// play moving on, many opens in a row with the window hidden, shown and
// topmost or not, full screen handed over to the other player and left by
// the exit, and X errors that never end the program.
#include "tests/mainwindow/playroad_fixture.h"
#include "tests/players/discs_fixture.h"
#include "tests/mainwindow/startup_fixture.h"
#include "tests/support/pictures.h"
#include "tests/support/hearing.h"
#include "tests/support/sinkrecorder.h"
#include "tests/support/x11util.h"
#include "tests/support/userinput.h"

#include "core/harvest.h"
#include "platform/x11errors.h"
#include "players/cpvslider.h"
#include "players/form_cd.h"
#include "players/realplayercontrol.h"

#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QWindow>

using namespace platform;
using core::PS;

namespace {

QString fixture(const QString& name) { return testenv::Fixture(name); }

// What a video item needs to show: the window on the screen, its picture
// drawn there and moving, the clip's tone on the sink.
struct VideoChecks {
    testenv::SinkRecorder& rec;

    static QRect pictureArea(CForm_MMPlayer& mm)
    {
        return QRect(mm.MPlayer1->mapToGlobal(QPoint(0, 0)), mm.MPlayer1->size());
    }
    static bool shown(CForm_MMPlayer& mm)
    {
        return mm.isVisible() && mm.windowHandle() && mm.windowHandle()->isExposed();
    }
    // The picture is on the screen at `area` and keeps changing while the
    // clip plays: once the clip is under way (its first frames wait until
    // the test sound server takes the sound), the picture changes from the
    // one seen before, three times over.
    static ::testing::AssertionResult moves(const std::function<QRect()>& area, CForm_MMPlayer& mm)
    {
        if (!testenv::WaitFor([&] { return testenv::ColourCount(testenv::ScreenArea(area())) > 8; }))
            return ::testing::AssertionFailure() << "no picture on the screen";
        if (!testenv::WaitFor([&] { return mm.MPlayer1->MPCurrentPosition() > 0.3; }))
            return ::testing::AssertionFailure() << "the clip did not get under way";
        QImage a = testenv::ScreenArea(area());
        for (int look = 1; look <= 3; ++look) {
            QImage b;
            if (!testenv::WaitFor([&] { b = testenv::ScreenArea(area()); return b != a; }))
                return ::testing::AssertionFailure() << "the picture stood still at look " << look;
            a = b;
        }
        return ::testing::AssertionSuccess();
    }
    bool hears(double hz, int ms = testenv::kHangMs) { return testenv::HearsTone(rec, hz, ms); }
};

class MMPlayerVideo : public PlayRoadTest {
protected:
    testenv::SinkRecorder rec;
    VideoChecks check{rec};
    int64_t xErrorsBefore = 0;

    void SetUp() override
    {
        REQUIRE_DISPLAY();
        PlayRoadTest::SetUp();
        REQUIRE_FIXTURES();
        REQUIRE_SERVICES();
        ASSERT_TRUE(testenv::StartListening(rec));
        xErrorsBefore = X11ErrorCount();
    }
    void TearDown() override
    {
        PlayRoadTest::TearDown();
        if (!IsSkipped()) {
            EXPECT_EQ(X11ErrorCount(), xErrorsBefore) << "X errors while playing";
        }
    }
    void doubleClick(int index)
    {
        r.List1->setListIndex(index - 1);
        r.List1_DblClick();
    }
    // A copy of a fixture under another name in the test's folder.
    QString copyAs(const char* name, const QString& as)
    {
        const QString to = tree + u'/' + as;
        QFile::remove(to);
        EXPECT_TRUE(QFile::copy(fixture(QString::fromLatin1(name)), to));
        return to;
    }
};

} // namespace

// Every type the player choice sends to this window, double-clicked in the
// list: shown with a moving picture, heard, and played to its end.
TEST_F(MMPlayerVideo, EveryVideoTypeShowsSoundsAndPlaysToItsEnd)
{
    const QStringList clips = {fixture("clip.mpg"), fixture("clip.avi"), fixture("clip.wmv"), fixture("clip.mov"),
                               copyAs("clip.mpg", "AVSEQ01.DAT")};
    for (const QString& clip : clips) {
        SCOPED_TRACE(clip.toStdString());
        fill({clip});
        seen.clear();
        doubleClick(1);
        EXPECT_EQ(r.Label5->Caption(), wmaText(1, 1));
        ASSERT_TRUE(FormLoaded<CForm_MMPlayer>());
        CForm_MMPlayer& mm = Form_MMPlayer();
        ASSERT_TRUE(testenv::WaitFor([&] { return check.shown(mm); }));
        EXPECT_TRUE(check.moves([&] { return check.pictureArea(mm); }, mm));
        EXPECT_TRUE(check.hears(440)) << "no tone";
        // The end: the control stops there, at the clip's length.
        const QString ended = QStringLiteral("播放完毕！0:") + core::DisplayTitle(clip);
        ASSERT_TRUE(testenv::WaitFor([&] { return seen.contains(ended); }));
        EXPECT_EQ(mm.MPlayer1->MPPlayState(), players::mpStopped);
        EXPECT_EQ(r.HScroll1->Max(), 2);
        const double length = mm.MPlayer1->MPDuration();
        EXPECT_NEAR(length, 2.0, 0.1);
        EXPECT_DOUBLE_EQ(mm.MPlayer1->MPCurrentPosition(), length);
        EXPECT_GE(r.HScroll1->Value(), 1) << "the position bar followed the clip";
        EXPECT_EQ(PS().CurrentPlayState, core::PS_STOPPED);
        unloadPlayers();
    }
}

TEST_F(MMPlayerVideo, ContinuousPlayMovesFromClipToClipAndHidesForSound)
{
    fill({fixture("clip.mpg"), fixture("clip.wmv"), fixture("tone660.wav")});
    continuousOn();
    doubleClick(1);
    CForm_MMPlayer* mm = FormIfLoaded<CForm_MMPlayer>();
    ASSERT_TRUE(mm);
    ASSERT_TRUE(testenv::WaitFor([&] { return check.shown(*mm); }));
    EXPECT_TRUE(check.hears(440));
    ASSERT_TRUE(testenv::WaitFor([] { return PS().CurrentIndex == 2; })) << "did not move on";
    EXPECT_EQ(FormIfLoaded<CForm_MMPlayer>(), mm) << "the same window plays on";
    EXPECT_TRUE(check.shown(*mm));
    EXPECT_TRUE(check.moves([&] { return check.pictureArea(*mm); }, *mm));
    EXPECT_TRUE(check.hears(440));
    ASSERT_TRUE(testenv::WaitFor([] { return PS().CurrentIndex == 3; }));
    EXPECT_TRUE(check.hears(660));
    EXPECT_FALSE(mm->isVisible()) << "sound keeps the window hidden";
}

// One process, twenty opens: whatever state the window is in when the next
// clip comes, the engine draws into it, and the window stays responsive while
// each clip opens.
TEST_F(MMPlayerVideo, TwentyOpensInARowWithTheWindowHiddenShownAndTopmostOrNot)
{
    const QStringList clips = {fixture("clip.mpg"), fixture("clip.avi"), fixture("clip.wmv"), fixture("clip.mov")};
    fill(clips);
    for (int k = 0; k < 20; ++k) {
        SCOPED_TRACE(k);
        if (CForm_MMPlayer* mm = FormIfLoaded<CForm_MMPlayer>()) {
            switch (k % 4) {
            case 0: mm->Hide(); break;
            case 1: mm->setTopmost(false); break;
            case 2: mm->setTopmost(true); r.setTopmost(k % 8 == 2); break;
            case 3: mm->Hide(); mm->setTopmost(false); break;
            }
        }
        int ticksDuringOpen = 0;
        QTimer::singleShot(0, [&] { ++ticksDuringOpen; });
        doubleClick(k % 4 + 1);
        EXPECT_EQ(ticksDuringOpen, 1) << "events did not flow while the clip opened";
        CForm_MMPlayer* mm = FormIfLoaded<CForm_MMPlayer>();
        ASSERT_TRUE(mm);
        ASSERT_TRUE(testenv::WaitFor([&] { return check.shown(*mm) && mm->MPlayer1->MPPlayState() == players::mpPlaying; }))
            << "shown " << mm->isVisible() << ", state " << mm->MPlayer1->MPPlayState();
        ASSERT_TRUE(testenv::WaitFor([&] { return testenv::ColourCount(testenv::ScreenArea(check.pictureArea(*mm))) > 8; }))
            << "no picture";
    }
    EXPECT_TRUE(check.hears(440));
}

// X errors about windows that are already gone are logged and the program
// goes on, also after an engine's picture output has shut down and reset the
// handler it had set.
TEST_F(MMPlayerVideo, AnXErrorAfterAPictureOutputShutDownIsLoggedAndTheProgramGoesOn)
{
    {
        players::MediaPlayerControl control;
        control.resize(320, 240);
        control.show();
        control.setMPFileName(fixture("clip.mpg"));
        ASSERT_TRUE(testenv::WaitFor([&] { return control.MPPlayState() == players::mpPlaying; }));
        ASSERT_FALSE(control.engine().engineProperty("current-vo").toString().isEmpty());
    }
    ASSERT_TRUE(testenv::CauseXErrorOnAGoneWindow());
    EXPECT_EQ(X11ErrorCount(), xErrorsBefore + 1);
    xErrorsBefore = X11ErrorCount();
}

namespace {

// The program started as a user starts it, with full screen between players.
class MMPlayerFullScreen : public StartUpTest {
protected:
    testenv::SinkRecorder rec;
    VideoChecks check{rec};
    void SetUp() override
    {
        REQUIRE_DISPLAY();
        REQUIRE_FIXTURES();
        REQUIRE_SERVICES();
        StartUpTest::SetUp();
        ASSERT_TRUE(testenv::StartListening(rec));
    }
    static QRect screenMiddle()
    {
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        return QRect(screen.center() - QPoint(150, 100), QSize(300, 200));
    }
    static bool fullScreenPictureShown()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("FullScreenVideo") && w->isVisible()) return true;
        return false;
    }
    // Fills the list, plays its first entry (a video) by a double-click and
    // waits for its window to show; null when it does not.
    QPointer<CForm_MMPlayer> playFirstOf(CReal& r, const QStringList& items)
    {
        r.List1->Clear();
        r.List1->AddItems(items);
        core::RebuildPlayListArray();
        r.List1->setListIndex(0);
        r.List1_DblClick();
        QPointer<CForm_MMPlayer> mm = FormIfLoaded<CForm_MMPlayer>();
        if (!mm || !testenv::WaitFor([&] { return check.shown(*mm); })) return nullptr;
        return mm;
    }
};

} // namespace

TEST_F(MMPlayerFullScreen, ACommandLineClipShowsAndSounds)
{
    CReal& r = start(fixture("clip.avi"));
    EXPECT_EQ(r.List1->List(0), fixture("clip.avi"));
    CForm_MMPlayer* mm = FormIfLoaded<CForm_MMPlayer>();
    ASSERT_TRUE(mm);
    ASSERT_TRUE(testenv::WaitFor([&] { return check.shown(*mm); }));
    EXPECT_TRUE(check.moves([&] { return check.pictureArea(*mm); }, *mm));
    EXPECT_TRUE(check.hears(440));
}

// Full screen, then the next item in the other player from the popup menu,
// then a video again (full screen as it was left), then the exit in full
// screen.
TEST_F(MMPlayerFullScreen, FullScreenGoesWithTheWindowAndComesBackAsItWasLeft)
{
    CReal& r = start();
    const int64_t xErrors = X11ErrorCount();
    QPointer<CForm_MMPlayer> mm = playFirstOf(r, {fixture("clip.mpg"), fixture("clip.rm"), fixture("clip.wmv")});
    ASSERT_TRUE(mm) << "the video's window did not show";

    testenv::Choose(mm->Menu_Fullscreen);
    EXPECT_TRUE(fullScreenPictureShown());
    EXPECT_TRUE(check.moves(screenMiddle, *mm)) << "no full-screen picture";

    // 下一首 from the popup: a Real item, so this window goes.
    testenv::Choose(mm->Menu_下一首);
    EXPECT_TRUE(!mm || mm->isUnloaded());
    ASSERT_TRUE(FormLoaded<CRealVideo>());
    testenv::FlushDeletes();
    EXPECT_TRUE(mm.isNull());
    EXPECT_FALSE(fullScreenPictureShown()) << "the full-screen picture stayed behind";
    EXPECT_TRUE(testenv::WaitFor([] { return RealVideo().RealAudio1->RealGetPlayState() == players::rpPlaying; }));

    // The next video: the stored full screen is honoured, and Esc brings the
    // window back as a normal window.
    testenv::Choose(r.Menu1_PlayNext);
    mm = FormIfLoaded<CForm_MMPlayer>();
    ASSERT_TRUE(mm);
    EXPECT_EQ(mm->MPlayer1->MPDisplaySize(), players::mpFullScreen);
    ASSERT_TRUE(testenv::WaitFor([&] { return fullScreenPictureShown(); }));
    EXPECT_TRUE(check.moves(screenMiddle, *mm));
    QWidget* picture = mm->MPlayer1->PictureWindow();
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(picture->window(), &esc);
    EXPECT_EQ(mm->MPlayer1->MPDisplaySize(), players::mpFitToSize);
    EXPECT_EQ(mm->WindowState(), 0);
    EXPECT_EQ(picture->window(), mm.data());
    EXPECT_FALSE(fullScreenPictureShown());

    // The exit in full screen.
    testenv::Choose(mm->Menu_Fullscreen);
    ASSERT_TRUE(fullScreenPictureShown());
    QPointer<CReal> window(&r);
    testenv::Choose(r.Menu5_logout);
    testenv::FlushDeletes();
    EXPECT_TRUE(mm.isNull());
    EXPECT_FALSE(fullScreenPictureShown());
    EXPECT_TRUE(!window || window->ExitStateSaved());
    EXPECT_EQ(GetProgramSetting(QStringLiteral("窗体大小"), QStringLiteral("WMA播放器")), QStringLiteral("3"));
    EXPECT_EQ(X11ErrorCount(), xErrors) << "X errors";
}

// Full screen, then a CD track (the CD window takes over and this window
// goes), then the exit.
TEST_F(MMPlayerFullScreen, FullScreenThenACdTrackThenTheExit)
{
    CReal& r = start();
    discs::MapTestDrives({"D"});
    const int64_t xErrors = X11ErrorCount();
    QPointer<CForm_MMPlayer> mm = playFirstOf(r, {fixture("clip.mpg"), QStringLiteral("D:\\Track02.cda")});
    ASSERT_TRUE(mm) << "the video's window did not show";
    testenv::Choose(mm->Menu_Fullscreen);
    ASSERT_TRUE(fullScreenPictureShown());

    testenv::Choose(mm->Menu_下一首);
    testenv::FlushDeletes();
    EXPECT_TRUE(mm.isNull());
    EXPECT_FALSE(fullScreenPictureShown()) << "the full-screen picture stayed behind";
    ASSERT_TRUE(FormLoaded<CForm_CD>());
    EXPECT_EQ(PS().CurrentPlayerKind, core::PK_CD);
    EXPECT_TRUE(check.hears(660)) << "the CD track is not heard";

    QPointer<CReal> window(&r);
    testenv::Choose(r.Menu5_logout);
    testenv::FlushDeletes();
    EXPECT_FALSE(FormLoaded<CForm_CD>());
    EXPECT_TRUE(!window || window->ExitStateSaved());
    EXPECT_EQ(X11ErrorCount(), xErrors) << "X errors";
    platform::ResetMci();
    platform::ResetDoors();
}
