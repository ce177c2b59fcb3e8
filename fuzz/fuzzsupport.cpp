/*
 * Gives each fuzz target a private sandbox: a temporary folder whose subfolders stand in for the
 * home, XDG and program folders, an offscreen Qt application, helpers that turn fuzzer bytes into
 * text, bytes and files, a failure report that aborts, and a local server that answers every
 * request with a given reply. Home, EnsureApplication and AnsweringServer all reach UseOwnHome
 * first, so the environment is set before the program folder, settings cache and registry are
 * reset and before any application starts.
 */
#include "fuzz/fuzzsupport.h"

#include "platform/progfolder.h"
#include "platform/registry.h"
#include "platform/settings.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

namespace fuzz {

namespace {
QString& home()
{
    static QString h;
    return h;
}
} // namespace

void UseOwnHome()
{
    // Runs once per process: after the first call home() is non-empty and later calls keep the
    // same folder.
    if (!home().isEmpty()) return;
    // Static, so the temporary folder lives until the process ends.
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/quorvella-fuzz-XXXXXX"));
    home() = dir.path();
    for (const char* sub : {"home", "config", "data", "cache", "prog", "runtime"}) QDir().mkpath(home() + u'/' + QLatin1String(sub));
    // The XDG base directory rules ask for a runtime folder that only its owner can use.
    QFile::setPermissions(home() + QStringLiteral("/runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("QUORVELLA_TEST", "1");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("HOME", QFile::encodeName(home() + QStringLiteral("/home")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home() + QStringLiteral("/config")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home() + QStringLiteral("/data")));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home() + QStringLiteral("/cache")));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(home() + QStringLiteral("/runtime")));
    qputenv("QUORVELLA_HOME", QFile::encodeName(home() + QStringLiteral("/prog")));
    platform::ResetProgramFolder();
    platform::ResetSettingsCache();
    platform::Registry::instance().reload();
}

QString Home()
{
    UseOwnHome();
    return home();
}

void EnsureApplication()
{
    UseOwnHome();
    // An application made elsewhere is kept; Qt needs argc and argv to outlive the application,
    // hence the statics.
    if (QCoreApplication::instance()) return;
    static int argc = 1;
    static char name[] = "quorvella-fuzz";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    // Closing the last window, such as a message box, must not quit the application.
    QApplication::setQuitOnLastWindowClosed(false);
    (void)app;
}

QString Text(FuzzedDataProvider& in, size_t maxBytes)
{
    const std::string s = in.ConsumeRandomLengthString(maxBytes);
    // Input that is not valid UTF-8 decodes with replacement characters, so the text need not
    // match the bytes consumed.
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

QByteArray Bytes(FuzzedDataProvider& in, size_t maxBytes)
{
    const std::string s = in.ConsumeRandomLengthString(maxBytes);
    return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}

QByteArray RestBytes(FuzzedDataProvider& in)
{
    const std::string s = in.ConsumeRemainingBytesAsString();
    return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        Fail("cannot write the fuzz target's own file", path);
}

QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    // A missing or unreadable file reads as empty, the same as an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void Fail(const char* what, const QString& detail)
{
    QString shown = detail;
    // A nul would end the printed C string early, so each one is shown as \0.
    shown.replace(QChar(0), QStringLiteral("\\0"));
    std::fprintf(stderr, "property broken: %s\n%s\n", what, shown.toUtf8().constData());
    std::fflush(stderr);
    std::abort();
}

QTcpServer* AnsweringServer(std::function<QByteArray()> answer)
{
    EnsureApplication();
    auto* srv = new QTcpServer;
    // Port 0 is implied, so the system picks one; callers read it from serverPort().
    if (!srv->listen(QHostAddress::LocalHost)) Fail("listen", srv->errorString());
    QObject::connect(srv, &QTcpServer::newConnection, srv, [srv, answer] {
        while (QTcpSocket* c = srv->nextPendingConnection()) {
            QObject::connect(c, &QTcpSocket::disconnected, c, &QObject::deleteLater);
            // The answer goes as soon as the request line is in.
            QObject::connect(c, &QTcpSocket::readyRead, c, [c, answer] {
                c->readAll();
                // readyRead can fire more than once per connection; the property keeps the reply
                // to one write.
                if (c->property("answered").toBool()) return;
                c->setProperty("answered", true);
                c->write(answer());
                c->disconnectFromHost();
            });
        }
    });
    return srv;
}

} // namespace fuzz
