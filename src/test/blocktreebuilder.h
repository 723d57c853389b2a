#ifndef ZELQUENT_TEST_BLOCKTREEBUILDER_H
#define ZELQUENT_TEST_BLOCKTREEBUILDER_H

#include "blocktree.h"
#include "chainparams.h"
#include "chainstate.h"
#include "pow.h"

#include <gtest/gtest.h>

#include <cstdint>

// Builds block trees in the process-wide block index (mapBlockIndex) for the unit-test
// network: entries with synthetic hashes, linked, skip pointers built, chain work summed.
// The block index is unloaded before and after each test.
class BlockTreeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SelectParams(CBaseChainParams::UNITTEST);
        UnloadBlockIndex();
        fCheckBlockIndex = true;
    }

    void TearDown() override
    {
        fCheckBlockIndex = false;
        UnloadBlockIndex();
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

#endif // ZELQUENT_TEST_BLOCKTREEBUILDER_H
