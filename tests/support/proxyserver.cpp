#include "tests/support/proxyserver.h"
#include "tests/support/serverthread.h"

#include <QHostAddress>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

namespace testproxy {

// Case-insensitive; the first matching header wins, and an absent one gives an empty array.
QByteArray Seen::header(const QByteArray& name) const
{
    for (const auto& h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) return h.second;
    return {};
}

// `port` is written inside thread.run, which blocks until it has run, so the test thread sees it
// once the constructor returns.
struct Proxy::Impl {
    mutable QMutex mutex;
    QList<quint16> tunnelPorts;
    QByteArray login;  // "user:password", empty: none asked
    QList<Seen> seen;
    testenv::ServerThread thread{QStringLiteral("testproxy")};
    QTcpServer* server = nullptr;  // lives in `thread`
    quint16 port = 0;
};

namespace {

// One client connection: its request head, then a tunnel or a forwarded
// request, with the bytes piped both ways until either side closes.
class ProxyConnection : public QObject {
public:
    // Parented to the client socket: the deleteLater on disconnect removes this object, and with
    // it the upstream socket created as its child.
    ProxyConnection(QTcpSocket* client, Proxy::Impl* d) : QObject(client), client_(client), d_(d)
    {
        connect(client, &QTcpSocket::readyRead, this, [this] { onClientData(); });
        connect(client, &QTcpSocket::disconnected, this, [this] {
            if (upstream_) upstream_->disconnectFromHost();
            client_->deleteLater();
        });
    }

private:
    void onClientData()
    {
        // While waiting for upstream to connect, piping_ is false and headDone_ is true, so new
        // client bytes stay in the socket until the connected handler reads them.
        if (piping_) {
            if (upstream_) upstream_->write(client_->readAll());
            return;
        }
        if (headDone_) return;
        in_ += client_->readAll();
        // The head ends at the first blank line; whatever follows (a request body or early tunnel
        // bytes) is kept in `rest`.
        const qsizetype end = in_.indexOf("\r\n\r\n");
        if (end < 0) return;
        headDone_ = true;
        const QByteArray rest = in_.mid(end + 4);
        // Splitting on '\n' and trimming each line also drops the '\r'.
        const QList<QByteArray> lines = in_.left(end).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        seen_.method = first.value(0);
        seen_.target = first.value(1);
        QList<QByteArray> forwarded;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            // Lines with no name before a colon are neither recorded nor forwarded.
            if (colon <= 0) continue;
            const QByteArray name = line.left(colon).trimmed();
            seen_.headers << qMakePair(name, line.mid(colon + 1).trimmed());
            // Proxy-only headers are not passed on; every other header line is forwarded as sent,
            // Host included.
            if (name.compare("Proxy-Authorization", Qt::CaseInsensitive) != 0
                && name.compare("Proxy-Connection", Qt::CaseInsensitive) != 0)
                forwarded << line;
        }
        // The settings are copied under the lock so the checks below run without holding it.
        QList<quint16> tunnelPorts;
        QByteArray login;
        {
            QMutexLocker lock(&d_->mutex);
            tunnelPorts = d_->tunnelPorts;
            login = d_->login;
        }
        // The header must match exactly, e.g. login "a:b" needs "Proxy-Authorization: Basic YTpi".
        if (!login.isEmpty() && seen_.header("Proxy-Authorization") != "Basic " + login.toBase64())
            return refuse(407, "Proxy Authentication Required", "Proxy-Authenticate: Basic realm=\"test proxy\"\r\n");

        if (seen_.method == "CONNECT") {
            // "media.test:443" gives host "media.test", port 443; a missing or non-numeric port,
            // or one above 65535, fails toUShort and is refused with 400.
            const qsizetype colon = seen_.target.lastIndexOf(':');
            bool ok = false;
            seen_.host = seen_.target.left(colon);
            seen_.port = colon < 0 ? 0 : seen_.target.mid(colon + 1).toUShort(&ok);
            if (!ok) return refuse(400, "Bad Request");
            // An empty allow list lets tunnels go to any port.
            if (!tunnelPorts.isEmpty() && !tunnelPorts.contains(seen_.port)) return refuse(403, "Forbidden");
            tunnel_ = true;
            pending_ = rest;
        } else {
            const QUrl url(QString::fromLatin1(seen_.target));
            if (url.scheme() != QLatin1String("http") || url.host().isEmpty()) return refuse(400, "Bad Request");
            seen_.host = url.host().toLatin1();
            seen_.port = static_cast<quint16>(url.port(80));
            QByteArray target = url.path(QUrl::FullyEncoded).toLatin1();
            if (target.isEmpty()) target = "/";
            if (url.hasQuery()) target += '?' + url.query(QUrl::FullyEncoded).toLatin1();
            pending_ = seen_.method + ' ' + target + " HTTP/1.1\r\n" + forwarded.join("\r\n") + "\r\n\r\n" + rest;
        }
        openUpstream();
    }

