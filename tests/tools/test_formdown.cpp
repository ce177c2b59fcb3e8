// The media downloader against HTTP servers on 127.0.0.1: complete, stopped,
// refused and broken downloads, the replace-only-when-complete rule, the
// close refusal, progress and speed, and the transfer states it shows.
#include "tests/support/httpserver.h"
#include "tests/support/proxyserver.h"
#include "tests/support/testenv.h"
#include "tests/support/tlscert.h"

#include "platform/progfolder.h"
#include "platform/vbinputs.h"
#include "platform/vboptions.h"
#include "platform/vbcontrols.h"
#include "platform/vbdialogs.h"
#include "platform/vbinputs.h"
#include "tools/formdown.h"
#include "tools/inet.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <gtest/gtest.h>

using testhttp::Response;

namespace {
// Down_*.dat files left in a folder.
QStringList leftovers(const QString& dir)
{
    // Down_*.dat files in the folder. The tests expect this list to be empty after every download,
    // whether it completed or not.
    return QDir(dir).entryList({QStringLiteral("Down_*.dat")}, QDir::Files);
}
} // namespace

// Each test gets a fresh home and its own downloads folder. A message-box handler records each
// prompt and its style and returns answer, which is Yes unless a test changes it.
class FormDownTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testenv::FreshHome();
        // The static counter gives each test a new folder, so files from earlier tests never count
        // as leftovers.
        dir = testenv::Root() + QStringLiteral("/downloads%1").arg(++counter);
        QDir().mkpath(dir);
        platform::SetMsgBoxHandler([this](const QString& prompt, int style, const QString&) {
            asked << prompt;
            askedStyle = style;
            return answer;
        });
    }
    void TearDown() override
    {
        platform::SetMsgBoxHandler(nullptr);
        // Downloading is cleared before Unload, so a form still mid-transfer is not kept open by
        // the close refusal.
        if (CFormDown* f = platform::FormIfLoaded<CFormDown>()) {
            f->Downloading = false;
            f->Unload();
        }
        testenv::FlushDeletes();
    }
    // Opens the downloader, with the URL in Label7 and the target file in Label2. An idle timeout
    // of 400 ms and a request wait of 3 s make broken transfers end quickly.
    CFormDown& window(const QString& url, const QString& file)
    {
        CFormDown& f = FormDown();
        f.Inet1->IdleTimeoutMs = 400;
        f.Inet1->RequestWaitMs = 3000;
        f.Label7->setCaption(url);
        f.Label2->setCaption(file);
        return f;
    }
    static inline int counter = 0;
    testhttp::Server server;
    QString dir;
    QStringList asked;
    int askedStyle = 0;
    int answer = platform::vbYes;
    QObject ctx;  // timers of a test die with it
};

// Fixed length, 3000-byte chunks, no length (ended by closing the connection) and a zero-byte body
// must all save byte-for-byte, ask nothing, reset the controls and leave no temporary file.
TEST_F(FormDownTest, DownloadsWholeFilesOfEveryFraming)
{
    const QByteArray body = testhttp::Pattern(300000);
    server.route("/a.mp3", Response::Fixed(body));
    server.route("/b.mp3", Response::Chunked(body, 3000));
    server.route("/c.mp3", Response::NoLength(body));
    server.route("/zero.mp3", Response::Fixed(QByteArray()));
    for (const char* name : {"a.mp3", "b.mp3", "c.mp3", "zero.mp3"}) {
        const QString file = dir + u'/' + QString::fromLatin1(name);
        CFormDown& f = window(server.url(u'/' + QString::fromLatin1(name)), file);
        EXPECT_EQ(f.Label5->Caption(), QStringLiteral("没有开始。"));
        // Command1_Click runs the whole transfer before returning, so the state can be checked on
        // the next line.
        f.Command1_Click();
        EXPECT_EQ(f.Label5->Caption(), QStringLiteral("下载成功！")) << name;
        EXPECT_EQ(testenv::ReadFile(file), QString::fromLatin1(name) == "zero.mp3" ? QByteArray() : body) << name;
        EXPECT_EQ(f.Command1->Caption(), QStringLiteral("开始下载"));
        EXPECT_EQ(f.ProgressBar1->Value(), 0);
        EXPECT_FALSE(f.Downloading);
        EXPECT_TRUE(leftovers(dir).isEmpty()) << leftovers(dir).join(' ').toStdString();
        // Command2 closes the idle window; the next iteration gets a newly loaded one.
        f.Command2_Click();
        EXPECT_FALSE(platform::FormLoaded<CFormDown>());
        testenv::FlushDeletes();
    }
    EXPECT_TRUE(asked.isEmpty());
}

