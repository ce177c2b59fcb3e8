// Media-link harvesting: the scanners and their add-link rule, address
// resolution, display titles, the character shift, and the harvest of local
// files and of pages served on 127.0.0.1.
#include "tests/support/httpserver.h"
#include "tests/support/testenv.h"
#include "tests/support/tlscert.h"

#include "core/harvest.h"
#include "core/playbackstate.h"
#include "core/playerchoice.h"
#include "platform/forms.h"
#include "platform/progfolder.h"
#include "platform/settings.h"
#include "platform/vbcontrols.h"
#include "tools/inet.h"
#include "tools/testfilenumber.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace core;
using platform::VbListBox;

namespace {

// Runs one scanner over the text into a new, empty list and returns what it added.
QStringList scanned(void (*scan)(const QString&, VbListBox&), const QString& text)
{
    VbListBox list(QStringLiteral("List1"));
    scan(text, list);
    return list.Items();
}

// Same as scanned, but for the protocol scan, which also takes the prefix to look for.
QStringList protocolScan(const QString& prefix, const QString& text)
{
    VbListBox list(QStringLiteral("List1"));
    ScanProtocolLinks(prefix, text, list);
    return list.Items();
}

} // namespace

namespace {
// One input text and the entries a scan must produce from it, in order.
struct ScanCase {
    const char* text;
    QStringList want;
};
} // namespace

// The rules of the protocol scan, written for "http://".
const ScanCase kHttpScanCases[] = {
    {"<a href=\"http://h/a.mp3\">x</a>", {"http://h/a.mp3"}},
    {"<a href='http://h/b.rm'>", {"http://h/b.rm"}},
    {"see http://h/c.wma now", {"http://h/c.wma"}},
    {"http://h/d.asf<br>", {"http://h/d.asf"}},
    {"http://h/e.ram>", {"http://h/e.ram"}},
    {"line http://h/f.mid\r\nnext", {"http://h/f.mid"}},
    // A bare line feed ends a link as the carriage return does.
    {"http://h/g.mp3\nhttp://h/h.mp3\n", {"http://h/g.mp3", "http://h/h.mp3"}},
    // Nothing behind the address: not taken.
    {"last http://h/i.mp3", {}},
    // Not media, or no extension at all.
    {"http://h/page.html http://h/dir/ http://h/x ", {}},
    // The extension only has to occur inside the list text.
    {"http://h/clip.mp ", {"http://h/clip.mp"}},
    {"http://h/j.MP3 ", {"http://h/j.MP3"}},
    // Two links glued together: the first has no terminator before the second.
    {"http://h/k.mp3http://h/l.mp3 ", {"http://h/l.mp3"}},
    {"HTTP://h/m.rm ", {"HTTP://h/m.rm"}},
};

// Every table case is run with the http prefix. The mms check shows that another prefix follows
// the same quote and terminator rules.
TEST(HarvestScan, ProtocolLinksEndAtTheirTerminators)
{
    for (const ScanCase& c : kHttpScanCases)
        EXPECT_EQ(protocolScan(QStringLiteral("http://"), QString::fromUtf8(c.text)), c.want) << c.text;

    EXPECT_EQ(protocolScan(QStringLiteral("mms://"), QStringLiteral("<a href=\"mms://h/live.asf\">")),
              QStringList{QStringLiteral("mms://h/live.asf")});
}

TEST(HarvestScan, HttpsLinksFollowTheRulesOfHttpLinks)
{
    auto toHttps = [](QString t) {
        return t.replace(QStringLiteral("http://"), QStringLiteral("https://"))
            .replace(QStringLiteral("HTTP://"), QStringLiteral("HTTPS://"));
    };
    for (const ScanCase& c : kHttpScanCases) {
        const QString text = toHttps(QString::fromUtf8(c.text));
        QStringList want;
        for (const QString& w : c.want) want << toHttps(w);
        EXPECT_EQ(protocolScan(QStringLiteral("https://"), text), want) << text.toStdString();
        // Neither scan takes the other's links.
        EXPECT_EQ(protocolScan(QStringLiteral("http://"), text), QStringList()) << text.toStdString();
    }
    // The full scan takes http links first, then https links, each once.
    VbListBox list(QStringLiteral("List1"));
    ScanTextForMediaLinks(QStringLiteral("https://h/1.mp3 http://h/2.mp3 mms://h/3.asf HTTPS://H/1.MP3 "
                                         "http://h/4.wma https://h/5.rm "),
                          list);
    EXPECT_EQ(list.Items(), (QStringList{"http://h/2.mp3", "http://h/4.wma", "https://h/1.mp3", "https://h/5.rm",
                                         "mms://h/3.asf"}));
    // The order of the prefixes matches the order of the groups in the result above.
    EXPECT_EQ(HarvestPrefixes,
              (QStringList{"http://", "https://", "mms://", "mmst://", "rtsp://", "pnm://"}));
}

