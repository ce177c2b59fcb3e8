/*
 * Exercises the play list's editing commands: sort, duplicate removal, shuffle, pruning of missing
 * files, removal of selected entries or of one extension, find, copy, clear, rename, delete and
 * adding web addresses. Each test fills the list with setList, chooses a menu item, then checks
 * the entries, the names in List3, the status line and list 7. Modal dialogs are driven from a
 * zero-delay timer that fires inside their event loop; modeless ones are driven directly once
 * loaded.
 */
#include "tests/mainwindow/library_fixture.h"
#include "tests/support/userinput.h"

#include "platform/textcodec.h"
#include "platform/vbrnd.h"
#include "tools/entrydialogs.h"
#include "tools/msgboxform.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTimer>

using namespace platform;

class EditingTest : public LibraryTest {
protected:
    // Unloads each dialog these tests may open so none carries over into the next test.
    void TearDown() override
    {
        UnloadForm<CRealReName>();
        UnloadForm<CRealDelForm>();
        UnloadForm<CAddRealWebAddr>();
        UnloadForm<CMoveFileType>();
        UnloadForm<CMsgBoxForm>();
    }
    // Returns the texts of the selected rows in list order; empty when nothing is selected.
    QStringList selectedIn(const VbListBox* l) const
    {
        QStringList out;
        for (int i = 0; i < l->ListCount(); ++i)
            if (l->Selected(i)) out << l->List(i);
        return out;
    }
};

TEST_F(EditingTest, SortOrdersCaseBlindAndDropsEmptyEntries)
{
    setList({"b.mp3", "", "A.mp3", "c.rm"});
    testenv::Choose(r.Menu1_Order);
    // Case is ignored in the order, so "A.mp3" precedes "b.mp3", and the empty entry is dropped,
    // leaving an item count of 3 that list 7 stores.
    EXPECT_EQ(entries(), (QStringList{"A.mp3", "b.mp3", "c.rm"}));
    EXPECT_EQ(r.Label5->Caption(), QStringLiteral("按序排列结束!"));
    EXPECT_EQ(core::PS().ItemCount, 3);
    EXPECT_EQ(fileLines(7), entries());
    setList({});
    // An empty list still reports the sort as finished.
    testenv::Choose(r.Menu1_Order);
    EXPECT_EQ(r.Label5->Caption(), QStringLiteral("按序排列结束!"));
}

TEST_F(EditingTest, DuplicatesAreExactNeighboursAndTheShownListStaysShown)
{
    setList({"b.mp3", "a.mp3", "A.mp3", "a.mp3", "b.mp3"});
    // The command must leave whichever list was shown visible; the second run checks the same with
    // List1 shown.
    r.List1->setVisible(false);  // the display names are on screen
    r.List3->setVisible(true);
    testenv::Choose(r.Menu1_ClearRepeat);
    EXPECT_EQ(entries(), (QStringList{"A.mp3", "a.mp3", "b.mp3"}));  // A.mp3 and a.mp3 differ in case: both stay
    EXPECT_EQ(r.Label5->Caption(), QStringLiteral("清除重复完毕！"));
    EXPECT_TRUE(r.List1->isHidden());
    EXPECT_FALSE(r.List3->isHidden());
    EXPECT_EQ(r.List3->ListCount(), 3);
    r.List3->setVisible(false);
    r.List1->setVisible(true);
    testenv::Choose(r.Menu1_ClearRepeat);
    EXPECT_FALSE(r.List1->isHidden());
}

TEST_F(EditingTest, ShuffleKeepsEveryEntryAndASingleOne)
{
    // Resetting the random sequence makes the shuffle repeatable, which the two-entry case relies
    // on: with this sequence they come out in their order.
    vb::ResetRnd();
    setList({"only.mp3"});
    testenv::Choose(r.Menu1_Random);
    EXPECT_EQ(entries(), QStringList{"only.mp3"});
    EXPECT_EQ(r.Label5->Caption(), QStringLiteral("随机排序结束！"));

    setList({"one", "two"});
    testenv::Choose(r.Menu1_Random);
    EXPECT_EQ(entries(), (QStringList{"one", "two"}));

    QStringList many;
    for (int i = 0; i < 50; ++i) many << QStringLiteral("/m/%1.mp3").arg(i);
    setList(many);
    testenv::Choose(r.Menu1_Random);
    QStringList after = entries();
    // Fifty entries are reordered, yet sorting both lists shows that nothing was lost or doubled.
    EXPECT_NE(after, many);
    after.sort();
    QStringList sorted = many;
    sorted.sort();
    EXPECT_EQ(after, sorted);

    setList({"a", "  ", "b", "c"});
    testenv::Choose(r.Menu1_Random);
    EXPECT_EQ(entries().size(), 3);  // the blank one is gone
    EXPECT_FALSE(entries().contains("  "));
}

