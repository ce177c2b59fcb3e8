// The transfer class over TLS against a server on 127.0.0.1 whose
// certificate this test process trusts: every framing, bodies cut in every
// place, ended by a TCP close, by a close_notify that leaves the TCP
// connection open, or by a reset, each judged at once rather than after the
// idle time-out; and a certificate nobody trusts.
#include "tests/support/httpserver.h"
#include "tests/support/testenv.h"
#include "tests/support/tlscert.h"

#include "tools/inet.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using testhttp::Response;
using tools::InetTransfer;
using Ending = Response::Ending;

namespace {

// Gives each ending the label that the loops below attach to every failed expectation, so a
// failure says which ending broke it; the switch covers all four enumerators, so "?" comes back
// only for a value outside them.
const char* endingName(Ending e)
{
    switch (e) {
    case Ending::Close: return "close";
    case Ending::CloseNotify: return "close_notify, TCP open";
    case Ending::Reset: return "reset";
    case Ending::Hang: return "hang";
    }
    return "?";
}

// A result judged "at once" comes well within this; one that waited for the
// idle time-out or the wait for an answer takes the whole of it.
constexpr qint64 kAtOnceMs = tools::DefaultIdleTimeoutMs / 3;

} // namespace

// Each test builds its own server presenting the trusted certificate and its own transfer object
// named "Inet1". The cases inside one test run one after another through that single object, so
// every case after the first also checks that it can be used again.
class InetTlsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_TLS();
        // A fresh home per test, so the target file under the test root never carries over from an
        // earlier test.
        testenv::FreshHome();
        // Built after the TLS check, so no server is started when that check stops the test.
        server = std::make_unique<testhttp::Server>(testtls::Trusted());
        // The real idle time-out, and as long a wait for the answer: a
        // result that waits for either is a fault.
        inet.IdleTimeoutMs = tools::DefaultIdleTimeoutMs;
        // Both waits equal the idle time-out, so kAtOnceMs is a third of either one, and a case
        // that sat out a wait cannot pass the timing check.
        inet.RequestWaitMs = tools::DefaultIdleTimeoutMs;
    }
    // One fixed path, written again by every fetch in a test.
    QString target() const { return testenv::Root() + QStringLiteral("/dl/out.dat"); }

    // Sends the request and waits for the headers. If no answer comes within RequestWaitMs, it
    // returns NetworkFailed before it touches the file. Otherwise it streams the body into the
    // target with the announced Content-Length. The count of bytes written goes back through
    // written when the caller passes it.
    InetTransfer::Received fetch(const QString& url, qint64* written = nullptr)
    {
        inet.Execute(url);
        if (!inet.WaitForResponse(inet.RequestWaitMs)) return InetTransfer::Received::NetworkFailed;
        QDir().mkpath(QFileInfo(target()).absolutePath());
        QFile f(target());
        // Truncate keeps a shorter body from leaving the tail of an earlier case's longer one
        // behind.
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return InetTransfer::Received::WriteFailed;
        return inet.ReceiveToFile(f, inet.ContentLength(), -1, 2048, nullptr, nullptr, written);
    }

    std::unique_ptr<testhttp::Server> server;
    InetTransfer inet{QStringLiteral("Inet1")};
};

TEST_F(InetTlsTest, WholeBodiesOfEveryFramingEndCompleteAtOnce)
{
    // 70001 bytes, an odd size, so no framing ends on a round boundary.
    const QByteArray body = testhttp::Pattern(70001);
    struct Case {
        const char* name;
        Response response;
    } framings[] = {
        {"length", Response::Fixed(body)},
        {"chunked", Response::Chunked(body, 1000)},
        {"close-delimited", Response::NoLength(body)},
    };
    // Two endings times three framings make six cases. Each one must end Complete within
    // kAtOnceMs, so the end of the body itself must finish the transfer and not the idle time-out.
    for (Ending ending : {Ending::Close, Ending::CloseNotify}) {
        for (Case& c : framings) {
            const QString label = QStringLiteral("%1, %2").arg(c.name, endingName(ending));
            // The case's response is changed in place, and route puts it in place of the one the
            // previous case left under "/body".
            c.response.ending = ending;
            server->route("/body", c.response);
            QElapsedTimer t;
            t.start();
            qint64 written = 0;
            EXPECT_EQ(fetch(server->url("/body"), &written), InetTransfer::Received::Complete) << label.toStdString();
            EXPECT_LT(t.elapsed(), kAtOnceMs) << label.toStdString();
            EXPECT_EQ(written, body.size()) << label.toStdString();
            EXPECT_EQ(testenv::ReadFile(target()), body) << label.toStdString();
            EXPECT_TRUE(inet.BodyComplete()) << label.toStdString();
        }
    }
}

