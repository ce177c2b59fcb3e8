/*
 * Sets up the environment a benchmark program runs in, plus the helpers benchmarks share. Run is
 * the entry point: it sets environment variables before QApplication exists, because Qt reads the
 * platform choice when the application is built. It then installs the optional message filter,
 * registers the control library, runs the optional hook, runs Google Benchmark, calls the AtEnd
 * callbacks and finishes pending deferred deletions. WorkDir is one function-local static, so
 * every folder helper lands in the same temporary folder. Fixture, Spin, ResidentKiB,
 * StartRecorder and ToneOnset are separate helpers called from benchmarks.
 */
#include "bench/benchsupport.h"

#include "tests/support/sinkrecorder.h"

#include "softbtn/comhost.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <benchmark/benchmark.h>
#include <vector>

namespace benchenv {

namespace {

// The handler that quietHandler replaced at install time; it receives every message that is not
// dropped.
QtMessageHandler previousHandler = nullptr;

void quietHandler(QtMsgType type, const QMessageLogContext& ctx, const QString& msg)
{
    // Drops any message containing "does not support" and forwards the rest; when no previous
    // handler was recorded, those are dropped as well.
    if (msg.contains(QLatin1String("does not support"))) return;
    if (previousHandler) previousHandler(type, ctx, msg);
}

// A folder of the work folder, made, named in the environment variable.
void putFolder(const char* variable, const QString& sub)
{
    // mkpath also makes missing parents, so "/prog" works even before the work folder has other
    // content.
    const QString path = WorkDir().path() + sub;
    QDir().mkpath(path);
    qputenv(variable, QFile::encodeName(path));
}

long residentKiB(const QString& statusFile)
{
    QFile status(statusFile);
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

void privateFolder(const QString& path)
{
    QDir().mkpath(path);
    // Owner-only access (0700), as a runtime folder for XDG_RUNTIME_DIR must have.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void setEnvironment(const Setup& setup)
{
    if (setup.programHome) {
        qputenv("QUORVELLA_TEST", "1");
        putFolder("QUORVELLA_HOME", "/prog");
        putFolder("XDG_CONFIG_HOME", "/config");
    }
    if (setup.wholeHome) {
        putFolder("HOME", "/home");
        putFolder("XDG_DATA_HOME", "/data");
        putFolder("XDG_CACHE_HOME", "/cache");
        privateFolder(WorkDir().path() + "/runtime");
        // Made here but not put into this process's environment; only the first runtime folder is
        // exported.
        privateFolder(WorkDir().path() + "/runtime-child");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(WorkDir().path() + "/runtime"));
        // Nothing reaches the desktop session's bus or session manager.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
        qunsetenv("SESSION_MANAGER");
    }
    switch (setup.screen) {
    case Screen::Offscreen:
        qputenv("QT_QPA_PLATFORM", "offscreen");
        break;
    case Screen::OffscreenUnlessSet:
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        break;
    case Screen::DisplayWhenThere:
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", qEnvironmentVariableIsEmpty("DISPLAY") ? "offscreen" : "xcb");
        break;
    }
}

} // namespace

QTemporaryDir& WorkDir()
{
    // Made on first call; XXXXXX is replaced by a unique suffix, and the folder is removed when
    // the static is destroyed at exit.
    static QTemporaryDir d(QDir::tempPath() + "/quorvella-bench-XXXXXX");
    return d;
}

QString Fixture(const QString& name)
{
    // Worked out once per process: $QUORVELLA_FIXTURES overrides the build-time folder, and a
    // missing .stamp runs the generator script with the folder as its argument, waiting for it;
    // its exit status is not checked.
    static const QString dir = [] {
        QString d = qEnvironmentVariable("QUORVELLA_FIXTURES");
        if (d.isEmpty()) d = QStringLiteral(QUORVELLA_BENCH_FIXTURES);
        if (!QFileInfo::exists(d + "/.stamp"))
            QProcess::execute(QStringLiteral(QUORVELLA_SOURCE_DIR "/tests/fixtures/make_fixtures.sh"), {d});
        return d;
    }();
    return dir + u'/' + name;
}

bool Spin(const std::function<bool()>& cond, int ms)
{
    QElapsedTimer t;
    t.start();
    // The condition is checked before any event processing, so one that already holds returns true
    // at once.
    bool met = cond();
    while (!met) {
        // The deadline is checked only before each processing round, so the last check can land up
        // to one round past `ms`.
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        met = cond();
        if (!met) QThread::usleep(200);
    }
    return true;
}

long ResidentKiB() { return residentKiB(QStringLiteral("/proc/self/status")); }

// A pid of zero or below gives -1 without reading /proc.
long ResidentKiB(int64_t pid) { return pid > 0 ? residentKiB(QStringLiteral("/proc/%1/status").arg(pid)) : -1; }

bool StartRecorder(benchmark::State& state, testenv::SinkRecorder& rec)
{
    // The test sound server is found only through $QUORVELLA_TEST_SINK; without it the benchmark
    // is skipped before anything is recorded.
    if (qEnvironmentVariableIsEmpty("QUORVELLA_TEST_SINK")) {
        state.SkipWithError("run under tests/services.sh (no test sound server)");
        return false;
    }
    if (!rec.start()) {
        state.SkipWithError(rec.error().toStdString().c_str());
        return false;
    }
    // The test sink renders far ahead when its monitor starts recording, so
    // what is played meanwhile reaches the monitor late; it settles within
    // about two seconds.
    QThread::msleep(3000);
    return true;
}

int64_t ToneOnset(const testenv::SinkRecorder& rec, double hz, int64_t from, double gone)
{
    // Each window spans a fiftieth of a second of frames (20 ms) and moves by a four-hundredth
    // (2.5 ms), so neighbouring windows overlap heavily.
    constexpr int64_t span = testenv::SinkRecorder::kRate / 50;
    constexpr int64_t step = testenv::SinkRecorder::kRate / 400;
    const int64_t end = rec.frames();
    for (int64_t f = rec.frameAt(from); f + span <= end; f += step)
        if (rec.toneLevel(0, hz, f, f + span) > 0.03 && (gone <= 0 || rec.toneLevel(0, gone, f, f + span) < 0.01))
            return rec.timeOfFrame(f);
    return -1;
}

namespace {
std::vector<std::function<void()>>& atEnd()
{
    // Built on first use, so AtEnd works whenever it is first called.
    static std::vector<std::function<void()>> fs;
    return fs;
}
} // namespace

void AtEnd(std::function<void()> f) { atEnd().push_back(std::move(f)); }

int Run(int argc, char** argv, const Setup& setup)
{
    setEnvironment(setup);
    QApplication app(argc, argv);
    // Installed only after QApplication exists, so messages from constructing the application
    // still go to the earlier handler.
    if (setup.quietOffscreen) previousHandler = qInstallMessageHandler(quietHandler);
    // The main window's soft buttons come from the control library, as in
    // the program: a benchmark measures the window a user gets.
    if (setup.programHome) {
        QString why;
        // A failed registration only logs a warning; the benchmarks still run.
        if (!vhost::EnsureSoftBtnRegistered(&why)) qWarning("the control library is not registered: %s", qPrintable(why));
    }
    if (setup.withApplication) setup.withApplication();
    // Runs after QApplication, whose constructor removes the options it knows from argc/argv, so
    // the benchmark library sees only what is left.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Callbacks run in the order they were registered, while the application still exists.
    for (const auto& f : atEnd()) f();
    // Three rounds, so deletions posted while earlier deferred deletions run are also carried out,
    // up to three levels deep.
    for (int i = 0; i < 3; ++i) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Always 0, whatever the benchmarks reported.
    return 0;
}

} // namespace benchenv
