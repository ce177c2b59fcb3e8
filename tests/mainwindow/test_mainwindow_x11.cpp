// The main window on the test display, driven with the real pointer and
// keyboard (xdotool): the seek bar and the transport buttons on real
// playback heard on the test sink, typing into the tag panel and saving,
// dragging the borderless window, F12, the menu bar's hover looks, a
// double-click in the file browser's folder list, and the mixer panel opened from the window (closing it, lines that come later).
#include "tests/mainwindow/mainwindow_fixture.h"
#include "tests/mainwindow/tonefile.h"
#include "tests/players/mixertest.h"
#include "tests/support/hearing.h"
#include "tests/support/sinkrecorder.h"
#include "tests/support/userinput.h"

#include "core/id3v1tag.h"
#include "core/playroad.h"
#include "core/settingkeys.h"
#include "platform/vbline.h"
#include "platform/settings.h"
#include "platform/vbfilecontrols.h"
#include "platform/vbinputs.h"
#include "players/cpvslider.h"
#include "players/cvolume.h"
#include "players/form_mmplayer.h"
#include "players/form_spectrum.h"
#include "players/mediaplayercontrol.h"
#include "players/realvideo.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QWindow>

using namespace platform;
using core::PS;

namespace {

bool xdotool(const QStringList& args)
{
    const bool ok = QProcess::execute(QStringLiteral("xdotool"), args) == 0;
    QApplication::processEvents();
    return ok;
}

} // namespace

class MainWindowX11 : public MainWindowWithSoftButtons {
protected:
    QString dir;

    void SetUp() override
    {
        REQUIRE_DISPLAY();
        MainWindowWithSoftButtons::SetUp();
        static int n = 0;
        dir = testenv::Root() + QStringLiteral("/x11-%1").arg(++n);
        QDir().mkpath(dir);
        r.List1->Clear();
        r.List3->Clear();
        r.show();
        panels(false, false);
        place(QPoint(100, 100));
    }
    void TearDown() override
    {
        if (!testenv::OnDisplay() || !testenv::ServicesUp()) return;
        core::PlayCurrentItemHook = nullptr;
        if (PS().CurrentPlayState != core::PS_STOPPED) testenv::Choose(r.Menu5_StopContinuPlay);
        UnloadForm<CForm_MMPlayer>();
        UnloadForm<CRealVideo>();
        r.List1->Clear();
        r.List3->Clear();
        QApplication::processEvents();
    }
    void place(QPoint at)
    {
        r.move(at);
        testenv::WaitFor([&] { return r.pos() == at; });
        QApplication::processEvents();
    }
    // The screen point of a point of a control (its centre by default).
    static QPoint screenPoint(QWidget* w, QPoint at = QPoint(-1, -1))
    {
        return w->mapToGlobal(at.x() < 0 ? w->rect().center() : at);
    }
    static bool moveTo(QPoint p)
    {
        return xdotool({QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y())});
    }
    static bool clickAt(QPoint p, int button = 1)
    {
        return moveTo(p) && xdotool({QStringLiteral("click"), QString::number(button)});
    }
    static bool clickOn(QWidget* w) { return clickAt(screenPoint(w)); }
    // Presses a button at `from`, moves in steps by `by`, releases.
    static void drag(QPoint from, QPoint by, int button)
    {
        moveTo(from);
        xdotool({QStringLiteral("mousedown"), QString::number(button)});
        for (int k = 1; k <= 4; ++k) moveTo(from + by * k / 4);
        xdotool({QStringLiteral("mouseup"), QString::number(button)});
        testenv::WaitFor(nullptr, 100);
    }
    void fill(const QStringList& paths)
    {
        r.List1->AddItems(paths);
        core::RebuildPlayListArray();
    }
};

class MainWindowSound : public MainWindowX11 {
protected:
    testenv::SinkRecorder rec;
    void SetUp() override
    {
        MainWindowX11::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        ASSERT_TRUE(testenv::StartListening(rec));
    }
    bool hears(double hz, int ms = testenv::kHangMs) { return testenv::HearsTone(rec, hz, ms); }
    // A third of what the tones below have left to play.
    bool silentAt(double hz, int ms = 4000) { return testenv::ToneGone(rec, hz, ms); }
};

