// The browser-link harvester against a headless Chromium on 127.0.0.1 with
// two pages served by a local HTTP server: the page list, the harvest of
// one page and of all pages, the links put on the play list, closing a page
// by its title, and the window with no browser at all. The scan rules that
// need no browser (Flash addresses, the page-list filter) are tables.
#include "tests/support/chromium.h"
#include "tests/support/httpserver.h"
#include "tests/support/testenv.h"

#include "core/playbackstate.h"
#include "core/playroad.h"
#include "core/settingkeys.h"
#include "mainwindow/real.h"
#include "platform/forms.h"
#include "platform/settings.h"
#include "platform/vbcontrols.h"
#include "platform/vbinputs.h"
#include "tools/devtools.h"
#include "tools/getalllink.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <gtest/gtest.h>

using namespace platform;
using testhttp::Response;

namespace {

// A port on 127.0.0.1 that nothing listens on.
quint16 closedPort()
{
    // Listening on port 0 lets the system pick an unused port. The QTcpServer closes when it goes
    // out of scope at the return, so the number returned names a port with no listener.
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

// Every kind of link the harvest knows, and some it must pass over.
const QByteArray kMusicPage = R"(<html><head><title>
   Media
   One </title></head><body>
<embed src="rtsp://real.example/show.swf">
<embed src="flash/intro.swf">
<p>Listen: http://cdn.example/text.mp3 now</p>
<a href="songs/one.mp3">relative</a>
<a href="http://other.example/page.html">a page</a>
<a href="mms://stream.example/live">live</a>
<a href="rtsp://real.example/clip.rm">clip</a>
<img src="pics/clip.avi">
<img src="clip2.avi">
<select><option value="media/opt.wma">opt</option><option value="  ">blank</option><option>text only.mp3</option></select>
<object codebase="video/obj.mpg"><param name="src" value="http://cdn.example/param.wmv"></object>
</body></html>)";

// This page has no title element, so the page list shows its address where a title would be. Its
// SONGS/ONE.MP3 resolves against the server root, not /music/, so it never matches page 1's
// songs/one.mp3. Both are kept when all pages are harvested.
const QByteArray kUntitledPage = R"(<html><body><a href="two.wma">two</a><a href="SONGS/ONE.MP3">again</a></body></html>)";

// Each test gets a fresh home, a debug port that nothing answers, and two pages on a local server.
// A browser starts only when a test calls startBrowser.
class HarvesterTest : public ::testing::Test {
protected:
    // This is the main window. Its List1 is the play list that the harvested links are added to.
    CReal& r = real();

    void SetUp() override
    {
        // Runs before anything is saved, so each test's settings start out empty.
        testenv::FreshHome();
        // Nothing at the configured port: the browser is found by its profile's file.
        core::kBrowserDebugPort.Save(QString::number(closedPort()));
        // Page 1 sits under /music/, so its relative links resolve against that folder.
        server.route("/music/page1.html", Response::Fixed(kMusicPage));
        server.route("/page2.html", Response::Fixed(kUntitledPage));
    }
    void TearDown() override
    {
        // The harvester window is unloaded and its deferred deletes are run, so the next test
        // builds a new window and the first listing happens again.
        if (CGetAllLink* f = FormIfLoaded<CGetAllLink>()) f->Unload();
        testenv::FlushDeletes();
        // The pointer is null when the test never started a browser.
        if (browser) browser->stop();
    }
    // Starts the browser in the usual profile folder with both pages open.
    void startBrowser()
    {
        // Callers check IsSkipped and HasFatalFailure after this helper returns, because a skip or
        // a failed ASSERT here returns only from the helper, not from the test.
        REQUIRE_AVAILABLE(!testbrowser::HeadlessChromium::Program().isEmpty(), "no chromium installed");
        // The browser uses the profile folder under XDG_CONFIG_HOME. With the configured port
        // closed, the window has to find the browser through that profile.
        browser = std::make_unique<testbrowser::HeadlessChromium>(qEnvironmentVariable("XDG_CONFIG_HOME")
                                                                  + QStringLiteral("/chromium"));
        // The test waits until both pages are open, so the window's first listing sees both of
        // them.
        ASSERT_TRUE(browser->start(page1()));
        ASSERT_FALSE(browser->openPage(page2()).isEmpty());
        ASSERT_TRUE(browser->waitForPages(2));
    }
    QString page1() const { return server.url("/music/page1.html"); }
    QString page2() const { return server.url("/page2.html"); }
    // The window, once its first listing is through.
    CGetAllLink& window()
    {
        CGetAllLink& w = GetAllLink();
        // EXPECT rather than ASSERT: on a timeout the window is still returned and the test
        // carries on to report its own mismatches.
        EXPECT_TRUE(testenv::WaitFor([&] { return w.List4->isEnabled(); }));
        return w;
    }
    // The browser does not list its pages in a fixed order, so the lists are compared after
    // sorting.
    QStringList sorted(QStringList l) const
    {
        l.sort();
        return l;
    }

