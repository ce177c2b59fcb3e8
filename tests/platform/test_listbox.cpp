/*
 * Tests the VB-style list box, plus a line control and colour conversion. A fixture fills a shown
 * list with numbered entries in a chosen selection mode, then drives it with synthetic mouse
 * events sent to the viewport and key events sent to the list, reading the result back through
 * Selected, ListIndex and SelCount. Counters fed from the Click, DblClick and MouseDown signals
 * check which gestures raise events. Other tests cover how selection follows inserts and removals,
 * ItemFromPoint, the horizontal extent, a hundred-thousand-entry list, VbLine geometry and
 * VbColor.
 */
#include "tests/support/testenv.h"

#include "platform/vbcontrols.h"
#include "platform/vbline.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <gtest/gtest.h>

using namespace platform;

namespace {

// A list of `n` entries "e0".."e{n-1}" on screen, big enough to show them all.
class ListBoxTest : public ::testing::Test {
protected:
    VbListBox list{QStringLiteral("List1")};
    int clicks = 0;
    int dblClicks = 0;
    // Button number reported by each MouseDown, in order.
    QList<int> downButtons;

    // The mode is set before the entries, and the list is shown and events processed so rows have
    // screen rectangles for at(); signals are connected last, so filling the list counts no
    // events.
    void make(int n, QAbstractItemView::SelectionMode mode)
    {
        list.setSelectionMode(mode);
        QStringList items;
        for (int i = 0; i < n; ++i) items << QStringLiteral("e%1").arg(i);
        list.AddItems(items);
        list.resize(200, 400);
        list.show();
        QApplication::processEvents();
        QObject::connect(&list, &VbListBox::Click, [this] { ++clicks; });
        QObject::connect(&list, &VbListBox::DblClick, [this] { ++dblClicks; });
        QObject::connect(&list, &VbListBox::MouseDown, [this](int b, int, double, double) { downButtons << b; });
    }
    // Centre of the row's rectangle, in viewport coordinates as the mouse helpers expect.
    QPoint at(int row) const { return list.visualRect(list.model()->index(row, 0)).center(); }
    void mouse(QEvent::Type type, const QPoint& p, Qt::MouseButton b, Qt::KeyboardModifiers mods = {})
    {
        // A release holds no button; a press, move or double-click holds the one given, so a move
        // after a press reads as a drag.
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(b);
        QMouseEvent e(type, p, list.viewport()->mapToGlobal(p), b, held, mods);
        // Mouse events go to the viewport, where an item view handles them; keys go to the list
        // itself.
        QApplication::sendEvent(list.viewport(), &e);
    }
    void click(int row, Qt::KeyboardModifiers mods = {}, Qt::MouseButton b = Qt::LeftButton)
    {
        mouse(QEvent::MouseButtonPress, at(row), b, mods);
        mouse(QEvent::MouseButtonRelease, at(row), b, mods);
    }
    void key(int k, Qt::KeyboardModifiers mods = {})
    {
        QKeyEvent e(QEvent::KeyPress, k, mods);
        QApplication::sendEvent(&list, &e);
    }
    // Checks every index in turn, so the result lists selected rows in ascending order.
    QList<int> selected() const
    {
        QList<int> out;
        for (int i = 0; i < list.ListCount(); ++i)
            if (list.Selected(i)) out << i;
        return out;
    }
};

} // namespace

TEST_F(ListBoxTest, ExtendedSelectionFollowsClicksShiftAndCtrl)
{
    make(8, QAbstractItemView::ExtendedSelection);
    click(1);
    EXPECT_EQ(selected(), QList<int>{1});
    EXPECT_EQ(list.ListIndex(), 1);
    EXPECT_EQ(clicks, 1);

    click(3, Qt::ControlModifier);  // adds
    EXPECT_EQ(selected(), (QList<int>{1, 3}));
    // The anchor is row 3, the last plain or Ctrl click, so Shift selects 3 to 5 and row 1 goes.
    click(5, Qt::ShiftModifier);  // from the last click, the others dropped
    EXPECT_EQ(selected(), (QList<int>{3, 4, 5}));
    EXPECT_EQ(list.ListIndex(), 5);
    click(4, Qt::ControlModifier);  // toggles off
    EXPECT_EQ(selected(), (QList<int>{3, 5}));
    EXPECT_EQ(list.SelCount(), 2);
    // One Click each for the clicks on rows 1, 3, 5 and 4.
    EXPECT_EQ(clicks, 4);

    // The right button leaves the selection alone (for a menu) but is reported.
    click(0, {}, Qt::RightButton);
    EXPECT_EQ(selected(), (QList<int>{3, 5}));
    // The focus stays on row 4 from the last Ctrl-click; below, the right button is reported as 2.
    EXPECT_EQ(list.ListIndex(), 4);
    EXPECT_EQ(clicks, 4);
    EXPECT_EQ(downButtons.last(), 2);

    // Clicking the only selected entry again changes nothing and raises no Click.
    click(6);
    const int before = clicks;
    click(6);
    EXPECT_EQ(clicks, before);

    // A double-click on an entry raises DblClick once; on empty space none.
    mouse(QEvent::MouseButtonPress, at(2), Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, at(2), Qt::LeftButton);
    mouse(QEvent::MouseButtonDblClick, at(2), Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, at(2), Qt::LeftButton);
    EXPECT_EQ(dblClicks, 1);
    EXPECT_EQ(list.ListIndex(), 2);
    // The 400-pixel-high list shows eight short rows, so 100 pixels below the last one is empty
    // space.
    const QPoint below(at(7).x(), at(7).y() + 100);
    mouse(QEvent::MouseButtonDblClick, below, Qt::LeftButton);
    EXPECT_EQ(dblClicks, 1);
}

