/*
 * Serves HTTP or HTTPS on a localhost port for tests, shaping each reply to test how a client
 * handles framing, delays and endings. A Listener on the server thread turns accepted descriptors
 * into sockets, TLS-wrapped when the Server has credentials, each with a Connection. The
 * Connection reads up to the blank line that closes the header, parses the request and asks
 * Impl::respond for a Response: the route for the exact path, else the fallback, else a 404,
 * logging each request. It then writes headers and a body, whole or cut short, at once, dripped or
 * delayed, and ends by closing, hanging, close_notify alone or a reset. Tests set routes and read
 * the log from their own thread, so Impl's mutex guards routes, fallback and requests.
 */
#include "tests/support/httpserver.h"
#include "tests/support/serverthread.h"
#include "tests/support/tlscert.h"

#include <QHash>
#include <QHostAddress>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <optional>
#include <sys/socket.h>
#include <unistd.h>

namespace testhttp {

// Returns the first header whose name matches, ignoring case. An absent header and an empty one
// both give "".
QByteArray Request::header(const QByteArray& name) const
{
    for (const auto& h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) return h.second;
    return {};
}

// Keys come in query order with duplicates kept; a part without '=' is its own key.
QList<QByteArray> Request::queryKeys() const
{
    QList<QByteArray> keys;
    for (const QByteArray& part : query.split('&')) {
        const qsizetype eq = part.indexOf('=');
        keys << (eq < 0 ? part : part.left(eq));
    }
    return keys;
}

QByteArray Request::queryValue(const QByteArray& key) const
{
    for (const QByteArray& part : query.split('&')) {
        const qsizetype eq = part.indexOf('=');
        // Only the first part with that key counts. Values stay percent-encoded as sent, and a key
        // without '=' gives "".
        if ((eq < 0 ? part : part.left(eq)) == key) return eq < 0 ? QByteArray() : part.mid(eq + 1);
    }
    return {};
}

Response Response::Fixed(const QByteArray& body, const QByteArray& type)
{
    Response r;
    r.body = body;
    r.contentType = type;
    return r;
}

// pump uses chunkBytes as the chunk size, raising values under 1 to 1.
Response Response::Chunked(const QByteArray& body, int chunkBytes)
{
    Response r;
    r.body = body;
    r.framing = Framing::Chunked;
    r.chunkBytes = chunkBytes;
    return r;
}

// Close framing sends no length header, so the body ends where the connection does.
Response Response::NoLength(const QByteArray& body)
{
    Response r;
    r.body = body;
    r.framing = Framing::Close;
    return r;
}

// No body is stored: the bytes come from the pattern, sent with the given framing.
Response Response::Generated(qint64 bytes, Framing framing)
{
    Response r;
    r.patternBytes = bytes;
    r.framing = framing;
    r.contentType = "application/octet-stream";
    return r;
}

Response Response::Status(int status, const QByteArray& body)
{
    Response r;
    r.status = status;
    r.body = body;
    return r;
}

// Byte i is i modulo 251, so the pattern repeats every 251 bytes: byte 300 equals byte 49.
char PatternByte(qint64 i) { return static_cast<char>(i % 251); }

QByteArray Pattern(qint64 n)
{
    // Uninitialized skips the zero fill, since every byte is set right after.
    QByteArray b(n, Qt::Uninitialized);
    for (qsizetype i = 0; i < n; ++i) b[i] = PatternByte(i);
    return b;
}

namespace {

QByteArray reasonOf(int status)
{
    switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    // Any other status gets the reason "Status" unless the Response gives its own.
    default: return "Status";
    }
}

// A repeating block of the pattern, so pieces of generated bodies are slices.
const QByteArray& patternBlock()
{
    // Because the pattern repeats every 251 bytes, the slice at offset sent_ % 251 matches the
    // bytes due at sent_. The extra 251 bytes let a 64 KiB slice start at any such offset. For
    // sent_ = 70000, the slice starts at 222.
    static const QByteArray b = Pattern(64 * 1024 + 251);
    return b;
}

// One HTTP exchange on one accepted socket, answering only the first request seen. The socket is
// its Qt parent, so it goes when the socket is deleted after disconnecting.
class Connection : public QObject {
public:
    Connection(QTcpSocket* s, qintptr fd, Server::Impl* owner);
    QTcpSocket* socket;

private:
    void onReadyRead();
    void answer(const Response& r);
    void sendHeaders();
    void pump();
    void finish();
    void end();
    void resetWhenFlushed();
    bool allWritten() const;
    QByteArray piece(qint64 n);

