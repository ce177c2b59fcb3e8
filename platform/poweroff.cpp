#include "platform/poweroff.h"
#include "platform/effects.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <algorithm>

namespace platform {

namespace {

constexpr int kWaitMs = 10000;
const QString kDefaultSystemBus = QStringLiteral("unix:path=/run/dbus/system_bus_socket");

QString systemBusAddress()
{
    const QString a = qEnvironmentVariable("DBUS_SYSTEM_BUS_ADDRESS");
    return a.isEmpty() ? kDefaultSystemBus : a;
}

// logind's answer to PowerOff(false): true when it accepted the call. A
// private connection, so that the bus address is read at each request.
bool logindPowerOff()
{
    // The connection is named so it can be dropped after the call; the inner block ends the
    // QDBusConnection before disconnectFromBus, so the next request connects anew and reads the
    // bus address again.
    const QString name = QStringLiteral("quorvella-poweroff");
    bool accepted = false;
    {
        QDBusConnection bus = QDBusConnection::connectToBus(systemBusAddress(), name);
        if (bus.isConnected()) {
            QDBusMessage call = QDBusMessage::createMethodCall(
                QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PowerOff"));
            call << false;  // not interactive: no password prompt
            // Any reply message counts as accepted; an error reply or no answer within kWaitMs
            // gives false.
            accepted = bus.call(call, QDBus::Block, kWaitMs).type() == QDBusMessage::ReplyMessage;
        }
    }
    QDBusConnection::disconnectFromBus(name);
    return accepted;
}

bool inSystemFolder(const QString& path)
{
    for (const char* dir : {"/usr/", "/bin/", "/sbin/", "/lib/"})
        if (path.startsWith(QLatin1String(dir))) return true;
    return false;
}

// Runs systemctl; true when it exits with 0 within the wait.
bool systemctlPowerOff(const QString& systemctl, bool force)
{
    QStringList args{QStringLiteral("poweroff")};
    if (force) args << QStringLiteral("-i");
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(systemctl, args);
    QElapsedTimer t;
    t.start();
    if (!p.waitForStarted(kWaitMs)) return false;
    // Finishing gets what is left of kWaitMs after the start, at least 1 ms, so both waits
    // together stay within about 10 s; a process still running then is killed and reaped.
    if (!p.waitForFinished(static_cast<int>(std::max<qint64>(1, kWaitMs - t.elapsed())))) {
        p.kill();
        p.waitForFinished(1000);
        return false;
    }
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace

bool SystemPowerOff(bool force)
{
    const QString systemctl = QStandardPaths::findExecutable(QStringLiteral("systemctl"));
    // The default socket path or an empty DBUS_SYSTEM_BUS_ADDRESS means the real bus, and a
    // systemctl in a system folder means the real one: either ends the request.
    if (TestMode()) {
        // Never the computer the tests run on.
        if (qEnvironmentVariableIsEmpty("DBUS_SYSTEM_BUS_ADDRESS") ||
            systemBusAddress().contains(QLatin1String("/run/dbus/system_bus_socket")) || systemctl.isEmpty() ||
            inSystemFolder(systemctl))
            return false;
    }
    if (logindPowerOff()) return true;
    return !systemctl.isEmpty() && systemctlPowerOff(systemctl, force);
}

} // namespace platform
