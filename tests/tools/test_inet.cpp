// The transfer class and the update window's fetch variant against HTTP
// servers on 127.0.0.1: framing, lengths, short and stalled bodies, errors,
// states, and large bodies streamed to disk.
#include "tests/support/httpserver.h"
#include "tests/support/testenv.h"

#include "platform/progfolder.h"
#include "platform/vbcontrols.h"
#include "platform/vbinputs.h"
#include "platform/vbrichtextbox.h"
#include "tools/devtools.h"
#include "tools/inet.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTimer>
#include <gtest/gtest.h>
#include <unistd.h>

using testhttp::Response;
using tools::InetTransfer;

namespace {

// An unopenable file yields an empty array, which never equals a 20-byte SHA-1 digest, so a
// missing download fails the comparison instead of matching an empty body.
QByteArray sha1OfFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QCryptographicHash h(QCryptographicHash::Sha1);
    h.addData(&f);
    return h.result();
}

QByteArray sha1(const QByteArray& b) { return QCryptographicHash::hash(b, QCryptographicHash::Sha1); }

// A port on 127.0.0.1 with nobody listening.
quint16 closedPort()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

} // namespace

class InetTest : public ::testing::Test {
protected:
    // Every test starts from a fresh home. The 400 ms idle time-out keeps the stalled-body cases
    // short, and RequestWaitMs is the wait that fetch passes to WaitForResponse.
    void SetUp() override
    {
        testenv::FreshHome();
        inet.IdleTimeoutMs = 400;
        inet.RequestWaitMs = 3000;
    }
    QString target(const QString& name = QStringLiteral("out.dat")) { return testenv::Root() + "/dl/" + name; }

    // Execute + wait + ReceiveToFile, as the download routines do.
    InetTransfer::Received fetch(const QString& url, const QString& path, qint64 limit = -1, qint64* written = nullptr)
    {
        inet.Execute(url);
        if (!inet.WaitForResponse(inet.RequestWaitMs)) return InetTransfer::Received::NetworkFailed;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return InetTransfer::Received::WriteFailed;
        return inet.ReceiveToFile(f, inet.ContentLength(), limit, 2048, nullptr, nullptr, written);
    }

    testhttp::Server server;
    InetTransfer inet{QStringLiteral("Inet1")};
    // Single-shot lambdas in the tests capture locals by reference, so parenting their timers here
    // keeps them from firing after those locals are gone.
    QObject ctx;  // timers of a test die with it
};

// Each framing is fetched into the same target, and the expected length column shows ContentLength
// reporting -1 whenever no Content-Length header is sent. 300001 is not a multiple of 1000, so the
// chunked route ends with a one-byte chunk: 300 chunks of 1000 plus one of 1.
TEST_F(InetTest, BodiesOfEveryFramingArriveWhole)
{
    const QByteArray body = testhttp::Pattern(300001);
    server.route("/fixed", Response::Fixed(body));
    server.route("/chunked", Response::Chunked(body, 1000));
    server.route("/close", Response::NoLength(body));
    server.route("/empty", Response::Fixed(QByteArray()));
    struct Case {
        const char* path;
        qint64 length;
        QByteArray body;
    } cases[] = {
        {"/fixed", 300001, body}, {"/chunked", -1, body}, {"/close", -1, body}, {"/empty", 0, QByteArray()}};
    for (const Case& c : cases) {
        // Starting at -1 rather than 0 shows that ReceiveToFile actually reported a count, since 0
        // is the expected value for /empty.
        qint64 written = -1;
        ASSERT_EQ(fetch(server.url(c.path), target(), -1, &written), InetTransfer::Received::Complete) << c.path;
        EXPECT_EQ(inet.ContentLength(), c.length) << c.path;
        EXPECT_EQ(written, c.body.size()) << c.path;
        EXPECT_EQ(sha1OfFile(target()), sha1(c.body)) << c.path;
        EXPECT_EQ(inet.HttpStatus(), 200);
    }
}

