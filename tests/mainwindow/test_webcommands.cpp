// The main window's web menu against an update service and a search
// service on 127.0.0.1: the version check's answers, the suggestion mail,
// the home page, the download and lyrics commands for the chosen entry, and
// the commands that open the web tools.
#include "tests/support/httpserver.h"
#include "tests/support/proxyserver.h"
#include "tests/support/testenv.h"
#include "tests/support/tlscert.h"

#include "core/makerinfo.h"
#include "core/playroad.h"
#include "mainwindow/real.h"
#include "mainwindow/webcommands.h"
#include "platform/effects.h"
#include "platform/forms.h"
#include "platform/settings.h"
#include "platform/vbdialogs.h"
#include "platform/vbinputs.h"
#include "tools/downloadweblistpro.h"
#include "tools/entrydialogs.h"
#include "tools/formdown.h"
#include "tools/getalllink.h"
#include "tools/inet.h"
#include "tools/msgboxform.h"
#include "tools/services.h"
#include "tools/song.h"
#include "tools/testfilenumber.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTcpServer>
#include <QTextBrowser>
#include <QTimer>
#include <QUrlQuery>
#include <gtest/gtest.h>

using namespace platform;
using testhttp::Response;

namespace {

// Shown for every failed version check. The lyrics and link searches show this same text followed
// by the host and port (see told127 below).
const QString kNetwork = QStringLiteral("网络连接可能有问题！请重试！");
// Shown when the served version is equal to or older than the program's own version.
const QString kNewest = QStringLiteral("目前您的软件已经是最新版本！");

// Runs the pending deleteLater of unloaded forms, so FormIfLoaded returns null for them and the
// next command creates a fresh window.
void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// Points both web services at a local server, sets the program's own version to 5.4.1260 and makes
// the main window topmost at Top 600. Message boxes go to a handler that records the question and
// returns `answer`. A 5 ms timer reads and closes the message window.
class WebCommandsTest : public ::testing::Test {
protected:
    CReal& r = real();

    void SetUp() override
    {
        testenv::FreshHome();
        ClearRecordedEffects();
        // The WithoutSettings test deletes these four keys to observe the built-in defaults
        // instead.
        SaveProgramSetting(tools::ServicesSection, QStringLiteral("UpdateHost"), QStringLiteral("127.0.0.1"));
        SaveProgramSetting(tools::ServicesSection, QStringLiteral("UpdatePort"), QString::number(server.port()));
        SaveProgramSetting(tools::ServicesSection, QStringLiteral("SearchHost"), QStringLiteral("127.0.0.1"));
        SaveProgramSetting(tools::ServicesSection, QStringLiteral("SearchPort"), QString::number(server.port()));
        webcmd::OwnVersion() = {5, 4, 1260};
        // Both limits are well under silent()'s 3000 ms header delay, so that case fails after
        // about 400 ms instead of hanging.
        r.InetVersion->RequestWaitMs = 400;
        r.InetVersion->IdleTimeoutMs = 400;
        r.setTopmost(true);
        // Top 600 is the reference position: tests compare against it to see whether a command
        // moved the window out above the screen (-Height).
        r.Move(0, 600);
        // The returned `answer` defaults to vbNo, so a version question opens nothing unless a
        // test sets vbYes.
        SetMsgBoxHandler([this](const QString& prompt, int style, const QString& title) {
            asked << prompt;
            askedStyle = style;
            askedTitle = title;
            return answer;
        });
        // Whatever the message window is shown with is read and closed.
        QObject::connect(&closer, &QTimer::timeout, [this] {
            CMsgBoxForm* box = FormIfLoaded<CMsgBoxForm>();
            if (!box || !box->isVisible()) return;
            told << box->Label1->Caption();
            box->Command1->click();
        });
        closer.start(5);
    }
    void TearDown() override
    {
        closer.stop();
        SetMsgBoxHandler(nullptr);
        SetFileDialogHandler(nullptr);
        // FormIfLoaded gives null for windows never opened, so only the tool windows a test left
        // open are unloaded.
        for (VbForm* f : std::initializer_list<VbForm*>{FormIfLoaded<CFormDown>(), FormIfLoaded<CDownLoadWebListPro>(),
                                                        FormIfLoaded<CTestFileNumber>(), FormIfLoaded<CGetAllLink>(),
                                                        FormIfLoaded<CAddRealWebAddr>(), FormIfLoaded<CSong>()})
            if (f) f->Unload();
        flushDeletes();
    }
    void setList(const QStringList& entries)
    {
        r.List1->Clear();
        r.List1->AddItems(entries);
        // Rebuilds the playlist array after List1 changes, keeping it in step with the list's
        // entries.
        core::RebuildPlayListArray();
    }
    QStringList opened() const
    {
        QStringList out;
        for (const QString& e : RecordedEffects())
            if (e.startsWith(QLatin1String("open "))) out << e.mid(5);
        return out;
    }

