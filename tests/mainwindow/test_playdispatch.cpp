// The play routine without sound: the status of each entry that cannot be
// played, continuous play through them, the end of the list and the door of
// its drive, encoded addresses, pages resolved into links (also while the
// list or the playback changes during the fetch), and pages that lead back
// to themselves.
#include "tests/mainwindow/playroad_fixture.h"
#include "tests/support/httpserver.h"
#include "tests/support/userinput.h"

#include "core/harvest.h"
#include "platform/drives.h"
#include "platform/progfolder.h"
#include "tools/inet.h"

#include <QElapsedTimer>
#include <QLocalServer>

using namespace platform;
using core::PS;

namespace {

// Every character two lower, behind the prefix, one character more at the end.
QString encoded(const QString& address)
{
    QString e = QStringLiteral("odj://hya:");
    for (const QChar c : address) e += QChar(c.unicode() - 2);
    return e + u'#';
}

// A page holding the given links.
QByteArray pageOf(const QStringList& links)
{
    QByteArray page = "<html><body>\r\n";
    for (const QString& l : links) page += "<a href=\"" + l.toUtf8() + "\">x</a>\r\n";
    return page + "</body></html>\r\n";
}

} // namespace

using PlayDispatch = PlayRoadTest;

TEST_F(PlayDispatch, EntriesThatCannotBePlayedSayWhy)
{
    // An empty list.
    fill({});
    playFrom(0);
    EXPECT_EQ(r.Label5->Caption(), QStringLiteral("文件名为空，请重新加载点歌单！"));
    EXPECT_EQ(PS().CurrentIndex, 0);

    const QString missing = tree + QStringLiteral("/gone/lost.wav");
    fill({missing, QStringLiteral("   "), QStringLiteral("file://") + tree + QStringLiteral("/gone/url.wav"),
          QStringLiteral("ftp://h.example/page.htm"), QStringLiteral(" ") + encoded("ftp://h.example/enc.htm")});
    struct Case {
        int from;
        int index;  // CurrentIndex afterwards
        QString status;
        QString path;  // CurrentPath afterwards
    };
    const Case cases[] = {
        {0, 1, missingText("lost.wav"), missing},  // index 0 takes entry 1
        {-3, 1, missingText("lost.wav"), missing},  // below 0 counts as 0
        {2, 2, QStringLiteral("文件名为空，请重新加载点歌单！"), QString()},
        {3, 3, missingText("url.wav"), QStringLiteral("file://") + tree + QStringLiteral("/gone/url.wav")},
        {4, 4, QStringLiteral("文件格式不符，无法播放！"), QStringLiteral("ftp://h.example/page.htm")},
        {5, 5, QStringLiteral("文件格式不符，无法播放！"), QStringLiteral("ftp://h.example/enc.htm")},
        {6, 5, QStringLiteral("所有文件播放完毕！"), QStringLiteral("ftp://h.example/enc.htm")},
        {9, 5, QStringLiteral("所有文件播放完毕！"), QStringLiteral("ftp://h.example/enc.htm")},
    };
    for (const Case& c : cases) {
        playFrom(c.from);
        EXPECT_EQ(r.Label5->Caption(), c.status) << c.from;
        EXPECT_EQ(PS().CurrentIndex, c.index) << c.from;
        EXPECT_EQ(PS().CurrentPath, c.path) << c.from;
    }
    // Nothing was handed to a player.
    EXPECT_FALSE(FormLoaded<CForm_MMPlayer>());
    EXPECT_FALSE(FormLoaded<CRealVideo>());
    EXPECT_FALSE(FormLoaded<CForm_CD>());
}

TEST_F(PlayDispatch, ContinuousPlayGoesThroughMissingFilesToTheEnd)
{
    fill({tree + "/a.wav", tree + "/b.mp3", "file://" + tree + "/c.avi"});
    continuousOn();
    playFrom(1);
    EXPECT_EQ(seen, (QStringList{missingText("a.wav"), missingText("b.mp3"), missingText("c.avi"),
                                 QStringLiteral("所有文件播放完毕！")}));
    EXPECT_EQ(PS().CurrentIndex, 3);
    EXPECT_TRUE(PS().ContinuousPlay);
    // The last item was on a hard disk: the drive chooser is loaded, finds no drive and stays hidden.
    ASSERT_TRUE(FormLoaded<CfrmMultCDdrives>());
    EXPECT_FALSE(frmMultCDdrives().isVisible());
    EXPECT_TRUE(frmMultCDdrives().SelectedDriveLetter.isEmpty());
}