TEST_F(EditingTest, MissingLocalFilesGoAddressesStay)
{
    const QString here = testenv::WriteFile(tree + "/here.mp3", "x");
    r.Label5->setCaption(QStringLiteral("untouched"));
    testenv::Choose(r.menu_移去所有不存在的文件);  // empty list: nothing at all
    EXPECT_EQ(r.Label5->Caption(), QStringLiteral("untouched"));
    // Missing local paths go, as do the drive-letter path and the folder; the web address, the
    // network share path and the file URL stay, so four remain and the caption counts them.
    setList({here, tree + "/gone.mp3", "C:\\gone.mp3", "http://h/x.mp3", "\\\\server\\share\\gone.mp3",
             "file:///nowhere/x.mp3", tree});
    testenv::Choose(r.menu_移去所有不存在的文件);
    EXPECT_EQ(entries(), (QStringList{here, "http://h/x.mp3", "\\\\server\\share\\gone.mp3", "file:///nowhere/x.mp3"}));
    EXPECT_EQ(r.Label5->Caption(), QStringLiteral("目前可播放的文件数为：4 个"));
}

TEST_F(EditingTest, SelectedEntriesGoFromTheListOnScreen)
{
    setList({"a", "b", "c", "d"});
    // With List1 on screen its selection decides: rows 0 and 2 go, and List3 follows.
    r.List1->setSelected(0, true);
    r.List1->setSelected(2, true);
    testenv::Choose(r.Menu2_RemoveSeleFile);
    EXPECT_EQ(entries(), (QStringList{"b", "d"}));
    EXPECT_EQ(r.List3->Items(), (QStringList{"b", "d"}));

    setList({"/x/a", "/x/b", "/x/c"});
    // The rebuild fills List3 with names only, so removing its row 1 removes "/x/b" while List3
    // goes on showing names.
    r.Menu_Refrash_Click();
    r.List1->setVisible(false);
    r.List3->setVisible(true);
    r.List3->setSelected(1, true);
    testenv::Choose(r.Menu2_RemoveSeleFile);
    EXPECT_EQ(entries(), (QStringList{"/x/a", "/x/c"}));
    EXPECT_EQ(r.List3->Items(), (QStringList{"a", "c"}));
    EXPECT_EQ(r.Label5->Caption(), QStringLiteral("多媒体文件列表已被更新！"));  // the rebuild speaks last
}

TEST_F(EditingTest, OneTypeIsRemovedThroughTheDialog)
{
    // Neither the entry without a dot nor the one with the six-letter extension gets a row in the
    // dialog.
    setList({"/a/x.mp3", "/a/Y.MP3", "/a/w.mp", "/a/z.Mp3", "/a/v.wav", "http://h/noext", "/a/long.abcdef"});
    QStringList offered;
    // The dialog is modal, so this timer runs inside its event loop: it records the offered
    // extensions, removes the mp3 kind, checks that the dialog has reset, and closes it with
    // Command2.
    QTimer::singleShot(0, &r, [&] {
        CMoveFileType& d = MoveFileType();
        offered = d.List1->Items();
        // The exact search for "MP3" finds the lower-case row, and every mp3 entry goes whatever
        // its case.
        d.List1->setListIndex(d.List1->FindStringExact("MP3"));
        d.Command1->click();
        EXPECT_TRUE(d.Command1->isEnabled());
        EXPECT_EQ(d.ProgressBar1->Value(), 0);
        EXPECT_EQ(d.List1->Items(), (QStringList{"wav", "mp"}));
        d.List1->setListIndex(-1);
        d.Command1->click();  // nothing chosen: nothing done, the button stays usable
        EXPECT_TRUE(d.Command1->isEnabled());
        d.Command2->click();
    });
    testenv::Choose(r.menu移去指定类型的文件);
    EXPECT_EQ(offered, (QStringList{"wav", "mp", "mp3"}));  // each once, the newest on top; "mp" too
    EXPECT_EQ(entries(), (QStringList{"/a/w.mp", "/a/v.wav", "http://h/noext", "/a/long.abcdef"}));
    EXPECT_EQ(fileLines(7), entries());
    EXPECT_FALSE(FormLoaded<CMoveFileType>());
}