TEST_F(FormDownTest, FailuresLeaveNoTarget)
{
    // The cases are a 404, an unsized empty body, a body cut after 1000 of 5000 bytes, and the
    // same cut body on a connection that then hangs.
    Response shortBody = Response::Fixed(testhttp::Pattern(5000));
    shortBody.sendBytes = 1000;
    Response stall = shortBody;
    // The connection stays open after the partial body, so only the 400 ms idle timeout ends this
    // transfer.
    stall.hangAfterSend = true;
    server.route("/short.mp3", shortBody);
    server.route("/stall.mp3", stall);
    server.route("/empty.mp3", Response::NoLength(QByteArray()));
    struct Case {
        const char* path;
        const char* text;
    } cases[] = {
        {"/missing.mp3", "文件可能不存在！"},
        {"/empty.mp3", "文件可能不存在！"},
        {"/short.mp3", "下载中断！"},
        {"/stall.mp3", "下载中断！"},
    };
    for (const Case& c : cases) {
        const QString file = dir + "/out.mp3";
        CFormDown& f = window(server.url(QString::fromUtf8(c.path)), file);
        f.Command1_Click();
        EXPECT_EQ(f.Label5->Caption(), QString::fromUtf8(c.text)) << c.path;
        EXPECT_FALSE(QFileInfo::exists(file)) << c.path;
        // Nor a temporary file beside it.
        EXPECT_EQ(QDir(dir).entryList({"Down_*"}, QDir::Files), QStringList()) << c.path;
        EXPECT_EQ(f.Command1->Caption(), QStringLiteral("开始下载"));
        EXPECT_FALSE(f.Downloading);
    }
}

TEST_F(FormDownTest, AnExistingTargetIsReplacedOnlyWhenTheNewCopyIsComplete)
{
    const QString file = dir + "/song.mp3";
    testenv::WriteFile(file, "old copy");
    // 40000 bytes in 4000-byte pieces every 20 ms take about 200 ms, so the read at 80 ms falls in
    // mid-transfer.
    Response drip = Response::Generated(40000);
    drip.dripBytes = 4000;
    drip.dripMs = 20;
    server.route("/song.mp3", drip);

    // "No" changes nothing and fetches nothing.
    answer = platform::vbNo;
    CFormDown& f = window(server.url("/song.mp3"), file);
    f.Command1_Click();
    ASSERT_EQ(asked, QStringList{QStringLiteral("文件已经存在，需要重新下载吗？")});
    // 36 is vbYesNo (4) plus vbQuestion (32).
    EXPECT_EQ(askedStyle, 36);
    // Answering No returns before any request reaches the server.
    EXPECT_EQ(server.requestCount(), 0);
    EXPECT_EQ(testenv::ReadFile(file), QByteArray("old copy"));

    answer = platform::vbYes;
    QByteArray during;
    QTimer::singleShot(80, &ctx, [&] { during = testenv::ReadFile(file); });
    f.Command1_Click();
    EXPECT_EQ(during, QByteArray("old copy"));
    EXPECT_EQ(f.Label5->Caption(), QStringLiteral("下载成功！"));
    EXPECT_EQ(testenv::ReadFile(file), testhttp::Pattern(40000));
    EXPECT_TRUE(leftovers(dir).isEmpty());
}

