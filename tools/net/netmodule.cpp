// The network module: what tools/netmodule.h declares, on QtNetwork and
// QtWebSockets. Only its entry function is visible outside the library.
#include "tools/netmodule.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpSocket>
#include <QUrl>
#include <QWebSocket>

namespace tools {

namespace {

// ---- proxies

QString envValue(const char* name, const char* upperName = nullptr)
{
    // The lowercase name is read first; the uppercase one only when the lowercase one is unset or
    // blank. Values are trimmed, so a variable that holds only spaces counts as unset.
    QString v = qEnvironmentVariable(name).trimmed();
    if (v.isEmpty() && upperName) v = qEnvironmentVariable(upperName).trimmed();
    return v;
}

bool isLoopbackHost(const QString& host)
{
    if (host == QLatin1String("localhost") || host.endsWith(QLatin1String(".localhost"))) return true;
    const QHostAddress a(host);
    return !a.isNull() && a.isLoopback();
}

// no_proxy: names (a leading "." or "*." allowed) that match the host or a
// domain it lies in, IP addresses, IP subnets ("10.0.0.0/8"), or "*" for all.
bool bypassedByNoProxy(const QString& noProxy, const QString& host)
{
    // This is null when the host is a name rather than an address. That decides below whether an
    // entry is matched as an address or as a domain.
    const QHostAddress hostAddress(host);
    // The caller passes a lowercased host. Entries are split on commas and any whitespace, and
    // empty pieces are dropped: "a.com, .b.org" gives "a.com" and ".b.org".
    const QStringList entries = noProxy.toLower().split(QRegularExpression(QStringLiteral("[,\\s]+")), Qt::SkipEmptyParts);
    for (QString e : entries) {
        if (e == QLatin1String("*")) return true;
        // Brackets are stripped from IPv6 entries, along with anything after the bracket:
        // "[::1]:8080" becomes "::1".
        if (e.startsWith(QLatin1String("[")) && e.contains(u']')) e = e.mid(1, e.indexOf(u']') - 1);
        if (e.contains(u'/')) {
            const auto subnet = QHostAddress::parseSubnet(e);
            // A subnet can only match an address host. An entry that does not parse as a subnet
            // has a negative prefix length and is skipped.
            if (!hostAddress.isNull() && subnet.second >= 0 && hostAddress.isInSubnet(subnet)) return true;
            continue;
        }
        // When either side is an address, only exact address equality counts. A name host never
        // matches an address entry, and an address host never matches a name entry.
        if (!hostAddress.isNull() || !QHostAddress(e).isNull()) {
            if (!hostAddress.isNull() && QHostAddress(e) == hostAddress) return true;
            continue;
        }
        if (e.count(u':') == 1) e = e.left(e.indexOf(u':'));  // "host:port": the port is not looked at
        if (e.startsWith(QLatin1String("*."))) e = e.mid(1);
        if (e.startsWith(u'.')) e = e.mid(1);
        if (e.isEmpty()) continue;
        // "*.example.com" and ".example.com" both reduce to "example.com". That matches
        // "example.com" itself and "a.example.com", but not "badexample.com".
        if (host == e || host.endsWith(u'.' + e)) return true;
    }
    return false;
}

// A proxy address from the environment: "host:port", "http://[user:password@]host[:port]"
// or "socks5://...".
Proxy proxyFromAddress(const QString& address, QString* problem)
{
    const QString text = address.contains(QLatin1String("://")) ? address : QStringLiteral("http://") + address;
    const QUrl u(text);
    const QString scheme = u.scheme().toLower();
    Proxy p;
    bool known = true;
    if (scheme == QLatin1String("http")) p.kind = Proxy::HttpProxy;
    else if (scheme == QLatin1String("socks5") || scheme == QLatin1String("socks5h")) p.kind = Proxy::Socks5Proxy;
    else known = false;
    if (!u.isValid() || u.host().isEmpty() || !known) {
        // Shown to the user: without the password.
        const QString shown = u.isValid() ? u.toString(QUrl::RemoveUserInfo) : QStringLiteral("?");
        if (problem) *problem = QStringLiteral("代理服务器地址无法使用：") + shown;
        return {};
    }
    p.host = u.host();
    p.port = static_cast<quint16>(u.port(1080));
    p.user = u.userName(QUrl::FullyDecoded);
    p.password = u.password(QUrl::FullyDecoded);
    return p;
}

Proxy proxyOf(Proxy::Kind kind, const QNetworkProxy& q)
{
    Proxy p;
    p.kind = kind;
    p.host = q.hostName();
    p.port = q.port();
    p.user = q.user();
    p.password = q.password();
    return p;
}

// The desktop's proxy settings, as the toolkit reads them.
Proxy systemProxyFor(const QUrl& url)
{
    // The first entry of a usable type decides. A NoProxy entry ends the search with a direct
    // connection, and entries of other types are skipped.
    const QList<QNetworkProxy> list = QNetworkProxyFactory::systemProxyForQuery(QNetworkProxyQuery(url));
    for (const QNetworkProxy& p : list) {
        switch (p.type()) {
        case QNetworkProxy::NoProxy: return {};
        case QNetworkProxy::HttpProxy:
        case QNetworkProxy::HttpCachingProxy: return proxyOf(Proxy::HttpProxy, p);
        case QNetworkProxy::Socks5Proxy: return proxyOf(Proxy::Socks5Proxy, p);
        default: break;
        }
    }
    return {};
}

Proxy proxyFor(const QUrl& url, QString* problem)
{
    // Cleared first, so a message from an earlier call never stays behind after a successful
    // lookup.
    if (problem) problem->clear();
    const QString host = url.host().toLower();
    // A URL without a host, and any loopback host, is always reached directly, whatever the
    // environment says.
    if (host.isEmpty() || isLoopbackHost(host)) return {};
    if (bypassedByNoProxy(envValue("no_proxy", "NO_PROXY"), host)) return {};
    const bool tls = url.scheme().toLower() == QLatin1String("https");
    // HTTP_PROXY in capitals is left alone: web servers pass a request's
    // "Proxy:" header to their programs under that name.
    QString address = tls ? envValue("https_proxy", "HTTPS_PROXY") : envValue("http_proxy");
    if (address.isEmpty()) address = envValue("all_proxy", "ALL_PROXY");
    if (!address.isEmpty()) return proxyFromAddress(address, problem);
    // Once either scheme's variable is set, the desktop settings are not consulted. For example,
    // an https URL with only http_proxy set finds no address above, so it goes direct.
    const bool environmentDecides = !envValue("http_proxy").isEmpty() || !envValue("https_proxy", "HTTPS_PROXY").isEmpty();
    return environmentDecides ? Proxy{} : systemProxyFor(url);
}

// ---- the objects handed out

class Socket final : public QObject, public NetSocket {
public:
    // The socket type is chosen once from options.tls and is a child of this object, so it is
    // deleted with it.
    Socket(const Options& options, Events events, QObject* parent) : QObject(parent), events_(std::move(events))
    {
        s_ = options.tls ? new QSslSocket(this) : new QTcpSocket(this);
        // Zero or less keeps the socket's default read buffer size.
        if (options.readBufferBytes > 0) s_->setReadBufferSize(options.readBufferBytes);
        // The toolkit's own proxy handling would tunnel plain http too: only
        // SOCKS is left to it.
        const Proxy& p = options.socks;
        s_->setProxy(p.kind == Proxy::Socks5Proxy
                         ? QNetworkProxy(QNetworkProxy::Socks5Proxy, p.host, p.port, p.user, p.password)
                         : QNetworkProxy(QNetworkProxy::NoProxy));
        // The extra certificates are added to this socket's own configuration, on top of the ones
        // it already trusts. This is done only for TLS sockets.
        if (options.tls && !options.extraCaFile.isEmpty()) {
            QSslConfiguration conf = ssl()->sslConfiguration();
            conf.addCaCertificates(options.extraCaFile, QSsl::Pem);
            ssl()->setSslConfiguration(conf);
        }
        connect(s_, &QAbstractSocket::hostFound, this, [this] { tell(events_.hostFound); });
        connect(s_, &QAbstractSocket::connected, this, [this] { tell(events_.connected); });
        if (options.tls) connect(ssl(), &QSslSocket::encrypted, this, [this] { tell(events_.encrypted); });
        connect(s_, &QAbstractSocket::bytesWritten, this, [this](qint64 n) {
            if (events_.bytesWritten) events_.bytesWritten(n);
        });
        connect(s_, &QAbstractSocket::readyRead, this, [this] { tell(events_.readyRead); });
        connect(s_, &QAbstractSocket::disconnected, this, [this] { tell(events_.disconnected); });
        connect(s_, &QAbstractSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
            if (!events_.error) return;
            // The peer's close: a TCP close, or over TLS a close_notify.
            if (e == QAbstractSocket::RemoteHostClosedError) events_.error(Error::RemoteClosed);
            else if (e == QAbstractSocket::SslHandshakeFailedError) events_.error(Error::TlsHandshakeFailed);
            else events_.error(Error::Other);
        });
    }

