/*
 * Drives the favourites tree on a shown main window: loading and saving TList.dat through the
 * menus, renaming nodes directly and through the inline editor, refusing captions the file cannot
 * hold, reporting a failed write, stopping at a bad record, round-tripping nested trees, node
 * clicks, and drags and drops of files, addresses and folders. Nodes are addressed by number, root
 * first, and mapped to screen points from their row rectangles, so the window must be shown and
 * laid out before any point is taken. dragAndDrop replays enter, move and drop at one point, the
 * order a real drag from another program delivers. editCaption sets the text, then runs the
 * after-edit handler, then a click, since the stored file and menus change only at that click. r,
 * setList, entries, fileLines, media and tree come from LibraryTest.
 */
#include "tests/mainwindow/library_fixture.h"
#include "tests/support/userinput.h"

#include "core/favourites.h"
#include "platform/settings.h"
#include "platform/textcodec.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLineEdit>

using namespace platform;

class FavouritesTreeTest : public LibraryTest {
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        // Showing the window gives the rows real geometry; expandAll makes every child row
        // visible; processEvents lets the layout finish before at() and below() read rectangles.
        r.resize(900, 700);
        r.show();
        r.TreeView1->expandAll();
        QApplication::processEvents();
    }
    QString tlist() const { return ProgramFile(QStringLiteral("TList.dat")); }
    // Node numbers start at 1 for the root, in the order the file numbers them.
    QTreeWidgetItem* node(int n) const { return r.TreeView1->Node(n); }
    QPoint at(int n) const { return r.TreeView1->visualItemRect(node(n)).center(); }
    QPoint below() const
    {
        // 40 pixels below the last row's bottom lies over no node, for drags and drops onto empty
        // space.
        const QRect last = r.TreeView1->visualItemRect(node(r.TreeView1->NodeCount()));
        return QPoint(last.center().x(), last.bottom() + 40);
    }
    int selected() const { return r.TreeView1->IndexOf(r.TreeView1->SelectedNode()); }
    void send(QEvent* e) { QApplication::sendEvent(r.TreeView1->viewport(), e); }
    // A whole drag from another program onto the tree, ending in a drop at `where`.
    void dragAndDrop(QMimeData* data, const QPoint& where, Qt::MouseButtons buttons = Qt::LeftButton)
    {
        // Enter, move and drop share the same point, buttons and copy action; QDropEvent takes a
        // QPointF.
        QDragEnterEvent enter(where, Qt::CopyAction, data, buttons, Qt::NoModifier);
        send(&enter);
        QDragMoveEvent move(where, Qt::CopyAction, data, buttons, Qt::NoModifier);
        send(&move);
        QDropEvent drop(QPointF(where), Qt::CopyAction, data, buttons, Qt::NoModifier);
        send(&drop);
    }
    void editCaption(int n, const QString& caption)
    {
        // Setting the text alone stores nothing: the after-edit handler marks the edit and the
        // click stores it.
        r.TreeView1->setNodeText(node(n), caption);
        r.TreeView1_AfterLabelEdit();
        r.TreeView1_Click();
    }
};

TEST_F(FavouritesTreeTest, DefaultTreeRoundTripsThroughTheFile)
{
    // The fixture starts with the default seven-node tree.
    ASSERT_EQ(r.TreeView1->NodeCount(), 7);
    EXPECT_EQ(VbTreeView::TextOf(node(1)), QStringLiteral("我的收藏"));
    EXPECT_EQ(VbTreeView::TextOf(node(7)), QStringLiteral("临时"));
    // Image indexes: an expanded root shows 4 and a collapsed one 1; a list node shows 2 and 3
    // when selected.
    EXPECT_EQ(VbTreeView::ImageOf(node(1)), 4);  // expanded
    EXPECT_EQ(VbTreeView::ImageOf(node(2)), 2);
    EXPECT_EQ(VbTreeView::SelectedImageOf(node(2)), 3);
    r.Menu_SaveMyFavrate_Click();
    // The file is read as UTF-8 text with CRLF records, root first.
    EXPECT_EQ(QString::fromUtf8(testenv::ReadFile(tlist())),
              QStringLiteral("我的收藏,\r\n最爱,我的收藏\r\n较好,我的收藏\r\nMP3,我的收藏\r\nMIDI,我的收藏\r\nRM,我的收藏\r\n临时,我的"
                             "收藏\r\n"));

    // Clearing first proves the load builds the whole tree from the file alone.
    r.TreeView1->ClearNodes();
    r.Menu_LoadMyFavrate_Click();
    ASSERT_EQ(r.TreeView1->NodeCount(), 7);
    EXPECT_EQ(VbTreeView::TextOf(node(4)), QStringLiteral("MP3"));
    // Loaded nodes take their caption as key.
    EXPECT_EQ(VbTreeView::KeyOf(node(4)), QStringLiteral("MP3"));
    EXPECT_TRUE(node(1)->isExpanded());
    // Loaded nodes stay editable in place.
    EXPECT_TRUE(node(4)->flags() & Qt::ItemIsEditable);

    node(1)->setExpanded(false);
    EXPECT_EQ(VbTreeView::ImageOf(node(1)), 1);
    node(1)->setExpanded(true);
    EXPECT_EQ(VbTreeView::ImageOf(node(1)), 4);
}

