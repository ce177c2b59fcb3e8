#include "tests/support/testenv.h"

#include "platform/events.h"
#include "platform/forms.h"
#include "platform/vbcontrols.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QPointer>
#include <QThread>
#include <gtest/gtest.h>

using namespace platform;

TEST(VbListBoxTest, KeepsClassicListSemantics)
{
    VbListBox list("List1");
    list.AddItem("b");
    list.AddItem("a", 0);  // index 0 inserts at the top
    list.AddItem("c", 99);  // past the end appends
    EXPECT_EQ(list.Items(), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(list.List(5), "");
    EXPECT_EQ(list.List(-1), "");
    EXPECT_EQ(list.ListIndex(), -1);

    int clicks = 0;
    QObject::connect(&list, &VbListBox::Click, [&] { ++clicks; });
    list.setListIndex(1);
    EXPECT_EQ(clicks, 1);  // setting the index raises Click once
    EXPECT_EQ(list.ListIndex(), 1);
    list.setListIndex(7);  // out of range: ignored
    EXPECT_EQ(list.ListIndex(), 1);

    list.AddItem("Abba");
    EXPECT_EQ(list.FindString("ab"), 3);
    EXPECT_EQ(list.FindString("A"), 0);
    EXPECT_EQ(list.FindString("A", 0), 3);   // searches after the start, wrapping
    EXPECT_EQ(list.FindString("A", 3), 0);
    EXPECT_EQ(list.FindStringExact("C"), 2);
    EXPECT_EQ(list.FindStringExact("ab"), -1);
    list.RemoveItem(10);  // ignored
    list.RemoveItem(0);
    EXPECT_EQ(list.ListCount(), 3);
}

// No events are processed until the 80 ms are over, so the tick is due
// however slowly the test runs; a count restarted at the 50 ms mark would
// not be due yet at the 100 ms mark.
TEST(VbTimerTest, EnablingARunningTimerChangesNothing)
{
    VbTimer t("Timer1", 80);
    int ticks = 0;
    QObject::connect(&t, &VbTimer::Timer, [&] { ++ticks; });
    QElapsedTimer clock;
    const auto sleepUntil = [&clock](int ms) {
        while (clock.elapsed() < ms) QThread::msleep(2);
    };
    clock.start();
    t.setEnabled(true);
    sleepUntil(50);
    t.setEnabled(true);  // must not restart the count
    sleepUntil(100);
    QCoreApplication::processEvents();
    EXPECT_EQ(ticks, 1);
    t.setEnabled(false);
    testenv::WaitFor(nullptr, 150);
    EXPECT_EQ(ticks, 1);
}

TEST(VbTreeViewTest, KeysMustBeUniqueAndNotNumeric)
{
    VbTreeView tree("TreeView1");
    EXPECT_EQ(tree.AddNode(QString(), "root", "root", 1, 4), 0);
    EXPECT_EQ(tree.AddNode("root", "a", "a", 2, 3), 0);
    EXPECT_EQ(tree.AddNode("root", "a", "a", 2, 3), vbErrKeyNotUnique);
    EXPECT_EQ(tree.AddNode("root", "12", "12", 2, 3), vbErrInvalidKey);
    EXPECT_EQ(tree.AddNode("nowhere", "b", "b", 2, 3), vbErrElementNotFound);
    EXPECT_EQ(tree.NodeCount(), 2);
    EXPECT_EQ(VbTreeView::KeyOf(tree.Node(2)), "a");
    EXPECT_EQ(tree.Node(3), nullptr);
    tree.RemoveNode(tree.Node(1));
    EXPECT_EQ(tree.NodeCount(), 0);
}

TEST(VbMenuTest, CheckMarksFollowTheProgramNotTheClick)
{
    VbMenu top("Menu5", "播放");
    VbMenu item("Menu_连续播放", "连续播放", &top);
    item.setChecked(false);
    int clicks = 0;
    QObject::connect(&item, &VbMenu::Click, [&] { ++clicks; });
    item.action()->trigger();
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(item.Checked());  // the handler decides
    EXPECT_NE(top.popup(), nullptr);
    VbMenu sep("Sep1", "-", &top);
    EXPECT_TRUE(sep.action()->isSeparator());
    EXPECT_EQ(sep.Caption(), QStringLiteral("-"));
    // A plain line: no text drawn, not a heading as tall as an item.
    top.popup()->adjustSize();
    EXPECT_TRUE(sep.action()->text().isEmpty());
    EXPECT_LT(top.popup()->actionGeometry(sep.action()).height(), top.popup()->actionGeometry(item.action()).height());
}

TEST(VbMenuTest, ASeparatorIsDrawnAsThePlainLineOfTheToolkit)
{
    // The same three rows as a VbMenu and as a menu of the toolkit's own.
    VbMenu top("Menu1", "编辑点歌单");
    VbMenu first("Menu_Order", "排序", &top);
    VbMenu sep("sdfre42354", "-", &top);
    VbMenu last("menu移去", "移去...", &top);
    QMenu plain;
    plain.addAction(QStringLiteral("排序"));
    plain.addSeparator();
    plain.addAction(QStringLiteral("移去..."));
    QMenu* ours = top.ensurePopup();
    for (QMenu* m : {ours, &plain}) m->adjustSize();
    ASSERT_EQ(ours->size(), plain.size());
    const QRect row = ours->actionGeometry(sep.action());
    ASSERT_EQ(row, plain.actionGeometry(plain.actions().at(1)));
    EXPECT_EQ(ours->grab(row).toImage(), plain.grab(row).toImage());
    EXPECT_EQ(sep.Caption(), QStringLiteral("-"));  // the program still reads its caption
}

namespace {
class CProbe : public VbForm {
public:
    static inline int loads = 0;
    static inline bool refuse = false;
    QString seen;
protected:
    void Form_Load() override { ++loads; }
    void Form_QueryUnload(int& cancel, int) override { cancel = refuse ? 1 : 0; }
};
CProbe& Probe() { return LoadForm<CProbe>(); }
} // namespace

TEST(VbFormTest, UnloadFromOwnHandlerDeletesLater)
{
    CProbe::loads = 0;
    QPointer<CProbe> first = &Probe();
    EXPECT_EQ(CProbe::loads, 1);
    EXPECT_EQ(&Probe(), first.data());  // one instance
    first->Move(1500, 3000, 4500, 3000);
    EXPECT_EQ(first->Width(), 4500);

    CProbe::refuse = true;
    EXPECT_FALSE(UnloadForm<CProbe>());
    EXPECT_TRUE(FormLoaded<CProbe>());
    CProbe::refuse = false;

    // Unload while "inside a handler": the object survives until the event loop runs.
    EXPECT_TRUE(first->Unload());
    EXPECT_FALSE(FormLoaded<CProbe>());
    ASSERT_FALSE(first.isNull());
    first->seen = "still alive";  // safe: deletion is deferred
    DoEvents();
    ASSERT_FALSE(first.isNull());  // nested event processing does not delete it
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());

    // Used again: a new instance is created and loaded.
    Probe();
    EXPECT_EQ(CProbe::loads, 2);
    UnloadForm<CProbe>();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
