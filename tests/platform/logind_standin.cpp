// A stand-in for systemd-logind on a private bus, for the power-off tests:
// it owns org.freedesktop.login1, answers PowerOff(b) on
// /org/freedesktop/login1 and appends one line per call to a log file.
//
// Usage: logind_standin BUS_ADDRESS LOG_FILE accept|deny
// Prints "ready" once the name is owned; runs until it is killed.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QFile>
#include <cstdio>

class Manager : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    Manager(QString log, bool accept) : log_(std::move(log)), accept_(accept) {}
public slots:
    void PowerOff(bool interactive)
    {
        {
            // Written out before the answer leaves: the caller's next step logs too.
            QFile f(log_);
            if (f.open(QIODevice::Append))
                f.write(QByteArray("logind PowerOff ") + (interactive ? "true" : "false") + '\n');
        }
        if (!accept_)
            sendErrorReply(QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"),
                           QStringLiteral("Operation not permitted"));
    }
private:
    QString log_;
    bool accept_;
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 4) return 2;
    QDBusConnection bus = QDBusConnection::connectToBus(QString::fromLocal8Bit(argv[1]), QStringLiteral("standin"));
    if (!bus.isConnected()) return 3;
    Manager manager(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]) == "accept");
    if (!bus.registerObject(QStringLiteral("/org/freedesktop/login1"), &manager, QDBusConnection::ExportAllSlots))
        return 4;
    if (!bus.registerService(QStringLiteral("org.freedesktop.login1"))) return 5;
    std::puts("ready");
    std::fflush(stdout);
    return QCoreApplication::exec();
}

#include "logind_standin.moc"