    // Built before SetUp runs, so port() is already valid when the settings are written.
    testhttp::Server server;
    QTimer closer;
    QStringList told;    // texts of the message window
    QStringList asked;   // questions of message boxes
    int askedStyle = 0;
    QString askedTitle;
    int answer = vbNo;
};

// The headers are held back for 3000 ms, longer than both 400 ms limits, so the check gives up and
// reports a network problem.
Response silent()
{
    Response r = Response::Fixed("5.4.1261");
    r.headerDelayMs = 3000;
    return r;
}

// Only 4 bytes go out, and the reply ends before the body it announces. The check must treat this
// as a failure, not as a version.
Response cutShort()
{
    Response r = Response::Fixed("5.4.1261          ");
    r.sendBytes = 4;
    return r;
}

} // namespace

TEST_F(WebCommandsTest, VersionCheckReadsTheVersionFileOnceAndComparesPartByPart)
{
    const QString question = QStringLiteral("question");
    struct Case {
        const char* name;
        Response answer;
        QString expect;  // the message window's text, or "question"
    } cases[] = {
        {"newer revision", Response::Fixed("5.4.1261"), question},
        {"the same", Response::Fixed("5.4.1260"), kNewest},
        {"the same with blanks", Response::Fixed(" 5.4.1260 "), kNewest},
        {"the same with a line end", Response::Fixed("5.4.1260\r\n"), kNewest},
        {"older", Response::Fixed("5.3.9999"), kNewest},
        // Joined digits would make these 550 and 600, older than 541260.
        {"newer minor", Response::Fixed("5.5.0"), question},
        {"newer major", Response::Fixed("6.0.0"), question},
        {"404 Not Found", Response::Status(404, "Not Found"), kNetwork},
        {"an HTML page", Response::Fixed("<html><body>service moved</body></html>"), kNetwork},
        {"not a version", Response::Fixed("5.x.1"), kNetwork},
        {"15 characters", Response::Fixed("5.4.99999999999"), kNetwork},
        {"a part over 32 bits", Response::Fixed("5.4.9999999999"), kNetwork},
        {"an empty part", Response::Fixed("5..1"), kNetwork},
        {"empty", Response::Fixed(""), kNetwork},
        {"a body cut short", cutShort(), kNetwork},
        {"a silent server", silent(), kNetwork},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.route("/quorvella/vertion.txt", c.answer);
        server.clearRequests();
        told.clear();
        asked.clear();
        // Triggering the menu's action runs the same handler as choosing the menu item.
        r.menu查看最新版本->action()->trigger();
        EXPECT_EQ(server.requestCount(), 1);
        if (c.expect == question) {
            EXPECT_TRUE(told.isEmpty());
            ASSERT_EQ(asked.size(), 1);
            // The question quotes the trimmed body. Blanks and line ends are also ignored before
            // comparing, which is why " 5.4.1260 " counts as the same version.
            const QString version = QString::fromLatin1(c.answer.body).trimmed();
            EXPECT_EQ(asked[0], QStringLiteral("您的软件版本已旧！最新版本是:V") + version + QStringLiteral("，要下载吗？"));
            EXPECT_EQ(askedStyle, vbYesNo + vbInformation);
            EXPECT_EQ(askedTitle, ProgramTitle());
        } else {
            EXPECT_TRUE(asked.isEmpty());
            EXPECT_EQ(told, QStringList{c.expect});
        }
    }
    EXPECT_TRUE(opened().isEmpty());  // every question answered No
}

TEST_F(WebCommandsTest, YesToTheQuestionOpensTheSetupProgramAndNoOpensNothing)
{
    server.route("/quorvella/vertion.txt", Response::Fixed("5.4.1261"));
    answer = vbNo;
    r.menu查看最新版本_Click();
    EXPECT_TRUE(opened().isEmpty());
    // After the question, the main window is no longer kept on top, even though SetUp made it
    // topmost.
    EXPECT_FALSE(r.windowFlags().testFlag(Qt::WindowStaysOnTopHint));

    answer = vbYes;
    r.menu查看最新版本_Click();
    // Yes opens the setup program's address on the same update server.
    EXPECT_EQ(opened(), QStringList{server.url("/quorvella/quorvella_setup.exe")});
    EXPECT_EQ(asked.size(), 2);
}

