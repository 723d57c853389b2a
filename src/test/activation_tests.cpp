#include "test/util/regtestchainsetup.h"

#include "blockfiles.h"
#include "blocktree.h"
#include "chainstate.h"
#include "checkpoints.h"
#include "mempoolaccept.h"
#include "reorg.h"
#include "test/util/outputcapture.h"
#include "ui_interface.h"
#include "validationinterface.h"

#include <boost/filesystem.hpp>

#include <cstdio>

namespace {

/** Counts the tip notifications of the validation hub. */
class TipCounter : public CValidationInterface
{
public:
    int nUpdatedTips = 0;
    void UpdatedBlockTip(const CBlockIndex*) override { nUpdatedTips++; }
};

} // namespace

TEST_F(ActivationTest, APeersBlockThatFailsToConnectComesBackInTheStateForTheCallerToAnswer)
{
    CNode* pnode = network.AddPeer(3);
    peers.AddPeer(3);
    const CBlock block = MineMissingInputBlock(Tip(), 0);
    const std::string strLog = CaptureLog([&] { EXPECT_FALSE(Process(block, pnode)); });
    EXPECT_NE(strLog.find("ProcessNewBlock : ConnectBlock FAILED for block " + block.GetHash().ToString()),
              std::string::npos);
    int nDoS = 0;
    ASSERT_TRUE(stateLast.IsInvalid(nDoS));
    EXPECT_EQ(nDoS, 100);
    EXPECT_TRUE(peers.vRejects.empty());
    EXPECT_TRUE(peers.mapScores.empty());
    EXPECT_TRUE(Lookup(block.GetHash())->nStatus & BLOCK_FAILED_VALID);
    LOCK(cs_main);
    EXPECT_TRUE(mapBlockSource.empty());
}

TEST_F(ActivationTest, AStoredBlockThatFailsToConnectLaterIsAnsweredForItsOwnSource)
{
    CNode* pnode3 = network.AddPeer(3);
    CNode* pnode4 = network.AddPeer(4);
    peers.AddPeer(3);
    peers.AddPeer(4);
    const CBlockIndex* pindexGenesis = Tip();
    Extend(1);
    // Peer 3's block has no more work than the tip: stored, not connected.
    const CBlock blockBad = MineMissingInputBlock(pindexGenesis, 1);
    EXPECT_TRUE(Process(blockBad, pnode3));
    {
        LOCK(cs_main);
        EXPECT_EQ(mapBlockSource.at(blockBad.GetHash()), 3);
    }
    // Peer 4's child makes that branch the heavier one; the bad block is peer 3's.
    EXPECT_TRUE(Process(MineRegtestChildBlock(Lookup(blockBad.GetHash())), pnode4)) << stateLast.GetRejectReason();
    EXPECT_TRUE(stateLast.IsValid());
    ASSERT_EQ(peers.vRejects.size(), 1u);
    EXPECT_EQ(peers.vRejects[0].first, 3);
    EXPECT_EQ(peers.vRejects[0].second.hashBlock, blockBad.GetHash());
    EXPECT_EQ(peers.mapScores, (std::map<NodeId, int>{{3, 100}}));
    EXPECT_EQ(Height(), 1);
    LOCK(cs_main);
    EXPECT_EQ(mapBlockSource.count(blockBad.GetHash()), 0u);
}