    void ConnectToHost(const QString& host, quint16 port) override { s_->connectToHost(host, port); }
    void ConnectToHostEncrypted(const QString& host, quint16 port) override
    {
        // On a plain socket this does nothing: no connection is made and no event comes.
        if (QSslSocket* t = ssl()) t->connectToHostEncrypted(host, port);
    }
    void StartClientEncryption(const QString& peerName) override
    {
        if (QSslSocket* t = ssl()) {
            // The verify name is set before the handshake, so the certificate is checked against
            // peerName rather than against the host the tunnel connected to.
            t->setPeerVerifyName(peerName);
            t->startClientEncryption();
        }
    }
    // This reflects the socket type chosen at construction, not whether a handshake has finished.
    bool IsTls() const override { return ssl() != nullptr; }
    qint64 Write(const QByteArray& data) override { return s_->write(data); }
    QByteArray Read(qint64 maxBytes) override { return s_->read(maxBytes); }
    QByteArray ReadLine(qint64 maxBytes) override { return s_->readLine(maxBytes); }
    bool CanReadLine() const override { return s_->canReadLine(); }
    qint64 BytesAvailable() const override { return s_->bytesAvailable(); }
    QString ErrorString() const override { return s_->errorString(); }
    void Close() override
    {
        // The socket's signals are cut first, so the disconnected or error signals raised by abort
        // reach no callback. Deletion waits for the event loop, so a Close made inside one of this
        // object's own callbacks leaves it alive until that callback returns.
        s_->disconnect(this);
        s_->abort();
        deleteLater();
    }

private:
    QSslSocket* ssl() const { return qobject_cast<QSslSocket*>(s_); }
    static void tell(const std::function<void()>& f)
    {
        if (f) f();
    }