TEST_F(InetTest, ShortStalledAndRefusedTransfersFail)
{
    // The header declares 5000 bytes but only 1000 are sent. shortHang then keeps the socket open
    // instead of closing it, and chunkedCut stops after 1500 bytes, before the chunked body's end
    // marker.
    Response shortClose = Response::Fixed(testhttp::Pattern(5000));
    shortClose.sendBytes = 1000;
    Response shortHang = shortClose;
    shortHang.hangAfterSend = true;
    Response chunkedCut = Response::Chunked(testhttp::Pattern(5000), 500);
    chunkedCut.sendBytes = 1500;
    server.route("/short", shortClose);
    server.route("/stall", shortHang);
    server.route("/cut", chunkedCut);

    // The connection ends before the declared length, which counts as a network failure and leaves
    // Failed() true.
    EXPECT_EQ(fetch(server.url("/short"), target()), InetTransfer::Received::NetworkFailed);
    EXPECT_TRUE(inet.Failed());
    EXPECT_EQ(fetch(server.url("/cut"), target()), InetTransfer::Received::NetworkFailed);

    QElapsedTimer t;
    t.start();
    // Only the idle time-out can end this transfer, because the server neither sends nor closes.
    EXPECT_EQ(fetch(server.url("/stall"), target()), InetTransfer::Received::NetworkFailed);
    EXPECT_EQ(inet.ErrorNumber(), tools::icErrTimeout);
    // The idle time-out set here, not the default one nor an endless wait.
    EXPECT_LT(t.elapsed(), tools::DefaultIdleTimeoutMs / 3);

    // A refused connection makes WaitForResponse return false with the cannot-connect error.
    inet.Execute(QStringLiteral("http://127.0.0.1:%1/x").arg(closedPort()));
    EXPECT_FALSE(inet.WaitForResponse(3000));
    EXPECT_EQ(inet.ErrorNumber(), tools::icErrCannotConnect);

    // A URL with no host fails inside Execute itself: nothing is running afterwards, no wait is
    // needed, and reading the body gives nothing.
    inet.Execute(QStringLiteral("http://"));
    EXPECT_FALSE(inet.StillExecuting());
    EXPECT_EQ(inet.ErrorNumber(), tools::icErrInvalidUrl);
    EXPECT_TRUE(inet.GetChunk(100).isEmpty());
}

// The header is delayed 2000 ms, past the 200 ms wait. The wait must both report the time-out and
// end the transfer, not just return early.
TEST_F(InetTest, NoAnswerWithinTheWaitIsAFailure)
{
    Response slow = Response::Fixed("late");
    slow.headerDelayMs = 2000;
    server.route("/slow", slow);
    inet.Execute(server.url("/slow"));
    EXPECT_TRUE(inet.StillExecuting());
    EXPECT_FALSE(inet.WaitForResponse(200));
    EXPECT_EQ(inet.ErrorNumber(), tools::icErrTimeout);
    EXPECT_FALSE(inet.StillExecuting());
}

// The handler is connected before Execute so that the first state change is recorded. Header
// lookup ignores case ("x-extra"), and a missing header gives a null string. Reading in 2-byte
// chunks takes three reads ("he", "ll", "o") before the empty chunk ends the loop.
TEST_F(InetTest, HeadersStatusAndStates)
{
    Response r = Response::Fixed("hello");
    r.headers << qMakePair(QByteArray("X-Extra"), QByteArray("yes"));
    server.route("/h", r);
    QList<int> states;
    QObject::connect(&inet, &InetTransfer::StateChanged, [&](int s) { states << s; });
    inet.Execute(server.url("/h"));
    ASSERT_TRUE(inet.WaitForResponse(testenv::kHangMs));
    EXPECT_EQ(inet.GetHeader("Content-Length"), QStringLiteral("5"));
    EXPECT_EQ(inet.GetHeader("x-extra"), QStringLiteral("yes"));
    EXPECT_EQ(inet.GetHeader("Missing"), QString());
    EXPECT_EQ(inet.URL(), server.url("/h"));
    QByteArray all;
    for (QByteArray c; !(c = inet.GetChunk(2)).isEmpty();) all += c;
    EXPECT_EQ(all, QByteArray("hello"));
    EXPECT_TRUE(inet.BodyComplete());
    // The connection's steps, in order.
    EXPECT_EQ(states, (QList<int>{tools::icResolvingHost, tools::icHostResolved, tools::icConnecting,
                                  tools::icConnected, tools::icRequesting, tools::icRequestSent,
                                  tools::icReceivingResponse, tools::icResponseReceived,
                                  tools::icResponseCompleted}));

    // A 404 is an answer, not a transfer failure, and not OK either.
    states.clear();
    // The server's record of the request shows which path was asked for and that the request sent
    // Accept-Encoding: identity.
    inet.Execute(server.url("/nothing"));
    ASSERT_TRUE(inet.WaitForResponse(testenv::kHangMs));
    EXPECT_EQ(inet.HttpStatus(), 404);
    EXPECT_FALSE(inet.HttpOk());
    EXPECT_EQ(inet.ResponseCode(), 404);
    EXPECT_EQ(inet.ResponseInfo(), QStringLiteral("Not Found"));
    EXPECT_EQ(server.lastRequest().path, QStringLiteral("/nothing"));
    EXPECT_EQ(server.lastRequest().header("Accept-Encoding"), QByteArray("identity"));
}