TEST_F(FavouritesTreeTest, ARenamedNodeKeepsItsFileAndNamesItsMenus)
{
    r.Menu_SaveMyFavrate_Click();
    testenv::Choose(r.Menu_Load2);  // loading list 3 through its menu makes node 3 current
    EXPECT_EQ(selected(), 3);
    editCaption(3, QStringLiteral("Jazz"));
    // The click stored the edit, so the pending-edit flag is cleared.
    EXPECT_FALSE(r.TreeLabelEdited);
    EXPECT_TRUE(QString::fromUtf8(testenv::ReadFile(tlist())).contains(QStringLiteral("\r\nJazz,我的收藏\r\n")));
    EXPECT_EQ(VbTreeView::KeyOf(node(3)), QStringLiteral("Jazz"));  // rebuilt from the file
    EXPECT_EQ(r.Menu_Load2->Caption(), QStringLiteral("加载『Jazz』"));
    EXPECT_EQ(r.Menu_nice->Caption(), QStringLiteral("存入『Jazz』"));
    EXPECT_EQ(selected(), 3);  // the current list is still current after the reload
    // The list file belongs to the number, not the caption, so list 3 keeps its file after the
    // rename.
    EXPECT_TRUE(CReal::ListFilePath(3).endsWith(QStringLiteral("/DocMP3List.dat")));
    // Node 3 is current, so the refresh writes the shown list into list 3's file.
    setList({"/x/a.mp3"});
    r.Menu_Refrash_Click();
    EXPECT_EQ(fileLines(3), QStringList{"/x/a.mp3"});
    EXPECT_EQ(r.Label5->Caption(), QStringLiteral("多媒体文件列表已被更新！"));
}

TEST_F(FavouritesTreeTest, ACaptionEditedInPlaceIsStoredAtTheNextClick)
{
    // The inline editor is a QLineEdit opened on the viewport; Return commits it.
    r.TreeView1->editItem(node(5));
    auto* editor = r.TreeView1->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("Klassik"));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(editor, &enter);
    // The commit reaches the tree through the event loop, so the flag is waited for.
    testenv::WaitFor([&] { return r.TreeLabelEdited; });
    EXPECT_TRUE(r.TreeLabelEdited);
    EXPECT_EQ(VbTreeView::TextOf(node(5)), QStringLiteral("Klassik"));
    // A release over node 2 is the click that stores the pending caption.
    testenv::Mouse(r.TreeView1->viewport(), QEvent::MouseButtonRelease, Qt::LeftButton, at(2));
    testenv::WaitFor([&] { return !r.TreeLabelEdited; });
    EXPECT_FALSE(r.TreeLabelEdited);
    EXPECT_TRUE(QString::fromUtf8(testenv::ReadFile(tlist())).contains(QStringLiteral("\r\nKlassik,我的收藏\r\n")));
    EXPECT_EQ(r.Menu_Load4->Caption(), QStringLiteral("加载『Klassik』"));
}

TEST_F(FavouritesTreeTest, CaptionsTheFileCannotHoldAreRefusedAndRestored)
{
    r.Menu_SaveMyFavrate_Click();
    const QByteArray stored = testenv::ReadFile(tlist());
    // Refused: numbers in several spellings (decimal with spaces, &H hex, exponent), captions
    // other nodes already use, empty, a comma that would split the record, and leading or trailing
    // spaces.
    const char* bad[] = {"123", " 4.5 ", "&H1F", "1e3", "较好", "", "a,b", " lead", "trail ", "MIDI"};
    for (const char* c : bad) {
        editCaption(2, QString::fromUtf8(c));
        EXPECT_EQ(r.Label5->Caption(), QStringLiteral("名称不能相同!且不能为数字!请重新修改收藏夹的名称")) << c;
        EXPECT_EQ(testenv::ReadFile(tlist()), stored) << c;
        EXPECT_EQ(VbTreeView::TextOf(node(2)), QStringLiteral("最爱")) << c;  // the reload undid the edit
        // Cleared so the next round's message is its own.
        r.Label5->setCaption(QString());
    }
    // A tree that lacks list nodes cannot be stored either.
    r.TreeView1->RemoveNode(node(7));
    r.Menu_SaveMyFavrate_Click();
    EXPECT_EQ(r.Label5->Caption(), QStringLiteral("名称不能相同!且不能为数字!请重新修改收藏夹的名称"));
    EXPECT_EQ(testenv::ReadFile(tlist()), stored);
}

