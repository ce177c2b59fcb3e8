// Local (Unix domain) stream sockets between copies of the program, on the
// system's own calls: the check for a running copy at start-up loads no
// network module.
//
// Both ends are this user's only: the listening socket is made with mode
// 0600, and a server hands on nothing from a peer of another user (see
// PeerIsThisUser in runtimefolder.h; clients check the server the same way).
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QSocketNotifier;

namespace platform {

// A connected client socket, closed when it goes.
class LocalConnection {
public:
    LocalConnection() = default;
    ~LocalConnection();
    LocalConnection(const LocalConnection&) = delete;
    LocalConnection& operator=(const LocalConnection&) = delete;

    // Connects to the socket file at path, waiting up to timeoutMs for a
    // busy server to take the connection. False when nobody listens there.
    bool connectTo(const QString& path, int timeoutMs);
    int descriptor() const { return fd_; }
    // Writes all of data within timeoutMs; false when it could not.
    bool write(const QByteArray& data, int timeoutMs);
    // Waits up to ms for the server to send something or close its end
    // (what it sent stays to be read). False when it has done neither.
    bool waitForAnswer(int ms);
    // Waits up to ms for the server to close its end (whatever it sends
    // meanwhile is read and dropped). True when it has closed; the
    // connection is then closed here too.
    bool waitForClosed(int ms);
    void close();

private:
    int fd_ = -1;
};

// A listening socket; each line a client of this user sends comes as
// lineReceived (without its line end).
class LocalServer : public QObject {
    Q_OBJECT
public:
    explicit LocalServer(QObject* parent = nullptr);
    ~LocalServer() override;
    // Listens at path. The socket is made under a fresh name beside it and
    // renamed into place, taking the place of a socket that is there (the
    // caller makes sure nobody it should ask answers there); any other kind
    // of file there stays, and nothing listens. Clients that
    // connect wait in the socket's queue until serve(), so the socket can be
    // made before the application's event loop exists. False (with nothing
    // listening) when the socket cannot be made.
    bool listen(const QString& path);
    // True while the file at the path is the socket listen() put there: no
    // other process has put its own in its place, nobody has removed it.
    bool holdsPath() const;
    // True while nothing at all is at the path (removed from outside, say by
    // a clean-up of the temporary folder).
    bool pathMissing() const;
    // Puts a socket of this server's back at the path while nothing is there
    // (never in place of another file); false when it could not.
    bool reclaimPath();
    // Takes the clients and lines waiting now, at once, rather than at the
    // event loop's next turn (after serve()).
    void servePending();
    // Takes the waiting clients and those that come later, in this thread's
    // event loop.
    void serve();
    // Sends data to the client whose line lineReceived hands on now; false
    // outside that, or when it cannot be sent at once.
    bool answer(const QByteArray& data);
    // Stops listening, drops the clients and removes the socket file -- only
    // while it is this server's: a copy that has since taken the path over
    // keeps its own.
    void close();
signals:
    void lineReceived(const QByteArray& line);

private:
    void acceptClients();
    void readClient(int fd);
    void dropClient(int fd);

    struct Client;
    int fd_ = -1;
    QString path_;
    // The socket file as listen() made it.
    unsigned long long device_ = 0, inode_ = 0;
    QSocketNotifier* notifier_ = nullptr;
    QList<Client*> clients_;
    int answering_ = -1;  // the client whose line is being handed on
};

} // namespace platform
