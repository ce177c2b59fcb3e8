// Continuous play of local files: from the moment the Windows Media window's
// timer finds the end of an item to the moment the next item's tone has
// reached a recorder on the sound server's monitor (the stop, the play
// routine with its link check, the load of the next file, the sound output
// and the recording all included).
// Needs the test sound server:  tests/services.sh build/bench/bench_playroad
#include "tests/support/sinkrecorder.h"

#include "core/playbackstate.h"
#include "core/playdispatch.h"
#include "mainwindow/real.h"
#include "players/form_mmplayer.h"
#include "players/mediaplayercontrol.h"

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

} // namespace

static void BM_EndOfItemToSoundOfTheNext(benchmark::State& state)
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
    CReal& r = real();
    if (r.TreeView1->NodeCount() == 0) {
        r.MyDocu();
        r.TreeView1->SelectNode(r.TreeView1->Node(7));
    }
    r.List1->Clear();
    r.List1->AddItems({fixture("tone440.wav"), fixture("tone880.wav")});
    core::RebuildPlayListArray();
    if (!r.Menu_连续播放->Checked()) r.Menu_连续播放_Click();

    for (auto _ : state) {
        // Item 1 plays; its end is near.
        core::PS().CurrentIndex = 1;
        core::PlayCurrentItem();
        CForm_MMPlayer& mm = Form_MMPlayer();
        mm.Timer1->setEnabled(false);  // the end is found below, at a known moment
        if (!spin([&] { return rec.lastToneLevel(0, 440, 100) > 0.03; })) {
            state.SkipWithError("the first item is not heard");
            return;
        }
        const double length = mm.MPlayer1->MPDuration();
        mm.MPlayer1->setMPCurrentPosition(length - 0.8);
        spin([&] { return mm.MPlayer1->MPCurrentPosition() >= length - 1.0; });
        spin([&] { return rec.lastToneLevel(0, 440, 50) > 0.03; });

        const int64_t t0 = testenv::SinkRecorder::NowMs();
        mm.Timer1_Timer();  // finds the end: the next item starts
        // Measured when the tone has reached the recorder (the frames' own
        // times are only estimated back from their blocks' arrival).
        if (!spin([&] { return toneOnset(rec, 880, 440, t0) >= 0; })) {
            state.SkipWithError("the next item is not heard");
            return;
        }
        const int64_t heard = testenv::SinkRecorder::NowMs();
        state.SetIterationTime(double(heard - t0) / 1000.0);
        QThread::msleep(100);
    }
}
BENCHMARK(BM_EndOfItemToSoundOfTheNext)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(8);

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
