// Start-up with a play list of 10 000 and 100 000 entries in list 7: the main
// window's whole start-up sequence to the window shown (in this process), the
// real program from its start to its window on the display, and the
// program's resident memory once it idles; and the program started with an
// MP3 file, from its start to the file's first sound on the test sink.
#include "bench/benchsupport.h"
#include "tests/support/sinkrecorder.h"

#include "core/playbackstate.h"
#include "mainwindow/real.h"
#include "mainwindow/windowbehaviour.h"
#include "platform/progfolder.h"
#include "platform/registry.h"
#include "platform/settings.h"
#include "platform/textcodec.h"
#include "tools/form_option.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <QWindow>
#include <benchmark/benchmark.h>
#include <functional>

namespace {

QString progFolder() { return benchenv::WorkDir().path() + "/prog"; }

void writeListSeven(int n)
{
    QStringList entries;
    entries.reserve(n);
    for (int i = 0; i < n; ++i)
        entries << QStringLiteral("/media/music/Album %1/%2 - Track %3.mp3").arg(i / 12).arg(i % 97).arg(i);
    platform::WriteAnsiLines(progFolder() + "/DocTempList.dat", entries);
}

void drainEvents()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

void discardWindow()
{
    if (CReal* w = platform::FormIfLoaded<CReal>()) {
        w->hide();  // an unseen window leaves without the fade
        w->Unload();
    }
    platform::UnloadForm<CForm_Option>();
    drainEvents();
    ReleaseSingleInstance();
    drainEvents();
}

QString programPath() { return QStringLiteral(QUORVELLA_APP_PATH); }

// The program with the benchmark's home; on the display when there is one.
void startProgram(QProcess& p, const QStringList& args = {})
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (qEnvironmentVariableIsEmpty("DISPLAY")) env.insert("QT_QPA_PLATFORM", "offscreen");
    else env.remove("QT_QPA_PLATFORM");
    env.insert("XDG_RUNTIME_DIR", benchenv::WorkDir().path() + "/runtime-child");
    p.setProcessEnvironment(env);
    p.start(programPath(), args);
}

void stopProgram(QProcess& p)
{
    p.terminate();
    if (!p.waitForFinished(10000)) {
        p.kill();
        p.waitForFinished(5000);
    }
}

QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(5000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

} // namespace

// Form_Load's whole sequence (single instance, associations, tips,
// favourites, list 7, the command-line step, hook and tray icon), then the
// window shown and exposed.
static void BM_StartUpToWindowShown(benchmark::State& state)
{
    const int entries = static_cast<int>(state.range(0));
    writeListSeven(entries);
    for (auto _ : state) {
        state.PauseTiming();
        discardWindow();
        core::ResetPlaybackState();
        state.ResumeTiming();

        CReal::StartUpOnLoad = true;
        CReal& r = real();
        CReal::StartUpOnLoad = false;
        r.show();
        while (!r.windowHandle() || !r.windowHandle()->isExposed()) QCoreApplication::processEvents();

        state.PauseTiming();
        if (r.List1->ListCount() != entries) state.SkipWithError("list 7 did not load");
        state.ResumeTiming();
    }
    discardWindow();
}
BENCHMARK(BM_StartUpToWindowShown)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(10);

// The real program from its process start to its main window on the display.
static void BM_ProgramStartToWindowShown(benchmark::State& state)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        state.SkipWithError("needs a display (run under tests/services.sh)");
        return;
    }
    writeListSeven(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        QProcess p;
        QElapsedTimer t;
        t.start();
        startProgram(p);
        bool shown = false;
        while (!shown && t.elapsed() < 15000) {
            shown = !run("xdotool", {"search", "--all", "--onlyvisible", "--pid", QString::number(p.processId()),
                                     "--name", "Quorvella"})
                         .isEmpty();
            if (!shown) QThread::msleep(2);
        }
        state.SetIterationTime(static_cast<double>(t.nsecsElapsed()) / 1e9);
        if (!shown) state.SkipWithError("no window appeared");
        stopProgram(p);
    }
}
BENCHMARK(BM_ProgramStartToWindowShown)
    ->Arg(0)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// From a process start to its first sound on the test sink (the recorder
