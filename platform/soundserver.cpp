/*
 * Keeps the process's one link to the sound server through libpulse's threaded main loop: the loop
 * thread connects, retries a second after each loss, subscribes to sink, source, stream and server
 * events, and mirrors them into maps that GUI-thread getters read under a mutex. Device and stream
 * changes are applied locally and sent at once, and a count of unconfirmed sets per object stops
 * stale replies from undoing them. The wave level, mute and left/right balance are held here and
 * pushed to every playback stream of this process. Meter records peaks of a source, and Playback
 * drives a float stream fed by a caller's fill function and reports which frame is read and heard.
 * Where both locks are taken, the loop's lock comes before the mutex m.
 */
#include "platform/soundserver.h"

#include "platform/sharedlibrary.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

// libpulse, loaded when the program first speaks to the sound server.
#define QUORVELLA_PULSE_FUNCTIONS(X) \
    X(pa_channel_map_init_auto) \
    X(pa_context_connect) \
    X(pa_context_disconnect) \
    X(pa_context_get_server_info) \
    X(pa_context_get_sink_info_by_index) \
    X(pa_context_get_sink_info_list) \
    X(pa_context_get_sink_input_info) \
    X(pa_context_get_sink_input_info_list) \
    X(pa_context_get_source_info_by_index) \
    X(pa_context_get_source_info_list) \
    X(pa_context_get_state) \
    X(pa_context_new) \
    X(pa_context_set_sink_input_mute) \
    X(pa_context_set_sink_input_volume) \
    X(pa_context_set_sink_mute_by_index) \
    X(pa_context_set_sink_volume_by_index) \
    X(pa_context_set_source_mute_by_index) \
    X(pa_context_set_source_volume_by_index) \
    X(pa_context_set_state_callback) \
    X(pa_context_set_subscribe_callback) \
    X(pa_context_subscribe) \
    X(pa_context_unref) \
    X(pa_cvolume_equal) \
    X(pa_cvolume_max) \
    X(pa_cvolume_scale) \
    X(pa_cvolume_valid) \
    X(pa_gettimeofday) \
    X(pa_operation_cancel) \
    X(pa_operation_unref) \
    X(pa_proplist_gets) \
    X(pa_stream_begin_write) \
    X(pa_stream_cancel_write) \
    X(pa_stream_connect_playback) \
    X(pa_stream_connect_record) \
    X(pa_stream_cork) \
    X(pa_stream_disconnect) \
    X(pa_stream_drop) \
    X(pa_stream_flush) \
    X(pa_stream_get_state) \
    X(pa_stream_get_buffer_attr) \
    X(pa_stream_get_timing_info) \
    X(pa_stream_is_corked) \
    X(pa_stream_new) \
    X(pa_stream_peek) \
    X(pa_stream_readable_size) \
    X(pa_stream_set_read_callback) \
    X(pa_stream_set_state_callback) \
    X(pa_stream_set_write_callback) \
    X(pa_stream_trigger) \
    X(pa_stream_unref) \
    X(pa_stream_update_timing_info) \
    X(pa_stream_writable_size) \
    X(pa_stream_write) \
    X(pa_threaded_mainloop_free) \
    X(pa_threaded_mainloop_get_api) \
    X(pa_threaded_mainloop_lock) \
    X(pa_threaded_mainloop_new) \
    X(pa_threaded_mainloop_set_name) \
    X(pa_threaded_mainloop_start) \
    X(pa_threaded_mainloop_stop) \
    X(pa_threaded_mainloop_unlock) \
    X(pa_timeval_add) \
    X(pa_timeval_cmp) \
    X(pa_timeval_diff) \
    X(pa_usec_to_bytes)

// One typed pointer per libpulse function in the list above, each filled by name when the library
// is loaded.
struct PulseApi {
    QUORVELLA_PULSE_FUNCTIONS(QUORVELLA_LIBRARY_SLOT)
};

// The library's functions; null when it cannot be loaded (there is then no
// sound server for this process).
const PulseApi* PulseLibrary()
{
    // The function-local static is initialised once on the first call; a failed load stays null
    // for the rest of the process and is not tried again.
    static const PulseApi* const api = LoadLibraryTable<PulseApi>(
        "libpulse.so.0", [](PulseApi& t, auto resolve) { return QUORVELLA_PULSE_FUNCTIONS(QUORVELLA_LIBRARY_RESOLVE) true; });
    return api;
}

// Only where a sound server object exists, which needs the library.
const PulseApi& Pulse() { return *PulseLibrary(); }

} // namespace

// Maps a 0..65535 level linearly onto 0..kSoundVolumeNorm, rounding to nearest, with levels above
// 65535 clamped. Example: 0 gives 0 and 65535 gives exactly kSoundVolumeNorm; the 64-bit product
// keeps the multiplication from overflowing.
uint32_t LevelToSoundVolume(uint32_t level)
{
    level = std::min<uint32_t>(level, 65535);
    return static_cast<uint32_t>((uint64_t(level) * kSoundVolumeNorm + 65535 / 2) / 65535);
}

// The inverse mapping: a volume above kSoundVolumeNorm, which the server allows, would give a
// level beyond 65535 and is clamped to 65535. Example: twice kSoundVolumeNorm gives 65535, as
// kSoundVolumeNorm itself does.
uint32_t SoundVolumeToLevel(uint32_t volume)
{
    const uint64_t l = (uint64_t(volume) * 65535 + kSoundVolumeNorm / 2) / kSoundVolumeNorm;
    return static_cast<uint32_t>(std::min<uint64_t>(l, 65535));
}

namespace {

// Delay after a lost or refused connection before the next attempt.
constexpr int kRetryMs = 1000;
// How long the constructor blocks for the first attempt to end, so getters called right after it
// already see a snapshot.
constexpr int kFirstConnectWaitMs = 1000;

// A sink or source as last reported; index is the server's, and volume keeps every channel so a
// new level can be scaled without losing the ratios between them.
struct Device {
    SoundDevice info;
    uint32_t index = PA_INVALID_INDEX;
    pa_cvolume volume{};
    std::string monitorSource;  // sinks: the source that records them
    int pendingSets = 0;        // changes sent and not yet confirmed
};

// One playback stream of this process (a sink input), with its channel map so the balance can be
// placed on each channel.
struct Stream {
    pa_cvolume volume{};
    pa_channel_map map{};
    bool mute = false;
    int pendingSets = 0;
};

// How a channel takes the balance: a left or right position takes that side's factor, mono the
// louder side, any other position the quieter one (expectedWave).
enum class Side { Left, Right, Centre, Mono };

Side SideOf(pa_channel_position_t p)
{
    switch (p) {
    case PA_CHANNEL_POSITION_FRONT_LEFT:
    case PA_CHANNEL_POSITION_REAR_LEFT:
    case PA_CHANNEL_POSITION_FRONT_LEFT_OF_CENTER:
    case PA_CHANNEL_POSITION_SIDE_LEFT:
    case PA_CHANNEL_POSITION_TOP_FRONT_LEFT:
    case PA_CHANNEL_POSITION_TOP_REAR_LEFT:
        return Side::Left;
    case PA_CHANNEL_POSITION_FRONT_RIGHT:
    case PA_CHANNEL_POSITION_REAR_RIGHT:
    case PA_CHANNEL_POSITION_FRONT_RIGHT_OF_CENTER:
    case PA_CHANNEL_POSITION_SIDE_RIGHT:
    case PA_CHANNEL_POSITION_TOP_FRONT_RIGHT:
    case PA_CHANNEL_POSITION_TOP_REAR_RIGHT:
        return Side::Right;
    case PA_CHANNEL_POSITION_MONO:
        return Side::Mono;
    default:
        return Side::Centre;
    }
}

// Which object a confirmed change belongs to: kind in the top byte.
enum Kind : uint64_t { kSink = 1, kSource = 2, kWave = 3, kNone = 4 };
// Packs the kind above bit 32 and the server index into the low 32 bits of the callback's user
// pointer, so a confirmation needs no allocation. Example: Tag(kWave, 7) holds 3 << 32 | 7; KindOf
// gives kWave and IndexOf gives 7.
void* Tag(Kind k, uint32_t index) { return reinterpret_cast<void*>(uintptr_t((uint64_t(k) << 32) | index)); }
Kind KindOf(void* tag) { return Kind(uint64_t(reinterpret_cast<uintptr_t>(tag)) >> 32); }
uint32_t IndexOf(void* tag) { return uint32_t(reinterpret_cast<uintptr_t>(tag) & 0xFFFFFFFFu); }

// Product of two volumes where kSoundVolumeNorm counts as one, rounded to nearest: b equal to
// kSoundVolumeNorm returns a unchanged, and b at half of it halves a.
uint32_t MultiplyVolume(uint32_t a, uint32_t b)
{
    return static_cast<uint32_t>((uint64_t(a) * b + kSoundVolumeNorm / 2) / kSoundVolumeNorm);
}

} // namespace

