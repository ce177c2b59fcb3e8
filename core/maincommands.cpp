#include "core/maincommands.h"

namespace core {

namespace {
MainCommands* g_commands = nullptr;
} // namespace

void RunMainCommand(MainCommand command)
{
    if (g_commands) g_commands->run(command);
}

void SetMainCommands(MainCommands* commands) { g_commands = commands; }

} // namespace core