// A link is skipped when an existing entry begins with it, ignoring case. "song.mp" after
// "song.mp3" is skipped. "song.mp3" after "song.mp" is kept, because "song.mp" does not begin with
// "song.mp3".
TEST(HarvestScan, AddLinkRuleSkipsLinksThatBeginAnEntry)
{
    // The same address twice, once in capitals: one entry.
    EXPECT_EQ(protocolScan(QStringLiteral("http://"), QStringLiteral("http://h/Song.mp3 HTTP://H/SONG.MP3 ")),
              QStringList{QStringLiteral("http://h/Song.mp3")});
    // Longer first: the shorter one begins an entry and is skipped.
    EXPECT_EQ(protocolScan(QStringLiteral("http://"), QStringLiteral("http://h/song.mp3 http://h/song.mp ")),
              QStringList{QStringLiteral("http://h/song.mp3")});
    // Shorter first: the longer one is a different link and is kept.
    EXPECT_EQ(protocolScan(QStringLiteral("http://"), QStringLiteral("http://h/song.mp http://h/song.mp3 ")),
              (QStringList{QStringLiteral("http://h/song.mp"), QStringLiteral("http://h/song.mp3")}));

    VbListBox list(QStringLiteral("List1"));
    list.AddItem(QStringLiteral("http://h/old.mp3"));
    AddHarvestedLink(list, QStringLiteral("HTTP://H/OLD.MP"));
    AddHarvestedLink(list, QStringLiteral("http://h/new.mp3"));
    AddHarvestedLink(list, QStringLiteral("http://h/a\r\nb.mp3"));       // never a line break in an entry
    // An address over three thousand characters long is not added.
    AddHarvestedLink(list, QStringLiteral("http://h/") + QString(3000, u'x') + QStringLiteral(".mp3"));
    EXPECT_EQ(list.Items(), (QStringList{QStringLiteral("http://h/old.mp3"), QStringLiteral("http://h/new.mp3")}));
}

// The src scan reads FileName, SRC and URL values with names in any case. It trims quotes and
// spaces, ends a value at the CRLF, and skips empty or missing values. autostart and movie give
// nothing.
TEST(HarvestScan, ParamTagsGiveTheirValues)
{
    const QString page = QStringLiteral(
        "<object><param name=\"FileName\" value='x.asf'>"
        "<PARAM NAME=\"SRC\" VALUE=\"http://h/a.rm\">"
        "<param name=\"autostart\" value=\"true\">"
        "<param name=\"URL\" value= \" b.wma \" >"
        "<param name=\"movie\" value=\"http://h/c.swf\">"
        "<param name=\"src\" value=http://h/d.rm\r\nnext>"
        "<param name=\"src\" value=\"\">"
        "<param name=\"src\" novalue>"
        "</object>");
    EXPECT_EQ(scanned(ScanParamSrcLinks, page),
              (QStringList{"x.asf", "http://h/a.rm", "b.wma", "http://h/d.rm"}));
    // The URL scan takes name="URL" and any tag that holds SRC.
    EXPECT_EQ(scanned(ScanParamUrlLinks, page), (QStringList{"http://h/a.rm", "b.wma", "http://h/d.rm"}));
}

// PageBaseUrl is shared state. ScanImgLinks resolves against it and leaves it cut down to the
// page's folder. c.gif, the src-less tag and the src with a space after the "=" give nothing.
TEST(HarvestScan, PicturesResolveAgainstThePage)
{
    PageBaseUrl = QStringLiteral("http://h/music/list/page.htm");
    const QString page = QStringLiteral(
        "<img src=\"../a.jpg\"><IMG SRC='/b.JPEG'><img src=\"c.gif\"><img src=\"http://x/d.jpg\">"
        "<img alt=\"no source\"><img src= \"e.jpg\"><img src=f.jpg width=1><img src=\"./g.jpeg\">");
    EXPECT_EQ(scanned(ScanImgLinks, page),
              (QStringList{"http://h/music/a.jpg", "http://h/music/list/b.JPEG", "http://x/d.jpg",
                           "http://h/music/list/f.jpg", "http://h/music/list/g.jpeg"}));
    EXPECT_EQ(PageBaseUrl, QStringLiteral("http://h/music/list/"));
}

