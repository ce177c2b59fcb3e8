// Whether pictures can go through XVideo on the program's display: the X
// server offers the extension and one of its adaptors takes images. A server
// may offer the extension without any adaptor (a virtual display, a remote
// one), where a picture output that asks for XVideo only finds that out,
// some milliseconds later, at every open.
#pragma once

namespace platform {

// Asked of the server once; false off X11.
bool DisplayShowsXVideo();

} // namespace platform
