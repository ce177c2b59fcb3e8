#include "platform/localsocket.h"
#include "platform/runtimefolder.h"

#include <QFile>
#include <QPointer>
#include <QRandomGenerator>
#include <QSocketNotifier>
#include <QElapsedTimer>
#include <algorithm>
#include <cerrno>
#include <utility>
#include <cstring>
#include <fcntl.h>
#include <stdio.h>  // renameat2
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform {

namespace {
// The socket address of path; false when the path does not fit one.
bool addressOf(const QString& path, sockaddr_un* addr)
{
    const QByteArray name = QFile::encodeName(path);
    std::memset(addr, 0, sizeof *addr);
    addr->sun_family = AF_UNIX;
    if (name.isEmpty() || static_cast<size_t>(name.size()) >= sizeof addr->sun_path) return false;
    std::memcpy(addr->sun_path, name.constData(), static_cast<size_t>(name.size()));
    return true;
}

int msLeft(const QElapsedTimer& t, int limitMs) { return std::max<int>(0, limitMs - static_cast<int>(t.elapsed())); }

// A client's lines are short; one that grows past this is not a client of ours.
constexpr qsizetype kLongestLine = 4096;
} // namespace

// ---------------------------------------------------------------- LocalConnection

LocalConnection::~LocalConnection() { close(); }

bool LocalConnection::connectTo(const QString& path, int timeoutMs)
{
    close();
    sockaddr_un addr;
    if (!addressOf(path, &addr)) return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    // A server whose backlog is full keeps a blocking connect waiting; the
    // send time-out bounds that wait.
    timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    int rc;
    do rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        ::close(fd);
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    fd_ = fd;
    return true;
}

bool LocalConnection::write(const QByteArray& data, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    qsizetype done = 0;
    while (fd_ >= 0 && done < data.size()) {
        const ssize_t n = ::send(fd_, data.constData() + done, static_cast<size_t>(data.size() - done), MSG_NOSIGNAL);
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd p{fd_, POLLOUT, 0};
            if (::poll(&p, 1, msLeft(t, timeoutMs)) <= 0) return false;
            continue;
        }
        return false;
    }
    return fd_ >= 0;
}

bool LocalConnection::waitForClosed(int ms)
{
    QElapsedTimer t;
    t.start();
    while (fd_ >= 0) {
        char buf[256];
        const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
            close();
            return true;
        }
        if (n > 0) continue;
        const int left = msLeft(t, ms);
        if (left == 0) return false;
        pollfd p{fd_, POLLIN, 0};
        ::poll(&p, 1, left);
    }
    return true;
}

bool LocalConnection::waitForAnswer(int ms)
{
    QElapsedTimer t;
    t.start();
    while (fd_ >= 0) {
        pollfd p{fd_, POLLIN, 0};
        const int n = ::poll(&p, 1, msLeft(t, ms));
        if (n > 0) return true;
        if (n == 0 || errno != EINTR) return false;
    }
    return false;
}

void LocalConnection::close()
{
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

// ---------------------------------------------------------------- LocalServer

struct LocalServer::Client {
    int fd = -1;
    QSocketNotifier* notifier = nullptr;
    QByteArray pending;
};

LocalServer::LocalServer(QObject* parent) : QObject(parent) {}

LocalServer::~LocalServer() { close(); }

namespace {
// A listening socket bound under a fresh name beside `name` (made 0600 from
// the start: nobody else may connect even for a moment); -1 when none could
// be made. *fresh is the name it is bound under.
int freshListeningSocket(const QByteArray& name, QByteArray* fresh)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    int bound = -1;
    for (int attempt = 0; attempt < 16 && bound != 0; ++attempt) {
        *fresh = name + ".new" + QByteArray::number(QRandomGenerator::global()->generate(), 36);
        sockaddr_un addr;
        if (!addressOf(QFile::decodeName(*fresh), &addr)) break;
        const mode_t old = ::umask(0077);
        bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
        ::umask(old);
        if (bound != 0 && errno != EADDRINUSE) break;
    }
    if (bound == 0 && ::listen(fd, 16) == 0) return fd;
    // The fresh name is this socket's own.
    if (bound == 0) ::unlink(fresh->constData());
    ::close(fd);
    return -1;
}
} // namespace

bool LocalServer::listen(const QString& path)
{
    close();
    sockaddr_un addr;
    if (!addressOf(path, &addr)) return false;
    const QByteArray name = QFile::encodeName(path);
    // Bound under a fresh name beside the path, then renamed into place: the
    // path never stands empty, and what was there goes only by that rename.
    QByteArray fresh;
    const int fd = freshListeningSocket(name, &fresh);
    if (fd < 0) return false;
    // Only a socket (a copy's, or one a crash left) makes way: any other
    // file at the path is not the program's to replace.
    struct stat there {};
    const bool other = ::lstat(name.constData(), &there) == 0 && !S_ISSOCK(there.st_mode);
    struct stat st {};
    if (other || ::lstat(fresh.constData(), &st) != 0 || ::rename(fresh.constData(), name.constData()) != 0) {
        ::unlink(fresh.constData());
        ::close(fd);
        return false;
    }
    fd_ = fd;
    path_ = path;
    device_ = st.st_dev;
    inode_ = st.st_ino;
    return true;
}