namespace {

// A link resolved against the page's address: what it gives, and the
// address as the call leaves it.
struct ResolveCase {
    const char* link;
    const char* base;
    const char* want;
    const char* baseAfter;
};

// The base is passed by reference because ResolveUrl rewrites it. Both the result and the
// rewritten base are checked.
void expectResolved(std::initializer_list<ResolveCase> cases)
{
    for (const ResolveCase& c : cases) {
        QString base = QString::fromUtf8(c.base);
        EXPECT_EQ(ResolveUrl(QString::fromUtf8(c.link), base), QString::fromUtf8(c.want)) << c.link;
        EXPECT_EQ(base, QString::fromUtf8(c.baseAfter)) << c.link;
    }
}

} // namespace

// A link holding a protocol anywhere yields the text from the last one on, and the base is left
// alone. Otherwise the base is cut after its last slash. Only one leading "../" drops one folder,
// and "/" joins the folder, not the host root. A base with no slash gives back the link and
// empties the base.
TEST(HarvestScan, ResolveUrlTable)
{
    expectResolved({
        {"mms://h/a.asf", "http://h/music/list/page.htm", "mms://h/a.asf", "http://h/music/list/page.htm"},
        {"https://h/a.jpg", "http://h/x/p.htm", "https://h/a.jpg", "http://h/x/p.htm"},
        {"go?u=http://x/y.jpg", "http://h/x/p.htm", "http://x/y.jpg", "http://h/x/p.htm"},
        {"a=rtsp://r/1.rm&b=pnm://p/2.ra", "b", "pnm://p/2.ra", "b"},
        {"../a.jpg", "http://h/music/list/page.htm", "http://h/music/a.jpg", "http://h/music/list/"},
        {"../../a.jpg", "http://h/music/list/page.htm", "http://h/music/../a.jpg", "http://h/music/list/"},
        {"./a.jpg", "http://h/music/list/page.htm", "http://h/music/list/a.jpg", "http://h/music/list/"},
        {"/a.jpg", "http://h/music/list/", "http://h/music/list/a.jpg", "http://h/music/list/"},
        {"a.jpg", "http://h/music/list/page.htm", "http://h/music/list/a.jpg", "http://h/music/list/"},
        {"a.jpg", "nobase", "a.jpg", ""},
        // Addresses with a scheme of their own are absolute.
        {"mailto:me@h", "http://h/x/p.htm", "mailto:me@h", "http://h/x/p.htm"},
        {"javascript:void(0)", "http://h/x/p.htm", "javascript:void(0)", "http://h/x/p.htm"},
        {"data:image/jpeg;base64,AA", "http://h/x/p.htm", "data:image/jpeg;base64,AA", "http://h/x/p.htm"},
    });
}

// https bases and embedded https links follow the same table as http.
TEST(HarvestScan, ResolveUrlTakesHttpsAsHttp)
{
    expectResolved({
        {"go?u=https://x/y.jpg", "https://h/x/p.htm", "https://x/y.jpg", "https://h/x/p.htm"},
        {"a=http://x/1.jpg&b=https://x/2.jpg", "b", "https://x/2.jpg", "b"},
        {"../a.jpg", "https://h/music/list/page.htm", "https://h/music/a.jpg", "https://h/music/list/"},
        {"/a.jpg", "https://h/music/list/", "https://h/music/list/a.jpg", "https://h/music/list/"},
    });
}

// The name is taken after the last slash or backslash. An empty name gives the program title, and
// mailto addresses in any case give an empty string.
TEST(HarvestScan, DisplayTitleTable)
{
    const QString title = platform::ProgramTitle();
    struct Case {
        const char* path;
        QString want;
    } cases[] = {
        {"C:\\music\\a.mp3", "a.mp3"},
        {"C:\\music\\", title},
        {"http://h/a/b.rm", "b.rm"},
        {"http://h/a/", title},
        {"http://h/x\\y.mp3", "y.mp3"},
        {"mailto:me@h", ""},
        {"MAILTO:me@h", ""},
        {"plain", "plain"},
        {"", title},
        {"/home/u/Music/晴天.mp3", "晴天.mp3"},
    };
    for (const Case& c : cases) EXPECT_EQ(DisplayTitle(QString::fromUtf8(c.path)), c.want) << c.path;
}

