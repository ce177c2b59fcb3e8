// The Internet Transfer control: one HTTP GET at a time, its
// answer's headers, the body read in chunks, transfer states with their
// texts, and the error numbers the windows report. It speaks HTTP/1.1 over a
// TCP socket of its own (TLS for https://, certificates verified), so its
// states are the connection's real steps and a body that breaks off, in any
// framing, is seen as broken. Redirects are followed (up to five). Over TLS
// the server's close_notify ends the connection as a TCP close does, at once,
// whether or not the TCP connection stays open behind it. The sockets are
// the network module's (tools/netmodule.h), loaded when the first request
// starts; without it a request fails as one to an unreachable host does,
// its description saying why.
//
// Proxies are its own business, as users set them (ProxyForUrl): through an
// HTTP proxy, plain http goes as an absolute-form request and https through
// a CONNECT tunnel; SOCKS5 proxies are left to the socket.
//
// A request starts with Execute and is waited for (processing events) with
// WaitForResponse; StillExecuting is true until the answer's headers are in
// or the request failed. GetChunk then hands out the body as it arrives:
// it never holds more than a small read buffer of it, and a body that stops
// coming for IdleTimeoutMs is a failure, never an endless wait.
#pragma once

#include "tools/netmodule.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <functional>

class QFile;

namespace platform {
class VbForm;
class VbLabel;
class VbProgressBar;
class VbRichTextBox;
} // namespace platform

namespace tools {

// Protocol values.
constexpr int icUnknown = 0;
constexpr int icDefault = 1;
constexpr int icFTP = 2;
constexpr int icGopher = 3;
constexpr int icHTTP = 4;
constexpr int icHTTPS = 5;

// Transfer states reported by StateChanged.
constexpr int icNone = 0;
constexpr int icResolvingHost = 1;
constexpr int icHostResolved = 2;
constexpr int icConnecting = 3;
constexpr int icConnected = 4;
constexpr int icRequesting = 5;
constexpr int icRequestSent = 6;
constexpr int icReceivingResponse = 7;
constexpr int icResponseReceived = 8;
constexpr int icDisconnecting = 9;
constexpr int icDisconnected = 10;
constexpr int icError = 11;
constexpr int icResponseCompleted = 12;

// Error numbers of failed transfers.
constexpr int icErrInvalidUrl = 35752;        // the address cannot be used
constexpr int icErrCannotConnect = 35754;     // host unknown, refused, unreachable
constexpr int icErrTimeout = 35761;           // no answer, or the body stopped coming
constexpr int icErrStillExecuting = 35764;    // a request is still running
constexpr int icErrConnectionAborted = 35795; // the server closed the connection early
constexpr int icErrConnectionReset = 35796;   // the answer broke off or made no sense
// Run-time error of a file that cannot be written.
constexpr int vbErrPathFileAccess = 75;

// The longest the download routines wait for an answer.
constexpr int DefaultRequestWaitMs = 50000;
// How long a body may stop coming before the transfer fails.
constexpr int DefaultIdleTimeoutMs = 30000;

class InetTransfer : public QObject {
    Q_OBJECT
public:
    explicit InetTransfer(const QString& name, QObject* parent = nullptr);
    ~InetTransfer() override;

    // ---- the classic members
    int Protocol = icDefault;
    int RemotePort = 80;
    // Seconds OpenURL waits for its answer.
    int RequestTimeout = 60;
    QString URL() const { return url_; }
    int ResponseCode() const { return responseCode_; }
    QString ResponseInfo() const { return responseInfo_; }
    int State() const { return state_; }

    // Aborts the running request, if any.
    void Cancel();
    // Starts a GET of url without waiting.
    void Execute(const QString& url, const QString& operation = QStringLiteral("GET"));
    // True until the answer's headers are in, the request failed or was cancelled.
    bool StillExecuting() const;
    // A header of the answer, "" when absent.
    QString GetHeader(const QString& name) const;
    // The next at most size bytes of the body. Waits, processing events,
    // while nothing is there yet. Empty when the body has ended, failed,
    // stalled beyond the idle time-out, or the request was cancelled.
    QByteArray GetChunk(qint64 size);
    // Fetches url at once (waiting up to RequestTimeout) and returns at most
    // maxBytes + 1 bytes of its body; empty on failure or a non-2xx answer.
    QByteArray OpenURL(const QString& url, qint64 maxBytes = 1 << 20);

