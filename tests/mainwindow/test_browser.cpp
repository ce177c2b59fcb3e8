/*
 * Drives the main window's file browser through the LibraryTest fixture: the filter box that sets
 * File1's pattern, the folder search started by Command7_Click and stopped by Command1, loading
 * one folder with Command8, and the named-folder search menus. makeSearchTree builds one tree with
 * mixed letter case, a hidden file, a symlink loop and an unreadable folder, and tests read the
 * result back through entries() and the stored list through fileLines(). Tests that act during a
 * search queue a zero-delay QTimer before calling Command7_Click; its callback runs while the
 * search yields to the event loop, which is how stopping, a nested search and a vanished folder
 * are exercised. After every search the browser controls must be as they were.
 */
#include "tests/mainwindow/library_fixture.h"
#include "tests/support/permissionbits.h"
#include "tests/support/userinput.h"

#include "platform/events.h"

#include <QDrag>
#include <QTimer>

using namespace platform;

// r (the main window) and tree (the root folder) come from LibraryTest; this adds the shared
// search tree and filter choice.
class BrowserTest : public LibraryTest {
protected:
    // root: a.mp3, b.MP3, notes.txt, .hidden.mp3, Sub1/{c.Mp3, deep/d.wav}, sub0/e.wma,
    // loop -> root, locked/f.mp3 (unreadable), x.aifc
    void makeSearchTree()
    {
        // b.MP3 is made before a.mp3, so the expected order a then b comes from sorting, not from
        // creation.
        media("b.MP3");
        media("a.mp3");
        // Hidden by its leading dot; the search must skip it.
        media(".hidden.mp3");
        testenv::WriteFile(tree + "/notes.txt", "text");
        media("Sub1/c.Mp3");
        media("Sub1/deep/d.wav", "tone440.wav");
        media("sub0/e.wma", "tone440.wma");
        media("x.aifc");
        // A symlink back to the root; entering it would loop, so the search must not follow links.
        QFile::link(tree, tree + "/loop");
        media("locked/f.mp3");
        // Clearing every permission makes locked unreadable, which only holds for an ordinary
        // user, hence AsOrdinaryUser and REQUIRE_PERMISSION_BITS in tests that count on it.
        QFile::setPermissions(tree + "/locked", QFileDevice::Permissions());
    }
    void TearDown() override
    {
        // Owner rights come back so the tree can be removed after the test.
        QFile::setPermissions(tree + "/locked", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    // Setting the index runs the box's change handling, which sets File1's pattern.
    void useFilter(int i) { r.Combo1->setListIndex(i); }
};

TEST_F(BrowserTest, FiltersFillTheBoxAndSetTheFilePattern)
{
    // 24 filters; the box starts on the last, index 23, whose pattern is *.*.
    ASSERT_EQ(r.Combo1->ListCount(), 24);
    EXPECT_EQ(r.Combo1->List(0), QStringLiteral("所有多媒体文件(All WindowsMedia Format)"));
    EXPECT_EQ(r.Combo1->List(21), QStringLiteral("*.gif;*.jpg;png"));
    EXPECT_EQ(r.Combo1->ListIndex(), 23);
    EXPECT_EQ(r.File1->Pattern(), QStringLiteral("*.*"));
    useFilter(0);
    EXPECT_EQ(r.File1->Pattern(), CReal::MediaFilePattern);
    // 42 patterns: the count of ';' separators plus one.
    EXPECT_EQ(CReal::MediaFilePattern.count(u';') + 1, 42);
    // Typed text becomes the pattern as it stands and is shown as the tooltip.
    r.Combo1->setTextVb("*.TXT;*.wav");  // typed by the user
    EXPECT_EQ(r.File1->Pattern(), QStringLiteral("*.TXT;*.wav"));
    EXPECT_EQ(r.Combo1->ToolTipText(), QStringLiteral("*.TXT;*.wav"));
}

TEST_F(BrowserTest, SearchWalksTheTreeInListOrderWithoutLinksOrHiddenFiles)
{
    REQUIRE_FIXTURES();
    makeSearchTree();
    useFilter(0);
    setList({"   "});  // a blank first entry goes
    testenv::AsOrdinaryUser user;  // the locked folder is passed over
    REQUIRE_PERMISSION_BITS(user);
    // True means the search ran through.
    ASSERT_TRUE(r.Command7_Click());

    // Files of a folder come before its subfolders, which sort case-insensitively (sub0 before
    // Sub1); notes.txt and x.aifc miss filter 0, and the hidden file, the loop and locked/f.mp3
    // are skipped.
    const QStringList expected{tree + "/a.mp3",      tree + "/b.MP3",       tree + "/sub0/e.wma",
                               tree + "/Sub1/c.Mp3", tree + "/Sub1/deep/d.wav"};
    EXPECT_EQ(entries(), expected);
    EXPECT_EQ(r.Label5->Caption(), QStringLiteral("目前可播放的文件数为：%1 个").arg(expected.size()));
    // The browser is back as it was, on the folder searched.
    EXPECT_EQ(r.Dir1->Path(), tree);
    EXPECT_EQ(r.File1->Path(), tree);
    EXPECT_FALSE(r.Dir1->isHidden());
    EXPECT_FALSE(r.File1->isHidden());
    EXPECT_TRUE(r.Drive1->isEnabled());
    EXPECT_TRUE(r.Combo1->isEnabled());
    // StopSearch is true again once no search runs.
    EXPECT_TRUE(r.StopSearch);
    EXPECT_FALSE(r.SearchRunning());
    // Rebuilt and stored in the current list.
    EXPECT_EQ(core::PS().ItemCount, expected.size());
    EXPECT_EQ(r.List3->List(1), QStringLiteral("b.MP3"));
    // fileLines(7) reads back the stored current list.
    EXPECT_EQ(fileLines(7), expected);

    // Again: everything is there already, in any letter case.
    setList({tree.toUpper() + "/A.MP3", tree + "/b.MP3.bak"});
    ASSERT_TRUE(r.Command7_Click());
    // 2 + 5 - 2 = 5: the two old entries plus the three found files not already listed.
    EXPECT_EQ(entries().size(), 2 + expected.size() - 2);
    EXPECT_FALSE(entries().contains(tree + "/a.mp3"));
    EXPECT_FALSE(entries().contains(tree + "/b.MP3"));
}

TEST_F(BrowserTest, FilterZeroMissesAifcThatFilterEightFinds)
{
    REQUIRE_FIXTURES();
    makeSearchTree();
    useFilter(0);
    ASSERT_TRUE(r.Command7_Click());
    // Filter 0's pattern has no *.aifc; filter 8's has it.
    EXPECT_FALSE(entries().contains(tree + "/x.aifc"));
    useFilter(8);
    ASSERT_TRUE(r.Command7_Click());
    EXPECT_TRUE(entries().contains(tree + "/x.aifc"));
}

TEST_F(BrowserTest, StopKeepsWhatWasFoundAndStillCounts)
{
    REQUIRE_FIXTURES();
    makeSearchTree();
    useFilter(0);
    // The stop button is pressed while the search yields after the first folder.
    QTimer::singleShot(0, &r, [this] { r.Command1->click(); });
    ASSERT_TRUE(r.Command7_Click());
    // Only the root's own files were found before the stop took effect.
    EXPECT_EQ(entries(), (QStringList{tree + "/a.mp3", tree + "/b.MP3"}));
    EXPECT_EQ(r.Label5->Caption(), QStringLiteral("目前可播放的文件数为：2 个"));
    EXPECT_EQ(r.Dir1->Path(), tree);
}

// Where a search may start: the search button (its panel open), the folder
// menus, a folder dropped on the list or the tree (the right panel closed),
// on the window or the status line (both panels closed), or with the file
// information in front of the search panel.
struct SearchStart {
    // Shown by PrintTo and used as the test-name suffix.
    const char* name;
    // right and lower set the two panels' shown flags; info puts the file information in front
    // instead of the search panel.
    bool right, lower, info;
};
void PrintTo(const SearchStart& c, std::ostream* os) { *os << c.name; }

class SearchStopTest : public BrowserTest, public ::testing::WithParamInterface<SearchStart> {};

TEST_P(SearchStopTest, TheStopButtonIsOnScreenWhileTheSearchRunsAndThePanelsComeBack)
{
    REQUIRE_FIXTURES();
    const SearchStart& c = GetParam();
    makeSearchTree();
    useFilter(0);
    core::PS().RightPanelShown = c.right;
    core::PS().LowerPanelShown = c.lower;
    r.ResizeRealForm();
    // SoftBtn7 brings the information frame Frame2 forward, SoftBtn6 the search frame Frame4, as
    // the hidden checks at the end confirm.
    if (c.info) r.SoftBtn7_Click();
    else r.SoftBtn6_Click();
    // Window size before the search; afterwards size and panel flags must equal what they were
    // here.
    const QSize size = r.size();

    bool reachable = false;
    bool togglesRest = false;
    QTimer::singleShot(0, &r, [&] {
        QWidget* stop = r.Command1;
        // The stop button must be visible and lie wholly inside the window's rect, not merely
        // exist.
        reachable = stop->isVisibleTo(&r) && r.rect().contains(QRect(stop->mapTo(&r, QPoint(0, 0)), stop->size()));
        // The panel toggles Image2 and Image5 are disabled while the search runs.
        togglesRest = !r.Image2->isEnabled() && !r.Image5->isEnabled();
        // The user presses it.
        testenv::Click(stop, QPointF(stop->width() / 2.0, stop->height() / 2.0));
    });
    ASSERT_TRUE(r.Command7_Click());
    EXPECT_TRUE(reachable);
    EXPECT_TRUE(togglesRest);
    // Stopped after the first folder; what was found stays and is counted.
    EXPECT_EQ(entries(), (QStringList{tree + "/a.mp3", tree + "/b.MP3"}));
    EXPECT_EQ(r.Label5->Caption(), QStringLiteral("目前可播放的文件数为：2 个"));
    // The window is back as it was.
    EXPECT_EQ(core::PS().RightPanelShown, c.right);
    EXPECT_EQ(core::PS().LowerPanelShown, c.lower);
    EXPECT_EQ(r.size(), size);
    EXPECT_EQ(r.Frame2->isHidden(), !c.info);
    EXPECT_EQ(r.Frame4->isHidden(), c.info);
    EXPECT_TRUE(r.Image2->isEnabled());
    EXPECT_TRUE(r.Image5->isEnabled());
}

// The last case sets the right flag with the lower panel closed, a combination the layout must
// still handle.
const SearchStart kSearchStarts[] = {
    {"SearchPanelOpen", true, true, false},
    {"InformationInFront", true, true, true},
    {"RightPanelClosed", false, true, false},
    {"BothPanelsClosed", false, false, false},
    {"RightFlagWithoutTheLowerPanel", true, false, false},
};
// The lambda makes each case's name the test suffix.
INSTANTIATE_TEST_SUITE_P(Starts, SearchStopTest, ::testing::ValuesIn(kSearchStarts),
                         [](const ::testing::TestParamInfo<SearchStart>& i) { return std::string(i.param.name); });

TEST_F(BrowserTest, ASecondSearchCannotStartWhileOneRuns)
{
    REQUIRE_FIXTURES();
    makeSearchTree();
    useFilter(0);
    bool nested = true;
    QString said;
    QTimer::singleShot(0, &r, [&] {
        // The nested Command7_Click must return false and say so in Label5; the folder menu chosen
        // next must be refused the same way.
        nested = r.Command7_Click();
        said = r.Label5->Caption();
        testenv::Choose(r.Menu1_AddDir);
    });
    testenv::AsOrdinaryUser user;
    REQUIRE_PERMISSION_BITS(user);
    ASSERT_TRUE(r.Command7_Click());
    EXPECT_FALSE(nested);
    EXPECT_EQ(said, QStringLiteral("正在搜索多媒体文件，请先停止搜索！"));
    // 5 is the outer result alone, nothing added twice by the refused searches.
    EXPECT_EQ(entries().size(), 5);  // the outer search finished alone
    EXPECT_EQ(r.Dir1->Path(), tree);
}

TEST_F(BrowserTest, VanishedFoldersAreSkippedAndDir1ComesBack)
{
    REQUIRE_FIXTURES();
    makeSearchTree();
    useFilter(0);
    // sub0 disappears after the walk has listed it.
    QTimer::singleShot(0, &r, [this] { QDir(tree + "/sub0").removeRecursively(); });
    ASSERT_TRUE(r.Command7_Click());
    EXPECT_FALSE(entries().contains(tree + "/sub0/e.wma"));
    EXPECT_TRUE(entries().contains(tree + "/Sub1/deep/d.wav"));
    EXPECT_EQ(r.Dir1->Path(), tree);

    // A start folder that is gone: said, nothing searched, the browser unlocked.
    const QString gone = tree + "/Sub1";
    r.Dir1->setPath(gone);
    QDir(gone).removeRecursively();
    setList({"x"});
    // False because nothing was searched; the list keeps its x.
    EXPECT_FALSE(r.Command7_Click());
    EXPECT_EQ(entries(), QStringList{"x"});
    EXPECT_EQ(r.Label5->Caption(), QStringLiteral("找不到文件夹：") + gone);
    EXPECT_FALSE(r.Dir1->isHidden());
    EXPECT_TRUE(r.Drive1->isEnabled());
    EXPECT_TRUE(r.StopSearch);
}

TEST_F(BrowserTest, LoadTakesTheOpenFolderOnly)
{
    REQUIRE_FIXTURES();
    makeSearchTree();
    r.Dir1->setPath(tree + "/Sub1");
    r.Command8->click();
    EXPECT_EQ(entries(), QStringList{tree + "/Sub1/c.Mp3"});  // pattern *.*: deep/ is not entered
    EXPECT_EQ(r.Label5->Caption(), QStringLiteral("目前可播放的文件数为：1 个"));
    // A second load adds nothing, as c.Mp3 is already listed.
    r.Command8->click();
    EXPECT_EQ(entries().size(), 1);
}

TEST_F(BrowserTest, ClickingAFolderOpensIt)
{
    makeSearchTree();
    ASSERT_TRUE(r.Dir1->setPath(tree));
    const int sub1 = static_cast<int>(r.Dir1->ListCount()) - 1;  // ... sub0, Sub1
    ASSERT_EQ(r.Dir1->List(sub1), tree + "/Sub1");
    // Choosing an entry opens that folder and moves File1 along with it.
    r.Dir1->setListIndex(sub1);
    EXPECT_EQ(r.Dir1->Path(), tree + "/Sub1");
    EXPECT_EQ(r.File1->Path(), tree + "/Sub1");
    EXPECT_EQ(r.File1->Names(), QStringList{"c.Mp3"});
    r.Dir1->setListIndex(-2);  // the parent
    EXPECT_EQ(r.Dir1->Path(), tree);
    // A drive chosen opens its root folder.
    r.Drive1_Change();
    EXPECT_EQ(r.Dir1->Path(), r.Drive1->Drive());
}

TEST_F(BrowserTest, NamedFolderSearchesUseTheUserDirectories)
{
    REQUIRE_FIXTURES();
    const QString home = qEnvironmentVariable("HOME");
    // The desktop path keeps $HOME unexpanded and the documents path is absolute; both forms must
    // resolve.
    testenv::WriteFile(qEnvironmentVariable("XDG_CONFIG_HOME") + "/user-dirs.dirs",
                       "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\nXDG_DOCUMENTS_DIR=\"" + home.toUtf8() + "/Dokumente\"\n");
    // media() writes under tree, so tree points at home and then at the cache folder.
    tree = home;
    media("Schreibtisch/desk.mp3");
    media("Dokumente/doc.mp3");
    const QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    tree = cache;
    media("mozilla/firefox/x.default/cache2/ff.mp3");
    media("chromium/Default/Cache/cr.rm", "tone440.mp3");
    media("fontconfig/other.mp3");
    useFilter(0);

    // Desktop first, then documents; this search also opens both panels.
    testenv::Choose(r.Menu_搜索我的文档和桌面);
    EXPECT_EQ(entries(), (QStringList{home + "/Schreibtisch/desk.mp3", home + "/Dokumente/doc.mp3"}));
    EXPECT_TRUE(core::PS().LowerPanelShown);
    EXPECT_TRUE(core::PS().RightPanelShown);

    setList({});
    testenv::Choose(r.Menu_搜索IE缓存);
    EXPECT_EQ(entries(), (QStringList{cache + "/mozilla/firefox/x.default/cache2/ff.mp3",
                                      cache + "/chromium/Default/Cache/cr.rm"}));

    setList({});
    testenv::Choose(r.menu搜索系统缓存);
    // The system cache search covers the whole cache folder, so all three files appear.
    EXPECT_EQ(entries().size(), 3);
    EXPECT_TRUE(entries().contains(cache + "/fontconfig/other.mp3"));

    setList({});
    QDir(cache + "/mozilla").removeRecursively();
    QDir(cache + "/chromium").removeRecursively();
    testenv::Choose(r.Menu_搜索IE缓存);
    // With both browser cache folders gone nothing is found and Label5 names the cache folder.
    EXPECT_TRUE(entries().isEmpty());
    EXPECT_EQ(r.Label5->Caption(), QStringLiteral("找不到浏览器的缓存文件夹：") + cache);

    // The folder shown in the browser.
    r.Dir1->setPath(home + "/Dokumente");
    testenv::Choose(r.Menu1_AddDir);
    EXPECT_EQ(entries(), QStringList{home + "/Dokumente/doc.mp3"});
}

TEST_F(BrowserTest, SearchIntoAnotherListLeavesTheShownListAlone)
{
    REQUIRE_FIXTURES();
    makeSearchTree();
    useFilter(3);  // mp3 family
    // List 3 already holds a blank line and A.MP3; the search appends only new names and keeps
    // those lines as they are.
    testenv::WriteFile(CReal::ListFilePath(3), ("\r\n" + tree + "/A.MP3\r\n").toUtf8());
    setList({"/shown/entry.mp3"});
    testenv::AsOrdinaryUser user;
    REQUIRE_PERMISSION_BITS(user);
    // Returns how many files were added to list 3.
    const int added = r.SearchFolderIntoList(tree, 3);
    // Filter 3 takes mp3 names only, and a.mp3 matches A.MP3 whatever the case, so only b.MP3 and
    // c.Mp3 are new.
    const QStringList expected{tree + "/b.MP3", tree + "/Sub1/c.Mp3"};
    EXPECT_EQ(added, expected.size());
    EXPECT_EQ(fileLines(3), (QStringList{"", tree + "/A.MP3"} + expected));
    EXPECT_EQ(entries(), QStringList{"/shown/entry.mp3"});
    EXPECT_EQ(r.Dir1->Path(), tree);
    // The current list's file 7 is not written into.
    EXPECT_FALSE(QFile::exists(CReal::ListFilePath(7)) && fileLines(7).contains(tree + "/Sub1/c.Mp3"));
}

// The right button on the file list starts a drag that shows the window's
// drag picture and tells how to drop.
TEST_F(BrowserTest, TheRightButtonDragsTheFileWithTheDragPicture)
{
    media("a.mp3");
    r.Dir1->setPath(tree);
    r.File1->setListIndex(0);
    // The drag picture comes from Image1, which stays hidden.
    ASSERT_FALSE(r.Image1->Picture().isNull());
    EXPECT_FALSE(r.Image1->isVisibleTo(&r));
    r.File1_MouseDown(2, 0, 5, 5);  // no button is down here: the drag ends at once
    // The drag is found as a QDrag child of File1; the last one is the drag just started.
    const QList<QDrag*> drags = r.File1->findChildren<QDrag*>();
    ASSERT_FALSE(drags.isEmpty());
    EXPECT_EQ(drags.last()->pixmap().toImage(), r.Image1->Picture().toImage());
    EXPECT_EQ(r.Label5->ForeColor(), 0x00FFFF);
    EXPECT_EQ(r.Label5->Caption(), QStringLiteral("你可以先选中的文件，再点击鼠标右键拖放到点歌单。"));
}