TEST_F(EditingTest, ClearFindAndCopy)
{
    setList({"/m/1.mp3", "/m/2.mp3", "/m/3.mp3", "/m/4.mp3"});
    r.Menu_Refrash_Click();
    r.List1->setSelected(0, true);
    r.List3->setSelected(3, true);
    testenv::Choose(r.Menu1_Find);  // CurrentIndex is 1 after the rebuild
    core::PS().CurrentIndex = 0;
    testenv::Choose(r.Menu1_Find);  // 0: nothing
    core::PS().CurrentIndex = 3;
    core::PS().LowerPanelShown = false;
    // CurrentIndex counts from 1: with 3 the find selects List1 row 2, clears every other
    // selection in both lists and shows the lower panel.
    testenv::Choose(r.Menu1_Find);
    EXPECT_TRUE(core::PS().LowerPanelShown);
    EXPECT_EQ(r.List1->ListIndex(), 2);
    EXPECT_EQ(selectedIn(r.List1), QStringList{"/m/3.mp3"});
    EXPECT_EQ(selectedIn(r.List3), QStringList{"3.mp3"});

    // The copy holds the full path of the current entry, not its shown name.
    testenv::Choose(r.menu复制当前文件名);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("/m/3.mp3"));

    // Clearing resets the count and current index to 0 and rewrites list 7 as one empty line.
    testenv::Choose(r.Menu_ClearList);
    EXPECT_TRUE(entries().isEmpty());
    EXPECT_EQ(r.List3->ListCount(), 0);
    EXPECT_EQ(core::PS().ItemCount, 0);
    EXPECT_EQ(core::PS().CurrentIndex, 0);
    EXPECT_EQ(fileLines(7), QStringList{""});
}

TEST_F(EditingTest, RenameKeepsFolderAndExtensionAndRefusesBadNames)
{
    const QString song = testenv::WriteFile(tree + "/Song.mp3", "audio");
    testenv::WriteFile(tree + "/Taken.mp3", "other");
    setList({"/first.mp3", song});
    r.List1->setListIndex(1);
    testenv::Choose(r.Menu1_RealReName);
    ASSERT_TRUE(FormLoaded<CRealReName>());
    CRealReName& d = RealReName();
    // The dialog shows the whole name and, apart, the extension the new name will keep; opening it
    // stops playback.
    EXPECT_EQ(d.Label3->Caption(), QStringLiteral("Song.mp3"));
    EXPECT_EQ(d.Label4->Caption(), QStringLiteral(".mp3"));
    EXPECT_EQ(core::PS().CurrentPlayState, core::PS_STOPPED);

    for (const char* bad : {"sub/dir", "back\\slash"}) {
        d.Text1->setText(QString::fromUtf8(bad));
        d.Command1->click();
        EXPECT_EQ(r.Label5->Caption(), QStringLiteral("新文件名不能含有“/”或“\\”！"));
    }
    // A name already taken in the folder is refused: neither file changes and the dialog stays
    // open for another try.
    d.Text1->setText("Taken");
    d.Command1->click();
    EXPECT_EQ(r.Label5->Caption(), QStringLiteral("已有同名文件，不能改名！"));
    EXPECT_EQ(testenv::ReadFile(tree + "/Taken.mp3"), QByteArray("other"));
    EXPECT_TRUE(QFile::exists(song));
    ASSERT_TRUE(FormLoaded<CRealReName>());

    r.List1->AddItem("/new/top.mp3", 0);  // the list moves while the dialog is open
    // The rename follows the file, not the row: after the insert at the top the renamed entry sits
    // at index 2, gets ".mp3" back, and List3 shows its new name.
    d.Text1->setText("New Name");
    d.Command1->click();
    EXPECT_FALSE(QFile::exists(song));
    EXPECT_EQ(testenv::ReadFile(tree + "/New Name.mp3"), QByteArray("audio"));
    EXPECT_EQ(entries(), (QStringList{"/new/top.mp3", "/first.mp3", tree + "/New Name.mp3"}));
    EXPECT_EQ(r.List3->List(2), QStringLiteral("New Name.mp3"));
    EXPECT_FALSE(FormLoaded<CRealReName>());

    // A name without a dot counts as all extension.
    const QString readme = testenv::WriteFile(tree + "/README", "r");
    setList({readme});
    r.List1->setListIndex(0);
    testenv::Choose(r.Menu1_RealReName);
    RealReName().Text1->setText("X");
    RealReName().Command1->click();
    // "README" is kept whole as the extension, so "X" becomes "XREADME".
    EXPECT_EQ(entries(), QStringList{tree + "/XREADME"});
    EXPECT_TRUE(QFile::exists(tree + "/XREADME"));
}

