// The panel buttons, soft buttons and keypad of the main window, driven as
// the user drives them (mouse events on the buttons, clicks on the library's
// controls): hover texts and frames, the panel toggles and window sizes, the
// channel cycle, the keypad, the list switch, the side-panel pair, the two
// tooltips of the play panel and the reset of hover looks over the window.
#include "tests/mainwindow/mainwindow_fixture.h"

#include "core/playroad.h"
#include "platform/settings.h"
#include "platform/vb.h"
#include "platform/vbimagelist.h"
#include "platform/vbline.h"
#include "players/cpvslider.h"
#include "players/form_spectrum.h"
#include "players/frmmultcddrives.h"
#include "tools/real_timeout.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

using namespace platform;
using core::PS;

namespace {

// The caption used for an empty entry of the play list, such as entry 0 or the entry past the end.
const QString kTitle = QStringLiteral("奎维拉－Quorvella");  // the title of an empty entry

// Compares pictures pixel by pixel through QImage, since two pixmaps holding the same image need
// not compare equal.
bool samePicture(const QPixmap& a, const QPixmap& b) { return a.toImage() == b.toImage(); }

// Whether a label's caption reads whole inside it.
bool readsWhole(const VbLabel* l) { return l->fontMetrics().horizontalAdvance(l->Caption()) <= l->contentsRect().width(); }

} // namespace

class PanelButtonsTest : public MainWindowWithSoftButtons {
protected:
    // Filled by the hook set in SetUp, so tests can see which items a start would play without
    // playing anything.
    QList<int> played;  // CurrentIndex of every start of the play routine

    void SetUp() override
    {
        MainWindowWithSoftButtons::SetUp();
        // Every start of the play routine appends the current index at that moment.
        core::PlayCurrentItemHook = [this] { played << PS().CurrentIndex; };
        // Clears hover looks, the frame and both press flags that earlier tests may have left on
        // the shared window.
        r.HideBorder();
        r.MenuBackColor();
        r.PanelButtonDown = false;
        r.SeekBarPressed = false;
    }
    // Removes the hook, which captures this fixture and would dangle once the test object is gone.
    void TearDown() override { core::PlayCurrentItemHook = nullptr; }

    // The play-list array of n entries "/m/1.mp3" ...
    static void items(int n)
    {
        core::PlaybackState& s = PS();
        // The array carries an empty entry before and after the n files, so index 0 and index n +
        // 1 exist; items(3) gives five entries, indices 0 to 4.
        s.PlayListArray = {QString()};
        for (int i = 1; i <= n; ++i) s.PlayListArray << QStringLiteral("/m/%1.mp3").arg(i);
        s.PlayListArray << QString();
        s.ItemCount = n;
    }
    // The four frame lines: (x1, y1, x2, y2) each, and whether they show.
    QList<QList<double>> frame() const
    {
        QList<QList<double>> out;
        // The fifth value is the line's visibility as 1 or 0.
        for (const VbLine* l : r.Lines) out << QList<double>{l->X1(), l->Y1(), l->X2(), l->Y2(), double(l->Visible())};
        return out;
    }
    QList<long> frameColours() const
    {
        QList<long> out;
        for (const VbLine* l : r.Lines) out << l->BorderColor();
        return out;
    }
    // The pictures in ImageList2 are what the buttons are expected to show in each state.
    QPixmap listImage(int i) const { return r.ImageList2->ListImages(i); }
    // The channel state: indicators, mute mark and the checked channel item.
    QString channels() const
    {
        // Reads e.g. "LR- both": both indicators shown, not muted, the both-channels item checked;
        // a dash marks a hidden indicator or no mute.
        QString s;
        s += r.Image8->isHidden() ? u'-' : u'L';
        s += r.Image9->isHidden() ? u'-' : u'R';
        s += r.Menu_Mute->Checked() ? u'M' : u'-';
        s += r.Menu_LeftSound->Checked() ? QStringLiteral(" left") : QString();
        s += r.Menu_RightSound->Checked() ? QStringLiteral(" right") : QString();
        s += r.Menu_DoubleSound->Checked() ? QStringLiteral(" both") : QString();
        return s;
    }
};

// ---------------------------------------------------------------- hover texts

