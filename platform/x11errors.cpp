#include "platform/x11errors.h"

#include <QtGlobal>
#include <X11/Xlib.h>
#include <atomic>
#include <dlfcn.h>

namespace {

std::atomic<int64_t> g_errors{0};

using SetHandlerFn = XErrorHandler (*)(XErrorHandler);

// Xlib's own XSetErrorHandler, behind the program's stand-in below.
SetHandlerFn xlibSetHandler()
{
    static const auto fn = reinterpret_cast<SetHandlerFn>(dlsym(RTLD_NEXT, "XSetErrorHandler"));
    return fn;
}

int logAndCarryOn(Display* display, XErrorEvent* e)
{
    g_errors.fetch_add(1, std::memory_order_relaxed);
    char text[128] = "?";
    XGetErrorText(display, e->error_code, text, sizeof text);
    qWarning("X error ignored: %s (error %d, request %d.%d, resource 0x%lx)", text, int(e->error_code),
             int(e->request_code), int(e->minor_code), e->resourceid);
    return 0;
}

} // namespace

// Stands in for Xlib's XSetErrorHandler in the whole process (programs
// export it, so libraries loaded later bind to it as well): "no handler",
// which would bring back Xlib's fatal default, installs the program's
// handler instead; any other handler is installed as asked.
extern "C" __attribute__((visibility("default"))) XErrorHandler XSetErrorHandler(XErrorHandler handler)
{
    const SetHandlerFn xlib = xlibSetHandler();
    return xlib ? xlib(handler ? handler : &logAndCarryOn) : nullptr;
}

namespace platform {

void KeepX11ErrorHandler()
{
    if (const SetHandlerFn xlib = xlibSetHandler()) xlib(&logAndCarryOn);
}

int64_t X11ErrorCount() { return g_errors.load(std::memory_order_relaxed); }

} // namespace platform