TEST_F(MainWindowSound, APressAtThreeQuartersOfTheSeekBarPlaysFromThere)
{
    // 14 s of 440 Hz, then 6 s of 880 Hz: the higher tone is heard at once
    // only when playback went to three quarters of the 20 s.
    const QString tone = WriteTonesWav(dir + QStringLiteral("/two.wav"), {{440, 14}, {880, 6}});
    fill({tone});
    PS().CurrentIndex = 1;
    ASSERT_TRUE(clickOn(r.Image13));  // play
    ASSERT_TRUE(hears(440)) << "nothing played";
    ASSERT_TRUE(testenv::WaitFor([&] { return r.HScroll1->Max() == 20; })) << r.HScroll1->Max();

    players::cpvSlider* bar = r.HScroll1;
    const int x = static_cast<int>(0.75 * (bar->width() - bar->ThumbWidth()) + bar->ThumbWidth() / 2.0);
    ASSERT_TRUE(clickAt(screenPoint(bar, QPoint(x, bar->height() / 2))));
    EXPECT_TRUE(hears(880)) << "the press did not move playback";
    const double at = Form_MMPlayer().MPlayer1->MPCurrentPosition();
    EXPECT_GT(at, 14.5);
    EXPECT_LT(at, 17.5);
    EXPECT_TRUE(silentAt(440));
    EXPECT_FALSE(r.SeekBarPressed);  // released
}

TEST_F(MainWindowSound, TheTransportButtonsPlayPreviousNextAndStop)
{
    fill({WriteToneWav(dir + QStringLiteral("/a.wav"), 440, 12), WriteToneWav(dir + QStringLiteral("/b.wav"), 660, 12),
          WriteToneWav(dir + QStringLiteral("/c.wav"), 880, 12)});
    PS().CurrentIndex = 2;
    ASSERT_TRUE(clickOn(r.Image13));
    ASSERT_TRUE(hears(660));

    struct Step {
        VbImage* CReal::*button;
        int index;
        double hz, before;
    };
    const Step steps[] = {
        {&CReal::Image15, 3, 880, 660},  // next
        {&CReal::Image14, 2, 660, 880},  // previous
        {&CReal::Image14, 1, 440, 660},  // previous again
        {&CReal::Image14, 1, 440, 0},    // previous of the first replays it
    };
    for (const Step& s : steps) {
        ASSERT_TRUE(clickOn(r.*(s.button)));
        EXPECT_EQ(PS().CurrentIndex, s.index);
        EXPECT_TRUE(hears(s.hz)) << s.hz << " Hz not heard";
        if (s.before > 0) {
            EXPECT_TRUE(silentAt(s.before)) << s.before << " Hz still heard";
        }
    }
    ASSERT_TRUE(clickOn(r.Image16));  // stop
    EXPECT_TRUE(silentAt(440));
    EXPECT_EQ(PS().CurrentPlayState, core::PS_STOPPED);
}

TEST_F(MainWindowX11, TheTagPanelTakesTypedTextAndItsButtonSaves)
{
    REQUIRE_FIXTURES();
    const QString mp3 = dir + QStringLiteral("/song.mp3");
    ASSERT_TRUE(QFile::copy(testenv::Fixture(QStringLiteral("tone440.mp3")), mp3));
    r.List1->AddItem(mp3);
    panels(true, true);
    place(QPoint(60, 60));
    ASSERT_TRUE(clickOn(r.SoftBtn7));  // the file-information panel
    ASSERT_FALSE(r.Frame2->isHidden());
    ASSERT_TRUE(clickAt(r.List1->viewport()->mapToGlobal(r.List1->visualRect(r.List1->model()->index(0, 0)).center())));
    ASSERT_EQ(r.txtFilename->Text(), QStringLiteral("song.mp3"));

    const std::pair<VbTextBox*, const char*> typed[] = {
        {r.txtTitle, "Typed Title"}, {r.txtArtist, "Someone"}, {r.txtYear, "2024"}};
    for (const auto& entry : typed) {
        VbTextBox* box = entry.first;
        const char* text = entry.second;
        ASSERT_TRUE(clickOn(box));
        xdotool({QStringLiteral("key"), QStringLiteral("ctrl+a")});
        xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), QString::fromLatin1(text)});
        EXPECT_TRUE(testenv::WaitFor([&] { return box->Text() == QString::fromLatin1(text); })) << box->Text().toStdString();
    }
    ASSERT_TRUE(clickOn(r.Image3));  // save
    core::Id3v1Tag tag;
    ASSERT_EQ(core::ReadId3v1Tag(mp3, &tag), core::Id3v1Read::Found);
    EXPECT_EQ(tag.Title(), QStringLiteral("Typed Title"));
    EXPECT_EQ(tag.Artist(), QStringLiteral("Someone"));
    EXPECT_EQ(tag.Year(), QStringLiteral("2024"));
    ASSERT_TRUE(clickOn(r.SoftBtn6));
}