// Each character code goes up by two, so "," becomes "." and "-" becomes "/". An empty string
// stays empty.
TEST(HarvestScan, ShiftCharsRaisesEveryCodeByTwo)
{
    EXPECT_EQ(ShiftChars(QString()), QString());
    EXPECT_EQ(ShiftChars(QStringLiteral("abc")), QStringLiteral("cde"));
    EXPECT_EQ(ShiftChars(QStringLiteral("mms,--")), QStringLiteral("oou.//"));
    // Double-byte characters move in their code page: B0A1 (啊) becomes B0A3 (埃).
    EXPECT_EQ(ShiftChars(QStringLiteral("啊")), QStringLiteral("埃"));
}

// The harvest writes into the TestFileNumber window, so TearDown unloads it and runs the deferred
// deletes, so that no window survives into the next test.
class HarvestTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testenv::FreshHome();
        ResetPlaybackState();
    }
    void TearDown() override
    {
        platform::UnloadForm<CTestFileNumber>();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Runs the harvest the way the play routine does.
    bool harvest(const QString& path, bool* failed = nullptr)
    {
        // The results of the first two calls are not used. HarvestMediaLinks runs after them, in
        // the same order the play routine uses.
        IsRemoteAddress(path);
        PlayerKindOf(path);
        return HarvestMediaLinks(path, failed);
    }
    QString write(const QString& name, const QByteArray& bytes)
    {
        // The pages go under the test root's pages folder, so each fresh home gets its own files.
        return testenv::WriteFile(testenv::Root() + QStringLiteral("/pages/") + name, bytes);
    }
    QStringList found() { return TestFileNumber().List1->Items(); }
};

TEST_F(HarvestTest, LocalPlayListFilesOfEachKind)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        QStringList want;
    } cases[] = {
        {"list.asx",
         "<ASX version=\"3.0\"><Entry><Ref href=\"mms://h/a.asf\"/></Entry>\r\n"
         "<Entry><REF HREF=\"http://h/b.wma\" /></Entry></ASX>\r\n",
         {"http://h/b.wma", "mms://h/a.asf"}},
        {"clip.ram", "rtsp://h/a.rm\r\npnm://h/b.ra\r\n", {"rtsp://h/a.rm", "pnm://h/b.ra"}},
        {"unix.m3u", "#EXTM3U\nhttp://h/1.mp3\nhttp://h/2.mp3\n", {"http://h/1.mp3", "http://h/2.mp3"}},
        {"page.htm",
         "<html><a href=\"http://h/s.mp3\">s</a><A HREF=\"HTTP://H/S.MP3\">again</a>"
         "<embed src=\"mmst://h/live.wmv\"><param name=\"FileName\" value='x.asf'></html>",
         {"http://h/s.mp3", "mmst://h/live.wmv", "x.asf"}},
        {"notes.txt", "http://h/t.mp3 ", {}},  // not a kind the harvest opens
    };
    for (const Case& c : cases) {
        const QString path = write(QString::fromUtf8(c.name), c.bytes);
        EXPECT_EQ(harvest(path), !c.want.isEmpty()) << c.name;
        EXPECT_EQ(found(), c.want) << c.name;
    }
}

TEST_F(HarvestTest, LocalSizeLimit)
{
    QByteArray page = "<a href=\"http://h/s.mp3\">";
    // A large mp3 is not opened at all.
    EXPECT_FALSE(harvest(write("big.mp3", page + QByteArray(300000 - page.size(), ' '))));
    EXPECT_TRUE(found().isEmpty());
    EXPECT_TRUE(harvest(write("exact.htm", page + QByteArray(200000 - page.size(), ' '))));
    EXPECT_FALSE(harvest(write("over.htm", page + QByteArray(200001 - page.size(), ' '))));
    // "file://" addresses name local files too.
    const QString path = write("viaurl.htm", page + ' ');
    EXPECT_TRUE(harvest(QStringLiteral("file://") + path));

    bool failed = false;
    EXPECT_FALSE(harvest(testenv::Root() + QStringLiteral("/pages/missing.htm"), &failed));
    EXPECT_TRUE(failed);
}

