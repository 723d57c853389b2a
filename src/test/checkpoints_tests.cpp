/*
 * Tests checkpoint lookups and the progress estimate. The fixture adds the main network's
 * parameters to BlockTreeTest and turns the global checkpoint switch back on afterwards. The
 * lookups run before and after the genesis block is indexed and then with checkpoints off; the
 * progress test supplies its own checkpoint data and time, so each fraction can be worked out by
 * hand.
 */
#include "chainlocks.h"
#include "checkpoints.h"
#include "test/util/chainsetup.h"

#include <gtest/gtest.h>

namespace
{
class CheckpointsTest : public BlockTreeTest
{
protected:
    void SetUp() override
    {
        BlockTreeTest::SetUp();
        SelectParams(CBaseChainParams::MAIN);
    }
    void TearDown() override
    {
        // Restored here rather than in the test, so that it happens even when the test stops
        // early.
        fCheckpointsEnabled = true;
        BlockTreeTest::TearDown();
    }
};
} // namespace

TEST_F(CheckpointsTest, Lookups)
{
    const uint256 hashGenesis = Params().HashGenesisBlock();
    // The genesis checkpoint, a height without one.
    EXPECT_TRUE(CheckBlockAgainstCheckpoints(0, hashGenesis, false));
    EXPECT_TRUE(CheckBlockAgainstCheckpoints(0, hashGenesis, true));
    EXPECT_FALSE(CheckBlockAgainstCheckpoints(0, uint256(7), false));
    EXPECT_FALSE(CheckBlockAgainstCheckpoints(0, uint256(7), true));
    // The last argument matters only at a height without a checkpoint: false accepts an unknown
    // hash there, true refuses it.
    EXPECT_TRUE(CheckBlockAgainstCheckpoints(5, uint256(7), false));
    EXPECT_FALSE(CheckBlockAgainstCheckpoints(5, uint256(7), true));
    EXPECT_EQ(GetLastCheckpointHeight(), 0);

    LOCK(cs_main);
    // The checkpoint's height comes from the parameters alone, but its index entry exists only
    // once the block is in the index.
    EXPECT_EQ(GetLastCheckpointIndex(), nullptr); // nothing loaded yet
    CBlockIndex* pgenesis = InsertBlockIndex(hashGenesis);
    EXPECT_EQ(GetLastCheckpointIndex(), pgenesis);

    fCheckpointsEnabled = false;
    // With the switch off, the hashes refused above pass, and no index entry is returned although
    // genesis is indexed. The height is still reported.
    EXPECT_TRUE(CheckBlockAgainstCheckpoints(0, uint256(7), true));
    EXPECT_TRUE(CheckBlockAgainstCheckpoints(5, uint256(7), true));
    EXPECT_EQ(GetLastCheckpointHeight(), 0);
    EXPECT_EQ(GetLastCheckpointIndex(), nullptr);
}

TEST_F(CheckpointsTest, VerificationProgress)
{
    CBlockIndex entry;
    entry.nTime = 1700000000;
    entry.nChainTx = 1;
    // The networks' records: every entry with a transaction in its chain is done.
    EXPECT_EQ(GuessVerificationProgress(nullptr), 0.0);
    EXPECT_EQ(GuessVerificationProgress(&entry), 1.0);
    EXPECT_EQ(GuessVerificationProgress(&entry, false), 1.0);

    MapCheckpoints checkpoints = {{0, uint256(1)}};
    CCheckpointData data = {&checkpoints, 1600000000, 1000, 0.0};
    entry.nChainTx = 500;
    // With a daily rate of 0 nothing is expected after the checkpoint, so the result is 500 /
    // 1000.
    EXPECT_DOUBLE_EQ(GuessVerificationProgress(data, &entry, true, 1700000000), 0.5);
    entry.nChainTx = 2000;
    EXPECT_DOUBLE_EQ(GuessVerificationProgress(data, &entry, true, 1700000000), 1.0);

    // 864 transactions a day, one day after the checkpoint.
    data.fTransactionsPerDay = 864.0;
    entry.nChainTx = 600;
    // before 600; after 400 + 864 * 5
    EXPECT_DOUBLE_EQ(GuessVerificationProgress(data, &entry, true, 1600086400), 600.0 / (600 + 400 + 864 * 5));
    // The third argument chooses the weight of transactions after the checkpoint: 5 when true, 1
    // when false.
    EXPECT_DOUBLE_EQ(GuessVerificationProgress(data, &entry, false, 1600086400), 600.0 / (600 + 400 + 864));
    // Past the checkpoint: later transactions weigh 5; half a day since the block.
    entry.nChainTx = 1100;
    entry.nTime = 1600000000;
    // Half a day at 864 a day is 432 expected transactions, so the result is 1500 / (1500 + 2160),
    // about 0.41.
    EXPECT_DOUBLE_EQ(GuessVerificationProgress(data, &entry, true, 1600043200),
                     (1000.0 + 100 * 5) / (1000 + 100 * 5 + 432 * 5));
}