// Shared between a Meter and the Impl's meters set so that lost() can let go of the stream while
// the Meter lives on; peak is atomic because the loop thread writes it and Peak() reads it without
// any lock.
struct SoundServer::Meter::State {
    std::string source;
    pa_stream* stream = nullptr;
    std::atomic<uint32_t> peak{0};
};

// Everything the libpulse thread touches; its address is published in self because every callback
// here is passed a null user pointer and finds the link through self.
struct SoundServer::Impl {
    pa_threaded_mainloop* loop = nullptr;
    pa_mainloop_api* api = nullptr;
    pa_context* ctx = nullptr;
    // The pending timer for the next connection attempt; scheduleRetry keeps at most one.
    pa_time_event* retry = nullptr;
    // Compared with each stream's process-id property, so only this process's streams are tracked.
    const std::string pid = std::to_string(getpid());

    // Everything below is read by the GUI thread and written by the libpulse
    // thread, under m.
    mutable std::mutex m;
    mutable std::condition_variable cv;
    bool ready = false;         // connected and the first snapshot is complete
    bool attemptDone = false;   // the first connection attempt has ended
    // Replies still due from the four queries sent by onReady; its step from one to zero marks the
    // link ready.
    int initialQueries = 0;
    // Changes sent and not yet confirmed, over all objects; WaitIdle waits for zero.
    int pendingOps = 0;
    std::string defaultSink, defaultSource;
    std::map<uint32_t, Device> sinks, sources;
    std::map<uint32_t, Stream> waves;
    // The held wave level, applied to every stream of ours before the balance scales each channel.
    uint32_t waveVolume = kSoundVolumeNorm;
    bool waveMute = false;
    bool waveTaken = false;  // the held level was taken from the streams found at a connection
    // Per-side balance factors; kSoundVolumeNorm on both sides leaves the wave level unchanged.
    uint32_t balanceLeft = kSoundVolumeNorm;
    uint32_t balanceRight = kSoundVolumeNorm;
    std::set<std::shared_ptr<Meter::State>> meters;  // under the loop's lock

    static inline Impl* self = nullptr;  // the process's one link, for libpulse's callbacks

    void connect();
    void scheduleRetry();
    void lost();
    void onReady();
    void finishInitialQuery();
    void subscribed(pa_subscription_event_type_t t, uint32_t index);

    void sinkInfo(const pa_sink_info* i);
    void sourceInfo(const pa_source_info* i);
    void sinkInputInfo(const pa_sink_input_info* i);
    void serverInfo(const pa_server_info* i);

    // ---- under m
    pa_cvolume expectedWave(const Stream& s) const;
    // The held level and mute from a stream of ours.
    void takeWaveFrom(const Stream& s);
    // Sends the held wave state to stream `index` where it differs.
    void applyWave(uint32_t index, Stream& s);
    void applyWaveToAll();

    // Counts a change whose operation libpulse returned, or takes back the object's pending count
    // when there was none, since no confirmation will come for it.
    void sent(Kind k, uint32_t index, pa_operation* op);
    static void doneCb(pa_context*, int, void* tag);
    void done(void* tag);

    const Device* deviceNamed(const std::map<uint32_t, Device>& list, const std::string& name) const;
    Device* deviceNamed(std::map<uint32_t, Device>& list, const std::string& name);
};

// ---------------------------------------------------------------- connection

