/*
 * Drives the shared main window's menu bar with simulated mouse input and checks its layout, its
 * hover and press looks and its popup menus. SetUp resets the home folder, shows the window at 700
 * x 400 and calls MenuBackColor, so every test starts with the labels at rest and the frame
 * hidden. The helpers pair each label with the menu it opens, in left-to-right order, and read the
 * four shared frame lines (top, bottom, left, right) as coordinates, colours and visibility.
 * Hovering, pressing and opening a menu all move and recolour that one frame, and ShowBorder and
 * HideBorder drive it directly.
 */
#include "tests/support/testenv.h"
#include "tests/support/userinput.h"

#include "core/playbackstate.h"
#include "mainwindow/real.h"
#include "platform/vbline.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>
#include <gtest/gtest.h>

using namespace platform;

namespace {

// Colours are longs laid out as 0xBBGGRR, so 255 is pure red; the two greys have equal bytes, so
// byte order does not matter for them.
constexpr long kRed = 255;
constexpr long kDark = 0x636363;
constexpr long kLight = 0xC0C0C0;

// Pairs a menu-bar label with the menu a click on it opens.
struct Bar {
    VbLabel* label;
    VbMenu* menu;
};

class MenuBarTest : public ::testing::Test {
protected:
    // Every test works on the same window instance, so anything a test changes carries into the
    // next one unless SetUp or the test puts it back.
    CReal& r = real();

    void SetUp() override
    {
        testenv::FreshHome();
        r.resize(700, 400);
        r.show();
        // Lets the show and resize be handled before any test reads geometry.
        QApplication::processEvents();
        // Puts every label back to vbButtonText and hides the frame that an earlier test may have
        // left raised.
        r.MenuBackColor();
    }
    // Label order is the on-screen order, matched to the menus Menu2, Menu1, Menu5, Menu4, Menu3
    // that test_menus lists in the same order.
    QList<Bar> bar() const
    {
        return {{r.Label4, r.Menu2}, {r.Label6, r.Menu1}, {r.Label7, r.Menu5}, {r.Label8, r.Menu4}, {r.Label9, r.Menu3}};
    }
    // The four frame lines as (x1, y1, x2, y2) and their colours.
    QList<QList<double>> frame() const
    {
        QList<QList<double>> out;
        // Lines are read in the fixed order top, bottom, left, right, which the expected lists
        // below rely on.
        for (const VbLine* l : r.Lines) out << QList<double>{l->X1(), l->Y1(), l->X2(), l->Y2()};
        return out;
    }
    QList<long> colours() const
    {
        QList<long> out;
        for (const VbLine* l : r.Lines) out << l->BorderColor();
        return out;
    }
    bool frameShown() const
    {
        // Returns false as soon as any one of the four lines is hidden.
        for (const VbLine* l : r.Lines)
            if (l->isHidden()) return false;
        return true;
    }
    bool allAtRest() const
    {
        // A label counts as at rest only when its text colour is vbButtonText; red means hovered
        // or open.
        for (const Bar& b : bar())
            if (b.label->ForeColor() != vbButtonText) return false;
        return true;
    }
};

} // namespace

TEST_F(MenuBarTest, LabelsStandInARowTwentyPixelsApartWithTheirCaptions)
{
    const QStringList captions{"加载点歌单", "编辑点歌单", "播放", "网络", "选项"};
    // Label4 anchors the row; each later label starts 20 pixels past the previous one's right
    // edge, e.g. a 60-wide Label4 at x 24 puts Label6 at 24 + 60 + 20 = 104.
    EXPECT_EQ(r.Label4->pos(), QPoint(24, 34));
    for (int i = 0; i < 5; ++i) {
        const VbLabel* l = bar()[i].label;
        EXPECT_EQ(l->Caption(), captions[i]);
        EXPECT_EQ(l->y(), 34);
        EXPECT_EQ(l->size(), l->sizeHint());  // sized to the caption
        if (i > 0) {
            EXPECT_EQ(l->x(), bar()[i - 1].label->x() + bar()[i - 1].label->width() + 20) << i;
        }
    }

    // Longer captions (another language): the row packs again on the next layout.
    const QStringList english{"Load Play List", "Edit Play List", "Play", "Network", "Options"};
    for (int i = 0; i < 5; ++i) bar()[i].label->setCaption(english[i]);
    EXPECT_EQ(r.Label4->size(), r.Label4->sizeHint());
    r.调整面板菜单位置();
    for (int i = 1; i < 5; ++i)
        EXPECT_EQ(bar()[i].label->x(), bar()[i - 1].label->x() + bar()[i - 1].label->width() + 20) << i;
    // A resize of the window lays the row out as well.
    r.Label9->move(600, 34);
    r.resize(720, 400);
    QApplication::processEvents();
    EXPECT_EQ(r.Label9->x(), r.Label8->x() + r.Label8->width() + 20);
    EXPECT_EQ(r.Label4->x(), 24);
    // Restores the original captions and layout, because the next test reuses this window.
    for (int i = 0; i < 5; ++i) bar()[i].label->setCaption(captions[i]);
    r.调整面板菜单位置();
}

