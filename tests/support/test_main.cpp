#include "tests/support/testenv.h"

#include "platform/progfolder.h"
#include "platform/registry.h"
#include "platform/settings.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

namespace testenv {

namespace {
QString& rootPath()
{
    static QString r;
    return r;
}
int& homeCounter()
{
    static int n = 0;
    return n;
}

void setFolders(const QString& base)
{
    QDir().mkpath(base + "/home");
    QDir().mkpath(base + "/config");
    QDir().mkpath(base + "/data");
    QDir().mkpath(base + "/cache");
    QDir().mkpath(base + "/prog");
    qputenv("HOME", QFile::encodeName(base + "/home"));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(base + "/config"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(base + "/data"));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(base + "/cache"));
    qputenv("QUORVELLA_HOME", QFile::encodeName(base + "/prog"));
}
} // namespace

QString Root() { return rootPath(); }

void FreshHome()
{
    const QString base = Root() + QStringLiteral("/case%1").arg(++homeCounter());
    setFolders(base);
    platform::ResetProgramFolder();
    platform::ResetSettingsCache();
    platform::Registry::instance().reload();
}

QString Fixtures()
{
    const QString f = qEnvironmentVariable("QUORVELLA_FIXTURES");
    if (f.isEmpty() || !QFileInfo::exists(f + "/.stamp")) return {};
    return f;
}

QString Fixture(const QString& name)
{
    const QString f = Fixtures();
    return f.isEmpty() ? QString() : f + u'/' + name;
}

bool ServicesUp() { return qEnvironmentVariable("QUORVELLA_SERVICES") == QLatin1String("1"); }

bool InCI()
{
    const QString ci = qEnvironmentVariable("CI");
    return !ci.isEmpty() && ci.compare(QLatin1String("false"), Qt::CaseInsensitive) != 0 && ci != QLatin1String("0");
}

bool Available(bool there, const char* what)
{
    if (there) return true;
    if (InCI()) ADD_FAILURE() << what << " (a CI run must have it)";
    else std::printf("part left out: %s\n", what);
    return false;
}

bool OnDisplay() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

QString WriteFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes);
    return path;
}

QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool WaitFor(const std::function<bool()>& cond, int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        if (cond && cond()) return true;
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return cond ? cond() : true;
}

void FlushDeletes()
{
    for (int i = 0; i < 3; ++i) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

void When(const std::function<bool()>& cond, QObject* context, const std::function<void()>& action)
{
    auto* poll = new QTimer(context);
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, cond, action] {
        if (!cond()) return;
        poll->stop();
        poll->deleteLater();
        action();
    });
    poll->start();
}

} // namespace testenv

namespace {

// A test that uses the display or the sound has a set of the test services
// (display, tray host, sound server) to itself: it takes a free one of the
// pool tests/services.sh started, by a lock on the set's file that lasts as
// long as this process (not handed on to the programs it starts), and waits
// while every set is taken. Without a pool the services in the environment
// are used as they are.
void TakeServiceSet()
{
    const QString pool = qEnvironmentVariable("QUORVELLA_SERVICE_POOL");
    const bool wants = qEnvironmentVariable("QUORVELLA_TEST_DISPLAY") == QLatin1String("1") ||
                       qEnvironmentVariable("QUORVELLA_TEST_SOUND") == QLatin1String("1");
    if (!wants || pool.isEmpty()) return;
    const QStringList sets = QDir(pool).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    if (sets.isEmpty()) return;
    for (;;) {
        for (const QString& set : sets) {
            const QString dir = pool + u'/' + set;
            const int fd = ::open(QFile::encodeName(dir + QStringLiteral("/lock")).constData(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) continue;
            if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
                ::close(fd);
                continue;
            }
            // Held until the process ends.
            QFile env(dir + QStringLiteral("/env"));
            if (env.open(QIODevice::ReadOnly)) {
                for (const QByteArray& line : env.readAll().split('\n')) {
                    const qsizetype eq = line.indexOf('=');
                    if (eq > 0) qputenv(line.left(eq).constData(), line.mid(eq + 1));
                }
            }
            return;
        }
        QThread::msleep(50);
    }
}

} // namespace

int main(int argc, char** argv)
{
    TakeServiceSet();
    // Isolate everything the program could touch before Qt starts.
    static QTemporaryDir tmp(QDir::tempPath() + "/quorvella-test-XXXXXX");
    testenv::rootPath() = tmp.path();
    qputenv("QUORVELLA_TEST", "1");
    const QString runtime = tmp.path() + "/runtime";
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    // No session bus and no session manager: neither the test nor any server
    // it starts (a sound server, a browser, the program) reaches the desktop
    // session's, and libdbus never autolaunches a bus for the display.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    qunsetenv("SESSION_MANAGER");
    if (qEnvironmentVariable("QUORVELLA_TEST_DISPLAY") != QLatin1String("1") || qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QUORVELLA_EFFECTS_LOG", QFile::encodeName(tmp.path() + "/effects.log"));
    testenv::FreshHome();

    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    // Windows the last test unloaded go now, with their players: a player
    // engine still running when the process ends leaves its threads' memory
    // behind, which the leak check would count against the program.
    testenv::FlushDeletes();
    return result;
}
