#include "tests/support/chromium.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QThread>
#include <csignal>
#include <sys/types.h>

namespace testbrowser {

QString HeadlessChromium::Program()
{
    // The first name found on PATH wins; the result is "" when neither is found.
    for (const char* name : {"chromium", "chromium-browser"}) {
        const QString p = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!p.isEmpty()) return p;
    }
    return {};
}

HeadlessChromium::HeadlessChromium(const QString& profileDir) : profile_(profileDir) {}

HeadlessChromium::~HeadlessChromium() { stop(); }

qint64 HeadlessChromium::pid() const { return proc_ ? proc_->processId() : 0; }

bool HeadlessChromium::start(const QString& firstUrl, int timeoutMs)
{
    const QString program = Program();
    if (program.isEmpty()) return false;
    QDir().mkpath(profile_);
    const QString portFile = profile_ + QStringLiteral("/DevToolsActivePort");
    // Without this, a port file left by an earlier run in the same profile would be read as this
    // run's port.
    QFile::remove(portFile);
    proc_ = std::make_unique<QProcess>();
    proc_->setProgram(program);
    proc_->setArguments({
        QStringLiteral("--headless"), QStringLiteral("--no-sandbox"), QStringLiteral("--disable-gpu"),
        QStringLiteral("--no-first-run"), QStringLiteral("--disable-background-networking"),
        QStringLiteral("--disable-component-update"), QStringLiteral("--disable-sync"),
        QStringLiteral("--user-data-dir=") + profile_, QStringLiteral("--remote-debugging-address=127.0.0.1"),
        QStringLiteral("--remote-debugging-port=0"), firstUrl,
    });
    // The browser's own temporary files (its singleton socket folder) go
    // beside the profile, not into the system's temporary folder, where
    // every browser that is stopped would leave one behind.
    const QString tmp = QDir(profile_ + QStringLiteral("/../chromium-tmp")).absolutePath();
    QDir().mkpath(tmp);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), tmp);
    proc_->setProcessEnvironment(env);
    // Standard output truncates the shared log at each start and standard error appends to it, so
    // both streams end up in one file, one folder above the profile.
    proc_->setStandardOutputFile(profile_ + QStringLiteral("/../chromium.log"));
    proc_->setStandardErrorFile(profile_ + QStringLiteral("/../chromium.log"), QIODevice::Append);
    proc_->start();
    // kHangMs bounds only the launch; timeoutMs covers the wait for the port.
    if (!proc_->waitForStarted(testenv::kHangMs)) return false;

    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
        QFile f(portFile);
        if (f.open(QIODevice::ReadOnly)) {
            // The browser may still be writing the file. An empty or partial first line gives 0
            // from toInt, which fails the range check, so the loop tries again 20 ms later.
            const int p = QString::fromLatin1(f.readLine(16)).trimmed().toInt();
            if (p > 0 && p < 65536) {
                port_ = static_cast<quint16>(p);
                return true;
            }
        }
        // A browser that has exited will never write the file, so the wait ends at once.
        if (proc_->state() == QProcess::NotRunning) return false;
        QThread::msleep(20);
    }
    return false;
}

void HeadlessChromium::stop()
{
    if (!proc_) return;
    const qint64 id = proc_->processId();
    if (proc_->state() != QProcess::NotRunning && id > 0) {
        ::kill(static_cast<pid_t>(id), SIGTERM);
        // The process gets 5 s to exit on SIGTERM, then SIGKILL and another wait of up to 5 s.
        if (!proc_->waitForFinished(5000)) {
            ::kill(static_cast<pid_t>(id), SIGKILL);
            proc_->waitForFinished(5000);
        }
    }
    proc_.reset();
    port_ = 0;
}

QByteArray HeadlessChromium::request(const QByteArray& method, const QString& pathAndQuery)
{
    // A plain blocking exchange: the endpoint answers at once.
    QTcpSocket s;
    s.connectToHost(QStringLiteral("127.0.0.1"), port_);
    if (!s.waitForConnected(testenv::kHangMs)) return {};
    s.write(method + ' ' + pathAndQuery.toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port_)
            + "\r\nConnection: close\r\n\r\n");
    QByteArray all;
    qsizetype head = -1;
    qint64 length = -1;
    while (s.waitForReadyRead(testenv::kHangMs)) {
        all += s.readAll();
        if (head < 0 && (head = all.indexOf("\r\n\r\n")) >= 0) {
            for (const QByteArray& line : all.left(head).split('\n'))
                if (line.toLower().startsWith("content-length:")) length = line.mid(15).trimmed().toLongLong();
        }
        // With a known length, reading stops as soon as the body is complete. Without one, it goes
        // on until the endpoint closes or kHangMs passes with no data.
        if (head >= 0 && length >= 0 && all.size() >= head + 4 + length) break;
    }
    // Anything but a 200, or a reply cut off before its header ended, gives an empty result.
    if (head < 0 || !(all.startsWith("HTTP/1.1 200") || all.startsWith("HTTP/1.0 200"))) return {};
    return all.mid(head + 4);
}

QString HeadlessChromium::openPage(const QString& url)
{
    // The URL goes after "?" exactly as given, unencoded. A failed request parses to an empty
    // object, so the id is "".
    const QJsonObject o = QJsonDocument::fromJson(request("PUT", QStringLiteral("/json/new?") + url)).object();
    return o.value(QStringLiteral("id")).toString();
}

QByteArray HeadlessChromium::targets() { return request("GET", QStringLiteral("/json")); }

bool HeadlessChromium::waitForPages(int count, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
        int pages = 0;
        // A failed request parses to an empty array and counts as no pages, so the loop keeps
        // polling.
        for (const QJsonValue& v : QJsonDocument::fromJson(targets()).array())
            if (v.toObject().value(QStringLiteral("type")).toString() == QLatin1String("page")) ++pages;
        if (pages >= count) return true;
        QThread::msleep(20);
    }
    return false;
}

} // namespace testbrowser