TEST_F(MenuBarTest, OptionsLabelStartsBlackAndRestsLikeTheOthers)
{
    // A window built from scratch shows the starting colours that SetUp's MenuBackColor call would
    // otherwise hide on the shared one.
    CReal fresh;
    EXPECT_EQ(fresh.Label9->ForeColor(), 0);
    EXPECT_EQ(fresh.Label4->ForeColor(), vbButtonText);
    fresh.MenuBackColor();
    EXPECT_EQ(fresh.Label9->ForeColor(), vbButtonText);
}

TEST_F(MenuBarTest, HoverTurnsRedWithARaisedFramePressSinksIt)
{
    testenv::Hover(r.Label6);
    EXPECT_EQ(r.Label6->ForeColor(), kRed);
    ASSERT_TRUE(frameShown());
    const QRect g = r.Label6->geometry();
    // The label frame reaches 4 pixels left and 2 pixels right of the label, 2 above it, and its
    // lower edge is the label's bottom; a label at x 100, 50 wide, gives left 96 and right 152.
    const double left = g.x() - 4, right = g.x() + g.width() + 2, top = g.y() - 2, bottom = g.y() + g.height();
    EXPECT_EQ(frame(), (QList<QList<double>>{{left, top, right, top},
                                             {left, bottom, right, bottom},
                                             {left, top, left, bottom},
                                             {right, top, right, bottom}}));
    // Raised look: light top and left, dark bottom and right.
    EXPECT_EQ(colours(), (QList<long>{kLight, kDark, kLight, kDark}));

    // The labels do not reset each other; the one frame follows the last.
    testenv::Hover(r.Label8);
    // Hovering a second label does not reset the first; there is only one frame, so it moves to
    // the last label hovered.
    EXPECT_EQ(r.Label6->ForeColor(), kRed);
    EXPECT_EQ(r.Label8->ForeColor(), kRed);
    EXPECT_EQ(r.Lines[0]->X1(), r.Label8->x() - 4);

    // A press swaps the two greys to give the sunken look, and a move with the button still held
    // restores the raised one.
    testenv::Mouse(r.Label8, QEvent::MouseButtonPress, Qt::RightButton);  // every button counts
    EXPECT_EQ(colours(), (QList<long>{kDark, kLight, kDark, kLight}));
    testenv::Mouse(r.Label8, QEvent::MouseMove, Qt::RightButton);  // moving with a button held shows the raised frame again
    EXPECT_EQ(colours(), (QList<long>{kLight, kDark, kLight, kDark}));
    testenv::Click(r.Label8, {3, 3}, Qt::RightButton);
    EXPECT_EQ(colours(), (QList<long>{kLight, kDark, kLight, kDark}));
    EXPECT_TRUE(frameShown());

    // MenuBackColor hides the lines but leaves them in the raised colours.
    r.MenuBackColor();
    EXPECT_TRUE(allAtRest());
    EXPECT_TRUE(r.Lines[0]->isHidden());
    EXPECT_EQ(colours(), (QList<long>{kLight, kDark, kLight, kDark}));
}