    QTcpSocket* s_ = nullptr;
    Events events_;
};

class WebSocket final : public QObject, public NetWebSocket {
public:
    WebSocket(qint64 maxMessageBytes, Events events, QObject* parent) : QObject(parent), events_(std::move(events))
    {
        ws_ = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
        ws_->setProxy(QNetworkProxy::NoProxy);
        // Incoming messages larger than this are refused by the socket.
        ws_->setMaxAllowedIncomingMessageSize(static_cast<quint64>(maxMessageBytes));
        connect(ws_, &QWebSocket::connected, this, [this] {
            if (events_.connected) events_.connected();
        });
        connect(ws_, &QWebSocket::textMessageReceived, this, [this](const QString& m) {
            if (events_.textMessage) events_.textMessage(m);
        });
        connect(ws_, &QWebSocket::disconnected, this, [this] {
            if (events_.ended) events_.ended();
        });
        // Both the error signal and the disconnected signal lead to the same ended callback.
        connect(ws_, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this, [this] {
            if (events_.ended) events_.ended();
        });
    }
    void Open(const QUrl& url) override { ws_->open(url); }
    void SendText(const QString& message) override { ws_->sendTextMessage(message); }
    void Close() override
    {
        ws_->disconnect(this);
        ws_->abort();
        deleteLater();
    }

private:
    QWebSocket* ws_ = nullptr;
    Events events_;
};

class HttpClient final : public QObject, public NetHttpClient {
public:
    explicit HttpClient(QObject* parent) : QObject(parent), nam_(new QNetworkAccessManager(this))
    {
        // Only this machine is asked: no proxy, whatever the environment says.
        nam_->setProxy(QNetworkProxy::NoProxy);
    }
    void Start(const QList<QUrl>& urls, int timeoutMs, qint64 maxBytes) override
    {
        // Earlier requests are ended first, so Finished and TakeAnswers only ever see the requests
        // of the latest Start.
        endReplies();
        maxBytes_ = maxBytes;
        for (const QUrl& url : urls) {
            QNetworkRequest req(url);
            // With redirects handled manually, a 3xx answer comes back with its own status instead
            // of being followed.
            req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
            req.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
            req.setTransferTimeout(timeoutMs);
            QNetworkReply* r = nam_->get(req);
            // The abort is connected with the reply as context, so it goes away with the reply. An
            // aborted reply counts as finished, so an oversized answer never holds up Finished.
            connect(r, &QNetworkReply::downloadProgress, r, [r, maxBytes](qint64 received, qint64) {
                if (received > maxBytes) r->abort();
            });
            replies_ << r;
        }
    }
    bool Finished() const override
    {
        // A reply already deleted (a null QPointer) counts as finished.
        for (const auto& r : replies_)
            if (r && !r->isFinished()) return false;
        return true;
    }
    QList<Answer> TakeAnswers() override
    {
        QList<Answer> out;
        for (const auto& r : replies_) {
            Answer a;
            if (r && r->isFinished()) {
                // The status is 0 when no HTTP status arrived, for example after a timeout or an
                // abort.
                a.status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
                // One byte more than the limit is read to detect oversize. With maxBytes 100, a
                // 101-byte body has size 101, which is greater than 100, so it becomes an empty
                // Answer with status 0.
                a.body = r->read(maxBytes_ + 1);
                if (a.body.size() > maxBytes_) a = Answer{};
            }
            // One Answer per address, in the order of Start. An unfinished request gives status 0
            // and an empty body.
            out << a;
        }
        // The requests end here, so a second call without a new Start returns an empty list.
        endReplies();
        return out;
    }
    void Close() override
    {
        endReplies();
        deleteLater();
    }

private:
    void endReplies()
    {
        for (const auto& r : replies_) {
            if (!r) continue;
            // Every connection of the reply is cut, including the size-limit lambda, before the
            // abort.
            r->disconnect();
            r->abort();
            r->deleteLater();
        }
        replies_.clear();
    }