TEST_F(EditingTest, RenameOfAWebEntryEditsTheTextOnly)
{
    setList({"HTTP://h/dir/name.rm", "/x/y.mp3"});
    r.List1->setListIndex(0);
    QString base, name, ext;
    // The timer reads how the address was split into base, name and extension, then the entry
    // becomes new base, new name and the kept ".rm"; the upper-case scheme still counts as web.
    QTimer::singleShot(0, &r, [&] {
        CReNameWebFileName_Real& d = ReNameWebFileName_Real();
        base = d.Text2->Text();
        name = d.Label3->Caption();
        ext = d.Label4->Caption();
        d.Text1->setText("other");
        d.Text2->setText("http://mirror/x/");
        d.Command1->click();
    });
    testenv::Choose(r.Menu1_RealReName);  // modal
    EXPECT_EQ(base, QStringLiteral("HTTP://h/dir/"));
    EXPECT_EQ(name, QStringLiteral("name.rm"));
    EXPECT_EQ(ext, QStringLiteral(".rm"));
    EXPECT_EQ(entries(), (QStringList{"http://mirror/x/other.rm", "/x/y.mp3"}));
    EXPECT_FALSE(FormLoaded<CReNameWebFileName_Real>());

    // A missing local file only rebuilds.
    setList({tree + "/missing.mp3"});
    r.List1->setListIndex(0);
    testenv::Choose(r.Menu1_RealReName);
    EXPECT_FALSE(FormLoaded<CRealReName>());
    EXPECT_EQ(r.Label5->Caption(), QStringLiteral("多媒体文件列表已被更新！"));
}

TEST_F(EditingTest, DeleteRemovesTheConfirmedFileAndEntry)
{
    struct Case {
        QString entry;
        const char* said;
    } refused[] = {{"mms://radio/live", "不是本地文件，不能删除！"},
                   {"\\\\server\\share\\a.mp3", "不是本地文件，不能删除！"},
                   {tree + "/missing.mp3", "文件不存在，不能删除！"}};
    // A stream address, a network share path and a missing file are each refused with a message
    // before any dialog opens.
    for (const Case& c : refused) {
        setList({c.entry});
        r.List1->setListIndex(0);
        testenv::Choose(r.Menu1_RealDele);
        EXPECT_EQ(r.Label5->Caption(), QString::fromUtf8(c.said));
        EXPECT_FALSE(FormLoaded<CRealDelForm>());
    }

    const QString victim = testenv::WriteFile(tree + "/victim.mp3", "x");
    QFile::setPermissions(victim, QFileDevice::ReadOwner | QFileDevice::ReadGroup);  // read-only
    setList({"/a.mp3", victim, "/b.mp3"});
    r.List1->setListIndex(1);
    // The file is read-only, yet the confirmed deletion removes it.
    testenv::Choose(r.Menu1_RealDele);
    ASSERT_TRUE(FormLoaded<CRealDelForm>());
    EXPECT_EQ(RealDelForm().Label1->Caption(), victim);
    // Meanwhile another entry is selected and the list moves.
    r.List1->AddItem("/top.mp3", 0);
    r.List1->setListIndex(3);
    // The dialog acts on the path it showed, not on the selection: that entry goes although row 3
    // is now selected and the list has shifted.
    RealDelForm().Command1->click();
    EXPECT_FALSE(QFile::exists(victim));
    EXPECT_EQ(entries(), (QStringList{"/top.mp3", "/a.mp3", "/b.mp3"}));
    EXPECT_EQ(r.Label5->Caption(), victim + QStringLiteral(" 已被删除！"));
    EXPECT_EQ(r.List3->ListCount(), 3);
    EXPECT_FALSE(FormLoaded<CRealDelForm>());
}

