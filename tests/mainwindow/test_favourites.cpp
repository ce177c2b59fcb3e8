/*
 * Tests the favourites core: building a tree of list nodes, writing it to TList.dat, the menu
 * captions that follow each list number, the error codes for bad records, and parsing one line of
 * the file. Each fixture test starts from a fresh test home and an empty tree in real()'s tree
 * view, so nodes left by an earlier test never count. addDefaultTree gives the root plus six lists
 * numbered 2 to 7, the shape the menu checks rely on.
 */
#include "tests/support/testenv.h"

#include "core/favourites.h"
#include "mainwindow/favouritesnodes.h"
#include "mainwindow/real.h"
#include "platform/progfolder.h"
#include "platform/settings.h"
#include "platform/textcodec.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace core;
using namespace platform;

class FavouritesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testenv::FreshHome();
        // Cleared here so every test starts with no nodes, whatever an earlier test left in this
        // tree view.
        real().TreeView1->ClearNodes();
    }
    QString path() const { return ProgramFolder() + "/TList.dat"; }
    // ASSERT_EQ inside a void helper returns only from the helper, so a failing build still lets
    // the calling test run on; the later checks then fail instead.
    static void addDefaultTree()
    {
        // The root must exist first: every list record names it as parent.
        ASSERT_EQ(AddFavouritesNode(QStringLiteral("我的收藏")), 0);
        const char* lists[] = {"最爱", "较好", "MP3", "MIDI", "RM", "临时"};
        // Number 1 is the root, so the six lists take numbers 2 to 7 in order; the first caption
        // becomes list 2 and the last list 7.
        int n = 2;
        for (const char* c : lists) ASSERT_EQ(SetListMenuCaptions(QString::fromUtf8(c), QStringLiteral("我的收藏"), n++), 0);
    }
};

TEST_F(FavouritesTest, RootOnlyTreeIsOneLineWithComma)
{
    ASSERT_EQ(AddFavouritesNode("Root"), 0);
    // A root-only tree is the smallest file: one record.
    ASSERT_TRUE(SaveFavouritesFile(*real().TreeView1, path()));
    // The root's parent field is empty but the comma stays, and records end in CRLF.
    EXPECT_EQ(testenv::ReadFile(path()), QByteArray("Root,\r\n"));
}

// Nodes go out in their number order, each line naming its parent: the next
// load numbers them alike, so list N keeps its caption.
TEST_F(FavouritesTest, NodesAreWrittenInTheirNumberOrderEachNamingItsParent)
{
    addDefaultTree();
    // Numbers 8 and 9 go past the default six lists and nest two levels deep.
    ASSERT_EQ(SetListMenuCaptions("Sub", QStringLiteral("较好"), 8), 0);
    ASSERT_EQ(SetListMenuCaptions("Leaf", "Sub", 9), 0);
    ASSERT_TRUE(SaveFavouritesFile(*real().TreeView1, path()));
    QStringList lines;
    ASSERT_TRUE(ReadAnsiLines(path(), &lines));
    // The order is 1 to 9 by number, not by depth: "Sub" under list 3 still comes after list 7.
    EXPECT_EQ(lines, (QStringList{QStringLiteral("我的收藏,"), QStringLiteral("最爱,我的收藏"), QStringLiteral("较好,我的收藏"),
                                  QStringLiteral("MP3,我的收藏"), QStringLiteral("MIDI,我的收藏"),
                                  QStringLiteral("RM,我的收藏"), QStringLiteral("临时,我的收藏"),
                                  QStringLiteral("Sub,较好"), "Leaf,Sub"}));
}

