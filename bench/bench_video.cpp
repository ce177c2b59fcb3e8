// A video item opened from the play list: from the double-click on an
// MPEG-1 entry to its first picture on the screen and to its first sound on
// the sound server's monitor, and the longest time the GUI thread went
// without processing events meanwhile (the window already open, its last
// clip closed).
// Needs the test display and sound server:
//   tests/services.sh build/bench/bench_video
#include "bench/benchsupport.h"
#include "bench/benchwindow.h"
#include "tests/support/sinkrecorder.h"

#include "players/form_mmplayer.h"
#include "players/mediaplayercontrol.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <benchmark/benchmark.h>
#include <thread>
#include <xcb/xcb.h>

using benchenv::Spin;

namespace {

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
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        state.SkipWithError("run under tests/services.sh (no test display)");
        return;
    }
    testenv::SinkRecorder rec;
    if (!benchenv::StartRecorder(state, rec)) return;
    CReal& r = benchenv::WindowPlaying({benchenv::Fixture("clip.mpg")});
    // The window is open from an earlier item.
    r.List1->setListIndex(0);
    r.List1_DblClick();
    CForm_MMPlayer& mm = Form_MMPlayer();
    Spin([&] { return mm.isVisible() && mm.MPlayer1->MPPlayState() == players::mpPlaying; });
    // A small stretch in the middle of the picture: watching it costs the
    // display server little.
    const QRect area(mm.MPlayer1->mapToGlobal(mm.MPlayer1->rect().center()) - QPoint(40, 30), QSize(80, 60));

    int64_t frames = 0, sounds = 0, stalls = 0;
    for (auto _ : state) {
        // The last clip closed: silence and a plain picture area.
        mm.MPlayer1->setMPFileName(QString());
        if (!Spin([&] { return rec.lastToneLevel(0, 440, 100) < 0.01; })) {
            state.SkipWithError("the last clip is still heard");
            return;
        }
        QThread::msleep(50);
        PictureWatch picture(area);
        StallWatch stall;
        const int64_t t0 = testenv::SinkRecorder::NowMs();
        r.List1->setListIndex(0);
        r.List1_DblClick();
        if (!Spin([&] { return picture.shownAt() >= 0 && benchenv::ToneOnset(rec, 440, t0) >= 0; })) {
            state.SkipWithError("no picture or no sound");
            return;
        }
        const int64_t frame = picture.shownAt() - t0;
        const int64_t sound = benchenv::ToneOnset(rec, 440, t0) - t0;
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
    return benchenv::Run(argc, argv, {.screen = benchenv::Screen::DisplayWhenThere});
}
