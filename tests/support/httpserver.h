// A small HTTP/1.1 server on 127.0.0.1 for tests and benchmarks. It runs in
// a thread of its own, so a client that blocks or processes events in the
// test's thread is served all the same. Each answer is described by a
// Response: fixed length, chunked or close-delimited framing, a body that
// is given or generated on the fly (any size, never held whole), a body cut
// short (then closed, or the connection kept open silently), a slow drip,
// a delay before the headers, any status. Requests are recorded with their
// raw target, path and query. Given credentials, it speaks TLS ("https://"),
// and an answer can end with a TLS close_notify that leaves the TCP
// connection open, or with a TCP reset.
#pragma once

#include "tests/support/tlscert.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace testhttp {

struct Request {
    QByteArray method;
    QByteArray target;  // as sent: "/m?lm=-1&word=..."
    QString path;       // the target's path, percent-decoded
    QByteArray query;   // the raw query, without "?"
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray header(const QByteArray& name) const;
    // The raw value of a query key ("" when absent); keyOrder() lists the keys in order.
    QByteArray queryValue(const QByteArray& key) const;
    QList<QByteArray> queryKeys() const;
};

struct Response {
    enum class Framing { Length, Chunked, Close };
    // How the server ends its side once the answer is sent.
    enum class Ending {
        Close,        // TCP close (over TLS: close_notify first)
        CloseNotify,  // over TLS: close_notify only, the TCP connection stays open
        Reset,        // TCP reset
        Hang,         // nothing: the connection stays open and silent
    };

    int status = 200;
    QByteArray reason;  // default: the usual phrase of status
    QByteArray contentType = "text/html";
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    qint64 patternBytes = -1;       // >= 0: the body is this many bytes of Pattern()
    Framing framing = Framing::Length;
    qint64 announce = -1;           // Content-Length to announce (default: the body's size)
    qint64 sendBytes = -1;          // send only this many body bytes
    bool hangAfterSend = false;     // then keep the connection open without a word
    int dripBytes = 0;              // send the body in pieces of dripBytes ...
    int dripMs = 0;                 // ... every dripMs milliseconds
    int headerDelayMs = 0;          // wait before answering
    int chunkBytes = 4096;          // piece size of chunked framing
    QByteArray wire;                // when set: the body's bytes exactly as sent, framing included
    Ending ending = Ending::Close;

    qint64 bodySize() const { return patternBytes >= 0 ? patternBytes : body.size(); }

    static Response Fixed(const QByteArray& body, const QByteArray& type = "text/html");
    static Response Chunked(const QByteArray& body, int chunkBytes = 4096);
    static Response NoLength(const QByteArray& body);
    static Response Generated(qint64 bytes, Framing framing = Framing::Length);
    static Response Status(int status, const QByteArray& body = QByteArray());
};

// Byte i of the generated bodies, and the first n of them.
char PatternByte(qint64 i);
QByteArray Pattern(qint64 n);

class Server {
public:
    Server();
    // A server speaking TLS with these credentials.
    explicit Server(const testtls::Credentials& tls);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    quint16 port() const;
    // "http://127.0.0.1:port", "https://..." for a TLS server
    QString base() const;
    // base() followed by pathAndQuery (which starts with "/").
    QString url(const QString& pathAndQuery) const;

    // The answer for a path (the target without its query). Unrouted paths get 404.
    void route(const QString& path, const Response& r);
    // Answers every request whose path has no route.
    void fallback(std::function<Response(const Request&)> fn);

    QList<Request> requests() const;
    int requestCount() const;
    Request lastRequest() const;
    void clearRequests();
    // Closes every open connection (ends kept-open ones, and the TCP side of
    // connections ended by close_notify).
    void closeConnections();

    struct Impl;

private:
    explicit Server(std::optional<testtls::Credentials> tls);
    std::unique_ptr<Impl> d_;
};

} // namespace testhttp
