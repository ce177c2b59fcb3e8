// The transfer class through an HTTP proxy on 127.0.0.1, set as users set
// it (http_proxy, https_proxy, no_proxy): plain http as an absolute-form
// request, https through a CONNECT tunnel, a proxy that tunnels only to TLS
// ports, a proxy asking for a login, and the hosts that go direct.
#include "tests/support/httpserver.h"
#include "tests/support/proxyserver.h"
#include "tests/support/testenv.h"
#include "tests/support/tlscert.h"

#include "tools/inet.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using testhttp::Response;
using tools::InetTransfer;

namespace {

// Lower- and upper-case forms of every variable, since the proxy choice reads both.
const char* const kProxyVariables[] = {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY",
                                       "all_proxy",  "ALL_PROXY",  "no_proxy",    "NO_PROXY"};

// Sets the proxy variables of the environment for one test and puts the
// old ones back afterwards.
class ProxyEnvironment {
public:
    // Saves each variable that is set, then unsets all of them, so no proxy from the caller's
    // environment leaks into a test.
    ProxyEnvironment()
    {
        for (const char* name : kProxyVariables) {
            if (qEnvironmentVariableIsSet(name)) saved_ << qMakePair(QByteArray(name), qgetenv(name));
            qunsetenv(name);
        }
    }
    // Clears whatever the test set, then restores only the saved ones, so variables that were
    // unset before stay unset.
    ~ProxyEnvironment()
    {
        clear();
        for (const auto& v : saved_) qputenv(v.first.constData(), v.second);
    }
    // Called between table cases so that variables of one case don't carry into the next.
    void clear()
    {
        for (const char* name : kProxyVariables) qunsetenv(name);
    }
    void set(const char* name, const QString& value) { qputenv(name, value.toUtf8()); }

private:
    // Only variables that were set when the object was built, with their values.
    QList<QPair<QByteArray, QByteArray>> saved_;
};

} // namespace

// env is declared first, so it is built before the proxy, servers and transfer and destroyed after
// them, and the environment is restored last.
class InetProxyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_TLS();
        testenv::FreshHome();
        // Held by pointer so the TLS server is built in SetUp, after REQUIRE_TLS, using the
        // certificate from testtls::Trusted().
        tls = std::make_unique<testhttp::Server>(testtls::Trusted());
        inet.IdleTimeoutMs = 2000;
        inet.RequestWaitMs = 5000;
        plain.route("/a.mp3", Response::Fixed("plain body"));
        // 13 bytes in chunks of 5 are sent as 5, 5 and 3.
        tls->route("/b.mp3", Response::Chunked("body over TLS", 5));
    }
    // Addresses under a name only the proxy knows; it takes every name for 127.0.0.1.
    QString viaName(const testhttp::Server& s, const char* path) const
    {
        return s.base().replace(QStringLiteral("127.0.0.1"), QStringLiteral("media.test")) + QLatin1String(path);
    }
    // Both variables are set because an https URL ignores http_proxy, as the ProxyChoice table
    // shows.
    void useProxy(const QString& address)
    {
        env.set("http_proxy", address);
        env.set("https_proxy", address);
    }

    // The body, or "" when the transfer failed.
    QByteArray fetch(const QString& url)
    {
        inet.Execute(url);
        if (!inet.WaitForResponse(inet.RequestWaitMs) || !inet.HttpOk()) return {};
        const QString path = testenv::Root() + QStringLiteral("/dl/out.dat");
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return {};
        const auto got = inet.ReceiveToFile(f, inet.ContentLength(), -1, 2048, nullptr, nullptr);
        f.close();
        return got == InetTransfer::Received::Complete ? testenv::ReadFile(path) : QByteArray();
    }

    ProxyEnvironment env;
    testproxy::Proxy proxy;
    testhttp::Server plain;
    std::unique_ptr<testhttp::Server> tls;
    InetTransfer inet{QStringLiteral("Inet1")};
};

