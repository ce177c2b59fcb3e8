// Start-up with a play list of 10 000 entries in list 7: the main window's
// whole start-up sequence to the window shown (in this process), the real
// program from its start to its window on the display, and the program's
// resident memory once it idles.
#include "core/playbackstate.h"
#include "core/windowbehaviour.h"
#include "mainwindow/real.h"
#include "platform/progfolder.h"
#include "platform/registry.h"
#include "platform/settings.h"
#include "platform/textcodec.h"
#include "tools/form_option.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QWindow>
#include <benchmark/benchmark.h>

namespace {

QTemporaryDir& workDir()
{
    static QTemporaryDir d(QDir::tempPath() + "/quorvella-bench-XXXXXX");
    return d;
}

QString progFolder() { return workDir().path() + "/prog"; }

void writeListSeven()
{
    QStringList entries;
    entries.reserve(10000);
    for (int i = 0; i < 10000; ++i)
        entries << QStringLiteral("/media/music/Album %1/%2 - Track %3.mp3").arg(i / 12).arg(i % 97).arg(i);
    platform::WriteAnsiLines(progFolder() + "/DocTempList.dat", entries);
}

void flush()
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
    flush();
    core::ReleaseSingleInstance();
    flush();
}

QString programPath() { return QStringLiteral(QUORVELLA_APP_PATH); }

// The program with the benchmark's home; on the display when there is one.
void startProgram(QProcess& p)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (qEnvironmentVariableIsEmpty("DISPLAY")) env.insert("QT_QPA_PLATFORM", "offscreen");
    else env.remove("QT_QPA_PLATFORM");
    env.insert("XDG_RUNTIME_DIR", workDir().path() + "/runtime-child");
    p.setProcessEnvironment(env);
    p.start(programPath(), {});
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
// favourites, list 7 with 10 000 entries, the command-line step, hook and
// tray icon), then the window shown and exposed.
static void BM_StartUpToWindowShown_10k(benchmark::State& state)
{
    writeListSeven();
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
        if (r.List1->ListCount() != 10000) state.SkipWithError("list 7 did not load");
        state.ResumeTiming();
    }
    discardWindow();
}
BENCHMARK(BM_StartUpToWindowShown_10k)->Unit(benchmark::kMillisecond)->Iterations(10);

// The real program from its process start to its main window on the display.
static void BM_ProgramStartToWindowShown_10k(benchmark::State& state)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        state.SkipWithError("needs a display (run under tests/services.sh)");
        return;
    }
    writeListSeven();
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
BENCHMARK(BM_ProgramStartToWindowShown_10k)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// Resident memory of the program idling after its start-up.
static void BM_IdleResidentMemory_10k(benchmark::State& state)
{
    writeListSeven();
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
            QFile status(QStringLiteral("/proc/%1/status").arg(p.processId()));
            if (!status.open(QIODevice::ReadOnly)) break;
            for (const QByteArray& line : status.readAll().split('\n'))
                if (line.startsWith("VmRSS:")) kb = line.mid(6).trimmed().split(' ').value(0).toLong();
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
BENCHMARK(BM_IdleResidentMemory_10k)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv)
{
    qputenv("QUORVELLA_TEST", "1");  // no screen-saver inhibition or key grabs from a benchmark
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const QString base = workDir().path();
    for (const char* sub : {"/home", "/config", "/data", "/cache", "/prog", "/runtime", "/runtime-child"}) {
        QDir().mkpath(base + sub);
    }
    QFile::setPermissions(base + "/runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile::setPermissions(base + "/runtime-child", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("HOME", QFile::encodeName(base + "/home"));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(base + "/config"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(base + "/data"));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(base + "/cache"));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(base + "/runtime"));
    qputenv("QUORVELLA_HOME", QFile::encodeName(progFolder()));
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
