#ifndef ZELQUENT_TEST_UTIL_NODESETUP_H
#define ZELQUENT_TEST_UTIL_NODESETUP_H

// The fixture of the start-up and shutdown tests: every layer reset, the node's own too.

#include "importthread.h"
#include "initchainstate.h"
#include "test/util/masternodesetup.h"
#include "test/util/rpcsetup.h"

/** Start-up's own process-wide state as at start: no fee estimates loaded, no stop asked
 *  for by the import, and the masternode network's state. */
inline void ResetNodeState()
{
    fFeeEstimatesLoaded = false;
    fStopAfterBlockImport = false;
    ResetMasternodeState();
}

/** RPCTestingSetup with start-up's state reset too. */
class NodeTestingSetup : public RPCTestingSetup
{
protected:
    NodeTestingSetup() { AddProcessStateReset(&ResetNodeState); }
};

#endif // ZELQUENT_TEST_UTIL_NODESETUP_H
