// The link extractor and the lyrics window against a web search service and
// pages served on 127.0.0.1: the page fetch and its limits, the four
// sources, adding links to the play list, the lyric cut and the lyrics page.
#include "tests/support/httpserver.h"
#include "tests/support/testenv.h"
#include "tests/support/tlscert.h"

#include "core/harvest.h"
#include "core/playbackstate.h"
#include "core/settingkeys.h"
#include "mainwindow/real.h"
#include "platform/progfolder.h"
#include "platform/settings.h"
#include "platform/vbinputs.h"
#include "platform/vboptions.h"
#include "platform/vbinputs.h"
#include "platform/vbcontrols.h"
#include "platform/vbdialogs.h"
#include "platform/vbrichtextbox.h"
#include "platform/uilanguage.h"
#include "platform/vbinputs.h"
#include "tools/inet.h"
#include "tools/services.h"
#include "tools/song.h"
#include "tools/testfilenumber.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QStyle>
#include <QTreeView>
#include <QPointer>
#include <QTextBrowser>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

using testhttp::Response;

namespace {

// Three anchors. Only the two media links are expected in the list after a search; the .html link
// is not.
const QByteArray kResultPage =
    "<html><body><table>\r\n"
    "<tr><td><a href=\"http://music.example/qingtian.mp3\" target=_blank>晴天</a></td></tr>\r\n"
    "<tr><td><a href=\"http://music.example/qilixiang.wma\" target=_blank>七里香</a></td></tr>\r\n"
    "<tr><td><a href=\"http://music.example/index.html\">more</a></td></tr>\r\n"
    "</table></body></html>\r\n";

// Two lyric tables, with the background colour written in different letter case and quoting, and
// text between and after them. What is saved must not reach the footer.
const QByteArray kLyricsPage =
    "<html><head><title>lyrics</title></head><body>\r\n"
    "<table width=\"100%\" BGCOLOR=\"#F5F5F5\"><tr><td>故事的小黄花<br>从出生那年就飘着</td></tr></table>\r\n"
    "<p>between</p>\r\n"
    "<table width=\"100%\" bgcolor=#f5f5f5><tr><td>刮风这天<br>我试过握着你手</td></tr></table>\r\n"
    "<p>footer</p></body></html>\r\n";

} // namespace

// SetUp points the search host and port settings at the local server, so every search address the
// windows build goes to it. TearDown removes the dialog handler, unloads the three forms and runs
// the pending deletions, so the next test gets fresh windows.
class LinkExtractorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testenv::FreshHome();
        core::ResetPlaybackState();
        core::kSearchHost.Save(QStringLiteral("127.0.0.1"));
        core::kSearchPort.Save(QString::number(server.port()));
    }
    void TearDown() override
    {
        platform::SetFileDialogHandler(nullptr);
        platform::UnloadForm<CSong>();
        platform::UnloadForm<CTestFileNumber>();
        platform::UnloadForm<CReal>();
        testenv::FlushDeletes();
    }
    // A 400 ms idle time-out and a 3 s wait keep the failing cases short, for example "/stall",
    // which ends only by going idle.
    CTestFileNumber& window()
    {
        CTestFileNumber& t = TestFileNumber();
        t.Inet1->IdleTimeoutMs = 400;
        t.Inet1->RequestWaitMs = 3000;
        return t;
    }
    testhttp::Server server;
};