TEST_F(WebCommandsTest, ASecondCheckWhileOneWaitsDoesNothing)
{
    // The 300 ms header delay keeps the first check waiting. RequestWaitMs is raised to 5000 so
    // that wait does not run out first.
    Response slow = Response::Fixed("5.4.1260");
    slow.headerDelayMs = 300;
    server.route("/quorvella/vertion.txt", slow);
    r.InetVersion->RequestWaitMs = 5000;
    bool tried = false;
    // The single shot fires 50 ms in, inside the first check's wait loop. The second click must
    // return without sending a request, leaving one request and one message.
    QTimer::singleShot(50, &r, [&] {
        tried = true;
        r.menu查看最新版本_Click();  // returns at once
    });
    r.menu查看最新版本_Click();
    EXPECT_TRUE(tried);
    EXPECT_EQ(server.requestCount(), 1);
    EXPECT_EQ(told, QStringList{kNewest});
}

TEST_F(WebCommandsTest, SuggestionMailCarriesTheNineLinesEncoded)
{
    r.Menu给作者提建议->action()->trigger();
    ASSERT_EQ(opened().size(), 1);
    const QString address = opened().first();
    // Only the three separators of the keys stand raw in it.
    EXPECT_EQ(address.count(u'&'), 3);
    EXPECT_FALSE(address.contains(u'#'));
    EXPECT_FALSE(address.contains(u' ') || address.contains(u'\r') || address.contains(u'\n'));
    ASSERT_TRUE(address.startsWith(QStringLiteral("mailto:") + core::MakerMail + u'?'));

    // QUrlQuery parses the text after '?', and FullyDecoded undoes the percent-encoding, so the
    // values compare as plain text.
    const QUrlQuery q(address.mid(address.indexOf(u'?') + 1));
    QStringList keys;
    for (const auto& item : q.queryItems()) keys << item.first;
    EXPECT_EQ(keys, (QStringList{"cc", "bcc", "subject", "body"}));
    const auto value = [&](const char* key) {
        return q.queryItemValue(QString::fromLatin1(key), QUrl::FullyDecoded);
    };
    EXPECT_EQ(value("cc"), core::MakerMailCc);
    EXPECT_EQ(value("bcc"), core::MakerMailBcc);
    EXPECT_EQ(value("subject"), QStringLiteral("关于\"奎维拉\"的建议"));
    // The body holds nine lines joined by CRLF. The last one carries today's date in the system's
    // short format.
    const QStringList lines = value("body").split(QStringLiteral("\r\n"));
    EXPECT_EQ(lines, (QStringList{
                         QStringLiteral("软件名称：奎维拉"),
                         QStringLiteral("   版本：5.4.1260"),
                         QStringLiteral("  建议人姓名：     "),
                         QStringLiteral("Email：      "),
                         QStringLiteral(" 联系地址：      "),
                         QStringLiteral(" 邮编：     "),
                         QStringLiteral(" 电话：     "),
                         QStringLiteral(" 手机：     "),
                         QStringLiteral(" 日期：") + QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat),
                     }));
}

TEST_F(WebCommandsTest, HomePageOpensTheMakersSite)
{
    r.Menu_WebPage->action()->trigger();
    EXPECT_EQ(opened(), QStringList{core::MakerSite + u'/'});
}

