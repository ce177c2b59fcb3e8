// The proxy settings from the environment (http_proxy, https_proxy,
// all_proxy, no_proxy and their capital spellings) and the address a
// transfer is for. Whatever they say: an address on this machine never goes
// through a proxy; a proxy chosen is one the environment names; a proxy
// address that cannot be used is told without its password; and asking
// again gives the same answer. Addresses whose proxy the environment leaves
// to the desktop's settings are not asked (that is the toolkit's reader).
#include "fuzz/fuzzsupport.h"

#include "tools/inet.h"

#include <QHostAddress>
#include <QUrl>

namespace {

const char* const kVariables[] = {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY",
                                  "all_proxy",  "ALL_PROXY",  "no_proxy",    "NO_PROXY"};

// Host spellings of this machine and of others, for the input to choose from.
const char* const kHosts[] = {"127.0.0.1",  "127.1",       "2130706433",  "0x7f.0.0.1",  "[::1]",
                              "[0:0:0:0:0:0:0:1]", "localhost", "LOCALHOST", "a.localhost", "[::ffff:127.0.0.1]",
                              "127.255.255.254", "0.0.0.0",  "example.com", "10.1.2.3",    "[2001:db8::1]",
                              "host.example", "localhost.", "xn--fiq228c.example"};

// This machine, as the connection would reach it: a loopback address in any
// spelling the address parser takes, or a name of the localhost domain.
bool onThisMachine(const QUrl& url)
{
    const QString host = url.host().toLower();
    if (host == QLatin1String("localhost") || host.endsWith(QLatin1String(".localhost"))) return true;
    QHostAddress a(host);
    if (a.isNull()) return false;
    bool mapped = false;
    const quint32 v4 = a.toIPv4Address(&mapped);
    if (mapped) return (v4 >> 24) == 127;
    return a.isLoopback();
}

QString describe(const tools::Proxy& p, const QString& problem)
{
    return QStringLiteral("%1 %2:%3 %4 [%5]").arg(p.kind).arg(p.host).arg(p.port).arg(p.user, problem);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::UseOwnHome();
    FuzzedDataProvider in(data, size);
    QStringList values;
    for (const char* name : kVariables) {
        const QString v = in.ConsumeBool() ? fuzz::Text(in, 96) : QString();
        if (v.contains(QChar(0))) return 0;  // the environment cannot hold it
        qputenv(name, v.toUtf8());
        values << v;
    }
    const QString password = QStringLiteral("Pw") + QString::number(in.ConsumeIntegral<quint32>()) + QStringLiteral("x");
    // A password in the first proxy address, where the input asks for one.
    if (in.ConsumeBool() && !values[0].isEmpty()) {
        const QString v = QStringLiteral("http://user:") + password + u'@' + values[0];
        qputenv("http_proxy", v.toUtf8());
        values[0] = v;
    }
    const QString scheme = in.ConsumeBool() ? QStringLiteral("https") : QStringLiteral("http");
    const QString host = in.ConsumeBool() ? QString::fromLatin1(kHosts[in.ConsumeIntegralInRange<size_t>(0, std::size(kHosts) - 1)])
                                          : fuzz::Text(in, 48);
    const QUrl url(scheme + QStringLiteral("://") + host + u'/' + fuzz::Text(in, 32));

    const bool decided = onThisMachine(url) || !values[0].trimmed().isEmpty() || !values[2].trimmed().isEmpty() ||
                         !values[3].trimmed().isEmpty() || !values[4].trimmed().isEmpty() ||
                         !values[5].trimmed().isEmpty();
    if (!decided) return 0;

    QString problem;
    const tools::Proxy proxy = tools::ProxyForUrl(url, &problem);
    QString problem2;
    const tools::Proxy proxy2 = tools::ProxyForUrl(url, &problem2);
    FUZZ_CHECK(describe(proxy, problem) == describe(proxy2, problem2), describe(proxy, problem));

    if (onThisMachine(url))
        FUZZ_CHECK(proxy.kind == tools::Proxy::NoProxy && problem.isEmpty(),
                   url.toString() + QStringLiteral(" -> ") + describe(proxy, problem));
    if (proxy.kind != tools::Proxy::NoProxy) {
        FUZZ_CHECK(proxy.kind == tools::Proxy::HttpProxy || proxy.kind == tools::Proxy::Socks5Proxy,
                   describe(proxy, problem));
        FUZZ_CHECK(!proxy.host.isEmpty(), describe(proxy, problem));
        bool named = false;
        for (const QString& value : values) {
            const QString v = value.trimmed();
            named = named || v.contains(proxy.host, Qt::CaseInsensitive) ||
                    QUrl(QStringLiteral("http://") + v).host() == proxy.host || QUrl(v).host() == proxy.host;
        }
        FUZZ_CHECK(named, describe(proxy, problem) + QStringLiteral(" from ") + values.join(u'|'));
    }
    if (!problem.isEmpty()) {
        FUZZ_CHECK(proxy.kind == tools::Proxy::NoProxy, describe(proxy, problem));
        FUZZ_CHECK(!problem.contains(password), problem);
    }
    return 0;
}