    testhttp::Server server;
    std::unique_ptr<testbrowser::HeadlessChromium> browser;
};

} // namespace

// Each row reads "address || title". The multi-line, padded title of page 1 shows collapsed to
// "Media One". Listing alone harvests nothing, so List1 is empty and the count caption reads zero.
TEST_F(HarvesterTest, PagesAreListedWithTheirOwnTitles)
{
    startBrowser();
    if (IsSkipped() || HasFatalFailure()) return;
    CGetAllLink& w = window();
    EXPECT_EQ(sorted(w.List4->Items()),
              sorted({page1() + QStringLiteral(" || Media One"), page2() + QStringLiteral(" || ") + page2()}));
    EXPECT_EQ(w.List1->ListCount(), 0);
    EXPECT_EQ(w.Label6->Caption(), QStringLiteral("链接总数:0"));
}

// The expected list traces the harvest order: embed sources, then the protocol scans of the page
// text, then the param scans, then the elements in document order. flash/intro.swf, the .html link
// and the blank or text-only options are not taken.
TEST_F(HarvesterTest, AClickHarvestsThePageTextThenItsElements)
{
    startBrowser();
    if (IsSkipped() || HasFatalFailure()) return;
    CGetAllLink& w = window();
    const int row = w.List4->FindString(page1());
    ASSERT_GE(row, 0);
    w.List4->setListIndex(row);  // raises Click
    // Relative element links come back resolved against page 1's folder.
    const QString folder = server.url("/music/");
    EXPECT_EQ(w.List1->Items(), (QStringList{
                                    // EMBED: only an address that passes the media test
                                    "rtsp://real.example/show.swf",
                                    // the protocol scans of the text, then the <param> scans
                                    "http://cdn.example/text.mp3",
                                    "http://cdn.example/param.wmv",
                                    "rtsp://real.example/clip.rm",
                                    // the elements in document order
                                    folder + "songs/one.mp3",
                                    "mms://stream.example/live",
                                    "rtsp://real.example/clip.rm",
                                    "rtsp://real.example/clip.rm",
                                    folder + "pics/clip.avi",
                                    "media/opt.wma",
                                    "video/obj.mpg",
                                }));
    // The count caption equals the eleven entries above, repeats included.
    EXPECT_EQ(w.Label6->Caption(), QStringLiteral("链接总数:11"));
    // Entries come from multi-line text, yet none may hold a line break.
    for (const QString& link : w.List1->Items()) EXPECT_FALSE(link.contains(u'\n') || link.contains(u'\r'));
}

// This test needs its own single page, so it starts the browser itself instead of calling
// startBrowser.
TEST_F(HarvesterTest, HttpsLinksComeRightAfterHttpLinks)
{
    // Called in the test body, so a skip ends the test directly.
    REQUIRE_AVAILABLE(!testbrowser::HeadlessChromium::Program().isEmpty(), "no chromium installed");
    server.route("/page3.html", Response::Fixed("<html><body><p>https://cdn.example/a.mp3 and http://cdn.example/b.mp3 "
                                                "</p><a href=\"https://cdn.example/c.wma\">c</a></body></html>"));
    const QString page3 = server.url("/page3.html");
    browser = std::make_unique<testbrowser::HeadlessChromium>(qEnvironmentVariable("XDG_CONFIG_HOME")
                                                              + QStringLiteral("/chromium"));
    ASSERT_TRUE(browser->start(page3));
    ASSERT_TRUE(browser->waitForPages(1));
    CGetAllLink& w = window();
    const int row = w.List4->FindString(page3);
    ASSERT_GE(row, 0);
    w.List4->setListIndex(row);
    // c.wma appears twice. The https text scan finds it inside the href attribute text, and the A
    // element gives it again.
    EXPECT_EQ(w.List1->Items(), (QStringList{// the text scans: http, then https
                                             "http://cdn.example/b.mp3", "https://cdn.example/a.mp3",
                                             "https://cdn.example/c.wma",
                                             // the A element
                                             "https://cdn.example/c.wma"}));
}