    // The raw descriptor, kept for dup in end and for SO_LINGER in resetWhenFlushed.
    qintptr fd_;
    Server::Impl* owner_;
    QByteArray in_;
    // Set once the header is complete; data arriving after that is read and ignored.
    bool answered_ = false;
    Response r_;
    qint64 total_ = 0;   // body bytes to send
    qint64 sent_ = 0;
    bool done_ = false;
    // Stays false until answer runs, so a bytesWritten before a delayed answer pumps nothing.
    bool started_ = false;
    // Non-null in drip mode, where only the timer sends the body and pump stays out of it.
    QTimer* drip_ = nullptr;
};

} // namespace

// The state shared between the test thread and the server thread.
struct Server::Impl {
    std::optional<testtls::Credentials> tls;
    // Duplicates of the descriptors of connections ended by close_notify
    // alone: while one is open, the TCP connection stays up. Used in `thread`.
    QList<int> heldOpen;
    // Guards routes, fallback and requests, which both threads use.
    mutable QMutex mutex;
    QHash<QString, Response> routes;
    std::function<Response(const Request&)> fallback;
    QList<Request> requests;
    testenv::ServerThread thread{QStringLiteral("testhttp")};
    QTcpServer* server = nullptr;  // lives in `thread`
    quint16 port = 0;

    // Closing the duplicates lets the TCP connections they held finally close.
    void releaseHeld()
    {
        for (int fd : heldOpen) ::close(fd);
        heldOpen.clear();
    }

    // The lookup uses the percent-decoded path without its query, so /a?x=1 and /a share a route.
    Response respond(const Request& req)
    {
        QMutexLocker lock(&mutex);
        requests << req;
        auto it = routes.constFind(req.path);
        if (it != routes.cend()) return *it;
        if (fallback) {
            // The fallback is copied and called with the lock released. It may then call Server
            // methods that lock the mutex, and a slow fallback blocks no one else.
            auto fn = fallback;
            lock.unlock();
            return fn(req);
        }
        // Unmatched paths with no fallback get a 404 page.
        return Response::Status(404, "<html><head><title>404 Not Found</title></head><body>Not Found</body></html>");
    }
};

