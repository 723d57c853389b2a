#ifndef ZELQUENT_TEST_ACTIVATIONFIXTURE_H
#define ZELQUENT_TEST_ACTIVATIONFIXTURE_H

// A regression-test node's chain state on disk for the block-processing tests: the
// databases in a temporary data directory, the genesis block set up as on a first start,
// the block-index consistency check on after every change, fakes of the P2P layer that
// record what would reach peers, and helpers that mine and process blocks.

#include "blockaccept.h"
#include "blockdbinit.h"
#include "blockimport.h"
#include "blockrecords.h"
#include "chainactivation.h"
#include "flushstate.h"
#include "loadblockindex.h"
#include "peernetwork.h"
#include "peerstate.h"
#include "test/chaindatabases.h"
#include "test/util/eccenvironment.h"
#include "test/regtestblocks.h"
#include "test/regtestchainfile.h"
#include "test/storagetestsetup.h"
#include "txmempool.h"
#include "validationstate.h"
#include "zerocoindb.h"
#include "chainstate.h"

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

/**
 * The P2P network with the peers a test adds; records what it would send. Below the P2P
 * layer a peer is an opaque CNode, so the fake hands out its own records as peers and
 * reads them back.
 */
class FakePeerNetwork : public CPeerNetwork
{
public:
    /** The connected peers, as ForEachNode walks them. */
    std::vector<CNode*> vNodes;
    std::vector<std::pair<NodeId, CBlockLocator>> vGetBlocks;
    std::vector<std::pair<NodeId, CInv>> vInventory;

    /** A peer with that id and starting height (-1: unknown), not yet in vNodes. */
    CNode* AddPeer(NodeId id, int nStartingHeight = -1)
    {
        peers.push_back(Peer{id, nStartingHeight});
        return reinterpret_cast<CNode*>(&peers.back());
    }

    NodeId GetNodeId(const CNode& node) const override { return PeerOf(node).id; }
    int GetStartingHeight(const CNode& node) const override { return PeerOf(node).nStartingHeight; }
    void ForEachNode(const std::function<void(CNode&)>& fn) override
    {
        for (CNode* pnode : vNodes)
            fn(*pnode);
    }
    void PushGetBlocks(CNode& node, const CBlockLocator& locator, const uint256& hashStop) override
    {
        EXPECT_EQ(hashStop, uint256());
        vGetBlocks.emplace_back(GetNodeId(node), locator);
    }
    void PushInventory(CNode& node, const CInv& inv) override { vInventory.emplace_back(GetNodeId(node), inv); }

private:
    struct Peer {
        NodeId id;
        int nStartingHeight;
    };
    // A deque: the records stay where they are as peers are added.
    std::deque<Peer> peers;

    static const Peer& PeerOf(const CNode& node) { return *reinterpret_cast<const Peer*>(&node); }
};

/** Synchronisation records for the peers a test adds; records scores and rejects. */
class FakePeerStates : public CPeerStates
{
public:
    std::map<NodeId, CBlockSpamFilter> mapFilters;
    std::map<NodeId, int> mapScores;
    std::vector<std::pair<NodeId, BlockRejectNotice>> vRejects;
    std::vector<uint256> vReceived;

    void AddPeer(NodeId id) { mapFilters.emplace(id, CBlockSpamFilter::FromOptions()); }

    void MarkBlockAsReceived(const uint256& hash) override { vReceived.push_back(hash); }
    void Misbehaving(NodeId id, int nHowMuch) override
    {
        if (mapFilters.count(id))
            mapScores[id] += nHowMuch;
    }
    CBlockSpamFilter* GetBlockSpamFilter(NodeId id) override
    {
        auto it = mapFilters.find(id);
        return it == mapFilters.end() ? nullptr : &it->second;
    }
    bool QueueBlockReject(NodeId id, const BlockRejectNotice& reject) override
    {
        if (!mapFilters.count(id))
            return false;
        vRejects.emplace_back(id, reject);
        return true;
    }
};

class ActivationTest : public ChainStorageTest
{
protected:
    FakePeerNetwork network;
    FakePeerStates peers;
    CBasicKeyStore keystore;
    // The state of the last ProcessNewBlock call made through Process.
    CValidationState stateLast;

    void SetUp() override
    {
        ChainStorageTest::SetUp();
        // The import's "reindex" lines beside the storage ones.
        SetLogCategories({"coindb", "zero", "reindex"});
        zerocoinDB = new CZerocoinDB(1 << 20);
        fCheckBlockIndex = true;
        mempool.SetCheckPool(true);
        SetPeerNetwork(&network);
        SetPeerStates(&peers);
        AddRegtestCoinKeys(keystore);
        if (SetUpGenesis()) {
            ASSERT_TRUE(LoadBlockIndex());
        }
    }

    void TearDown() override
    {
        SetPeerNetwork(nullptr);
        SetPeerStates(nullptr);
        mempool.Clear();
        mempool.SetCheckPool(false);
        ClearBlocksAwaitingParent();
        fCheckBlockIndex = false;
        fImporting = false;
        fReindex = false;
        ChainStorageTest::TearDown();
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
            LOCK(cs_main);
            ASSERT_TRUE(LoadBlockIndexDB());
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

#endif // ZELQUENT_TEST_ACTIVATIONFIXTURE_H
