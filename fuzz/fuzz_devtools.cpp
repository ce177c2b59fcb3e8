// The browser's DevTools answers: a page list (GET /json) and the answer of
// one page's evaluation, as the client reads them. Whatever they say, every
// page taken stays on the loopback endpoint that was asked: its WebSocket
// address is ws://127.0.0.1 at that port, with nothing that would change
// where the handshake goes or what its request line says, and the address
// that closes it is a single name below /json/close/ there. A second read
// of either answer gives the same.
#include "fuzz/fuzzsupport.h"

#include "tools/devtools.h"

#include <QUrl>

namespace {

QString describe(const tools::PageContent& c)
{
    QString out = QStringLiteral("%1|%2|%3|%4|%5").arg(c.read).arg(c.location).arg(c.hasTitle).arg(c.title, c.html);
    for (const tools::PageElement& e : c.elements) out += QStringLiteral("|%1=%2").arg(static_cast<int>(e.kind)).arg(e.value);
    return out;
}

QString describe(const QList<tools::BrowserPage>& pages)
{
    QStringList out;
    for (const tools::BrowserPage& p : pages) out << QStringLiteral("%1 %2 %3 %4").arg(p.port).arg(p.id, p.url, p.webSocketUrl);
    return out.join(u'|');
}

bool plainTarget(const QString& target)
{
    for (const QChar c : target)
        if (c.unicode() <= 0x20 || c.unicode() >= 0x7F) return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const auto port = in.ConsumeIntegral<quint16>();
    const QByteArray list = fuzz::Bytes(in, 8192);
    const QByteArray reply = fuzz::RestBytes(in);

    const QList<tools::BrowserPage> pages = tools::DevToolsClient::ParsePageList(list, port);
    const QList<tools::BrowserPage> again = tools::DevToolsClient::ParsePageList(list, port);
    FUZZ_CHECK(describe(pages) == describe(again), describe(pages));
    for (const tools::BrowserPage& p : pages) {
        FUZZ_CHECK(p.port == port, describe(pages));
        FUZZ_CHECK(!p.id.isEmpty(), describe(pages));
        // Where the page's WebSocket connects, and what its handshake asks for.
        const QUrl ws(p.webSocketUrl);
        FUZZ_CHECK(ws.isValid() && ws.scheme() == QLatin1String("ws"), p.webSocketUrl);
        FUZZ_CHECK(ws.host() == tools::DevToolsHost && ws.port() == port, p.webSocketUrl);
        FUZZ_CHECK(ws.userInfo().isEmpty(), p.webSocketUrl);
        FUZZ_CHECK(plainTarget(ws.path(QUrl::FullyEncoded) + ws.query(QUrl::FullyEncoded)), p.webSocketUrl);
        // The address that closes it: one name below /json/close/ on the same endpoint.
        const QUrl close = tools::DevToolsClient::EndpointUrl(port, tools::DevToolsClient::ClosePath(p));
        FUZZ_CHECK(close.isValid() && close.host() == tools::DevToolsHost && close.port() == port, close.toString());
        const QString closePath = close.adjusted(QUrl::NormalizePathSegments).path(QUrl::FullyEncoded);
        FUZZ_CHECK(closePath.startsWith(QLatin1String("/json/close/")) && closePath.count(u'/') == 3 &&
                       closePath.size() > 12 && plainTarget(closePath) && !close.hasQuery() && !close.hasFragment(),
                   p.id + QStringLiteral(" -> ") + close.toString(QUrl::FullyEncoded));
    }

    const tools::PageContent content = tools::DevToolsClient::ParseEvaluateReply(reply);
    FUZZ_CHECK(describe(tools::DevToolsClient::ParseEvaluateReply(reply)) == describe(content), describe(content));
    if (!content.read) FUZZ_CHECK(content.elements.isEmpty() && content.html.isEmpty(), describe(content));
    return 0;
}
