#include "tools/inet.h"
#include "platform/events.h"
#include "platform/exitrequest.h"
#include "platform/forms.h"
#include "platform/progfolder.h"
#include "platform/textcodec.h"
#include "platform/tick.h"
#include "platform/vbcontrols.h"
#include "platform/vbinputs.h"
#include "platform/vbrichtextbox.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSslSocket>
#include <QTcpSocket>
#include <QSet>
#include <QTime>
#include <QUrl>
#include <algorithm>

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
constexpr int MaxRedirects = 5;

bool isHttpScheme(const QString& scheme)
{
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}
} // namespace

InetTransfer::InetTransfer(const QString& name, QObject* parent) : QObject(parent)
{
    setObjectName(name);
    wake_.setSingleShot(true);
    wake_.setInterval(WakeMs);
    // The program's end cancels every transfer; its waits return at once.
    connect(&platform::ExitSignals(), &platform::ExitSignal::requested, this, &InetTransfer::Cancel);
}

InetTransfer::~InetTransfer() { closeSocket(); }

void InetTransfer::setState(int s)
{
    state_ = s;
    emit StateChanged(s);
}

void InetTransfer::fail(int number, const QString& description)
{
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
    wake_.stop();
    if (QTcpSocket* s = sock_.data()) {
        sock_ = nullptr;
        s->disconnect(this);
        s->abort();
        s->deleteLater();
    }
}

void InetTransfer::Cancel()
{
    ++generation_;
    closeSocket();
    if (phase_ != Phase::Done && phase_ != Phase::Failed) phase_ = Phase::Idle;
}

void InetTransfer::detach()
{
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

    if (platform::ExitRequested()) {
        fail(icErrCannotConnect, QStringLiteral("程序正在退出"));
        return;
    }
    QUrl u(url.trimmed());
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
    closeSocket();
    current_ = url;
    const bool tls = url.scheme().toLower() == QLatin1String("https");
    if (tls && !QSslSocket::supportsSsl()) {
        fail(icErrCannotConnect, QStringLiteral("系统不支持加密连接：") + url.toString());
        return;
    }
    phase_ = Phase::Connecting;
    framing_ = Framing::None;
    remaining_ = 0;
    requestWritten_ = 0;
    headBytes_ = 0;
    peerClosed_ = false;
    headers_.clear();
    status_ = 0;

    QByteArray target = url.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty()) target = "/";
    if (url.hasQuery()) target += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':')) host = '[' + host + ']';
    const int defaultPort = tls ? 443 : 80;
    const int port = url.port(defaultPort);
    if (port != defaultPort) host += ':' + QByteArray::number(port);
    request_ = "GET " + target + " HTTP/1.1\r\nHost: " + host
             + "\r\nUser-Agent: Quorvella\r\nAccept: */*\r\nAccept-Encoding: identity\r\nConnection: close\r\n\r\n";

    QTcpSocket* s = tls ? new QSslSocket(this) : new QTcpSocket(this);
    s->setReadBufferSize(ReadBufferBytes);
    sock_ = s;
    const quint64 gen = generation_;
    connect(s, &QAbstractSocket::hostFound, this, [this, gen] {
        if (gen != generation_) return;
        setState(icHostResolved);
        setState(icConnecting);
    });
    if (tls) connect(static_cast<QSslSocket*>(s), &QSslSocket::encrypted, this, [this, gen] {
            if (gen == generation_) onConnected();
        });
    else connect(s, &QAbstractSocket::connected, this, [this, gen] {
            if (gen == generation_) onConnected();
        });
    connect(s, &QAbstractSocket::bytesWritten, this, [this, gen](qint64 n) {
        if (gen == generation_) onBytesWritten(n);
    });
    connect(s, &QAbstractSocket::readyRead, this, [this, gen] {
        if (gen == generation_) onReadyRead();
    });
    connect(s, &QAbstractSocket::disconnected, this, [this, gen] {
        if (gen == generation_) onDisconnected();
    });
    connect(s, &QAbstractSocket::errorOccurred, this, [this, gen](QAbstractSocket::SocketError e) {
        if (gen == generation_) onSocketError(static_cast<int>(e));
    });
    setState(icResolvingHost);
    if (gen != generation_) return;
    if (tls) static_cast<QSslSocket*>(s)->connectToHostEncrypted(url.host(), static_cast<quint16>(port));
    else s->connectToHost(url.host(), static_cast<quint16>(port));
}

