#include "tests/support/testenv.h"
#include "tests/support/userinput.h"

#include "core/favourites.h"
#include "core/playbackstate.h"
#include "core/playroad.h"
#include "mainwindow/favouritesnodes.h"
#include "mainwindow/real.h"
#include "platform/progfolder.h"
#include "platform/textcodec.h"
#include "platform/wholefile.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <gtest/gtest.h>

using namespace core;
using namespace platform;

class ListFilesTest : public ::testing::Test {
protected:
    CReal& r = real();
    void SetUp() override
    {
        testenv::FreshHome();
        ResetPlaybackState();
        r.List1->Clear();
        r.List3->Clear();
        r.TreeView1->ClearNodes();
        ASSERT_EQ(AddFavouritesNode(QStringLiteral("我的收藏")), 0);
        const char* lists[] = {"最爱", "较好", "MP3", "MIDI", "RM", "临时"};
        int n = 2;
        for (const char* c : lists) ASSERT_EQ(SetListMenuCaptions(QString::fromUtf8(c), QStringLiteral("我的收藏"), n++), 0);
        select(7);
        r.Label5->ReleaseCaption();
    }
    void select(int n) { r.TreeView1->SelectNode(r.TreeView1->Node(n)); }
    void setList(const QStringList& entries)
    {
        r.List1->Clear();
        r.List1->AddItems(entries);
    }
    static QByteArray file(int n) { return testenv::ReadFile(CReal::ListFilePath(n)); }
};

TEST_F(ListFilesTest, RebuildMirrorsTheListAndClampsTheIndex)
{
    RebuildPlayListArray();
    EXPECT_EQ(PS().PlayListArray, (QStringList{"", ""}));
    EXPECT_EQ(PS().ItemCount, 0);
    EXPECT_EQ(PS().CurrentIndex, 0);
    EXPECT_EQ(r.Label5->Caption(), QStringLiteral("请加载点歌单!"));

    setList({" /a/x.mp3 ", "http://h/y.rm", "C:\\z.wav"});
    PS().CurrentIndex = 7;
    RebuildPlayListArray();
    EXPECT_EQ(PS().ItemCount, 3);
    EXPECT_EQ(PS().CurrentIndex, 1);  // not the new last entry
    EXPECT_EQ(PS().PlayListArray, (QStringList{"", " /a/x.mp3 ", "http://h/y.rm", "C:\\z.wav", ""}));  // untrimmed
    EXPECT_EQ(r.Label5->Caption(), QStringLiteral("多媒体文件列表已被更新！"));
    EXPECT_EQ(r.List3->Items(), (QStringList{"x.mp3 ", "y.rm", "z.wav"}));
    EXPECT_EQ(file(7), QByteArray(" /a/x.mp3 \r\nhttp://h/y.rm\r\nC:\\z.wav\r\n"));  // saved first
}

TEST_F(ListFilesTest, EmptyListIsOneEmptyLineAndLoadsBackEmpty)
{
    ASSERT_TRUE(r.SaveListTo(3));
    EXPECT_EQ(file(3), QByteArray("\r\n"));
    EXPECT_EQ(r.Label5->Caption(), QStringLiteral("已保存至『较好』"));
    setList({"x"});
    r.OpenTreeViewFile(3);
    EXPECT_EQ(r.List1->ListCount(), 0);
    EXPECT_EQ(r.Label5->Caption(), QStringLiteral("『较好』已加载。"));
}

TEST_F(ListFilesTest, LoadSkipsBlankLinesAndKeepsBlanksAroundText)
{
    testenv::WriteFile(CReal::ListFilePath(4), "   \r\n  /m/a.mp3 \r\n\r\n/m/b.mp3\n");
    select(4);
    r.OpenTreeViewFile(4);
    EXPECT_EQ(r.List1->Items(), (QStringList{"  /m/a.mp3 ", "/m/b.mp3"}));
    EXPECT_EQ(PS().ItemCount, 2);
    // The list just read is what the file holds: it is not written back.
    EXPECT_EQ(file(4), QByteArray("   \r\n  /m/a.mp3 \r\n\r\n/m/b.mp3\n"));

    r.OpenTreeViewFile(5);  // missing file
    EXPECT_EQ(r.Label5->Caption(), QStringLiteral("空文件"));
    EXPECT_EQ(r.List1->ListCount(), 0);
    r.OpenTreeViewFile(8);
    EXPECT_EQ(r.Label5->Caption(), QStringLiteral("无法加载"));
    EXPECT_FALSE(r.SaveListTo(1));
    EXPECT_EQ(r.Label5->Caption(), QStringLiteral("无法保存"));
}