TEST_F(MainWindowX11, ALeftDragOnTitleEdgesOrBackgroundMovesTheWindowARightDragDoesNot)
{
    struct Handle {
        const char* name;
        QPoint at;  // in the window; (0, 0) for the title label's centre
    };
    const Handle handles[] = {
        {"title", {0, 0}}, {"title bar", {200, 20}}, {"left edge", {8, 110}}, {"lower edge", {200, 196}},
        {"background", {310, 45}},
    };
    const QPoint by(40, 30);
    for (const Handle& h : handles) {
        SCOPED_TRACE(h.name);
        place(QPoint(100, 100));
        const QPoint from = h.at.isNull() ? screenPoint(r.lblTitle) : r.mapToGlobal(h.at);
        drag(from, by, 3);  // right button: stays
        EXPECT_EQ(r.pos(), QPoint(100, 100));
        drag(from, by, 1);
        EXPECT_TRUE(testenv::WaitFor([&] { return r.pos() == QPoint(140, 130); })) << r.pos().x() << "," << r.pos().y();
    }
}

TEST_F(MainWindowX11, F12SlidesTheHiddenWindowIn)
{
    ASSERT_TRUE(clickOn(r.Image17));  // hide: above the screen
    ASSERT_EQ(r.Top(), -r.Height());
    r.activateWindow();
    testenv::WaitFor([&] { return r.isActiveWindow(); });
    xdotool({QStringLiteral("key"), QStringLiteral("F12")});
    EXPECT_TRUE(testenv::WaitFor([&] { return r.Top() >= 20; })) << r.Top();
}

TEST_F(MainWindowX11, LeavingAMenuLabelForTheBareWindowPutsItBackToRest)
{
    ASSERT_TRUE(moveTo(screenPoint(r.Label4)));
    ASSERT_TRUE(testenv::WaitFor([&] { return r.Label4->ForeColor() == 255; }));
    EXPECT_TRUE(r.Lines[0]->Visible());
    ASSERT_TRUE(moveTo(r.mapToGlobal(QPoint(310, 45))));
    EXPECT_TRUE(testenv::WaitFor([&] { return r.Label4->ForeColor() == vbButtonText; }));
    for (const VbLine* l : r.Lines) EXPECT_FALSE(l->Visible());
}

