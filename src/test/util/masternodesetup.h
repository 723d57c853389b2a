#ifndef ZELQUENT_TEST_UTIL_MASTERNODESETUP_H
#define ZELQUENT_TEST_UTIL_MASTERNODESETUP_H

// The masternode network's process-wide state as at start, for the tests that link the
// masternode layer (and the node layer above it).

#include "chainlocks.h"
#include "masternode/masternodeman.h"
#include "masternode/masternodemessages.h"
#include "masternode/masternodepaymentstore.h"
#include "masternode/masternodesettings.h"
#include "masternode/paymentvotes.h"
#include "masternode/obfuscationpool.h"
#include "masternode/scoreblockhashes.h"
#include "masternode/spork.h"
#include "masternode/sporkmanager.h"

/** No spork known or signing key set, the masternode list empty, the pool as built, no score block cached, every
 *  setting at its default. */
inline void ResetMasternodeState()
{
    sporkManager.Clear();
    masternodeMan.Clear();
    masternodeListHandoff.Clear();
    SetPaymentVotes(nullptr);
    masternodePayments.Clear();
    SetSporkSource(nullptr);
    mixingPool.Reset();
    {
        LOCK(cs_main);
        ClearScoreBlockHashes();
    }
    fLiteMode = false;
    fMasterNode = false;
    fEnableZeromint = true;
}

#endif // ZELQUENT_TEST_UTIL_MASTERNODESETUP_H
