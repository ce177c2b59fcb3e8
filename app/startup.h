// Process start of the program: the display platform, the application
// object, the main window and the end of the desktop session.
#pragma once

#include <QString>
#include <QStringList>

class QGuiApplication;

namespace app {

// Selects the X11 platform when a display is available (the program places,
// shapes and key-grabs its windows, which Wayland forbids).
void ChooseDisplayPlatform();

// The command line as the main window takes it: the arguments after the
// program name, joined by blanks.
QString CommandLineOf(const QStringList& arguments);

// The desktop session ends with the program running: the main window closes
// as on a system shutdown (which writes the entry that starts the program
// again at the next log-in) and saves what it holds.
void SessionEnds();

// The ways the session's end reaches the program: the session manager's
// request to commit data, and SIGTERM. Each runs SessionEnds and quits.
void InstallSessionEndHandlers(QGuiApplication* app);

int RunProgram(int argc, char** argv);

} // namespace app