// The cases show a page limit of 200000 bytes with that size allowed. A too-large length header is
// refused before any body is fetched. A chunked body is refused once more than the limit arrives.
// An empty body without a length counts as missing, but a Content-Length of 0 succeeds with an
// empty file.
TEST_F(LinkExtractorTest, PageFetchLimitsAndTexts)
{
    Response shortBody = Response::Fixed(testhttp::Pattern(5000));
    // Announces 5000 bytes but sends 1000. "/short" then ends the connection; "/stall" keeps it
    // open until the idle time-out.
    shortBody.sendBytes = 1000;
    Response stall = shortBody;
    stall.hangAfterSend = true;
    server.route("/200000", Response::Generated(200000));
    server.route("/200001", Response::Generated(200001));
    server.route("/chunked200000", Response::Generated(200000, Response::Framing::Chunked));
    server.route("/chunked200001", Response::Generated(200001, Response::Framing::Chunked));
    server.route("/nolen", Response::NoLength("<a href=\"http://h/a.mp3\">"));
    server.route("/nolen-empty", Response::NoLength(QByteArray()));
    server.route("/zero", Response::Fixed(QByteArray()));
    server.route("/short", shortBody);
    server.route("/stall", stall);
    struct Case {
        const char* path;
        bool ok;
        const char* text;
        qint64 size;  // of the file afterwards; -1: no file
    } cases[] = {
        {"/200000", true, "下载成功！", 200000},
        {"/200001", false, "文件太大！", -1},  // refused by its header, nothing fetched
        {"/chunked200000", true, "下载成功！", 200000},
        // A failed fetch leaves no file behind, whatever it had received.
        {"/chunked200001", false, "文件太大！", -1},
        {"/nolen", true, "下载成功！", 25},
        {"/nolen-empty", false, "文件可能不存在！", -1},
        {"/zero", true, "下载成功！", 0},
        {"/missing", false, "文件可能不存在！", -1},
        {"/short", false, "下载出错！", -1},
        {"/stall", false, "下载出错！", -1},
    };
    CTestFileNumber& t = window();
    // The page's temporary file lies directly in the program folder.
    EXPECT_EQ(QFileInfo(t.DownloadTempFile()).absolutePath(), QFileInfo(platform::ProgramFolder()).absoluteFilePath());
    for (const Case& c : cases) {
        EXPECT_EQ(t.LvDownloadFile(server.url(c.path)), c.ok) << c.path;
        EXPECT_EQ(t.Label1->Caption(), QString::fromUtf8(c.text)) << c.path;
        // The failure text is empty on success and equals the label's text on failure.
        EXPECT_EQ(t.LastDownloadFailure(), c.ok ? QString() : QString::fromUtf8(c.text)) << c.path;
        const QFileInfo fi(t.DownloadTempFile());
        // The "/nolen" body is the 25-byte anchor: 9 bytes for `<a href="`, 14 for the address and
        // 2 for `">`.
        if (c.size < 0) EXPECT_FALSE(fi.exists()) << c.path;
        else EXPECT_EQ(fi.size(), c.size) << c.path;
    }
}

// A file of the user's already stands under the name the window first chose for its page. A failed
// fetch must leave it alone. A successful one must pick another name, and removing the page or
// closing the window must not delete the user's file.
TEST_F(LinkExtractorTest, AFileOfTheUsersUnderThePagesNameIsNeitherWrittenOverNorRemoved)
{
    server.route("/page", Response::Generated(300));
    CTestFileNumber& t = window();
    // The user saved a file under the name the window chose for its page.
    const QString mine = testenv::WriteFile(t.DownloadTempFile(), "mine");
    EXPECT_FALSE(t.LvDownloadFile(server.url("/missing")));
    EXPECT_EQ(testenv::ReadFile(mine), "mine") << "a failed fetch removed it";
    ASSERT_TRUE(t.LvDownloadFile(server.url("/page")));
    EXPECT_NE(t.DownloadTempFile(), mine) << "the page went over it";
    EXPECT_EQ(QFileInfo(t.DownloadTempFile()).size(), 300);
    EXPECT_EQ(testenv::ReadFile(mine), "mine");
    // The window's own page goes once it is read, and at the close; the user's file stays.
    t.RemoveDownloadedPage();
    EXPECT_FALSE(QFileInfo::exists(t.DownloadTempFile()));
    // Closes the window. The deletions it leaves queued run in FlushDeletes before the file is
    // checked.
    t.Command4_Click();
    testenv::FlushDeletes();
    EXPECT_EQ(testenv::ReadFile(mine), "mine");
}