// The relative Location "../files/new.mp3" is resolved against /dir/old.mp3, which gives
// /files/new.mp3, as the server's last request confirms.
TEST_F(InetTest, RedirectsAreFollowed)
{
    Response moved = Response::Status(302, "moved");
    moved.headers << qMakePair(QByteArray("Location"), QByteArray("../files/new.mp3"));
    Response loop = Response::Status(301);
    loop.headers << qMakePair(QByteArray("Location"), QByteArray("/loop"));
    server.route("/dir/old.mp3", moved);
    server.route("/files/new.mp3", Response::Fixed("new body"));
    server.route("/loop", loop);

    EXPECT_EQ(fetch(server.url("/dir/old.mp3"), target()), InetTransfer::Received::Complete);
    EXPECT_EQ(testenv::ReadFile(target()), QByteArray("new body"));
    EXPECT_EQ(server.lastRequest().path, QStringLiteral("/files/new.mp3"));

    // A redirect that never ends is given up after a few rounds.
    server.clearRequests();
    // The /loop route redirects to itself. Six requests (the first plus five follow-ups) reach the
    // server before the last 301 is handed back as the answer.
    inet.Execute(server.url("/loop"));
    ASSERT_TRUE(inet.WaitForResponse(testenv::kHangMs));
    EXPECT_EQ(inet.HttpStatus(), 301);
    EXPECT_FALSE(inet.HttpOk());
    EXPECT_EQ(server.requestCount(), 6);
}

// OpenURL returns the body exactly as sent, surrounding spaces and CRLF included. A 404 gives an
// empty result. With a limit of 100 on a 10000-byte body, the result is 101 bytes, so a caller
// tells truncation by comparing the size with the limit.
TEST_F(InetTest, OpenUrlFetchesSmallTexts)
{
    server.route("/vertion.txt", Response::Fixed(" 5.4.1261 \r\n", "text/plain"));
    server.route("/big", Response::Generated(10000));
    EXPECT_EQ(inet.OpenURL(server.url("/vertion.txt")), QByteArray(" 5.4.1261 \r\n"));
    EXPECT_TRUE(inet.OpenURL(server.url("/none")).isEmpty());
    EXPECT_EQ(inet.OpenURL(server.url("/big"), 100).size(), 101);  // one byte tells "longer"
}

// With no length header, only the limit can stop the transfer. It ends at 200001 bytes written and
// reports TooLarge.
TEST_F(InetTest, LimitStopsJustPastIt)
{
    server.route("/nolen", Response::Generated(300000, Response::Framing::Close));
    qint64 written = 0;
    EXPECT_EQ(fetch(server.url("/nolen"), target(), 200000, &written), InetTransfer::Received::TooLarge);
    EXPECT_EQ(written, 200001);
}

