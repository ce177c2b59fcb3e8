/*
 * Forwards each main-window command to the commands handed in through SetMainCommands; until then
 * NoCommands ignores them.
 */
#include "core/maincommands.h"
#include "core/handedin.h"

namespace core {

namespace {

class NoCommands final : public MainCommands {
public:
    void run(MainCommand) override {}
};

HandedIn<MainCommands, NoCommands> g_commands;

} // namespace

void RunMainCommand(MainCommand command) { g_commands.get().run(command); }

void SetMainCommands(MainCommands* commands) { g_commands.set(commands); }

} // namespace core
