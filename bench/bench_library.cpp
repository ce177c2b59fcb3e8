// The library side on large data: the media search over a tree of 100 000
// files in 1 000 folders (warm cache), and sorting and de-duplicating a play
// list of 100 000 entries. Each includes the play-list rebuild and save that
// ends the command.
#include "bench/benchsupport.h"

#include "core/playbackstate.h"
#include "mainwindow/real.h"
#include "platform/vbfilecontrols.h"
#include "platform/vbinputs.h"

#include <QDir>
#include <QFile>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

// 10 folders under the root, 99 under each of them: 1 000 folders of 100 files.
QString searchTree()
{
    // Built once per process: later calls return the same path, so every benchmark searches the
    // same tree.
    static QString root;
    if (!root.isEmpty()) return root;
    root = benchenv::WorkDir().path() + "/tree";
    const char* ext[] = {"mp3", "MP3", "wav", "wma", "rm"};
    int n = 0;
    auto fill = [&](const QString& folder) {
        QDir().mkpath(folder);
        // `n` counts files across the whole tree, so each name is unique and the five endings
        // rotate; file 7 is "track 7.wav" (7 % 5 = 2).
        for (int f = 0; f < 100; ++f, ++n) {
            const QByteArray p = QFile::encodeName(folder + QStringLiteral("/track %1.%2").arg(n).arg(ext[n % 5]));
            // Each file is created empty; a failed open is passed over, which leaves that file out
            // of the tree.
            const int fd = ::open(p.constData(), O_CREAT | O_WRONLY, 0644);
            if (fd >= 0) ::close(fd);
        }
    };
    // Each album folder holds 100 files itself and 99 disc folders of 100 each: 10 × (1 + 99) = 1
    // 000 folders, 100 000 files.
    for (int a = 0; a < 10; ++a) {
        const QString top = root + QStringLiteral("/Album %1").arg(a);
        fill(top);
        for (int b = 0; b < 99; ++b) fill(top + QStringLiteral("/disc %1").arg(b));
    }
    return root;
}

CReal& window()
{
    CReal& r = real();
    // The setup runs only while the tree view is empty, so later calls reuse the node and filter
    // already chosen.
    if (r.TreeView1->NodeCount() == 0) {
        r.MyDocu();
        r.TreeView1->SelectNode(r.TreeView1->Node(7));
        r.加载文件过滤器到Combo1();
        r.Combo1->setListIndex(0);  // every media type
    }
    return r;
}

QStringList manyEntries(int n, int distinct)
{
    QStringList out;
    out.reserve(n);
    // A fixed seed gives every run the same list; the shift drops the generator's low bits before
    // `% distinct`.
    uint32_t x = 12345;
    for (int i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        const uint32_t k = (x >> 8) % static_cast<uint32_t>(distinct);
        // `k` fixes the whole path, so equal draws are duplicates: 100 000 draws over 50 000
        // values leave repeats to remove.
        out << QStringLiteral("/home/user/Music/Artist %1/Album %2/%3 - Song.mp3").arg(k % 977).arg(k % 31).arg(k);
    }
    return out;
}

} // namespace

static void BM_MediaSearch100kFiles(benchmark::State& state)
{
    const QString root = searchTree();
    CReal& r = window();
    // Outside the loop, so this first search is not measured.
    r.Command7_Click();  // warm the cache
    for (auto _ : state) {
        // Emptying the list and pointing at the root untimed makes each measured search start
        // alike.
        state.PauseTiming();
        r.List1->Clear();
        r.Dir1->setPath(root);
        state.ResumeTiming();
        r.Command7_Click();
    }
    state.counters["entries"] = r.List1->ListCount();
}
BENCHMARK(BM_MediaSearch100kFiles)->Unit(benchmark::kMillisecond)->Iterations(3);

static void BM_Sort100kEntries(benchmark::State& state)
{
    CReal& r = window();
    const QStringList entries = manyEntries(100000, 100000);
    for (auto _ : state) {
        state.PauseTiming();
        r.List1->Clear();
        // Refilled untimed, so every sort starts from the same unsorted order.
        r.List1->AddItems(entries);
        state.ResumeTiming();
        r.Menu1_Order_Click();
    }
}
BENCHMARK(BM_Sort100kEntries)->Unit(benchmark::kMillisecond)->Iterations(3);

static void BM_Dedupe100kEntries(benchmark::State& state)
{
    CReal& r = window();
    const QStringList entries = manyEntries(100000, 50000);
    for (auto _ : state) {
        state.PauseTiming();
        r.List1->Clear();
        r.List1->AddItems(entries);
        state.ResumeTiming();
        r.Menu1_ClearRepeat_Click();
    }
    // What the last de-duplication kept.
    state.counters["left"] = r.List1->ListCount();
}
BENCHMARK(BM_Dedupe100kEntries)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    return benchenv::Run(argc, argv, {.screen = benchenv::Screen::Offscreen});
}