// For plain http, the proxy receives the full URL as its request target, while the server behind
// it sees only "/a.mp3" and a Host of media.test with the port. Going through the proxy must not
// add or change any state signals.
TEST_F(InetProxyTest, PlainHttpGoesAsAnAbsoluteRequestAndHttpsThroughATunnel)
{
    useProxy(proxy.address());
    QList<int> states;
    QObject::connect(&inet, &InetTransfer::StateChanged, [&](int s) { states << s; });

    EXPECT_EQ(fetch(viaName(plain, "/a.mp3")), QByteArray("plain body"));
    ASSERT_EQ(proxy.requestCount(), 1);
    EXPECT_EQ(proxy.requests()[0].method, QByteArray("GET"));
    EXPECT_EQ(proxy.requests()[0].target, viaName(plain, "/a.mp3").toLatin1());
    EXPECT_EQ(plain.lastRequest().target, QByteArray("/a.mp3"));
    EXPECT_EQ(plain.lastRequest().header("Host"), QStringLiteral("media.test:%1").arg(plain.port()).toLatin1());
    // The connection's steps are those of a direct transfer.
    EXPECT_EQ(states, (QList<int>{tools::icResolvingHost, tools::icHostResolved, tools::icConnecting,
                                  tools::icConnected, tools::icRequesting, tools::icRequestSent,
                                  tools::icReceivingResponse, tools::icResponseReceived,
                                  tools::icResponseCompleted}));

    proxy.clearRequests();
    // For https, the proxy sees only a CONNECT to media.test:port, which it answers with 200. The
    // GET then travels inside the tunnel to the TLS server.
    EXPECT_EQ(fetch(viaName(*tls, "/b.mp3")), QByteArray("body over TLS"));
    ASSERT_EQ(proxy.requestCount(), 1);
    EXPECT_EQ(proxy.requests()[0].method, QByteArray("CONNECT"));
    EXPECT_EQ(proxy.requests()[0].target, QStringLiteral("media.test:%1").arg(tls->port()).toLatin1());
    EXPECT_EQ(proxy.requests()[0].answer, 200);
    // The certificate was checked against the server's name, not the proxy's.
    EXPECT_EQ(tls->lastRequest().target, QByteArray("/b.mp3"));
    EXPECT_EQ(tls->lastRequest().header("Host"), QStringLiteral("media.test:%1").arg(tls->port()).toLatin1());
}

// Plain http uses a GET with an absolute target rather than a tunnel, so a proxy that limits
// CONNECT to the TLS port still passes it.
TEST_F(InetProxyTest, AProxyThatTunnelsOnlyToTlsPortsStillCarriesPlainHttp)
{
    useProxy(proxy.address());
    proxy.allowTunnelsOnlyTo({tls->port()});

    EXPECT_EQ(fetch(viaName(plain, "/a.mp3")), QByteArray("plain body"));
    EXPECT_EQ(fetch(viaName(*tls, "/b.mp3")), QByteArray("body over TLS"));
    ASSERT_EQ(proxy.requestCount(), 2);
    EXPECT_EQ(proxy.requests()[0].method, QByteArray("GET"));
    EXPECT_EQ(proxy.requests()[1].method, QByteArray("CONNECT"));

    // A tunnel the proxy refuses fails with a text that names the proxy.
    const QString refused = QStringLiteral("https://media.test:%1/b.mp3").arg(plain.port());
    EXPECT_EQ(fetch(refused), QByteArray());
    EXPECT_EQ(inet.ErrorNumber(), tools::icErrCannotConnect);
    EXPECT_TRUE(inet.ErrorDescription().contains(QStringLiteral("127.0.0.1:%1").arg(proxy.port())))
        << inet.ErrorDescription().toStdString();
    EXPECT_TRUE(inet.ErrorDescription().contains(QStringLiteral("403"))) << inet.ErrorDescription().toStdString();
}

