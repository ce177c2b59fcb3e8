// The web menu's work over loopback: an update run of ten files from a local
// update service, and, against a headless Chromium, the harvest of one big
// page (230 KB, 3 000 media links) and the listing of ten pages.
#include "bench/benchsupport.h"
#include "tests/support/chromium.h"
#include "tests/support/httpserver.h"

#include "core/settingkeys.h"
#include "mainwindow/real.h"
#include "platform/settings.h"
#include "platform/vbcontrols.h"
#include "tools/devtools.h"
#include "tools/downloadweblistpro.h"
#include "tools/getalllink.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

// A music site's list page of about `size` bytes with `links` media links:
// anchors, half of them relative, and a few of every other kind.
QByteArray bigPage(qsizetype size, int links)
{
    QByteArray page = "<html><head><title>Big list</title></head><body><table>\n";
    for (int i = 0; i < links; ++i) {
        const QByteArray n = QByteArray::number(i);
        page += i % 2 ? "<tr><td><a href=\"songs/" + n + ".mp3\">歌曲 " + n + "</a></td>"
                      : "<tr><td><a href=\"http://music.example/album/" + n + ".wma\">Song " + n + "</a></td>";
        page += "<td>介绍文字 " + n + "</td></tr>\n";
    }
    page += "</table>";
    while (page.size() < size - 20) page += "<p>填充文字，说明这一页的内容。</p>\n";
    page += "</body></html>";
    return page;
}

void pointAtBrowser(quint16 port)
{
    core::kBrowserDebugPort.Save(QString::number(port));
}

} // namespace

static void BM_UpdateTenFilesOverLoopback(benchmark::State& state)
{
    testhttp::Server server;
    core::kUpdateHost.Save(QStringLiteral("127.0.0.1"));
    core::kUpdatePort.Save(QString::number(server.port()));
    QByteArray list;
    while (list.size() < 40000) list += "节目 -> http://tv.example/stream.asf\r\n";
    for (const char* name : {"C2tv.txt", "C2movie.txt", "C2mp3.txt", "C2radio.txt", "C2midi.txt", "C2pic.txt",
                             "C2MTV.txt", "C2English.txt", "Tipofday.txt"})
        server.route(QStringLiteral("/quorvella/update/") + QString::fromLatin1(name), testhttp::Response::Fixed(list));
    server.route(QStringLiteral("/quorvella/update/ZelSkin.zip"), testhttp::Response::Generated(300000));
    real();
    for (auto _ : state) {
        CDownLoadWebListPro& w = DownLoadWebListPro();
        w.Command1_Click();
        if (w.Label6->Caption() != QStringLiteral("升级成功！")) state.SkipWithError("update failed");
        w.Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
BENCHMARK(BM_UpdateTenFilesOverLoopback)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_HarvestBigPageFromTheBrowser(benchmark::State& state)
{
    testhttp::Server server;
    server.route("/big.html", testhttp::Response::Fixed(bigPage(230000, 3000)));
    testbrowser::HeadlessChromium browser(benchenv::WorkDir().path() + QStringLiteral("/chromium-big"));
    if (!browser.start(server.url("/big.html"))) {
        state.SkipWithError("chromium did not start");
        return;
    }
    pointAtBrowser(browser.port());
    CGetAllLink& w = GetAllLink();
    QElapsedTimer t;
    t.start();
    while (w.List4->ListCount() == 0 && t.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    const QString url = server.url("/big.html");
    for (auto _ : state) {
        w.List1->Clear();
        w.获取所有链接(url);
    }
    state.counters["links"] = w.List1->ListCount();
    w.Unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
BENCHMARK(BM_HarvestBigPageFromTheBrowser)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_ListTenBrowserPages(benchmark::State& state)
{
    testhttp::Server server;
    for (int i = 0; i < 10; ++i)
        server.route(QStringLiteral("/p%1.html").arg(i),
                     testhttp::Response::Fixed("<html><head><title>Page " + QByteArray::number(i)
                                               + "</title></head><body>" + bigPage(20000, 50) + "</body></html>"));
    testbrowser::HeadlessChromium browser(benchenv::WorkDir().path() + QStringLiteral("/chromium-ten"));
    if (!browser.start(server.url("/p0.html"))) {
        state.SkipWithError("chromium did not start");
        return;
    }
    for (int i = 1; i < 10; ++i) browser.openPage(server.url(QStringLiteral("/p%1.html").arg(i)));
    browser.waitForPages(10);
    pointAtBrowser(browser.port());
    tools::DevToolsClient client;
    client.ReadPages(client.ListPages());  // every page loaded
    int listed = 0;
    for (auto _ : state) {
        const QList<tools::PageContent> contents = client.ReadPages(client.ListPages());
        listed = 0;
        for (const tools::PageContent& c : contents) listed += c.read ? 1 : 0;
    }
    state.counters["pages"] = listed;
}
BENCHMARK(BM_ListTenBrowserPages)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    return benchenv::Run(argc, argv, {.quietOffscreen = true});
}