// A good caption whose file cannot be written: the program's word, then the
// file and the reason, held in the status line until the user acts.
TEST_F(FavouritesTreeTest, AFailedWriteOfTheFavouritesSaysWhichFileAndWhy)
{
    QFile::remove(tlist());
    // With a folder in the file's place the write must fail, though the caption itself is
    // acceptable.
    QDir().mkpath(tlist());  // a folder where the file goes: nothing can replace it
    editCaption(2, QStringLiteral("新名字"));
    const QString shown = r.Label5->Caption();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("名称不能相同!且不能为数字!请重新修改收藏夹的名称")))
        << shown.toStdString();
    EXPECT_TRUE(shown.contains(tlist())) << shown.toStdString();
    // The failure text stays: a later caption does not replace it.
    r.Label5->setCaption(QStringLiteral("另一条"));
    EXPECT_EQ(r.Label5->Caption(), shown);
    EXPECT_TRUE(QFileInfo(tlist()).isDir());
    // The folder is removed so nothing blocks TList.dat afterwards.
    QDir(tlist()).removeRecursively();
}

TEST_F(FavouritesTreeTest, ReadingStopsWhereTheFileGoesWrong)
{
    // The third record names a parent that does not exist; reading stops there, so "Three" is
    // never added though its own record is good.
    testenv::WriteFile(tlist(), "Root,\r\nOne,Root\r\nTwo,Nobody\r\nThree,Root\r\n");
    r.Menu_LoadMyFavrate_Click();
    // Two nodes: "Root" and "One", which becomes list 2 and so names Menu_Load1.
    EXPECT_EQ(r.TreeView1->NodeCount(), 2);
    EXPECT_EQ(r.Menu_Load1->Caption(), QStringLiteral("加载『One』"));
    // With no file at all the load leaves an empty tree.
    QFile::remove(tlist());
    r.Menu_LoadMyFavrate_Click();
    EXPECT_EQ(r.TreeView1->NodeCount(), 0);
}

// A hand-edited file whose nested nodes are not in depth-first order: after
// a save and a load every list is still shown under the caption it had.
TEST_F(FavouritesTreeTest, ASavedAndReloadedTreeKeepsEveryListsCaption)
{
    // List 4 sits under list 2 and list 6 under list 4, so number order and depth-first order
    // differ here.
    testenv::WriteFile(tlist(), QStringLiteral("我的收藏,\r\n最爱,我的收藏\r\n较好,我的收藏\r\n老歌,最爱\r\n"
                                               "MIDI,我的收藏\r\n新歌,老歌\r\nRM,我的收藏\r\n临时,我的收藏\r\n")
                                    .toUtf8());
    auto captions = [this] {
        QStringList c;
        for (int i = 1; i <= r.TreeView1->NodeCount(); ++i) c << VbTreeView::TextOf(node(i));
        return c;
    };
    r.Menu_LoadMyFavrate_Click();
    const QStringList loaded = captions();
    ASSERT_EQ(loaded.size(), 8);
    const QString menuFour = r.Menu_Load3->Caption();  // list 4
    // Two rounds show a save and reload gives the same numbering each time, not just once.
    for (int round = 1; round <= 2; ++round) {
        r.Menu_SaveMyFavrate_Click();
        r.Menu_LoadMyFavrate_Click();
        EXPECT_EQ(captions(), loaded) << round;
        EXPECT_EQ(r.Menu_Load3->Caption(), menuFour) << round;
    }
    EXPECT_EQ(node(4)->parent(), node(2));  // still nested where it was
}