void InetTransfer::onConnected()
{
    if (phase_ != Phase::Connecting || !sock_) return;
    setState(icConnected);
    phase_ = Phase::Requesting;
    setState(icRequesting);
    if (sock_) sock_->write(request_);
}

void InetTransfer::onBytesWritten(qint64 n)
{
    requestWritten_ += n;
    if (phase_ == Phase::Requesting && requestWritten_ >= request_.size()) {
        phase_ = Phase::StatusLine;
        setState(icRequestSent);
    }
}

void InetTransfer::onReadyRead()
{
    lastActivity_ = platform::TickCount();
    if (phase_ == Phase::Requesting) phase_ = Phase::StatusLine;
    if (phase_ == Phase::StatusLine || phase_ == Phase::Headers) parseHead();
}

void InetTransfer::parseHead()
{
    const quint64 gen = generation_;
    while (sock_ && gen == generation_ && (phase_ == Phase::StatusLine || phase_ == Phase::Headers)) {
        if (!sock_->canReadLine()) {
            if (sock_->bytesAvailable() > MaxHeadBytes) failProtocol(QStringLiteral("头部过长"));
            return;
        }
        QByteArray line = sock_->readLine(MaxHeadBytes);
        headBytes_ += line.size();
        if (headBytes_ > MaxHeadBytes) {
            failProtocol(QStringLiteral("头部过长"));
            return;
        }
        while (line.endsWith('\n') || line.endsWith('\r')) line.chop(1);
        if (phase_ == Phase::StatusLine) {
            if (line.isEmpty()) continue;
            if (!line.startsWith("HTTP/")) {
                failProtocol(QString::fromLatin1(line.left(40)));
                return;
            }
            const QList<QByteArray> parts = line.split(' ');
            bool ok = false;
            status_ = parts.value(1).toInt(&ok);
            if (!ok || status_ < 100 || status_ > 999) {
                failProtocol(QString::fromLatin1(line.left(40)));
                return;
            }
            const qsizetype sp = line.indexOf(' ', line.indexOf(' ') + 1);
            reason_ = sp < 0 ? QByteArray() : line.mid(sp + 1);
            headers_.clear();
            phase_ = Phase::Headers;
            setState(icReceivingResponse);
            continue;
        }
        if (!line.isEmpty()) {
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0) continue;  // not a header: passed over
            // A CR or NUL inside a field is no part of it: a blank takes its place.
            QByteArray value = line.mid(colon + 1);
            value.replace('\r', ' ').replace('\0', ' ');
            headers_ << qMakePair(line.left(colon).trimmed(), value.trimmed());
            continue;
        }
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

    httpStatus_ = status_;
    if (!HttpOk()) {
        responseCode_ = status_;
        responseInfo_ = QString::fromLatin1(reason_);
    }
    const QByteArray te = header("Transfer-Encoding").toLower();
    const QByteArray cl = header("Content-Length").trimmed();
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
    if (framing_ == Framing::None || (framing_ == Framing::Length && remaining_ == 0)) complete();
}

void InetTransfer::onDisconnected()
{
    peerClosed_ = true;
    lastActivity_ = platform::TickCount();
    // Whatever is still buffered can be read; only a head cut short is lost here.
    if (phase_ == Phase::StatusLine || phase_ == Phase::Headers) parseHead();
    if (phase_ == Phase::Connecting || phase_ == Phase::Requesting || phase_ == Phase::StatusLine
        || phase_ == Phase::Headers)
        fail(icErrConnectionAborted, QStringLiteral("服务器在回应之前断开了连接"));
}

void InetTransfer::onSocketError(int error)
{
    const auto e = static_cast<QAbstractSocket::SocketError>(error);
    if (e == QAbstractSocket::RemoteHostClosedError) return;  // seen as the disconnection
    if (phase_ == Phase::Done || phase_ == Phase::Failed || !sock_) return;
    const QString text = sock_->errorString();
    const bool beforeAnswer = phase_ == Phase::Connecting || phase_ == Phase::Requesting;
    fail(beforeAnswer ? icErrCannotConnect : icErrConnectionReset, text);
}