struct HoverCase {
    // Test name, the object name of the button to hover, the list length, the current index and
    // the current path.
    const char* name;
    const char* button;
    int items, index;
    const char* path;
    const char* status;  // nullptr: the status line stays as it was
};
// Lets gtest print the case by its name instead of dumping the raw struct.
void PrintTo(const HoverCase& c, std::ostream* os) { *os << c.name; }

// Parameterised over the hover cases so that each button and list state runs as its own test.
class HoverText : public PanelButtonsTest, public ::testing::WithParamInterface<HoverCase> {};

TEST_P(HoverText, SaysWhatTheButtonWouldPlay)
{
    const HoverCase& c = GetParam();
    // items(3) with index 1 makes previous entry 0 the leading empty entry, and index 3 makes next
    // entry 4 the trailing one; an index with no neighbour at all leaves the status line
    // unchanged.
    items(c.items);
    PS().CurrentIndex = c.index;
    PS().CurrentPath = QString::fromUtf8(c.path);
    r.Label5->setCaption(QStringLiteral("before"));
    // The button is looked up by its object name, so each case can name a button as text.
    auto* button = r.findChild<VbImage*>(QString::fromLatin1(c.button));
    ASSERT_NE(button, nullptr);
    testenv::Hover(button);
    EXPECT_EQ(r.Label5->Caption(), c.status ? QString::fromUtf8(c.status) : QStringLiteral("before"));
    // The raised frame appears on every hover, including the cases that leave the text as it was.
    EXPECT_TRUE(r.Lines[0]->Visible());  // the raised frame, whatever the text
}

// The name generator uses each case's name as the test suffix, so names must be unique and usable
// in a test name.
INSTANTIATE_TEST_SUITE_P(
    Buttons, HoverText,
    ::testing::Values(HoverCase{"PreviousOfTheFirstIsEntryZero", "Image14", 3, 1, "", "上一首为第0首：奎维拉－Quorvella"},
                      HoverCase{"PreviousOfNoneSaysNothing", "Image14", 3, 0, "", nullptr},
                      HoverCase{"NextOfTheLastIsTheEmptyEnd", "Image15", 3, 3, "", "下一首为第4首：奎维拉－Quorvella"},
                      HoverCase{"NextPastTheEndSaysNothing", "Image15", 3, 4, "", nullptr},
                      HoverCase{"ThisOne", "Image13", 3, 2, "", "这一首为第2首：2.mp3"},
                      HoverCase{"CurrentOfAnEmptyList", "Image16", 0, 0, "", "当前为第0首/总共0首 奎维拉－Quorvella"},
                      HoverCase{"CurrentItem", "Image16", 3, 2, "/m/2.mp3", "当前为第2首/总共3首 2.mp3"},
                      HoverCase{"LowerPanelToggle", "Image2", 0, 0, "", "点击可以伸缩播放面板"}),
    [](const ::testing::TestParamInfo<HoverCase>& i) { return std::string(i.param.name); });

TEST_F(PanelButtonsTest, ThePlayButtonsTooltipNamesWhatAClickDoes)
{
    testenv::Hover(r.Image13);
    // The tooltip reflects the play state at the time of the hover: the word for play when
    // stopped, the word for pause once the state is PS_PLAYING.
    EXPECT_EQ(r.Image13->toolTip(), QStringLiteral("播放"));
    PS().CurrentPlayState = core::PS_PLAYING;
    testenv::Hover(r.Image13);
    EXPECT_EQ(r.Image13->toolTip(), QStringLiteral("暂停"));
}

// ---------------------------------------------------------------- the frame

