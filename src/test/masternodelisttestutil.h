#ifndef ZELQUENT_TEST_MASTERNODELISTTESTUTIL_H
#define ZELQUENT_TEST_MASTERNODELISTTESTUTIL_H

// A block tree with an active chain and the masternode list reset around each test, the
// clock mocked at NOW, and entries that pass their checks without a collateral.

#include "chain.h"
#include "chainlocks.h"
#include "chainstate.h"
#include "key.h"
#include "masternode/masternode.h"
#include "networkclock.h"
#include "test/util/chainsetup.h"
#include "test/util/masternodesetup.h"
#include "utiltime.h"

inline const int64_t NOW = 1700000000;

class MasternodeListTest : public BlockTreeTest
{
protected:
    MasternodeListTest()
    {
        AddProcessStateReset(&ResetMasternodeState);
        SetMockedTime(NOW);
    }

    /** An active chain of nBlocks blocks (heights 0 to nBlocks - 1). */
    void Chain(int nBlocks) EXCLUSIVE_LOCKS_REQUIRED(cs_main)
    {
        CBlockIndex* pindex = nullptr;
        for (int i = 0; i < nBlocks; i++)
            pindex = AddHeader(pindex);
        chainActive.SetTip(pindex);
    }

    /** An ENABLED entry of that outpoint, announced nAge seconds ago, pinged now. */
    static CMasternode Entry(const COutPoint& outpoint, int64_t nAge = 10000)
    {
        CMasternode mn;
        mn.vin = CTxIn(outpoint);
        mn.fSkipCollateralTest = true;
        mn.sigTime = GetAdjustedTime() - nAge;
        mn.lastPing.vin = mn.vin;
        mn.lastPing.blockHash = uint256(1);
        mn.lastPing.sigTime = GetAdjustedTime();
        CKey key;
        key.MakeNewKey(true);
        mn.pubKeyMasternode = key.GetPubKey();
        mn.pubKeyCollateralAddress = key.GetPubKey();
        return mn;
    }
};

#endif // ZELQUENT_TEST_MASTERNODELISTTESTUTIL_H
