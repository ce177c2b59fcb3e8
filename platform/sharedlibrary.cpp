#include "platform/sharedlibrary.h"

#include <dlfcn.h>

namespace platform {

namespace {
QString lastError()
{
    const char* e = dlerror();
    return e ? QString::fromLocal8Bit(e) : QStringLiteral("unknown error");
}
} // namespace

void* OpenSharedLibrary(const char* soname, QString* error)
{
    void* library = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!library && error) *error = lastError();
    return library;
}

void* SharedLibraryFunction(void* library, const char* name, QString* error)
{
    dlerror();
    void* p = dlsym(library, name);
    if (!p && error) *error = lastError();
    return p;
}

} // namespace platform