TEST_F(InetProxyTest, AProxyLoginIsSentFromTheProxyAddressAndA407IsAClearFailure)
{
    // The password contains a space and a colon, so it must survive being put into the proxy
    // address and be sent raw: Basic over base64 of "user:pa ss:1".
    proxy.requireLogin("user", "pa ss:1");
    const QString proxyName = QStringLiteral("127.0.0.1:%1").arg(proxy.port());
    struct Case {
        const char* name;
        QString address;
        const char* text;  // part of the failure text; null: the transfer succeeds
    } cases[] = {
        {"no login", proxy.address(), "要求登录"},
        {"wrong login", proxy.address("user", "wrong"), "不接受"},
        {"login", proxy.address("user", "pa ss:1"), nullptr},
    };
    for (const Case& c : cases) {
        useProxy(c.address);
        // Each login case is tried for both a plain GET through the proxy and a TLS tunnel.
        for (const QString& url : {viaName(plain, "/a.mp3"), viaName(*tls, "/b.mp3")}) {
            const QString label = QString::fromLatin1(c.name) + u' ' + url;
            const QByteArray body = fetch(url);
            if (c.text) {
                EXPECT_EQ(body, QByteArray()) << label.toStdString();
                EXPECT_EQ(inet.ErrorNumber(), tools::icErrCannotConnect) << label.toStdString();
                EXPECT_TRUE(inet.ErrorDescription().contains(proxyName)) << inet.ErrorDescription().toStdString();
                EXPECT_TRUE(inet.ErrorDescription().contains(QString::fromUtf8(c.text)))
                    << inet.ErrorDescription().toStdString();
            } else {
                EXPECT_FALSE(body.isEmpty()) << label.toStdString();
                // The last request the proxy received must carry the login.
                EXPECT_EQ(proxy.requests().last().header("Proxy-Authorization"),
                          "Basic " + QByteArray("user:pa ss:1").toBase64());
            }
        }
    }
    // The login is the proxy's: the servers never see it.
    EXPECT_EQ(plain.lastRequest().header("Proxy-Authorization"), QByteArray());
    EXPECT_EQ(tls->lastRequest().header("Proxy-Authorization"), QByteArray());
}

// Loopback addresses and localhost skip the proxy even when one is set, so the proxy counts no
// requests.
TEST_F(InetProxyTest, LoopbackAndNoProxyHostsGoDirect)
{
    useProxy(proxy.address());
    EXPECT_EQ(fetch(plain.url("/a.mp3")), QByteArray("plain body"));
    EXPECT_EQ(fetch(tls->url("/b.mp3")), QByteArray("body over TLS"));
    EXPECT_EQ(fetch(QStringLiteral("http://localhost:%1/a.mp3").arg(plain.port())), QByteArray("plain body"));
    EXPECT_EQ(proxy.requestCount(), 0);

    // media.test is a name only the proxy knows: going direct, it is not found.
    env.set("no_proxy", QStringLiteral("example.org, .test"));
    EXPECT_EQ(fetch(viaName(plain, "/a.mp3")), QByteArray());
    EXPECT_EQ(inet.ErrorNumber(), tools::icErrCannotConnect);
    EXPECT_EQ(proxy.requestCount(), 0);
    env.set("no_proxy", QStringLiteral("other.test"));
    EXPECT_EQ(fetch(viaName(plain, "/a.mp3")), QByteArray("plain body"));
    EXPECT_EQ(proxy.requestCount(), 1);
}