TEST_F(ActivationTest, UnknownParentFromAPeerAsksItOnceForTheBlocksBetween)
{
    const std::vector<CBlock> vBlocks = BuildRegtestChain(2);
    CNode* pnode = network.AddPeer(7);

    EXPECT_FALSE(Process(vBlocks[1], pnode));
    EXPECT_TRUE(stateLast.IsValid());
    ASSERT_EQ(network.vGetBlocks.size(), 1u);
    EXPECT_EQ(network.vGetBlocks[0].first, 7);
    {
        LOCK(cs_main);
        EXPECT_EQ(network.vGetBlocks[0].second.vHave, chainActive.GetLocator().vHave);
    }
    EXPECT_EQ(Lookup(vBlocks[1].GetHash()), nullptr);

    // Without a peer the block reaches acceptance, which refuses it without a score.
    EXPECT_FALSE(Process(vBlocks[1]));
    int nDoS = -1;
    EXPECT_TRUE(stateLast.IsInvalid(nDoS));
    EXPECT_EQ(nDoS, 0);
    EXPECT_EQ(stateLast.GetRejectReason(), "bad-prevblk");
    EXPECT_EQ(network.vGetBlocks.size(), 1u);

    EXPECT_TRUE(Process(vBlocks[0], pnode));
    EXPECT_TRUE(Process(vBlocks[1], pnode));
    EXPECT_EQ(Tip()->GetBlockHash(), vBlocks[1].GetHash());
    EXPECT_EQ(network.vGetBlocks.size(), 1u);
}

TEST_F(ActivationTest, DuplicateBlockIsAcceptedAndNotStoredAgain)
{
    const CBlock block = MineRegtestChildBlock(Tip());
    ASSERT_TRUE(Process(block));
    const boost::filesystem::path pathBlk = NetDir() / "blocks" / "blk00000.dat";
    unsigned int nUsed;
    {
        LOCK(cs_LastBlockFile);
        nUsed = vBlockFileInfo[0].nSize;
    }
    const uintmax_t nFileSize = boost::filesystem::file_size(pathBlk);

    const std::string strLog = CaptureLog([&] { EXPECT_TRUE(Process(block)); });
    EXPECT_NE(strLog.find("AcceptBlock() : already have block 1 " + block.GetHash().ToString() + "\n"),
              std::string::npos);
    LOCK(cs_LastBlockFile);
    EXPECT_EQ(vBlockFileInfo[0].nSize, nUsed);
    EXPECT_EQ(boost::filesystem::file_size(pathBlk), nFileSize);
}

TEST_F(ActivationTest, SpamFilterBansAPeerAtItsTwentiethFailedBlockAtOneHeight)
{
    CNode* pnode = network.AddPeer(3);
    peers.AddPeer(3);
    const CBlockIndex* pindexGenesis = Tip();
    for (uint32_t n = 1; n <= 20; n++) {
        const CBlock block = MineNonFinalBlock(pindexGenesis, n);
        std::string strLog;
        strLog = CaptureLog([&] { EXPECT_FALSE(Process(block, pnode)); });
        EXPECT_NE(strLog.find("AcceptBlock FAILED - block spam protection"), std::string::npos);
        int nDoS = 0;
        ASSERT_TRUE(stateLast.IsInvalid(nDoS));
        const CBlockIndex* pindex = Lookup(block.GetHash());
        ASSERT_NE(pindex, nullptr);
        EXPECT_TRUE(pindex->nStatus & BLOCK_FAILED_VALID);
        if (n < 20) {
            EXPECT_EQ(nDoS, 10) << n;
            EXPECT_EQ(peers.mapFilters.at(3).HeightCounts().at(1), static_cast<int>(n));
            EXPECT_EQ(strLog.find("block-spam ban node for sending spam"), std::string::npos);
        } else {
            // The ban: the history is emptied and the state scores 100 more.
            EXPECT_EQ(nDoS, 110);
            EXPECT_TRUE(peers.mapFilters.at(3).HeightCounts().empty());
            EXPECT_NE(strLog.find("ERROR: block-spam ban node for sending spam\n"), std::string::npos);
        }
    }
    // The states carry the scores; whoever passed the blocks in gives them, once.
    EXPECT_TRUE(peers.mapScores.empty());

    // With the filter switched off a failed block is only logged as failed.
    SetArgValue("-blockspamfilter", "0");
    const std::string strLog = CaptureLog([&] { EXPECT_FALSE(Process(MineNonFinalBlock(pindexGenesis, 21), pnode)); });
    EXPECT_NE(strLog.find("ERROR: ProcessNewBlock : AcceptBlock FAILED\n"), std::string::npos);
    EXPECT_TRUE(peers.mapFilters.at(3).HeightCounts().empty());
    EXPECT_TRUE(peers.mapScores.empty());
}

