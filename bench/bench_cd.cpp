// Audio CDs from the test's disc image mapped to drive D:
// - a CD entry's play request to its tone on the sound server's monitor, with
//   the CD window, its device and its engine made anew, as after every track;
// - one tick's MCI round of the CD window (media present, position, mode,
//   track length) while the disc plays.
// Needs the test sound server:  tests/services.sh build/bench/bench_cd
#include "tests/support/sinkrecorder.h"

#include "core/playbackstate.h"
#include "core/playdispatch.h"
#include "mainwindow/real.h"
#include "platform/drives.h"
#include "platform/mci.h"
#include "platform/profile.h"
#include "players/form_cd.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>

namespace {

QTemporaryDir& workDir()
{
    static QTemporaryDir d(QDir::tempPath() + "/quorvella-bench-XXXXXX");
    return d;
}

QString fixture(const QString& name)
{
    static QString dir = [] {
        QString d = qEnvironmentVariable("QUORVELLA_FIXTURES");
        if (d.isEmpty()) d = QStringLiteral(QUORVELLA_BENCH_FIXTURES);
        if (!QFileInfo::exists(d + "/.stamp"))
            QProcess::execute(QStringLiteral(QUORVELLA_SOURCE_DIR "/tests/fixtures/make_fixtures.sh"), {d});
        return d;
    }();
    return dir + u'/' + name;
}

bool spin(const std::function<bool()>& cond, int ms = 5000)
{
    QElapsedTimer t;
    t.start();
    while (!cond()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        QThread::usleep(200);
    }
    return true;
}

// The first moment at or after `from` (ms on the recorder's clock) where a
// 20 ms stretch of the left channel carries the tone `hz` and no longer the
// tone `before`; -1 when none.
int64_t toneOnset(const testenv::SinkRecorder& rec, double hz, double before, int64_t from)
{
    constexpr int64_t span = testenv::SinkRecorder::kRate / 50;
    constexpr int64_t step = testenv::SinkRecorder::kRate / 400;
    const int64_t end = rec.frames();
    for (int64_t f = rec.frameAt(from); f + span <= end; f += step)
        if (rec.toneLevel(0, hz, f, f + span) > 0.03 && rec.toneLevel(0, before, f, f + span) < 0.01)
            return rec.timeOfFrame(f);
    return -1;
}

void mapDriveD()
{
    const QString cfg = platform::DrivesConfigPath();
    QDir().mkpath(QFileInfo(cfg).absolutePath());
    platform::WriteProfileString("Drives", "D", fixture("cd/cd.cue"), cfg);
}

void discardUnloaded()
{
    for (int i = 0; i < 3; ++i) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

static void BM_CdPlayRequestToTone(benchmark::State& state)
{
    if (qEnvironmentVariableIsEmpty("QUORVELLA_TEST_SINK")) {
        state.SkipWithError("run under tests/services.sh (no test sound server)");
        return;
    }
    testenv::SinkRecorder rec;
    if (!rec.start()) {
        state.SkipWithError(rec.error().toStdString().c_str());
        return;
    }
    mapDriveD();
    CReal& r = real();
    if (r.TreeView1->NodeCount() == 0) {
        r.MyDocu();
        r.TreeView1->SelectNode(r.TreeView1->Node(7));
    }
    r.List1->Clear();
    r.List1->AddItems({"D:\\Track01.cda", "D:\\Track02.cda"});
    core::RebuildPlayListArray();

    // Once before: the engine library, the sound server's connection and the
    // program's other windows are there from the first track on.
    core::PS().CurrentIndex = 2;
    core::PlayCurrentItem();
    spin([&] { return rec.lastToneLevel(0, 660, 100) > 0.03; });

    int item = 2;
    for (auto _ : state) {
        // The window of the track before goes, as at the end of a track.
        platform::UnloadForm<CForm_CD>();
        discardUnloaded();
        item = item == 1 ? 2 : 1;
        const double hz = item == 1 ? 440 : 660;
        const double before = item == 1 ? 660 : 440;
        core::PS().CurrentIndex = item;
        const int64_t t0 = testenv::SinkRecorder::NowMs();
        core::PlayCurrentItem();
        if (!spin([&] { return toneOnset(rec, hz, before, t0) >= 0; })) {
            state.SkipWithError("the track is not heard");
            return;
        }
        const int64_t heard = testenv::SinkRecorder::NowMs();
        state.SetIterationTime(double(heard - t0) / 1000.0);
        spin([&] { return rec.lastToneLevel(0, hz, 100) > 0.03; }, 300);
    }
    platform::UnloadForm<CForm_CD>();
    discardUnloaded();
}
BENCHMARK(BM_CdPlayRequestToTone)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

static void BM_CdTickMciRound(benchmark::State& state)
{
    mapDriveD();
    core::PS().CurrentPath = QStringLiteral("D:\\Track01.cda");
    CForm_CD& cd = Form_CD();
    cd.Command2_Click();
    QString reply;
    for (auto _ : state) {
        platform::mciSendString(QStringLiteral("status cd media present"), &reply, 255);
        platform::mciSendString(QStringLiteral("status cd position"), &reply, 255);
        platform::mciSendString(QStringLiteral("status cd mode"), &reply, 255);
        platform::mciSendString(QStringLiteral("status cd track 01 length"), &reply, 255);
        benchmark::DoNotOptimize(reply);
    }
    platform::UnloadForm<CForm_CD>();
    discardUnloaded();
}
BENCHMARK(BM_CdTickMciRound)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    qputenv("QUORVELLA_TEST", "1");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QUORVELLA_HOME", QFile::encodeName(workDir().path() + "/prog"));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(workDir().path() + "/config"));
    QDir().mkpath(workDir().path() + "/prog");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