    void openUpstream()
    {
        upstream_ = new QTcpSocket(this);
        connect(upstream_, &QTcpSocket::connected, this, [this] {
            // A tunnel is recorded as 200 and a forwarded request as 0, only once upstream has
            // accepted.
            record(tunnel_ ? 200 : 0);
            // The 200 is sent only after upstream connects, so the client's first tunnelled bytes
            // have somewhere to go.
            if (tunnel_) client_->write("HTTP/1.1 200 Connection established\r\n\r\n");
            piping_ = true;
            // Pending head or tunnel bytes go first, then anything the client sent while waiting.
            upstream_->write(pending_ + client_->readAll());
            pending_.clear();
        });
        connect(upstream_, &QTcpSocket::readyRead, this, [this] { client_->write(upstream_->readAll()); });
        connect(upstream_, &QTcpSocket::disconnected, this, [this] {
            // Upstream bytes not yet read are passed on before the client side is closed.
            client_->write(upstream_->readAll());
            client_->disconnectFromHost();
        });
        connect(upstream_, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
            // Failures before piping starts, such as a refused connection, become 502; later
            // errors are left to the disconnected handler.
            if (!piping_ && e != QAbstractSocket::RemoteHostClosedError) refuse(502, "Bad Gateway");
        });
        // Whatever host was asked for, the connection always goes to loopback.
        upstream_->connectToHost(QHostAddress::LocalHost, seen_.port);
    }

    // The refusal is recorded and then answered with an empty body and a close; `extra` carries
    // additional header lines such as the 407 challenge.
    void refuse(int status, const QByteArray& reason, const QByteArray& extra = {})
    {
        record(status);
        client_->write("HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\n" + extra
                       + "Content-Length: 0\r\nConnection: close\r\n\r\n");
        client_->disconnectFromHost();
    }

    void record(int answer)
    {
        seen_.answer = answer;
        QMutexLocker lock(&d_->mutex);
        d_->seen << seen_;
    }

    QTcpSocket* client_;
    QTcpSocket* upstream_ = nullptr;
    Proxy::Impl* d_;
    QByteArray in_;
    QByteArray pending_;
    Seen seen_;
    bool headDone_ = false;
    bool tunnel_ = false;
    bool piping_ = false;
};

} // namespace

Proxy::Proxy() : d_(std::make_unique<Impl>())
{
    Impl* d = d_.get();
    // Blocks until the server is listening; port 0 lets the system choose a free port.
    d->thread.run([d] {
        d->server = new QTcpServer(d->thread.context());
        d->server->listen(QHostAddress::LocalHost, 0);
        d->port = d->server->serverPort();
        QObject::connect(d->server, &QTcpServer::newConnection, d->server, [d] {
            while (QTcpSocket* s = d->server->nextPendingConnection()) new ProxyConnection(s, d);
        });
    });
}

// Deletes the server and every connection in the server thread before the thread ends.
Proxy::~Proxy() { d_->thread.stop(); }

quint16 Proxy::port() const { return d_->port; }

QString Proxy::address(const QString& user, const QString& password) const
{
    QString login;
    // Percent-encoding keeps a ':' or '@' in the credentials from breaking the URL; with no user,
    // the password is ignored.
    if (!user.isEmpty())
        login = QString::fromLatin1(QUrl::toPercentEncoding(user)) + u':'
              + QString::fromLatin1(QUrl::toPercentEncoding(password)) + u'@';
    return QStringLiteral("http://") + login + QStringLiteral("127.0.0.1:") + QString::number(d_->port);
}

void Proxy::allowTunnelsOnlyTo(const QList<quint16>& ports)
{
    QMutexLocker lock(&d_->mutex);
    d_->tunnelPorts = ports;
}

void Proxy::requireLogin(const QByteArray& user, const QByteArray& password)
{
    QMutexLocker lock(&d_->mutex);
    d_->login = user + ':' + password;
}

QList<Seen> Proxy::requests() const
{
    QMutexLocker lock(&d_->mutex);
    return d_->seen;
}

int Proxy::requestCount() const
{
    QMutexLocker lock(&d_->mutex);
    return static_cast<int>(d_->seen.size());
}

void Proxy::clearRequests()
{
    QMutexLocker lock(&d_->mutex);
    d_->seen.clear();
}

} // namespace testproxy
