// The playback engine alone, as the smallest program could use it: plays the
// file named on its command line to its end, with no window. The start-up
// benchmark measures it beside the player, as the floor the engine sets.
#include <mpv/client.h>

int main(int argc, char** argv)
{
    if (argc < 2) return 2;
    mpv_handle* h = mpv_create();
    if (!h) return 1;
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
    if (mpv_initialize(h) < 0) return 1;
    const char* cmd[] = {"loadfile", argv[1], nullptr};
    if (mpv_command(h, cmd) < 0) return 1;
    for (;;) {
        const mpv_event* e = mpv_wait_event(h, 10);
        if (e->event_id == MPV_EVENT_SHUTDOWN || e->event_id == MPV_EVENT_END_FILE) break;
    }
    mpv_terminate_destroy(h);
    return 0;
}
