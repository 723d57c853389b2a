/*
 * Exercises taking blocks off the active chain, by InvalidateBlock and by
 * DisconnectBlocksAndReprocess, and getting them back. Invalidation leaves failure marks that keep
 * a branch from being chosen until ReconsiderBlock clears them; a replay leaves none, so
 * ActivateBestChain alone reconnects the blocks. The tests check height, status bits and the
 * candidate set after each step.
 */
#include "test/util/regtestchainsetup.h"

#include "blockfiles.h"
#include "blocktree.h"
#include "chainstate.h"
#include "reorg.h"
#include "test/util/outputcapture.h"

#include <cstdio>

TEST_F(ActivationTest, InvalidatingABlockFiveBelowTheTipDisconnectsSix)
{
    CBlockIndex* pindexTip = Extend(10);
    CBlockIndex* pindexBad = pindexTip->GetAncestor(5);
    {
        LOCK(cs_main);
        CValidationState state;
        ASSERT_TRUE(InvalidateBlock(state, pindexBad));
        EXPECT_TRUE(state.IsValid());
        EXPECT_EQ(chainActive.Tip(), pindexTip->GetAncestor(4));
        // The block itself carries both failure bits because it was also disconnected; one marked
        // off the chain gets BLOCK_FAILED_VALID alone, as the next test shows.
        EXPECT_EQ(pindexBad->nStatus & BLOCK_FAILED_MASK, static_cast<uint32_t>(BLOCK_FAILED_MASK));
        for (int h = 6; h <= 10; h++)
            EXPECT_EQ(pindexTip->GetAncestor(h)->nStatus & BLOCK_FAILED_MASK, static_cast<uint32_t>(BLOCK_FAILED_CHILD))
                << h;
        EXPECT_EQ(pindexBestInvalid, pindexBad);
        // Data and undo data stay for a reconsideration.
        EXPECT_TRUE(pindexTip->nStatus & BLOCK_HAVE_UNDO);
        EXPECT_EQ(pcoinsTip->GetBestBlock(), pindexTip->GetAncestor(4)->GetBlockHash());
    }
    CValidationState state;
    EXPECT_TRUE(ActivateBestChain(state));
    EXPECT_EQ(Height(), 4);

    {
        LOCK(cs_main);
        // Only clears the marks. The chain moves in the ActivateBestChain call that follows, made
        // without holding cs_main here.
        ReconsiderBlock(state, pindexBad);
    }
    EXPECT_TRUE(ActivateBestChain(state));
    EXPECT_EQ(Tip(), pindexTip);
}

TEST_F(ActivationTest, InvalidatingTheTipDisconnectsOneAndABlockOffTheChainOnlyMarksIt)
{
    CBlockIndex* pindexFork = Extend(3);
    CBlockIndex* pindexSide = Extend(1, pindexFork->pprev, 1); // equal work: stays a side branch
    CBlockIndex* pindexTip = Extend(1, pindexFork);
    LOCK(cs_main);
    CValidationState state;
    ASSERT_TRUE(InvalidateBlock(state, pindexSide));
    EXPECT_EQ(chainActive.Tip(), pindexTip);
    EXPECT_EQ(pindexSide->nStatus & BLOCK_FAILED_MASK, static_cast<uint32_t>(BLOCK_FAILED_VALID));

    ASSERT_TRUE(InvalidateBlock(state, pindexTip));
    EXPECT_EQ(chainActive.Tip(), pindexFork);
    EXPECT_EQ(pindexTip->nStatus & BLOCK_FAILED_MASK, static_cast<uint32_t>(BLOCK_FAILED_MASK));
    // The new tip came back among the candidates, the failed branch did not.
    EXPECT_TRUE(setBlockIndexCandidates.count(pindexFork));
    EXPECT_FALSE(setBlockIndexCandidates.count(pindexSide));
}

TEST_F(ActivationTest, InvalidatingTheGenesisBlockIsRefused)
{
    Extend(2);
    LOCK(cs_main);
    CBlockIndex* pindexGenesis = chainActive.Genesis();
    CValidationState state;
    EXPECT_FALSE(InvalidateBlock(state, pindexGenesis));
    EXPECT_TRUE(state.IsError());
    EXPECT_EQ(chainActive.Height(), 2);
    EXPECT_FALSE(pindexGenesis->nStatus & BLOCK_FAILED_MASK);
}

TEST_F(ActivationTest, ReplayDisconnectsCountPlusOneAndRefusesToReachTheGenesisBlock)
{
    CBlockIndex* pindexTip = Extend(4);
    EXPECT_TRUE(DisconnectBlocksAndReprocess(0));
    EXPECT_EQ(Height(), 3);
    // No mark is left, or the ActivateBestChain call at the end could not return to this tip.
    EXPECT_FALSE(pindexTip->nStatus & BLOCK_FAILED_MASK);

    // From height 3: 3 + 1 disconnections would leave no tip.
    const std::string strLog = CaptureLog([] { EXPECT_FALSE(DisconnectBlocksAndReprocess(3)); });
    EXPECT_NE(strLog.find("DisconnectBlocksAndReprocess: Got command to replay 3 blocks\n"), std::string::npos);
    EXPECT_EQ(Height(), 3);
    // 2 + 1 disconnections from height 3 end exactly on the genesis block, the furthest a replay
    // may go.
    EXPECT_TRUE(DisconnectBlocksAndReprocess(2));
    EXPECT_EQ(Height(), 0);

    CValidationState state;
    EXPECT_TRUE(ActivateBestChain(state));
    EXPECT_EQ(Tip(), pindexTip);
}

TEST_F(ActivationTest, ReplayStopsAtTheFirstFailedDisconnection)
{
    CBlockIndex* pindexTip = Extend(5);
    // The undo data of the block below the tip no longer matches its checksum.
    const CDiskBlockPos pos = pindexTip->pprev->GetUndoPos();
    FILE* file = std::fopen(GetBlockPosFilename(pos, "rev").string().c_str(), "rb+");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(std::fseek(file, pos.nPos, SEEK_SET), 0);
    const int ch = std::fgetc(file);
    // The read moved the position on by one, and a stream open for update needs a seek between a
    // read and a write.
    ASSERT_EQ(std::fseek(file, pos.nPos, SEEK_SET), 0);
    // Flipping all eight bits changes the byte whatever it was. Closing the file then flushes it
    // before the node reads it.
    std::fputc(ch ^ 0xff, file);
    std::fclose(file);

    // Asks for three disconnections: block 5 comes off, block 4 fails on its undo data, and block
    // 3 is never tried.
    EXPECT_FALSE(DisconnectBlocksAndReprocess(2));
    EXPECT_EQ(Height(), 4); // one disconnected, then the failure
}