TEST_F(FormDownTest, StopAndCloseDuringADownload)
{
    // 2,000,000 bytes at 2048 every 60 ms take about a minute. Both timers fire inside the outer
    // Command1_Click: a close at 100 ms and a second Command1 click at 250 ms that stops the
    // transfer.
    Response drip = Response::Generated(2000000);
    drip.dripBytes = 2048;
    drip.dripMs = 60;
    server.route("/long.mp3", drip);
    const QString file = dir + "/long.mp3";
    CFormDown& f = window(server.url("/long.mp3"), file);
    // The guard shows the form survives the refused close and is deleted only after the idle close
    // and FlushDeletes.
    QPointer<CFormDown> guard(&f);

    bool closed = true;
    QString captionDuring;
    QTimer::singleShot(100, &ctx, [&] {
        captionDuring = f.Command1->Caption();
        f.Command2_Click();  // refused while downloading
        closed = !platform::FormLoaded<CFormDown>();
    });
    QTimer::singleShot(250, &ctx, [&] { f.Command1_Click(); });  // the stop
    QElapsedTimer t;
    t.start();
    f.Command1_Click();
    EXPECT_LT(t.elapsed(), 20000);  // the whole file takes a minute
    EXPECT_EQ(captionDuring, QStringLiteral("停止下载"));
    EXPECT_FALSE(closed);
    EXPECT_EQ(f.Label5->Caption(), QStringLiteral("下载中断！"));
    EXPECT_EQ(f.Command1->Caption(), QStringLiteral("开始下载"));
    EXPECT_FALSE(QFileInfo::exists(file));
    // The stopped download leaves no partial file behind.
    EXPECT_TRUE(leftovers(dir).isEmpty()) << leftovers(dir).join(u' ').toStdString();

    // A second start writes anew.
    server.route("/long.mp3", Response::Generated(1000));
    // A second start on the same form, against a 1000-byte route, writes the whole new file.
    f.Command1_Click();
    EXPECT_EQ(QFileInfo(file).size(), 1000);

    f.Command2_Click();
    EXPECT_FALSE(platform::FormLoaded<CFormDown>());
    EXPECT_TRUE(leftovers(dir).isEmpty());
    ASSERT_FALSE(guard.isNull());
    testenv::FlushDeletes();
    EXPECT_TRUE(guard.isNull());
}

TEST_F(FormDownTest, ProgressSpeedAndStates)
{
    Response drip = Response::Generated(60000);
    drip.dripBytes = 3000;
    drip.dripMs = 60;  // 20 pieces over about 1.2 s
    server.route("/clip.mp3", drip);
    const QString file = dir + "/clip.mp3";
    CFormDown& f = window(server.url("/clip.mp3"), file);
    // Every state the transfer emits is recorded. Label5 and the bar are sampled every 20 ms while
    // Command1_Click runs, and the largest bar value is kept.
    QList<int> states;
    QObject::connect(f.Inet1, &tools::InetTransfer::StateChanged, [&](int s) { states << s; });
    QStringList texts;
    double barMax = 0;
    double barValue = 0;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        texts << f.Label5->Caption();
        barMax = f.ProgressBar1->Max();
        barValue = std::max(barValue, f.ProgressBar1->Value());
    });
    sampler.start(20);
    f.Command1_Click();
    sampler.stop();
    EXPECT_EQ(f.Label5->Caption(), QStringLiteral("下载成功！"));
    // The resolving text can fall between samples, so a first emitted state of icResolvingHost is
    // accepted instead.
    EXPECT_TRUE(texts.contains(QStringLiteral(" 查询主机的 IP ...")) || states.first() == tools::icResolvingHost);
    EXPECT_TRUE(states.contains(tools::icReceivingResponse));
    EXPECT_TRUE(states.contains(tools::icResponseCompleted));
    bool progress = false;
    for (const QString& s : texts)
        if (s.startsWith(QStringLiteral("正在下载：")) && s.endsWith(QStringLiteral(" KB/60.00 KB "))) progress = true;
    EXPECT_TRUE(progress) << texts.join(" | ").toStdString();
    EXPECT_FLOAT_EQ(barMax, 61.0f);
    EXPECT_GT(barValue, 0);
    // The speed figure: KB since the last display, as a plain decimal number.
    bool ok = false;
    const double speed = f.Label9->Caption().toDouble(&ok);
    EXPECT_TRUE(ok) << f.Label9->Caption().toStdString();
    EXPECT_GT(speed, 0);
    EXPECT_GT(f.LastSize, 0);
}