// 20000 bytes arrive in 2000-byte pieces every 30 ms, ten pieces over about 300 ms. Sampling the
// label every 25 ms catches it in the middle. 20000 bytes showing as "20.00 KB" means the total is
// divided by 1000.
TEST_F(LinkExtractorTest, ProgressTextNamesTheAddress)
{
    Response drip = Response::Generated(20000);
    drip.dripBytes = 2000;
    drip.dripMs = 30;
    server.route("/drip", drip);
    CTestFileNumber& t = window();
    QStringList seen;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] { seen << t.Label1->Caption(); });
    sampler.start(25);
    ASSERT_TRUE(t.LvDownloadFile(server.url("/drip")));
    sampler.stop();
    const QString url = server.url("/drip");
    bool progress = false;
    for (const QString& s : seen)
        if (s.startsWith(QStringLiteral("正在下载：")) && s.endsWith(QStringLiteral(" KB/20.00 KB :") + url)) progress = true;
    EXPECT_TRUE(progress) << seen.join(" | ").toStdString();
}

// 100000 bytes at 500 bytes per 100 ms would take 20 s, and the close comes after 150 ms. The
// fetch must return false quickly. The window must not be destroyed while the fetch is still
// running; it is only unloaded, with its temporary page already gone, and it is deleted once the
// queued deletions run.
TEST_F(LinkExtractorTest, ClosingDuringAFetchStopsItAndDestroysTheWindowAfterwards)
{
    Response drip = Response::Generated(100000);
    drip.dripBytes = 500;
    drip.dripMs = 100;
    server.route("/drip", drip);
    QPointer<CTestFileNumber> t = &window();
    const QString temp = t->DownloadTempFile();
    bool returned = false;
    bool deletedInside = false;
    // Set only if destruction happens before the fetch returns and the flag below is set.
    QObject::connect(t, &QObject::destroyed, [&] { deletedInside = !returned; });
    QTimer::singleShot(150, t, [&] { t->Command4_Click(); });
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(t->LvDownloadFile(server.url("/drip")));
    returned = true;
    EXPECT_LT(clock.elapsed(), 5000);  // the whole page takes 20 s
    EXPECT_FALSE(deletedInside);
    ASSERT_FALSE(t.isNull());  // still there right after the wait ...
    EXPECT_FALSE(platform::FormLoaded<CTestFileNumber>());
    EXPECT_FALSE(QFileInfo::exists(temp));
    testenv::FlushDeletes();
    EXPECT_TRUE(t.isNull());  // ... and gone once control is back
}

// Anchors, select options, object params and embeds that give absolute media addresses are
// collected in page order, and .jpg and .JPEG pictures come after them. The relative anchor and
// the .gif picture are not taken.
TEST_F(LinkExtractorTest, WebPageSourceCollectsLinksAndPictures)
{
    const QByteArray page =
        "<html><body>\r\n"
        "<a href=\"http://media.example/a.mp3\">A</a> <a href=\"../b.mp3\">rel</a>\r\n"
        "<img src=\"../img/cover.jpg\"><img src=\"/top.JPEG\"><img src=\"logo.gif\">\r\n"
        "<select><option value=\"mms://media.example/c.asf\">c</option></select>\r\n"
        "<object><param name=\"src\" value=\"rtsp://media.example/d.rm\"></object>\r\n"
        "<embed src=\"pnm://media.example/e.ra\" loop=false>\r\n"
        "</body></html>\r\n";
    server.route("/music/list/page.htm", Response::Fixed(page));
    CTestFileNumber& t = window();
    t.Option2->setValue(true);
    t.Text1->setText(server.url("/music/list/page.htm"));
    t.Command1_Click();
    const QString base = server.url("/music");
    EXPECT_EQ(t.List1->Items(),
              (QStringList{"http://media.example/a.mp3", "mms://media.example/c.asf", "rtsp://media.example/d.rm",
                           "pnm://media.example/e.ra", base + "/img/cover.jpg", base + "/list/top.JPEG"}));
    EXPECT_EQ(t.Label1->Caption(), QStringLiteral("下载成功！"));
    EXPECT_TRUE(t.Command1->isEnabled());
    // The list gets a horizontal extent of 1000, so long addresses can be scrolled sideways.
    EXPECT_EQ(t.List1->HorizontalExtent(), 1000) << "long addresses scroll sideways";

    // Only http:// addresses are fetched.
    const int before = server.requestCount();
    // The address is not http, so nothing is requested, the label is cleared and the button is
    // enabled again.
    t.Text1->setText(QStringLiteral("ftp://127.0.0.1/x.htm"));
    t.Command1_Click();
    EXPECT_EQ(server.requestCount(), before);
    EXPECT_EQ(t.Label1->Caption(), QString());
    EXPECT_TRUE(t.Command1->isEnabled());
}

