#include "tools/inet.h"
#include "platform/events.h"
#include "platform/forms.h"
#include "platform/progfolder.h"
#include "platform/textcodec.h"
#include "platform/tick.h"
#include "platform/vbcontrols.h"
#include "platform/vbprogressbar.h"
#include "platform/vbrichtextbox.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSet>
#include <QTime>
#include <QUrl>
#include <algorithm>

namespace tools {

namespace {
// The body is never held in memory beyond this much.
constexpr qint64 ReadBufferBytes = 2 * 1024 * 1024;
// Longest stretch of chunk reading between two passes of event processing.
constexpr int YieldMs = 10;
// Longest sleep of a wait before it looks at its clock again.
constexpr int WakeMs = 20;

int errorNumberOf(QNetworkReply::NetworkError e)
{
    switch (e) {
    case QNetworkReply::RemoteHostClosedError: return icErrConnectionAborted;
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError: return icErrTimeout;
    case QNetworkReply::ProtocolUnknownError:
    case QNetworkReply::ProtocolInvalidOperationError: return icErrInvalidUrl;
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::SslHandshakeFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::BackgroundRequestNotAllowedError:
    case QNetworkReply::UnknownNetworkError: return icErrCannotConnect;
    default: break;
    }
    if (e >= QNetworkReply::ProxyConnectionRefusedError && e <= QNetworkReply::UnknownProxyError)
        return icErrCannotConnect;
    return icErrConnectionReset;
}

// Errors that mean the transfer itself broke, as opposed to an HTTP status
// that the answer carries (404, 500 ...): those are answers, not failures.
bool isTransferError(QNetworkReply::NetworkError e)
{
    if (e == QNetworkReply::NoError) return false;
    if (e >= QNetworkReply::ContentAccessDenied && e <= QNetworkReply::UnknownContentError) return false;
    if (e >= QNetworkReply::InternalServerError && e <= QNetworkReply::UnknownServerError) return false;
    return true;
}
} // namespace

InetTransfer::InetTransfer(const QString& name, QObject* parent) : QObject(parent)
{
    setObjectName(name);
    wake_.setSingleShot(true);
    wake_.setInterval(WakeMs);
}

InetTransfer::~InetTransfer() { Cancel(); }

QNetworkAccessManager* InetTransfer::manager()
{
    if (!nam_) {
        nam_ = new QNetworkAccessManager(this);
        nam_->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    }
    return nam_;
}

void InetTransfer::setState(int s)
{
    state_ = s;
    emit StateChanged(s);
}

void InetTransfer::fail(int number, const QString& description)
{
    errorNumber_ = number;
    errorDescription_ = description;
    responseCode_ = number;
    responseInfo_ = description;
    setState(icError);
}

void InetTransfer::Cancel()
{
    ++generation_;
    wake_.stop();
    if (QNetworkReply* r = reply_.data()) {
        reply_ = nullptr;
        r->disconnect(this);
        if (!r->isFinished()) r->abort();
        r->deleteLater();
    }
}

void InetTransfer::detach()
{
    ++generation_;
    wake_.stop();
    if (QNetworkReply* r = reply_.data()) {
        r->disconnect(this);
        if (!r->isFinished()) r->abort();
    }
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
    finished_ = false;
    dataSeen_ = false;

    QUrl u(url.trimmed());
    const QString scheme = u.scheme().toLower();
    if (!u.isValid() || u.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        || operation.compare(QLatin1String("GET"), Qt::CaseInsensitive) != 0) {
        finished_ = true;
        fail(icErrInvalidUrl, QStringLiteral("网址无效：") + url);
        return;
    }
    if (u.port() < 0 && scheme == QLatin1String("http") && RemotePort > 0 && RemotePort != 80) u.setPort(RemotePort);

    QNetworkRequest req(u);
    // The length header must describe the bytes we write: no compression.
    req.setRawHeader("Accept-Encoding", "identity");
    req.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Quorvella"));
    QNetworkReply* r = manager()->get(req);
    r->setReadBufferSize(ReadBufferBytes);
    reply_ = r;
    lastActivity_ = 0;
    const quint64 gen = generation_;

    connect(r, &QNetworkReply::socketStartedConnecting, this, [this, gen] {
        if (gen != generation_) return;
        setState(icHostResolved);
        setState(icConnecting);
    });
    connect(r, &QNetworkReply::requestSent, this, [this, gen] {
        if (gen != generation_) return;
        setState(icConnected);
        setState(icRequesting);
        setState(icRequestSent);
    });
    connect(r, &QNetworkReply::metaDataChanged, this, [this, gen] {
        if (gen == generation_) onMetaData();
    });
    connect(r, &QNetworkReply::readyRead, this, [this, gen] {
        if (gen != generation_) return;
        lastActivity_ = platform::TickCount();
        if (!dataSeen_) {
            dataSeen_ = true;
            setState(icResponseReceived);
        }
    });
    connect(r, &QNetworkReply::finished, this, [this, gen] {
        if (gen == generation_) onFinished();
    });
    setState(icResolvingHost);
}

void InetTransfer::onMetaData()
{
    QNetworkReply* r = reply_.data();
    if (!r) return;
    const QVariant status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) return;
    const int code = status.toInt();
    // Redirects are followed; only the final answer counts.
    if (code >= 300 && code < 400 && r->hasRawHeader("Location")) return;
    httpStatus_ = code;
    if (!HttpOk()) {
        responseCode_ = code;
        responseInfo_ = r->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    }
    if (!headersIn_) {
        headersIn_ = true;
        lastActivity_ = platform::TickCount();
        setState(icReceivingResponse);
    }
}

void InetTransfer::onFinished()
{
    QNetworkReply* r = reply_.data();
    if (!r) return;
    finished_ = true;
    if (!headersIn_) onMetaData();
    if (isTransferError(r->error())) {
        fail(errorNumberOf(r->error()), r->errorString());
        return;
    }
    headersIn_ = true;
    setState(icResponseCompleted);
}

bool InetTransfer::StillExecuting() const { return reply_ && !headersIn_ && !finished_; }

QString InetTransfer::GetHeader(const QString& name) const
{
    if (!reply_ || !headersIn_) return {};
    return QString::fromLatin1(reply_->rawHeader(name.toLatin1()));
}

qint64 InetTransfer::ContentLength() const
{
    const QString v = GetHeader(QStringLiteral("Content-Length")).trimmed();
    if (v.isEmpty()) return -1;
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    return ok && n >= 0 ? n : -1;
}

bool InetTransfer::BodyComplete() const
{
    return reply_ && finished_ && errorNumber_ == 0 && reply_->bytesAvailable() == 0;
}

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
            Cancel();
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
    return reply_ && headersIn_;
}

QByteArray InetTransfer::GetChunk(qint64 size)
{
    QPointer<InetTransfer> self(this);
    QPointer<QNetworkReply> r = reply_;
    if (!r || size <= 0) return {};
    const quint64 gen = generation_;
    const qint64 entered = platform::TickCount();
    while (r->bytesAvailable() == 0) {
        if (finished_) return {};
        const qint64 idleSince = std::max(entered, lastActivity_);
        if (platform::TickCount() - idleSince >= IdleTimeoutMs) {
            Cancel();
            finished_ = true;
            fail(icErrTimeout, QStringLiteral("数据传送停顿超时"));
            return {};
        }
        waitForEvents();
        if (!self || !r || gen != generation_) return {};
    }
    wake_.stop();
    return r->read(size);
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

    const quint64 gen = generation_;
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
            if (expected < 0 && gen == generation_ && BodyComplete()) {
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
