#include "players/engineapi.h"
#include "players/enginepreload.h"

#include "platform/effects.h"

#include <dlfcn.h>
#include <thread>

namespace players {

namespace {

template <class Api>
struct Loaded {
    Api api;
    bool ok = false;
    QString error;
};

QString lastDlError()
{
    const char* e = dlerror();
    return e ? QString::fromLocal8Bit(e) : QStringLiteral("unknown error");
}

// Opens `soname`, or the file the test variable names in test runs.
void* openLibrary(const char* soname, const char* testVariable, QString* error)
{
    QByteArray file(soname);
    if (platform::TestMode() && !qEnvironmentVariableIsEmpty(testVariable)) file = qgetenv(testVariable);
    // Bound lazily, as a program linked against them is: of libmpv's two
    // hundred libraries some are not bound up front by their own flags, and
    // binding all their functions at once costs a tenth of the load (about
    // 10 ms), on the way to the first sound.
    void* handle = dlopen(file.constData(), RTLD_LAZY | RTLD_LOCAL);
    if (!handle) *error = lastDlError();
    return handle;
}

template <class F>
bool resolve(void* handle, const char* name, F& slot, QString* error)
{
    dlerror();
    void* p = dlsym(handle, name);
    if (!p) {
        *error = lastDlError();
        return false;
    }
    slot = reinterpret_cast<F>(p);
    return true;
}

#define QUORVELLA_RESOLVE(f) ok = ok && resolve(handle, #f, l.api.f, &l.error);

Loaded<MpvApi> loadMpv()
{
    Loaded<MpvApi> l;
    void* handle = openLibrary("libmpv.so.2", "QUORVELLA_TEST_MPV_LIBRARY", &l.error);
    if (!handle) return l;
    bool ok = true;
    QUORVELLA_MPV_FUNCTIONS(QUORVELLA_RESOLVE)
    if (!ok) {
        l.api = MpvApi();
        dlclose(handle);
    }
    l.ok = ok;
    return l;
}

Loaded<FluidSynthApi> loadFluidSynth()
{
    Loaded<FluidSynthApi> l;
    void* handle = openLibrary("libfluidsynth.so.3", "QUORVELLA_TEST_FLUIDSYNTH_LIBRARY", &l.error);
    if (!handle) return l;
    bool ok = true;
    QUORVELLA_FLUIDSYNTH_FUNCTIONS(QUORVELLA_RESOLVE)
    if (!ok) {
        l.api = FluidSynthApi();
        dlclose(handle);
    }
    l.ok = ok;
    return l;
}

#undef QUORVELLA_RESOLVE

template <class Api>
const Api* result(const Loaded<Api>& l, QString* error)
{
    if (l.ok) return &l.api;
    if (error) *error = l.error;
    return nullptr;
}

} // namespace

const MpvApi* LoadMpv(QString* error)
{
    static const Loaded<MpvApi> loaded = loadMpv();
    return result(loaded, error);
}

void PreloadMpv()
{
    // Joined at the end of the process, so no loader runs while it exits.
    struct Preloader {
        std::thread thread{[] { LoadMpv(); }};
        ~Preloader()
        {
            if (thread.joinable()) thread.join();
        }
    };
    static Preloader preloader;
}

const FluidSynthApi* LoadFluidSynth(QString* error)
{
    static const Loaded<FluidSynthApi> loaded = loadFluidSynth();
    return result(loaded, error);
}

} // namespace players