TEST_F(PanelButtonsTest, TheFrameSitsAroundTheButtonRaisedOnHoverSunkenWhilePressed)
{
    // The panel call gives the layout that puts the play button at (200, 129).
    panels(false, true);
    // The play button, 30 x 30 at (200, 129).
    ASSERT_EQ(r.Image13->geometry(), QRect(200, 129, 30, 30));
    testenv::Hover(r.Image13);
    // Around a panel button the frame reaches 2 pixels left and above and 1 pixel past the right
    // and bottom edges: 200 - 2 = 198, 200 + 30 + 1 = 231, 129 - 2 = 127, 129 + 30 + 1 = 160.
    const QList<QList<double>> around = {
        {198, 127, 231, 127, 1}, {198, 160, 231, 160, 1}, {198, 127, 198, 160, 1}, {231, 127, 231, 160, 1}};
    EXPECT_EQ(frame(), around);
    EXPECT_EQ(frameColours(), (QList<long>{0xC0C0C0, 0x636363, 0xC0C0C0, 0x636363}));
    testenv::Mouse(r.Image13, QEvent::MouseButtonPress);
    EXPECT_EQ(frameColours(), (QList<long>{0x636363, 0xC0C0C0, 0x636363, 0xC0C0C0}));
    EXPECT_TRUE(r.PanelButtonDown);
    // Releasing 20 pixels up and to the left, outside the button, clears the press flag and
    // restores the raised look without a click.
    testenv::Mouse(r.Image13, QEvent::MouseButtonRelease, Qt::LeftButton, {-20, -20});  // let go beside it: no click
    EXPECT_FALSE(r.PanelButtonDown);
    EXPECT_EQ(frameColours(), (QList<long>{0xC0C0C0, 0x636363, 0xC0C0C0, 0x636363}));

    // A button inside the lower panel is framed where it is in the window.
    testenv::Hover(r.Image5);
    EXPECT_EQ(frame()[0], (QList<double>{389, 345, 424, 345, 1}));

    // A menu-bar label's frame is wider, and its lower edge is the label's.
    VbLabel label(QStringLiteral("probe"), &r);
    label.setGeometry(100, 50, 600, 200);
    // The same probe geometry as in the menu-bar test gives the wider label frame, reaching 4
    // pixels to the left and ending at the control's bottom edge.
    r.ShowBorder(&label, false);
    const QList<QList<double>> aroundLabel = {
        {96, 48, 702, 48, 1}, {96, 250, 702, 250, 1}, {96, 48, 96, 250, 1}, {702, 48, 702, 250, 1}};
    EXPECT_EQ(frame(), aroundLabel);
}

// ---------------------------------------------------------------- panels and sizes

TEST_F(PanelButtonsTest, ThePanelTogglesSizeTheWindowAndCentreIt)
{
    panels(false, false);
    struct Step {
        // A pointer to member, so the table can name which of the two toggle buttons each step
        // clicks.
        VbImage* CReal::*button;
        bool right, lower;
        // Twips divide by 15 to give pixels: 6800 / 15 = 453.3 gives 453, 5900 / 15 gives 393 and
        // 10320 / 15 = 688.
        QSize size;  // pixels: 6800 x 3000, 6800 x 5900, 10320 x 5900 twips
        // ImageList2 indices: Image2 shows 43 with the lower panel closed and 45 with it open;
        // Image5 shows 44 with the right panel open and 46 with it closed.
        int image2, image5;
    };
    // Opening or closing the lower panel also closes the right one, as steps 2 and 6 show.
    const Step steps[] = {
        // The right panel alone keeps the small window.
        {&CReal::Image5, true, false, {453, 200}, 43, 44},
        // The lower panel opens and closes the right one.
        {&CReal::Image2, false, true, {453, 393}, 45, 46},
        {&CReal::Image5, true, true, {688, 393}, 45, 44},
        {&CReal::Image5, false, true, {453, 393}, 45, 46},
        {&CReal::Image5, true, true, {688, 393}, 45, 44},
        {&CReal::Image2, false, false, {453, 200}, 43, 46},
    };
    const QRect screen = r.screen()->geometry();
    int n = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(++n);
        VbImage* b = r.*(s.button);
        testenv::Click(b);
        EXPECT_EQ(PS().RightPanelShown, s.right);
        EXPECT_EQ(PS().LowerPanelShown, s.lower);
        EXPECT_EQ(r.size(), s.size);
        EXPECT_TRUE(samePicture(r.Image2->pixmap(), listImage(s.image2)));
        EXPECT_TRUE(samePicture(r.Image5->pixmap(), listImage(s.image5)));
        // Left and Width are in twips while the screen is in pixels, so the screen is scaled by 15
        // before centring; a 1920-pixel screen and a 6800-twip window give (28800 - 6800) / 2 =
        // 11000.
        EXPECT_EQ(r.Left(), (screen.width() * 15 - r.Width()) / 2);
        EXPECT_EQ(r.Top(), (screen.height() * 15 - r.Height()) / 2);
    }
}

