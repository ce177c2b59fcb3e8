// The play list on screen with 100 000 entries: filling both lists (paths
// and their display names), find all, and carrying the selection from one
// list to the other. The window is shown, and each measure includes the
// event processing that lays out and paints the lists afterwards.
#include "bench/benchsupport.h"

#include "core/playbackstate.h"
#include "core/playroad.h"
#include "mainwindow/real.h"

#include <QApplication>
#include <benchmark/benchmark.h>

namespace {

CReal& window()
{
    CReal& r = real();
    if (r.TreeView1->NodeCount() == 0) {
        r.MyDocu();
        r.TreeView1->SelectNode(r.TreeView1->Node(7));
        r.resize(1000, 900);
        r.show();
    }
    return r;
}

void showList(CReal& r, platform::VbListBox* l)
{
    r.List1->setVisible(l == r.List1);
    r.List3->setVisible(l == r.List3);
}

const QStringList& entries()
{
    static QStringList out;
    if (!out.isEmpty()) return out;
    out.reserve(100000);
    for (int i = 0; i < 100000; ++i)
        out << QStringLiteral("/home/user/Music/Artist %1/Album %2/%3 - Song.mp3").arg(i % 977).arg(i % 31).arg(i);
    return out;
}

// Both lists filled, List1 on screen, nothing selected.
CReal& filled()
{
    CReal& r = window();
    if (r.List1->ListCount() != entries().size()) {
        r.List1->Clear();
        r.List1->AddItems(entries());
        r.list3更新();
    }
    r.List1->ClearSelection();
    r.List3->ClearSelection();
    showList(r, r.List1);
    QApplication::processEvents();
    return r;
}

} // namespace

// List1 gets the paths, List3 their names (as the rebuild refreshes it).
static void BM_FillBothLists100k(benchmark::State& state)
{
    CReal& r = window();
    showList(r, r.List1);
    for (auto _ : state) {
        state.PauseTiming();
        r.List1->Clear();
        r.List3->Clear();
        QApplication::processEvents();
        state.ResumeTiming();
        r.List1->AddItems(entries());
        r.list3更新();
        QApplication::processEvents();
    }
    state.counters["entries"] = r.List3->ListCount();
}
BENCHMARK(BM_FillBothLists100k)->Unit(benchmark::kMillisecond)->Iterations(5);

// The whole rebuild after a change: the list saved, the array copied, the names refreshed.
static void BM_RebuildPlayList100k(benchmark::State& state)
{
    filled();
    for (auto _ : state) {
        core::RebuildPlayListArray();
        QApplication::processEvents();
    }
}
BENCHMARK(BM_RebuildPlayList100k)->Unit(benchmark::kMillisecond)->Iterations(5);

// One entry in 31 matches the key.
static void BM_FindAll100k(benchmark::State& state)
{
    CReal& r = filled();
    r.Text1->setText(QStringLiteral("album 7/"));
    for (auto _ : state) {
        r.Command11_Click();
        QApplication::processEvents();
    }
    state.counters["selected"] = r.List1->SelCount();
}
BENCHMARK(BM_FindAll100k)->Unit(benchmark::kMillisecond)->Iterations(5);

// Every entry matches: 100 000 selected.
static void BM_FindAllEveryEntry100k(benchmark::State& state)
{
    CReal& r = filled();
    r.Text1->setText(QStringLiteral("song.MP3"));
    for (auto _ : state) {
        r.Command11_Click();
        QApplication::processEvents();
    }
    state.counters["selected"] = r.List1->SelCount();
}
BENCHMARK(BM_FindAllEveryEntry100k)->Unit(benchmark::kMillisecond)->Iterations(5);

// Find first whose only match is the last entry: one pass over the list.
static void BM_FindFirstAtTheEnd100k(benchmark::State& state)
{
    CReal& r = filled();
    r.Text1->setText(QStringLiteral("99999 - song"));
    for (auto _ : state) {
        r.Command9_Click();
        QApplication::processEvents();
    }
}
BENCHMARK(BM_FindFirstAtTheEnd100k)->Unit(benchmark::kMillisecond)->Iterations(5);

// The selection of every entry copied from one list to the other and the
// other one shown, as the panel button that switches the lists does.
static void BM_SelectSync100k(benchmark::State& state)
{
    CReal& r = filled();
    for (int i = 0; i < r.List1->ListCount(); i += 3) r.List1->setSelected(i, true);
    bool toNames = true;
    for (auto _ : state) {
        platform::VbListBox* from = toNames ? r.List1 : r.List3;
        platform::VbListBox* to = toNames ? r.List3 : r.List1;
        for (int i = 0; i < from->ListCount(); ++i) to->setSelected(i, from->Selected(i));
        showList(r, to);
        QApplication::processEvents();
        toNames = !toNames;
    }
    state.counters["selected"] = r.List3->SelCount();
}
BENCHMARK(BM_SelectSync100k)->Unit(benchmark::kMillisecond)->Iterations(6);

// A click on a name near the end moves List1 to the same entry.
static void BM_NameClickMovesList1_100k(benchmark::State& state)
{
    CReal& r = filled();
    showList(r, r.List3);
    int i = 99000;
    for (auto _ : state) {
        r.List3->setListIndex(i++);
        QApplication::processEvents();
    }
}
BENCHMARK(BM_NameClickMovesList1_100k)->Unit(benchmark::kMillisecond)->Iterations(20);

int main(int argc, char** argv)
{
    return benchenv::Run(argc, argv, {.screen = benchenv::Screen::Offscreen});
}
