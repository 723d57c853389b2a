#include "shutdown.h"

std::atomic<bool> fStopRequested{false};
std::atomic<bool> fShutdownPrepared{false};

void StartShutdown()
{
    fStopRequested = true;
}

bool ShutdownRequested()
{
    return fStopRequested || fShutdownPrepared;
}
