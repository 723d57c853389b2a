#include "blockrefusals.h"

#include "blocktreedb.h"
#include "payeerefusals.h"
#include "refusalrecord.h"
#include "test/util/validationsetup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

/** The chain of HeaderChainTest (caught up, the fake payment rules synchronised) with a
 *  block tree database in memory, as a node keeps its refusals in. */
class BlockRefusalsTest : public HeaderChainTest
{
protected:
    void SetUp() override
    {
        HeaderChainTest::SetUp();
        LOCK(cs_main);
        Extend(3);
        pblocktree = new CBlockTreeDB(1 << 20, true);
    }
    void TearDown() override
    {
        {
            LOCK(cs_main);
            delete pblocktree;
            pblocktree = nullptr;
        }
        HeaderChainTest::TearDown();
    }

    static std::vector<uint256> Kept()
    {
        std::vector<std::pair<uint256, CRefusalRecord>> vRecords;
        EXPECT_TRUE(pblocktree->ReadRefusals(vRecords));
        std::vector<uint256> vHashes;
        for (const auto& record : vRecords)
            vHashes.push_back(record.first);
        return vHashes;
    }

    /** A restart as far as the refusals go: the memory gone, the view moved on, the kept
     *  refusals loaded. */
    static void Restart()
    {
        ForgetBlockRefusals();
        NotePayeeViewChange();
        LOCK(cs_main);
        ASSERT_TRUE(LoadBlockRefusals());
    }
};

const CBlockVariantKey MAKER{COutPoint(uint256(8), 1), -1, 0};

// The judged refusals of payee and value outlive a restart with their amounts and maker, in
// their order, standing until the synchronised rules judge them under a new view; lasting
// and unchecked refusals do not (the chain makes those again).
TEST_F(BlockRefusalsTest, JudgedRefusalsOfPayeeAndValueOutliveARestart)
{
    const uint256 hashValue(11), hashPayee(10), hashDeep(12), hashChild(13);
    {
        LOCK(cs_main);
        RememberPayeeRefusal(hashValue, nPayeeView, CRefusedValue{5 * COIN, 6 * COIN}, MAKER);
        RememberPayeeRefusal(hashPayee, nPayeeView);
        CRefusedBlock deep;
        deep.reason = BlockRefusal::DEEP_FORK;
        deep.fChecked = true;
        RememberRefusal(hashDeep, deep);
        EXPECT_TRUE(RememberIfOnRefusedBlock(hashChild, hashPayee, 3));
    }
    EXPECT_EQ((std::vector<uint256>{hashPayee, hashValue}), Kept()) << "in hash order";

    Restart();
    LOCK(cs_main);
    EXPECT_EQ((std::vector<uint256>{hashValue, hashPayee}), blockRefusals.PoolEntries(CRefusalMemory::JUDGED_VIEW))
        << "in the order they were made";
    EXPECT_EQ(nullptr, blockRefusals.Find(hashDeep));
    EXPECT_EQ(nullptr, blockRefusals.Find(hashChild));
    const CRefusedBlock* value = blockRefusals.Find(hashValue);
    ASSERT_NE(nullptr, value);
    EXPECT_EQ(BlockRefusal::VALUE, value->reason);
    ASSERT_TRUE(value->value);
    EXPECT_EQ(5 * COIN, value->value->nExpected);
    EXPECT_EQ(6 * COIN, value->value->nMinted);
    ASSERT_NE(nullptr, blockRefusals.FindVariant(MAKER));
    EXPECT_EQ(hashValue, *blockRefusals.FindVariant(MAKER));
    EXPECT_EQ(BlockRefusal::PAYEE, blockRefusals.Find(hashPayee)->reason);

    EXPECT_TRUE(IsRefusalStanding(hashPayee)) << "no time and no restart lifts it";
    NotePayeeViewChange();
    payments.fSynchronised = false;
    EXPECT_TRUE(IsRefusalStanding(hashPayee)) << "judged under the synchronised rules only";
    payments.fSynchronised = true;
    EXPECT_FALSE(IsRefusalStanding(hashPayee)) << "a new view";

    ForgetRefusal(hashValue);
    EXPECT_EQ(std::vector<uint256>{hashPayee}, Kept());
}

// The records stay as bounded as the memory: a refusal pushed out of its pool leaves the
// database too. A record of a later version's reason is skipped.
TEST_F(BlockRefusalsTest, ARefusalPushedOutIsErasedAndAnUnknownRecordSkipped)
{
    {
        LOCK(cs_main);
        for (uint64_t n = 1; n <= MAX_REFUSED_BLOCKS_PER_POOL + 1; n++)
            RememberPayeeRefusal(ArithHash(n), nPayeeView);
        CRefusalRecord later;
        later.nReason = 7;
        ASSERT_TRUE(pblocktree->WriteRefusal(uint256(1), later));
    }
    const std::vector<uint256> vKept = Kept();
    EXPECT_EQ(MAX_REFUSED_BLOCKS_PER_POOL + 1, vKept.size());
    EXPECT_EQ(0, std::count(vKept.begin(), vKept.end(), ArithHash(1))) << "the oldest went";

    Restart();
    LOCK(cs_main);
    EXPECT_EQ(MAX_REFUSED_BLOCKS_PER_POOL, blockRefusals.size());
    EXPECT_EQ(nullptr, blockRefusals.Find(uint256(1)));
    EXPECT_NE(nullptr, blockRefusals.Find(ArithHash(MAX_REFUSED_BLOCKS_PER_POOL + 1)));
}

} // namespace