// Each case sets only its own variables. For example, an https URL uses https_proxy over
// http_proxy and ignores http_proxy alone. A lower-case variable that is set but empty wins over
// its upper-case form and means no proxy. ALL_PROXY with no port gets 1080. A no_proxy entry
// matches the host and its subdomains but not "xmedia.test"; entries may carry a port, ignore
// case, and be separated by commas or spaces, and "*" and CIDR ranges are accepted.
TEST(ProxyChoice, TheEnvironmentDecidesAsUsersSetIt)
{
    ProxyEnvironment env;
    using P = tools::Proxy;
    struct Case {
        const char* url;
        QList<QPair<const char*, const char*>> vars;
        P::Kind type;
        const char* host;  // of the proxy
        int port;
    } cases[] = {
        // which variable
        {"http://media.test/a.mp3", {{"http_proxy", "http://p1:3128"}}, P::HttpProxy, "p1", 3128},
        {"https://media.test/a.mp3", {{"http_proxy", "http://p1:3128"}}, P::NoProxy, "", 0},
        {"https://media.test/a.mp3", {{"https_proxy", "p2:8080"}, {"http_proxy", "p1:1"}}, P::HttpProxy, "p2", 8080},
        {"https://media.test/a.mp3", {{"HTTPS_PROXY", "p2:8080"}}, P::HttpProxy, "p2", 8080},
        {"http://media.test/a.mp3", {{"HTTP_PROXY", "p1:3128"}, {"http_proxy", ""}, {"https_proxy", "p2:1"}}, P::NoProxy, "", 0},
        {"http://media.test/a.mp3", {{"all_proxy", "socks5://s:1080"}}, P::Socks5Proxy, "s", 1080},
        {"https://media.test/a.mp3", {{"ALL_PROXY", "http://p3"}}, P::HttpProxy, "p3", 1080},
        // loopback and no_proxy
        {"http://127.0.0.1:8080/a.mp3", {{"http_proxy", "p1:1"}}, P::NoProxy, "", 0},
        {"http://[::1]/a.mp3", {{"http_proxy", "p1:1"}}, P::NoProxy, "", 0},
        {"http://localhost/a.mp3", {{"http_proxy", "p1:1"}}, P::NoProxy, "", 0},
        {"http://media.test/a.mp3", {{"http_proxy", "p1:1"}, {"no_proxy", "media.test"}}, P::NoProxy, "", 0},
        {"http://a.media.test/a.mp3", {{"http_proxy", "p1:1"}, {"no_proxy", "media.test"}}, P::NoProxy, "", 0},
        {"http://media.test/a.mp3", {{"http_proxy", "p1:1"}, {"no_proxy", "*.test"}}, P::NoProxy, "", 0},
        {"http://MEDIA.test/a.mp3", {{"http_proxy", "p1:1"}, {"NO_PROXY", "x.org,Media.Test:80"}}, P::NoProxy, "", 0},
        {"http://media.test/a.mp3", {{"http_proxy", "p1:1"}, {"no_proxy", "*"}}, P::NoProxy, "", 0},
        {"http://xmedia.test/a.mp3", {{"http_proxy", "p1:1"}, {"no_proxy", "media.test"}}, P::HttpProxy, "p1", 1},
        {"http://10.1.2.3/a.mp3", {{"http_proxy", "p1:1"}, {"no_proxy", "10.0.0.0/8"}}, P::NoProxy, "", 0},
        {"http://11.1.2.3/a.mp3", {{"http_proxy", "p1:1"}, {"no_proxy", "10.0.0.0/8 192.168.1.5"}}, P::HttpProxy, "p1", 1},
        {"http://192.168.1.5/a.mp3", {{"http_proxy", "p1:1"}, {"no_proxy", "10.0.0.0/8 192.168.1.5"}}, P::NoProxy, "", 0},
    };
    for (const Case& c : cases) {
        env.clear();
        QString label = QString::fromLatin1(c.url);
        for (const auto& v : c.vars) {
            env.set(v.first, QString::fromLatin1(v.second));
            label += QStringLiteral(" %1=%2").arg(QLatin1String(v.first), QLatin1String(v.second));
        }
        QString problem;
        const tools::Proxy p = tools::ProxyForUrl(QUrl(QString::fromLatin1(c.url)), &problem);
        EXPECT_EQ(p.kind, c.type) << label.toStdString();
        EXPECT_EQ(p.host, QString::fromLatin1(c.host)) << label.toStdString();
        // The port is only compared when a proxy is chosen.
        if (c.type != P::NoProxy) {
            EXPECT_EQ(p.port, c.port) << label.toStdString();
        }
        EXPECT_TRUE(problem.isEmpty()) << label.toStdString();
    }

    // The login of a proxy address, and an address that cannot be used.
    env.clear();
    // The user and password in the proxy address are percent-decoded: "us%40er" becomes "us@er"
    // and "p%3Ass" becomes "p:ss".
    env.set("http_proxy", QStringLiteral("http://us%40er:p%3Ass@p1:3128/"));
    const tools::Proxy p = tools::ProxyForUrl(QUrl(QStringLiteral("http://media.test/")));
    EXPECT_EQ(p.user, QStringLiteral("us@er"));
    EXPECT_EQ(p.password, QStringLiteral("p:ss"));
    // An ftp scheme cannot serve as a proxy. The problem text names the address as written.
    env.set("http_proxy", QStringLiteral("ftp://p1:21"));
    QString problem;
    tools::ProxyForUrl(QUrl(QStringLiteral("http://media.test/")), &problem);
    EXPECT_TRUE(problem.contains(QStringLiteral("ftp://p1:21"))) << problem.toStdString();
    InetTransfer inet{QStringLiteral("Inet1")};
    // The error is read right after Execute with no wait, so the unusable proxy fails the transfer
    // at once, with the lookup's text as its description.
    inet.Execute(QStringLiteral("http://media.test/a.mp3"));
    EXPECT_EQ(inet.ErrorNumber(), tools::icErrCannotConnect);
    EXPECT_EQ(inet.ErrorDescription(), problem);
}
