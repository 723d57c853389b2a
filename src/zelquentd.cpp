// zelquentd: the full-node daemon's entry point.
#include "init.h"
#include "noui.h"
#include "processcryptoinit.h"
#include "processsetup.h"

#include <cstdlib>

int main(int argc, char* argv[])
{
    // Before anything else: OpenSSL must be set up before its first use, and nothing
    // built before main uses it.
    CProcessCryptoInit processCrypto;
    SetupProcessEnvironment();
    ConnectConsoleHandlers();
    return AppInit(argc, argv) ? EXIT_SUCCESS : EXIT_FAILURE;
}
