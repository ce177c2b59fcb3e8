// The language switch and the skin maker's canvas: a switch between the
// shipped captions (goal: under 30 ms), the first switch without a language
// file, which seeds its whole section with one save (goal: under 300 ms),
// a switch with a language file of a million lines (goal: under 500 ms),
// and tiling the canvas with the smallest and the design tile.
#include "bench/benchsupport.h"

#include "core/language.h"
#include "mainwindow/real.h"
#include "platform/progfolder.h"
#include "platform/vbinputs.h"
#include "tools/skinmake.h"

#include <QFile>
#include <benchmark/benchmark.h>

// English and Chinese by turns, one switch an iteration; Chinese at the end.
static void switchEachIteration(benchmark::State& state, CReal& r)
{
    bool english = false;
    for (auto _ : state) {
        english = !english;
        if (english) r.Menu_English_Click();
        else r.Menu_Chinese_Click();
    }
    r.Menu_Chinese_Click();
}

static void BM_SwitchLanguageWithTheShippedFile(benchmark::State& state)
{
    CReal& r = real();
    const QString path = platform::ProgramFile(QStringLiteral("language.dat"));
    QFile::remove(path);
    core::SetUpLanguageFile();
    if (!QFile::exists(path)) {
        state.SkipWithError("no shipped language file");
        return;
    }
    switchEachIteration(state, r);
}
BENCHMARK(BM_SwitchLanguageWithTheShippedFile)->Unit(benchmark::kMillisecond);

static void BM_FirstSwitchSeedsAMissingSection(benchmark::State& state)
{
    CReal& r = real();
    core::LanguageFilePath() = platform::ProgramFolder() + QStringLiteral("/seeded.dat");
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(core::LanguageFilePath());
        state.ResumeTiming();
        r.Menu_English_Click();
    }
}
BENCHMARK(BM_FirstSwitchSeedsAMissingSection)->Unit(benchmark::kMillisecond);

// A language file of many lines (a hand-made one, or one grown by another
// program) within the size the program reads: a switch reads each caption
// without walking the whole file again (goal: under 500 ms for a million
// lines, so that the start-up in English never holds up an exit).
static void BM_SwitchLanguageWithALongFile(benchmark::State& state)
{
    CReal& r = real();
    core::LanguageFilePath() = platform::ProgramFolder() + QStringLiteral("/long.dat");
    QByteArray text = "[ENGLISH]\r\n";
    for (int64_t i = 0; i < state.range(0); ++i) text += "other" + QByteArray::number(i) + "=some caption\r\n";
    text += "[CHINESE]\r\n";
    QFile f(core::LanguageFilePath());
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(text) != text.size()) {
        state.SkipWithError("cannot write the language file");
        return;
    }
    f.close();
    // The first two switches store the window's captions; the rest only read.
    r.Menu_English_Click();
    r.Menu_Chinese_Click();
    switchEachIteration(state, r);
    state.SetLabel(QStringLiteral("%1 MB").arg(text.size() >> 20).toStdString());
}
BENCHMARK(BM_SwitchLanguageWithALongFile)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

static void BM_TileTheSkinCanvas(benchmark::State& state)
{
    CSkinMake& d = SkinMake();
    const int side = static_cast<int>(state.range(0));
    QPixmap tile = side ? QPixmap(side, side) : CSkinMake::DesignTilePicture();
    if (side) tile.fill(Qt::darkCyan);
    d.Picture1->resize(tile.size());
    d.Picture1->setPicture(tile);
    d.TileWidth = tile.width();
    d.TileHeight = tile.height();
    for (auto _ : state) d.PaintBack();
    state.SetLabel(QStringLiteral("%1 x %2 canvas").arg(d.Picture2->width()).arg(d.Picture2->height()).toStdString());
}
BENCHMARK(BM_TileTheSkinCanvas)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return benchenv::Run(argc, argv); }