// A directory at the target path makes the final rename fail. That is shown as an interrupted
// download, and the directory is left in place.
TEST_F(FormDownTest, AFailedFinalRenameIsReported)
{
    server.route("/a.mp3", Response::Fixed("data"));
    const QString target = dir + "/taken";
    QDir().mkpath(target + "/inside");  // a folder where the file should go
    CFormDown& f = window(server.url("/a.mp3"), target);
    f.Command1_Click();
    EXPECT_EQ(f.Label5->Caption(), QStringLiteral("下载中断！"));
    EXPECT_TRUE(QFileInfo(target).isDir());
}

TEST_F(FormDownTest, HttpsFilesAreSavedWholeAndAFailedConnectionSaysWhy)
{
    // The test runs only where TLS is available. First a server with a trusted certificate must
    // deliver a chunked body whole.
    REQUIRE_TLS();
    testhttp::Server tls(testtls::Trusted());
    const QByteArray body = testhttp::Pattern(250000);
    tls.route("/a.mp3", Response::Chunked(body, 5000));
    const QString file = dir + "/a.mp3";
    CFormDown& f = window(tls.url("/a.mp3"), file);
    f.Command1_Click();
    EXPECT_EQ(f.Label5->Caption(), QStringLiteral("下载成功！"));
    EXPECT_EQ(testenv::ReadFile(file), body);
    EXPECT_TRUE(leftovers(dir).isEmpty());

    // A certificate nobody trusts, and a proxy that wants a login: nothing is
    // saved, and the transfer's error state with its reason stays on show.
    testhttp::Server stranger(testtls::Untrusted());
    stranger.route("/b.mp3", Response::Fixed(body));
    testproxy::Proxy proxy;
    proxy.requireLogin("user", "secret");
    // media.test is reached only through the proxy. http_proxy points at it for the cases and is
    // afterwards restored, or unset if it was unset.
    const QString viaProxy = QStringLiteral("http://media.test:%1/a.mp3").arg(server.port());
    server.route("/a.mp3", Response::Fixed(body));
    struct Case {
        QString url;
        const char* because;
    } cases[] = {
        {stranger.url("/b.mp3"), "加密连接失败"},
        {viaProxy, "要求登录"},
    };
    const QByteArray oldProxy = qgetenv("http_proxy");
    qputenv("http_proxy", proxy.address().toUtf8());
    for (const Case& c : cases) {
        const QString target = dir + "/b.mp3";
        CFormDown& g = window(c.url, target);
        g.Command1_Click();
        const QString shown = g.Label5->Caption();
        // Both failures show the error state with the cannot-connect code, and the reason text
        // says which failure it was.
        EXPECT_TRUE(shown.startsWith(QStringLiteral(" 发生错误!%1 ").arg(tools::icErrCannotConnect)))
            << shown.toStdString();
        EXPECT_TRUE(shown.contains(QString::fromUtf8(c.because))) << shown.toStdString();
        EXPECT_FALSE(QFileInfo::exists(target));
        EXPECT_FALSE(g.Downloading);
        EXPECT_EQ(g.Command1->Caption(), QStringLiteral("开始下载"));
    }
    if (oldProxy.isNull()) qunsetenv("http_proxy");
    else qputenv("http_proxy", oldProxy);
    // Neither the untrusted server nor the direct server saw a request, so the handshake and the
    // proxy's login demand each stopped the transfer before any request was forwarded.
    EXPECT_EQ(stranger.requestCount(), 0);
    EXPECT_EQ(server.requestCount(), 0);
}