TEST_F(PanelButtonsTest, HideSendsTheWindowAboveTheScreenAndTheMixerTakesItsPlace)
{
    panels(false, false);
    // Gives the window a known on-screen position before the hide, so the jump to above the screen
    // can be seen.
    r.Move(3000, 3000);
    click(r.SoftBtn9);
    // Hiding puts the window's top edge one full height above the screen's top.
    EXPECT_EQ(r.Top(), -r.Height());
    ASSERT_TRUE(FormLoaded<CForm_Spectrum>());
    EXPECT_TRUE(Form_Spectrum().isVisible());
    EXPECT_TRUE(Form_Spectrum().Timer1->Enabled());
    // Unloads the spectrum form so that later tests start without it.
    UnloadForm<CForm_Spectrum>();

    r.Move(3000, 3000);
    testenv::Click(r.Image17);
    EXPECT_EQ(r.Top(), -r.Height());
}

// ---------------------------------------------------------------- channel cycle

TEST_F(PanelButtonsTest, TheChannelCycleStepsBothLeftRightMuteAndBack)
{
    // Choosing both channels and unmuting gives a known start, whatever an earlier test left
    // checked.
    testenv::Choose(r.Menu_DoubleSound);
    if (r.Menu_Mute->Checked()) testenv::Choose(r.Menu_Mute);
    ASSERT_EQ(channels(), QStringLiteral("LR- both"));
    // Each click moves one step: both, left, right, then mute with both indicators hidden while
    // right stays checked, then back to both.
    const char* const cycle[] = {"L-- left", "-R- right", "--M right", "LR- both", "L-- left"};
    for (const char* expected : cycle) {
        testenv::Click(r.Image7);
        EXPECT_EQ(channels(), QString::fromLatin1(expected));
    }
    // Muted with both indicators shown: the sound comes back, then the left channel.
    testenv::Choose(r.Menu_DoubleSound);
    // Checking mute directly gives a state the cycle never produces, mute with both indicators
    // shown; the next click unmutes and goes to the left channel.
    r.Menu_Mute->setChecked(true);
    testenv::Click(r.Image7);
    EXPECT_EQ(channels(), QStringLiteral("L-- left"));
    // The indicators are buttons of their own.
    testenv::Click(r.Image9);
    EXPECT_EQ(channels(), QStringLiteral("-R- right"));
    testenv::Click(r.Image8);
    EXPECT_EQ(channels(), QStringLiteral("L-- left"));
}

// ---------------------------------------------------------------- keypad

struct KeypadCase {
    const char* name;
    // The length steps 2, 3, 4, 1 on each click, so 1 click gives 3 digits, 2 give 4 and 3 give 1.
    int lengthClicks;        // SoftBtn4 clicks from the length at load (2)
    int items;
    std::vector<int> keys;
    std::vector<const char*> shown;  // the display after each key
    // The index the play routine is expected to start once all digits are in.
    int played;              // the item started, -1 for none
    const char* status;
};
// Lets gtest print the case by its name.
void PrintTo(const KeypadCase& c, std::ostream* os) { *os << c.name; }

class Keypad : public PanelButtonsTest, public ::testing::WithParamInterface<KeypadCase> {};

TEST_P(Keypad, TypesTheNumberAndPlaysIt)
{
    const KeypadCase& c = GetParam();
    // Resets the keypad to two digits with no entry under way, because the shared window keeps
    // whatever the last test typed.
    r.KeypadDigits = 2;
    r.KeypadEntryPending = false;
    r.Label_SongNum->setCaption(QStringLiteral("0000"));
    for (int i = 0; i < c.lengthClicks; ++i) click(r.SoftBtn4);
    items(c.items);
    PS().CurrentIndex = 1;
    for (size_t k = 0; k < c.keys.size(); ++k) {
        click(r.SoftBtn2[c.keys[k]]);
        // After each digit the display shows the digits typed, a space and what is left of the
        // mask; with four digits, "1" shows "1 _+_".
        EXPECT_EQ(r.Label_SongNum->Caption(), QString::fromLatin1(c.shown[k])) << "after key " << k + 1;
        // Each display state must fit the label's width without being cut off.
        EXPECT_TRUE(readsWhole(r.Label_SongNum)) << "after key " << k + 1;
    }
    // A valid number starts the play routine exactly once; a refused number starts nothing, leaves
    // the current index at 1 and sets the status message.
    EXPECT_EQ(played, c.played < 0 ? QList<int>{} : QList<int>{c.played});
    EXPECT_EQ(PS().CurrentIndex, c.played < 0 ? 1 : c.played);
    EXPECT_EQ(r.Label5->Caption(), QString::fromUtf8(c.status));
}