// Each cut stops 500 bytes of data short of a finished body. Fifteen cases in all: five cuts under
// three endings.
TEST_F(InetTlsTest, CutBodiesFailAtOnceWithTheCutBodyError)
{
    const QByteArray data = testhttp::Pattern(500);
    // Builds a response whose raw bytes are given as they stand. announce is the length to claim,
    // and only the short Content-Length case sets it, to 5000 against the 500 bytes sent.
    auto wire = [](Response::Framing framing, const QByteArray& bytes, qint64 announce = -1) {
        Response r;
        r.framing = framing;
        r.wire = bytes;
        r.announce = announce;
        return r;
    };
    using F = Response::Framing;
    struct Case {
        const char* name;
        Response response;
    } cuts[] = {
        {"short Content-Length", wire(F::Length, data, 5000)},
        {"mid-chunk", wire(F::Chunked, "1f4\r\n" + data.left(200))},
        {"at a chunk boundary", wire(F::Chunked, "1f4\r\n" + data + "\r\n")},
        {"inside a chunk-size line", wire(F::Chunked, "1f4\r\n" + data + "\r\n1f")},
        {"after the last chunk", wire(F::Chunked, "1f4\r\n" + data + "\r\n0\r\n")},
    };
    // Each case must fail with NetworkFailed within kAtOnceMs. This covers a close_notify that
    // leaves the TCP connection open, which the transfer must take as the end without waiting.
    for (Ending ending : {Ending::CloseNotify, Ending::Close, Ending::Reset}) {
        for (Case& c : cuts) {
            const QString label = QStringLiteral("%1, %2").arg(c.name, endingName(ending));
            c.response.ending = ending;
            server->route("/cut", c.response);
            QElapsedTimer t;
            t.start();
            EXPECT_EQ(fetch(server->url("/cut")), InetTransfer::Received::NetworkFailed) << label.toStdString();
            EXPECT_LT(t.elapsed(), kAtOnceMs) << label.toStdString();
            EXPECT_TRUE(inet.Failed()) << label.toStdString();
            EXPECT_FALSE(inet.BodyComplete()) << label.toStdString();
            // A reset only has to not come out as a time-out. The two clean closes must give the
            // aborted-connection error and its exact text.
            if (ending == Ending::Reset) {
                EXPECT_NE(inet.ErrorNumber(), tools::icErrTimeout) << label.toStdString();
            } else {
                EXPECT_EQ(inet.ErrorNumber(), tools::icErrConnectionAborted) << label.toStdString();
                EXPECT_EQ(inet.ErrorDescription(), QStringLiteral("数据没有收全，连接已断开")) << label.toStdString();
            }
        }
    }
}

// A request over TLS must report the same nine states, in the same order, as plain HTTP, and send
// the Host header with its port.
TEST_F(InetTlsTest, StatesAndHeadersAreThoseOfPlainHttp)
{
    server->route("/h", Response::Fixed("hello"));
    QList<int> states;
    QObject::connect(&inet, &InetTransfer::StateChanged, [&](int s) { states << s; });
    inet.Execute(server->url("/h"));
    ASSERT_TRUE(inet.WaitForResponse(testenv::kHangMs));
    EXPECT_EQ(inet.GetHeader("Content-Length"), QStringLiteral("5"));
    QByteArray all;
    // Reads two bytes at a time until an empty chunk comes back. For "hello" that is "he", "ll"
    // and "o", then empty.
    for (QByteArray c; !(c = inet.GetChunk(2)).isEmpty();) all += c;
    EXPECT_EQ(all, QByteArray("hello"));
    EXPECT_EQ(states, (QList<int>{tools::icResolvingHost, tools::icHostResolved, tools::icConnecting,
                                  tools::icConnected, tools::icRequesting, tools::icRequestSent,
                                  tools::icReceivingResponse, tools::icResponseReceived,
                                  tools::icResponseCompleted}));
    EXPECT_EQ(server->lastRequest().header("Host"), QStringLiteral("127.0.0.1:%1").arg(server->port()).toLatin1());
    // The one-call fetch on the same server must return the whole body.
    EXPECT_EQ(inet.OpenURL(server->url("/h")), QByteArray("hello"));
}

// The handshake against the untrusted certificate must fail at once with the cannot-connect error
// and the error state. requestCount of 0 shows that no request got through before the refusal.
TEST_F(InetTlsTest, ACertificateNobodyTrustsIsRefusedBeforeAnyRequest)
{
    testhttp::Server stranger(testtls::Untrusted());
    stranger.route("/a.mp3", Response::Fixed("secret"));
    QElapsedTimer t;
    t.start();
    inet.Execute(stranger.url("/a.mp3"));
    // Refused at once, not after the whole wait for an answer.
    EXPECT_FALSE(inet.WaitForResponse(inet.RequestWaitMs));
    EXPECT_LT(t.elapsed(), kAtOnceMs);
    EXPECT_EQ(inet.ErrorNumber(), tools::icErrCannotConnect);
    EXPECT_FALSE(inet.ErrorDescription().isEmpty());
    EXPECT_EQ(inet.State(), tools::icError);
    EXPECT_TRUE(inet.OpenURL(stranger.url("/a.mp3")).isEmpty());
    EXPECT_EQ(stranger.requestCount(), 0);
}

// A 302 from the plain server points at the TLS server. The body must arrive through that one
// fetch call.
TEST_F(InetTlsTest, RedirectsMayMoveFromHttpToHttps)
{
    testhttp::Server plain;
    Response moved = Response::Status(302);
    moved.headers << qMakePair(QByteArray("Location"), server->url("/files/b.mp3").toLatin1());
    plain.route("/a.mp3", moved);
    server->route("/files/b.mp3", Response::Chunked("over TLS", 3));
    EXPECT_EQ(fetch(plain.url("/a.mp3")), InetTransfer::Received::Complete);
    EXPECT_EQ(testenv::ReadFile(target()), QByteArray("over TLS"));
}