// At 100 bytes every 20 ms, 100000 bytes take 1000 drips, or 20 s. The timer can only set stop
// while ReceiveToFile runs if that call processes events, and the continue callback then returns
// false and ends the transfer, which must also stop executing.
TEST_F(InetTest, CancelDuringAWaitEndsIt)
{
    Response drip = Response::Generated(100000);
    drip.dripBytes = 100;
    drip.dripMs = 20;
    server.route("/drip", drip);
    bool stop = false;
    QTimer::singleShot(150, &ctx, [&] { stop = true; });
    inet.Execute(server.url("/drip"));
    ASSERT_TRUE(inet.WaitForResponse(testenv::kHangMs));
    QFile f(target());
    QDir().mkpath(QFileInfo(target()).absolutePath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    qint64 written = 0;
    QElapsedTimer t;
    t.start();
    const auto got = inet.ReceiveToFile(f, inet.ContentLength(), -1, 2048, nullptr, [&] { return !stop; }, &written);
    EXPECT_EQ(got, InetTransfer::Received::Stopped);
    EXPECT_LT(t.elapsed(), 5000);  // the whole body takes 20 s
    EXPECT_GT(written, 0);
    EXPECT_LT(written, 100000);
    EXPECT_FALSE(inet.StillExecuting());
}

TEST_F(InetTest, LargeBodiesStreamToDisk)
{
    // 24000007 bytes. The spot checks include offset 65535 and the last byte, and PatternByte
    // gives the byte expected at each offset.
    const qint64 size = 24LL * 1000 * 1000 + 7;
    server.route("/big", Response::Generated(size));
    qint64 written = 0;
    ASSERT_EQ(fetch(server.url("/big"), target(), -1, &written), InetTransfer::Received::Complete);
    EXPECT_EQ(written, size);
    EXPECT_EQ(QFileInfo(target()).size(), size);
    // Spot checks of the content at a few places.
    QFile f(target());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    for (qint64 at : {qint64(0), qint64(65535), qint64(12345678), size - 1}) {
        f.seek(at);
        EXPECT_EQ(f.read(1).at(0), testhttp::PatternByte(at)) << at;
    }
}

// The two windows map states to their own texts. An unknown downloader state is shown as its
// number, and an unknown updater state gives a null string. FormatKB divides by 1000 with two
// decimals: 12288 gives 12.288, shown as "12.29". 5000000000 shows that byte counts beyond 32 bits
// come out whole.
TEST(InetTexts, StateTextsOfBothWindows)
{
    EXPECT_EQ(tools::DownloaderStateText(1, 0, {}), QStringLiteral(" 查询主机的 IP ..."));
    EXPECT_EQ(tools::DownloaderStateText(6, 0, {}), QStringLiteral(" 请求传送数据成功!"));
    EXPECT_EQ(tools::DownloaderStateText(9, 0, {}), QStringLiteral(" 断开连接中 ..."));
    EXPECT_EQ(tools::DownloaderStateText(11, 404, QStringLiteral("Not Found")), QStringLiteral(" 发生错误!404 Not Found"));
    EXPECT_EQ(tools::DownloaderStateText(12, 0, {}), QStringLiteral(" 接收完毕!"));
    EXPECT_EQ(tools::DownloaderStateText(13, 0, {}), QStringLiteral("13"));
    EXPECT_EQ(tools::UpdaterStateText(6), QStringLiteral(" 请求成功!"));
    EXPECT_EQ(tools::UpdaterStateText(10), QStringLiteral(" 脱机成功!"));
    EXPECT_EQ(tools::UpdaterStateText(11), QStringLiteral(" 发生错误!"));
    EXPECT_TRUE(tools::UpdaterStateText(0).isNull());
    EXPECT_EQ(tools::FormatKB(0), QStringLiteral("0.00"));
    EXPECT_EQ(tools::FormatKB(12288), QStringLiteral("12.29"));
    EXPECT_EQ(tools::FormatKB(5000000000LL), QStringLiteral("5000000.00"));
}

// A trailing slash on the folder gives the same folder, and two calls give different names. Every
// name has the length of the sample: "Down_", six characters, then ".dat".
TEST(InetTexts, TemporaryNamesAreUnique)
{
    testenv::FreshHome();
    const QString dir = testenv::Root() + "/tmpnames";
    QDir().mkpath(dir);
    const QString a = tools::NewDownloadTempFile(dir);
    const QString b = tools::NewDownloadTempFile(dir + "/");
    EXPECT_NE(a, b);
    EXPECT_TRUE(QFileInfo(a).fileName().startsWith("Down_"));
    EXPECT_TRUE(a.endsWith(".dat"));
    EXPECT_EQ(QFileInfo(a).absolutePath(), QFileInfo(dir).absoluteFilePath());
    EXPECT_EQ(QFileInfo(a).fileName().size(), QStringLiteral("Down_102030.dat").size());
}

// ---------------------------------------------------------------- the update window's variant

class DownLoadFileTest : public InetTest {
protected:
    // The window's controls and run flag are handed over by pointer. They are fixture members, so
    // they outlive every download call in a test.
    void SetUp() override
    {
        InetTest::SetUp();
        ui.bar = &bar;
        ui.scratch = &scratch;
        ui.message = &message;
        ui.running = &running;
    }
    // The update window downloads into the program folder, which every
    // test has fresh.
    static QString programFile(const char* name) { return platform::ProgramFile(QString::fromLatin1(name)); }
    platform::VbProgressBar bar{QStringLiteral("ProgressBar1")};
    platform::VbRichTextBox scratch{QStringLiteral("RichTextBox1")};
    platform::VbLabel message{QStringLiteral("Label5")};
    // InetDownLoadFile reads this through ui.running; clearing it stops a transfer in progress.
    bool running = true;
    tools::DownLoadFileUi ui;
};

// This variant needs a Content-Length. It sets the bar's maximum and tooltip from that length, and
// a small file's text lands in the rich text box.
TEST_F(DownLoadFileTest, FetchesWithALengthHeaderOnly)
{
    const QByteArray list = "电视一 -> mms://tv/1\r\n电视二 -> mms://tv/2\r\n";
    server.route("/update/C2tv.txt", Response::Fixed(list, "text/plain"));
    server.route("/update/big.zip", Response::Generated(50000));
    server.route("/update/nolen.txt", Response::NoLength(list));
    server.route("/update/Tipofday.txt", Response::Fixed("<html><title>无法找到网页</title></html>"));
    const QString file = programFile("DownL_Temp.dat");

    EXPECT_TRUE(tools::InetDownLoadFile(inet, server.url("/update/C2tv.txt"), file, ui));
    EXPECT_EQ(testenv::ReadFile(file), list);
    EXPECT_EQ(bar.Max(), list.size());
    EXPECT_EQ(bar.ToolTipText(), QString::number(list.size()));
    EXPECT_EQ(scratch.Text(), QString::fromUtf8(list));  // small files pass the not-found test

    EXPECT_TRUE(tools::InetDownLoadFile(inet, server.url("/update/big.zip"), file, ui));
    EXPECT_EQ(QFileInfo(file).size(), 50000);

    // No length header: refused at once, the file untouched.
    testenv::WriteFile(file, "keep");
    // The file is written beforehand so the check can show that a refused download leaves its
    // contents as they were.
    EXPECT_FALSE(tools::InetDownLoadFile(inet, server.url("/update/nolen.txt"), file, ui));
    EXPECT_EQ(testenv::ReadFile(file), QByteArray("keep"));

    // The service's page-not-found page is no list; the file stays for inspection.
    EXPECT_FALSE(tools::InetDownLoadFile(inet, server.url("/update/Tipofday.txt"), file, ui));
    EXPECT_TRUE(QFileInfo::exists(file));

    // A 404 fails without a text of its own.
    message.setCaption(QString());
    EXPECT_FALSE(tools::InetDownLoadFile(inet, server.url("/update/none.txt"), file, ui));
    EXPECT_EQ(message.Caption(), QString());
}

// Each kind of failure sets its own caption. A stall shows the time-out error number at the start
// of its caption.
TEST_F(DownLoadFileTest, FailuresShowTheirErrorTexts)
{
    Response shortBody = Response::Fixed(testhttp::Pattern(5000));
    shortBody.sendBytes = 100;
    Response stall = shortBody;
    stall.hangAfterSend = true;
    server.route("/short", shortBody);
    server.route("/stall", stall);
    const QString file = programFile("DownL_Temp.dat");

    EXPECT_FALSE(tools::InetDownLoadFile(inet, QStringLiteral("http://"), file, ui));
    EXPECT_EQ(message.Caption(), QStringLiteral("地址错误，请重输一遍！"));
    EXPECT_FALSE(tools::InetDownLoadFile(inet, QStringLiteral("http://127.0.0.1:%1/x").arg(closedPort()), file, ui));
    EXPECT_EQ(message.Caption(), QStringLiteral("网络连接失败！"));
    EXPECT_FALSE(tools::InetDownLoadFile(inet, server.url("/short"), file, ui));
    EXPECT_EQ(message.Caption(), QStringLiteral("网络连接失败！"));
    EXPECT_FALSE(tools::InetDownLoadFile(inet, server.url("/stall"), file, ui));
    EXPECT_TRUE(message.Caption().startsWith(QString::number(tools::icErrTimeout))) << message.Caption().toStdString();
}

// 200000 bytes at 512 every 40 ms take about 391 drips, or nearly 16 s. The flag is cleared after
// 200 ms, so a stopped download returns early with a partial file.
TEST_F(DownLoadFileTest, TheRunFlagStopsIt)
{
    Response drip = Response::Generated(200000);
    drip.dripBytes = 512;
    drip.dripMs = 40;
    server.route("/drip", drip);
    QTimer::singleShot(200, &ctx, [&] { running = false; });
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(tools::InetDownLoadFile(inet, server.url("/drip"), programFile("DownL_Temp.dat"), ui));
    EXPECT_LT(t.elapsed(), 5000);  // the whole body takes 16 s
    EXPECT_LT(QFileInfo(programFile("DownL_Temp.dat")).size(), 200000);
}

// A copy of this program installed beside a network module that cannot be
// loaded (its file is no library): transfers fail as ones to an unreachable
// host do, their description naming the module and the loader's reason;
// no browser answers; standard error says it once.
TEST(InetWithoutItsModule, TransfersFailSayingWhyAndNothingCrashes)
{
    // The child process runs with the marker variable set and runs only the Child test; this check
    // keeps the parent test from running again inside it.
    if (qEnvironmentVariableIsSet("QUORVELLA_NETMODULE_CHILD")) GTEST_SKIP();
    const QString base = testenv::Root() + "/broken install";
    // A file that is no library is placed at ../lib/... beside the bin folder, where the child
    // looks for the module relative to its own executable.
    testenv::WriteFile(base + "/lib/quorvella/libquorvella_net.so", "no library");
    ASSERT_TRUE(QDir().mkpath(base + "/bin"));
    const QString copy = base + "/bin/tools test";
    const QString self = QCoreApplication::applicationFilePath();
    // A hard link puts the test binary into the fake install. A copy is the fallback when linking
    // fails.
    if (::link(QFile::encodeName(self).constData(), QFile::encodeName(copy).constData()) != 0) {
        ASSERT_TRUE(QFile::copy(self, copy));
    }

    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QUORVELLA_NETMODULE_CHILD", "1");
    p.setProcessEnvironment(env);
    // Merging the channels captures standard error in the output, so the module's message can be
    // counted. Exactly one occurrence, across two transfers, a proxy lookup and a browser query,
    // shows that it is printed only once.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(copy, {"--gtest_filter=InetWithoutItsModule.Child"});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QByteArray out = p.readAll();
    EXPECT_EQ(p.exitCode(), 0) << out.constData();
    EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.constData();
    EXPECT_EQ(out.count("libquorvella_net.so: "), 1) << out.constData();
}

TEST(InetWithoutItsModule, Child)
{
    // The child runs only when the parent sets the marker, so a normal test run skips it.
    if (!qEnvironmentVariableIsSet("QUORVELLA_NETMODULE_CHILD")) GTEST_SKIP();
    const QString module = QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../lib/quorvella/libquorvella_net.so");
    InetTransfer inet{QStringLiteral("Inet1")};
    // Plain and TLS addresses both need the module. Each one fails as an unreachable host would,
    // and its description carries the module's full path followed by ": " and the loader's text.
    for (const char* url : {"http://127.0.0.1:%1/a.mp3", "https://127.0.0.1:%1/a.mp3"}) {
        inet.Execute(QString::fromLatin1(url).arg(closedPort()));
        EXPECT_FALSE(inet.WaitForResponse(3000));
        EXPECT_EQ(inet.State(), tools::icError);
        EXPECT_EQ(inet.ErrorNumber(), tools::icErrCannotConnect);
        // The file, and what the loader said of it.
        EXPECT_TRUE(inet.ErrorDescription().contains(QStringLiteral("libquorvella_net.so")));
        EXPECT_TRUE(inet.ErrorDescription().contains(module + QStringLiteral(": "))) << inet.ErrorDescription().toStdString();
    }
    QString problem;
    // A proxy lookup reports the same text as its problem, and the browser client finds nothing.
    tools::ProxyForUrl(QUrl(QStringLiteral("http://media.test/")), &problem);
    EXPECT_EQ(problem, inet.ErrorDescription());
    tools::DevToolsClient browser;
    EXPECT_TRUE(browser.ListPages().isEmpty());
    EXPECT_FALSE(browser.FoundBrowser());
}