// Only the four absolute media addresses are expected; the relative link and the picture give
// nothing here. The chunked route sends the same page in 7-byte pieces and must give the same
// list.
TEST_F(HarvestTest, RemotePagesAreFetchedAndScanned)
{
    testhttp::Server server;
    const QByteArray page =
        "<html><body>\r\n"
        "<a href=\"http://media.example/a.mp3\">A</a>\r\n"
        "<a href=\"../rel/b.mp3\">relative</a>\r\n"
        "<img src=\"/pic.jpg\">\r\n"
        "<select><option value=\"mms://media.example/c.asf\">c</option></select>\r\n"
        "<object><param name=\"URL\" value=\"rtsp://media.example/d.rm\"></object>\r\n"
        "<embed src=\"pnm://media.example/e.ra\" autostart=true>\r\n"
        "</body></html>\r\n";
    server.route(QStringLiteral("/page.htm"), testhttp::Response::Fixed(page));
    server.route(QStringLiteral("/chunked.htm"), testhttp::Response::Chunked(page, 7));
    const QStringList want = {"http://media.example/a.mp3", "mms://media.example/c.asf",
                              "rtsp://media.example/d.rm", "pnm://media.example/e.ra"};

    EXPECT_TRUE(harvest(server.url(QStringLiteral("/page.htm"))));
    EXPECT_EQ(found(), want);
    EXPECT_TRUE(harvest(server.url(QStringLiteral("/chunked.htm"))));
    EXPECT_EQ(found(), want);

    // A 404 returns false, leaves the list empty and sets the status caption.
    EXPECT_FALSE(harvest(server.url(QStringLiteral("/missing.htm"))));
    EXPECT_TRUE(found().isEmpty());
    EXPECT_EQ(TestFileNumber().Label1->Caption(), QStringLiteral("文件可能不存在！"));

    // Other protocols are never fetched.
    const int before = server.requestCount();
    EXPECT_FALSE(harvest(QStringLiteral("mms://127.0.0.1:%1/page.htm").arg(server.port())));
    EXPECT_EQ(server.requestCount(), before);
    // The worker window stays hidden throughout.
    EXPECT_FALSE(TestFileNumber().isVisible());
}

TEST_F(HarvestTest, AnHttpsPageYieldsItsHttpLinksThenItsHttpsLinksEachOnce)
{
    REQUIRE_TLS();
    testhttp::Server server(testtls::Trusted());
    const QByteArray page =
        "<html><body>\r\n"
        "<a href=\"https://media.test/one.mp3\">1</a>\r\n"
        "<a href=\"http://media.test/two.mp3\">2</a>\r\n"
        "<a href=\"HTTPS://MEDIA.TEST/ONE.MP3\">1 again</a>\r\n"
        "<a href=\"songs/three.mp3\">relative</a>\r\n"
        "<a href=\"https://media.test/about.html\">not media</a>\r\n"
        "<a href=\"http://media.test/four.wma\">4</a>\r\n"
        "<embed src=\"https://media.test/five.asf\" autostart=true>\r\n"
        "</body></html>\r\n";
    // A page delimited by the server's close, over TLS a close_notify alone.
    testhttp::Response r = testhttp::Response::NoLength(page);
    r.ending = testhttp::Response::Ending::CloseNotify;
    server.route(QStringLiteral("/page.htm"), r);
    TestFileNumber().Inet1->IdleTimeoutMs = tools::DefaultIdleTimeoutMs;

    EXPECT_TRUE(harvest(server.url(QStringLiteral("/page.htm"))));
    EXPECT_EQ(found(), (QStringList{"http://media.test/two.mp3", "http://media.test/four.wma",
                                    "https://media.test/one.mp3", "https://media.test/five.asf"}));
    EXPECT_EQ(TestFileNumber().Label1->Caption(), QStringLiteral("下载成功！"));

    // A certificate nobody trusts: the page is not read, the reason is shown.
    testhttp::Server stranger(testtls::Untrusted());
    stranger.route(QStringLiteral("/page.htm"), testhttp::Response::Fixed(page));
    // The TLS handshake fails before any request is sent, so the server counts none. The status
    // caption shows the error.
    EXPECT_FALSE(harvest(stranger.url(QStringLiteral("/page.htm"))));
    EXPECT_TRUE(found().isEmpty());
    EXPECT_TRUE(TestFileNumber().Label1->Caption().startsWith(QStringLiteral("下载出错！")))
        << TestFileNumber().Label1->Caption().toStdString();
    EXPECT_EQ(stranger.requestCount(), 0);
}