TEST_F(FavouritesTreeTest, ClickingNodesLoadsListsAndTheRootEmptiesTheList)
{
    // List files begin with an empty line; entries() shows only the two paths after it.
    testenv::WriteFile(CReal::ListFilePath(4), "\r\n/m/one.mp3\r\n/m/two.mp3\r\n");
    select(4);
    r.TreeView1_NodeClick(node(4));
    EXPECT_EQ(entries(), (QStringList{"/m/one.mp3", "/m/two.mp3"}));
    EXPECT_EQ(r.Label5->Caption(), QStringLiteral("『MP3』已加载。"));

    const QByteArray before4 = testenv::ReadFile(CReal::ListFilePath(4));
    // Clicking the root empties both shown lists but writes no list file, and creates none for
    // list 7.
    select(1);
    r.TreeView1_NodeClick(node(1));
    EXPECT_TRUE(entries().isEmpty());
    EXPECT_EQ(r.List3->ListCount(), 0);
    // The play-list array is not rebuilt from the emptied list.
    EXPECT_EQ(core::PS().ItemCount, 2);
    EXPECT_EQ(core::PS().PlayListEntry(2), QStringLiteral("/m/two.mp3"));
    EXPECT_EQ(r.Label5->Caption(), QStringLiteral("请点击分支项目,加载文件列表"));
    EXPECT_EQ(testenv::ReadFile(CReal::ListFilePath(4)), before4);
    EXPECT_FALSE(QFile::exists(CReal::ListFilePath(7)));
}

