// The network module (libquorvella_net.so): the sockets, TLS, proxy lookup,
// HTTP requests and WebSockets of the web transfer and of the browser
// reader, in a library of its own that is loaded the first time a transfer
// starts or a browser is asked. The first window uses no network, so the
// toolkit's network libraries (and the Kerberos and TLS libraries they pull
// in) are neither loaded nor relocated before it shows.
//
// What the program asks of the module is declared here, in small abstract
// classes and plain types; no network header of the toolkit is included,
// and nothing of the program is reached from the module: what it needs
// (test certificates, time-outs, limits) is handed in.
//
// Objects the module makes are QObjects of the caller's parent; Close()
// ends one: no callback comes after it, and it is deleted later (or with
// its parent).
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>

class QObject;
class QUrl;

namespace tools {

// A proxy as the user set it.
struct Proxy {
    enum Kind { NoProxy, HttpProxy, Socks5Proxy };
    Kind kind = NoProxy;
    QString host;
    quint16 port = 0;
    QString user;
    QString password;
};

// One TCP connection, plain or TLS, direct or through a SOCKS5 proxy.
class NetSocket {
public:
    enum class Error { RemoteClosed, TlsHandshakeFailed, Other };
    struct Events {
        std::function<void()> hostFound;
        std::function<void()> connected;  // the TCP connection is up
        std::function<void()> encrypted;  // the TLS handshake is done
        std::function<void(qint64 bytes)> bytesWritten;
        std::function<void()> readyRead;
        std::function<void()> disconnected;
        std::function<void(Error)> error;
    };
    struct Options {
        bool tls = false;
        Proxy socks;               // used when its kind is Socks5Proxy
        qint64 readBufferBytes = 0;
        QString extraCaFile;       // certificates (PEM) trusted besides the system's
    };
    virtual ~NetSocket() = default;
    virtual void ConnectToHost(const QString& host, quint16 port) = 0;
    // TLS with the host named in the address (Options::tls).
    virtual void ConnectToHostEncrypted(const QString& host, quint16 port) = 0;
    // Starts TLS on a connection that is up (a proxy's tunnel), checking peerName.
    virtual void StartClientEncryption(const QString& peerName) = 0;
    virtual bool IsTls() const = 0;
    virtual qint64 Write(const QByteArray& data) = 0;
    virtual QByteArray Read(qint64 maxBytes) = 0;
    virtual QByteArray ReadLine(qint64 maxBytes) = 0;
    virtual bool CanReadLine() const = 0;
    virtual qint64 BytesAvailable() const = 0;
    virtual QString ErrorString() const = 0;
    virtual void Close() = 0;
};

// A WebSocket to a page on this machine, without proxy.
class NetWebSocket {
public:
    struct Events {
        std::function<void()> connected;
        std::function<void(const QString& message)> textMessage;
        std::function<void()> ended;  // disconnected, or an error
    };
    virtual ~NetWebSocket() = default;
    virtual void Open(const QUrl& url) = 0;
    virtual void SendText(const QString& message) = 0;
    virtual void Close() = 0;
};

// GET requests to this machine, without proxy, redirects or HTTP/2.
class NetHttpClient {
public:
    struct Answer {
        int status = 0;  // 0: no answer
        QByteArray body;
    };
    virtual ~NetHttpClient() = default;
    // Starts a GET of each address at once; an answer longer than maxBytes,
    // or none within timeoutMs, counts as none.
    virtual void Start(const QList<QUrl>& urls, int timeoutMs, qint64 maxBytes) = 0;
    // Whether every request of the last Start has ended.
    virtual bool Finished() const = 0;
    // One answer per address of the last Start (what has come so far);
    // the requests end here.
    virtual QList<Answer> TakeAnswers() = 0;
    virtual void Close() = 0;
};

// What the module hands out.
class NetModule {
public:
    virtual ~NetModule() = default;
    virtual bool SupportsTls() const = 0;
    // The proxy for an address (ProxyForUrl in tools/inet.h).
    virtual Proxy ProxyFor(const QUrl& url, QString* problem) const = 0;
    virtual NetSocket* NewSocket(const NetSocket::Options& options, NetSocket::Events events, QObject* parent) = 0;
    virtual NetWebSocket* NewWebSocket(qint64 maxMessageBytes, NetWebSocket::Events events, QObject* parent) = 0;
    virtual NetHttpClient* NewHttpClient(QObject* parent) = 0;
};

// The module's one exported function, and the interface version it is asked for.
constexpr int NetModuleVersion = 1;
#define QUORVELLA_NET_ENTRY "quorvella_net_module"
using NetModuleEntry = NetModule* (*)(int version);

// The module's file.
inline const char* const NetModuleFile = "libquorvella_net.so";

// The module, loaded on the first call; null when it cannot be loaded, with
// the reason (naming the file) in *error. Standard error hears it once.
NetModule* LoadNetModule(QString* error = nullptr);

} // namespace tools
