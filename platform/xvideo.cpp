#include "platform/xvideo.h"

#include "platform/sharedlibrary.h"

#include <QGuiApplication>
#include <X11/Xlib.h>
#include <X11/extensions/Xvlib.h>

namespace platform {

namespace {

// libXv, loaded when first asked: it comes with the engine that draws
// through XVideo, so it is there (and loaded already) when it matters.
#define QUORVELLA_XV_FUNCTIONS(X) \
    X(XvFreeAdaptorInfo) \
    X(XvListImageFormats) \
    X(XvQueryAdaptors)

struct XvApi {
    QUORVELLA_XV_FUNCTIONS(QUORVELLA_LIBRARY_SLOT)
};

const XvApi* XvLibrary()
{
    static const XvApi* const api = LoadLibraryTable<XvApi>(
        "libXv.so.1", [](XvApi& t, auto resolve) { return QUORVELLA_XV_FUNCTIONS(QUORVELLA_LIBRARY_RESOLVE) true; });
    return api;
}

// An adaptor of the screen's that takes images in at least one format.
bool ImageAdaptor(Display* display)
{
    const XvApi* xv = XvLibrary();
    if (!xv) return false;
    unsigned int count = 0;
    XvAdaptorInfo* adaptors = nullptr;
    if (xv->XvQueryAdaptors(display, DefaultRootWindow(display), &count, &adaptors) != Success) return false;
    bool found = false;
    for (unsigned int i = 0; i < count && !found; ++i) {
        const XvAdaptorInfo& a = adaptors[i];
        if (!(a.type & XvInputMask) || !(a.type & XvImageMask) || a.num_ports == 0) continue;
        int formats = 0;
        if (XvImageFormatValues* list = xv->XvListImageFormats(display, a.base_id, &formats)) XFree(list);
        found = formats > 0;
    }
    if (adaptors) xv->XvFreeAdaptorInfo(adaptors);
    return found;
}

} // namespace

bool DisplayShowsXVideo()
{
    // The program's one display, asked once.
    static const bool shows = [] {
        auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        Display* display = x11 ? x11->display() : nullptr;
        return display && ImageAdaptor(display);
    }();
    return shows;
}

} // namespace platform