// Each file is the anchor padded with spaces to 199999 or to exactly 200000 bytes. Only the
// smaller one is read, so a local file must stay below 200000 bytes, while a fetched page may be
// exactly that size.
TEST_F(LinkExtractorTest, LocalFileSourceAndItsSizeLimit)
{
    const QByteArray head = "<a href=\"http://h/x.mp3\"> ";
    const QString small = testenv::WriteFile(testenv::Root() + "/p/small.htm", head + QByteArray(199999 - head.size(), ' '));
    const QString exact = testenv::WriteFile(testenv::Root() + "/p/exact.htm", head + QByteArray(200000 - head.size(), ' '));
    QString answer;
    QString filter;
    // Records the filter the dialog was given. It answers an open with the chosen path and a save
    // with nothing.
    platform::SetFileDialogHandler([&](const platform::VbCommonDialog& d, bool save) {
        filter = d.Filter;
        return save ? QString() : answer;
    });
    CTestFileNumber& t = window();
    t.Option1->setValue(true);

    answer = small;
    t.Command1_Click();
    EXPECT_EQ(t.Text1->text(), small);
    EXPECT_EQ(t.List1->Items(), QStringList{"http://h/x.mp3"});
    EXPECT_EQ(t.Label1->Caption(), QStringLiteral("提取完毕！"));
    EXPECT_TRUE(filter.startsWith(QStringLiteral("所有符合要求文件|*.smil;")));

    t.List1->Clear();
    answer = exact;
    t.Command1_Click();
    EXPECT_TRUE(t.List1->Items().isEmpty());
    EXPECT_EQ(t.Label1->Caption(), QStringLiteral("文件太大！"));

    // An empty answer means the dialog was cancelled: the label is cleared and no file is read.
    answer.clear();  // cancelled
    t.Command1_Click();
    EXPECT_EQ(t.Label1->Caption(), QString());
}