// A page or list file that is there but cannot be read is a play error (an
// open socket stands for such a file: it cannot be opened, also not by root).
TEST_F(PlayDispatch, AnUnreadablePageOrListFileIsAPlayError)
{
    QLocalServer page, list;
    ASSERT_TRUE(page.listen(tree + "/page.htm"));
    ASSERT_TRUE(list.listen(tree + "/list.m3u"));
    fill({tree + "/page.htm", tree + "/list.m3u", tree + "/c.wav"});
    continuousOn();
    playFrom(1);
    EXPECT_EQ(seen, (QStringList{QStringLiteral("播放出错! 请更新点歌单！可能page.htm不存在！"),
                                 QStringLiteral("播放出错! 请更新点歌单！可能list.m3u不存在！"), missingText("c.wav"),
                                 QStringLiteral("所有文件播放完毕！")}));
    EXPECT_FALSE(FormLoaded<CForm_MMPlayer>());
    EXPECT_FALSE(FormLoaded<CRealVideo>());
}

TEST_F(PlayDispatch, AnEntryNoPlayerTakesEndsContinuousPlay)
{
    fill({tree + "/a.wav", "ftp://h.example/page.htm", tree + "/c.wav"});
    PS().CurrentPlayerKind = core::PK_WMA;
    continuousOn();
    playFrom(1);
    EXPECT_EQ(seen, (QStringList{missingText("a.wav"), QStringLiteral("文件格式不符，无法播放！")}));
    EXPECT_EQ(PS().CurrentIndex, 2);
    // The commands keep addressing the player of the last item handed over.
    EXPECT_EQ(PS().CurrentPlayerKind, core::PK_WMA);
}

TEST_F(PlayDispatch, EndOfTheListOpensTheDoorOfTheLastItemsDrive)
{
    testenv::WriteFile(DrivesConfigPath(), QByteArray("[Drives]\r\nD=/nowhere/d.cue\r\nE=/nowhere/e.cue\r\n"));
    fill({QStringLiteral("e:\\Track01.cda")});
    PS().CurrentPath = QStringLiteral("e:\\Track01.cda");
    PS().CurrentIsRemote = false;
    playFrom(2);
    EXPECT_EQ(r.Label5->Caption(), QStringLiteral("所有文件播放完毕！"));
    EXPECT_EQ(PS().CurrentIndex, 1);
    ASSERT_TRUE(FormLoaded<CfrmMultCDdrives>());
    CfrmMultCDdrives& c = frmMultCDdrives();
    EXPECT_EQ(c.List1->Items(), (QStringList{"D", "E"}));
    EXPECT_EQ(c.SelectedDriveLetter, QStringLiteral("E"));
    EXPECT_EQ(c.cmdOpen->Caption(), QStringLiteral("打开光驱 E"));
    EXPECT_TRUE(c.isVisible());
    unloadPlayers();

    // A file:// address names its drive the same way.
    PS().CurrentPath = QStringLiteral("file:///D:/video/x.dat");
    playFrom(2);
    EXPECT_EQ(frmMultCDdrives().SelectedDriveLetter, QStringLiteral("D"));
    unloadPlayers();

    // Not when the last item came from the network, nor with the option off.
    PS().CurrentIsRemote = true;
    playFrom(2);
    EXPECT_FALSE(FormLoaded<CfrmMultCDdrives>());
    PS().CurrentIsRemote = false;
    SaveProgramSetting(QStringLiteral("选项设置"), QStringLiteral("check9"), QStringLiteral("0"));
    playFrom(2);
    EXPECT_FALSE(FormLoaded<CfrmMultCDdrives>());
}

TEST_F(PlayDispatch, ACdTrackGoesToTheCdWindowAlone)
{
    const QString track = testenv::WriteFile(tree + QStringLiteral("/Track01.cda"), "cda");
    fill({track});
    // The other two player windows go.
    RealVideo();
    Form_MMPlayer();
    playFrom(1);
    EXPECT_EQ(r.Label5->Caption(), QStringLiteral("CD正在播放第：1 首/总共1首"));
    EXPECT_EQ(r.Label_SongNum->Caption(), QStringLiteral("1"));
    EXPECT_EQ(PS().CurrentPlayerKind, core::PK_CD);
    ASSERT_TRUE(FormLoaded<CForm_CD>());
    EXPECT_TRUE(Form_CD().Timer1->Enabled());
    EXPECT_FALSE(FormLoaded<CRealVideo>());
    EXPECT_FALSE(FormLoaded<CForm_MMPlayer>());
}

TEST_F(PlayDispatch, TheNumberOfAnItemFarDownALongListReadsWhole)
{
    QStringList list(12344, QStringLiteral("/m/song.mp3"));
    list << testenv::WriteFile(tree + QStringLiteral("/Track01.cda"), "cda");
    fill(list);
    playFrom(12345);
    const VbLabel* number = r.Label_SongNum;
    ASSERT_EQ(number->Caption(), QStringLiteral("12345"));
    EXPECT_LE(number->fontMetrics().horizontalAdvance(number->Caption()), number->contentsRect().width());
    EXPECT_TRUE(number->font().bold());
}

