/*
 * Implements an HTTP/1.1 GET client over NetSocket, driven by socket event callbacks and by waits
 * that pump the Qt event loop. Execute checks the address and calls start, which picks a proxy,
 * builds the request (and a CONNECT request for a tunnel) and connects. The callbacks move phase_
 * through Connecting, Tunnel, Requesting, StatusLine, Headers and Body while emitting the numbered
 * states. WaitForResponse waits for the head, and GetChunk pulls body bytes by framing;
 * ReceiveToFile, DownloadToFile, OpenURL and InetDownLoadFile build whole fetches on them. Each
 * callback carries the generation it was made for, so Cancel and detach, which raise generation_,
 * silence an old socket.
 */
#include "tools/inet.h"
#include "platform/effects.h"
#include "platform/events.h"
#include "platform/exitrequest.h"
#include "platform/forms.h"
#include "platform/progfolder.h"
#include "platform/savetemporary.h"
#include "platform/textcodec.h"
#include "platform/tick.h"
#include "platform/vbcontrols.h"
#include "platform/vbinputs.h"
#include "platform/vbrichtextbox.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTime>
#include <QUrl>
#include <algorithm>
#include <cstdio>

namespace tools {

namespace {
// The socket never holds more of the body than this.
constexpr qint64 ReadBufferBytes = 1024 * 1024;
// Longest stretch of chunk reading between two passes of event processing.
constexpr int YieldMs = 10;
// Longest sleep of a wait before it looks at its clock again.
constexpr int WakeMs = 20;
// Limits of an answer's head.
constexpr qint64 MaxHeadBytes = 64 * 1024;
// Once five redirects have been followed, a further 3xx is not followed and stands as the final
// status.
constexpr int MaxRedirects = 5;

bool isHttpScheme(const QString& scheme)
{
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

// Under test, a certificate file that TLS connections trust besides the system's.
QString testCertificates()
{
    return platform::TestMode() ? qEnvironmentVariable("QUORVELLA_TEST_CA_FILE") : QString();
}
} // namespace

Proxy ProxyForUrl(const QUrl& url, QString* problem)
{
    // problem is cleared first, so an empty problem after the call means no failure was reported.
    if (problem) problem->clear();
    QString error;
    // Without the network module, the default Proxy is returned and problem holds the reason.
    NetModule* net = LoadNetModule(&error);
    if (!net) {
        if (problem) *problem = error;
        return {};
    }
    return net->ProxyFor(url, problem);
}

InetTransfer::InetTransfer(const QString& name, QObject* parent) : QObject(parent)
{
    setObjectName(name);
    // The wake timer is a single 20 ms shot that makes a waiting processEvents return, so the
    // waits look at their clocks again.
    wake_.setSingleShot(true);
    wake_.setInterval(WakeMs);
    // The program's end cancels every transfer; its waits return at once.
    connect(&platform::ExitSignals(), &platform::ExitSignal::requested, this, &InetTransfer::Cancel);
}

InetTransfer::~InetTransfer() { closeSocket(); }

void InetTransfer::setState(int s)
{
    // Receivers of StateChanged run right away and may cancel or restart this transfer, which is
    // why callers compare generation_ afterwards (see start).
    state_ = s;
    emit StateChanged(s);
}

void InetTransfer::fail(int number, const QString& description)
{
    // Transport failures put their icErr number in the response code and text as well; httpStatus_
    // is not touched.
    phase_ = Phase::Failed;
    closeSocket();
    errorNumber_ = number;
    errorDescription_ = description;
    responseCode_ = number;
    responseInfo_ = description;
    setState(icError);
}

void InetTransfer::failProtocol(const QString& what)
{
    fail(icErrConnectionReset, QStringLiteral("服务器的回应无法识别：") + what);
}

void InetTransfer::closeSocket()
{
    // sock_ is cleared before Close, so handlers that test sock_ find no socket while the old one
    // closes.
    wake_.stop();
    if (NetSocket* s = sock_) {
        sock_ = nullptr;
        s->Close();
    }
}

void InetTransfer::Cancel()
{
    // Raising generation_ turns every pending callback of the old socket into a no-op. A finished
    // or failed transfer keeps its phase, so BodyComplete and the error stay readable after a
    // cancel.
    ++generation_;
    closeSocket();
    if (phase_ != Phase::Done && phase_ != Phase::Failed) phase_ = Phase::Idle;
}

void InetTransfer::detach()
{
    // Drops the socket like Cancel but keeps phase_; GetChunk and ReceiveToFile call it once a
    // body is complete.
    ++generation_;
    closeSocket();
}

void InetTransfer::complete()
{
    phase_ = Phase::Done;
    setState(icResponseCompleted);
}

void InetTransfer::Execute(const QString& url, const QString& operation)
{
    // Cancelling first retires the previous request's socket and callbacks before any result field
    // is reset.
    Cancel();
    url_ = url;
    responseCode_ = 0;
    responseInfo_.clear();
    httpStatus_ = 0;
    errorNumber_ = 0;
    errorDescription_.clear();
    headersIn_ = false;
    headers_.clear();
    status_ = 0;
    redirects_ = 0;
    phase_ = Phase::Idle;

    // During program exit no connection is started, and the failure is reported as a connect
    // error.
    if (platform::ExitRequested()) {
        fail(icErrCannotConnect, QStringLiteral("程序正在退出"));
        return;
    }
    QUrl u(url.trimmed());
    // Only GET over http or https with a host is accepted; anything else fails with
    // icErrInvalidUrl before a socket exists.
    if (!u.isValid() || u.host().isEmpty() || !isHttpScheme(u.scheme().toLower())
        || operation.compare(QLatin1String("GET"), Qt::CaseInsensitive) != 0) {
        fail(icErrInvalidUrl, QStringLiteral("网址无效：") + url);
        return;
    }
    if (u.port() < 0 && u.scheme().toLower() == QLatin1String("http") && RemotePort > 0 && RemotePort != 80)
        u.setPort(RemotePort);
    start(u);
}

void InetTransfer::start(const QUrl& url)
{
    // start also serves redirects, so it drops the current socket and resets the per-connection
    // state but not redirects_ or the error fields.
    closeSocket();
    current_ = url;
    const bool tls = url.scheme().toLower() == QLatin1String("https");
    QString moduleError;
    NetModule* net = LoadNetModule(&moduleError);
    if (!net) {
        fail(icErrCannotConnect, moduleError);
        return;
    }
    if (tls && !net->SupportsTls()) {
        fail(icErrCannotConnect, QStringLiteral("系统不支持加密连接：") + url.toString());
        return;
    }
    QString proxyProblem;
    // A proxy lookup that reports a problem fails the transfer instead of connecting directly.
    proxy_ = net->ProxyFor(url, &proxyProblem);
    if (!proxyProblem.isEmpty()) {
        fail(icErrCannotConnect, proxyProblem);
        return;
    }
    tunnelUp_ = false;
    phase_ = Phase::Connecting;
    framing_ = Framing::None;
    remaining_ = 0;
    requestWritten_ = 0;
    headBytes_ = 0;
    peerClosed_ = false;
    headers_.clear();
    status_ = 0;
    buildRequests(url, tls);

    // Only an HTTP proxy is connected to here; any other proxy kind goes to the socket in
    // options.socks, and the connect names the server.
    const bool viaProxy = proxy_.kind == Proxy::HttpProxy;
    NetSocket* s = newSocket(*net, tls, viaProxy);
    // If a receiver of the state signal changed the generation, this start was given up and no
    // connect is made.
    const quint64 gen = generation_;
    setState(icResolvingHost);
    if (gen != generation_) return;
    // The scheme's default port is used when the address names none; QUrl ports lie within
    // 0–65535, so the cast keeps the value.
    const auto port = static_cast<quint16>(url.port(tls ? 443 : 80));
    if (viaProxy) s->ConnectToHost(proxy_.host, proxy_.port);
    else if (tls) s->ConnectToHostEncrypted(url.host(), port);
    else s->ConnectToHost(url.host(), port);
}

void InetTransfer::buildRequests(const QUrl& url, bool tls)
{
    QByteArray target = url.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty()) target = "/";
    if (url.hasQuery()) target += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    // IPv6 hosts are bracketed: ::1 becomes [::1].
    if (host.contains(':')) host = '[' + host + ']';
    const int defaultPort = tls ? 443 : 80;
    const int port = url.port(defaultPort);
    // A tunnel always names the port.
    const QByteArray authority = host + ':' + QByteArray::number(port);
    if (port != defaultPort) host += ':' + QByteArray::number(port);

