// Commands of the main window's menus that other windows offer or start:
// a player window's own menu, a dialog that plays what it added. Each runs
// exactly as when the user chooses the main window's menu item.
#pragma once

namespace core {

enum class MainCommand {
    Replay,              // Menu1_Play: the current item again
    PlayPrevious,        // menu1_PlayLast
    PlayNext,            // Menu1_PlayNext
    PlayFromBeginning,   // Menu_FromBeginPlay: the list from its first item
    Pause,               // Menu_Pause: pause, resume, or play when stopped
    StopContinuousPlay,  // Menu5_StopContinuPlay: stop, continuous play off
    ShowPanel,           // Menu_ShowPanel: the main window into view, with the focus
    About,               // Menu5_About
    Exit,                // Menu5_logout: the program ends as by the user
};

class MainCommands {
public:
    virtual ~MainCommands() = default;
    virtual void run(MainCommand command) = 0;
};

// Runs a command of the main window's menus; nothing while there is no main window.
void RunMainCommand(MainCommand command);
// Hands the commands in; nullptr takes them back.
void SetMainCommands(MainCommands* commands);

} // namespace core
