#ifndef ZELQUENT_TEST_UTIL_CHAINSETUP_H
#define ZELQUENT_TEST_UTIL_CHAINSETUP_H

// The chain fixtures, one family over BasicTestingSetup: ChainTestingSetup and
// BlockTreeTest here (the chain layer), StorageTest and ChainStorageTest (storagesetup.h),
// StakingChainSetup (stakingsetup.h), ValidationFixture and HeaderChainTest
// (validationsetup.h), RegtestChainTest, RegtestMemoryChainTest and ActivationTest
// (regtestchainsetup.h). Each adds the resets of its layers to ResetProcessState, so every
// test of the family starts with an empty block index and the chain state as defined, and
// leaves it so; the fixtures themselves only build and tear down what they add.

#include "blocktree.h"
#include "chainparams.h"
#include "chainlocks.h"
#include "chainstate.h"
#include "checkpoints.h"
#include "pow.h"
#include "test/util/setup.h"
#include "validationinterface.h"
#include "validationstate.h"

#include <gtest/gtest.h>

#include <cstdint>

/**
 * The chain layer's process-wide state as chainstate.cpp defines it: the block index
 * unloaded (running the unload steps the test added, which then go too), the maps that
 * name blocks emptied, the fork and download figures at zero, no coins tip (whoever
 * installed one owns it), the switches at their defaults, checkpoints on and no
 * validation listener registered.
 */
inline void ResetChainState()
{
    UnloadBlockIndex();
    ClearUnloadBlockIndexSteps();
    UnregisterAllValidationInterfaces();
    {
        LOCK(cs_main);
        mapProofOfStake.clear();
        mapRejectedBlocks.clear();
        mapZerocoinspends.clear();
        pcoinsTip = nullptr;
    }
    nTimeBestReceived = 0;
    fLargeWorkForkFound = false;
    fLargeWorkInvalidChainFound = false;
    minRelayTxFee = CFeeRate(10000);
    nStakeMinAge = 3600;
    nReserveBalance = 0;
    fImporting = false;
    fReindex = false;
    fTxIndex = true;
    fIsBareMultisigStd = true;
    fCheckBlockIndex = false;
    fVerifyingBlocks = false;
    fAcceptAlerts = true;
    nCoinCacheSize = 5000;
    nMaxTipAge = 2147483647;
    nScriptCheckThreads = 0;
    fClearSpendCache = false;
    fCheckpointsEnabled = true;
}

/** The root of the chain fixtures: BasicTestingSetup with the chain layer reset too. */
class ChainTestingSetup : public BasicTestingSetup
{
protected:
    ChainTestingSetup() { AddProcessStateReset(&ResetChainState); }
};

/**
 * Block trees in the process-wide block index (mapBlockIndex) on the unit-test network,
 * with the block-index consistency check on: entries with synthetic hashes, linked, skip
 * pointers built, chain work summed.
 */
class BlockTreeTest : public ChainTestingSetup
{
protected:
    void SetUp() override
    {
        ChainTestingSetup::SetUp();
        fCheckBlockIndex = true;
    }

    // A header-only entry (BLOCK_VALID_TREE) under pprev; the genesis hash for no parent.
    CBlockIndex* AddHeader(CBlockIndex* pprev, uint32_t nBits = 0x1e0fffff) EXCLUSIVE_LOCKS_REQUIRED(cs_main)
    {
        uint256 hash = Params().HashGenesisBlock();
        if (pprev) {
            hash = uint256(++nHashCounter);
            hash |= uint256(0xEE) << 248; // never the genesis hash
        }
        CBlockIndex* pindex = InsertBlockIndex(hash);
        pindex->pprev = pprev;
        pindex->nHeight = pprev ? pprev->nHeight + 1 : 0;
        pindex->nBits = nBits;
        pindex->nTime = 1600000000 + pindex->nHeight * 60;
        pindex->BuildSkip();
        pindex->nChainWork = (pprev ? pprev->nChainWork : uint256()) + GetBlockProof(*pindex);
        pindex->RaiseValidity(BLOCK_VALID_TREE);
        return pindex;
    }

    // n header-only entries on top of pprev; returns the last.
    CBlockIndex* AddHeaders(CBlockIndex* pprev, int n) EXCLUSIVE_LOCKS_REQUIRED(cs_main)
    {
        for (int i = 0; i < n; i++)
            pprev = AddHeader(pprev);
        return pprev;
    }

    // Stores the block data of an entry (one transaction), linking what becomes linkable.
    void ReceiveData(CBlockIndex* pindex) EXCLUSIVE_LOCKS_REQUIRED(cs_main)
    {
        CBlock block;
        block.vtx.resize(1);
        CValidationState state;
        ASSERT_TRUE(ReceivedBlockTransactions(block, state, pindex, CDiskBlockPos(0, 8 + nHashCounter)));
    }

    // Headers with data from pprev up (data received in order); returns the last.
    CBlockIndex* AddBlocks(CBlockIndex* pprev, int n) EXCLUSIVE_LOCKS_REQUIRED(cs_main)
    {
        for (int i = 0; i < n; i++) {
            pprev = AddHeader(pprev);
            ReceiveData(pprev);
        }
        return pprev;
    }

    // Connects the chain up to pindex (validity BLOCK_VALID_SCRIPTS) and makes it the tip,
    // pruning the candidates as best-chain activation does.
    void Activate(CBlockIndex* pindex) EXCLUSIVE_LOCKS_REQUIRED(cs_main)
    {
        for (CBlockIndex* pwalk = pindex; pwalk; pwalk = pwalk->pprev)
            pwalk->RaiseValidity(BLOCK_VALID_SCRIPTS);
        chainActive.SetTip(pindex);
        PruneBlockIndexCandidates();
    }

private:
    uint64_t nHashCounter = 0;
};

#endif // ZELQUENT_TEST_UTIL_CHAINSETUP_H
