// libmpv and FluidSynth, loaded on first use instead of linked: the two pull
// in some two hundred shared libraries (codecs, filters, speech, SVG, SDL,
// PipeWire ...), which a program that has not played anything yet need not
// carry. Their headers give the types and constants only; every call goes
// through the function tables below, filled once per process by dlopen and
// dlsym. A library or function that is missing leaves its table empty and
// says why; the library stays loaded for the rest of the process.
//
// Under QUORVELLA_TEST=1, QUORVELLA_TEST_MPV_LIBRARY and
// QUORVELLA_TEST_FLUIDSYNTH_LIBRARY name other files to load instead.
#pragma once

#include <QString>
#include <fluidsynth.h>
#include <mpv/client.h>
#include <mpv/render.h>
#include <mpv/stream_cb.h>

#define QUORVELLA_MPV_FUNCTIONS(X) \
    X(mpv_command_async)           \
    X(mpv_command_ret)             \
    X(mpv_create)                  \
    X(mpv_destroy)                 \
    X(mpv_error_string)            \
    X(mpv_free)                    \
    X(mpv_free_node_contents)      \
    X(mpv_get_property)            \
    X(mpv_get_property_async)      \
    X(mpv_get_property_string)     \
    X(mpv_hook_add)                \
    X(mpv_hook_continue)           \
    X(mpv_initialize)              \
    X(mpv_observe_property)        \
    X(mpv_render_context_create)   \
    X(mpv_render_context_free)     \
    X(mpv_render_context_render)   \
    X(mpv_render_context_set_update_callback) \
    X(mpv_render_context_update)   \
    X(mpv_set_option_string)       \
    X(mpv_set_property)            \
    X(mpv_set_property_async)      \
    X(mpv_set_property_string)     \
    X(mpv_set_wakeup_callback)     \
    X(mpv_stream_cb_add_ro)        \
    X(mpv_terminate_destroy)       \
    X(mpv_wait_event)

#define QUORVELLA_FLUIDSYNTH_FUNCTIONS(X) \
    X(delete_fluid_player)                \
    X(delete_fluid_settings)              \
    X(delete_fluid_synth)                 \
    X(fluid_player_add_mem)               \
    X(fluid_player_get_status)            \
    X(fluid_player_play)                  \
    X(fluid_player_seek)                  \
    X(fluid_player_stop)                  \
    X(fluid_set_log_function)             \
    X(fluid_settings_setint)              \
    X(fluid_settings_setnum)              \
    X(fluid_settings_setstr)              \
    X(fluid_synth_all_sounds_off)         \
    X(fluid_synth_sfload)                 \
    X(fluid_synth_system_reset)           \
    X(fluid_synth_write_s16)              \
    X(new_fluid_player)                   \
    X(new_fluid_settings)                 \
    X(new_fluid_synth)

namespace players {

#define QUORVELLA_API_SLOT(f) decltype(&::f) f = nullptr;
struct MpvApi {
    QUORVELLA_MPV_FUNCTIONS(QUORVELLA_API_SLOT)
};
struct FluidSynthApi {
    QUORVELLA_FLUIDSYNTH_FUNCTIONS(QUORVELLA_API_SLOT)
};
#undef QUORVELLA_API_SLOT

// The library's functions, loading it on the first call (from any thread);
// nullptr when it cannot be loaded, with the reason in *error.
const MpvApi* LoadMpv(QString* error = nullptr);
const FluidSynthApi* LoadFluidSynth(QString* error = nullptr);

} // namespace players