bool LocalServer::pathMissing() const
{
    if (fd_ < 0) return false;
    struct stat st {};
    return ::lstat(QFile::encodeName(path_).constData(), &st) != 0 && errno == ENOENT;
}

bool LocalServer::reclaimPath()
{
    if (fd_ < 0) return false;
    const QByteArray name = QFile::encodeName(path_);
    QByteArray fresh;
    const int fd = freshListeningSocket(name, &fresh);
    if (fd < 0) return false;
    struct stat st {};
    // Only where nothing is: another copy's socket there stays.
    if (::lstat(fresh.constData(), &st) != 0 ||
        ::renameat2(AT_FDCWD, fresh.constData(), AT_FDCWD, name.constData(), RENAME_NOREPLACE) != 0) {
        ::unlink(fresh.constData());
        ::close(fd);
        return false;
    }
    // Whoever connected to the old socket before it went is still taken.
    acceptClients();
    const bool serving = notifier_ != nullptr;
    if (notifier_) {
        notifier_->setEnabled(false);
        notifier_->deleteLater();
        notifier_ = nullptr;
    }
    ::close(fd_);
    fd_ = fd;
    device_ = st.st_dev;
    inode_ = st.st_ino;
    if (serving) serve();
    return true;
}

void LocalServer::servePending()
{
    if (fd_ < 0 || !notifier_) return;
    const QPointer<LocalServer> alive(this);
    acceptClients();
    QList<int> fds;
    for (const Client* c : clients_) fds << c->fd;
    for (int fd : fds) {
        if (!alive) return;
        readClient(fd);
    }
}

bool LocalServer::holdsPath() const
{
    if (fd_ < 0) return false;
    struct stat st {};
    return ::lstat(QFile::encodeName(path_).constData(), &st) == 0 && st.st_dev == device_ && st.st_ino == inode_;
}

void LocalServer::serve()
{
    if (fd_ < 0 || notifier_) return;
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &LocalServer::acceptClients);
    // Those that connected before wait in the queue.
    acceptClients();
}

bool LocalServer::answer(const QByteArray& data)
{
    if (answering_ < 0) return false;
    const ssize_t n = ::send(answering_, data.constData(), static_cast<size_t>(data.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
    return n == data.size();
}

void LocalServer::acceptClients()
{
    for (;;) {
        const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (c < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // Only this user's copies may ask anything of this one.
        if (!PeerIsThisUser(c)) {
            ::close(c);
            continue;
        }
        auto* client = new Client;
        client->fd = c;
        client->notifier = new QSocketNotifier(c, QSocketNotifier::Read, this);
        connect(client->notifier, &QSocketNotifier::activated, this, [this, c] { readClient(c); });
        clients_.append(client);
    }
}

void LocalServer::readClient(int fd)
{
    Client* client = nullptr;
    for (Client* c : clients_)
        if (c->fd == fd) client = c;
    if (!client) return;
    char buf[1024];
    for (;;) {
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n > 0) {
            client->pending.append(buf, n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        const bool ended = n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
        // Hand on the whole lines, to be answered while the client is there.
        QList<QByteArray> lines;
        for (qsizetype end; (end = client->pending.indexOf('\n')) >= 0;) {
            lines << client->pending.left(end);
            client->pending.remove(0, end + 1);
        }
        if (ended && !client->pending.isEmpty()) lines << std::exchange(client->pending, {});
        const bool tooLong = client->pending.size() > kLongestLine;
        if (ended || tooLong) dropClient(fd);
        // A line may end the program and this server with it.
        const QPointer<LocalServer> alive(this);
        for (const QByteArray& line : lines) {
            if (!alive) return;
            answering_ = ended || tooLong ? -1 : fd;
            emit lineReceived(line);
            if (alive) answering_ = -1;
        }
        return;
    }
}

void LocalServer::dropClient(int fd)
{
    for (qsizetype i = 0; i < clients_.size(); ++i) {
        Client* c = clients_[i];
        if (c->fd != fd) continue;
        if (answering_ == fd) answering_ = -1;
        // The notifier may be the one whose signal is being handled.
        c->notifier->setEnabled(false);
        c->notifier->deleteLater();
        ::close(c->fd);
        delete c;
        clients_.removeAt(i);
        return;
    }
}

void LocalServer::close()
{
    if (fd_ >= 0) {
        // The file goes first, and only while it is still the one made here:
        // the clients learn of the close from their connections, and one of
        // them may bind its own socket at the path at once.
        if (holdsPath()) ::unlink(QFile::encodeName(path_).constData());
        if (notifier_) {
            notifier_->setEnabled(false);
            notifier_->deleteLater();
            notifier_ = nullptr;
        }
        ::close(fd_);
        fd_ = -1;
        path_.clear();
    }
    while (!clients_.isEmpty()) dropClient(clients_.first()->fd);
}

} // namespace platform
