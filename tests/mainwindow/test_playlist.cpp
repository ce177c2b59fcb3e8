/*
 * Tests how the two twin play lists (List1 showing display names, List3 full paths) answer
 * double-clicks, clicks, hover, right-clicks, drops and the edit buttons. The fixture swaps the
 * play routine for a hook that records what it saw, so nothing is played, and it shows a sized
 * window so rows have real geometry. Helpers build the mouse and drag event sequences and catch
 * popup menus by closing them from a zero-delay timer. Each test fills the list, rebuilds the play
 * array, then checks entries, status text, saved file lines and List3's count.
 */
#include "tests/mainwindow/library_fixture.h"

#include "core/playroad.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>

using namespace platform;
using core::PS;

namespace {

// What the play routine saw when it was asked to play.
struct PlayRequest {
    // CurrentIndex when the hook ran; rows count from 0 but this from 1, so a double-click on row
    // 5 records 6.
    int index;
    QString caption;
    QString state;
};

} // namespace

class PlayListTest : public LibraryTest {
protected:
    // One entry per call of the play routine, in call order; its size tells how many plays were
    // started.
    QList<PlayRequest> played;

    void SetUp() override
    {
        LibraryTest::SetUp();
        // Captures this, so TearDown clears the hook before the fixture is destroyed.
        core::PlayCurrentItemHook = [this] {
            played << PlayRequest{PS().CurrentIndex, r.Menu_Pause->Caption(), PS().CurrentPlayState};
        };
        // A shown, sized window gives the list rows on-screen rectangles for the synthetic mouse
        // events to hit.
        r.resize(1000, 1400);
        r.show();
    }
    void TearDown() override { core::PlayCurrentItemHook = nullptr; }