// The dialog of the local-file source opens wide enough for the whole of
// every type its filter lets through ("MPEG 视频") and of every column,
// and gives sizes as the file information does ("1.35MB"), in both
// languages.
TEST_F(LinkExtractorTest, TheLocalFileDialogShowsWholeTypesAndSizesAsElsewhere)
{
    const QString folder = testenv::Root() + "/types";
    struct File {
        const char* name;
        qint64 size;
        const char* shown;
    };
    // The sizes show the dialog's size rules: below 1024 bytes it gives bytes ("1 bytes"
    // included). Above that it gives three significant figures in units of 1024. For example, 2048
    // shows as 2.00KB, 20480 as 20.0KB, and 4876206 / 1048576 ≈ 4.65 shows as 4.65MB.
    const File files[] = {
        {"clip.mpeg", 4876206, "4.65MB"}, {"song.mp3", 1415578, "1.35MB"}, {"list.asx", 2048, "2.00KB"},
        {"show.smil", 500, "500 bytes"},  {"radio.ram", 20480, "20.0KB"},  {"film.wmv", 10, "10 bytes"},
        {"page.shtml", 0, "0 bytes"},     {"talk.ra", 1, "1 bytes"},       {"video.rm", 1, "1 bytes"},
        {"play.m3u", 1, "1 bytes"},       {"tune.asf", 1, "1 bytes"},      {"notes.txt", 1, "1 bytes"},
    };
    for (const File& f : files) testenv::WriteFile(folder + u'/' + QString::fromLatin1(f.name), QByteArray(f.size, '\0'));
    QDir().mkpath(folder + "/子文件夹");

    QStringList faults;
    platform::SetFileDialogHandler([&](const platform::VbCommonDialog& d, bool save) {
        std::unique_ptr<QFileDialog> dlg(d.MakeFileDialog(save));
        dlg->setDirectory(folder);
        dlg->show();
        auto* list = dlg->findChild<QTreeView*>(QStringLiteral("treeView"));
        if (!list) {
            faults << "no file list";
            return QString();
        }
        const QAbstractItemModel* m = list->model();
        const auto rows = [&] { return m->rowCount(list->rootIndex()); };
        // The twelve files plus the subfolder give the thirteen rows waited for, which makes sure
        // the model has loaded before anything is measured.
        if (!testenv::WaitFor([&] { return rows() == int(std::size(files)) + 1; }, 10000)) faults << "rows missing";
        QApplication::processEvents();
        // Every column in sight at the dialog's opening size.
        const QHeaderView* header = list->header();
        // Column 3 is the last one checked. It must end inside the viewport when the dialog opens.
        if (header->sectionViewportPosition(3) + header->sectionSize(3) > list->viewport()->width())
            faults << QStringLiteral("the date column is cut: %1 + %2 > %3")
                          .arg(header->sectionViewportPosition(3)).arg(header->sectionSize(3)).arg(list->viewport()->width());
        // A cell's text must fit inside the cell less the focus-frame margin plus one pixel on
        // each side.
        const int margin = list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1;
        for (int i = 0; i < rows(); ++i) {
            const QString name = m->index(i, 0, list->rootIndex()).data().toString();
            for (int c = 1; c < 4; ++c) {
                const QModelIndex cell = m->index(i, c, list->rootIndex());
                const QString text = cell.data().toString();
                if (list->fontMetrics().horizontalAdvance(text) > list->visualRect(cell).width() - 2 * margin)
                    faults << name + QStringLiteral(": \"%1\" does not fit").arg(text);
            }
            for (const File& f : files)
                if (name == QLatin1String(f.name) && m->index(i, 1, list->rootIndex()).data().toString() != QLatin1String(f.shown))
                    faults << name + QStringLiteral(" reads ") + m->index(i, 1, list->rootIndex()).data().toString();
        }
        return QString();
    });
    CTestFileNumber& t = window();
    t.Option1->setValue(true);
    // Runs the same checks in both languages, then goes back to Chinese so later tests start from
    // the default.
    for (const bool english : {false, true}) {
        SCOPED_TRACE(english ? "English" : "Chinese");
        platform::SetUiLanguage(english ? platform::UiLanguage::English : platform::UiLanguage::Chinese);
        faults.clear();
        t.Command1->click();
        EXPECT_EQ(faults, QStringList());
    }
    platform::SetUiLanguage(platform::UiLanguage::Chinese);
}

// The words are trimmed at both ends and percent-encoded into the service query. The links found
// are added without the .html one.
TEST_F(LinkExtractorTest, Mp3SearchSendsTheServiceQueryAndAccumulates)
{
    server.route("/m", Response::Fixed(kResultPage));
    CTestFileNumber& t = window();
    ASSERT_TRUE(t.Option4->Value());  // the MP3 search is chosen at start
    t.Text1->setText(QStringLiteral("  周杰伦 晴天 "));
    t.Command1_Click();
    const testhttp::Request req = server.lastRequest();
    EXPECT_EQ(req.path, QStringLiteral("/m"));
    EXPECT_EQ(req.query, QByteArray("lm=-1&ct=134217728&tn=baidump3&pn=&word=")
                             + QUrl::toPercentEncoding(QStringLiteral("周杰伦 晴天")));
    const QStringList links = {"http://music.example/qingtian.mp3", "http://music.example/qilixiang.wma"};
    EXPECT_EQ(t.List1->Items(), links);

    // A second run adds below, without repeating what is there.
    server.route("/m", Response::Fixed(kResultPage + "<a href=\"http://music.example/new.mp3\">new</a>\r\n"));
    t.Command1_Click();
    EXPECT_EQ(t.List1->Items(), links + QStringList{"http://music.example/new.mp3"});

    // Blank words send nothing.
    const int before = server.requestCount();
    t.Text1->setText(QStringLiteral("   "));
    t.Command1_Click();
    EXPECT_EQ(server.requestCount(), before);
}