    // ---- what the download routines need beyond that
    // The routines' wait for an answer and the body's idle time-out (tests shorten them).
    int RequestWaitMs = DefaultRequestWaitMs;
    int IdleTimeoutMs = DefaultIdleTimeoutMs;

    // Waits up to ms for the answer, processing events; stops early when
    // keepGoing (when given) turns false. True when the answer is in.
    bool WaitForResponse(int ms, const std::function<bool()>& keepGoing = {});
    // The HTTP status of the answer, 0 when none came.
    int HttpStatus() const { return httpStatus_; }
    bool HttpOk() const { return httpStatus_ >= 200 && httpStatus_ < 300; }
    // The request failed (no answer, broken body, idle time-out).
    bool Failed() const { return errorNumber_ != 0; }
    // Error number and description of that failure.
    int ErrorNumber() const { return errorNumber_; }
    QString ErrorDescription() const { return errorDescription_; }
    // The body has been received to its end and read out.
    bool BodyComplete() const;
    // Content-Length as a number; -1 when absent or not a number.
    qint64 ContentLength() const;

    enum class Received { Complete, Stopped, TooLarge, NetworkFailed, WriteFailed };
    // Reads the body chunk by chunk into f until `expected` bytes are written
    // (or, with expected < 0, until the body ends). With limit >= 0 it stops
    // as soon as more than limit bytes are written. `progress` gets the byte
    // count written, at least after every pass of event processing and once
    // at the end; `keepGoing` is asked after every chunk and a false answer
    // stops the transfer. Events are processed while waiting for data and at
    // least every few milliseconds in between. When it returns the request
    // is over; a complete body has reported icResponseCompleted.
    Received ReceiveToFile(QFile& f, qint64 expected, qint64 limit, qint64 chunkSize,
                           const std::function<void(qint64 written)>& progress,
                           const std::function<bool()>& keepGoing, qint64* written = nullptr);

signals:
    void StateChanged(int state);

private:
    enum class Phase { Idle, Connecting, Tunnel, Requesting, StatusLine, Headers, Body, Done, Failed };
    enum class Framing { None, Length, Chunked, Close };
    enum class ChunkStep { Size, Data, DataEnd, Trailer };

    void setState(int s);
    void fail(int number, const QString& description);
    void failProtocol(const QString& what);
    void start(const QUrl& url);
    // The GET request (and the CONNECT request of a tunnel) for url.
    void buildRequests(const QUrl& url, bool tls);
    // A socket for the request, its events wired to this transfer.
    NetSocket* newSocket(NetModule& net, bool tls, bool viaProxy);
    void closeSocket();
    // Ends the request but keeps its answer's headers readable.
    void detach();
    void complete();
    void waitForEvents();
    void onConnected();
    void onTcpConnected();
    void parseTunnelHead();
    void openTunnel();
    void onBytesWritten(qint64 n);
    void onReadyRead();
    void onDisconnected();
    void onSocketError(NetSocket::Error error);
    // The next line of an answer's head, without its line end; false when
    // no whole line is there yet or the head grew too long (then failed).
    bool nextHeadLine(QByteArray* line);
    // Reads "HTTP/x.y nnn reason" into status_ and reason_; fails the transfer when it is none.
    bool takeStatusLine(const QByteArray& line);
    void parseHead();
    void endOfHead();
    // "host:port" of the proxy in use.
    QString proxyName() const;
    QByteArray proxyAuthorization() const;
    // The clear text of a proxy's 407.
    QString proxyLoginText() const;
    // Decoded body bytes that are already here (at most size).
    QByteArray readBody(qint64 size);

