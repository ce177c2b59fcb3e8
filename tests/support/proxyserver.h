// A small HTTP proxy on 127.0.0.1 for tests, in a thread of its own.
// Absolute-form requests ("GET http://host:port/path") are forwarded as
// origin-form requests; CONNECT opens a tunnel. Every host it is asked for
// stands for 127.0.0.1, so a test can name its target "media.test" (a name
// the client must leave to the proxy) and still reach a loopback server. It
// can refuse tunnels to ports it was not told to allow, as proxies do that
// tunnel only to TLS ports, and it can ask for a login (407).
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <memory>

namespace testproxy {

struct Seen {
    QByteArray method;  // "GET", "CONNECT"
    QByteArray target;  // as sent: "http://media.test:1234/a.mp3", "media.test:443"
    QByteArray host;    // the host asked for
    quint16 port = 0;
    QList<QPair<QByteArray, QByteArray>> headers;
    int answer = 0;     // the proxy's own answer (200 for a tunnel, 400, 403, 407, 502); 0: forwarded
    QByteArray header(const QByteArray& name) const;
};

class Proxy {
public:
    Proxy();
    ~Proxy();
    Proxy(const Proxy&) = delete;
    Proxy& operator=(const Proxy&) = delete;

    quint16 port() const;
    // "http://127.0.0.1:port", with "user:password@" when given.
    QString address(const QString& user = {}, const QString& password = {}) const;

    // Tunnels only to these ports (answering others 403); empty: to any port.
    void allowTunnelsOnlyTo(const QList<quint16>& ports);
    // Asks for basic credentials (407 without them or with wrong ones).
    void requireLogin(const QByteArray& user, const QByteArray& password);

    QList<Seen> requests() const;
    int requestCount() const;
    void clearRequests();

    struct Impl;

private:
    std::unique_ptr<Impl> d_;
};

} // namespace testproxy