    QNetworkAccessManager* nam_;
    // QPointer turns a reply deleted elsewhere into null; every loop over this list checks for
    // that.
    QList<QPointer<QNetworkReply>> replies_;
    qint64 maxBytes_ = 0;
};

class Module final : public NetModule {
public:
    // This reports whether the toolkit's TLS backend can be used.
    bool SupportsTls() const override { return QSslSocket::supportsSsl(); }
    Proxy ProxyFor(const QUrl& url, QString* problem) const override { return proxyFor(url, problem); }
    NetSocket* NewSocket(const NetSocket::Options& options, NetSocket::Events events, QObject* parent) override
    {
        return new Socket(options, std::move(events), parent);
    }
    NetWebSocket* NewWebSocket(qint64 maxMessageBytes, NetWebSocket::Events events, QObject* parent) override
    {
        return new WebSocket(maxMessageBytes, std::move(events), parent);
    }
    NetHttpClient* NewHttpClient(QObject* parent) override { return new HttpClient(parent); }
};

} // namespace

} // namespace tools

extern "C" __attribute__((visibility("default"))) tools::NetModule* quorvella_net_module(int version)
{
    // A caller built for another interface version gets null. All matching callers share the one
    // static module, which lives as long as the library.
    if (version != tools::NetModuleVersion) return nullptr;
    static tools::Module module;
    return &module;
}