    // Plain http through a proxy names the whole address; https keeps the
    // path, as the proxy only passes the tunnel's bytes on.
    QByteArray requestLine = "GET " + target + " HTTP/1.1\r\n";
    QByteArray proxyLogin;
    if (proxy_.kind == Proxy::HttpProxy && !tls) {
        requestLine = "GET http://" + host + target + " HTTP/1.1\r\n";
        proxyLogin = proxyAuthorization();
    }
    // Identity encoding keeps the body bytes unpacked, and Connection: close lets a body without a
    // length end with the peer's close.
    request_ = requestLine + "Host: " + host + "\r\n" + proxyLogin
             + "User-Agent: Quorvella\r\nAccept: */*\r\nAccept-Encoding: identity\r\nConnection: close\r\n\r\n";
    // The CONNECT request is built every time but written only when a TLS socket reports its TCP
    // connection, that is, through an HTTP proxy.
    tunnelRequest_ = "CONNECT " + authority + " HTTP/1.1\r\nHost: " + authority + "\r\n" + proxyAuthorization()
                   + "User-Agent: Quorvella\r\n\r\n";
}

NetSocket* InetTransfer::newSocket(NetModule& net, bool tls, bool viaProxy)
{
    NetSocket::Options options;
    options.tls = tls;
    options.socks = proxy_;
    options.readBufferBytes = ReadBufferBytes;
    if (tls) options.extraCaFile = testCertificates();
    // Each handler keeps the generation current now and ignores itself once Cancel, detach or a
    // new start raises it.
    const quint64 gen = generation_;
    NetSocket::Events events;
    events.hostFound = [this, gen] {
        if (gen != generation_) return;
        setState(icHostResolved);
        setState(icConnecting);
    };
    // With TLS, the encrypted event starts the request. Through a proxy, connected first reports
    // the TCP link to the proxy, and encrypted follows the tunnel's handshake.
    if (tls) events.encrypted = [this, gen] {
            if (gen == generation_) onConnected();
        };
    if (!tls || viaProxy) events.connected = [this, gen] {
            if (gen == generation_) onTcpConnected();
        };
    events.bytesWritten = [this, gen](qint64 n) {
        if (gen == generation_) onBytesWritten(n);
    };
    events.readyRead = [this, gen] {
        if (gen == generation_) onReadyRead();
    };
    events.disconnected = [this, gen] {
        if (gen == generation_) onDisconnected();
    };
    events.error = [this, gen](NetSocket::Error e) {
        if (gen == generation_) onSocketError(e);
    };
    sock_ = net.NewSocket(options, std::move(events), this);
    return sock_;
}

QString InetTransfer::proxyName() const { return proxy_.host + u':' + QString::number(proxy_.port); }

QByteArray InetTransfer::proxyAuthorization() const
{
    if (proxy_.kind != Proxy::HttpProxy || proxy_.user.isEmpty()) return {};
    // Basic credentials are "user:password" in UTF-8, base64-encoded; with no user name no header
    // is sent.
    return "Proxy-Authorization: Basic " + (proxy_.user + u':' + proxy_.password).toUtf8().toBase64() + "\r\n";
}

// The TCP connection is up: to the server itself (plain http), to the proxy
// that takes a plain request, or to the proxy that is asked for a tunnel.
void InetTransfer::onTcpConnected()
{
    if (phase_ != Phase::Connecting || !sock_) return;
    // A socket without TLS can send its request now; a TLS socket reaching here needs the proxy
    // tunnel first.
    if (!sock_->IsTls()) {
        onConnected();
        return;
    }
    phase_ = Phase::Tunnel;
    headBytes_ = 0;
    sock_->Write(tunnelRequest_);
}

// The proxy's answer to CONNECT: 2xx opens the tunnel, in which TLS starts
// with the server named in the address.
void InetTransfer::parseTunnelHead()
{
    const quint64 gen = generation_;
    QByteArray line;
    // The loop stops when no whole line is buffered, the phase leaves Tunnel, or a handler changed
    // the generation.
    while (sock_ && gen == generation_ && phase_ == Phase::Tunnel) {
        if (!nextHeadLine(&line)) return;
        if (status_ == 0) {
            // Blank lines before the status line are skipped.
            if (!line.isEmpty() && !takeStatusLine(line)) return;
            continue;
        }
        if (!line.isEmpty()) continue;  // the proxy's headers say nothing we need
        if (status_ < 200) {            // an interim answer
            status_ = 0;
            continue;
        }
        // The empty line ends the proxy's head. openTunnel either fails or switches phase_ to
        // Connecting, which ends the loop.
        openTunnel();
    }
}

void InetTransfer::openTunnel()
{
    if (status_ == 407) {
        fail(icErrCannotConnect, proxyLoginText());
        return;
    }
    // Any other status above 299, such as 403, fails with the proxy's status and reason.
    if (status_ > 299) {
        fail(icErrCannotConnect, QStringLiteral("代理服务器 %1 拒绝建立到 %2 的连接：%3 %4")
                                     .arg(proxyName(), current_.host() + u':' + QString::number(current_.port(443)))
                                     .arg(status_)
                                     .arg(QString::fromLatin1(reason_)));
        return;
    }
    // Status and head counters are reset so that the server's own answer inside the tunnel is
    // parsed from scratch. The encrypted event then calls onConnected.
    status_ = 0;
    reason_.clear();
    headBytes_ = 0;
    tunnelUp_ = true;
    phase_ = Phase::Connecting;
    sock_->StartClientEncryption(current_.host());
}

QString InetTransfer::proxyLoginText() const
{
    if (proxy_.user.isEmpty())
        return QStringLiteral("代理服务器 %1 要求登录（407）：代理地址中需写上用户名和密码").arg(proxyName());
    return QStringLiteral("代理服务器 %1 不接受所给的用户名和密码（407）").arg(proxyName());
}

void InetTransfer::onConnected()
{
    // Drops a second connected event, or one that comes after a failure.
    if (phase_ != Phase::Connecting || !sock_) return;
    setState(icConnected);
    phase_ = Phase::Requesting;
    setState(icRequesting);
    // sock_ is tested again because the state signals above run receivers.
    if (sock_) sock_->Write(request_);
}

void InetTransfer::onBytesWritten(qint64 n)
{
    // Written bytes add up across calls; once they reach the request's size, the status line is
    // awaited.
    requestWritten_ += n;
    if (phase_ == Phase::Requesting && requestWritten_ >= request_.size()) {
        phase_ = Phase::StatusLine;
        setState(icRequestSent);
    }
}

void InetTransfer::onReadyRead()
{
    // Any incoming bytes reset the idle clock that GetChunk measures against.
    lastActivity_ = platform::TickCount();
    if (phase_ == Phase::Tunnel) {
        parseTunnelHead();
        return;
    }
    // An answer that comes before the write is confirmed is parsed at once.
    if (phase_ == Phase::Requesting) phase_ = Phase::StatusLine;
    if (phase_ == Phase::StatusLine || phase_ == Phase::Headers) parseHead();
}

bool InetTransfer::nextHeadLine(QByteArray* line)
{
    // Without a whole line, more than MaxHeadBytes waiting means a line longer than the limit, and
    // the transfer fails.
    if (!sock_->CanReadLine()) {
        if (sock_->BytesAvailable() > MaxHeadBytes) failProtocol(QStringLiteral("头部过长"));
        return false;
    }
    *line = sock_->ReadLine(MaxHeadBytes);
    // headBytes_ sums every head line, so a head made of many short lines is capped as well.
    headBytes_ += line->size();
    if (headBytes_ > MaxHeadBytes) {
        failProtocol(QStringLiteral("头部过长"));
        return false;
    }
    while (line->endsWith('\n') || line->endsWith('\r')) line->chop(1);
    return true;
}

bool InetTransfer::takeStatusLine(const QByteArray& line)
{
    bool ok = false;
    // Example: "HTTP/1.1 404 Not Found" gives status 404 and the reason "Not Found". "HTTP/1.1
    // abc", a status outside 100–999, or a line not starting with "HTTP/" fails the transfer.
    status_ = line.startsWith("HTTP/") ? line.split(' ').value(1).toInt(&ok) : 0;
    if (!ok || status_ < 100 || status_ > 999) {
        failProtocol(QString::fromLatin1(line.left(40)));
        return false;
    }
    const qsizetype sp = line.indexOf(' ', line.indexOf(' ') + 1);
    // With no second blank, the reason is empty.
    reason_ = sp < 0 ? QByteArray() : line.mid(sp + 1);
    return true;
}

void InetTransfer::parseHead()
{
    const quint64 gen = generation_;
    QByteArray line;
    while (sock_ && gen == generation_ && (phase_ == Phase::StatusLine || phase_ == Phase::Headers)) {
        if (!nextHeadLine(&line)) return;
        if (phase_ == Phase::StatusLine) {
            if (line.isEmpty()) continue;
            if (!takeStatusLine(line)) return;
            // The headers of an interim 1xx answer are dropped when the next status line arrives.
            headers_.clear();
            phase_ = Phase::Headers;
            setState(icReceivingResponse);
            continue;
        }
        if (!line.isEmpty()) {
            const qsizetype colon = line.indexOf(':');
            // A line with no colon, or one starting with a colon, is skipped.
            if (colon <= 0) continue;  // not a header: passed over
            // A CR or NUL inside a field is no part of it: a blank takes its place.
            QByteArray value = line.mid(colon + 1);
            value.replace('\r', ' ').replace('\0', ' ');
            // Repeated names are all kept in order, and lookups take the first one.
            headers_ << qMakePair(line.left(colon).trimmed(), value.trimmed());
            continue;
        }
        // An empty line ends the head. endOfHead changes phase_, which ends the loop, or sets
        // StatusLine again for a 1xx answer so that the next answer is read.
        endOfHead();
    }
}

void InetTransfer::endOfHead()
{
    auto header = [this](const char* name) {
        for (const auto& h : headers_)
            if (h.first.compare(name, Qt::CaseInsensitive) == 0) return h.second;
        return QByteArray();
    };
    // Interim answers come before the real one.
    if (status_ >= 100 && status_ < 200) {
        phase_ = Phase::StatusLine;
        return;
    }
    // A 407 from a plain-http proxy fails here; other statuses go on.
    if (status_ == 407 && proxy_.kind == Proxy::HttpProxy) {
        fail(icErrCannotConnect, proxyLoginText());
        return;
    }
    const QByteArray location = header("Location");
    if ((status_ == 301 || status_ == 302 || status_ == 303 || status_ == 307 || status_ == 308) && !location.isEmpty()
        && redirects_ < MaxRedirects) {
        const QUrl next = current_.resolved(QUrl::fromEncoded(location));
        if (next.isValid() && isHttpScheme(next.scheme().toLower()) && !next.host().isEmpty()) {
            ++redirects_;
            start(next);
            return;
        }
    }

    // httpStatus_ is the final status; the response code and text take it only when HttpOk is
    // false.
    httpStatus_ = status_;
    if (!HttpOk()) {
        responseCode_ = status_;
        responseInfo_ = QString::fromLatin1(reason_);
    }
    const QByteArray te = header("Transfer-Encoding").toLower();
    const QByteArray cl = header("Content-Length").trimmed();
    // Chunked wins over Content-Length when both are sent.
    if (te.contains("chunked")) {
        framing_ = Framing::Chunked;
        chunkStep_ = ChunkStep::Size;
        remaining_ = 0;
    } else if (!cl.isEmpty()) {
        bool ok = false;
        const qint64 n = cl.toLongLong(&ok);
        if (!ok || n < 0) {
            failProtocol(QStringLiteral("长度无效"));
            return;
        }
        framing_ = Framing::Length;
        remaining_ = n;
    } else if (status_ == 204 || status_ == 304) {
        framing_ = Framing::None;
    } else {
        framing_ = Framing::Close;
    }
    headersIn_ = true;
    phase_ = Phase::Body;
    lastActivity_ = platform::TickCount();
    setState(icResponseReceived);
    // An answer with no body, or a declared length of 0, completes at once.
    if (framing_ == Framing::None || (framing_ == Framing::Length && remaining_ == 0)) complete();
}

void InetTransfer::onDisconnected()
{
    // peerClosed_ lets GetChunk tell a close-framed body that has ended from one still arriving.
    peerClosed_ = true;
    lastActivity_ = platform::TickCount();
    // Whatever is still buffered can be read; only a head cut short is lost here.
    if (phase_ == Phase::StatusLine || phase_ == Phase::Headers) parseHead();
    if (phase_ == Phase::Tunnel) {
        fail(icErrCannotConnect, QStringLiteral("代理服务器 %1 在建立连接之前断开了连接").arg(proxyName()));
        return;
    }
    // After the head, a close is no failure here; GetChunk decides from the framing whether the
    // body is whole.
    if (phase_ == Phase::Connecting || phase_ == Phase::Requesting || phase_ == Phase::StatusLine
        || phase_ == Phase::Headers)
        fail(icErrConnectionAborted, QStringLiteral("服务器在回应之前断开了连接"));
}

void InetTransfer::onSocketError(NetSocket::Error e)
{
    // The peer's close: a TCP close, or over TLS a close_notify, which may
    // leave the TCP connection open behind it. Either way nothing more comes.
    if (e == NetSocket::Error::RemoteClosed) {
        // Handled like a disconnect only while a socket is still held.
        if (sock_) onDisconnected();
        return;
    }
    // Errors after the end, or after Cancel, are ignored.
    if (phase_ == Phase::Done || phase_ == Phase::Failed || !sock_) return;
    QString text = sock_->ErrorString();
    if (e == NetSocket::Error::TlsHandshakeFailed) text = QStringLiteral("加密连接失败：") + text;
    else if (proxy_.kind == Proxy::HttpProxy && !tunnelUp_
             && (phase_ == Phase::Connecting || phase_ == Phase::Tunnel))
        text = QStringLiteral("无法连接代理服务器 %1：").arg(proxyName()) + text;
    // Errors before any answer count as connect failures, and later ones as a reset.
    const bool beforeAnswer = phase_ == Phase::Connecting || phase_ == Phase::Tunnel || phase_ == Phase::Requesting;
    fail(beforeAnswer ? icErrCannotConnect : icErrConnectionReset, text);
}

bool InetTransfer::StillExecuting() const
{
    // Turns false once the head is in (Body), on Done, Failed or Idle, or when the socket is gone.
    return sock_ && (phase_ == Phase::Connecting || phase_ == Phase::Tunnel || phase_ == Phase::Requesting
                     || phase_ == Phase::StatusLine || phase_ == Phase::Headers);
}

QString InetTransfer::GetHeader(const QString& name) const
{
    // Before the final head is in, every name gives an empty string.
    if (!headersIn_) return {};
    const QByteArray n = name.toLatin1();
    for (const auto& h : headers_)
        if (h.first.compare(n, Qt::CaseInsensitive) == 0) return QString::fromLatin1(h.second);
    return {};
}

qint64 InetTransfer::ContentLength() const
{
    // Only a body framed by Content-Length reports a length. Chunked, close-framed and bodyless
    // answers give -1.
    if (!headersIn_ || framing_ != Framing::Length) return -1;
    bool ok = false;
    const qint64 n = GetHeader(QStringLiteral("Content-Length")).trimmed().toLongLong(&ok);
    return ok && n >= 0 ? n : -1;
}

bool InetTransfer::BodyComplete() const { return phase_ == Phase::Done && errorNumber_ == 0; }

void InetTransfer::waitForEvents()
{
    // The wake timer makes WaitForMoreEvents return within WakeMs even when no socket event comes,
    // so callers test their timeouts again.
    if (!wake_.isActive()) wake_.start();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

bool InetTransfer::WaitForResponse(int ms, const std::function<bool()>& keepGoing)
{
    // The transfer can be deleted while events run; self then turns null, and nothing more of it
    // is touched.
    QPointer<InetTransfer> self(this);
    const quint64 gen = generation_;
    QElapsedTimer t;
    t.start();
    while (StillExecuting()) {
        if (t.elapsed() >= ms) {
            // The timeout fails the transfer, which closes the socket.
            fail(icErrTimeout, QStringLiteral("服务器没有回应"));
            return false;
        }
        waitForEvents();
        if (!self) return false;
        if (keepGoing && !keepGoing()) return false;
        // A changed generation means this wait's request was cancelled or replaced.
        if (gen != generation_) return false;
    }
    wake_.stop();
    // The answer is in even when its body broke off since: reading tells.
    return headersIn_;
}

QByteArray InetTransfer::readBody(qint64 size)
{
    NetSocket* s = sock_;
    if (phase_ != Phase::Body || !s || size <= 0) return {};
    switch (framing_) {
    // For a body-less answer, the first read completes it.
    case Framing::None: complete(); return {};
    // Close framing takes whatever is buffered; its end comes from the peer's close (see
    // GetChunk).
    case Framing::Close: return s->Read(std::min(size, s->BytesAvailable()));
    case Framing::Length: {
        // Never reads past the declared length, so bytes after the body are left unread.
        const QByteArray data = s->Read(std::min({size, remaining_, s->BytesAvailable()}));
        remaining_ -= data.size();
        if (remaining_ == 0) complete();
        return data;
    }
    case Framing::Chunked: break;
    }
    QByteArray out;
    // Example stream "4\r\nWiki\r\n0\r\n\r\n": Size reads 4, Data takes "Wiki", DataEnd takes the
    // empty line, and Size reads 0 and moves to Trailer. The empty trailer line then completes the
    // body.
    while (phase_ == Phase::Body && out.size() < size) {
        if (chunkStep_ == ChunkStep::Data) {
            const qint64 n = std::min({size - out.size(), remaining_, s->BytesAvailable()});
            // Nothing buffered yet: what was gathered is returned, and more is awaited later.
            if (n <= 0) break;
            out += s->Read(n);
            remaining_ -= n;
            if (remaining_ == 0) chunkStep_ = ChunkStep::DataEnd;
            continue;
        }
        if (!s->CanReadLine()) {
            // A size or trailer line over 4096 bytes without its end is refused.
            if (s->BytesAvailable() > 4096) failProtocol(QStringLiteral("分块格式错误"));
            break;
        }
        QByteArray line = s->ReadLine(4096).trimmed();
        if (chunkStep_ == ChunkStep::Size) {
            const qsizetype semi = line.indexOf(';');
            // Chunk extensions after ';' are dropped: "1a;name=x" gives 26 bytes.
            if (semi >= 0) line = line.left(semi).trimmed();
            bool ok = false;
            const qint64 n = line.toLongLong(&ok, 16);
            if (!ok || n < 0) {
                failProtocol(QStringLiteral("分块格式错误"));
                break;
            }
            remaining_ = n;
            chunkStep_ = n == 0 ? ChunkStep::Trailer : ChunkStep::Data;
        } else if (chunkStep_ == ChunkStep::DataEnd) {
            if (!line.isEmpty()) {
                failProtocol(QStringLiteral("分块格式错误"));
                break;
            }
            chunkStep_ = ChunkStep::Size;
        } else if (line.isEmpty()) {  // the end of the trailer
            complete();
        }
    }
    return out;
}

QByteArray InetTransfer::GetChunk(qint64 size)
{
    QPointer<InetTransfer> self(this);
    if (size <= 0) return {};
    const quint64 gen = generation_;
    const qint64 entered = platform::TickCount();
    for (;;) {
        // Idle also covers a cancelled transfer; any of these ends the read with no data.
        if (gen != generation_ || phase_ == Phase::Done || phase_ == Phase::Failed || phase_ == Phase::Idle) return {};
        if (phase_ == Phase::Body) {
            const QByteArray data = readBody(size);
            if (!data.isEmpty()) {
                // The last bytes of a body detach the socket, so nothing more is taken from it.
                if (phase_ == Phase::Done) detach();
                return data;
            }
            if (phase_ != Phase::Body) {
                if (phase_ == Phase::Done) detach();
                return {};
            }
            if (peerClosed_) {
                // Nothing more can come.
                if (framing_ == Framing::Close) {
                    complete();
                    detach();
                } else {
                    // A length-framed or chunked body that still lacks bytes after the peer closed
                    // is broken.
                    fail(icErrConnectionAborted, QStringLiteral("数据没有收全，连接已断开"));
                }
                return {};
            }
        }
        // The idle clock starts at entry or at the last received bytes, whichever is later, so a
        // pause between calls does not count.
        const qint64 idleSince = std::max(entered, lastActivity_);
        if (platform::TickCount() - idleSince >= IdleTimeoutMs) {
            fail(icErrTimeout, QStringLiteral("数据传送停顿超时"));
            return {};
        }
        waitForEvents();
        if (!self) return {};
    }
}

QByteArray InetTransfer::OpenURL(const QString& url, qint64 maxBytes)
{
    QPointer<InetTransfer> self(this);
    Execute(url);
    // RequestTimeout is in seconds, and anything below 1 counts as one second: 0 gives 1000 ms.
    if (!WaitForResponse(std::max(1, RequestTimeout) * 1000)) {
        if (self) Cancel();
        return {};
    }
    if (!HttpOk()) {
        Cancel();
        return {};
    }
    QByteArray out;
    while (out.size() <= maxBytes) {
        // Asks at most one byte beyond maxBytes, so an oversized body shows as maxBytes + 1 bytes.
        // Example: with maxBytes 100, the first request is for 101 bytes.
        const QByteArray c = GetChunk(std::min<qint64>(64 * 1024, maxBytes + 1 - out.size()));
        if (!self) return {};
        if (c.isEmpty()) break;
        out += c;
    }
    // A body that reached maxBytes + 1 bytes is returned as read; a body that stopped short and
    // incomplete gives an empty array.
    const bool whole = out.size() > maxBytes || BodyComplete();
    Cancel();
    return whole ? out : QByteArray();
}

InetTransfer::Received InetTransfer::ReceiveToFile(QFile& f, qint64 expected, qint64 limit, qint64 chunkSize,
                                                   const std::function<void(qint64)>& progress,
                                                   const std::function<bool()>& keepGoing, qint64* writtenOut)
{
    QPointer<InetTransfer> self(this);
    qint64 written = 0;
    // Every return except one for a deleted transfer goes through done, so writtenOut is set and
    // the socket is released or cancelled.
    auto done = [&](Received r) {
        if (writtenOut) *writtenOut = written;
        if (!self) return r;
        // Complete: the states end here, so nothing the transfer reports
        // later overwrites what the caller shows next.
        if (r == Received::Complete) {
            if (state_ != icResponseCompleted) setState(icResponseCompleted);
            detach();
        } else {
            Cancel();
        }
        return r;
    };
    auto report = [&] {
        if (progress) progress(written);
    };
    auto stopped = [&] { return keepGoing && !keepGoing(); };

    QElapsedTimer sinceYield;
    sinceYield.start();
    for (;;) {
        // With a limit, each read asks at most one byte past it. Example: limit 5000 with
        // chunkSize 2048 asks 2048, 2048 and then 905, so TooLarge shows as 5001 bytes written.
        const qint64 want = limit >= 0 ? std::min(chunkSize, limit + 1 - written) : chunkSize;
        const QByteArray chunk = GetChunk(want);
        if (!self) return Received::Stopped;
        if (!chunk.isEmpty()) {
            if (f.write(chunk) != chunk.size()) return done(Received::WriteFailed);
            written += chunk.size();
        }
        // A known length ends the loop as soon as it is reached, without waiting for the
        // transfer's own end.
        if (expected >= 0 && written >= expected) {
            report();
            return done(Received::Complete);
        }
        if (limit >= 0 && written > limit) {
            report();
            return done(Received::TooLarge);
        }
        if (stopped()) return done(Received::Stopped);
        // An empty chunk ends the body. With an unknown length, it counts as complete only when
        // the transfer reached Done without error; otherwise it is a break.
        if (chunk.isEmpty()) {
            if (expected < 0 && BodyComplete()) {
                report();
                return done(Received::Complete);
            }
            // A failure already recorded keeps its own number.
            if (errorNumber_ == 0) fail(icErrConnectionAborted, QStringLiteral("数据没有收全，连接已断开"));
            report();
            return done(Received::NetworkFailed);
        }
        // After every YieldMs of reading, progress is reported and events run, so the window stays
        // responsive and can stop the loop.
        if (sinceYield.elapsed() >= YieldMs) {
            report();
            platform::DoEvents();
            if (!self) return Received::Stopped;
            if (stopped()) return done(Received::Stopped);
            sinceYield.restart();
        }
    }
}

QString DownloaderStateText(int state, int responseCode, const QString& responseInfo)
{
    // State 11 adds the response code and text, and unknown states show as their number.
    switch (state) {
    case 1: return QStringLiteral(" 查询主机的 IP ...");
    case 2: return QStringLiteral(" 已经查到主机的 IP!");
    case 3: return QStringLiteral(" 连接中 ...");
    case 4: return QStringLiteral(" 连接成功!");
    case 5: return QStringLiteral(" 请求传送数据 ...");
    case 6: return QStringLiteral(" 请求传送数据成功!");
    case 7: return QStringLiteral(" 正在等候回应 ...");
    case 8: return QStringLiteral(" 数据接收中 ...");
    case 9: return QStringLiteral(" 断开连接中 ...");
    case 10: return QStringLiteral(" 断开连接成功!");
    case 11: return QStringLiteral(" 发生错误!") + QString::number(responseCode) + u' ' + responseInfo;
    case 12: return QStringLiteral(" 接收完毕!");
    default: return QString::number(state);
    }
}

QString UpdaterStateText(int state)
{
    // States 6, 9, 10 and 11 have their own texts here, and 11 carries no code. The other states
    // from 1 to 12 use the downloader text, and anything outside that range gives an empty string.
    switch (state) {
    case 6: return QStringLiteral(" 请求成功!");
    case 9: return QStringLiteral(" 脱机中 ...");
    case 10: return QStringLiteral(" 脱机成功!");
    case 11: return QStringLiteral(" 发生错误!");
    default: return state >= 1 && state <= 12 ? DownloaderStateText(state, 0, {}) : QString();
    }
}

// Kilobytes as thousands of bytes with two decimals: 1536 bytes give "1.54".
QString FormatKB(qint64 bytes) { return QString::number(static_cast<double>(bytes) / 1000.0, 'f', 2); }

QString NewDownloadTempFile(const QString& folder)
{
    // issued remembers every name handed out in this run, so two calls in the same second get
    // different names even before either file exists.
    static QSet<QString> issued;
    // Example: at 14:05:09 the first name is Down_140509.dat and the next Down_140509_2.dat.
    const QString stamp = QTime::currentTime().toString(QStringLiteral("HH:mm:ss")).remove(u':');
    QString dir = folder;
    while (dir.size() > 1 && (dir.endsWith(u'/') || dir.endsWith(u'\\'))) dir.chop(1);
    for (int n = 1;; ++n) {
        const QString name = n == 1 ? QStringLiteral("Down_%1.dat").arg(stamp)
                                    : QStringLiteral("Down_%1_%2.dat").arg(stamp).arg(n);
        const QString path = dir + u'/' + name;
        if (issued.contains(path) || QFileInfo::exists(path)) continue;
        issued.insert(path);
        return path;
    }
}

bool RemoveFileIfExists(const QString& path)
{
    if (path.isEmpty()) return true;
    const QFileInfo fi(path);
    // A missing path counts as success; a dangling symbolic link is still removed.
    if (!fi.exists() && !fi.isSymLink()) return true;
    return QFile::remove(path);
}

namespace {
Fetched fetchedOf(InetTransfer::Received r)
{
    switch (r) {
    case InetTransfer::Received::Complete: return Fetched::Complete;
    case InetTransfer::Received::Stopped: return Fetched::Stopped;
    case InetTransfer::Received::TooLarge: return Fetched::TooLarge;
    case InetTransfer::Received::NetworkFailed: return Fetched::Broken;
    // A write failure maps to FileFailed.
    case InetTransfer::Received::WriteFailed: break;
    }
    return Fetched::FileFailed;
}
} // namespace

Fetched DownloadToFile(InetTransfer& inet, const QString& url, const QString& target, const DownloadSteps& steps)
{
    QPointer<InetTransfer> self(&inet);
    // stopped is true when the transfer was deleted or the caller's keepGoing says no.
    auto stopped = [&] { return !self || (steps.keepGoing && !steps.keepGoing()); };
    auto refuse = [&](Fetched why) {
        if (self) inet.Cancel();
        return why;
    };
    // What the request before this one still reports is handled first.
    inet.Cancel();
    // Events run once, so the old request's queued signals arrive while its generation is already
    // retired.
    platform::DoEvents();
    if (stopped()) return refuse(Fetched::Stopped);

    inet.Execute(url);
    if (!inet.WaitForResponse(inet.RequestWaitMs, steps.keepGoing)) {
        if (stopped()) return refuse(Fetched::Stopped);
        // A wait that left the transfer failed gives NoAnswer; any other unfinished wait gives
        // NotFound.
        return refuse(inet.Failed() ? Fetched::NoAnswer : Fetched::NotFound);
    }
    // A non-OK HTTP status also counts as not found.
    if (!inet.HttpOk()) return refuse(Fetched::NotFound);
    const qint64 length = inet.ContentLength();
    if (length < 0 && steps.lengthRequired) return refuse(Fetched::NoLength);
    // A declared length over the limit is refused before receiving; an unknown length is checked
    // while receiving.
    if (steps.limit >= 0 && length > steps.limit) return refuse(Fetched::TooLarge);

    platform::SaveTemporary temp(target);
    QFile f;
    // The QFile writes through the temporary's handle and leaves closing that handle to
    // SaveTemporary.
    if (!temp.open() || !f.open(temp.handle(), QIODevice::WriteOnly, QFileDevice::DontCloseHandle))
        return refuse(Fetched::FileFailed);
    if (steps.answered) steps.answered(length);
    std::function<void(qint64)> progress;
    // Progress is reported only when the length is known.
    if (length >= 0 && steps.progress) progress = [&](qint64 n) { steps.progress(n, length); };
    qint64 written = 0;
    Fetched got = fetchedOf(inet.ReceiveToFile(f, length, steps.limit, 2048, progress, steps.keepGoing, &written));
    // A failed flush spoils only an otherwise complete download.
    if (!f.flush() && got == Fetched::Complete) got = Fetched::FileFailed;
    f.close();
    // An answer of unknown length with an empty body counts as not found.
    if (got == Fetched::Complete && length < 0 && written == 0) got = Fetched::NotFound;
    // Complete, it takes the target's place; otherwise it goes, and the target stays as it was.
    if (got == Fetched::Complete && !temp.commit()) got = Fetched::FileFailed;
    return got;
}

bool InetDownLoadFile(InetTransfer& inet, const QString& url, const QString& targetPath, const DownLoadFileUi& ui)
{
    QPointer<platform::VbForm> win = ui.window;
    // With a window given, the controls are touched only while it stays loaded; the QPointer turns
    // null if it is deleted.
    auto alive = [&] { return !ui.window || (win && !win->isUnloaded()); };
    auto showError = [&](int number, const QString& description) {
        if (!ui.message || !alive()) return;
        QString text;
        // Connection errors share one message; other numbers show with their description.
        switch (number) {
        case icErrInvalidUrl: text = QStringLiteral("地址错误，请重输一遍！"); break;
        case icErrCannotConnect:
        case icErrConnectionAborted:
        case icErrConnectionReset: text = QStringLiteral("网络连接失败！"); break;
        default: text = QString::number(number) + description; break;
        }
        ui.message->setCaption(text);
    };
    DownloadSteps steps;
    // With the length required, an answer without Content-Length gives NoLength, and the function
    // returns false with no message.
    steps.lengthRequired = true;
    // The download stops when the window goes or *ui.running turns false.
    steps.keepGoing = [&] { return alive() && (!ui.running || *ui.running); };
    steps.answered = [&](qint64 length) {
        if (!ui.bar || !alive()) return;
        ui.bar->setMax(static_cast<double>(length));
        ui.bar->setValue(0);
    };
    steps.progress = [&](qint64 n, qint64) {
        if (!ui.bar || !alive()) return;
        ui.bar->setValue(static_cast<double>(n));
        ui.bar->setToolTipText(QString::number(n));
    };
    switch (DownloadToFile(inet, url, targetPath, steps)) {
    case Fetched::Complete: break;
    case Fetched::NoAnswer:
    case Fetched::Broken: showError(inet.ErrorNumber(), inet.ErrorDescription()); return false;
    case Fetched::FileFailed: showError(vbErrPathFileAccess, QStringLiteral("路径/文件访问错误")); return false;
    default: return false;
    }

    // Files under 20000 bytes are read as text and rejected when they hold the given error-page
    // title, even though the server answered OK.
    if (QFileInfo(targetPath).size() < 20000) {
        QString text;
        if (ui.scratch && alive()) {
            // The rich text box reads the file when it is given and its window is alive; otherwise
            // ReadAnsiFile does.
            ui.scratch->LoadFile(targetPath, platform::rtfText);
            text = ui.scratch->Text();
        } else {
            platform::ReadAnsiFile(targetPath, &text);
        }
        if (text.contains(QStringLiteral("<title>无法找到网页</title>"), Qt::CaseInsensitive)) return false;
    }
    return true;
}

} // namespace tools
