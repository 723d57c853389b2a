// zelquentd: the full-node daemon's entry point.
#include "init.h"
#include "noui.h"
#include "processcryptoinit.h"
#include "processsetup.h"
#include "zerocoin/gmpallocator.h"

#include <cstdlib>

int main(int argc, char* argv[])
{
    // Before anything else: GMP must wipe what it releases before it holds any number,
    // and OpenSSL must be set up before its first use; nothing built before main uses
    // either.
    InstallWipingGmpAllocator();
    CProcessCryptoInit processCrypto;
    SetupProcessEnvironment();
    ConnectConsoleHandlers();
    return AppInit(argc, argv) ? EXIT_SUCCESS : EXIT_FAILURE;
}
