// X errors of the process's Xlib connections: logged, and the program
// carries on.
//
// The playback engines draw through Xlib connections of their own. Xlib's
// default error handler ends the process at the first error, even one about
// a window that had just gone away; and an engine puts that default back
// each time its picture output shuts down (just before it closes its
// connection, when late errors of that connection still arrive). So the
// program's handler stands in for the default wherever one is set: a
// request to install "no handler" installs this one instead.
#pragma once

#include <cstdint>

namespace platform {

// Makes sure the handler is in place (cheap; the engines call it after
// their outputs start and stop).
void KeepX11ErrorHandler();

// X errors the handler has seen since the process started.
int64_t X11ErrorCount();

} // namespace platform