// The lyrics query keeps the words untrimmed and ends with "&lm=-1". The link window takes the
// lyrics source but stays hidden. The lyrics page saved in the program folder is what the window
// last cut.
TEST_F(LinkExtractorTest, LyricsSearchShowsTheLyricsWindow)
{
    server.route("/m", Response::Fixed(kLyricsPage));
    CSong& song = Song();
    song.Text1->setText(QStringLiteral(" 晴天 "));
    song.Command1_Click();

    const testhttp::Request req = server.lastRequest();
    EXPECT_EQ(req.path, QStringLiteral("/m"));
    EXPECT_EQ(req.query, QByteArray("rn=10&tn=baidump3lyric&ct=150994944&word=")
                             + QUrl::toPercentEncoding(QStringLiteral(" 晴天 ")) + "&lm=-1");
    CTestFileNumber& t = TestFileNumber();
    EXPECT_TRUE(t.Option3->Value());
    EXPECT_FALSE(t.isVisible());
    EXPECT_TRUE(song.isVisible());
    EXPECT_EQ(song.Text1->text(), QStringLiteral(" 晴天 "));
    EXPECT_TRUE(song.Command1->isEnabled());

    const QString file = platform::ProgramFolder() + QStringLiteral("/歌词.htm");
    ASSERT_TRUE(QFileInfo::exists(file));
    const QString saved = QString::fromUtf8(testenv::ReadFile(file));
    EXPECT_EQ(saved, t.LastLyrics());
    EXPECT_TRUE(saved.startsWith(QStringLiteral("<table width=580 border=1 cellspacing=0 cellpadding=20 bordercolor=#f5f5f5 ")));
    EXPECT_FALSE(saved.contains(QStringLiteral("footer")));
    const QString shown = song.WebBrowser1->toPlainText();
    EXPECT_TRUE(shown.contains(QStringLiteral("故事的小黄花"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("我试过握着你手")));

    // A page without lyrics, and a search that fails: the window says so in
    // place of the lyrics of other words; the saved page stays.
    struct Miss { Response answer; const char* shown; };
    // A page without lyric tables, and a 404, each put their message both in the link window's
    // label and in the lyrics pane. Neither one rewrites the saved page.
    const Miss misses[] = {
        {Response::Fixed(kResultPage), "没有这方面歌词！"},
        {Response::Status(404), "文件可能不存在！"},
    };
    for (const Miss& m : misses) {
        server.route("/m", m.answer);
        song.Text1->setText(QStringLiteral("nothing"));
        song.Command1_Click();
        EXPECT_EQ(TestFileNumber().Label1->Caption(), QString::fromUtf8(m.shown));
        EXPECT_EQ(song.WebBrowser1->toPlainText(), QString::fromUtf8(m.shown));
        EXPECT_TRUE(song.Command1->isEnabled());
        EXPECT_EQ(testenv::ReadFile(file), saved.toUtf8());
    }

    // Found again: the lyrics show again.
    server.route("/m", Response::Fixed(kLyricsPage));
    song.Command1_Click();
    EXPECT_TRUE(song.WebBrowser1->toPlainText().contains(QStringLiteral("故事的小黄花")));
}

// A 640x480 window must give the pane the geometry (3, 48, 627, 404). A window too small for a
// pane must give it a size of 0x0 rather than a negative one.
TEST(LyricsWindow, BrowserPaneFollowsTheWindowSize)
{
    CSong& song = Song();
    song.show();
    song.resize(640, 480);  // 9600 x 7200 twips
    EXPECT_TRUE(testenv::WaitFor([&] { return song.WebBrowser1->geometry() == QRect(3, 48, 627, 404); }))
        << song.WebBrowser1->width() << "x" << song.WebBrowser1->height();
    song.resize(10, 10);  // too small for a pane
    EXPECT_TRUE(testenv::WaitFor([&] { return song.WebBrowser1->size() == QSize(0, 0); }));
    platform::UnloadForm<CSong>();
    testenv::FlushDeletes();
}

// The cut opening tag is rewritten with the fixed prefix followed by the colour attribute with its
// quotes dropped, as written in the page. Text after the last closing tag is dropped.
TEST(LyricCut, Table)
{
    CTestFileNumber& t = TestFileNumber();
    const QString prefix = QStringLiteral("<table width=580 border=1 cellspacing=0 cellpadding=20 bordercolor=#f5f5f5 ");
    struct Case {
        const char* page;
        QString want;
    } cases[] = {
        {"<table bgColor=\"#f5f5f5\"><tr><td>one</td></tr></table>tail",
         prefix + "bgColor=#f5f5f5><tr><td>one</td></tr></table>"},
        {"<TABLE BGCOLOR=#F5F5F5><tr><td>one</td></tr></TABLE>",
         prefix + "BGCOLOR=#F5F5F5><tr><td>one</td></tr></TABLE>"},
        // A lone block without its closing tag gives nothing.
        {"<table bgcolor=#f5f5f5><tr><td>one", ""},
        // The last block lacks it: the earlier ones stay.
        {"<table bgcolor=#f5f5f5>a</table><table bgcolor=#f5f5f5>b", prefix + "bgcolor=#f5f5f5>a</table><table "},
        {"no lyrics here", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(t.提取百度歌词(QString::fromUtf8(c.page)), c.want) << c.page;
    platform::UnloadForm<CTestFileNumber>();
    testenv::FlushDeletes();
}

TEST_F(LinkExtractorTest, AddingLinksToThePlayList)
{
    CTestFileNumber& t = window();
    CReal& r = real();
    r.List1->AddItem(QStringLiteral("/music/old.mp3"));
    r.List1->AddItem(QStringLiteral("HTTP://H/B.MP3"));
    t.List1->AddItems({"http://h/a.mp3", "http://h/b.mp3", "http://h/c.mp3"});

    t.List1->setSelected(2, true);
    t.Command3_Click();
    EXPECT_EQ(t.Label1->Caption(), QStringLiteral("已经将选中部分加入播放列表！"));
    EXPECT_EQ(r.List1->Items(), (QStringList{"http://h/c.mp3", "/music/old.mp3", "HTTP://H/B.MP3"}));

    t.Command2_Click();
    EXPECT_EQ(t.Label1->Caption(), QStringLiteral("已经全部加入播放列表！"));
    // Each goes to the top, so they stand in reverse order; what is there is skipped.
    EXPECT_EQ(r.List1->Items(), (QStringList{"http://h/a.mp3", "http://h/c.mp3", "/music/old.mp3", "HTTP://H/B.MP3"}));
    EXPECT_EQ(core::PS().ItemCount, 4);
    EXPECT_EQ(core::PS().PlayListEntry(1), QStringLiteral("http://h/a.mp3"));
    EXPECT_EQ(r.Label5->Caption(), QStringLiteral("多媒体文件列表已被更新！"));

    // Nothing to add: nothing happens.
    t.List1->Clear();
    t.Label1->setCaption(QStringLiteral("x"));
    t.Command2_Click();
    EXPECT_EQ(t.Label1->Caption(), QStringLiteral("x"));
}

TEST_F(LinkExtractorTest, SingerListFillsTheChoice)
{
    {
        CTestFileNumber& t = window();
        EXPECT_EQ(t.Combo1->ListCount(), 0);
        EXPECT_EQ(t.Text1->text(), QStringLiteral("http://"));
        EXPECT_EQ(t.Label1->Caption(), QStringLiteral("状态："));
        t.Command4_Click();
        testenv::FlushDeletes();
    }
    testenv::WriteFile(platform::ProgramFolder() + "/Singer.DAT", "周杰伦\r\n   \r\n 王菲\r\n\r\n");
    CTestFileNumber& t = window();
    EXPECT_EQ(t.Combo1->ListCount(), 2);
    EXPECT_EQ(t.Combo1->List(1), QStringLiteral(" 王菲"));
    EXPECT_EQ(t.Text1->text(), QStringLiteral("周杰伦"));
    t.Combo1->setListIndex(1);
    EXPECT_EQ(t.Text1->text(), QStringLiteral(" 王菲"));
}

// Port 80 drops out of the base address. The MP3 address trims the words and gives a space as %20.
// The lyrics address keeps the spaces and gives & as %26.
TEST_F(LinkExtractorTest, SearchAddressesUseTheConfiguredService)
{
    EXPECT_EQ(tools::WebSearchServiceBase(), QStringLiteral("http://127.0.0.1:%1").arg(server.port()));
    core::kSearchPort.Save(QStringLiteral("80"));
    EXPECT_EQ(CTestFileNumber::Mp3SearchAddress(QStringLiteral(" a b ")),
              QStringLiteral("http://127.0.0.1/m?lm=-1&ct=134217728&tn=baidump3&pn=&word=a%20b"));
    EXPECT_EQ(CTestFileNumber::LyricsSearchAddress(QStringLiteral(" a&b ")),
              QStringLiteral("http://127.0.0.1/m?rn=10&tn=baidump3lyric&ct=150994944&word=%20a%26b%20&lm=-1"));
}

TEST_F(LinkExtractorTest, HttpsPagesAndAnHttpsSearchServiceAreTakenAsHttp)
{
    REQUIRE_TLS();
    testhttp::Server tls(testtls::Trusted());
    const QByteArray page =
        "<html><body>\r\n"
        "<a href=\"https://media.example/a.mp3\">A</a> <a href=\"http://media.example/b.mp3\">B</a>\r\n"
        "<a href=\"../c.mp3\">relative</a> <img src=\"../img/cover.jpg\">\r\n"
        "</body></html>\r\n";
    tls.route("/music/list/page.htm", Response::Fixed(page));
    CTestFileNumber& t = window();
    t.Option2->setValue(true);
    // The scheme in any letter case; the picture resolves against the address as typed.
    const QString typed = QStringLiteral("HTTPS://127.0.0.1:%1").arg(tls.port());
    t.Text1->setText(typed + QStringLiteral("/music/list/page.htm"));
    t.Command1_Click();
    EXPECT_EQ(t.List1->Items(), (QStringList{"http://media.example/b.mp3", "https://media.example/a.mp3",
                                             typed + QStringLiteral("/music/img/cover.jpg")}));
    EXPECT_EQ(t.Label1->Caption(), QStringLiteral("下载成功！"));

    // The MP3 search of a service given as "https://host".
    t.List1->Clear();
    core::kSearchHost.Save(QStringLiteral("https://127.0.0.1"));
    core::kSearchPort.Save(QString::number(tls.port()));
    EXPECT_EQ(tools::WebSearchServiceBase(), tls.base());
    tls.route("/m", Response::Fixed(kResultPage));
    t.Option4->setValue(true);
    t.Text1->setText(QStringLiteral("晴天"));
    t.Command1_Click();
    EXPECT_EQ(tls.lastRequest().path, QStringLiteral("/m"));
    EXPECT_EQ(t.List1->Items(), (QStringList{"http://music.example/qingtian.mp3", "http://music.example/qilixiang.wma"}));
    core::kSearchPort.Save(QStringLiteral("443"));
    EXPECT_EQ(tools::WebSearchServiceBase(), QStringLiteral("https://127.0.0.1"));
}