namespace {

// Hands each incoming connection to a Connection, over TLS when the server
// has credentials.
class Listener : public QTcpServer {
public:
    Listener(Server::Impl* d, QObject* parent) : QTcpServer(parent), d_(d) {}

protected:
    void incomingConnection(qintptr fd) override
    {
        if (!d_->tls) {
            auto* s = new QTcpSocket(this);
            // A descriptor the socket cannot take is dropped along with the socket.
            if (!s->setSocketDescriptor(fd)) {
                delete s;
                return;
            }
            new Connection(s, fd, d_);
            return;
        }
        auto* s = new QSslSocket(this);
        if (!s->setSocketDescriptor(fd)) {
            delete s;
            return;
        }
        s->setLocalCertificate(d_->tls->certificate);
        s->setPrivateKey(d_->tls->key);
        // Clients are asked for no certificate.
        s->setPeerVerifyMode(QSslSocket::VerifyNone);
        // The Connection is wired to the socket before the handshake starts, so no decrypted data
        // arrives unseen.
        new Connection(s, fd, d_);
        s->startServerEncryption();
    }

private:
    Server::Impl* d_;
};

Connection::Connection(QTcpSocket* s, qintptr fd, Server::Impl* owner) : QObject(s), socket(s), fd_(fd), owner_(owner)
{
    connect(s, &QTcpSocket::readyRead, this, &Connection::onReadyRead);
    // Each flush of written bytes calls pump again to top up the send queue; this is how a large
    // body goes out without being queued all at once.
    connect(s, &QTcpSocket::bytesWritten, this, [this](qint64) { pump(); });
    // Deleting the socket also deletes the Connection, its child.
    connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
}

void Connection::onReadyRead()
{
    in_ += socket->readAll();
    if (answered_) return;
    // Only the header is awaited; a request body is not parsed.
    const qsizetype end = in_.indexOf("\r\n\r\n");
    if (end < 0) return;
    answered_ = true;
    const QList<QByteArray> lines = in_.left(end).split('\n');
    Request req;
    // The request line "GET /a%20b?x=1 HTTP/1.1" gives method GET, target /a%20b?x=1, path "/a b"
    // and query x=1.
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    req.method = first.value(0);
    req.target = first.value(1);
    const qsizetype q = req.target.indexOf('?');
    req.path = QUrl::fromPercentEncoding(q < 0 ? req.target : req.target.left(q));
    req.query = q < 0 ? QByteArray() : req.target.mid(q + 1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        // Lines with no name before a colon are skipped.
        if (colon > 0) req.headers << qMakePair(line.left(colon).trimmed(), line.mid(colon + 1).trimmed());
    }
    const Response r = owner_->respond(req);
    // The delay holds back the headers and everything after them; the QPointer check drops the
    // answer if the Connection is gone.
    if (r.headerDelayMs > 0) {
        QPointer<Connection> self(this);
        QTimer::singleShot(r.headerDelayMs, this, [self, r] {
            if (self) self->answer(r);
        });
    } else {
        answer(r);
    }
}

void Connection::answer(const Response& r)
{
    r_ = r;
    started_ = true;
    // Raw wire bytes follow the headers unchanged, with no body framing, and the connection ends
    // at once.
    if (!r.wire.isEmpty()) {
        sendHeaders();
        socket->write(r.wire);
        done_ = true;
        end();
        return;
    }
    total_ = r.bodySize();
    // A non-negative sendBytes cuts the body short. For Length framing, Content-Length still gives
    // the full body size unless announce overrides it.
    if (r.sendBytes >= 0) total_ = std::min(total_, r.sendBytes);
    sendHeaders();
    // In drip mode each tick sends at most dripBytes, framed as a chunk when chunked, and finishes
    // once total_ is reached.
    if (r.dripBytes > 0 && r.dripMs > 0) {
        drip_ = new QTimer(this);
        connect(drip_, &QTimer::timeout, this, [this] {
            if (done_) return;
            const qint64 n = std::min<qint64>(r_.dripBytes, total_ - sent_);
            if (n > 0) {
                QByteArray data = piece(n);
                if (r_.framing == Response::Framing::Chunked)
                    data = QByteArray::number(n, 16) + "\r\n" + data + "\r\n";
                socket->write(data);
                sent_ += n;
            }
            if (sent_ >= total_) {
                drip_->stop();
                finish();
            }
        });
        drip_->start(r.dripMs);
        return;
    }
    pump();
}

void Connection::sendHeaders()
{
    QByteArray h = "HTTP/1.1 " + QByteArray::number(r_.status) + ' '
                 + (r_.reason.isEmpty() ? reasonOf(r_.status) : r_.reason) + "\r\n";
    if (!r_.contentType.isEmpty()) h += "Content-Type: " + r_.contentType + "\r\n";
    switch (r_.framing) {
    case Response::Framing::Length: {
        // For raw wire bytes, the announced length is that of the wire bytes.
        const qint64 size = r_.wire.isEmpty() ? r_.bodySize() : r_.wire.size();
        // announce, when set, overrides the real size, so a reply can claim more or fewer bytes
        // than it sends.
        h += "Content-Length: " + QByteArray::number(r_.announce >= 0 ? r_.announce : size) + "\r\n";
        break;
    }
    case Response::Framing::Chunked: h += "Transfer-Encoding: chunked\r\n"; break;
    case Response::Framing::Close: break;
    }
    for (const auto& kv : r_.headers) h += kv.first + ": " + kv.second + "\r\n";
    // Every reply says it closes the connection, whatever the chosen ending then does.
    h += "Connection: close\r\n\r\n";
    socket->write(h);
}

QByteArray Connection::piece(qint64 n)
{
    // A stored body is sliced from the current send position.
    if (r_.patternBytes < 0) return r_.body.mid(sent_, n);
    const QByteArray& b = patternBlock();
    return b.mid(sent_ % 251, n);
}

void Connection::pump()
{
    if (done_ || !started_ || drip_) return;
    // An empty body finishes at once, since no bytesWritten will come to call pump again.
    if (total_ == 0 && sent_ == 0 && socket->bytesToWrite() == 0) {
        finish();
        return;
    }
    // At most 256 KiB are queued at a time; the rest follows on bytesWritten. Steps are chunkBytes
    // for chunked bodies (at least 1) and 64 KiB otherwise, capped at 64 KiB either way.
    while (sent_ < total_ && socket->bytesToWrite() < 256 * 1024) {
        const qint64 step = r_.framing == Response::Framing::Chunked ? std::max(1, r_.chunkBytes) : 64 * 1024;
        const qint64 n = std::min<qint64>(std::min<qint64>(step, 64 * 1024), total_ - sent_);
        QByteArray data = piece(n);
        // A 4096-byte chunk goes out as "1000\r\n", then the data, then "\r\n".
        if (r_.framing == Response::Framing::Chunked) data = QByteArray::number(n, 16) + "\r\n" + data + "\r\n";
        socket->write(data);
        sent_ += n;
    }
    if (sent_ >= total_) finish();
}

void Connection::finish()
{
    if (done_) return;
    done_ = true;
    // A body cut short by sendBytes is not whole and gets no closing zero chunk, so the client
    // sees a truncated chunked body.
    const bool whole = r_.sendBytes < 0 || r_.sendBytes >= r_.bodySize();
    if (r_.framing == Response::Framing::Chunked && whole) socket->write("0\r\n\r\n");
    if (!whole && r_.hangAfterSend) return;  // say nothing more, close nothing
    end();
}

void Connection::end()
{
    switch (r_.ending) {
    case Response::Ending::Hang: return;
    // Close is an orderly close, sent after the queued data.
    case Response::Ending::Close: socket->disconnectFromHost(); return;
    case Response::Ending::CloseNotify: {
        if (!owner_->tls) return;  // plain TCP has no close of its own but the TCP one
        // The socket sends close_notify and closes its descriptor; the
        // duplicate keeps the TCP connection from being closed with it.
        const int keep = ::dup(static_cast<int>(fd_));
        // If dup fails, the socket is closed just as under Close.
        if (keep >= 0) owner_->heldOpen << keep;
        socket->disconnectFromHost();
        return;
    }
    // Reset waits for the queued data to leave, then sends a reset.
    case Response::Ending::Reset: resetWhenFlushed(); return;
    }
}

bool Connection::allWritten() const
{
    // Queued data may also sit in the QSslSocket's encrypted buffer or in any QTcpSocket child of
    // it; all of these must be empty.
    if (socket->bytesToWrite() > 0) return false;
    if (auto* ssl = qobject_cast<QSslSocket*>(socket)) {
        if (ssl->encryptedBytesToWrite() > 0) return false;
        for (QTcpSocket* plain : ssl->findChildren<QTcpSocket*>())
            if (plain->bytesToWrite() > 0) return false;
    }
    return true;
}

// Waits until what was written has left the socket, then closes with a
// zero linger time, which makes the kernel send a reset.
void Connection::resetWhenFlushed()
{
    if (!allWritten()) {
        QPointer<Connection> self(this);
        // Checks again every 5 ms until everything has gone out.
        QTimer::singleShot(5, this, [self] {
            if (self) self->resetWhenFlushed();
        });
        return;
    }
    linger l{};
    l.l_onoff = 1;
    l.l_linger = 0;
    ::setsockopt(static_cast<int>(fd_), SOL_SOCKET, SO_LINGER, &l, sizeof l);
    // abort closes the descriptor at once, and with the zero linger already set, that close sends
    // the reset.
    socket->abort();
}

} // namespace