TEST_F(ListFilesTest, AppendsCreateEveryListAndKeepDuplicates)
{
    r.SaveOneFileTo(2, "/m/a.mp3");
    EXPECT_EQ(r.Label5->Caption(), QStringLiteral("文件已放入『最爱』！"));
    for (int n = 2; n <= 7; ++n) EXPECT_TRUE(QFile::exists(CReal::ListFilePath(n))) << n;
    EXPECT_EQ(file(3), QByteArray("\r\n"));
    r.SaveOneFileTo(2, "/m/a.mp3");
    EXPECT_EQ(file(2), QByteArray("\r\n/m/a.mp3\r\n/m/a.mp3\r\n"));

    setList({"s1", "s2", "s3"});
    r.List1->setSelected(0, true);
    r.List1->setSelected(2, true);
    r.SaveSelectListFileTo(6);
    EXPECT_EQ(file(6), QByteArray("\r\ns1\r\ns3\r\n"));
    EXPECT_EQ(r.Label5->Caption(), QStringLiteral("已放入『RM』！"));
    r.SaveSelectListFileTo(9);
    EXPECT_EQ(r.Label5->Caption(), QStringLiteral("无法保存,选择合适的收藏夹"));

    select(2);
    r.OpenTreeViewFile(2);
    EXPECT_EQ(r.List1->Items(), (QStringList{"/m/a.mp3", "/m/a.mp3"}));
}

TEST_F(ListFilesTest, RootSelectedStoresNothingAndRenamedCaptionsShow)
{
    r.SaveListTo(7);
    const QByteArray before = file(7);
    select(1);
    setList({"/new.mp3"});
    RebuildPlayListArray();
    EXPECT_EQ(file(7), before);

    r.TreeView1->setNodeText(r.TreeView1->Node(6), QStringLiteral("影片"));
    ASSERT_TRUE(r.SaveListTo(6));
    EXPECT_EQ(r.Label5->Caption(), QStringLiteral("已保存至『影片』"));
    EXPECT_TRUE(QFile::exists(ProgramFolder() + "/DocmovieList.dat"));
}

TEST_F(ListFilesTest, MenuLoadSelectsItsNodeSoTheSaveGoesBackToIt)
{
    testenv::WriteFile(CReal::ListFilePath(2), "/fav/one.mp3\r\n");
    testenv::WriteFile(CReal::ListFilePath(7), "/tmp/keep.mp3\r\n");
    select(7);
    testenv::Choose(r.Menu_Load1);
    EXPECT_EQ(r.TreeView1->IndexOf(r.TreeView1->SelectedNode()), 2);
    EXPECT_EQ(r.List1->Items(), QStringList{"/fav/one.mp3"});
    EXPECT_EQ(file(7), QByteArray("/tmp/keep.mp3\r\n"));  // list 7 untouched
}