TEST_F(ActivationTest, HeavierBranchReorganisesAndTheDisconnectedTransactionsReturnToThePool)
{
    // Coins of block 1 mature at height 21.
    CBlockIndex* pindexFork = Extend(21);
    const CBlock block1 = ReadBlock(pindexFork->GetAncestor(1));
    const CTransaction& coinbase1 = block1.vtx[0];
    const CTransaction tx1 = SignSpend(keystore, {SpentOutput(coinbase1, 0)},
                                       {CTxOut(coinbase1.vout[0].nValue / 2, RegtestCoinScript(1)),
                                        CTxOut(coinbase1.vout[0].nValue / 2 - 100000, RegtestCoinScript(2))});
    const CTransaction tx2 =
        SignSpend(keystore, {SpentOutput(tx1, 1)}, {CTxOut(tx1.vout[1].nValue - 100000, RegtestCoinScript(3))});

    const CBlock blockA22 = MineRegtestChildBlock(pindexFork, {tx1});
    ASSERT_TRUE(Process(blockA22));
    const CBlock blockA23 = MineRegtestChildBlock(Lookup(blockA22.GetHash()), {tx2});
    ASSERT_TRUE(Process(blockA23));
    EXPECT_EQ(Height(), 23);
    EXPECT_EQ(mempool.Size(), 0u);

    // A branch from height 21 that ends one block higher.
    CBlockIndex* pindexB = Extend(2, pindexFork, 1);
    EXPECT_EQ(Tip()->GetBlockHash(), Lookup(blockA23.GetHash())->GetBlockHash()); // equal work: no switch
    pindexB = Extend(1, pindexB, 1);
    EXPECT_EQ(Tip(), pindexB);
    EXPECT_EQ(Height(), 24);

    EXPECT_TRUE(mempool.Exists(tx1.GetHash()));
    EXPECT_TRUE(mempool.Exists(tx2.GetHash()));
    EXPECT_EQ(mempool.Size(), 2u);
    EXPECT_FALSE(mempool.Exists(blockA22.vtx[0].GetHash()));
    {
        LOCK(cs_main);
        EXPECT_EQ(pcoinsTip->GetBestBlock(), pindexB->GetBlockHash());
        EXPECT_FALSE(pcoinsTip->HaveCoins(tx1.GetHash()));
        EXPECT_TRUE(pcoinsTip->HaveCoins(coinbase1.GetHash()));
        // The old branch stays stored and valid.
        const CBlockIndex* pindexA23 = Lookup(blockA23.GetHash());
        EXPECT_TRUE(pindexA23->IsValid(BLOCK_VALID_SCRIPTS));
        EXPECT_TRUE(pindexA23->nStatus & BLOCK_HAVE_DATA);
    }

    // Back to the first branch once it is heavier again: the pool gives its transactions up.
    Extend(2, Lookup(blockA23.GetHash()));
    EXPECT_EQ(Height(), 25);
    EXPECT_EQ(mempool.Size(), 0u);
}