TEST_F(PlayDispatch, EveryItemStartsWithSegmentRepeatOff)
{
    fill({tree + "/a.wav"});
    PS().CurrentPath = QStringLiteral("/previous.wav");
    testenv::Choose(r.Menu_BeginReListen);
    ASSERT_EQ(r.Menu_BeginReListen->Caption(), QStringLiteral("关闭『选听复听』"));
    PS().SegmentRepeatOn = true;
    r.Timer5->setEnabled(true);
    playFrom(1);
    EXPECT_EQ(r.Menu_BeginReListen->Caption(), QStringLiteral("开启『选听复听』"));
    EXPECT_FALSE(PS().SegmentRepeatOn);
    EXPECT_FALSE(r.Timer5->Enabled());
    EXPECT_FALSE(r.Menu_BeginPoint->Enabled());
}

class PlayDispatchPages : public PlayRoadTest {
protected:
    testhttp::Server server;
    QString url(const QString& path) const { return server.url(path); }
    int requestsFor(const QString& path) const
    {
        int n = 0;
        for (const testhttp::Request& q : server.requests()) n += q.path == path;
        return n;
    }
};

TEST_F(PlayDispatchPages, APageIsReplacedByItsLinksAndTheListPlaysFromTheTop)
{
    // Links that no player takes either, so the list stops at its first entry.
    const QStringList links = {url("/t1.cda"), url("/t2.cda"), url("/t3.cda")};
    server.route("/page.htm", testhttp::Response::Fixed(pageOf(links)));
    fill({tree + "/a.wav", url("/page.htm"), tree + "/c.wav"});
    playFrom(2);
    EXPECT_EQ(r.List1->Items(), (QStringList{links[2], links[1], links[0], tree + "/a.wav", tree + "/c.wav"}));
    EXPECT_EQ(PS().ItemCount, 5);
    EXPECT_EQ(PS().PlayListArray.mid(1, 5), r.List1->Items());
    // Played from the top, in continuous mode.
    EXPECT_TRUE(PS().ContinuousPlay);
    EXPECT_TRUE(r.Menu_连续播放->Checked());
    EXPECT_EQ(PS().CurrentIndex, 1);
    EXPECT_EQ(PS().CurrentPath, links[2]);
    // The link is no page the server has: its fetch says so.
    EXPECT_EQ(r.Label5->Caption(), QStringLiteral("文件可能不存在！"));
    // The list was saved with the links.
    EXPECT_EQ(fileLines(7), r.List1->Items());
}

TEST_F(PlayDispatchPages, AListChangedDuringTheFetchKeepsItsEntries)
{
    const QStringList links = {url("/t1.cda"), url("/t2.cda")};
    testhttp::Response slow = testhttp::Response::Fixed(pageOf(links));
    slow.headerDelayMs = 400;
    server.route("/page.htm", slow);
    fill({url("/page.htm"), tree + "/b.wav"});
    // An entry arrives at the top while the page is on its way.
    QObject context;
    testenv::When([this] { return requestsFor("/page.htm") > 0; }, &context, [this] {
        r.List1->AddItem(tree + "/new.wav", 0);
        core::RebuildPlayListArray();
    });
    playFrom(1);
    EXPECT_EQ(r.List1->Items(), (QStringList{links[1], links[0], tree + "/new.wav", url("/page.htm"), tree + "/b.wav"}));
    EXPECT_EQ(PS().CurrentPath, links[1]);
}

TEST_F(PlayDispatchPages, ANewerPlayRequestOvertakesAFetchingOne)
{
    testhttp::Response slow = testhttp::Response::Fixed(pageOf({url("/t1.cda"), url("/t2.cda")}));
    slow.headerDelayMs = 400;
    server.route("/page.htm", slow);
    fill({url("/page.htm"), tree + "/b.wav"});
    QObject context;
    testenv::When([this] { return requestsFor("/page.htm") > 0; }, &context, [] {
        PS().CurrentIndex = 2;
        core::PlayCurrentItem();
    });
    playFrom(1);
    // The newer request had its way; the older one did not touch the list afterwards.
    EXPECT_EQ(r.List1->Items(), (QStringList{url("/page.htm"), tree + "/b.wav"}));
    EXPECT_EQ(r.Label5->Caption(), missingText("b.wav"));
    EXPECT_EQ(PS().CurrentIndex, 2);
    EXPECT_EQ(requestsFor("/t1.cda"), 0);
}