TEST_F(HarvesterTest, HarvestAllListsAgainAndHarvestsBothPages)
{
    startBrowser();
    if (IsSkipped() || HasFatalFailure()) return;
    CGetAllLink& w = window();
    QStringList told;
    // Every caption change is recorded, so the test can check that the status line showed exactly
    // a start message and an end message, in that order.
    QObject::connect(w.Label7, &VbLabel::CaptionChanged, [&](const QString& c) { told << c; });
    w.Command1->click();
    EXPECT_EQ(w.List4->ListCount(), 2);
    const QStringList links = w.List1->Items();
    EXPECT_TRUE(links.contains(server.url("/two.wma")));
    EXPECT_TRUE(links.contains(server.url("/SONGS/ONE.MP3")));
    EXPECT_TRUE(links.contains(server.url("/music/songs/one.mp3")));
    EXPECT_EQ(links.size(), 13);
    EXPECT_EQ(w.Label6->Caption(), QStringLiteral("链接总数:13"));
    EXPECT_EQ(told, (QStringList{"正在搜索所有网页的多媒体链接...", "所有网页的多媒体链接全部获取完毕!"}));
    // Both controls must be enabled again once the harvest of all pages is through.
    EXPECT_TRUE(w.Command1->isEnabled());
    EXPECT_TRUE(w.List4->isEnabled());
}

TEST_F(HarvesterTest, ChosenLinksGoOnTopOfThePlayListOnce)
{
    // No browser is ever started in this test, so List4 stays empty and only List1 is filled by
    // hand.
    CGetAllLink& w = window();  // no browser: the window only collects
    r.List1->Clear();
    // The play list already holds one harvested address in capitals, plus a local path.
    r.List1->AddItems({"HTTP://CDN.EXAMPLE/TEXT.MP3", "/music/local.mp3"});
    core::RebuildPlayListArray();
    // The main window is moved above the screen, so Top at least 20 later shows that Command2
    // brought it back.
    r.Move(0, -r.Height());

    // Nothing harvested: both buttons do nothing.
    const QString told = w.Label7->Caption();
    // With List1 empty, neither Command3 nor Command2 changes the play list or the status caption.
    w.Command3->click();
    w.Command2->click();
    EXPECT_EQ(r.List1->ListCount(), 2);
    EXPECT_EQ(w.Label7->Caption(), told);

    w.List1->AddItems({"http://cdn.example/text.mp3", " mms://a.example/x ", "rtsp://b.example/y.rm",
                       "rtsp://b.example/y.rm", "http://c.example/z.wma"});
    // Nothing chosen: nothing added, but the list is rebuilt and the main window comes.
    w.Command2->click();
    EXPECT_EQ(r.List1->ListCount(), 2);
    EXPECT_EQ(w.Label7->Caption(), QStringLiteral("所有多媒体链接已经加入到点歌单！"));
    EXPECT_GE(r.Top(), 20);

    // Rows 0 to 3 are chosen. text.mp3 is not added because the play list holds it in capitals.
    // The padded mms link is trimmed and inserted at the top, then rtsp is inserted above it. The
    // second rtsp is skipped. z.wma was not chosen.
    for (int i : {0, 1, 2, 3}) w.List1->setSelected(i, true);
    w.Command2->click();
    EXPECT_EQ(r.List1->Items(), (QStringList{"rtsp://b.example/y.rm", "mms://a.example/x", "HTTP://CDN.EXAMPLE/TEXT.MP3",
                                             "/music/local.mp3"}));
    // The playback item count follows the rebuilt play list.
    EXPECT_EQ(core::PS().ItemCount, 4);
    EXPECT_TRUE(w.Command2->isEnabled());

    w.Command3->click();
    // Command3 selects every harvested row, including the one left unchosen.
    EXPECT_EQ(w.List1->SelCount(), 5);
}