TEST_F(ActivationTest, AReorganisationKeepsInThePoolWhatTheNewBranchLeavesValid)
{
    // Branch A from 20 to 23, branch B from 20 to 24. On the way down to 20 the pool stands
    // at heights where spends of coinbases that matured on A are immature; on B they are
    // mature again.
    CBlockIndex* pindexFork = Extend(20);
    auto coinbaseOf = [&](int nHeight) { return ReadBlock(pindexFork->GetAncestor(nHeight)).vtx[0]; };
    auto spend = [&](std::vector<SpentOutput> vInputs, CAmount nValue, size_t nKey) {
        return SignSpend(keystore, vInputs, {CTxOut(nValue, RegtestCoinScript(nKey))});
    };
    const CTransaction coinbase2 = coinbaseOf(2), coinbase3 = coinbaseOf(3), coinbase4 = coinbaseOf(4);
    const CAmount nFee = 100000;
    // In A's block 22, as soon as coinbase 2 matured.
    const CTransaction txParent = spend({SpentOutput(coinbase2, 0)}, coinbase2.vout[0].nValue - nFee, 1);
    // In the pool at A's tip: a child of that one that also spends coinbase 4, and a spend
    // of coinbase 3 that B spends too.
    const CTransaction txChild = spend({SpentOutput(txParent, 0), SpentOutput(coinbase4, 0)},
                                       txParent.vout[0].nValue + coinbase4.vout[0].nValue - nFee, 2);
    const CTransaction txLoser = spend({SpentOutput(coinbase3, 0)}, coinbase3.vout[0].nValue - nFee, 3);
    const CTransaction txWinner = spend({SpentOutput(coinbase3, 0)}, coinbase3.vout[0].nValue - 2 * nFee, 1);

    const CBlockIndex* pindexA = Extend(1, pindexFork);
    ASSERT_TRUE(Process(MineRegtestChildBlock(pindexA, {txParent}))) << stateLast.GetRejectReason();
    pindexA = Extend(1, Tip());
    {
        LOCK(cs_main);
        for (const CTransaction& tx : {txChild, txLoser}) {
            CValidationState state;
            ASSERT_TRUE(AcceptToMemoryPool(mempool, state, tx, false, nullptr)) << state.GetRejectReason();
        }
    }

    const CBlock blockB23 = MineRegtestChildBlock(Extend(2, pindexFork, 1), {txWinner}, 1);
    ASSERT_TRUE(Process(blockB23)) << stateLast.GetRejectReason();
    EXPECT_EQ(Tip(), pindexA); // equal work: no switch yet
    const CBlockIndex* pindexB = Extend(1, Lookup(blockB23.GetHash()), 1);
    EXPECT_EQ(Tip(), pindexB);

    // Dropped on the way down in the order child, spend of coinbase 3, parent; offered
    // again parents first. The spend that B's block conflicts with stays out.
    EXPECT_TRUE(mempool.Exists(txParent.GetHash()));
    EXPECT_TRUE(mempool.Exists(txChild.GetHash()));
    EXPECT_FALSE(mempool.Exists(txLoser.GetHash()));
    EXPECT_EQ(mempool.Size(), 2u);
}

TEST_F(ActivationTest, NoNotificationsDuringInitialBlockDownload)
{
    TipCounter counter;
    RegisterValidationInterface(&counter);
    int nUiTips = 0;
    boost::signals2::scoped_connection conn = uiSignals.ChainTipChanged.connect([&](const uint256&) { nUiTips++; });
    network.vNodes = {network.AddPeer(1),       // height unknown
                      network.AddPeer(2, 3000), // ahead by more than the relay margin
                      network.AddPeer(3, 1)};

    fImporting = true;
    Extend(2);
    EXPECT_EQ(counter.nUpdatedTips, 0);
    EXPECT_EQ(nUiTips, 0);
    EXPECT_TRUE(network.vInventory.empty());

    fImporting = false;
    const CBlockIndex* pindex = Extend(1);
    EXPECT_EQ(counter.nUpdatedTips, 1);
    EXPECT_EQ(nUiTips, 1);
    ASSERT_EQ(network.vInventory.size(), 2u);
    EXPECT_EQ(network.vInventory[0].first, 1);
    EXPECT_EQ(network.vInventory[1].first, 3);
    EXPECT_EQ(network.vInventory[0].second.type, 2);
    EXPECT_EQ(network.vInventory[0].second.hash, pindex->GetBlockHash());
    UnregisterValidationInterface(&counter);
}