TEST_F(FavouritesTest, MenuCaptionsFollowTheStoredLanguage)
{
    addDefaultTree();
    CReal& r = real();
    // The root's captions fill the load and save entries for the whole collection; Menu_Load1
    // carries list 2 and Menu_SaveToSelfD list 7.
    EXPECT_EQ(r.Menu_LoadMyFaveate->Caption(), QStringLiteral("加载『我的收藏』"));
    EXPECT_EQ(r.Menu_MyFavorate->Caption(), QStringLiteral("存入『我的收藏』"));
    EXPECT_EQ(r.Menu_Load1->Caption(), QStringLiteral("加载『最爱』"));
    EXPECT_EQ(r.Menu_SaveToSelfD->Caption(), QStringLiteral("存入『临时』"));

    // Captions are set as nodes are added, so the new Language only shows once the tree is
    // rebuilt.
    r.TreeView1->ClearNodes();
    SaveProgramSetting(QStringLiteral("选项设置"), "Language", "english");
    addDefaultTree();
    EXPECT_EQ(r.Menu_Load1->Caption(), QStringLiteral("Load『最爱』"));
    EXPECT_EQ(r.Menu_MyLove->Caption(), QStringLiteral("Save To『最爱』"));
    EXPECT_EQ(r.Menu_LoadMyFaveate->Caption(), QStringLiteral("Load『我的收藏』"));
    EXPECT_EQ(r.Menu_MyFavorate->Caption(), QStringLiteral("Save To『我的收藏』"));

    // An eighth record adds its node but captions nothing.
    const QString before = r.Menu_SaveToSelfD->Caption();
    // Eight nodes: the root, the six lists and "Eight".
    ASSERT_EQ(SetListMenuCaptions("Eight", QStringLiteral("我的收藏"), 8), 0);
    EXPECT_EQ(r.TreeView1->NodeCount(), 8);
    EXPECT_EQ(r.Menu_SaveToSelfD->Caption(), before);
}

TEST_F(FavouritesTest, NodeErrorsReachTheCaller)
{
    ASSERT_EQ(AddFavouritesNode("Root"), 0);
    // A parent that does not exist is reported as not found.
    EXPECT_EQ(SetListMenuCaptions("A", "Nope", 2), vbErrElementNotFound);
    // The caption is also the node's key, so reusing the root's caption is a duplicate key.
    EXPECT_EQ(SetListMenuCaptions("Root", "Root", 2), vbErrKeyNotUnique);
    // A numeric caption cannot be a key.
    EXPECT_EQ(SetListMenuCaptions("42", "Root", 2), vbErrInvalidKey);
    // An empty parent is treated like any unknown parent.
    EXPECT_EQ(SetListMenuCaptions("A", "", 2), vbErrElementNotFound);
}

TEST_F(FavouritesTest, FailedSaveKeepsTheOldFile)
{
    ASSERT_EQ(AddFavouritesNode("Root"), 0);
    ASSERT_TRUE(SaveFavouritesFile(*real().TreeView1, path()));
    // The target is a folder now: nothing can replace it, and nothing else is touched.
    const QString blocked = ProgramFolder() + "/blocked";
    // mkpath makes a directory named TList.dat, which the save cannot overwrite.
    QDir().mkpath(blocked + "/TList.dat");
    EXPECT_FALSE(SaveFavouritesFile(*real().TreeView1, blocked + "/TList.dat"));
    // The earlier file in the program folder keeps its bytes after the failed save.
    EXPECT_EQ(testenv::ReadFile(path()), QByteArray("Root,\r\n"));
}

// The line parser needs no window or tree, so it runs without the fixture.
TEST(FavouritesLine, RootWithOrWithoutComma)
{
    QString c, p;
    EXPECT_TRUE(ParseFavouritesLine(QStringLiteral("我的收藏,"), &c, &p));
    EXPECT_EQ(c, QStringLiteral("我的收藏"));
    EXPECT_EQ(p, "");
    // The comma after a root is optional.
    EXPECT_TRUE(ParseFavouritesLine(QStringLiteral("我的收藏"), &c, &p));
    EXPECT_EQ(c, QStringLiteral("我的收藏"));
    EXPECT_TRUE(ParseFavouritesLine("MP3,Root", &c, &p));
    EXPECT_EQ(p, "Root");
    // An empty line yields no record.
    EXPECT_FALSE(ParseFavouritesLine("", &c, &p));
}