TEST_F(ListBoxTest, DraggingAndKeysExtendTheSelection)
{
    make(8, QAbstractItemView::ExtendedSelection);
    mouse(QEvent::MouseButtonPress, at(1), Qt::LeftButton);
    mouse(QEvent::MouseMove, at(4), Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, at(4), Qt::LeftButton);
    EXPECT_EQ(selected(), (QList<int>{1, 2, 3, 4}));
    EXPECT_EQ(list.ListIndex(), 4);

    list.setFocus();
    const int before = clicks;
    // Focus was on row 4 after the drag; a plain Down moves to row 5 and selects it alone.
    key(Qt::Key_Down);
    EXPECT_EQ(selected(), QList<int>{5});
    key(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(selected(), (QList<int>{5, 6}));
    key(Qt::Key_Up, Qt::ControlModifier);  // moves the focus only
    EXPECT_EQ(list.ListIndex(), 5);
    key(Qt::Key_Space, Qt::ControlModifier);  // toggles the entry with the focus
    EXPECT_EQ(selected(), QList<int>{6});
    // Each of the four keys above raised one Click, the focus-only Ctrl+Up included.
    EXPECT_EQ(clicks, before + 4);
    key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(list.SelCount(), 8);
}

TEST_F(ListBoxTest, MultiSelectionTogglesAndListIndexIsOnlyTheFocus)
{
    make(6, QAbstractItemView::MultiSelection);
    // In this mode a plain click toggles its entry and keeps the others.
    click(1);
    click(3);
    EXPECT_EQ(selected(), (QList<int>{1, 3}));
    click(1);
    EXPECT_EQ(selected(), QList<int>{3});

    // Setting the index moves the focus, raises Click and selects nothing.
    clicks = 0;
    list.setSelected(0, true);
    list.setListIndex(5);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(list.ListIndex(), 5);
    EXPECT_EQ(selected(), (QList<int>{0, 3}));
    list.ClearSelection();
    EXPECT_EQ(list.SelCount(), 0);
    EXPECT_EQ(list.ListIndex(), 5);
    list.setSelected(2, true);
    // Row 2 was selected before this.
    list.setListIndex(-1);  // no entry: nothing selected either
    EXPECT_EQ(list.ListIndex(), -1);
    EXPECT_EQ(list.SelCount(), 0);
}

TEST_F(ListBoxTest, SingleSelectionHasOneSelectedEntryTheListIndex)
{
    make(5, QAbstractItemView::SingleSelection);
    list.setListIndex(1);
    EXPECT_EQ(selected(), QList<int>{1});
    // Selecting another entry in this mode moves ListIndex to it and drops the old one.
    list.setSelected(3, true);
    EXPECT_EQ(selected(), QList<int>{3});
    EXPECT_EQ(list.ListIndex(), 3);
    click(0);
    EXPECT_EQ(selected(), QList<int>{0});
    // Removing the selected entry leaves none selected.
    list.RemoveItem(0);
    EXPECT_EQ(list.ListIndex(), -1);
    EXPECT_EQ(list.SelCount(), 0);
    list.selectAll();  // not in a single-selection list
    EXPECT_EQ(list.SelCount(), 0);
}

TEST_F(ListBoxTest, SelectionStaysWithItsEntryWhenTheListChanges)
{
    make(5, QAbstractItemView::ExtendedSelection);
    list.setSelected(1, true);
    list.setSelected(3, true);
    // Inserting at the top moves every later entry down one, so the selected rows 1 and 3 become 2
    // and 4.
    list.AddItem(QStringLiteral("top"), 0);
    EXPECT_EQ(selected(), (QList<int>{2, 4}));
    // Row 2 is the old row 1; the old row 3, now 4, moves up to 3 and still reads "e3".
    list.RemoveItem(2);
    EXPECT_EQ(selected(), QList<int>{3});
    EXPECT_EQ(list.List(3), QStringLiteral("e3"));
    list.setList(3, QStringLiteral("renamed"));
    EXPECT_TRUE(list.Selected(3));
    list.Clear();
    EXPECT_EQ(list.SelCount(), 0);
    EXPECT_EQ(list.ListIndex(), -1);
    EXPECT_FALSE(list.Selected(0));
}

TEST_F(ListBoxTest, ItemFromPointGivesTheNearestEntryInsideTheList)
{
    make(3, QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(list.ItemFromPoint(at(1)), 1);
    // A point below the last entry but still inside the viewport gives the last entry; left of the
    // list or below the viewport gives -1.
    EXPECT_EQ(list.ItemFromPoint(QPoint(5, at(2).y() + 200)), 2);  // below the last entry
    EXPECT_EQ(list.ItemFromPoint(QPoint(-3, 5)), -1);               // outside the list
    EXPECT_EQ(list.ItemFromPoint(QPoint(5, list.viewport()->height() + 4)), -1);
    list.Clear();
    EXPECT_EQ(list.ItemFromPoint(QPoint(5, 5)), -1);
}

TEST_F(ListBoxTest, AHorizontalExtentScrollsShortEntriesSideways)
{
    make(5, QAbstractItemView::SingleSelection);
    list.setListIndex(3);
    QApplication::processEvents();
    // Five short entries fit the 200-pixel width, so nothing scrolls.
    EXPECT_EQ(list.horizontalScrollBar()->maximum(), 0);  // "e0".."e4" fit
    list.setHorizontalExtent(800);
    QApplication::processEvents();
    EXPECT_EQ(list.HorizontalExtent(), 800);
    EXPECT_GE(list.horizontalScrollBar()->maximum(), 800 - list.viewport()->width());
    EXPECT_EQ(list.ListIndex(), 3);  // the focus entry stays
    EXPECT_TRUE(list.Selected(3));
    list.setHorizontalExtent(0);
    QApplication::processEvents();
    EXPECT_EQ(list.horizontalScrollBar()->maximum(), 0);
}

TEST(ListBoxLarge, HundredThousandEntriesKeepTheirSemantics)
{
    VbListBox list(QStringLiteral("List1"));
    list.setSelectionMode(QAbstractItemView::ExtendedSelection);
    QStringList items;
    // Entry i sits in folder i % 50, so entry 99999 is in Folder49.
    for (int i = 0; i < 100000; ++i) items << QStringLiteral("/music/Folder%1/Track %2.mp3").arg(i % 50).arg(i);
    list.AddItems(items);
    list.resize(300, 300);
    list.show();
    QApplication::processEvents();
    ASSERT_EQ(list.ListCount(), 100000);
    // Index 100000 equals ListCount, one past the last entry.
    EXPECT_EQ(list.List(100000), QString());
    EXPECT_EQ(list.List(99999), QStringLiteral("/music/Folder49/Track 99999.mp3"));

    // Indices 0, 3, ..., 99999 make 33334 selected entries, 99999 being a multiple of 3.
    for (int i = 0; i < 100000; i += 3) list.setSelected(i, true);
    EXPECT_EQ(list.SelCount(), 33334);
    EXPECT_TRUE(list.Selected(99999));
    EXPECT_FALSE(list.Selected(99998));

    // The search matches case-blind and on a leading part of the entry.
    EXPECT_EQ(list.FindString(QStringLiteral("/MUSIC/folder49/track 99999")), 99999);
    EXPECT_EQ(list.FindStringExact(QStringLiteral("/music/folder0/track 0.MP3"), 0), 0);  // wraps
    EXPECT_EQ(list.FindString(QStringLiteral("/nowhere")), -1);

    // Entry 0 was selected, so one selection goes and every later entry moves up one.
    list.RemoveItem(0);
    EXPECT_EQ(list.SelCount(), 33333);
    EXPECT_TRUE(list.Selected(2));  // old entry 3
    list.setListIndex(99998);
    EXPECT_EQ(list.ListIndex(), 99998);
    EXPECT_EQ(list.Items().size(), 99999);
    list.ClearSelection();
    EXPECT_EQ(list.SelCount(), 0);
}

TEST(VbLineTest, CoversItsEndPointsAndLetsTheMouseThrough)
{
    QWidget w;
    w.resize(300, 200);
    VbLine line(QStringLiteral("Lines(0)"), &w);
    // Width 607 is 702 - 96 + 1: both end points are covered, and the line is one pixel high.
    line.setPoints(96, 48, 702, 48);
    EXPECT_EQ(line.geometry(), QRect(96, 48, 607, 1));
    line.setPoints(96, 48, 96, 250);
    // Likewise 250 - 48 + 1 = 203.
    EXPECT_EQ(line.geometry(), QRect(96, 48, 1, 203));
    EXPECT_TRUE(line.testAttribute(Qt::WA_TransparentForMouseEvents));
    line.setBorderColor(0x636363);
    EXPECT_EQ(line.BorderColor(), 0x636363);
}

TEST(VbColorTest, SystemColoursComeFromThePalette)
{
    EXPECT_EQ(VbColor(vbButtonText), QGuiApplication::palette().color(QPalette::Active, QPalette::ButtonText));
    EXPECT_EQ(VbColor(255), QColor(255, 0, 0));
    // A plain colour number keeps red in its low byte and blue in its third, so 255 is red and
    // 0xFF0000 blue.
    EXPECT_EQ(VbColor(0xFF0000), QColor(0, 0, 255));
}