TEST_F(ActivationTest, BlockFailingOnCorruptStoredDataIsDroppedAndCanBeStoredAgain)
{
    const CBlockIndex* pindexTip = Extend(2);
    const CBlock block3 = MineRegtestChildBlock(pindexTip);
    CBlockIndex* pindex3 = nullptr;
    CBlockIndex* pindex4 = nullptr;
    CBlock block4;
    {
        // Stored without being connected.
        LOCK(cs_main);
        CValidationState state;
        ASSERT_TRUE(AcceptBlock(block3, state, &pindex3, nullptr, false));
        block4 = MineRegtestChildBlock(pindex3);
        ASSERT_TRUE(AcceptBlock(block4, state, &pindex4, nullptr, false));
    }

    // The last byte of block 3 (its last transaction's lock time) changes on disk: the
    // header still reads, the merkle root no longer fits.
    const CDiskBlockPos pos = pindex3->GetBlockPos();
    const unsigned int nSize = static_cast<unsigned int>(block3.GetSerializeSize(SER_TYPE_DISK, nClientVersionNumber));
    FILE* file = std::fopen(GetBlockPosFilename(pos, "blk").string().c_str(), "rb+");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(std::fseek(file, pos.nPos + nSize - 1, SEEK_SET), 0);
    const int ch = std::fgetc(file);
    ASSERT_EQ(std::fseek(file, pos.nPos + nSize - 1, SEEK_SET), 0);
    std::fputc(ch ^ 0x01, file);
    std::fclose(file);

    CValidationState state;
    const std::string strLog = CaptureLog([&] { EXPECT_TRUE(ActivateBestChain(state)); });
    EXPECT_TRUE(state.IsValid());
    EXPECT_NE(strLog.find("its data is dropped so that it can be stored again"), std::string::npos);
    EXPECT_EQ(Tip(), pindexTip);
    {
        LOCK(cs_main);
        EXPECT_FALSE(pindex3->nStatus & (BLOCK_HAVE_DATA | BLOCK_FAILED_MASK));
        EXPECT_EQ(pindex3->nTx, 0u);
        EXPECT_EQ(pindex4->nChainTx, 0u);
        EXPECT_EQ(setBlockIndexCandidates.count(pindex3), 0u);
        EXPECT_EQ(setBlockIndexCandidates.count(pindex4), 0u);
        EXPECT_TRUE(setDirtyBlockIndex.count(pindex3));
        auto range = mapBlocksUnlinked.equal_range(pindex3);
        ASSERT_NE(range.first, range.second);
        EXPECT_EQ(range.first->second, pindex4);
    }
    // Nothing is left to try: a second activation has nothing to do.
    EXPECT_TRUE(ActivateBestChain(state));
    EXPECT_EQ(Tip(), pindexTip);

    // A good copy is stored anew and brings its waiting child along.
    EXPECT_TRUE(Process(block3));
    EXPECT_EQ(Tip(), pindex4);
    EXPECT_NE(pindex3->GetBlockPos(), pos);
}

TEST_F(ActivationTest, ChildOfAFailedParentIsRefusedWithoutAnExactCheckpoint)
{
    CBlockIndex* pindex1 = Extend(1);
    {
        LOCK(cs_main);
        CValidationState state;
        ASSERT_TRUE(InvalidateBlock(state, pindex1));
    }
    const CBlock block2 = MineRegtestChildBlock(pindex1);

    // Checkpoints on, none at height 1; then checkpoints off: both refuse.
    for (bool fCheckpoints : {true, false}) {
        fCheckpointsEnabled = fCheckpoints;
        const std::string strLog = CaptureLog([&] { EXPECT_FALSE(Process(block2)); });
        EXPECT_EQ(strLog.find("Reconsidering block"), std::string::npos);
        int nDoS = 0;
        EXPECT_TRUE(stateLast.IsInvalid(nDoS));
        EXPECT_EQ(nDoS, 100);
        EXPECT_EQ(stateLast.GetRejectReason(), "bad-prevblk");
        EXPECT_TRUE(pindex1->nStatus & BLOCK_FAILED_VALID);
    }
    fCheckpointsEnabled = true;
    EXPECT_EQ(Lookup(block2.GetHash()), nullptr);
}