// With the configured port closed and no profile file, the status line names the
// --remote-debugging-port flag with that port. Command1 then leaves both lists empty and shows the
// no-browser text.
TEST_F(HarvesterTest, WithoutABrowserTheListsStayEmptyAndTheWindowSaysHowToStartOne)
{
    const QString port = core::kBrowserDebugPort.Read();
    CGetAllLink& w = window();
    EXPECT_EQ(w.List4->ListCount(), 0);
    EXPECT_TRUE(w.Label7->Caption().contains(QStringLiteral("--remote-debugging-port=") + port))
        << w.Label7->Caption().toStdString();
    w.Command1->click();
    EXPECT_EQ(w.List4->ListCount(), 0);
    EXPECT_EQ(w.List1->ListCount(), 0);
    EXPECT_EQ(w.Label6->Caption(), QStringLiteral("链接总数:0"));
    EXPECT_EQ(w.Label7->Caption(), CGetAllLink::NoBrowserText());

    // Once a browser is there, the harvest says it is through.
    startBrowser();
    if (IsSkipped() || HasFatalFailure()) return;
    w.Command1->click();
    EXPECT_EQ(w.List4->ListCount(), 2);
    EXPECT_EQ(w.Label7->Caption(), QStringLiteral("所有网页的多媒体链接全部获取完毕!"));
}

TEST_F(HarvesterTest, ClosingAPageByItsTitle)
{
    startBrowser();
    if (IsSkipped() || HasFatalFailure()) return;
    CGetAllLink& w = window();
    // The call returns true even when no page matches. The status caption then names the title
    // that was not found.
    EXPECT_TRUE(w.关闭IE窗口(QStringLiteral("no such page")));
    EXPECT_EQ(w.Label7->Caption(), QStringLiteral("并未发现:no such page"));

    // "Media One" matches page 1's collapsed title. The browser closes the page in its own time,
    // so the test waits until its target is gone before listing again.
    EXPECT_TRUE(w.关闭IE窗口(QStringLiteral("Media One")));
    ASSERT_TRUE(testenv::WaitFor([&] { return !browser->targets().contains(page1().toUtf8()); }));
    w.Command1->click();
    EXPECT_EQ(w.List4->Items(), QStringList{page2() + QStringLiteral(" || ") + page2()});
}

TEST(HarvesterRules, FlashAddressesOfEveryEmbed)
{
    const QString page = QStringLiteral("http://site.example/a/page.html");
    QString many = QStringLiteral("<html>");
    QStringList manyFound;
    // 150 embeds: every one must be found, so the scan is not capped at a hundred.
    for (int i = 0; i < 150; ++i) {
        many += QStringLiteral("<embed src=\"f%1.swf\">").arg(i);
        manyFound << QStringLiteral("http://site.example/a/f%1.swf").arg(i);
    }
    struct Case {
        const char* name;
        QString html;
        QStringList found;
    } cases[] = {
        {"quoted, relative", "<p><EMBED width=1 SRC=\"movies/m.SWF\"></p>", {"http://site.example/a/movies/m.SWF"}},
        {"unquoted", "<p><embed src=intro.swf></p>", {"http://site.example/a/intro.swf"}},
        {"absolute", "<p><embed src='http://cdn.example/x.swf'>", {"http://cdn.example/x.swf"}},
        {"an EMBED at the very start", "<embed src=\"x.swf\">", {}},
        {"no .swf in the tag: the search runs past it", "<p><embed src=\"a.gif\"><img src=\"b.swf\">", {}},
        {"no src", "<p><embed>x.swf", {}},
        {"more than a hundred", many, manyFound},
    };
    for (const Case& c : cases) EXPECT_EQ(CGetAllLink::GetFlashFromWeb(c.html, page), c.found) << c.name;
}

// Loading the window outside the fixture needs a fresh home here, and an explicit Unload and
// FlushDeletes at the end. rtsp links are added twice. pnm, mailto, non-media, empty and
// line-broken links are not added at all.
TEST(HarvesterRules, MediaLinkTest)
{
    testenv::FreshHome();
    CGetAllLink& w = GetAllLink();
    struct Case {
        const char* link;
        int times;
    } cases[] = {
        {"mms://host/live", 1},          {"MMST://host/live", 1},       {"rtsp://host/clip.rm", 2},
        {"http://host/a.MP3", 1},        {"http://host/page.html", 0},  {"pnm://host/x", 0},
        {"http://host/a.mp3\r\nb", 0},   {"", 0},                       {"mailto:a@b.mp3", 0},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so the count belongs to one link only.
        w.List1->Clear();
        w.将多媒体链接加入list1(QString::fromUtf8(c.link));
        EXPECT_EQ(w.List1->ListCount(), c.times) << c.link;
    }
    w.Unload();
    testenv::FlushDeletes();
}