Server::Server() : Server(std::nullopt) {}

Server::Server(const testtls::Credentials& tls) : Server(std::optional<testtls::Credentials>(tls)) {}

Server::Server(std::optional<testtls::Credentials> tls) : d_(std::make_unique<Impl>())
{
    d_->tls = std::move(tls);
    Impl* d = d_.get();
    // The listener is made and bound on the server thread, with that thread's context object as
    // parent. Port 0 lets the system choose a free port, which is then read back into port.
    d->thread.run([d] {
        d->server = new Listener(d, d->thread.context());
        d->server->listen(QHostAddress::LocalHost, 0);
        d->port = d->server->serverPort();
    });
}

Server::~Server()
{
    Impl* d = d_.get();
    // Held duplicates are closed on the server thread as it stops.
    d->thread.stop([d] { d->releaseHeld(); });
}

quint16 Server::port() const { return d_->port; }
QString Server::base() const
{
    return QStringLiteral("%1://127.0.0.1:%2").arg(d_->tls ? QStringLiteral("https") : QStringLiteral("http")).arg(d_->port);
}
QString Server::url(const QString& pathAndQuery) const { return base() + pathAndQuery; }

// A route replaces any earlier one for the same path and serves every later request to that path
// until it is replaced.
void Server::route(const QString& path, const Response& r)
{
    QMutexLocker lock(&d_->mutex);
    d_->routes.insert(path, r);
}

// Called for paths with no route; it replaces any earlier fallback.
void Server::fallback(std::function<Response(const Request&)> fn)
{
    QMutexLocker lock(&d_->mutex);
    d_->fallback = std::move(fn);
}

QList<Request> Server::requests() const
{
    QMutexLocker lock(&d_->mutex);
    // Returns a copy, so the caller may keep it while the server goes on logging.
    return d_->requests;
}

int Server::requestCount() const
{
    QMutexLocker lock(&d_->mutex);
    return static_cast<int>(d_->requests.size());
}

Request Server::lastRequest() const
{
    QMutexLocker lock(&d_->mutex);
    // An empty log gives a default Request.
    return d_->requests.isEmpty() ? Request() : d_->requests.last();
}

void Server::clearRequests()
{
    QMutexLocker lock(&d_->mutex);
    d_->requests.clear();
}

void Server::closeConnections()
{
    Impl* d = d_.get();
    d->thread.run([d] {
        if (!d->server) return;
        // Listener creates each socket with itself as parent, so its direct children are the open
        // connections.
        for (QTcpSocket* s : d->server->findChildren<QTcpSocket*>(Qt::FindDirectChildrenOnly)) s->abort();
        // Held duplicates are closed too, so connections kept up after close_notify also go.
        d->releaseHeld();
    });
}

} // namespace testhttp
