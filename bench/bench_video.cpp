// A video item opened from the play list: from the double-click on an
// MPEG-1 entry to its first picture on the screen and to its first sound on
// the sound server's monitor, and the longest time the GUI thread went
// without processing events meanwhile (the window already open, its last
// clip closed).
// Needs the test display and sound server:
//   tests/services.sh build/bench/bench_video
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
#include <QTimer>
#include <atomic>
#include <benchmark/benchmark.h>
#include <thread>
#include <xcb/xcb.h>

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

// Watches a stretch of the screen from a thread and a display connection of
// its own (the GUI thread is not held up by it): the moment (recorder clock)
// it first shows a picture instead of black.
class PictureWatch {
public:
    explicit PictureWatch(const QRect& area) : area_(area), thread_([this] { run(); }) {}
    ~PictureWatch()
    {
        stop_ = true;
        thread_.join();
    }
    int64_t shownAt() const { return shownAt_; }

private:
    void run()
    {
        xcb_connection_t* c = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(c)) {
            xcb_disconnect(c);
            return;
        }
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        while (!stop_ && shownAt_ < 0) {
            auto* img = xcb_get_image_reply(
                c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root, int16_t(area_.x()), int16_t(area_.y()),
                                 uint16_t(area_.width()), uint16_t(area_.height()), ~0u),
                nullptr);
            if (img) {
                const auto* px = reinterpret_cast<const uint32_t*>(xcb_get_image_data(img));
                const int n = xcb_get_image_data_length(img) / 4;
                // The closed clip left the area black.
                int lit = 0, all = 0;
                for (int i = 0; i < n; i += 7, ++all)
                    if (px[i] & 0xE0E0E0) ++lit;
                if (all > 0 && lit * 2 > all) shownAt_ = testenv::SinkRecorder::NowMs();
                free(img);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        xcb_disconnect(c);
    }
    QRect area_;
    std::atomic<bool> stop_{false};
    std::atomic<int64_t> shownAt_{-1};
    std::thread thread_;
};

// The first moment at or after `from` where a 20 ms stretch of the left
// channel carries the tone `hz`; -1 when none.
int64_t toneOnset(const testenv::SinkRecorder& rec, double hz, int64_t from)
{
    constexpr int64_t span = testenv::SinkRecorder::kRate / 50;
    constexpr int64_t step = testenv::SinkRecorder::kRate / 400;
    const int64_t end = rec.frames();
    for (int64_t f = rec.frameAt(from); f + span <= end; f += step)
        if (rec.toneLevel(0, hz, f, f + span) > 0.03) return rec.timeOfFrame(f);
    return -1;
}

// The longest gap between two passes of the GUI thread's event loop while it runs.
class StallWatch {
public:
    StallWatch()
    {
        last_.start();
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            longest_ = std::max<int64_t>(longest_, last_.restart());
        });
        timer_.start(0);
    }
    int64_t longest() const { return std::max<int64_t>(longest_, last_.elapsed()); }

private:
    QTimer timer_;
    QElapsedTimer last_;
    int64_t longest_ = 0;
};

} // namespace

static void BM_DoubleClickToFirstPictureAndSound_MPEG1(benchmark::State& state)
{
    if (qEnvironmentVariableIsEmpty("QUORVELLA_TEST_SINK") || QGuiApplication::platformName() != QLatin1String("xcb")) {
        state.SkipWithError("run under tests/services.sh (no test display or sound server)");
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
    r.List1->AddItems({fixture("clip.mpg")});
    core::RebuildPlayListArray();
    // The window is open from an earlier item.
    r.List1->setListIndex(0);
    r.List1_DblClick();
    CForm_MMPlayer& mm = Form_MMPlayer();
    spin([&] { return mm.isVisible() && mm.MPlayer1->MPPlayState() == players::mpPlaying; });
    // A small stretch in the middle of the picture: watching it costs the
    // display server little.
    const QRect area(mm.MPlayer1->mapToGlobal(mm.MPlayer1->rect().center()) - QPoint(40, 30), QSize(80, 60));

    int64_t frames = 0, sounds = 0, stalls = 0;
    for (auto _ : state) {
        // The last clip closed: silence and a plain picture area.
        mm.MPlayer1->setMPFileName(QString());
        if (!spin([&] { return rec.lastToneLevel(0, 440, 100) < 0.01; })) {
            state.SkipWithError("the last clip is still heard");
            return;
        }
        QThread::msleep(50);
        PictureWatch picture(area);
        StallWatch stall;
        const int64_t t0 = testenv::SinkRecorder::NowMs();
        r.List1->setListIndex(0);
        r.List1_DblClick();
        if (!spin([&] { return picture.shownAt() >= 0 && toneOnset(rec, 440, t0) >= 0; })) {
            state.SkipWithError("no picture or no sound");
            return;
        }
        const int64_t frame = picture.shownAt() - t0;
        const int64_t sound = toneOnset(rec, 440, t0) - t0;
        frames += frame;
        sounds += sound;
        stalls = std::max(stalls, stall.longest());
        state.SetIterationTime(double(std::max(frame, sound)) / 1000.0);
    }
    const double n = double(std::max<int64_t>(1, state.iterations()));
    state.counters["first_picture_ms"] = double(frames) / n;
    state.counters["first_sound_ms"] = double(sounds) / n;
    state.counters["longest_gui_stall_ms"] = double(stalls);
}
BENCHMARK(BM_DoubleClickToFirstPictureAndSound_MPEG1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

int main(int argc, char** argv)
{
    qputenv("QUORVELLA_TEST", "1");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", qEnvironmentVariableIsEmpty("DISPLAY") ? "offscreen" : "xcb");
    qputenv("QUORVELLA_HOME", QFile::encodeName(workDir().path() + "/prog"));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(workDir().path() + "/config"));
    QDir().mkpath(workDir().path() + "/prog");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
