// C libraries the program calls through a table of their functions, opened
// on the first call instead of linked. What the first window never uses
// (the sound server's client, the decoders, the disc library and the codecs
// they pull in) is then neither loaded nor relocated before it shows.
//
// A table names its functions once:
//
//   #define SOUND_FUNCTIONS(X) X(pa_context_new) X(pa_context_unref)
//   struct SoundApi { SOUND_FUNCTIONS(QUORVELLA_LIBRARY_SLOT) };
//   const SoundApi* api = platform::LoadLibraryTable<SoundApi>("libpulse.so.0", [](auto& t, auto resolve) {
//       return SOUND_FUNCTIONS(QUORVELLA_LIBRARY_RESOLVE) true;
//   });
//
// A library or function that is missing leaves no table (null) and says
// why on standard error once; the library stays loaded for the rest of the
// process.
#pragma once

#include <QString>
#include <QStringList>
#include <type_traits>

namespace platform {

// The open library, or null with the reason in `error`.
void* OpenSharedLibrary(const char* soname, QString* error);
// The function's address, or null with the reason in `error`.
void* SharedLibraryFunction(void* library, const char* name, QString* error);

// Where a private library of the program (the control library, the network
// module) may be, first place first: <libdir>/quorvella as installed, seen
// from the folder of the running program's file (/proc/self/exe), then
// ../lib/quorvella beside that folder, as the build tree lays it out. Only
// places relative to the program itself: no folder the program was built
// in is ever looked at.
QStringList PrivateLibraryPaths(const QString& file);

// Opens `soname` and fills a table of type Api with `fill(table, resolve)`,
// where resolve(slot, name) looks one function up and returns whether it is
// there. The table, or null when the library or one of its functions is
// missing.
template <class Api, class Fill>
const Api* LoadLibraryTable(const char* soname, Fill fill)
{
    QString error;
    void* library = OpenSharedLibrary(soname, &error);
    if (!library) {
        qWarning("%s cannot be loaded: %s", soname, qPrintable(error));
        return nullptr;
    }
    auto* api = new Api();  // lives as long as the process, like the library
    const auto resolve = [&](auto& slot, const char* name) {
        void* p = SharedLibraryFunction(library, name, &error);
        slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(p);
        return p != nullptr;
    };
    if (!fill(*api, resolve)) {
        qWarning("%s cannot be used: %s", soname, qPrintable(error));
        delete api;
        return nullptr;
    }
    return api;
}

} // namespace platform

// One slot of a table: a pointer of the function's own type.
#define QUORVELLA_LIBRARY_SLOT(f) decltype(&::f) f = nullptr;
// One lookup inside a table's fill: `resolve(t.f, "f") &&`, by the name the
// header gives the function (some headers rename functions by macro).
#define QUORVELLA_LIBRARY_RESOLVE(f) resolve(t.f, QUORVELLA_LIBRARY_NAME(f)) &&
#define QUORVELLA_LIBRARY_NAME(f) QUORVELLA_LIBRARY_QUOTE(f)
#define QUORVELLA_LIBRARY_QUOTE(f) #f