TEST_F(MenuBarTest, EachLabelOpensItsMenuSunkenAndEverythingRestsAfter)
{
    for (const Bar& b : bar()) {
        testenv::Hover(b.label);
        QMenu* open = nullptr;
        QList<long> whileOpen;
        // Queued before the click, which does not return while the popup is open, so the timer
        // fires inside the popup's event loop, records what is open and the frame colours, and
        // then closes the popup.
        QTimer::singleShot(0, &r, [&] {
            open = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            whileOpen = colours();
            if (open) open->close();  // dismissed without a choice
        });
        testenv::Click(b.label);  // Click: modal popup
        EXPECT_EQ(open, b.menu->popup()) << b.label->objectName().toStdString();
        // While its menu is open the label's frame is sunken; once the popup is dismissed every
        // label is back at rest and the frame hidden.
        EXPECT_EQ(whileOpen, (QList<long>{kDark, kLight, kDark, kLight}));
        EXPECT_TRUE(allAtRest());
        EXPECT_TRUE(r.Lines[0]->isHidden());
    }
}

TEST_F(MenuBarTest, AChosenCommandRunsBeforeThePopupReturns)
{
    QStringList order;
    // The handler records its turn and checks that the label still looks open, proving that the
    // chosen command runs inside the click and not after it returns.
    auto c = QObject::connect(r.Menu_WebPage, &VbMenu::Click, &r, [&] {
        order << QStringLiteral("command");
        EXPECT_EQ(r.Label8->ForeColor(), kRed);  // still open-looking while the command runs
    });
    testenv::Hover(r.Label8);
    QTimer::singleShot(0, &r, [&] {
        auto* m = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(m, nullptr);
        // Making the item active and sending Return chooses it from the keyboard, which closes the
        // popup and triggers the item.
        m->setActiveAction(r.Menu_WebPage->action());
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(m, &enter);
    });
    testenv::Click(r.Label8);
    order << QStringLiteral("returned");
    // The shared window outlives this test, so the handler, which captures locals by reference,
    // must be removed here.
    QObject::disconnect(c);
    EXPECT_EQ(order, (QStringList{"command", "returned"}));
    EXPECT_TRUE(allAtRest());
}

TEST_F(MenuBarTest, MenusOpenedElsewhereLeaveTheLabelsAlone)
{
    r.List1->setVisible(true);
    // Each call below may block in its own popup, so a closing timer is queued before each one.
    QTimer::singleShot(0, &r, [] {
        if (QWidget* m = QApplication::activePopupWidget()) m->close();
    });
    // Opens the list's menu and the status label's menu with button argument 2; neither may touch
    // the menu-bar labels or the frame.
    r.List1_MouseDown(2, 0, 0, 0);
    QTimer::singleShot(0, &r, [] {
        if (QWidget* m = QApplication::activePopupWidget()) m->close();
    });
    r.Label5_MouseUp(2, 0, 0, 0);
    EXPECT_TRUE(allAtRest());
    EXPECT_TRUE(r.Lines[0]->isHidden());
}

TEST_F(MenuBarTest, ShowBorderFramesAControlByItsPixels)
{
    QWidget probe(&r);
    probe.setGeometry(100, 50, 600, 200);
    // For a plain widget at (100, 50) sized 600 x 200 the frame runs from x 96 to 702 and y 48 to
    // 250; false gives the raised colours and true the sunken ones.
    r.ShowBorder(&probe, false);
    EXPECT_EQ(frame(), (QList<QList<double>>{{96, 48, 702, 48}, {96, 250, 702, 250}, {96, 48, 96, 250}, {702, 48, 702, 250}}));
    // Each line widget covers both end points, so 96 to 702 is 607 pixels wide and 48 to 250 is
    // 203 pixels tall, one pixel thick.
    EXPECT_EQ(r.Lines[0]->geometry(), QRect(96, 48, 607, 1));
    EXPECT_EQ(r.Lines[3]->geometry(), QRect(702, 48, 1, 203));
    r.ShowBorder(&probe, true);
    EXPECT_EQ(colours(), (QList<long>{kDark, kLight, kDark, kLight}));
    // HideBorder hides all four lines and returns them to the raised colours.
    r.HideBorder();
    for (const VbLine* l : r.Lines) EXPECT_TRUE(l->isHidden());
    EXPECT_EQ(colours(), (QList<long>{kLight, kDark, kLight, kDark}));
}