TEST_F(EditingTest, DeleteOfAFileThatWentAwayIsToldInTheMessageWindow)
{
    const QString f = testenv::WriteFile(tree + "/soon.mp3", "x");
    setList({f});
    r.List1->setListIndex(0);
    testenv::Choose(r.Menu1_RealDele);
    ASSERT_TRUE(FormLoaded<CRealDelForm>());
    QFile::remove(f);
    QString told;
    // Command1 opens the message window modally, so this timer, set before the click, reads and
    // closes it; the list entry stays.
    QTimer::singleShot(0, &r, [&] {
        told = MsgBoxForm().Label1->Caption();
        MsgBoxForm().Command1->click();
    });
    RealDelForm().Command1->click();
    EXPECT_EQ(told, QStringLiteral("文件不存在，不能删除！"));
    EXPECT_FALSE(FormLoaded<CRealDelForm>());
    EXPECT_FALSE(FormLoaded<CMsgBoxForm>());
    EXPECT_EQ(entries(), QStringList{f});
}

TEST_F(EditingTest, WebMediaListAddsTheAddresses)
{
    // Without the data file the command only asks for it in the status line.
    r.LoadWebMediaList();
    EXPECT_EQ(r.Label5->Caption(), QStringLiteral("您需要升级『网络多媒体文件列表』文件！"));
    testenv::WriteFile(ProgramFile("Webmedia.dat"),
                       "Radio -> http://x/1.rm\r\n\r\nno arrow here\r\nTV ->  mms://y/2  \r\nempty ->\r\nA->B -> rtsp://z\r\n");
    setList({"/kept.mp3"});
    r.LoadWebMediaList();
    EXPECT_EQ(entries(), (QStringList{"/kept.mp3", "http://x/1.rm", "mms://y/2", "B -> rtsp://z"}));
}

TEST_F(EditingTest, AnAddressIsAddedOnTopOnlyWhenItIsOne)
{
    QGuiApplication::clipboard()->setText("see rtsp://h/a.rm now\nsecond line");
    CAddRealWebAddr& d = AddRealWebAddr();
    EXPECT_EQ(d.Text1->Text(), QStringLiteral("see rtsp://h/a.rm now"));
    EXPECT_EQ(d.Caption(), QStringLiteral("奎维拉"));
    d.Text1->setText("www.example.com/a.mp3");
    // Text without a scheme is refused inside the dialog, which stays loaded.
    d.Command1->click();
    EXPECT_EQ(d.Label2->Caption(), QStringLiteral("必须是网址！"));
    EXPECT_TRUE(FormLoaded<CAddRealWebAddr>());

    setList({"/old.mp3"});
    core::PS().CurrentIndex = 1;
    d.Text1->setText("Mms://h/live");
    // The scheme is matched whatever its case; the address goes on top, CurrentIndex stays at 1,
    // and list 7 is rewritten.
    d.Command1->click();
    EXPECT_FALSE(FormLoaded<CAddRealWebAddr>());
    EXPECT_EQ(entries(), (QStringList{"Mms://h/live", "/old.mp3"}));
    EXPECT_EQ(core::PS().CurrentIndex, 1);
    EXPECT_EQ(fileLines(7), entries());

    QGuiApplication::clipboard()->setText("no address here");
    EXPECT_EQ(AddRealWebAddr().Text1->Text(), QStringLiteral("http://"));
}