void SoundServer::Impl::connect()
{
    // A fresh context for each attempt; the state callback ignores a context that is no longer the
    // current one, so late notices from an older one change nothing.
    ctx = Pulse().pa_context_new(api, "Quorvella");
    Pulse().pa_context_set_state_callback(
        ctx,
        [](pa_context* c, void*) {
            Impl* d = Impl::self;
            if (!d || c != d->ctx) return;
            const pa_context_state_t st = Pulse().pa_context_get_state(c);
            // Ready starts the snapshot; a failed or terminated state tears down and schedules a
            // retry; the states on the way to ready are ignored.
            if (st == PA_CONTEXT_READY) d->onReady();
            else if (!PA_CONTEXT_IS_GOOD(st)) d->lost();
        },
        nullptr);
    Pulse().pa_context_set_subscribe_callback(
        ctx,
        [](pa_context*, pa_subscription_event_type_t t, uint32_t index, void*) {
            if (Impl* d = Impl::self) d->subscribed(t, index);
        },
        nullptr);
    // NOAUTOSPAWN starts no server for us; a connect refused at once goes the same way as a later
    // loss, to the retry timer.
    if (Pulse().pa_context_connect(ctx, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) lost();
}

// Callbacks are detached before the context is released, so the dying context cannot call back
// into lost() while it is torn down.
void SoundServer::Impl::lost()
{
    if (ctx) {
        Pulse().pa_context_set_state_callback(ctx, nullptr, nullptr);
        Pulse().pa_context_set_subscribe_callback(ctx, nullptr, nullptr);
        Pulse().pa_context_disconnect(ctx);
        Pulse().pa_context_unref(ctx);
        ctx = nullptr;
    }
    // Meter streams belong to the old context and go with it; each Meter keeps its State, and
    // Start can open a new stream once connected again. The peak is zeroed so no stale reading
    // shows.
    for (const auto& meter : meters) {
        if (!meter->stream) continue;
        Pulse().pa_stream_set_read_callback(meter->stream, nullptr, nullptr);
        Pulse().pa_stream_unref(meter->stream);
        meter->stream = nullptr;
        meter->peak = 0;
    }
    {
        std::lock_guard<std::mutex> lock(m);
        ready = false;
        // Set even on failure so a constructor still waiting for the first attempt returns at
        // once.
        attemptDone = true;
        initialQueries = 0;
        // No confirmation can come from the old context, so WaitIdle must not wait for one.
        pendingOps = 0;
        defaultSink.clear();
        defaultSource.clear();
        sinks.clear();
        sources.clear();
        waves.clear();
        // The next connection takes the level and mute again from the first stream of ours it
        // finds.
        waveTaken = false;
    }
    cv.notify_all();
    scheduleRetry();
}

void SoundServer::Impl::scheduleRetry()
{
    // At most one timer: a second loss before it fires adds none.
    if (retry) return;
    timeval when{};
    Pulse().pa_gettimeofday(&when);
    Pulse().pa_timeval_add(&when, pa_usec_t(kRetryMs) * PA_USEC_PER_MSEC);
    retry = api->time_new(
        api, &when,
        [](pa_mainloop_api* a, pa_time_event* e, const timeval*, void*) {
            // The timer is freed in its own callback, and retry cleared before connect(), because
            // connect() may call lost() and schedule again.
            a->time_free(e);
            Impl* d = Impl::self;
            if (!d) return;
            d->retry = nullptr;
            d->connect();
        },
        nullptr);
}

// Four queries go out at once; three lists end with an end marker and server info with its single
// reply, and each of these four steps the count down in finishInitialQuery. The subscription is
// made first, so a change during the listing is reported as an event too.
void SoundServer::Impl::onReady()
{
    {
        std::lock_guard<std::mutex> lock(m);
        initialQueries = 4;
    }
    const auto mask = pa_subscription_mask_t(PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SOURCE |
                                             PA_SUBSCRIPTION_MASK_SINK_INPUT | PA_SUBSCRIPTION_MASK_SERVER);
    // The subscription's reply is not waited for; only the operation reference is released.
    if (pa_operation* op = Pulse().pa_context_subscribe(ctx, mask, nullptr, nullptr)) Pulse().pa_operation_unref(op);
    // Releasing an operation reference does not cancel it: each callback below still runs when its
    // reply comes.
    auto unref = [](pa_operation* op) {
        if (op) Pulse().pa_operation_unref(op);
    };
    unref(Pulse().pa_context_get_server_info(
        ctx,
        [](pa_context*, const pa_server_info* i, void*) {
            if (Impl* d = Impl::self) {
                d->serverInfo(i);
                d->finishInitialQuery();
            }
        },
        nullptr));
    unref(Pulse().pa_context_get_sink_info_list(
        ctx,
        [](pa_context*, const pa_sink_info* i, int eol, void*) {
            Impl* d = Impl::self;
            if (!d) return;
            if (eol) d->finishInitialQuery();
            else d->sinkInfo(i);
        },
        nullptr));
    unref(Pulse().pa_context_get_source_info_list(
        ctx,
        [](pa_context*, const pa_source_info* i, int eol, void*) {
            Impl* d = Impl::self;
            if (!d) return;
            if (eol) d->finishInitialQuery();
            else d->sourceInfo(i);
        },
        nullptr));
    unref(Pulse().pa_context_get_sink_input_info_list(
        ctx,
        [](pa_context*, const pa_sink_input_info* i, int eol, void*) {
            Impl* d = Impl::self;
            if (!d) return;
            if (eol) d->finishInitialQuery();
            else d->sinkInputInfo(i);
        },
        nullptr));
}

// Only the step from one to zero marks the link ready; a call when the count is already zero
// changes nothing.
void SoundServer::Impl::finishInitialQuery()
{
    bool complete = false;
    {
        std::lock_guard<std::mutex> lock(m);
        if (initialQueries > 0 && --initialQueries == 0) {
            ready = true;
            attemptDone = true;
            complete = true;
            // No stream of ours was there to take the level from: the held one stands.
            waveTaken = true;
        }
    }
    // Notified after the lock is released, so woken waiters do not block at once on m.
    if (complete) cv.notify_all();
}

// A removal is applied straight away; a new or changed object is queried by index and goes through
// the same handlers as the snapshot, and a server event refreshes the default names.
void SoundServer::Impl::subscribed(pa_subscription_event_type_t t, uint32_t index)
{
    const unsigned facility = t & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
    const bool removed = (t & PA_SUBSCRIPTION_EVENT_TYPE_MASK) == PA_SUBSCRIPTION_EVENT_REMOVE;
    pa_operation* op = nullptr;
    switch (facility) {
    case PA_SUBSCRIPTION_EVENT_SINK:
        if (removed) {
            std::lock_guard<std::mutex> lock(m);
            sinks.erase(index);
        } else {
            op = Pulse().pa_context_get_sink_info_by_index(
                ctx, index,
                [](pa_context*, const pa_sink_info* i, int eol, void*) {
                    if (Impl* d = Impl::self; d && !eol) d->sinkInfo(i);
                },
                nullptr);
        }
        break;
    case PA_SUBSCRIPTION_EVENT_SOURCE:
        if (removed) {
            std::lock_guard<std::mutex> lock(m);
            sources.erase(index);
        } else {
            op = Pulse().pa_context_get_source_info_by_index(
                ctx, index,
                [](pa_context*, const pa_source_info* i, int eol, void*) {
                    if (Impl* d = Impl::self; d && !eol) d->sourceInfo(i);
                },
                nullptr);
        }
        break;
    case PA_SUBSCRIPTION_EVENT_SINK_INPUT:
        if (removed) {
            std::lock_guard<std::mutex> lock(m);
            waves.erase(index);
        } else {
            op = Pulse().pa_context_get_sink_input_info(
                ctx, index,
                [](pa_context*, const pa_sink_input_info* i, int eol, void*) {
                    if (Impl* d = Impl::self; d && !eol) d->sinkInputInfo(i);
                },
                nullptr);
        }
        break;
    case PA_SUBSCRIPTION_EVENT_SERVER:
        op = Pulse().pa_context_get_server_info(
            ctx,
            [](pa_context*, const pa_server_info* i, void*) {
                if (Impl* d = Impl::self) d->serverInfo(i);
            },
            nullptr);
        break;
    default:
        break;
    }
    if (op) Pulse().pa_operation_unref(op);
}

// ---------------------------------------------------------------- what the server reports

void SoundServer::Impl::serverInfo(const pa_server_info* i)
{
    // Null when the query failed; the defaults stay as they were. An empty name means no default,
    // and DefaultSink then returns an empty device.
    if (!i) return;
    std::lock_guard<std::mutex> lock(m);
    defaultSink = i->default_sink_name ? i->default_sink_name : "";
    defaultSource = i->default_source_name ? i->default_source_name : "";
}

void SoundServer::Impl::sinkInfo(const pa_sink_info* i)
{
    if (!i) return;
    std::lock_guard<std::mutex> lock(m);
    // operator[] creates the entry on the first report, so a newly added sink appears through the
    // same path.
    Device& dev = sinks[i->index];
    // A reply that left the server before our own change would undo it in
    // the snapshot; the notice that follows the change brings the truth.
    if (dev.pendingSets > 0) return;
    dev.index = i->index;
    dev.volume = i->volume;
    // Kept so DefaultSinkMonitor can name the source that records the default sink's output.
    dev.monitorSource = i->monitor_source_name ? i->monitor_source_name : "";
    dev.info.found = true;
    dev.info.name = QString::fromUtf8(i->name);
    dev.info.description = QString::fromUtf8(i->description ? i->description : "");
    // The single level shown is the loudest channel; the per-channel volume is kept above for
    // scaling.
    dev.info.volume = Pulse().pa_cvolume_max(&i->volume);
    dev.info.mute = i->mute != 0;
}

void SoundServer::Impl::sourceInfo(const pa_source_info* i)
{
    if (!i) return;
    std::lock_guard<std::mutex> lock(m);
    Device& dev = sources[i->index];
    if (dev.pendingSets > 0) return;
    dev.index = i->index;
    dev.volume = i->volume;
    dev.info.found = true;
    dev.info.name = QString::fromUtf8(i->name);
    dev.info.description = QString::fromUtf8(i->description ? i->description : "");
    dev.info.volume = Pulse().pa_cvolume_max(&i->volume);
    dev.info.mute = i->mute != 0;
    // A source with monitor_of_sink set records a sink's output, not an input.
    dev.info.monitor = i->monitor_of_sink != PA_INVALID_INDEX;
    // True only when the source's active port is of line type; FirstLineSource picks the first
    // such source.
    dev.info.linePort = i->active_port && i->active_port->type == PA_DEVICE_PORT_TYPE_LINE;
}

void SoundServer::Impl::sinkInputInfo(const pa_sink_input_info* i)
{
    if (!i) return;
    // The property is text, compared with this process's id as text. Example: pid 4321 matches
    // only "4321"; a stream without the property is ignored.
    const char* owner = Pulse().pa_proplist_gets(i->proplist, PA_PROP_APPLICATION_PROCESS_ID);
    if (!owner || pid != owner) return;
    std::lock_guard<std::mutex> lock(m);
    const bool fresh = waves.find(i->index) == waves.end();
    Stream& s = waves[i->index];
    // A known stream with our own change still unconfirmed keeps the values we sent; a reply from
    // before that change would undo them.
    if (!fresh && s.pendingSets > 0) return;
    s.volume = i->volume;
    s.map = i->channel_map;
    s.mute = i->mute != 0;
    if (!waveTaken) {
        // The first stream found at a connection gives the level and mute it
        // already has (the desktop may have restored them for us).
        takeWaveFrom(s);
        waveTaken = true;
        applyWaveToAll();
        return;
    }
    // A new stream of ours, once the level is held, gets the held level, balance and mute.
    if (fresh) {
        applyWave(i->index, s);
        return;
    }
    // Changed from outside (another mixer): that is the wave level and mute now.
    const pa_cvolume expected = expectedWave(s);
    // The stream shows exactly what we hold: nothing changed from outside.
    if (Pulse().pa_cvolume_equal(&expected, &s.volume) && s.mute == waveMute) return;
    // When only the mute differs, the outside mute becomes the held one; when the volume differs,
    // level and mute are both taken from the stream. Either way every stream of ours is then
    // brought in line.
    if (Pulse().pa_cvolume_equal(&expected, &s.volume)) waveMute = s.mute;
    else takeWaveFrom(s);
    applyWaveToAll();
}

// Undoes the balance to find the level. Example: balance left kSoundVolumeNorm, right half of it,
// loudest channel 0.8 of kSoundVolumeNorm gives a level of 0.8; with both sides at half, the same
// channel would give 1.6, clamped to kSoundVolumeNorm. With both sides at zero the level stays and
// only the mute is taken.
void SoundServer::Impl::takeWaveFrom(const Stream& s)
{
    // The loudest channel carries the wave level times the louder side.
    const uint32_t side = std::max(balanceLeft, balanceRight);
    if (side > 0)
        waveVolume = uint32_t(
            std::min<uint64_t>(uint64_t(Pulse().pa_cvolume_max(&s.volume)) * kSoundVolumeNorm / side, kSoundVolumeNorm));
    waveMute = s.mute;
}

// ---------------------------------------------------------------- the wave line

pa_cvolume SoundServer::Impl::expectedWave(const Stream& s) const
{
    // Each channel gets the wave level times its side's factor; channels beyond the map take the
    // quieter side. Example: level half, left full, right half, stereo map: left channel half,
    // right channel a quarter of kSoundVolumeNorm.
    pa_cvolume v{};
    v.channels = s.volume.channels;
    for (unsigned c = 0; c < v.channels; ++c) {
        uint32_t side = std::min(balanceLeft, balanceRight);
        if (c < s.map.channels) {
            switch (SideOf(s.map.map[c])) {
            case Side::Left: side = balanceLeft; break;
            case Side::Right: side = balanceRight; break;
            case Side::Mono: side = std::max(balanceLeft, balanceRight); break;
            case Side::Centre: break;
            }
        }
        v.values[c] = MultiplyVolume(waveVolume, side);
    }
    return v;
}

void SoundServer::Impl::applyWave(uint32_t index, Stream& s)
{
    // Between connections nothing can be sent; the stream is brought in line when it is reported
    // again.
    if (!ctx) return;
    const pa_cvolume want = expectedWave(s);
    // A volume libpulse would reject, such as one with no channels, is not sent.
    if (!Pulse().pa_cvolume_valid(&want)) return;
    if (!Pulse().pa_cvolume_equal(&want, &s.volume)) {
        // The local copy changes at once and the pending count rises, so a stale reply cannot undo
        // it and the echo of our own change is not read as an outside one.
        s.volume = want;
        ++s.pendingSets;
        sent(kWave, index, Pulse().pa_context_set_sink_input_volume(ctx, index, &want, &Impl::doneCb, Tag(kWave, index)));
    }
    if (s.mute != waveMute) {
        s.mute = waveMute;
        ++s.pendingSets;
        // Mute is a separate call, counted and confirmed on its own.
        sent(kWave, index, Pulse().pa_context_set_sink_input_mute(ctx, index, waveMute, &Impl::doneCb, Tag(kWave, index)));
    }
}

void SoundServer::Impl::applyWaveToAll()
{
    for (auto& [index, s] : waves) applyWave(index, s);
}

// ---------------------------------------------------------------- changes sent

void SoundServer::Impl::sent(Kind k, uint32_t index, pa_operation* op)
{
    // The reference is released, but the change stays counted in pendingOps until done() settles
    // it.
    if (op) {
        ++pendingOps;
        Pulse().pa_operation_unref(op);
        return;
    }
    // Not sent (the connection is going): nothing will confirm it.
    if (k == kSink && sinks.count(index)) sinks[index].pendingSets--;
    if (k == kSource && sources.count(index)) sources[index].pendingSets--;
    if (k == kWave && waves.count(index)) waves[index].pendingSets--;
}

// The success flag is not looked at: a refused change settles the counts just as an accepted one
// does.
void SoundServer::Impl::doneCb(pa_context*, int, void* tag)
{
    if (Impl* d = Impl::self) d->done(tag);
}

void SoundServer::Impl::done(void* tag)
{
    {
        std::lock_guard<std::mutex> lock(m);
        const uint32_t index = IndexOf(tag);
        // An object removed meanwhile, or one whose count is already zero, is left alone, so a
        // late confirmation never drives a count below zero.
        auto settle = [index](auto& list) {
            auto it = list.find(index);
            if (it != list.end() && it->second.pendingSets > 0) it->second.pendingSets--;
        };
        switch (KindOf(tag)) {
        case kSink: settle(sinks); break;
        case kSource: settle(sources); break;
        case kWave: settle(waves); break;
        default: break;
        }
        if (pendingOps > 0) --pendingOps;
    }
    cv.notify_all();
}

const Device* SoundServer::Impl::deviceNamed(const std::map<uint32_t, Device>& list, const std::string& name) const
{
    // An empty name (no default known) finds no device.
    if (name.empty()) return nullptr;
    const QString wanted = QString::fromStdString(name);
    // The maps are keyed by index, so a name means a linear search; only entries filled by a
    // report count.
    for (const auto& [index, dev] : list)
        if (dev.info.found && dev.info.name == wanted) return &dev;
    return nullptr;
}

Device* SoundServer::Impl::deviceNamed(std::map<uint32_t, Device>& list, const std::string& name)
{
    // The non-const overload reuses the const search and hands back the same entry as writable.
    return const_cast<Device*>(std::as_const(*this).deviceNamed(std::as_const(list), name));
}

// ---------------------------------------------------------------- the link

SoundServer& SoundServer::Instance()
{
    // Built on first use and torn down at process exit; every Meter and Playback reaches it
    // through Impl::self.
    static SoundServer server;
    return server;
}

SoundServer::SoundServer() : d_(std::make_unique<Impl>())
{
    // Without the client library the program runs without a sound server.
    if (!PulseLibrary()) return;
    // Published before the loop starts so the first callbacks can find the Impl.
    Impl::self = d_.get();
    d_->loop = Pulse().pa_threaded_mainloop_new();
    d_->api = Pulse().pa_threaded_mainloop_get_api(d_->loop);
    Pulse().pa_threaded_mainloop_set_name(d_->loop, "sound-server");
    // The loop is locked before it starts, so connect() finishes setting the context up before the
    // loop thread can dispatch anything for it.
    Pulse().pa_threaded_mainloop_lock(d_->loop);
    Pulse().pa_threaded_mainloop_start(d_->loop);
    d_->connect();
    Pulse().pa_threaded_mainloop_unlock(d_->loop);
    // Waits at most kFirstConnectWaitMs for the snapshot or a failed first attempt; on timeout the
    // snapshot arrives later and IsConnected reports false until then.
    std::unique_lock<std::mutex> lock(d_->m);
    d_->cv.wait_for(lock, std::chrono::milliseconds(kFirstConnectWaitMs), [this] { return d_->attemptDone; });
}

SoundServer::~SoundServer()
{
    // Without the library no loop was ever made and there is nothing to tear down.
    if (!d_->loop) return;
    // Everything is torn down under the loop's lock, so no callback runs half way through it.
    Pulse().pa_threaded_mainloop_lock(d_->loop);
    for (const auto& meter : d_->meters) {
        if (!meter->stream) continue;
        Pulse().pa_stream_set_read_callback(meter->stream, nullptr, nullptr);
        Pulse().pa_stream_disconnect(meter->stream);
        Pulse().pa_stream_unref(meter->stream);
        meter->stream = nullptr;
    }
    d_->meters.clear();
    if (d_->retry) {
        d_->api->time_free(d_->retry);
        d_->retry = nullptr;
    }
    if (d_->ctx) {
        Pulse().pa_context_set_state_callback(d_->ctx, nullptr, nullptr);
        Pulse().pa_context_set_subscribe_callback(d_->ctx, nullptr, nullptr);
        Pulse().pa_context_disconnect(d_->ctx);
        Pulse().pa_context_unref(d_->ctx);
        d_->ctx = nullptr;
    }
    // Cleared before the loop stops, so a callback that still runs, and any later Meter or
    // Playback call, finds no link and does nothing.
    Impl::self = nullptr;
    Pulse().pa_threaded_mainloop_unlock(d_->loop);
    Pulse().pa_threaded_mainloop_stop(d_->loop);
    Pulse().pa_threaded_mainloop_free(d_->loop);
}

// True only once the first snapshot after a connection is complete, false again after a loss.
bool SoundServer::IsConnected() const
{
    std::lock_guard<std::mutex> lock(d_->m);
    return d_->ready;
}

// An empty SoundDevice when no default is known or it has not been reported yet.
SoundDevice SoundServer::DefaultSink() const
{
    std::lock_guard<std::mutex> lock(d_->m);
    const Device* dev = d_->deviceNamed(d_->sinks, d_->defaultSink);
    return dev ? dev->info : SoundDevice{};
}

SoundDevice SoundServer::DefaultSource() const
{
    std::lock_guard<std::mutex> lock(d_->m);
    const Device* dev = d_->deviceNamed(d_->sources, d_->defaultSource);
    return dev ? dev->info : SoundDevice{};
}

SoundDevice SoundServer::SourceNamed(const QString& name) const
{
    std::lock_guard<std::mutex> lock(d_->m);
    const Device* dev = d_->deviceNamed(d_->sources, name.toStdString());
    return dev ? dev->info : SoundDevice{};
}

// The first, in index order, among reported sources whose active port is a line port.
SoundDevice SoundServer::FirstLineSource() const
{
    std::lock_guard<std::mutex> lock(d_->m);
    for (const auto& [index, dev] : d_->sources)
        if (dev.info.found && dev.info.linePort) return dev.info;
    return {};
}

QString SoundServer::DefaultSinkMonitor() const
{
    std::lock_guard<std::mutex> lock(d_->m);
    const Device* dev = d_->deviceNamed(d_->sinks, d_->defaultSink);
    return dev ? QString::fromStdString(dev->monitorSource) : QString();
}

namespace {

// The pieces of a device change that differ between sinks and sources.
struct DeviceCalls {
    Kind kind;
    pa_operation* (*volume)(pa_context*, uint32_t, const pa_cvolume*, pa_context_success_cb_t, void*);
    pa_operation* (*mute)(pa_context*, uint32_t, int, pa_context_success_cb_t, void*);
};
// Picks the sink or source setters so setDevice serves both with one body.
DeviceCalls CallsFor(bool sink)
{
    const PulseApi& pa = Pulse();
    if (sink) return {kSink, pa.pa_context_set_sink_volume_by_index, pa.pa_context_set_sink_mute_by_index};
    return {kSource, pa.pa_context_set_source_volume_by_index, pa.pa_context_set_source_mute_by_index};
}

} // namespace

bool SoundServer::SetSinkVolume(const QString& name, uint32_t volume)
{
    return setDevice(true, name, volume, false, false);
}

bool SoundServer::SetSinkMute(const QString& name, bool mute) { return setDevice(true, name, 0, true, mute); }

bool SoundServer::SetSourceVolume(const QString& name, uint32_t volume)
{
    return setDevice(false, name, volume, false, false);
}

bool SoundServer::SetSourceMute(const QString& name, bool mute) { return setDevice(false, name, 0, true, mute); }

// False without the library, before the snapshot is ready, or for a name not reported. The local
// state changes before the call is sent, so getters show the new value at once.
bool SoundServer::setDevice(bool sink, const QString& name, uint32_t volume, bool muteChange, bool mute)
{
    if (!d_->loop) return false;
    const DeviceCalls calls = CallsFor(sink);
    Pulse().pa_threaded_mainloop_lock(d_->loop);
    bool ok = false;
    {
        std::lock_guard<std::mutex> lock(d_->m);
        Device* dev = d_->ctx && d_->ready ? d_->deviceNamed(sink ? d_->sinks : d_->sources, name.toStdString())
                                           : nullptr;
        if (dev) {
            ok = true;
            const uint32_t index = dev->index;
            // Raised before the call; sent() lowers it again when libpulse returns no operation.
            ++dev->pendingSets;
            if (muteChange) {
                dev->info.mute = mute;
                d_->sent(calls.kind, index, calls.mute(d_->ctx, index, mute, &Impl::doneCb, Tag(calls.kind, index)));
            } else {
                pa_cvolume v = dev->volume;
                // pa_cvolume_scale makes the loudest channel the given volume and keeps the ratios
                // between channels. Example: {full, half} scaled to half gives {half, quarter}.
                // The volume is first clamped to PA_VOLUME_MAX.
                Pulse().pa_cvolume_scale(&v, std::min<uint32_t>(volume, PA_VOLUME_MAX));
                dev->volume = v;
                dev->info.volume = Pulse().pa_cvolume_max(&v);
                d_->sent(calls.kind, index, calls.volume(d_->ctx, index, &v, &Impl::doneCb, Tag(calls.kind, index)));
            }
        }
    }
    Pulse().pa_threaded_mainloop_unlock(d_->loop);
    return ok;
}

uint32_t SoundServer::WaveVolume() const
{
    std::lock_guard<std::mutex> lock(d_->m);
    return d_->waveVolume;
}

bool SoundServer::WaveMute() const
{
    std::lock_guard<std::mutex> lock(d_->m);
    return d_->waveMute;
}

std::pair<uint32_t, uint32_t> SoundServer::WaveBalance() const
{
    std::lock_guard<std::mutex> lock(d_->m);
    return {d_->balanceLeft, d_->balanceRight};
}

int SoundServer::WaveStreamCount() const
{
    std::lock_guard<std::mutex> lock(d_->m);
    return int(d_->waves.size());
}

// Without the library, only a change meant to be held regardless (the balance) is applied, and
// false is returned. With it, the change is applied when ready or when held regardless, and pushed
// to every stream of ours only when ready; the result tells whether the server got it.
bool SoundServer::changeWave(bool heldWithoutServer, const std::function<void()>& change)
{
    if (!d_->loop) {
        std::lock_guard<std::mutex> lock(d_->m);
        if (heldWithoutServer) change();
        return false;
    }
    Pulse().pa_threaded_mainloop_lock(d_->loop);
    bool ok = false;
    {
        std::lock_guard<std::mutex> lock(d_->m);
        ok = d_->ready;
        if (ok || heldWithoutServer) change();
        if (ok) d_->applyWaveToAll();
    }
    Pulse().pa_threaded_mainloop_unlock(d_->loop);
    return ok;
}

bool SoundServer::SetWaveVolume(uint32_t volume)
{
    // Level and mute need the server: before the snapshot is ready the change is dropped and false
    // returned.
    return changeWave(false, [this, volume] {
        d_->waveVolume = std::min<uint32_t>(volume, PA_VOLUME_MAX);
        d_->waveTaken = true;
    });
}

bool SoundServer::SetWaveMute(bool mute)
{
    return changeWave(false, [this, mute] {
        d_->waveMute = mute;
        d_->waveTaken = true;
    });
}

bool SoundServer::SetWaveBalance(uint32_t left, uint32_t right)
{
    // The balance is held even without a server, so a stream opened later already starts with it.
    return changeWave(true, [this, left, right] {
        d_->balanceLeft = std::min<uint32_t>(left, PA_VOLUME_MAX);
        d_->balanceRight = std::min<uint32_t>(right, PA_VOLUME_MAX);
    });
}

// True once every sent change is confirmed or the link is lost, false when the wait times out.
bool SoundServer::WaitIdle(int ms) const
{
    std::unique_lock<std::mutex> lock(d_->m);
    return d_->cv.wait_for(lock, std::chrono::milliseconds(ms), [this] { return d_->pendingOps == 0; });
}

// ---------------------------------------------------------------- peak meters

SoundServer::Meter::Meter(const QString& source) : source_(source), state_(std::make_shared<State>())
{
    // Kept as a std::string for the libpulse calls made on the loop thread.
    state_->source = source.toStdString();
}

// Without a link there is no stream to close. Otherwise the stream is closed under the loop's lock
// and the State leaves the meters set; the read callback's pointer then no longer refers to a live
// state.
SoundServer::Meter::~Meter()
{
    Impl* d = Impl::self;
    if (!d) return;
    Pulse().pa_threaded_mainloop_lock(d->loop);
    if (state_->stream) {
        Pulse().pa_stream_set_read_callback(state_->stream, nullptr, nullptr);
        Pulse().pa_stream_disconnect(state_->stream);
        Pulse().pa_stream_unref(state_->stream);
        state_->stream = nullptr;
    }
    d->meters.erase(state_);
    Pulse().pa_threaded_mainloop_unlock(d->loop);
}

// A stream still in a good state is kept. Otherwise, when connected, a failed one is released and
// a new one opened. False without a link, a source name or a ready context.
bool SoundServer::Meter::Start()
{
    Impl* d = Impl::self;
    if (!d || state_->source.empty()) return false;
    Pulse().pa_threaded_mainloop_lock(d->loop);
    bool ok = false;
    if (state_->stream && PA_STREAM_IS_GOOD(Pulse().pa_stream_get_state(state_->stream))) {
        ok = true;
    } else if (d->ctx && Pulse().pa_context_get_state(d->ctx) == PA_CONTEXT_READY) {
        if (state_->stream) {
            Pulse().pa_stream_set_read_callback(state_->stream, nullptr, nullptr);
            Pulse().pa_stream_unref(state_->stream);
            state_->stream = nullptr;
        }
        // Peak detection delivers one value per channel and fragment: 25 a second.
        pa_sample_spec format{};
        format.format = PA_SAMPLE_FLOAT32NE;
        // With PA_STREAM_PEAK_DETECT the server sends one frame per period, carrying each
        // channel's peak, so 25 frames a second are 25 readings.
        format.rate = 25;
        format.channels = 2;
        pa_buffer_attr attr{};
        attr.maxlength = uint32_t(-1);
        // One stereo frame per fragment, so each peak is delivered as soon as it is made.
        attr.fragsize = uint32_t(2 * sizeof(float));
        pa_stream* s = Pulse().pa_stream_new(d->ctx, "Peak meter", &format, nullptr);
        if (s) {
            Pulse().pa_stream_set_read_callback(
                s,
                [](pa_stream* st, size_t, void* user) {
                    auto* state = static_cast<State*>(user);
                    // Drains everything readable; each fragment's loudest absolute sample over
                    // both channels becomes the peak on a 0..32767 scale. Example: 0.5 gives
                    // lround(16383.5), 16384; anything at or above 1.0 gives 32767.
                    while (Pulse().pa_stream_readable_size(st) > 0) {
                        const void* data = nullptr;
                        size_t n = 0;
                        if (Pulse().pa_stream_peek(st, &data, &n) < 0 || n == 0) break;
                        float loudest = 0;
                        // A null data pointer with a size marks a hole: it counts as silence and
                        // is still dropped.
                        if (data) {
                            const auto* f = static_cast<const float*>(data);
                            for (size_t k = 0; k < n / sizeof(float); ++k) loudest = std::max(loudest, std::fabs(f[k]));
                        }
                        state->peak = uint32_t(std::lround(std::min(loudest, 1.0f) * 32767));
                        Pulse().pa_stream_drop(st);
                    }
                },
                state_.get());
            if (Pulse().pa_stream_connect_record(s, state_->source.c_str(), &attr,
                                         pa_stream_flags_t(PA_STREAM_PEAK_DETECT | PA_STREAM_ADJUST_LATENCY)) >= 0) {
                state_->stream = s;
                d->meters.insert(state_);
                // starts_ counts the streams this Meter has connected.
                ++starts_;
                ok = true;
            } else {
                // A stream that could not connect is released at once, with its callback detached
                // first.
                Pulse().pa_stream_set_read_callback(s, nullptr, nullptr);
                Pulse().pa_stream_unref(s);
            }
        }
    }
    Pulse().pa_threaded_mainloop_unlock(d->loop);
    return ok;
}

// False after a loss or a failure, until Start opens a new stream.
bool SoundServer::Meter::Running() const
{
    Impl* d = Impl::self;
    if (!d) return false;
    Pulse().pa_threaded_mainloop_lock(d->loop);
    const bool running = state_->stream && PA_STREAM_IS_GOOD(Pulse().pa_stream_get_state(state_->stream));
    Pulse().pa_threaded_mainloop_unlock(d->loop);
    return running;
}

// Read without any lock; zero after a loss until new peaks come.
uint32_t SoundServer::Meter::Peak() const { return state_->peak; }

// ---------------------------------------------------------------- playback

namespace {
// What the stream holds ahead of what is heard: short, so a change of the
// player's own level or balance (applied as samples are written) is heard
// within some 130 ms.
constexpr pa_usec_t kPlaybackLatencyUsec = 150 * PA_USEC_PER_MSEC;
// How much the server asks for at a time: a good part of that, so the
// stream is fed some twenty-five times a second rather than every few
// milliseconds. (The server gives the sink what the two leave, the latency
// less two requests, halved: some 15 ms.)
constexpr pa_usec_t kPlaybackRequestUsec = 40 * PA_USEC_PER_MSEC;
// The server's figures of where it reads are moved on by the clock between
// its reports; libpulse asks for them after each flush, cork or start, and
// every second and a half while the stream plays. A look at figures older
// than a second asks for fresh ones too, and so does one at figures older
// than 50 ms that say a stream with more to play is still (they were taken
// while it filled up, and it plays by now).
constexpr pa_usec_t kTimingRefreshUsec = 1000 * PA_USEC_PER_MSEC;
constexpr pa_usec_t kTimingStartUsec = 50 * PA_USEC_PER_MSEC;
} // namespace

// Touched only under the loop's lock, through Locked or libpulse's callbacks. Frames are counted
// in our own numbering: written is the frame fill writes next.
struct SoundServer::Playback::State {
    Fill fill;
    Broken broken;
    pa_stream* stream = nullptr;
    int rate = 0;
    int channels = 0;
    size_t frameBytes = 0;
    int64_t written = 0;   // the stream frame the next sample goes to
    bool starved = false;  // fill had nothing more
    timeval heldAt{};      // when it was last held still
    // The server counts the stream's frames `shift` ahead of ours. A
    // restart's samples follow the last one the sink had taken, the frame
    // the server read then; until the server has told which frame that was
    // (`placing`: the figures asked for after each restart, oldest first,
    // not come yet), they count from where it was thought to read.
    int64_t shift = 0;
    std::deque<pa_operation*> placing;

    // ---- under the loop's lock
    void cork(bool paused)
    {
        // The hold time is taken only when the stream is not held already, so a repeated pause
        // keeps the first time.
        if (paused && !Pulse().pa_stream_is_corked(stream)) Pulse().pa_gettimeofday(&heldAt);
        if (pa_operation* op = Pulse().pa_stream_cork(stream, paused, nullptr, nullptr)) Pulse().pa_operation_unref(op);
    }
    void feed(size_t bytes)
    {
        // Writes whole frames while the server asks for them; once fill has nothing, feeding stops
        // until Feed or Restart clears starved.
        while (stream && !starved && bytes >= frameBytes) {
            void* buffer = nullptr;
            size_t n = bytes;
            // begin_write lets fill write straight into the server's buffer; n may come back
            // smaller than asked.
            if (Pulse().pa_stream_begin_write(stream, &buffer, &n) < 0 || !buffer || n < frameBytes) return;
            // fill gets the buffer, the frames it may write and the stream frame of the first one,
            // and returns how many frames it wrote.
            const size_t got = fill(static_cast<float*>(buffer), n / frameBytes, written);
            if (got == 0) {
                Pulse().pa_stream_cancel_write(stream);
                starved = true;
                // What is there plays, even short of the stream's prebuffer.
                if (pa_operation* op = Pulse().pa_stream_trigger(stream, nullptr, nullptr)) Pulse().pa_operation_unref(op);
                return;
            }
            // Each sample follows the one before on the server, wherever
            // the server had its write index.
            Pulse().pa_stream_write(stream, buffer, got * frameBytes, nullptr, 0, PA_SEEK_RELATIVE);
            written += int64_t(got);
            // The bytes left never wrap below zero, even when more was written than was asked for.
            bytes -= std::min(bytes, got * frameBytes);
        }
    }
    // The frame the server reads now, and the one heard now (less what the
    // sink holds): as the server last said, moved on by the time since.
    // (libpulse's own clock never goes back, so one early guess too far
    // ahead, while a sink settles its latency, would hold it ahead for
    // seconds.)
    int64_t frameNow(bool heard) const
    {
        // Without timing figures there is nothing to go on, and the first frame is reported.
        const pa_timing_info* ti = stream ? Pulse().pa_stream_get_timing_info(stream) : nullptr;
        if (!ti) return 0;
        timeval now{};
        Pulse().pa_gettimeofday(&now);
        const pa_usec_t age = Pulse().pa_timeval_diff(&now, &ti->timestamp);
        // The read index turned from bytes into microseconds. Example: 48000 Hz stereo float (8
        // bytes a frame), read index 384000: 48000 frames, one second.
        double usec = double(ti->read_index) / double(frameBytes) * 1e6 / rate;
        // Moved on to now, or held since it was held before the figures
        // of the hold came.
        const bool corked = Pulse().pa_stream_is_corked(stream);
        if (ti->playing && !corked) usec += double(age);
        else if (ti->playing && Pulse().pa_timeval_cmp(&heldAt, &ti->timestamp) > 0)
            usec += double(Pulse().pa_timeval_diff(&heldAt, &ti->timestamp));
        // What the sink holds is not heard yet, so it is taken off.
        if (heard) usec -= double(ti->sink_usec);
        // Not held and not starved, yet the server says it does not play: the figures likely date
        // from before playback began.
        const bool waitsToPlay = !ti->playing && !corked && !starved;
        if (age > kTimingRefreshUsec || (waitsToPlay && age > kTimingStartUsec))
            if (pa_operation* op = Pulse().pa_stream_update_timing_info(stream, nullptr, nullptr)) Pulse().pa_operation_unref(op);
        // Back to frames, shifted into our numbering and clamped between zero and what was
        // written. Example: one second at 48000 Hz with shift 100 gives frame 47900.
        return std::clamp<int64_t>(std::llround(usec * rate / 1e6) - shift, 0, written);
    }
    int64_t heard() const { return frameNow(true); }
    // The server's figures asked for after a restart: its write index (with
    // what was written since the figures were taken) is where our next
    // sample goes.
    void placed(bool ok)
    {
        // Replies come in the order asked; each removes the oldest outstanding operation.
        if (placing.empty()) return;
        Pulse().pa_operation_unref(placing.front());
        placing.pop_front();
        if (!placing.empty()) return;  // a later restart's figures follow
        const pa_timing_info* ti = ok ? Pulse().pa_stream_get_timing_info(stream) : nullptr;
        // shift is the server's write frame less ours. Example: write index 960000 bytes at 8
        // bytes a frame is frame 120000; with written 119000 the shift is 1000.
        if (ti && !ti->write_index_corrupt) shift = ti->write_index / int64_t(frameBytes) - written;
    }
    // What the server holds and has not played gives way to the next
    // samples: they follow the last one the sink has taken. A stream's
    // worth of them goes over what it holds in one step (relative to where
    // it reads when it takes them), so it never finds the stream empty and
    // waiting to be filled. A clip that ends sooner has what is left
    // flushed first. The figures asked for after them tell where they went;
    // until they come, the new samples count from where the server was
    // thought to read.
    void restart()
    {
        // tlength is what the server aims to hold; without attributes one second of frames is
        // used. Example: 150 ms at 48000 Hz is 7200 frames.
        const pa_buffer_attr* attr = Pulse().pa_stream_get_buffer_attr(stream);
        const size_t frames = attr ? attr->tlength / frameBytes : size_t(rate);
        std::vector<float> first(frames * size_t(channels));
        // The new samples count from where the server is thought to read now.
        written = frameNow(false);
        starved = false;
        const size_t got = fill(first.data(), frames, written);
        // A short clip flushes first, so old samples held beyond its end do not play after it.
        if (got < frames)
            if (pa_operation* op = Pulse().pa_stream_flush(stream, nullptr, nullptr)) Pulse().pa_operation_unref(op);
        if (got > 0)
            Pulse().pa_stream_write(stream, first.data(), got * frameBytes, nullptr, 0,
                                    got < frames ? PA_SEEK_RELATIVE : PA_SEEK_RELATIVE_ON_READ);
        written += int64_t(got);
        if (got < frames) {
            // The clip's end: what there is plays.
            starved = true;
            if (pa_operation* op = Pulse().pa_stream_trigger(stream, nullptr, nullptr)) Pulse().pa_operation_unref(op);
        }
        // The timing update is tracked; its reply corrects shift through placed().
        if (pa_operation* op = Pulse().pa_stream_update_timing_info(
                stream, [](pa_stream*, int ok, void* user) { static_cast<State*>(user)->placed(ok != 0); }, this))
            placing.push_back(op);
    }
    void drop()
    {
        // Figures still to come are not waited for.
        for (pa_operation* op : placing) {
            Pulse().pa_operation_cancel(op);
            Pulse().pa_operation_unref(op);
        }
        placing.clear();
        if (!stream) return;
        // Callbacks are detached before the disconnect, so a close we asked for never reaches
        // broken.
        Pulse().pa_stream_set_write_callback(stream, nullptr, nullptr);
        Pulse().pa_stream_set_state_callback(stream, nullptr, nullptr);
        Pulse().pa_stream_disconnect(stream);
        Pulse().pa_stream_unref(stream);
        stream = nullptr;
    }
};

SoundServer::Playback::Playback(Fill fill, Broken broken) : state_(std::make_unique<State>())
{
    state_->fill = std::move(fill);
    state_->broken = std::move(broken);
}

SoundServer::Playback::~Playback() { Close(); }

bool SoundServer::Playback::Open(int rate, int channels, const QString& name, bool paused)
{
    // Makes the link on first use; Impl::self stays null without the library.
    Instance();  // the link, made on first use
    Impl* d = Impl::self;
    // Channel counts beyond what libpulse allows are refused, as are non-positive rates and
    // counts.
    if (!d || rate <= 0 || channels <= 0 || channels > int(PA_CHANNELS_MAX)) return false;
    State& st = *state_;
    Pulse().pa_threaded_mainloop_lock(d->loop);
    bool ok = false;
    // Same format and a stream still good: it is reused, with starvation cleared and the hold set
    // as asked.
    if (st.stream && PA_STREAM_IS_GOOD(Pulse().pa_stream_get_state(st.stream)) && st.rate == rate && st.channels == channels) {
        st.starved = false;
        st.cork(paused);
        ok = true;
    } else if (d->ctx && Pulse().pa_context_get_state(d->ctx) == PA_CONTEXT_READY) {
        // Otherwise the old stream is dropped and a new one built, with the frame counts and shift
        // started again from zero.
        st.drop();
        pa_sample_spec sampleFormat{};
        sampleFormat.format = PA_SAMPLE_FLOAT32NE;
        sampleFormat.rate = uint32_t(rate);
        sampleFormat.channels = uint8_t(channels);
        pa_channel_map map{};
        // The default map for the channel count, also used to place the balance on each channel.
        Pulse().pa_channel_map_init_auto(&map, unsigned(channels), PA_CHANNEL_MAP_DEFAULT);
        pa_stream* s = Pulse().pa_stream_new(d->ctx, name.toUtf8().constData(), &sampleFormat, &map);
        if (s) {
            st.rate = rate;
            st.channels = channels;
            st.frameBytes = sizeof(float) * size_t(channels);
            st.written = 0;
            st.starved = false;
            st.heldAt = {};
            st.shift = 0;
            Pulse().pa_stream_set_write_callback(
                s, [](pa_stream*, size_t bytes, void* user) { static_cast<State*>(user)->feed(bytes); }, &st);
            Pulse().pa_stream_set_state_callback(
                s,
                [](pa_stream* p, void* user) {
                    const State& state = *static_cast<State*>(user);
                    // Runs on the loop thread when the stream fails or terminates; drop() detaches
                    // it first.
                    if (!PA_STREAM_IS_GOOD(Pulse().pa_stream_get_state(p)) && state.broken) state.broken();
                },
                &st);
            pa_buffer_attr attr{};
            attr.maxlength = uint32_t(-1);
            // tlength from the latency target and minreq from the request size; maxlength, prebuf
            // and fragsize left to the server.
            attr.tlength = uint32_t(Pulse().pa_usec_to_bytes(kPlaybackLatencyUsec, &sampleFormat));
            attr.prebuf = uint32_t(-1);
            attr.minreq = uint32_t(Pulse().pa_usec_to_bytes(kPlaybackRequestUsec, &sampleFormat));
            attr.fragsize = uint32_t(-1);
            // The wave line's level, balance and mute from the start, not
            // only once the server has reported the new stream.
            pa_cvolume volume{};
            bool mute = false;
            {
                std::lock_guard<std::mutex> lock(d->m);
                // A scratch Stream with the new stream's channels and map, so expectedWave gives
                // its per-channel levels.
                Stream wave;
                wave.volume.channels = uint8_t(channels);
                wave.map = map;
                volume = d->expectedWave(wave);
                mute = d->waveMute;
            }
            // AUTO_TIMING_UPDATE keeps timing figures coming, ADJUST_LATENCY lets the server size
            // the sink's buffer to the latency asked for, and START_CORKED opens the stream held
            // when paused.
            auto flags = pa_stream_flags_t(PA_STREAM_AUTO_TIMING_UPDATE |
                                           PA_STREAM_ADJUST_LATENCY |
                                           (mute ? PA_STREAM_START_MUTED : PA_STREAM_START_UNMUTED) |
                                           (paused ? PA_STREAM_START_CORKED : 0));
            if (Pulse().pa_stream_connect_playback(s, nullptr, &attr, flags, &volume, nullptr) >= 0) {
                st.stream = s;
                ok = true;
            } else {
                Pulse().pa_stream_set_write_callback(s, nullptr, nullptr);
                Pulse().pa_stream_set_state_callback(s, nullptr, nullptr);
                Pulse().pa_stream_unref(s);
            }
        }
    }
    Pulse().pa_threaded_mainloop_unlock(d->loop);
    return ok;
}

// Without a link nothing is open; a second call finds no stream and does nothing.
void SoundServer::Playback::Close()
{
    Impl* d = Impl::self;
    if (!d) return;
    Pulse().pa_threaded_mainloop_lock(d->loop);
    state_->drop();
    Pulse().pa_threaded_mainloop_unlock(d->loop);
}

bool SoundServer::Playback::Failed() const
{
    bool failed = false;
    // Only an existing stream that is no longer in a good state counts as failed; no stream is not
    // a failure.
    Locked([&] { failed = state_->stream && !PA_STREAM_IS_GOOD(Pulse().pa_stream_get_state(state_->stream)); });
    return failed;
}

void SoundServer::Playback::SetPaused(bool paused)
{
    Locked([&] {
        if (state_->stream) state_->cork(paused);
    });
}

void SoundServer::Playback::Restart()
{
    Locked([&] {
        State& st = *state_;
        // Only a READY stream restarts; while it is still being created the request is ignored.
        if (!st.stream || Pulse().pa_stream_get_state(st.stream) != PA_STREAM_READY) return;
        st.restart();
    });
}

void SoundServer::Playback::Feed()
{
    Locked([&] {
        State& st = *state_;
        if (!st.stream || Pulse().pa_stream_get_state(st.stream) != PA_STREAM_READY) return;
        // Starvation is cleared so samples that became available after fill ran dry are pushed
        // now, up to what the server will take, without waiting for its next request.
        st.starved = false;
        st.feed(Pulse().pa_stream_writable_size(st.stream));
    });
}

int64_t SoundServer::Playback::HeardFrame() const
{
    int64_t f = 0;
    Locked([&] { f = state_->heard(); });
    return f;
}

int64_t SoundServer::Playback::ReadFrame() const
{
    int64_t f = 0;
    Locked([&] { f = state_->frameNow(false); });
    return f;
}

int64_t SoundServer::Playback::WrittenFrame() const
{
    int64_t f = 0;
    Locked([&] { f = state_->written; });
    return f;
}

// Runs f under the loop's lock; without a link there is no loop thread to race, so f runs
// directly.
void SoundServer::Playback::Locked(const std::function<void()>& f) const
{
    Impl* d = Impl::self;
    if (!d) {
        f();
        return;
    }
    Pulse().pa_threaded_mainloop_lock(d->loop);
    f();
    Pulse().pa_threaded_mainloop_unlock(d->loop);
}

} // namespace platform
