// A headless Chromium for tests and benchmarks: started with a profile
// folder of its own and --remote-debugging-port=0, so it picks a free port
// and writes it into the profile's DevToolsActivePort; stopped by its
// process id. It runs with background networking, component updates and
// sync switched off, so it talks to nothing but the pages it is given.
#pragma once

#include "tests/support/testenv.h"

#include <QByteArray>
#include <QString>
#include <memory>

class QProcess;

namespace testbrowser {

class HeadlessChromium {
public:
    // The browser program ("" when none is installed).
    static QString Program();

    // profileDir: the browser's --user-data-dir (created when missing).
    explicit HeadlessChromium(const QString& profileDir);
    ~HeadlessChromium();
    HeadlessChromium(const HeadlessChromium&) = delete;
    HeadlessChromium& operator=(const HeadlessChromium&) = delete;

    // Starts the browser on firstUrl and waits for its DevTools port.
    bool start(const QString& firstUrl, int timeoutMs = testenv::kHangMs);
    // Stops it: SIGTERM to its process id, SIGKILL when it lingers.
    void stop();

    quint16 port() const { return port_; }
    qint64 pid() const;

    // Opens a further page (PUT /json/new?url); its target id, "" on failure.
    QString openPage(const QString& url);
    // The endpoint's GET /json (every target).
    QByteArray targets();
    // Waits until the endpoint lists at least `count` pages.
    bool waitForPages(int count, int timeoutMs = testenv::kHangMs);

private:
    QByteArray request(const QByteArray& method, const QString& pathAndQuery);

    QString profile_;
    std::unique_ptr<QProcess> proc_;
    quint16 port_ = 0;
};

} // namespace testbrowser