TEST_F(WebCommandsTest, WithoutSettingsBothServicesAskTheHomePagesPlaceholderHost)
{
    for (const char* key : {"UpdateHost", "UpdatePort", "SearchHost", "SearchPort"})
        DeleteSetting(ProgramTitle(), tools::ServicesSection, QString::fromLatin1(key));
    // What the program asks for goes to a proxy, which notes the host; no
    // request leaves the machine.
    testproxy::Proxy proxy;
    // Both variables are saved so they can be restored afterwards. no_proxy is cleared so that no
    // host bypasses the proxy, which records the host and path of each request.
    const QByteArray savedProxy = qgetenv("http_proxy"), savedNoProxy = qgetenv("no_proxy");
    qputenv("http_proxy", proxy.address().toLatin1());
    qunsetenv("no_proxy");

    r.Menu_WebPage->action()->trigger();
    ASSERT_EQ(opened().size(), 1);
    // The host of the home page becomes the expected host for both services.
    const QString site = QUrl(opened()[0]).host();
    r.menu查看最新版本->action()->trigger();
    setList({QStringLiteral("/music/晴天.mp3")});
    r.List1->setListIndex(0);
    r.menu歌词->action()->trigger();

    qputenv("http_proxy", savedProxy);
    if (!savedNoProxy.isEmpty()) qputenv("no_proxy", savedNoProxy);
    QStringList asked;
    for (const testproxy::Seen& s : proxy.requests())
        asked << QString::fromLatin1(s.host) + QUrl(QString::fromLatin1(s.target)).path();
    // The version check asks first and the lyrics search second, and both go to the home page's
    // host.
    EXPECT_EQ(asked, (QStringList{site + "/quorvella/vertion.txt", site + "/m"}));
    EXPECT_TRUE(site.endsWith(QStringLiteral(".example"))) << site.toStdString();
}

TEST_F(WebCommandsTest, AServiceThatCannotBeReachedIsToldAsANetworkProblem)
{
    // Listening on a free port and then closing it gives a local port that refuses connections.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    SaveProgramSetting(tools::ServicesSection, QStringLiteral("SearchPort"), QString::number(port));
    SaveProgramSetting(tools::ServicesSection, QStringLiteral("UpdatePort"), QString::number(port));
    // The searches add the host and port after the network text, so only this prefix is checked.
    const QString told127 = kNetwork + QStringLiteral("（127.0.0.1：");

    // The MP3 search of the link extractor.
    r.menu提取多媒体网址->action()->trigger();
    CTestFileNumber& t = TestFileNumber();
    t.Option4->setValue(true);
    t.Text1->setText(QStringLiteral("晴天"));
    t.Command1->click();
    EXPECT_TRUE(t.Label1->Caption().startsWith(told127)) << t.Label1->Caption().toStdString();

    // The lyrics command: the lyrics window says it.
    setList({QStringLiteral("/music/晴天.mp3")});
    r.List1->setListIndex(0);
    r.menu歌词->action()->trigger();
    ASSERT_TRUE(FormLoaded<CSong>());
    EXPECT_TRUE(Song().WebBrowser1->toPlainText().startsWith(told127)) << Song().WebBrowser1->toPlainText().toStdString();

    // The version check.
    told.clear();
    r.menu查看最新版本->action()->trigger();
    EXPECT_EQ(told, QStringList{kNetwork});
}

