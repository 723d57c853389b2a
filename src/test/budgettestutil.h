#ifndef ZELQUENT_TEST_BUDGETTESTUTIL_H
#define ZELQUENT_TEST_BUDGETTESTUTIL_H

// The budget tests' ground: the unit-test network's in-memory chain (ValidationFixture,
// cycle 900) or the regression-test network's (cycle 144), fee transactions served by a
// fake collateral source from blocks of that chain, and enabled masternodes whose keys
// the tests hold.

#include "base58.h"
#include "chain.h"
#include "chainlocks.h"
#include "chainparams.h"
#include "chainstate.h"
#include "masternode/activemasternode.h"
#include "masternode/budgetcollateral.h"
#include "masternode/budgetmanager.h"
#include "masternode/masternodekey.h"
#include "masternode/masternodeman.h"
#include "masternode/masternodesettings.h"
#include "masternode/masternodesync.h"
#include "netbase.h"
#include "networkclock.h"
#include "script/standard.h"
#include "test/util/fakecollateralsource.h"
#include "test/util/masternodesetup.h"
#include "test/util/validationsetup.h"
#include "version.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

class BudgetTest : public ValidationFixture
{
protected:
    FakeCollateralSource source;
    std::vector<std::pair<CTxIn, CKey>> vMasternodes;
    uint32_t nFeeCounter = 0;

    BudgetTest() { AddProcessStateReset(&ResetMasternodeState); }

    void SetUp() override
    {
        ValidationFixture::SetUp();
        SetBudgetCollateralSource(&source);
        FinishSync();
    }

    /** The masternode synchronisation at its end, past the budget asset, its chain test
     *  latched (a later test only tries cs_main, which other threads of a test may hold). */
    static void FinishSync()
    {
        while (!masternodeSync.IsSynced())
            masternodeSync.GetNextAsset();
        masternodeSync.IsBlockchainSynced();
    }

    static int Cycle() { return Params().BudgetCycleBlocks(); }

    static CScript PayeeScript(unsigned char c)
    {
        return GetScriptForDestination(CKeyID(uint160(std::vector<unsigned char>(20, c))));
    }

    /** A fee transaction committing nAmount to nHash, with nConfirmations (0: in the pool
     *  only), and further outputs. */
    uint256 AddFee(const uint256& nHash, CAmount nAmount, int nConfirmations, std::vector<CTxOut> vExtra = {},
                   uint32_t nLockTime = 0)
    {
        CMutableTransaction mtx;
        mtx.vin.emplace_back(COutPoint(ArithHash(5000000 + nFeeCounter++), 0));
        mtx.vout.emplace_back(nAmount, BudgetCommitmentScript(nHash));
        for (const CTxOut& out : vExtra)
            mtx.vout.push_back(out);
        mtx.nLockTime = nLockTime;
        const CTransaction tx(mtx);
        uint256 hashBlock;
        if (nConfirmations > 0) {
            LOCK(cs_main);
            hashBlock = chainActive[chainActive.Height() + 1 - nConfirmations]->GetBlockHash();
        }
        source.mapTxs[tx.GetHash()] = {tx, hashBlock};
        return tx.GetHash();
    }

    /** n more enabled masternodes at the current protocol. */
    void AddMasternodes(int n)
    {
        for (int i = 0; i < n; i++) {
            CMasternode mn;
            mn.vin = CTxIn(COutPoint(ArithHash(7000000 + vMasternodes.size()), 0));
            mn.fSkipCollateralTest = true;
            mn.nProtocolVersion = NETWORK_PROTOCOL_VERSION;
            mn.sigTime = GetAdjustedTime() - 10000;
            mn.lastPing.vin = mn.vin;
            mn.lastPing.blockHash = uint256(1);
            mn.lastPing.sigTime = GetAdjustedTime();
            CKey keyMn;
            keyMn.MakeNewKey(true);
            mn.pubKeyMasternode = keyMn.GetPubKey();
            mn.pubKeyCollateralAddress = keyMn.GetPubKey();
            ASSERT_TRUE(masternodeMan.Add(mn));
            vMasternodes.emplace_back(mn.vin, keyMn);
        }
    }

    /** This node runs masternode i (-masternode, its key decoded as at start-up, started
     *  from elsewhere). */
    void BecomeMasternode(size_t i)
    {
        fMasterNode = true;
        CBase58Secret secret;
        secret.SetKey(vMasternodes[i].second);
        std::string strError;
        ASSERT_TRUE(SetMasternodeKey(secret.ToString().c_str(), strError)) << strError;
        ASSERT_TRUE(activeMasternode.EnableHotColdMasterNode(vMasternodes[i].first,
                                                             CService(CNetAddr("1.2.3.4"), 37020)));
    }

    void ExtendTo(int nHeight)
    {
        LOCK(cs_main);
        ExtendChain(nHeight - chainActive.Height());
    }
};

class RegtestBudgetTest : public BudgetTest
{
protected:
    CBaseChainParams::Network Network() const override { return CBaseChainParams::REGTEST; }
};

#endif // ZELQUENT_TEST_BUDGETTESTUTIL_H
