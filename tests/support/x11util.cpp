/*
 * Each helper opens its own Xlib connection to the display in DISPLAY, does one thing and closes
 * it; both return false when no display opens.
 */
#include "tests/support/x11util.h"

#include <X11/Xlib.h>

namespace testenv {

bool AskWindowToClose(unsigned long window)
{
    Display* d = XOpenDisplay(nullptr);
    if (!d) return false;
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = window;
    ev.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    const Status ok = XSendEvent(d, window, False, NoEventMask, &ev);
    XCloseDisplay(d);
    return ok != 0;
}

} // namespace testenv

namespace testenv {

bool CauseXErrorOnAGoneWindow()
{
    Display* d = XOpenDisplay(nullptr);
    if (!d) return false;
    const Window gone = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 10, 10, 0, 0, 0);
    XDestroyWindow(d, gone);
    // The request on the destroyed window draws an X error, and XSync waits for that answer before
    // the connection closes.
    XUnmapWindow(d, gone);
    XSync(d, False);
    XCloseDisplay(d);
    return true;
}

} // namespace testenv
