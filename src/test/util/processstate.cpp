/*
 * Restores process-wide state between tests: layer resets collected in one list run first, then
 * the util layer's settings are put back.
 */
#include "test/util/processstate.h"

#include "alertnotify.h"
#include "logging.h"
#include "random.h"
#include "runtimewarning.h"
#include "shutdown.h"
#include "test/util/options.h"
#include "ui_interface.h"
#include "utiltime.h"

#include <algorithm>
#include <vector>

namespace {

// Only the main thread of a test binary adds and runs them, between cases.
std::vector<void (*)()>& LayerResets()
{
    // Built on the first call, so it is ready whatever order files initialise their statics in.
    static std::vector<void (*)()> vResets;
    return vResets;
}

} // namespace

void AddProcessStateReset(void (*fnReset)())
{
    std::vector<void (*)()>& vResets = LayerResets();
    // Fixtures add their reset each time one is built. A repeat keeps its first position: adding
    // A, B, A leaves A, B, which runs as B, then A.
    if (std::find(vResets.begin(), vResets.end(), fnReset) == vResets.end())
        vResets.push_back(fnReset);
}

void ResetProcessState()
{
    const std::vector<void (*)()>& vResets = LayerResets();
    for (auto it = vResets.rbegin(); it != vResets.rend(); ++it)
        (*it)();

    StopAlertNotifyWorker();
    ReopenAlertNotifyWorker();
    ResetOptions();
    SetMockedTime(0);
    fLogToConsole = false;
    fLogWithTimestamps = false;
    fLogIPs = false;
    fDebugLogReopenRequested = false;
    SetLogCategories({});
    fStopRequested = false;
    fShutdownPrepared = false;
    fStopForcedByFatalError = false;
    uiSignals.DisconnectAll();
    SetRuntimeWarning("");
    SeedFastRandom(true);
    ResetPerfmonSeeding();
}
