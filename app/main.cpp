#include "app/startup.h"
#include "platform/ownfolder.h"

int main(int argc, char** argv)
{
    // Without HOME (a service, "env -i") the home is the password database's, for every part of the program.
    platform::SettleHomeFolder();
    return app::RunProgram(argc, argv);
}