// 编辑点歌单 › 保存点歌单到当前收藏 writes the whole play list into the list
// of the selected node, whatever became of that file since it was read.
TEST_F(ListFilesTest, TheSaveMenuItemWritesThePlayListIntoTheSelectedNodesList)
{
    const QByteArray shown = "/m/a.mp3\r\n/m/b.mp3\r\n";
    const QByteArray other = "/other/c.mp3\r\n";
    const struct {
        const char* name;
        int node;                 // selected when the item is chosen (0: none)
        const char* meanwhile;    // what happened to list 3's file after it was loaded
        QByteArray list3After;    // "-" : no file
        QByteArray list5After;
        const char* caption;      // "" : the status line is left as it was
    } cases[] = {
        {"the file was removed", 3, "remove", shown, "-", "已保存至『较好』"},
        {"another program rewrote the file", 3, "rewrite", shown, "-", "已保存至『较好』"},
        {"another list node is selected", 5, "rewrite", other, shown, "已保存至『MIDI』"},
        {"the root stores nothing", 1, "remove", "-", "-", ""},
        {"no node is selected", 0, "remove", "-", "-", "请选择文件夹，再保存！"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(CReal::ListFilePath(5));
        testenv::WriteFile(CReal::ListFilePath(3), shown);
        testenv::Choose(r.Menu_Load2);
        ASSERT_EQ(r.List1->Items(), (QStringList{"/m/a.mp3", "/m/b.mp3"}));
        if (QByteArray(c.meanwhile) == "remove") QFile::remove(CReal::ListFilePath(3));
        else testenv::WriteFile(CReal::ListFilePath(3), other);
        r.TreeView1->SelectNode(c.node ? r.TreeView1->Node(c.node) : nullptr);
        r.Label5->setCaption(QStringLiteral("标记"));

        testenv::Choose(r.Menu_SaveList);

        const auto fileOr = [](int n) { return QFile::exists(CReal::ListFilePath(n)) ? file(n) : QByteArray("-"); };
        EXPECT_EQ(fileOr(3), c.list3After);
        EXPECT_EQ(fileOr(5), c.list5After);
        EXPECT_EQ(r.Label5->Caption(), *c.caption ? QString::fromUtf8(c.caption) : QStringLiteral("标记"));
        EXPECT_EQ(r.List1->Items(), (QStringList{"/m/a.mp3", "/m/b.mp3"}));  // the play list itself stays
    }
}

TEST_F(ListFilesTest, FailedAutomaticSaveKeepsTheOldFileAndSaysSo)
{
    setList({"/a.mp3"});
    ASSERT_TRUE(r.SaveListTo(7));
    // Make the list file impossible to replace: a folder takes its place in the way.
    const QString path = CReal::ListFilePath(7);
    QFile::remove(path);
    QDir().mkpath(path);
    setList({"/b.mp3"});
    RebuildPlayListArray();
    // The program's own word, then the file and the reason; it stays until the user acts.
    const QString failure = r.Label5->Caption();
    const QString word = QStringLiteral("请选择文件夹，再保存！");
    EXPECT_TRUE(failure.startsWith(word + QStringLiteral("无法保存“") + path + QStringLiteral("”："))) << failure.toStdString();
    EXPECT_GT(failure.size(), word.size() + path.size() + 6);
    EXPECT_EQ(PS().ItemCount, 1);  // the play list itself is still rebuilt
    r.Label5->setCaption(QStringLiteral("多媒体文件列表已被更新！"));
    EXPECT_EQ(r.Label5->Caption(), failure);
    QTest::mouseClick(r.List1->viewport(), Qt::LeftButton);
    r.Label5->setCaption(QStringLiteral("下一条"));
    EXPECT_EQ(r.Label5->Caption(), QStringLiteral("下一条"));
}

// What a list save writes, the next start must read: the readers take a
// file whole up to platform::WholeFileLimit (64 MB). A list near that size
// with an entry added is saved while its file stays within the cap; a save
// that would pass it is refused, said on the status line, and the file is
// kept as it was, read again as before.
TEST_F(ListFilesTest, AListSaveThatWouldPassTheReadCapIsRefusedAndTheFileKept)
{
    // 1024 lines of 64 KiB each (CR LF included), 100 bytes short of the cap.
    QByteArray near;
    near.reserve(platform::WholeFileLimit);
    const QByteArray line = "/m/" + QByteArray(65536 - 2 - 3, 'a') + "\r\n";
    for (int i = 0; i < 1023; ++i) near += line;
    near += "/m/" + QByteArray(65536 - 100 - 2 - 3, 'b') + "\r\n";
    ASSERT_EQ(near.size(), platform::WholeFileLimit - 100);
    const struct {
        const char* name;
        qsizetype added;  // bytes of the added entry, CR LF not counted
        bool saved;
    } cases[] = {
        {"the save is the cap exactly", 98, true},
        {"the save would pass the cap by a byte", 99, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testenv::WriteFile(CReal::ListFilePath(3), near);
        testenv::Choose(r.Menu_Load2);
        ASSERT_EQ(r.List1->ListCount(), 1024);
        const QString added = QStringLiteral("/n/") + QString(c.added - 3, u'c');
        r.List1->AddItem(added);
        testenv::Choose(r.Menu_SaveList);

        const QString caption = r.Label5->Caption();
        if (c.saved) {
            EXPECT_EQ(caption, QStringLiteral("已保存至『较好』"));
            EXPECT_EQ(QFileInfo(CReal::ListFilePath(3)).size(), platform::WholeFileLimit);
        } else {
            const QString failure = QStringLiteral("请选择文件夹，再保存！无法保存“") + CReal::ListFilePath(3) + QStringLiteral("”：");
            EXPECT_TRUE(caption.startsWith(failure) && caption.contains(QStringLiteral("64 MB"))) << caption.toStdString();
            EXPECT_TRUE(file(3) == near) << "the list file changed";
        }
        // The next load reads whatever the save left.
        r.Label5->ReleaseCaption();
        testenv::Choose(r.Menu_Load2);
        EXPECT_EQ(r.List1->ListCount(), c.saved ? 1025 : 1024);
        EXPECT_EQ(r.List1->List(1024), c.saved ? added : QString());
    }
}

// A list gathered from several places: one line in GBK among UTF-8 lines.
// Loaded, changed and saved twice, it keeps every entry's characters.
TEST_F(ListFilesTest, AMixedEncodingListKeepsEveryEntrysCharacters)
{
    QStringList want = {QStringLiteral("/媒体/歌曲一.mp3"), QStringLiteral("/旧盘/老歌.mp3"),
                        QStringLiteral("/媒体/歌曲二.mp3")};
    QByteArray bytes = "\xEF\xBB\xBF" + want[0].toUtf8() + "\r\n" + EncodeGbk(want[1]) + "\r\n" + want[2].toUtf8() + "\n";
    testenv::WriteFile(CReal::ListFilePath(7), bytes);
    for (int round = 1; round <= 2; ++round) {
        testenv::Choose(r.Menu_LoadSelfD);
        EXPECT_EQ(r.List1->Items(), want) << round;
        want << QStringLiteral("/新歌/第%1首.mp3").arg(round);
        r.List1->AddItem(want.last());
        RebuildPlayListArray();
        EXPECT_EQ(file(7), (want.join("\r\n") + "\r\n").toUtf8()) << round;
    }
}