    NetSocket* sock_ = nullptr;
    Proxy proxy_;  // of the current connection: none, HTTP or SOCKS5
    quint64 generation_ = 0;
    QString url_;
    QUrl current_;
    int redirects_ = 0;
    Phase phase_ = Phase::Idle;
    Framing framing_ = Framing::None;
    ChunkStep chunkStep_ = ChunkStep::Size;
    qint64 remaining_ = 0;  // Length: body bytes still to come; Chunked: bytes left in this chunk
    QByteArray request_;
    QByteArray tunnelRequest_;  // CONNECT, for https through an HTTP proxy
    bool tunnelUp_ = false;
    qint64 requestWritten_ = 0;
    qint64 headBytes_ = 0;
    int status_ = 0;
    QByteArray reason_;
    QList<QPair<QByteArray, QByteArray>> headers_;
    bool peerClosed_ = false;
    int state_ = icNone;
    int responseCode_ = 0;
    QString responseInfo_;
    int httpStatus_ = 0;
    int errorNumber_ = 0;
    QString errorDescription_;
    bool headersIn_ = false;
    qint64 lastActivity_ = 0;
    QTimer wake_;
};

// The proxy for an address, as the user set it: loopback hosts and hosts
// that no_proxy names go direct; otherwise https_proxy (for https) or
// http_proxy (for http), then all_proxy, from the environment (the
// upper-case spellings too, except HTTP_PROXY); when none of these is set,
// the desktop's proxy settings as the toolkit reads them. Gives NoProxy,
// HttpProxy (with the credentials of the proxy address) or Socks5Proxy. A
// proxy address that cannot be used sets *problem to a text for the user,
// as does a network module that cannot be loaded.
Proxy ProxyForUrl(const QUrl& url, QString* problem = nullptr);

// Texts of the transfer states, as the media downloader shows them ("any
// other" state: its number) and as the update window shows them (a null
// string for states it does not show).
QString DownloaderStateText(int state, int responseCode, const QString& responseInfo);
QString UpdaterStateText(int state);

// Sizes for the user: bytes as KB of 1000 with two decimals ("#0.00").
QString FormatKB(qint64 bytes);

// A fresh temporary download file in folder: "Down_" and the time of day
// without its colons, ".dat"; a name in use gets "_2", "_3" ... added.
QString NewDownloadTempFile(const QString& folder);

// Removes a file when it exists; true when it is gone afterwards.
bool RemoveFileIfExists(const QString& path);

// How DownloadToFile ended. Where the transfer failed, its ErrorNumber and
// ErrorDescription (and ResponseCode, ResponseInfo) say why.
enum class Fetched {
    Complete,    // the whole body is in the target
    Stopped,     // keepGoing answered false, or the transfer went away
    NoAnswer,    // the request failed before an answer came
    NotFound,    // a non-2xx answer, none at all, or an empty body of unknown length
    NoLength,    // the answer gave no length, and one was required
    TooLarge,    // longer than the limit, by its length header or as it came
    Broken,      // the body broke off or stopped coming for the idle time-out
    FileFailed,  // the file could not be written or put in place
};

// What a caller asks of DownloadToFile beyond the address and the file, and
// how it follows the download; the texts and displays stay the caller's.
struct DownloadSteps {
    qint64 limit = -1;            // a longer body is refused; -1: no limit
    bool lengthRequired = false;  // an answer without a length header is refused
    // Asked while waiting and after every chunk; false stops the download.
    std::function<bool()> keepGoing;
    // The 2xx answer is in and the file open: the body's length, -1 when unknown.
    std::function<void(qint64 length)> answered;
    // Bytes written so far, for a body of known length only: after every
    // pass of event processing and once at the end.
    std::function<void(qint64 written, qint64 length)> progress;
};

// The one way to fetch an address into a file. A request still running on
// inet is cancelled first. The body goes to a fresh temporary file beside
// target (platform/savetemporary.h), which replaces target in one step only
// when the body is complete; otherwise it is removed and target stays as it was. The
// answer is waited for up to inet.RequestWaitMs, and a body that stops
// coming for inet.IdleTimeoutMs fails. The request is over when it returns.
Fetched DownloadToFile(InetTransfer& inet, const QString& url, const QString& target, const DownloadSteps& steps);

// The update window's fetch of one address into a file: a progress bar in
// bytes, no size limit, an answer without a length header refused; a
// complete file under 20000 bytes is loaded into `scratch` and refused when
// it is the service's page-not-found page. Transfer failures are shown in
// `message` by their error number.
struct DownLoadFileUi {
    platform::VbProgressBar* bar = nullptr;
    platform::VbRichTextBox* scratch = nullptr;
    platform::VbLabel* message = nullptr;
    const bool* running = nullptr;      // the run's flag; false stops the transfer
    platform::VbForm* window = nullptr; // the owner; its unload stops the transfer
};
bool InetDownLoadFile(InetTransfer& inet, const QString& url, const QString& targetPath, const DownLoadFileUi& ui);

} // namespace tools