TEST_F(FavouritesTreeTest, DraggingOverSelectsOnlyForTheGesture)
{
    // Entering a drag over node 3 selects it and names it, while the current list stays node 7.
    setList({"/shown/a.mp3"});
    auto data = textData("http://h/x.mp3");
    QDragEnterEvent enter(at(3), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    send(&enter);
    EXPECT_EQ(selected(), 3);
    EXPECT_EQ(r.Label5->Caption(), QStringLiteral("您选择的是:[较好]."));
    EXPECT_EQ(r.TreeView1->IndexOf(r.CurrentListNode()), 7);
    // The list shown is stored where it came from, even while node 3 is selected.
    r.Menu_Refrash_Click();
    EXPECT_EQ(fileLines(7), QStringList{"/shown/a.mp3"});
    EXPECT_FALSE(QFile::exists(CReal::ListFilePath(3)));

    // Over the root the drag asks for a sub-folder; over no node it asks for a folder.
    QDragMoveEvent overRoot(at(1), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    send(&overRoot);
    EXPECT_EQ(r.Label5->Caption(), QStringLiteral("请选择子收藏夹."));
    QDragMoveEvent overNothing(below(), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    send(&overNothing);
    EXPECT_EQ(r.Label5->Caption(), QStringLiteral("请选择收藏夹."));
    r.Label5->setCaption(QString());
    // A right-button drag changes neither the message nor the selection.
    QDragMoveEvent rightButton(at(5), Qt::CopyAction, data.get(), Qt::RightButton, Qt::NoModifier);
    send(&rightButton);
    EXPECT_EQ(r.Label5->Caption(), QString());
    EXPECT_NE(selected(), 5);

    // Leaving the tree puts the selection back on the current node, 7.
    QDragLeaveEvent leave;
    send(&leave);
    EXPECT_EQ(selected(), 7);
}

TEST_F(FavouritesTreeTest, AFileOrAddressDroppedOnAnotherNodeGoesIntoItsFile)
{
    REQUIRE_FIXTURES();
    const QString song = media("Loud.MP3");
    const QString other = media("other.mp3");
    setList({"/shown/a.mp3"});
    // Three files are dropped; only the first reaches list 4's file, after its leading empty line.
    auto files = filesData({song, other, tree + "/third.mp3"});
    dragAndDrop(files.get(), at(4));
    EXPECT_EQ(fileLines(4), (QStringList{"", song}));  // the first file only, once
    EXPECT_EQ(r.Label5->Caption(), QStringLiteral("文件已放入『MP3』！"));
    EXPECT_EQ(entries(), QStringList{"/shown/a.mp3"});
    EXPECT_EQ(selected(), 7);  // the drop selected node 4 only for the gesture

    // Only the first line of the dropped text is taken.
    auto address = textData("http://host/dir/stream\r\nsecond line");  // no extension: "." passes
    dragAndDrop(address.get(), at(4));
    EXPECT_EQ(fileLines(4), (QStringList{"", song, "http://host/dir/stream"}));
    auto mp = textData("http://host/clip.mp");  // ".mp" is inside ".mp3"
    dragAndDrop(mp.get(), at(4));
    EXPECT_EQ(fileLines(4).last(), QStringLiteral("http://host/clip.mp"));

    // A text file and a .swf address are both refused: list 4 keeps its four lines ("", the song,
    // the stream, the .mp clip).
    const QString text = tree + "/notes.txt";
    testenv::WriteFile(text, "x");
    auto txt = filesData({text});
    dragAndDrop(txt.get(), at(4));
    auto swf = textData("http://host/movie.swf");
    dragAndDrop(swf.get(), at(4));
    EXPECT_EQ(fileLines(4).size(), 4);
    EXPECT_EQ(r.Label5->Caption(), QStringLiteral("您选择的是:[MP3]."));  // the drag-over's text; the drop said nothing

    auto onRoot = filesData({song});
    // A drop on the root is refused with the sub-folder message; one onto empty space leaves the
    // file as it was.
    dragAndDrop(onRoot.get(), at(1));
    EXPECT_EQ(r.Label5->Caption(), QStringLiteral("请选择子收藏夹."));
    dragAndDrop(onRoot.get(), below());  // onto no node: nothing
    EXPECT_EQ(fileLines(4).size(), 4);
}

TEST_F(FavouritesTreeTest, AnEntryDroppedOnTheCurrentNodeJoinsTheShownList)
{
    // Node 7 is current, so the dropped address joins the shown list and its file at once.
    setList({"/shown/a.mp3"});
    auto address = textData("mms://radio/live.wma");
    dragAndDrop(address.get(), at(7));
    EXPECT_EQ(entries(), (QStringList{"/shown/a.mp3", "mms://radio/live.wma"}));
    EXPECT_EQ(fileLines(7), (QStringList{"/shown/a.mp3", "mms://radio/live.wma"}));
    EXPECT_EQ(r.Label5->Caption(), QStringLiteral("文件已放入『临时』！"));
    // The next automatic save keeps it.
    r.Menu_Refrash_Click();
    EXPECT_EQ(fileLines(7).size(), 2);
}

TEST_F(FavouritesTreeTest, AFolderDroppedOnAnotherNodeFillsThatListOnly)
{
    REQUIRE_FIXTURES();
    // Two media files in nested folders and a picture that the folder drop must skip.
    media("album/01.mp3");
    media("album/cd2/02.MP3");
    media("album/cover.jpg", "picture.jpg");
    r.Combo1->setListIndex(0);
    setList({"/shown/a.mp3"});
    // List 7 is stored first so its bytes can be checked after the drop.
    r.Menu_Refrash_Click();
    const QByteArray shown7 = testenv::ReadFile(CReal::ListFilePath(7));
    const QString before = r.Dir1->Path();
    auto folder = filesData({tree + "/album"});
    dragAndDrop(folder.get(), at(2));
    // The folder is walked into its sub-folders; the .jpg is left out, and the file keeps its
    // leading empty line.
    EXPECT_EQ(fileLines(2), (QStringList{"", tree + "/album/01.mp3", tree + "/album/cd2/02.MP3"}));
    EXPECT_EQ(entries(), QStringList{"/shown/a.mp3"});
    EXPECT_EQ(testenv::ReadFile(CReal::ListFilePath(7)), shown7);
    EXPECT_EQ(r.Label5->Caption(), QStringLiteral("你拖动的文件夹下的所有媒体文件已被加入『最爱』！"));
    // The folder drop does not move Dir1.
    EXPECT_EQ(r.Dir1->Path(), before);
    EXPECT_EQ(selected(), 7);
    // Again: the list file already holds them.
    dragAndDrop(folder.get(), at(2));
    EXPECT_EQ(fileLines(2).size(), 3);

    // Onto the current node: the shown list takes them and is stored.
    dragAndDrop(folder.get(), at(7));
    EXPECT_EQ(entries(), (QStringList{"/shown/a.mp3", tree + "/album/01.mp3", tree + "/album/cd2/02.MP3"}));
    EXPECT_EQ(fileLines(7), entries());
    EXPECT_EQ(r.Label5->Caption(), QStringLiteral("你拖动的文件夹下的所有媒体文件已被加入『临时』！"));

    auto missing = filesData({tree + "/no/such/folder"});
    // A folder that does not exist is named in the message.
    dragAndDrop(missing.get(), at(2));
    EXPECT_EQ(r.Label5->Caption(), QStringLiteral("找不到文件夹：") + tree + "/no/such/folder");
}

TEST_F(FavouritesTreeTest, ColoursAreReadAndSet)
{
    // Colours are plain RGB integers, read back unchanged.
    CReal::SetTreeBackColor(0x123456, r.TreeView1);
    CReal::SetTreeTextColor(0x00FF00, r.TreeView1);
    EXPECT_EQ(CReal::GetTreeBackColor(r.TreeView1), 0x123456);
    EXPECT_EQ(CReal::GetTreeTextColor(r.TreeView1), 0x00FF00);
}
