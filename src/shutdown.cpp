#include "shutdown.h"

#include "compat/wakepipe.h"
#include "utiltime.h"

std::atomic<bool> fStopRequested{false};
std::atomic<bool> fShutdownPrepared{false};
std::atomic<bool> fStopForcedByFatalError{false};

namespace {

/**
 * The wake-up of the main thread's wait. Process-wide, built on first use (start-up asks
 * for its descriptor before it installs the stop signal handlers) and never destroyed:
 * the handlers keep writing to it until the process ends.
 */
const CWakePipe& ShutdownWakePipe()
{
    static const CWakePipe* pipe = new CWakePipe();
    return *pipe;
}

} // namespace

void StartShutdown()
{
    fStopRequested = true;
    ShutdownWakePipe().Wake();
}

void StartShutdownAfterFatalError()
{
    fStopForcedByFatalError = true;
    StartShutdown();
}

bool ShutdownRequested()
{
    return fStopRequested || fShutdownPrepared;
}

void WaitForShutdownRequest()
{
    const CWakePipe& pipe = ShutdownWakePipe();
    while (!ShutdownRequested()) {
        if (pipe.IsOpen())
            pipe.Wait();
        else
            SleepMillis(200);
    }
}

int ShutdownWakeDescriptor()
{
    return ShutdownWakePipe().WakeDescriptor();
}
