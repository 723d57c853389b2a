// zelquentd: the full-node daemon's entry point.
#include "init.h"
#include "noui.h"
#include "processsetup.h"

#include <cstdlib>

int main(int argc, char* argv[])
{
    SetupProcessEnvironment();
    ConnectConsoleHandlers();
    return AppInit(argc, argv) ? EXIT_SUCCESS : EXIT_FAILURE;
}