// Zero is not refused: "00" goes to the play routine as index 0 even though entry 0 is the empty
// leading entry.
INSTANTIATE_TEST_SUITE_P(
    Numbers, Keypad,
    ::testing::Values(KeypadCase{"TwoDigitsAtLoad", 0, 20, {1, 2}, {"1 _", "12"}, 12, ""},
                      KeypadCase{"PastTheListIsRefused", 0, 3, {1, 2}, {"1 _", "12"}, -1, "数字无效,请重新输入"},
                      KeypadCase{"ZeroGoesToThePlayRoutine", 0, 3, {0, 0}, {"0 _", "00"}, 0, ""},
                      KeypadCase{"FourDigits", 2, 2000, {1, 2, 3, 4}, {"1 _+_", "12 _+", "123 _", "1234"}, 1234, ""},
                      KeypadCase{"OneDigitPlaysAtOnce", 3, 9, {5}, {"5"}, 5, ""},
                      KeypadCase{"ThreeDigits", 1, 500, {4, 0, 7}, {"4 _+", "40 _", "407"}, 407, ""}),
    [](const ::testing::TestParamInfo<KeypadCase>& i) { return std::string(i.param.name); });

TEST_F(PanelButtonsTest, TheLengthKeyStepsThroughTheMasks)
{
    r.KeypadDigits = 2;
    QStringList shown;
    for (int i = 0; i < 4; ++i) {
        click(r.SoftBtn4);
        shown << r.Label_SongNum->Caption();
    }
    // Masks alternate "_" and "+", one character per digit; from length 2 the clicks give 3, 4, 1
    // and back to 2.
    EXPECT_EQ(shown, (QStringList{"_+_", "_+_+", "_", "_+"}));
    // Changing the length also drops any entry under way.
    EXPECT_FALSE(r.KeypadEntryPending);
}

TEST_F(PanelButtonsTest, ADigitOnANumberThePlayerReplacedChangesNothing)
{
    r.KeypadDigits = 3;
    r.KeypadEntryPending = false;
    items(9);
    click(r.SoftBtn2[1]);
    ASSERT_EQ(r.Label_SongNum->Caption(), QStringLiteral("1 _+"));
    // Once the caption no longer holds the typed digits and mask, the next digit is ignored and
    // nothing is played.
    r.Label_SongNum->setCaption(QStringLiteral("5"));  // what the play routine writes after a start
    click(r.SoftBtn2[2]);
    EXPECT_EQ(r.Label_SongNum->Caption(), QStringLiteral("5"));
    EXPECT_TRUE(played.isEmpty());
}

// ---------------------------------------------------------------- lists and side panels