TEST(HarvesterRules, PageListTakesOnlyPagesOnTheEndpointItself)
{
    auto target = [](const char* type, const char* ws) {
        QJsonObject o;
        o.insert("id", "ID");
        o.insert("type", type);
        o.insert("url", "http://site.example/");
        o.insert("title", "t");
        o.insert("webSocketDebuggerUrl", ws);
        return o;
    };
    QJsonArray list;
    list << target("page", "ws://127.0.0.1:9333/devtools/page/ID")
         << target("browser_ui", "ws://127.0.0.1:9333/devtools/page/UI")
         << target("service_worker", "ws://127.0.0.1:9333/devtools/page/SW")
         << target("page", "ws://192.0.2.7:9333/devtools/page/ID")
         << target("page", "ws://127.0.0.1:9444/devtools/page/ID")
         << target("page", "wss://127.0.0.1:9333/devtools/page/ID");
    const auto pages = tools::DevToolsClient::ParsePageList(QJsonDocument(list).toJson(), 9333);
    ASSERT_EQ(pages.size(), 1);
    EXPECT_EQ(pages[0].webSocketUrl, QStringLiteral("ws://127.0.0.1:9333/devtools/page/ID"));
    EXPECT_TRUE(tools::DevToolsClient::ParsePageList("not json", 9333).isEmpty());
}

// Closing a page asks its endpoint to close that page, named by its id once
// escaped; an id that an address would read as "." or ".." cannot be named
// (the request would reach the page list, which answers 200), so such a
// page is not taken at all.
TEST(HarvesterRules, ClosingAPageNamesThatPageOnly)
{
    // The endpoint answers /json with an empty list and any /json/close/ path with a success text.
    // Every other path gets a 404, so a request that reached the wrong path would show up.
    testhttp::Server endpoint;
    endpoint.route("/json", Response::Fixed("[]"));
    endpoint.fallback([](const testhttp::Request& r) {
        return r.path.startsWith(QLatin1String("/json/close/")) ? Response::Fixed("Target is closing")
                                                                 : Response::Status(404, "Not Found");
    });
    // The id is percent-encoded in the request target: space, slash, percent and UTF-8 bytes. Ids
    // of "." and ".." are refused already by ParsePageList.
    struct Case {
        const char* id;
        const char* target;  // the request sent; "" when the page is not taken
    } cases[] = {
        {"8D3F0A2C", "/json/close/8D3F0A2C"},
        {"a b", "/json/close/a%20b"},
        {"x/y", "/json/close/x%2Fy"},
        {"50%", "/json/close/50%25"},
        {"题", "/json/close/%E9%A2%98"},
        {"..", ""},
        {".", ""},
    };
    tools::DevToolsClient client;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        QJsonObject page;
        page.insert("id", QString::fromUtf8(c.id));
        page.insert("type", "page");
        page.insert("url", "http://site.example/");
        // The debugger address points at this endpoint's port, which ParsePageList requires before
        // it keeps the page.
        page.insert("webSocketDebuggerUrl", QStringLiteral("ws://127.0.0.1:%1/devtools/page/x").arg(endpoint.port()));
        const auto pages = tools::DevToolsClient::ParsePageList(QJsonDocument(QJsonArray{page}).toJson(), endpoint.port());
        // An empty target string marks a case where the page must not be taken.
        if (!*c.target) {
            EXPECT_TRUE(pages.isEmpty());
            continue;
        }
        ASSERT_EQ(pages.size(), 1);
        // The request log is cleared, so the count of one belongs to this ClosePage call alone.
        endpoint.clearRequests();
        EXPECT_TRUE(client.ClosePage(pages[0]));
        ASSERT_EQ(endpoint.requestCount(), 1);
        EXPECT_EQ(QString::fromLatin1(endpoint.lastRequest().target), QString::fromLatin1(c.target));
        // The server's decoded path gives the raw id back, showing that the encoding round-trips.
        EXPECT_EQ(endpoint.lastRequest().path, QStringLiteral("/json/close/") + QString::fromUtf8(c.id));
    }
}