    // Only one twin is visible at a time; processing events lets the layout settle before
    // coordinates are taken.
    void showList(VbListBox* l)
    {
        r.List1->setVisible(l == r.List1);
        r.List3->setVisible(l == r.List3);
        QApplication::processEvents();
    }
    void fill(const QStringList& entries)
    {
        // setList fills the boxes; the rebuild copies them into the play array that the handlers
        // read.
        setList(entries);
        core::RebuildPlayListArray();
        QApplication::processEvents();
    }
    // The middle of an entry, scrolled into view first.
    static QPoint at(VbListBox* l, int row)
    {
        // Scrolling first keeps visualRect inside the viewport for rows far down the list.
        l->ScrollToIndex(row);
        return l->visualRect(l->model()->index(row, 0)).center();
    }
    static void mouse(VbListBox* l, QEvent::Type type, const QPoint& p, Qt::MouseButton b)
    {
        // After a release no button is held; a move passes NoButton, so nothing is held then
        // either.
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(b);
        QMouseEvent e(type, p, l->viewport()->mapToGlobal(p), b, held, Qt::NoModifier);
        // Sent to the viewport, where item views take their mouse events.
        QApplication::sendEvent(l->viewport(), &e);
    }
    // A double-click as the system delivers it.
    static void doubleClick(VbListBox* l, int row)
    {
        // Press, release, double-click, release is the order the system delivers, so single-click
        // handling runs before the double-click.
        const QPoint p = at(l, row);
        mouse(l, QEvent::MouseButtonPress, p, Qt::LeftButton);
        mouse(l, QEvent::MouseButtonRelease, p, Qt::LeftButton);
        mouse(l, QEvent::MouseButtonDblClick, p, Qt::LeftButton);
        mouse(l, QEvent::MouseButtonRelease, p, Qt::LeftButton);
    }
    static void drop(QWidget* target, QMimeData* data, bool* accepted = nullptr)
    {
        // As in a real drag, no drop follows an enter that the target refused; the optional flag
        // reports that refusal.
        QDragEnterEvent enter(QPoint(2, 2), Qt::CopyAction | Qt::MoveAction, data, Qt::RightButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        if (accepted) *accepted = enter.isAccepted();
        if (!enter.isAccepted()) return;
        QDropEvent d(QPointF(2, 2), Qt::CopyAction | Qt::MoveAction, data, Qt::RightButton, Qt::NoModifier);
        QApplication::sendEvent(target, &d);
    }
    // The drag that File1's right button starts, carrying the file list's value.
    static std::unique_ptr<QMimeData> file1Data(const QString& value)
    {
        auto m = std::make_unique<QMimeData>();
        // The custom drag type carries File1's value as UTF-8, as the file list's own right-button
        // drag does.
        m->setData(CReal::File1DragType, value.toUtf8());
        return m;
    }
    // Waits for the popup that `open` shows, records it and closes it.
    QMenu* popupOf(const std::function<void()>& open)
    {
        QMenu* seen = nullptr;
        // The timer is armed before open() because a popup runs its own event loop; the zero-delay
        // timeout fires inside it and closes the menu so open() returns. If nothing blocks, the
        // timer dies unfired and nullptr comes back.
        QTimer closer;
        closer.setSingleShot(true);
        QObject::connect(&closer, &QTimer::timeout, [&] {
            seen = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (seen) seen->close();
        });
        closer.start(0);
        open();
        return seen;
    }
    // 65535 is 255 + 255*256: red and green at full strength in a colour value that keeps red in
    // the low byte.
    static constexpr long kYellow = 65535;
};

TEST_F(PlayListTest, DoubleClickPlaysTheEntryAtItsPositionFromAStoppedState)
{
    fill({"/a.mp3", "/b.mp3", "/c.mp3", "/d.mp3", "/e.mp3", "/f.mp3", "/g.mp3"});
    // Starting in the playing state with a Pause caption shows that a double-click resets both
    // before the play call.
    r.Menu_Pause->setCaption(QStringLiteral("暂停播放(Pause)"));
    PS().CurrentPlayState = core::PS_PLAYING;
    PS().CurrentIndex = 2;
    doubleClick(r.List1, 5);
    ASSERT_EQ(played.size(), 1);
    EXPECT_EQ(played[0].index, 6);
    EXPECT_EQ(played[0].caption, QStringLiteral("播放(Play)"));
    EXPECT_EQ(played[0].state, core::PS_STOPPED);
    EXPECT_EQ(PS().CurrentIndex, 6);

    // The display twin plays the same position, and List1 follows it first.
    showList(r.List3);
    // List3 row 2 plays index 3, and List1 is selected at row 2 before the hook runs.
    doubleClick(r.List3, 2);
    ASSERT_EQ(played.size(), 2);
    EXPECT_EQ(played[1].index, 3);
    EXPECT_EQ(r.List1->ListIndex(), 2);

    // Blank entries and empty lists play nothing.
    showList(r.List1);
    // A blank entry, no selection (index -1) and an empty list all reach the handlers but add
    // nothing to played.
    fill({"/a.mp3", "   ", "/c.mp3"});
    doubleClick(r.List1, 1);
    r.List1->setListIndex(-1);
    r.List1_DblClick();
    fill({});
    r.List1_DblClick();
    r.List3_DblClick();
    EXPECT_EQ(played.size(), 2);
}

TEST_F(PlayListTest, ClickOnTheNamesSelectsThePathSoTheFilePanelFollows)
{
    // The file exists so the file panel can follow the path selected in List1.
    const QString song = testenv::WriteFile(tree + "/Song.wav", "RIFF....");
    fill({"http://radio/live.rm", song});
    showList(r.List3);
    const QPoint p = at(r.List3, 1);
    mouse(r.List3, QEvent::MouseButtonPress, p, Qt::LeftButton);
    mouse(r.List3, QEvent::MouseButtonRelease, p, Qt::LeftButton);
    EXPECT_EQ(r.List1->ListIndex(), 1);
    EXPECT_EQ(r.txtFilename->Text(), QStringLiteral("Song.wav"));

    // Setting List3's index from code syncs List1 too; an address entry makes the status say it is
    // a network address.
    r.List3->setListIndex(0);
    EXPECT_EQ(r.List1->ListIndex(), 0);
    EXPECT_EQ(r.Label5->Caption(), QStringLiteral("该文件为网络地址!"));
}

TEST_F(PlayListTest, HoverTipNamesTheEntryWithItsSizeOrAbsence)
{
    // Sizes are shown in thousands of bytes with trailing zeros dropped: 1000001 bytes read
    // 1000.001KB, 2000 read 2KB.
    const QString big = testenv::WriteFile(tree + "/big.mp3", QByteArray(1000001, 'x'));
    const QString even = testenv::WriteFile(tree + "/even.mp3", QByteArray(2000, 'x'));
    const QString missing = tree + "/missing.mp3";
    // The drive-letter path does not exist here, so it counts as missing; the stream address gets
    // no size at all.
    fill({big, even, missing, "http://h/dir/stream.rm", "C:\\Music\\old.mp3"});
    struct Case {
        int row;
        QString onList1;  // List1 shows the display name
        QString onList3;  // List3 shows the full path or address
    } cases[] = {
        {0, "第 1 首: big.mp3 文件大小：1000.001KB", "第 1 首: " + big + " 文件大小：1000.001KB"},
        {1, "第 2 首: even.mp3 文件大小：2KB", "第 2 首: " + even + " 文件大小：2KB"},
        {2, "第 3 首: missing.mp3 该文件不存在！", "第 3 首: " + missing + " 该文件不存在！"},
        {3, "第 4 首: stream.rm", "第 4 首: http://h/dir/stream.rm"},
        {4, "第 5 首: old.mp3 该文件不存在！", "第 5 首: C:\\Music\\old.mp3 该文件不存在！"},
    };
    for (VbListBox* l : {r.List1, r.List3}) {
        showList(l);
        for (const Case& c : cases) {
            const QPoint p = at(l, c.row);
            mouse(l, QEvent::MouseMove, p, Qt::NoButton);
            EXPECT_EQ(l->ToolTipText(), l == r.List1 ? c.onList1 : c.onList3) << c.row;
        }
        // Below the last entry the last one answers; outside the list the tip stays.
        const QPoint below(5, at(l, 4).y() + 60);
        if (l == r.List1) r.List1_MouseMove(0, 0, below.x(), below.y());
        else r.List3_MouseMove(0, 0, below.x(), below.y());
        EXPECT_TRUE(l->ToolTipText().startsWith(QStringLiteral("第 5 首: ")));
        // A marker tip shows whether a move outside the list leaves the tip untouched.
        l->setToolTipText(QStringLiteral("kept"));
        if (l == r.List1) r.List1_MouseMove(0, 0, -4, 3);
        else r.List3_MouseMove(0, 0, 3, l->viewport()->height() + 5);
        EXPECT_EQ(l->ToolTipText(), QStringLiteral("kept"));
    }
}

TEST_F(PlayListTest, RightButtonOnEitherListPopsUpTheEditMenu)
{
    fill({"/a.mp3", "/b.mp3"});
    // Selecting row 1 first shows that a right-click on row 0 does not move the selection.
    r.List1->setListIndex(1);
    for (VbListBox* l : {r.List1, r.List3}) {
        showList(l);
        QMenu* shown = popupOf([&] { mouse(l, QEvent::MouseButtonPress, at(l, 0), Qt::RightButton); });
        mouse(l, QEvent::MouseButtonRelease, at(l, 0), Qt::RightButton);
        EXPECT_EQ(shown, r.Menu1->popup());
        EXPECT_EQ(r.List1->ListIndex(), 1);  // the commands act on the entry chosen before
    }
    showList(r.List1);
    // A mouse-down called with button argument 1 pops up nothing; Command5 pops up the second
    // menu.
    EXPECT_EQ(popupOf([&] { r.List1_MouseDown(1, 0, 0, 0); }), nullptr);
    EXPECT_EQ(popupOf([&] { r.Command5_Click(); }), r.Menu2->popup());
}

TEST_F(PlayListTest, FilesDraggedFromTheFileListJoinUnlessAnEntryBeginsWithThem)
{
    for (const char* n : {"a.mp3", "b.mp3", "c.mp3", "d.mp3"}) testenv::WriteFile(tree + "/" + n, "x");
    r.File1->setPath(tree);
    r.File1->Refresh();
    ASSERT_EQ(r.File1->ListCount(), 4);
    r.File1->setListIndex(0);
    // Index 0 plus rows 1 and 2 makes a.mp3, b.mp3 and c.mp3 the selection.
    for (int j : {1, 2}) r.File1->setSelected(j, true);
    // b.mp3 is present; c.mp3 is the beginning of an entry (letter case ignored).
    fill({tree + "/B.MP3", tree + "/c.mp3.part"});

    // Only a.mp3 joins: B.MP3 matches b.mp3 ignoring case, and c.mp3 starts the entry c.mp3.part.
    auto data = file1Data(r.File1->FileName());
    drop(r.List1->viewport(), data.get());
    EXPECT_EQ(entries(), (QStringList{tree + "/B.MP3", tree + "/c.mp3.part", tree + "/a.mp3"}));
    EXPECT_EQ(r.List3->ListCount(), 3);
    EXPECT_EQ(fileLines(7), entries());

    // Onto the names: the same; a second drop adds nothing new.
    r.File1->setSelected(3, true);
    showList(r.List3);
    // Adding d.mp3 to the selection and dropping again adds d.mp3 alone; a, b and c are already
    // covered.
    drop(r.List3->viewport(), data.get());
    EXPECT_EQ(entries().size(), 4);
    EXPECT_EQ(entries().last(), tree + "/d.mp3");

    // A drag whose value is not the file list's adds nothing, but the list is rebuilt.
    PS().CurrentIndex = 0;
    auto other = file1Data(QStringLiteral("something else"));
    drop(r.List1->viewport(), other.get());
    EXPECT_EQ(entries().size(), 4);
    // A foreign value adds nothing, yet the rebuild moves CurrentIndex from 0 to 1 and says the
    // list was updated.
    EXPECT_EQ(PS().CurrentIndex, 1);
    EXPECT_EQ(r.Label5->Caption(), QStringLiteral("多媒体文件列表已被更新！"));
}

TEST_F(PlayListTest, DropsFromOtherProgramsPassTheMediaFilter)
{
    const QString mp3 = testenv::WriteFile(tree + "/Loud.MP3", "x");
    const QString txt = testenv::WriteFile(tree + "/notes.txt", "x");
    const QString avi = testenv::WriteFile(tree + "/clip.avi", "x");
    struct Case {
        std::unique_ptr<QMimeData> data;
        QStringList added;
        QString said;  // after the rebuild
    };
    // A long address is taken, a page address refused, a media file taken, a text file refused,
    // and of two files only the first is added.
    Case cases[] = {
        {textData("http://host.example.com/path/longtail"), {"http://host.example.com/path/longtail"},
         "网址已加入点歌单，请编辑后保存于收藏夹中！"},
        {textData("http://h/page.html"), {}, "多媒体文件列表已被更新！"},
        {filesData({mp3}), {mp3}, "文件已加入点歌单，请编辑后保存于收藏夹中！"},
        {filesData({txt}), {}, "多媒体文件列表已被更新！"},
        {filesData({avi, mp3}), {avi}, "文件已加入点歌单，请编辑后保存于收藏夹中！"},  // only the first
    };
    for (Case& c : cases) {
        fill({"/first.mp3"});
        // Clearing the colour first proves that an accepted drop is what turns the status yellow.
        r.Label5->setForeColor(0);
        drop(r.List1->viewport(), c.data.get());
        EXPECT_EQ(entries(), QStringList{"/first.mp3"} + c.added);
        EXPECT_EQ(r.List3->ListCount(), entries().size());
        EXPECT_EQ(fileLines(7), entries());
        EXPECT_EQ(r.Label5->Caption(), c.said);
        if (!c.added.isEmpty()) {
            EXPECT_EQ(r.Label5->ForeColor(), kYellow);
        }
    }

    // Only List1 takes them itself: over the names they reach the window,
    // whose narrower filter refuses a clip that List1 would take.
    showList(r.List3);
    // Over List3 the drop reaches the window, which refuses a clip address that List1 would take
    // but accepts an mp3 address.
    fill({});
    auto clip = textData("http://h/clip.avi");
    drop(r.List3->viewport(), clip.get());
    EXPECT_TRUE(entries().isEmpty());
    auto song = textData("http://h/a.mp3");
    drop(r.List3->viewport(), song.get());
    EXPECT_EQ(entries(), QStringList{"http://h/a.mp3"});

    // Dragging over says what is coming.
    showList(r.List1);
    // A folder drag is accepted on enter, and the status announces that its media files will be
    // loaded.
    auto over = filesData({tree});
    QDragEnterEvent enter(QPoint(2, 2), Qt::CopyAction, over.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(r.List1->viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_EQ(r.Label5->Caption(), QStringLiteral("你拖动的是文件夹。将加载文件夹下的所有媒体文件。"));
}

TEST_F(PlayListTest, ADroppedFolderIsSearchedAndTheBrowserComesBack)
{
    // y.avi two levels down is found and readme.txt is skipped, so the search goes into subfolders
    // and filters by type.
    REQUIRE_FIXTURES();
    media("drop/x.mp3");
    media("drop/inner/y.avi", "clip.avi");
    testenv::WriteFile(tree + "/drop/readme.txt", "x");
    r.Combo1->setListIndex(0);
    const QString before = tree + "/elsewhere";
    QDir().mkpath(before);
    r.Dir1->setPath(before);
    auto data = filesData({tree + "/drop"});
    drop(r.List1->viewport(), data.get());
    EXPECT_EQ(entries(), (QStringList{tree + "/drop/x.mp3", tree + "/drop/inner/y.avi"}));
    EXPECT_EQ(r.Label5->Caption(), QStringLiteral("你拖动的文件夹下的所有媒体文件已被加入点歌单。"));
    EXPECT_EQ(r.Label5->ForeColor(), kYellow);
    // Dir1 is back at its earlier path after the folder search.
    EXPECT_EQ(r.Dir1->Path(), before);
    EXPECT_EQ(r.List3->ListCount(), 2);
}

TEST_F(PlayListTest, TheButtonsSaveClearAndRemoveTheSelection)
{
    fill({"/a.mp3", "/b.mp3", "/c.mp3"});
    // Command2 saves, Command4 removes the selected rows and saves, and Command3 clears the list,
    // after which the saved file holds one empty line.
    r.Command2->PerformClick();
    EXPECT_EQ(fileLines(7), entries());

    r.List1->setSelected(0, true);
    r.List1->setSelected(2, true);
    r.Command4->PerformClick();
    EXPECT_EQ(entries(), QStringList{"/b.mp3"});
    EXPECT_EQ(fileLines(7), QStringList{"/b.mp3"});

    r.Command3->PerformClick();
    EXPECT_TRUE(entries().isEmpty());
    EXPECT_EQ(r.List3->ListCount(), 0);
    EXPECT_EQ(fileLines(7), QStringList{""});
    EXPECT_EQ(r.Command2->Caption(), QStringLiteral("保存"));
    EXPECT_EQ(r.Command3->Caption(), QStringLiteral("清空"));
    EXPECT_EQ(r.Command4->Caption(), QStringLiteral("选择清除"));
    EXPECT_EQ(r.Command5->Caption(), QStringLiteral("加载"));
}