TEST_F(PlayDispatchPages, StoppingDuringTheFetchStartsNothing)
{
    testhttp::Response slow = testhttp::Response::Fixed(pageOf({url("/t1.cda"), url("/t2.cda")}));
    slow.headerDelayMs = 400;
    server.route("/page.htm", slow);
    fill({url("/page.htm")});
    continuousOn();
    QObject context;
    testenv::When([this] { return requestsFor("/page.htm") > 0; }, &context, [this] { testenv::Choose(r.Menu5_StopContinuPlay); });
    playFrom(1);
    EXPECT_EQ(r.List1->Items(), QStringList{url("/page.htm")});
    EXPECT_FALSE(PS().ContinuousPlay);
    EXPECT_EQ(PS().CurrentPlayState, core::PS_STOPPED);
}

TEST_F(PlayDispatchPages, APageThatLeadsBackToItselfIsPlayedAsItIs)
{
    // Addresses that no player takes, so what is played as it is shows in the status.
    // One link: itself.
    server.route("/loop.cda", testhttp::Response::Fixed(pageOf({url("/loop.cda")})));
    // Two that point at each other.
    server.route("/a.cda", testhttp::Response::Fixed(pageOf({url("/b.cda")})));
    server.route("/b.cda", testhttp::Response::Fixed(pageOf({url("/a.cda")})));
    // A long chain of single links.
    for (int i = 1; i <= 9; ++i)
        server.route(QStringLiteral("/c%1.cda").arg(i),
                     testhttp::Response::Fixed(pageOf({url(QStringLiteral("/c%1.cda").arg(i + 1))})));
    fill({url("/loop.cda"), url("/a.cda"), url("/c1.cda")});

    struct Case {
        int index;
        QString played;
    };
    const Case cases[] = {{1, url("/loop.cda")}, {2, url("/b.cda")}, {3, url("/c6.cda")}};
    for (const Case& c : cases) {
        playFrom(c.index);
        EXPECT_EQ(r.Label5->Caption(), QStringLiteral("文件格式不符，无法播放！")) << c.index;
        EXPECT_EQ(PS().CurrentPath, c.played) << c.index;
    }
    EXPECT_EQ(requestsFor("/loop.cda"), 1);
    EXPECT_EQ(requestsFor("/a.cda"), 1);
    EXPECT_EQ(requestsFor("/b.cda"), 1);
    for (int i = 1; i <= 6; ++i) EXPECT_EQ(requestsFor(QStringLiteral("/c%1.cda").arg(i)), 1) << i;
    EXPECT_EQ(requestsFor("/c7.cda"), 0);
}

// A web page that cannot be fetched says why in the status line, in the
// transfer's own words, and leaves no download file in the program folder.
TEST_F(PlayDispatchPages, AWebItemThatCannotBeFetchedSaysWhyAndLeavesNoFile)
{
    testhttp::Response loop = testhttp::Response::Status(302);
    loop.headers << qMakePair(QByteArray("Location"), QByteArray("/loop.htm"));
    testhttp::Response cut = testhttp::Response::Fixed(testhttp::Pattern(5000));
    cut.sendBytes = 1000;
    testhttp::Response trickle = testhttp::Response::Generated(100000);
    trickle.dripBytes = 1;
    trickle.dripMs = 50;
    server.route("/loop.htm", loop);
    server.route("/big.htm", testhttp::Response::Generated(200001));
    server.route("/bigchunks.htm", testhttp::Response::Generated(200001, testhttp::Response::Framing::Chunked));
    server.route("/cut.htm", cut);
    server.route("/trickle.htm", trickle);
    server.route("/empty.htm", testhttp::Response::Fixed("<html>no links</html>"));
    // The whole fetch may take as long as the wait for the answer.
    TestFileNumber().Inet1->RequestWaitMs = 1500;

    struct Case {
        const char* path;
        const char* status;
    } cases[] = {
        {"/missing.htm", "文件可能不存在！"},
        {"/loop.htm", "文件可能不存在！"},
        {"/big.htm", "文件太大！"},
        {"/bigchunks.htm", "文件太大！"},
        {"/cut.htm", "下载出错！"},
        {"/trickle.htm", "下载中断！"},
        {"/empty.htm", "文件格式不符，无法播放！"},  // fetched, but nothing in it plays
    };
    for (const Case& c : cases) {
        fill({url(c.path)});
        QElapsedTimer t;
        t.start();
        playFrom(1);
        EXPECT_LT(t.elapsed(), 5000) << c.path;
        EXPECT_EQ(r.Label5->Caption(), QString::fromUtf8(c.status)) << c.path;
        EXPECT_EQ(QDir(ProgramFolder()).entryList({"Down_*"}, QDir::Files), QStringList()) << c.path;
    }
    TestFileNumber().Inet1->RequestWaitMs = tools::DefaultRequestWaitMs;
}