// A double-click on a folder of the browser opens that folder: its first
// click opens it and fills the list with its rows, and the second click,
// which lands on whatever row is now under the pointer (a sub-folder of the
// one just opened, or one of its parents), opens nothing more.
TEST_F(MainWindowX11, ADoubleClickOnAFolderOpensThatFolderOnly)
{
    // The folder clicked is not the first: once it is open, the rows under
    // the pointer are its own sub-folders.
    const QString root = dir + QStringLiteral("/tree");
    for (const char* sub : {"a", "b", "c", "d"})
        for (int i = 0; i < 8; ++i) QDir().mkpath(root + u'/' + QLatin1String(sub) + QStringLiteral("/%1").arg(i));
    panels(true, true);
    r.SoftBtn6_Click();  // the browser in front
    ASSERT_TRUE(testenv::WaitFor([&] { return r.Dir1->isVisible(); }, 2000));
    ASSERT_GT(QApplication::doubleClickInterval(), 150);

    int releases = 0;
    struct Releases : QObject {
        int* n;
        explicit Releases(int* count) : n(count) {}
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::MouseButtonRelease) ++*n;
            return false;
        }
    } counter(&releases);
    r.Dir1->viewport()->installEventFilter(&counter);
    for (const int ms : {80, 120, 150}) {
        SCOPED_TRACE(ms);
        ASSERT_TRUE(r.Dir1->setPath(root));
        QApplication::processEvents();
        const int b = r.Dir1->row(r.Dir1->currentItem()) + 2;  // a, b, ...
        ASSERT_EQ(r.Dir1->item(b)->text().trimmed(), QStringLiteral("b"));
        r.Dir1->scrollToItem(r.Dir1->item(b));
        const QPoint at = r.Dir1->viewport()->mapToGlobal(r.Dir1->visualItemRect(r.Dir1->item(b)).center());
        releases = 0;
        ASSERT_TRUE(moveTo(at));
        ASSERT_TRUE(xdotool({QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"),
                             QStringLiteral("--delay"), QString::number(ms), QStringLiteral("1")}));
        ASSERT_TRUE(testenv::WaitFor([&] { return releases == 2; }, 5000)) << releases << " releases";
        EXPECT_EQ(r.Dir1->Path(), root + QStringLiteral("/b"));
        EXPECT_EQ(r.File1->Path(), root + QStringLiteral("/b"));
    }
    r.Dir1->viewport()->removeEventFilter(&counter);
}

// ---------------------------------------------------------------- the mixer panel

class MixerFromTheWindow : public MainWindowX11 {
protected:
    void SetUp() override
    {
        MainWindowX11::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        defaultSource_ = mixertest::Pactl({QStringLiteral("get-default-source")});
        ASSERT_FALSE(defaultSource_.isEmpty()) << "no sound server";
    }
    void TearDown() override
    {
        UnloadForm<CForm_Spectrum>();
        putServerBack();
        MainWindowX11::TearDown();
    }
    // Without the sources a test added, with the default source it had.
    void putServerBack()
    {
        for (const QString& m : modules_) mixertest::Pactl({QStringLiteral("unload-module"), m});
        modules_.clear();
        if (!defaultSource_.isEmpty()) mixertest::Pactl({QStringLiteral("set-default-source"), defaultSource_});
    }
    // The mixer button on the window, pressed with the real pointer.
    CForm_Spectrum& openWithTheMixerButton()
    {
        EXPECT_TRUE(clickOn(r.SoftBtn9));
        CForm_Spectrum& mixer = Form_Spectrum();
        EXPECT_TRUE(testenv::WaitFor([&] { return mixer.isVisible() && mixer.Command1->isVisible(); }));
        return mixer;
    }
    void addSource(const QString& name)
    {
        const QString id = mixertest::Pactl({QStringLiteral("load-module"), QStringLiteral("module-null-source"),
                                             QStringLiteral("source_name=") + name});
        ASSERT_FALSE(id.isEmpty()) << "no null source " << name.toStdString();
        modules_ << id;
    }

    QString defaultSource_;
    QStringList modules_;
};

TEST_F(MixerFromTheWindow, ItsCloseButtonTakesTheFirstClick)
{
    CForm_Spectrum& mixer = openWithTheMixerButton();
    ASSERT_EQ(r.Top(), -r.Height()) << "the panel takes the window's place";
    // Straight there and down, as a quick hand does: the press follows the
    // move before the program has seen the move.
    const QPoint close = screenPoint(mixer.Command1);
    ASSERT_TRUE(xdotool({QStringLiteral("mousemove"), QString::number(close.x()), QString::number(close.y()),
                         QStringLiteral("click"), QStringLiteral("1")}));
    EXPECT_TRUE(testenv::WaitFor([&] { return !mixer.isVisible(); })) << "the click went elsewhere";
    EXPECT_TRUE(testenv::WaitFor([&] { return r.Top() >= 20; })) << r.Top();
    EXPECT_FALSE(mixer.Timer1->Enabled());
}