bool InetTransfer::StillExecuting() const
{
    return sock_ && (phase_ == Phase::Connecting || phase_ == Phase::Requesting || phase_ == Phase::StatusLine
                     || phase_ == Phase::Headers);
}

QString InetTransfer::GetHeader(const QString& name) const
{
    if (!headersIn_) return {};
    const QByteArray n = name.toLatin1();
    for (const auto& h : headers_)
        if (h.first.compare(n, Qt::CaseInsensitive) == 0) return QString::fromLatin1(h.second);
    return {};
}

qint64 InetTransfer::ContentLength() const
{
    if (!headersIn_ || framing_ != Framing::Length) return -1;
    bool ok = false;
    const qint64 n = GetHeader(QStringLiteral("Content-Length")).trimmed().toLongLong(&ok);
    return ok && n >= 0 ? n : -1;
}

bool InetTransfer::BodyComplete() const { return phase_ == Phase::Done && errorNumber_ == 0; }

void InetTransfer::waitForEvents()
{
    if (!wake_.isActive()) wake_.start();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

bool InetTransfer::WaitForResponse(int ms, const std::function<bool()>& keepGoing)
{
    QPointer<InetTransfer> self(this);
    const quint64 gen = generation_;
    QElapsedTimer t;
    t.start();
    while (StillExecuting()) {
        if (t.elapsed() >= ms) {
            fail(icErrTimeout, QStringLiteral("服务器没有回应"));
            return false;
        }
        waitForEvents();
        if (!self) return false;
        if (keepGoing && !keepGoing()) return false;
        if (gen != generation_) return false;
    }
    wake_.stop();
    // The answer is in even when its body broke off since: reading tells.
    return headersIn_;
}

QByteArray InetTransfer::readBody(qint64 size)
{
    QTcpSocket* s = sock_.data();
    if (phase_ != Phase::Body || !s || size <= 0) return {};
    switch (framing_) {
    case Framing::None: complete(); return {};
    case Framing::Close: return s->read(std::min(size, s->bytesAvailable()));
    case Framing::Length: {
        const QByteArray data = s->read(std::min({size, remaining_, s->bytesAvailable()}));
        remaining_ -= data.size();
        if (remaining_ == 0) complete();
        return data;
    }
    case Framing::Chunked: break;
    }
    QByteArray out;
    while (phase_ == Phase::Body && out.size() < size) {
        if (chunkStep_ == ChunkStep::Data) {
            const qint64 n = std::min({size - out.size(), remaining_, s->bytesAvailable()});
            if (n <= 0) break;
            out += s->read(n);
            remaining_ -= n;
            if (remaining_ == 0) chunkStep_ = ChunkStep::DataEnd;
            continue;
        }
        if (!s->canReadLine()) {
            if (s->bytesAvailable() > 4096) failProtocol(QStringLiteral("分块格式错误"));
            break;
        }
        QByteArray line = s->readLine(4096).trimmed();
        if (chunkStep_ == ChunkStep::Size) {
            const qsizetype semi = line.indexOf(';');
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
        if (gen != generation_ || phase_ == Phase::Done || phase_ == Phase::Failed || phase_ == Phase::Idle) return {};
        if (phase_ == Phase::Body) {
            const QByteArray data = readBody(size);
            if (!data.isEmpty()) {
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
                    fail(icErrConnectionAborted, QStringLiteral("数据没有收全，连接已断开"));
                }
                return {};
            }
        }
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
        const QByteArray c = GetChunk(std::min<qint64>(64 * 1024, maxBytes + 1 - out.size()));
        if (!self) return {};
        if (c.isEmpty()) break;
        out += c;
    }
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
        const qint64 want = limit >= 0 ? std::min(chunkSize, limit + 1 - written) : chunkSize;
        const QByteArray chunk = GetChunk(want);
        if (!self) return Received::Stopped;
        if (!chunk.isEmpty()) {
            if (f.write(chunk) != chunk.size()) return done(Received::WriteFailed);
            written += chunk.size();
        }
        if (expected >= 0 && written >= expected) {
            report();
            return done(Received::Complete);
        }
        if (limit >= 0 && written > limit) {
            report();
            return done(Received::TooLarge);
        }
        if (stopped()) return done(Received::Stopped);
        if (chunk.isEmpty()) {
            if (expected < 0 && BodyComplete()) {
                report();
                return done(Received::Complete);
            }
            if (errorNumber_ == 0) fail(icErrConnectionAborted, QStringLiteral("数据没有收全，连接已断开"));
            report();
            return done(Received::NetworkFailed);
        }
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
    switch (state) {
    case 1: return QStringLiteral(" 查询主机的 IP ...");
    case 2: return QStringLiteral(" 已经查到主机的 IP!");
    case 3: return QStringLiteral(" 连接中 ...");
    case 4: return QStringLiteral(" 连接成功!");
    case 5: return QStringLiteral(" 请求传送数据 ...");
    case 6: return QStringLiteral(" 请求成功!");
    case 7: return QStringLiteral(" 正在等候回应 ...");
    case 8: return QStringLiteral(" 数据接收中 ...");
    case 9: return QStringLiteral(" 脱机中 ...");
    case 10: return QStringLiteral(" 脱机成功!");
    case 11: return QStringLiteral(" 发生错误!");
    case 12: return QStringLiteral(" 接收完毕!");
    default: return {};
    }
}

QString FormatKB(qint64 bytes) { return QString::number(static_cast<double>(bytes) / 1000.0, 'f', 2); }

QString NewDownloadTempFile(const QString& folder)
{
    static QSet<QString> issued;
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
    if (!fi.exists() && !fi.isSymLink()) return true;
    return QFile::remove(path);
}

bool InetDownLoadFile(InetTransfer& inet, const QString& url, const QString& targetPath, const DownLoadFileUi& ui)
{
    QPointer<platform::VbForm> win = ui.window;
    QPointer<InetTransfer> self(&inet);
    auto alive = [&] { return !ui.window || (win && !win->isUnloaded()); };
    auto keepGoing = [&] { return alive() && (!ui.running || *ui.running); };
    auto showError = [&](int number, const QString& description) {
        if (!ui.message || !alive()) return;
        QString text;
        switch (number) {
        case icErrInvalidUrl: text = QStringLiteral("地址错误，请重输一遍！"); break;
        case icErrCannotConnect:
        case icErrConnectionAborted:
        case icErrConnectionReset: text = QStringLiteral("网络连接失败！"); break;
        default: text = QString::number(number) + description; break;
        }
        ui.message->setCaption(text);
    };

    inet.Execute(url);
    if (!inet.WaitForResponse(inet.RequestWaitMs, keepGoing)) {
        if (!self) return false;
        if (inet.Failed() && keepGoing()) showError(inet.ErrorNumber(), inet.ErrorDescription());
        inet.Cancel();
        return false;
    }
    const qint64 length = inet.ContentLength();
    if (!inet.HttpOk() || length < 0) {
        inet.Cancel();
        return false;
    }
    if (ui.bar && alive()) {
        ui.bar->setMax(static_cast<double>(length));
        ui.bar->setValue(0);
    }
    RemoveFileIfExists(targetPath);
    QFile f(targetPath);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        showError(vbErrPathFileAccess, QStringLiteral("路径/文件访问错误"));
        inet.Cancel();
        return false;
    }
    const auto got = inet.ReceiveToFile(
        f, length, -1, 1024,
        [&](qint64 n) {
            if (ui.bar && alive()) {
                ui.bar->setValue(static_cast<double>(n));
                ui.bar->setToolTipText(QString::number(n));
            }
        },
        keepGoing);
    f.close();
    switch (got) {
    case InetTransfer::Received::Complete: break;
    case InetTransfer::Received::WriteFailed: showError(vbErrPathFileAccess, QStringLiteral("路径/文件访问错误")); return false;
    case InetTransfer::Received::NetworkFailed:
        if (self) showError(inet.ErrorNumber(), inet.ErrorDescription());
        return false;
    default: return false;
    }

    if (QFileInfo(targetPath).size() < 20000) {
        QString text;
        if (ui.scratch && alive()) {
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
