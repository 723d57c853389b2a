#ifndef ZELQUENT_TEST_UTIL_REGTESTCHAINSETUP_H
#define ZELQUENT_TEST_UTIL_REGTESTCHAINSETUP_H

// The regression-test chain members of the chain fixtures (chainsetup.h), each with the
// genesis block connected and the chain ready to grow:
//
//   RegtestChainTest        on disk over the chain-state databases of a fresh data
//                           directory plus a zerocoin database, where CloseAndReopen closes
//                           and reopens everything as a restart would;
//   RegtestMemoryChainTest  in memory, over a coins cache on an empty view;
//   ActivationTest          a regression-test node's chain state on disk for the
//                           block-processing tests: the genesis block set up as on a first
//                           start, the block-index consistency check on after every change,
//                           fakes of the P2P layer that record what would reach peers, and
//                           helpers that mine and process blocks.

#include "blockaccept.h"
#include "blockdbinit.h"
#include "blockimport.h"
#include "blockrecords.h"
#include "blocktree.h"
#include "blocktreedb.h"
#include "chainactivation.h"
#include "chainstate.h"
#include "coins.h"
#include "coinsviewdb.h"
#include "flushstate.h"
#include "loadblockindex.h"
#include "peernetwork.h"
#include "peerstate.h"
#include "test/chaindatabases.h"
#include "test/regtestblocks.h"
#include "test/regtestchain.h"
#include "test/regtestchainfile.h"
#include "test/util/eccenvironment.h"
#include "test/util/seamfakes.h"
#include "test/util/seams.h"
#include "test/util/storagesetup.h"
#include "test/util/validationsetup.h"
#include "txmempool.h"
#include "validationstate.h"
#include "zerocoindb.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

class RegtestChainTest : public ChainStorageTest
{
protected:
    std::unique_ptr<RegtestChain> chain;

    RegtestChainTest() { AddValidationStateResets(); }

    virtual RegtestChain::Storage Storage() const { return RegtestChain::Storage::ON_DISK; }

    void SetUp() override
    {
        ChainStorageTest::SetUp();
        zerocoinDB = new CZerocoinDB(1 << 20);
        chain.reset(new RegtestChain(Storage()));
        chain->Genesis();
    }

    void TearDown() override
    {
        chain.reset();
        ChainStorageTest::TearDown();
    }

    /** Flushes the chain state, closes the databases and unloads the index, then opens
     *  the databases again with an empty index, as the next start finds them. */
    void CloseAndReopen()
    {
        CValidationState state;
        ASSERT_TRUE(FlushStateToDisk(state, FLUSH_ALWAYS));
        CloseTestChainDatabases(pcoinsdb);
        OpenTestChainDatabases(pcoinsdb, 1 << 20, true);
    }
};

class RegtestMemoryChainTest : public StorageTest
{
protected:
    CCoinsView viewEmpty;
    std::unique_ptr<CCoinsViewCache> coinsTip;
    std::unique_ptr<RegtestChain> chain;

    RegtestMemoryChainTest() { AddValidationStateResets(); }

    CBaseChainParams::Network Network() const override { return CBaseChainParams::REGTEST; }

    void SetUp() override
    {
        StorageTest::SetUp();
        {
            LOCK(cs_main);
            coinsTip.reset(new CCoinsViewCache(&viewEmpty));
            pcoinsTip = coinsTip.get();
        }
        chain.reset(new RegtestChain(RegtestChain::Storage::IN_MEMORY));
        chain->Genesis();
    }

    void TearDown() override
    {
        chain.reset();
        StorageTest::TearDown();
    }
};

class ActivationTest : public ChainStorageTest
{
protected:
    FakePeerNetwork network;
    FakePeerStates peers;
    ScopedSeam<CPeerNetwork> installNetwork{SetPeerNetwork, network};
    ScopedSeam<CPeerStates> installPeers{SetPeerStates, peers};
    CBasicKeyStore keystore;
    // The state of the last ProcessNewBlock call made through Process.
    CValidationState stateLast;

    ActivationTest() { AddValidationStateResets(); }

    void SetUp() override
    {
        ChainStorageTest::SetUp();
        // The import's "reindex" lines beside the storage ones.
        SetLogCategories({"coindb", "zero", "reindex"});
        zerocoinDB = new CZerocoinDB(1 << 20);
        fCheckBlockIndex = true;
        mempool.SetCheckPool(true);
        AddRegtestCoinKeys(keystore);
        if (SetUpGenesis()) {
            ASSERT_TRUE(LoadBlockIndex());
        }
    }

    /** Whether SetUp writes and connects the genesis block; a test of that itself says no. */
    virtual bool SetUpGenesis() const { return true; }

    static CBlockIndex* Tip()
    {
        LOCK(cs_main);
        return chainActive.Tip();
    }

    static int Height()
    {
        LOCK(cs_main);
        return chainActive.Height();
    }

    static CBlockIndex* Lookup(const uint256& hash)
    {
        LOCK(cs_main);
        BlockMap::iterator it = mapBlockIndex.find(hash);
        return it == mapBlockIndex.end() ? nullptr : it->second;
    }

    /** ProcessNewBlock with a fresh state, kept in stateLast. */
    bool Process(const CBlock& block, CNode* pfrom = nullptr)
    {
        stateLast = CValidationState();
        return ProcessNewBlock(stateLast, pfrom, &block, nullptr);
    }

    /** Mines n blocks on pprev (the tip by default), processes each and returns the last entry. */
    CBlockIndex* Extend(int n, const CBlockIndex* pprev = nullptr, uint32_t nExtraNonce = 0)
    {
        if (pprev == nullptr)
            pprev = Tip();
        for (int i = 0; i < n; i++) {
            const CBlock block = MineRegtestChildBlock(pprev, {}, nExtraNonce);
            EXPECT_TRUE(Process(block)) << stateLast.GetRejectReason();
            pprev = Lookup(block.GetHash());
        }
        return const_cast<CBlockIndex*>(pprev);
    }

    /**
     * Shuts the chain state down and starts it again as the daemon does: flushes, closes
     * every database and empties the in-memory index, then reopens the databases, loads
     * the block index from them and activates the best chain. With fCrash nothing is
     * flushed first, as when the process is killed.
     */
    void Restart(bool fCrash = false)
    {
        if (!fCrash)
            FlushStateToDiskAlways();
        mempool.Clear();
        CloseTestChainDatabases(pcoinsdb);
        ClearBlocksAwaitingParent();

        OpenTestChainDatabases(pcoinsdb, 1 << 20, true);
        {
            std::string strError;
            LOCK(cs_main);
            ASSERT_TRUE(LoadBlockIndexDB(strError)) << strError;
        }
        ASSERT_TRUE(LoadBlockIndex());
        CValidationState state;
        ASSERT_TRUE(ActivateBestChain(state));
    }

    /** The block of an entry, read back from the block files. */
    static CBlock ReadBlock(const CBlockIndex* pindex)
    {
        CBlock block;
        EXPECT_TRUE(ReadBlockFromDisk(block, pindex));
        return block;
    }
};

#endif // ZELQUENT_TEST_UTIL_REGTESTCHAINSETUP_H
