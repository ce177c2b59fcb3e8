// Process start of the program: the display platform, the application
// object and the main window.
#pragma once

namespace app {

// Selects the X11 platform when a display is available (the program places,
// shapes and key-grabs its windows, which Wayland forbids).
void ChooseDisplayPlatform();

int RunProgram(int argc, char** argv);

} // namespace app
