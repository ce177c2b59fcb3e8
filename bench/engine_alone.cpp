// The playback engine alone, as the smallest program could use it: plays the
// file named on its command line to its end, with no window. The start-up
// benchmark measures it beside the player, as the floor the engine sets.
//
// Under QUORVELLA_START_TRACE=1 it prints the moments of its start as the
// player's start trace does ("trace <µs on the steady clock> <thread>
// <what>"), and QUORVELLA_START_TRACE_MPVLOG=FILE gets libmpv's own log in FILE.<pid>.
#include <mpv/client.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

void trace(const char* what, const char* detail = "")
{
    static const bool on = std::getenv("QUORVELLA_START_TRACE") != nullptr;
    if (!on) return;
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    std::fprintf(stderr, "trace %lld %ld %s %s\n", (long long)ts.tv_sec * 1000000 + ts.tv_nsec / 1000,
                 (long)syscall(SYS_gettid), what, detail);
}

} // namespace

int main(int argc, char** argv)
{
    trace("main");
    if (argc < 2) return 2;
    mpv_handle* h = mpv_create();
    if (!h) return 1;
    trace("mpv_create", "done");
    // What the player turns off too: no configuration files, scripts or
    // on-screen extras to load before the file opens.
    mpv_set_option_string(h, "config", "no");
    mpv_set_option_string(h, "load-scripts", "no");
    mpv_set_option_string(h, "ytdl", "no");
    mpv_set_option_string(h, "osc", "no");
    mpv_set_option_string(h, "load-stats-overlay", "no");
    mpv_set_option_string(h, "load-osd-console", "no");
    mpv_set_option_string(h, "load-auto-profiles", "no");
    mpv_set_option_string(h, "vo", "null");
    mpv_set_option_string(h, "vid", "no");
    mpv_set_option_string(h, "ao", "pulse,alsa,");
    if (const char* log = std::getenv("QUORVELLA_START_TRACE_MPVLOG")) {
        char file[4096];
        std::snprintf(file, sizeof file, "%s.%d", log, int(getpid()));
        mpv_set_option_string(h, "log-file", file);
    }
    if (mpv_initialize(h) < 0) return 1;
    trace("mpv_initialize", "done");
    const char* cmd[] = {"loadfile", argv[1], nullptr};
    if (mpv_command(h, cmd) < 0) return 1;
    trace("mpv_command_ret", "loadfile done");
    for (;;) {
        const mpv_event* e = mpv_wait_event(h, 10);
        char id[16];
        std::snprintf(id, sizeof id, "%d", int(e->event_id));
        if (e->event_id != MPV_EVENT_NONE) trace("mpv_event", id);
        if (e->event_id == MPV_EVENT_SHUTDOWN || e->event_id == MPV_EVENT_END_FILE) break;
    }
    mpv_terminate_destroy(h);
    return 0;
}