// running before the start), for each of the iterations.
static void firstSound(benchmark::State& state, const std::function<void(QProcess&)>& start)
{
    testenv::SinkRecorder rec;
    if (!benchenv::StartRecorder(state, rec)) return;
    for (auto _ : state) {
        QProcess p;
        const int64_t t0 = testenv::SinkRecorder::NowMs();
        start(p);
        const int64_t heard = rec.waitForSound(0.05, 10, 15000);
        if (heard < 0) {
            state.SkipWithError("the file is not heard");
            stopProgram(p);
            return;
        }
        state.SetIterationTime(static_cast<double>(heard - t0) / 1000.0);
        stopProgram(p);
        QThread::msleep(200);
    }
}

// The program started with a file (`quorvella FILE`, list 7 empty): from
// its process start to the file's tone on the test sink, for each kind of
// sound file the light path plays.
static void BM_ProgramStartToFirstSound(benchmark::State& state, const char* file)
{
    writeListSeven(0);
    const QString path = benchenv::Fixture(QString::fromLatin1(file));
    firstSound(state, [&](QProcess& p) { startProgram(p, {path}); });
}
BENCHMARK_CAPTURE(BM_ProgramStartToFirstSound, mp3, "tone440.mp3")
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_ProgramStartToFirstSound, wav, "tone440.wav")
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_ProgramStartToFirstSound, ogg, "tone440.ogg")
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_ProgramStartToFirstSound, flac, "tone440.flac")
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_ProgramStartToFirstSound, wma, "tone440.wma")
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_ProgramStartToFirstSound, m4a, "tone440.m4a")
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The sound server's own tool playing the same tone as a WAV file: the
// latency of the test sink itself.
static void BM_SoundServerToolToFirstSound(benchmark::State& state)
{
    const QString file = benchenv::Fixture(QStringLiteral("tone440.wav"));
    firstSound(state, [&](QProcess& p) { p.start(QStringLiteral("paplay"), {file}); });
}
BENCHMARK(BM_SoundServerToolToFirstSound)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The engine alone (bench_engine_alone: libmpv with no window) playing the
// same MP3: what any player built on it needs at least.
static void BM_EngineAloneToFirstSound(benchmark::State& state)
{
    const QString file = benchenv::Fixture(QStringLiteral("tone440.mp3"));
    firstSound(state, [&](QProcess& p) { p.start(QStringLiteral(QUORVELLA_ENGINE_ALONE_PATH), {file}); });
}
BENCHMARK(BM_EngineAloneToFirstSound)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// Resident memory of the program idling after its start-up.
static void BM_IdleResidentMemory(benchmark::State& state)
{
    writeListSeven(static_cast<int>(state.range(0)));
    double mib = 0;
    for (auto _ : state) {
        QProcess p;
        startProgram(p);
        if (!p.waitForStarted(5000)) {
            state.SkipWithError("the program did not start");
            return;
        }
        // Idle: the resident size has not changed for a second.
        QElapsedTimer t;
        t.start();
        long last = -1, kb = 0;
        qint64 stableSince = 0;
        while (t.elapsed() < 20000) {
            QThread::msleep(100);
            const long now = benchenv::ResidentKiB(p.processId());
            if (now < 0) break;
            kb = now;
            if (kb != last) {
                last = kb;
                stableSince = t.elapsed();
            } else if (t.elapsed() - stableSince >= 1000 && t.elapsed() > 1500) {
                break;
            }
        }
        mib = static_cast<double>(kb) / 1024.0;
        stopProgram(p);
    }
    state.counters["RSS_MiB"] = mib;
}
BENCHMARK(BM_IdleResidentMemory)->Arg(0)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv)
{
    // A home of its own, shared with the program it starts; no screen-saver
    // inhibition or key grabs from a benchmark.
    benchenv::Setup setup{.wholeHome = true};
    setup.withApplication = [] { QApplication::setQuitOnLastWindowClosed(false); };
    return benchenv::Run(argc, argv, setup);
}