TEST_F(PanelButtonsTest, TheListSwitchCarriesTheSelectionAcross100000Entries)
{
    panels(false, true);
    QStringList paths, names;
    // 100000 entries check that carrying the selection across works at size; List1 holds paths and
    // List3 names at the same indices.
    for (int i = 0; i < 100000; ++i) {
        paths << QStringLiteral("/m/%1.mp3").arg(i);
        names << QStringLiteral("%1.mp3").arg(i);
    }
    r.List1->Clear();
    r.List3->Clear();
    r.List1->AddItems(paths);
    r.List3->AddItems(names);
    r.List1->setVisible(true);
    r.List3->setVisible(false);
    for (int i : {0, 50000, 99999}) r.List1->setSelected(i, true);
    // A stale selection in the names list must be cleared by the switch, not merged with the one
    // carried over.
    r.List3->setSelected(7, true);  // left over: the switch replaces it

    r.SoftBtn5->setValue(false);
    click(r.SoftBtn5);  // on: the names
    ASSERT_TRUE(r.SoftBtn5->Value());
    EXPECT_TRUE(r.List1->isHidden());
    EXPECT_FALSE(r.List3->isHidden());
    EXPECT_EQ(r.List3->SelCount(), 3);
    // The three selected indices carry over from the paths list and index 7 is cleared.
    EXPECT_TRUE(r.List3->Selected(50000) && r.List3->Selected(99999) && !r.List3->Selected(7));

    // Deselecting 0 in the names list before switching back shows that the copy runs in the other
    // direction too.
    r.List3->setSelected(0, false);
    click(r.SoftBtn5);  // off: the paths
    EXPECT_FALSE(r.List1->isHidden());
    EXPECT_TRUE(r.List3->isHidden());
    EXPECT_EQ(r.List1->SelCount(), 2);
    EXPECT_FALSE(r.List1->Selected(0));
    // Empties both lists so the 100000 entries do not stay in the shared window.
    r.List1->Clear();
    r.List3->Clear();
}

TEST_F(PanelButtonsTest, TheSidePanelButtonsAreARadioPair)
{
    const auto state = [this] {
        // Reads the two frames, the two command buttons and both button values as 1 or 0.
        return QStringLiteral("info %1 search %2 buttons %3%4 soft %5%6")
            .arg(!r.Frame2->isHidden())
            .arg(!r.Frame4->isHidden())
            .arg(!r.Command7->isHidden())
            .arg(!r.Command8->isHidden())
            .arg(r.SoftBtn6->Value())
            .arg(r.SoftBtn7->Value());
    };
    click(r.SoftBtn6);
    // SoftBtn6 shows the search frame together with Command7 and Command8; SoftBtn7 shows the info
    // frame and hides both commands.
    EXPECT_EQ(state(), QStringLiteral("info 0 search 1 buttons 11 soft 10"));
    click(r.SoftBtn7);
    EXPECT_EQ(state(), QStringLiteral("info 1 search 0 buttons 00 soft 01"));
    click(r.SoftBtn7);  // a second press on the button in front keeps it in front
    EXPECT_EQ(state(), QStringLiteral("info 1 search 0 buttons 00 soft 01"));
    click(r.SoftBtn6);
    EXPECT_EQ(state(), QStringLiteral("info 0 search 1 buttons 11 soft 10"));
    click(r.SoftBtn6);
    click(r.SoftBtn7);
    EXPECT_EQ(state(), QStringLiteral("info 1 search 0 buttons 00 soft 01"));
    // Ends with the side panels in the state the first click produced.
    click(r.SoftBtn6);
}

TEST_F(PanelButtonsTest, TheHoverTextsOfTheSideButtons)
{
    const std::pair<vhost::SoftBtnSite*, const char*> cases[] = {
        {r.SoftBtn5, "文件路径列表和文件名列表切换"}, {r.SoftBtn6, "硬盘多媒体文件搜索"}, {r.SoftBtn7, "浏览多媒体文件信息"}};
    // Hovering each soft button writes its description to the status label.
    for (const auto& [button, text] : cases) {
        hoverSoft(button);
        EXPECT_EQ(r.Label5->Caption(), QString::fromUtf8(text));
    }
}

// ---------------------------------------------------------------- play modes on the soft buttons

TEST_F(PanelButtonsTest, TheRepeatButtonTurnsRepeatOnAndSaysSo)
{
    r.Menu_RePlay->setChecked(false);
    r.SoftBtn1->setValue(false);
    click(r.SoftBtn1);
    // One click sets the repeat flag, checks the menu item and sets the button value together.
    EXPECT_TRUE(PS().RepeatCurrentItem);
    EXPECT_TRUE(r.Menu_RePlay->Checked());
    EXPECT_TRUE(r.SoftBtn1->Value());
    hoverSoft(r.SoftBtn1);
    EXPECT_EQ(r.Label5->Caption(), QStringLiteral("循环播放状态:True"));

    // From the menu: the button follows, and the hover its setting raises
    // already reads the new state.
    QStringList said;
    QObject probe;
    // Every caption change is collected, not just the last one, so an intermediate text showing
    // the old state would also be caught.
    QObject::connect(r.Label5, &VbLabel::CaptionChanged, &probe, [&](const QString& t) { said << t; });
    testenv::Choose(r.Menu_RePlay);
    EXPECT_FALSE(r.SoftBtn1->Value());
    // After the menu turns repeat off, the hover text raised by updating the button already reads
    // False, and no True text appears on the way.
    EXPECT_TRUE(said.contains(QStringLiteral("循环播放状态:False")));
    EXPECT_FALSE(said.contains(QStringLiteral("循环播放状态:True")));
}