TEST_F(MixerFromTheWindow, ALineThatComesWhileItIsOpenIsDraggedToTheLevelShown)
{
    using F = CForm_Spectrum;
    struct Case {
        const char* how;
        bool mixerButton;  // else the sound menu's 音量/高低音..., which starts no refresh
        players::cpvSlider* F::*slider;
        VbLabel* F::*percent;
        bool madeDefault;  // the microphone is the default source
    };
    const Case cases[] = {
        {"microphone, panel from the mixer button", true, &F::sldMic, &F::lblMic, true},
        {"line in named in the settings, panel from the mixer button", true, &F::sldLine, &F::lblLine, false},
        {"microphone, panel from the sound menu", false, &F::sldMic, &F::lblMic, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        place(QPoint(100, 100));  // back from the place the panel took
        const QString source = QStringLiteral("later_%1").arg(++n);
        core::kLineInSource.Save(c.madeDefault ? QString() : source);
        CForm_Spectrum* mixer = nullptr;
        if (c.mixerButton) {
            mixer = &openWithTheMixerButton();
        } else {
            testenv::Choose(r.Menu_Volu);
            mixer = &Form_Spectrum();
        }
        // Up on the screen, and its first look at the lines taken.
        ASSERT_TRUE(testenv::WaitFor([&] {
            return mixer->isVisible() && mixer->windowHandle() && mixer->windowHandle()->isExposed() &&
                   FormLoaded<CRealVideo>();
        }));
        players::cpvSlider* slider = mixer->*(c.slider);
        ASSERT_EQ(mixer->Volume().Max(c.madeDefault ? players::MixerLine::Mic : players::MixerLine::Line), 0)
            << "the line is there before it is added";

        addSource(source);
        if (HasFatalFailure()) return;
        if (c.madeDefault) mixertest::Pactl({QStringLiteral("set-default-source"), source});
        mixertest::Pactl({QStringLiteral("set-source-volume"), source, QStringLiteral("100%")});
        ASSERT_TRUE(testenv::WaitFor([&] { return platform::SoundServer::Instance().SourceNamed(source).found; }));
        if (c.mixerButton) {  // the refresh shows it
            EXPECT_TRUE(testenv::WaitFor([&] { return (mixer->*(c.percent))->Caption() == QStringLiteral("100%"); }));
        }

        // Pressed in the middle of its rail and pulled down a little.
        bool up = false;
        int32_t released = 0;  // the slider's value at the release
        const QMetaObject::Connection seen = QObject::connect(slider, &players::cpvSlider::MouseUp, [&](short&) {
            up = true;
            released = slider->Value();
        });
        drag(screenPoint(slider, QPoint(slider->width() / 2, slider->height() / 2)), QPoint(0, 20), 1);
        const bool seenUp = testenv::WaitFor([&] { return up; });
        QObject::disconnect(seen);
        ASSERT_TRUE(seenUp) << "the slider saw no release";
        ASSERT_TRUE(platform::SoundServer::Instance().WaitIdle(testenv::kHangMs));

        const std::vector<uint32_t> volume = mixertest::Volumes(QStringLiteral("source"), source);
        ASSERT_FALSE(volume.empty());
        const uint32_t level = platform::SoundVolumeToLevel(volume.front());
        EXPECT_EQ(volume.front(), platform::LevelToSoundVolume(uint32_t(2 * released)))
            << "slider " << released << " of " << slider->Min() << ".." << slider->Max();
        EXPECT_GT(level, 65535u / 5) << "the line went silent";
        EXPECT_LT(level, 65535u * 9 / 10) << "the line did not follow the drag";
        EXPECT_EQ((mixer->*(c.percent))->Caption(), CForm_Spectrum::PercentText(level / 65535.0));
        if (c.mixerButton) {  // the refresh takes the thumb on from there
            EXPECT_TRUE(testenv::WaitFor([&] { return slider->Value() == released - 10; })) << slider->Value();
        }
        UnloadForm<CForm_Spectrum>();
        UnloadForm<CRealVideo>();  // so the next panel's first look shows as it is made again
        putServerBack();
        ASSERT_TRUE(testenv::WaitFor([&] { return !platform::SoundServer::Instance().SourceNamed(source).found; }));
    }
}
