/*
 * Thin wrappers over dlopen and dlsym that turn a failure into a readable message, plus the list
 * of places where a private library of the program may be, found relative to the running
 * executable.
 */
#include "platform/sharedlibrary.h"

#include <QDir>
#include <QFileInfo>
#include <dlfcn.h>

namespace platform {

namespace {
// dlerror gives null when no error is pending; a fixed text is returned then, so a caller always
// gets some reason.
QString lastError()
{
    const char* e = dlerror();
    return e ? QString::fromLocal8Bit(e) : QStringLiteral("unknown error");
}
} // namespace

void* OpenSharedLibrary(const char* soname, QString* error)
{
    // RTLD_NOW resolves every symbol at open, so a missing dependency fails here and not at some
    // later call; RTLD_LOCAL keeps the library's symbols out of lookups made for libraries opened
    // afterwards.
    void* library = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!library && error) *error = lastError();
    return library;
}

void* SharedLibraryFunction(void* library, const char* name, QString* error)
{
    // Clears any earlier error, so the message read after a null result belongs to this lookup
    // only.
    dlerror();
    void* p = dlsym(library, name);
    if (!p && error) *error = lastError();
    return p;
}

QStringList PrivateLibraryPaths(const QString& file)
{
    // Empty when the link cannot be resolved; no path is offered then.
    const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    if (exe.isEmpty()) return {};
    const QString bin = QFileInfo(exe).absolutePath();
    QStringList out;
#ifdef QUORVELLA_PRIVATE_LIB_FROM_BIN
    out << QDir::cleanPath(bin + QStringLiteral("/" QUORVELLA_PRIVATE_LIB_FROM_BIN "/") + file);
#endif
    out << QDir::cleanPath(bin + QStringLiteral("/../lib/quorvella/") + file);
    // When both places resolve to the same folder it is kept once.
    out.removeDuplicates();
    return out;
}

} // namespace platform