TEST_F(PanelButtonsTest, StopTurnsTheContinuousPlayButtonOff)
{
    r.Menu_连续播放->setChecked(false);
    r.SoftBtn3->setValue(false);
    click(r.SoftBtn3);
    EXPECT_TRUE(PS().ContinuousPlay);
    EXPECT_TRUE(r.SoftBtn3->Value());
    // The setting is stored as "1" when turned on and "0" when the stop command turns it off.
    EXPECT_EQ(GetProgramSetting(QStringLiteral("连续播放"), QStringLiteral("是否"), QString()), QStringLiteral("1"));
    testenv::Choose(r.Menu5_StopContinuPlay);
    EXPECT_FALSE(PS().ContinuousPlay);
    EXPECT_FALSE(r.SoftBtn3->Value());
    EXPECT_EQ(GetProgramSetting(QStringLiteral("连续播放"), QStringLiteral("是否"), QString()), QStringLiteral("0"));
    // Playing from the beginning turns it on again without storing it.
    items(2);
    // Playing from the beginning with two items starts index 1 and turns the button back on.
    testenv::Choose(r.Menu_FromBeginPlay);
    EXPECT_TRUE(r.SoftBtn3->Value());
    EXPECT_EQ(played, QList<int>{1});
    // Turns continuous play off again for the tests that follow.
    testenv::Choose(r.Menu5_StopContinuPlay);
}

// ---------------------------------------------------------------- tooltips of the play panel

TEST_F(PanelButtonsTest, ThePositionTooltipIsAShareOfTheLength)
{
    struct Case {
        int max, value;
        const char* tip;
    };
    // The share is value * 100 / (max + 1), capped at 100: 50 of 99 gives 5000 / 100 = 50%, 2 of 4
    // gives 200 / 5 = 40%, 50 of 10 gives 454 and so shows 100%. A max of 0 or below shows 0%.
    const Case cases[] = {
        {99, 0, "0%"}, {99, 50, "50%"}, {99, 99, "99%"}, {4, 2, "40%"},
        {0, 30, "0%"},    // length not known yet
        {-1, 0, "0%"},    // no division by zero
        {10, 50, "100%"}, // a position past the length stays at the end
    };
    for (const Case& c : cases) {
        r.HScroll1->setMax(c.max);
        r.HScroll1->setValue(c.value);
        testenv::Hover(r.Label1);
        EXPECT_EQ(r.Label1->toolTip(), QString::fromLatin1(c.tip)) << c.value << " of " << c.max;
    }
    // Puts the seek bar back to a small range at the start for later tests.
    r.HScroll1->setMax(10);
    r.HScroll1->setValue(0);
}

TEST_F(PanelButtonsTest, ThePlayStateTooltipReadsTheGlyph)
{
    // Each play-state glyph maps to its own text; an empty caption or any other glyph gives the
    // unknown-state text.
    const std::pair<const char*, const char*> cases[] = {{">>", "正在连续播放..."}, {"□", "目前停止播放"},
                                                         {"Ⅱ", "正在暂停播放"},     {">", "正在播放"},
                                                         {"", "播放状态未知"},       {"?", "播放状态未知"}};
    for (const auto& [glyph, tip] : cases) {
        r.Label12->setCaption(QString::fromUtf8(glyph));
        testenv::Hover(r.Label12);
        EXPECT_EQ(r.Label12->toolTip(), QString::fromUtf8(tip)) << glyph;
    }
    // Restores the stopped glyph on the shared window.
    r.Label12->setCaption(QStringLiteral("□"));
}

// ---------------------------------------------------------------- picture buttons and the bare window

