// Link harvesting of a 200 000-byte page, and loopback downloads of a
// 100 MB file through the transfer class and through the media downloader.
#include "bench/benchsupport.h"
#include "tests/support/httpserver.h"

#include "core/harvest.h"
#include "core/playbackstate.h"
#include "core/playerchoice.h"
#include "platform/vbcontrols.h"
#include "platform/vbinputs.h"
#include "tools/formdown.h"
#include "tools/inet.h"
#include "tools/testfilenumber.h"

#include <QFile>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

// A page of exactly `size` bytes in the shape of a music site's list page:
// table rows with links of every kind the scanners know, and filler text.
QByteArray musicPage(qsizetype size)
{
    QByteArray page = "<html><head><title>list</title></head><body><table>\r\n";
    // Rows are added until the page is within 400 bytes of `size`, which leaves room for the last
    // piece and the closing tags before the padding brings the page to exactly `size` bytes.
    for (int i = 0; page.size() < size - 400; ++i) {
        // Six pieces make one table row: case 0 opens it with `<tr>` and the default case closes
        // it with `</tr>`.
        switch (i % 6) {
        case 0: page += "<tr><td><a href=\"http://music.example/album" + QByteArray::number(i) + "/song.mp3\">歌曲</a></td>"; break;
        case 1: page += "<td><a href='http://music.example/page" + QByteArray::number(i) + ".html'>更多</a></td>"; break;
        case 2: page += "<td><embed src=\"mms://stream.example/live" + QByteArray::number(i) + ".asf\"></td>"; break;
        case 3: page += "<td><param name=\"src\" value=\"rtsp://real.example/" + QByteArray::number(i) + ".rm\"></td>"; break;
        case 4: page += "<td><img src=\"../img/" + QByteArray::number(i) + ".jpg\"> 这是一段说明文字，介绍这首歌。</td>"; break;
        // Every row carries this same bare address outside any tag, so the harvest meets one link
        // many times over.
        default: page += "<td>http://music.example/dup.mp3 </td></tr>\r\n"; break;
        }
    }
    page += "</table></body></html>\r\n";
    // Spaces fill the page up to `size`; if the closing tags end at 199 700 bytes, 300 spaces
    // follow.
    page += QByteArray(size - page.size(), ' ');
    return page;
}

} // namespace

static void BM_HarvestPage200k(benchmark::State& state)
{
    const QString path = benchenv::WorkDir().path() + "/page.htm";
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(musicPage(200000));
    f.close();
    // Both calls run once with the page's path before the loop, so any first-call work they do
    // stays out of the timings.
    core::IsRemoteAddress(path);
    core::PlayerKindOf(path);
    int links = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(HarvestMediaLinks(path));
        // The link count is read from TestFileNumber's List1 after each harvest, and the last
        // iteration's count is reported.
        links = TestFileNumber().List1->ListCount();
    }
    state.counters["links"] = links;
    // Each iteration counts the whole 200 000-byte page, so the report shows throughput.
    state.SetBytesProcessed(state.iterations() * 200000);
}
BENCHMARK(BM_HarvestPage200k)->Unit(benchmark::kMillisecond);

static void BM_LoopbackDownload100MB_Transfer(benchmark::State& state)
{
    // 100 000 000 bytes, served by the loopback server as generated content.
    const qint64 size = 100LL * 1000 * 1000;
    testhttp::Server server;
    server.route("/big.bin", testhttp::Response::Generated(size));
    tools::InetTransfer inet(QStringLiteral("Inet1"));
    const QString path = benchenv::WorkDir().path() + "/big.bin";
    for (auto _ : state) {
        inet.Execute(server.url("/big.bin"));
        inet.WaitForResponse(50000);
        QFile f(path);
        // Truncate makes each iteration write the file from empty instead of over the last
        // download.
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        const auto got = inet.ReceiveToFile(f, inet.ContentLength(), -1, 2048, nullptr, nullptr);
        f.close();
        // Any result other than Complete marks the run as an error.
        if (got != tools::InetTransfer::Received::Complete) state.SkipWithError("download failed");
    }
    QFile::remove(path);
    state.SetBytesProcessed(state.iterations() * size);
}
BENCHMARK(BM_LoopbackDownload100MB_Transfer)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

static void BM_LoopbackDownload100MB_Downloader(benchmark::State& state)
{
    const qint64 size = 100LL * 1000 * 1000;
    testhttp::Server server;
    server.route("/big.bin", testhttp::Response::Generated(size));
    CFormDown& w = FormDown();
    // The downloader runs with its window shown, so the measure includes the window's updates
    // during the transfer.
    w.show();
    const QString path = benchenv::WorkDir().path() + "/big.bin";
    for (auto _ : state) {
        // The form's own Inet1 and Label5 are passed in, as the form uses them for its own
        // downloads.
        const bool ok = w.下载多媒体(*w.Inet1, server.url("/big.bin"), path, *w.Label5);
        if (!ok) state.SkipWithError("download failed");
    }
    // The form is unloaded only after every iteration, so all of them reuse one window.
    w.Unload();
    QFile::remove(path);
    state.SetBytesProcessed(state.iterations() * size);
}
BENCHMARK(BM_LoopbackDownload100MB_Downloader)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

int main(int argc, char** argv)
{
    return benchenv::Run(argc, argv, {.quietOffscreen = true});
}