// Two commands move the main window out above the screen (Top = -Height), and two leave it at 600.
TEST_F(WebCommandsTest, CommandsOpenTheirWindows)
{
    struct Case {
        const char* name;
        VbMenu* menu;
        std::function<VbForm*()> window;
        bool mainWindowMovesOut;
    } cases[] = {
        {"update", r.menu_下载网络多媒体文件清单, [] { return FormIfLoaded<CDownLoadWebListPro>(); }, true},
        {"link extractor", r.menu提取多媒体网址, [] { return FormIfLoaded<CTestFileNumber>(); }, true},
        {"browser links", r.Menu_监视网页自动提取多媒体链接, [] { return FormIfLoaded<CGetAllLink>(); }, false},
        {"web address", r.Menu1_AddRealFileWebAdd, [] { return FormIfLoaded<CAddRealWebAddr>(); }, false},
    };
    SaveProgramSetting(tools::ServicesSection, QStringLiteral("BrowserDebugPort"), QStringLiteral("1"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts the window back at Top 600 before each command, since an earlier case may have
        // moved it out.
        r.Move(0, 600);
        c.menu->action()->trigger();
        VbForm* w = c.window();
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(r.Top(), c.mainWindowMovesOut ? -r.Height() : 600);
        w->Unload();
        flushDeletes();
    }
}

TEST_F(WebCommandsTest, DownloadCommandChecksTheEntryAndOffersItsName)
{
    QString offeredName, offeredFilter, offeredExt;
    QString choice = testenv::Root() + QStringLiteral("/saved.MP3");
    SetFileDialogHandler([&](const VbCommonDialog& dlg, bool save) {
        EXPECT_TRUE(save);
        offeredName = dlg.FileName;
        offeredFilter = dlg.Filter;
        offeredExt = dlg.DefaultExt;
        return choice;
    });
    struct Case {
        const char* entry;
        const char* status;  // "" when the dialog comes
    } refused[] = {
        {"ftp://host/a/b.mp3", "协议不支持，无法下载！或者是本地文件，无需下载。"},
        {"/music/b.mp3", "协议不支持，无法下载！或者是本地文件，无需下载。"},
        {"http://host/play.php?id=12", "文件类型不正确。"},
        {"http://host/folder/", "文件类型不正确。"},
    };
    // Local paths and schemes other than HTTP or HTTPS get the protocol text. An address whose
    // last part has no file extension gets the type text. In neither case does the save dialog
    // appear (offeredName stays empty) or the download window load.
    for (const Case& c : refused) {
        setList({QString::fromUtf8(c.entry)});
        r.List1->setListIndex(0);
        r.menu下载->action()->trigger();
        EXPECT_EQ(r.Label5->Caption(), QString::fromUtf8(c.status)) << c.entry;
        EXPECT_TRUE(offeredName.isEmpty()) << c.entry;
        EXPECT_FALSE(FormLoaded<CFormDown>()) << c.entry;
    }

    // Cancelled: nothing opens.
    setList({QStringLiteral("HTTP://host/a/b.MP3")});
    r.List1->setListIndex(0);
    // An empty choice is how the dialog handler reports Cancel.
    choice.clear();
    r.menu下载_Click();
    EXPECT_EQ(offeredName, QStringLiteral("b.MP3"));
    EXPECT_EQ(offeredFilter, QStringLiteral("*.MP3|*.MP3"));
    EXPECT_EQ(offeredExt, QStringLiteral("MP3"));
    EXPECT_FALSE(FormLoaded<CFormDown>());
    EXPECT_EQ(r.Top(), 600);

    choice = testenv::Root() + QStringLiteral("/saved.MP3");
    r.menu下载_Click();
    ASSERT_TRUE(FormLoaded<CFormDown>());
    EXPECT_TRUE(FormDown().isVisible());
    EXPECT_EQ(FormDown().Label7->Caption(), QStringLiteral("HTTP://host/a/b.MP3"));
    EXPECT_EQ(FormDown().Label2->Caption(), choice);
    // Once the download window opens, the main window moves out above the screen.
    EXPECT_EQ(r.Top(), -r.Height());
}

TEST_F(WebCommandsTest, AnHttpsEntryIsDownloadedWhole)
{
    REQUIRE_TLS();
    testhttp::Server tls(testtls::Trusted());
    // 180000 bytes sent in 4000-byte chunks make 45 chunks, all of which must arrive for the file
    // to match.
    const QByteArray body = testhttp::Pattern(180000);
    tls.route("/a/b.mp3", Response::Chunked(body, 4000));
    const QString choice = testenv::Root() + QStringLiteral("/b.mp3");
    SetFileDialogHandler([&](const VbCommonDialog&, bool) { return choice; });
    // The scheme is written in upper case to check that the download still recognises HTTPS.
    const QString entry = tls.url("/a/b.mp3").replace(QStringLiteral("https://"), QStringLiteral("HTTPS://"));
    setList({entry});
    r.List1->setListIndex(0);
    r.menu下载->action()->trigger();
    ASSERT_TRUE(FormLoaded<CFormDown>());
    EXPECT_EQ(FormDown().Label7->Caption(), entry);
    // Starts the download and returns only after it has finished, since the result and the file
    // are checked right after.
    FormDown().Command1_Click();
    EXPECT_EQ(FormDown().Label5->Caption(), QStringLiteral("下载成功！"));
    EXPECT_EQ(testenv::ReadFile(choice), body);
}

TEST_F(WebCommandsTest, LyricsCommandSearchesTheNameWithoutItsExtension)
{
    server.route("/m", Response::Fixed("<html><body>没有结果</body></html>"));
    setList({QStringLiteral("/music/track01.live.mp3")});
    r.List1->setListIndex(0);
    r.menu歌词->action()->trigger();
    ASSERT_EQ(server.requestCount(), 1);
    // Only the last extension is dropped: "track01.live.mp3" is searched as "track01.live", and
    // exactly one request reaches /m.
    EXPECT_EQ(server.lastRequest().queryValue("word"), QByteArray("track01.live"));
    ASSERT_TRUE(FormLoaded<CSong>());
    EXPECT_EQ(Song().Text1->Text(), QStringLiteral("track01.live"));
    EXPECT_TRUE(Song().isVisible());
}