// The unit-test network carries the main network's checkpoint at height 0, its genesis.
class CheckpointedParentTest : public ActivationTest
{
protected:
    CBaseChainParams::Network Network() const override { return CBaseChainParams::UNITTEST; }
};

TEST_F(CheckpointedParentTest, ChildOfAFailedCheckpointIsStoredAfterTheParentIsReconsidered)
{
    CBlockIndex* pindexGenesis = Tip();
    {
        LOCK(cs_main);
        pindexGenesis->nStatus |= BLOCK_FAILED_VALID;
    }
    const CBlock block1 = MineRegtestChildBlock(pindexGenesis);
    const std::string strLog = CaptureLog([&] { EXPECT_TRUE(Process(block1)) << stateLast.GetRejectReason(); });
    EXPECT_NE(strLog.find("AcceptBlock : Reconsidering block " + pindexGenesis->GetBlockHash().ToString() + " height 0\n"),
              std::string::npos);
    EXPECT_FALSE(pindexGenesis->nStatus & BLOCK_FAILED_MASK);
    const CBlockIndex* pindex1 = Lookup(block1.GetHash());
    ASSERT_NE(pindex1, nullptr);
    EXPECT_TRUE(pindex1->nStatus & BLOCK_HAVE_DATA);
    EXPECT_EQ(Tip(), pindex1);
}

TEST_F(CheckpointedParentTest, ReconsideringACheckpointNeverUndoesTheOperatorsInvalidation)
{
    CBlockIndex* pindexGenesis = Tip();
    CBlockIndex* pindex1 = Extend(1);
    {
        LOCK(cs_main);
        CValidationState state;
        ASSERT_TRUE(InvalidateBlock(state, pindex1));
        pindexGenesis->nStatus |= BLOCK_FAILED_VALID;
    }
    // A competitor of block 1: reconsidering the genesis block would clear block 1 too.
    EXPECT_FALSE(Process(MineRegtestChildBlock(pindexGenesis, {}, 9)));
    EXPECT_EQ(stateLast.GetRejectReason(), "bad-prevblk");
    EXPECT_TRUE(pindex1->nStatus & BLOCK_FAILED_VALID);
    EXPECT_TRUE(pindexGenesis->nStatus & BLOCK_FAILED_VALID);
}

TEST_F(ActivationTest, BlockArrivingAfterTheChainStateWasClosedIsStoredButNotConnected)
{
    // As when a failed start-up load closes the chain state while a submitted block is on its way.
    const CBlock block = MineRegtestChildBlock(Tip());
    const int nHeight = Height();
    CCoinsViewCache* pcoinsSaved;
    {
        LOCK(cs_main);
        pcoinsSaved = pcoinsTip;
        pcoinsTip = nullptr;
    }
    const std::string strLog = CaptureLog([&] { EXPECT_FALSE(Process(block)); });
    EXPECT_NE(strLog.find("ActivateBestChain: the chain state is not loaded"), std::string::npos);
    EXPECT_TRUE(stateLast.IsError());
    EXPECT_EQ(stateLast.GetRejectReason(), "chain-state-not-loaded");
    {
        LOCK(cs_main);
        pcoinsTip = pcoinsSaved;
    }
    EXPECT_EQ(Height(), nHeight);
    CValidationState state;
    EXPECT_TRUE(ActivateBestChain(state));
    EXPECT_EQ(Tip()->GetBlockHash(), block.GetHash());
}