TEST_F(PanelButtonsTest, TheResumeButtonsShowTheirPressedAndRestingLooks)
{
    r.ShowResumePointLook(false);  // Picture10 enabled
    testenv::Mouse(r.Picture10, QEvent::MouseButtonPress);
    // The press shows image 28 and sets the press flag; releasing beside the button clears the
    // flag but keeps image 28 until the next mouse move shows the hover image 22.
    EXPECT_TRUE(samePicture(r.Picture10->Picture(), listImage(28)));
    EXPECT_TRUE(r.PanelButtonDown);
    testenv::Mouse(r.Picture10, QEvent::MouseButtonRelease, Qt::LeftButton, {-5, -5});
    EXPECT_FALSE(r.PanelButtonDown);
    EXPECT_TRUE(samePicture(r.Picture10->Picture(), listImage(28)));  // until the next move
    testenv::Hover(r.Picture10);
    EXPECT_TRUE(samePicture(r.Picture10->Picture(), listImage(22)));

    r.Menu_BeginReListen->setCaption(QStringLiteral("开启『选听复听』"));
    testenv::Hover(r.Picture17);
    // The tooltip is read from the caption of Menu_BeginReListen at the time of the hover.
    EXPECT_EQ(r.Picture17->toolTip(), QStringLiteral("开启『选听复听』"));
}

TEST_F(PanelButtonsTest, MovingOverTheBareWindowPutsEveryHoverLookBackToRest)
{
    testenv::Hover(r.Label4);
    ASSERT_EQ(r.Label4->ForeColor(), 255);
    ASSERT_TRUE(r.Lines[0]->Visible());
    // Picture18 is set disabled and Picture19 enabled, each with a picture that is not its resting
    // one, so the reset on the bare window can be seen.
    r.Picture18->setEnabled(false);
    r.Picture18->setPicture(listImage(36));
    r.Picture19->setEnabled(true);
    r.Picture19->setPicture(listImage(39));
    r.SeekBarPressed = true;
    r.PanelButtonDown = true;

    // A move over the window itself restores every hover look: label colour, frame, and the rest
    // pictures 37 and 38 for these two picture buttons.
    testenv::Hover(&r);
    EXPECT_EQ(r.Label4->ForeColor(), vbButtonText);
    for (const VbLine* l : r.Lines) EXPECT_FALSE(l->Visible());
    EXPECT_TRUE(samePicture(r.Picture18->Picture(), listImage(37)));
    EXPECT_TRUE(samePicture(r.Picture19->Picture(), listImage(38)));
    EXPECT_FALSE(r.SeekBarPressed);
    // The move clears the seek-bar flag but not the panel-button flag, which only a mouse release
    // clears.
    EXPECT_TRUE(r.PanelButtonDown);  // only a release lets go of it
    testenv::Mouse(&r, QEvent::MouseButtonRelease);
    EXPECT_FALSE(r.PanelButtonDown);
    // Leaves both picture buttons disabled for later tests.
    r.Picture18->setEnabled(false);
    r.Picture19->setEnabled(false);
}

TEST_F(PanelButtonsTest, TheCdButtonWithNothingFoundOpensTheDriveChooserAndKeepsTheList)
{
    r.List1->AddItem(QStringLiteral("/m/old.mp3"));
    bool chooserShown = false;
    QObject context;
    // Hides the drive chooser as soon as it shows, so the click can return and the test can go on.
    testenv::When([] { return FormLoaded<CfrmMultCDdrives>() && frmMultCDdrives().isVisible(); }, &context, [&] {
        chooserShown = true;
        frmMultCDdrives().Hide();
    });
    testenv::Click(r.Image11);
    EXPECT_TRUE(chooserShown);
    // The click leaves the existing list entry in place and starts nothing.
    EXPECT_EQ(r.List1->Items(), QStringList{"/m/old.mp3"});
    EXPECT_TRUE(played.isEmpty());
    // Unloads the chooser so that later tests start without it.
    UnloadForm<CfrmMultCDdrives>();
}

TEST_F(PanelButtonsTest, TheTimerButtonShowsTheTimedShutdownDialog)
{
    testenv::Click(r.Image12);
    // The click on the timer button shows the timed shutdown form, which is then unloaded for
    // later tests.
    EXPECT_TRUE(Real_TimeOut().isVisible());
    UnloadForm<CReal_TimeOut>();
}
