#include "platform/effects.h"
#include "platform/poweroff.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDesktopServices>
#include <QFile>
#include <QUrl>

namespace platform {

namespace {
QStringList& effects()
{
    static QStringList e;
    return e;
}
} // namespace

bool TestMode() { return qEnvironmentVariable("QUORVELLA_TEST") == QLatin1String("1"); }

void RecordEffect(const QString& what)
{
    effects() << what;
    const QString log = qEnvironmentVariable("QUORVELLA_EFFECTS_LOG");
    if (log.isEmpty()) return;
    QFile f(log);
    if (f.open(QIODevice::Append)) f.write(what.toUtf8() + '\n');
}

QStringList RecordedEffects() { return effects(); }
void ClearRecordedEffects() { effects().clear(); }

bool ShellOpen(const QString& target)
{
    if (TestMode()) {
        RecordEffect(QStringLiteral("open ") + target);
        return true;
    }
    QUrl url = QUrl::fromUserInput(target);
    if (target.startsWith(u'/')) url = QUrl::fromLocalFile(target);
    return QDesktopServices::openUrl(url);
}

bool PowerOff(bool force)
{
    if (TestMode()) {
        RecordEffect(force ? QStringLiteral("poweroff force") : QStringLiteral("poweroff"));
        return qEnvironmentVariable("QUORVELLA_TEST_POWEROFF") != QLatin1String("refused");
    }
    return SystemPowerOff(force);
}

void InhibitScreenSaver()
{
    static bool done = false;
    if (done) return;
    done = true;
    if (TestMode()) {
        RecordEffect(QStringLiteral("screensaver inhibit"));
        return;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    // The inhibition lasts while this process keeps its bus connection. The
    // request is sent without waiting for the service (nor asking it first
    // what it offers): the start-up does not wait on the desktop; without
    // such a service the request goes unanswered.
    QDBusMessage inhibit = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/org/freedesktop/ScreenSaver"),
        QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("Inhibit"));
    inhibit << QStringLiteral("quorvella") << QStringLiteral("playing media");
    bus.send(inhibit);
}

} // namespace platform
