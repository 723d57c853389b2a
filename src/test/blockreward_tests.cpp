/*
 * Checks the block reward schedule, the masternode share and the supply arithmetic, then the
 * recount of the money supply over blocks stored on disk. The recount tests share a fixture that
 * stores and connects a small chain, marks the supply of every index entry with -1 and works out
 * the expected change of each block from its own outputs. A test then runs the recount under
 * cs_main and compares the entries in memory, their database records, the progress signals or the
 * log with those changes. A derived fixture does the same on the unit-test network, where the
 * heights of the special rules can be moved, and puts them back afterwards.
 */
#include "blockreward.h"

#include "blockrecords.h"
#include "invalid.h"
#include "noui.h"
#include "test/storagechain.h"
#include "test/util/outputcapture.h"
#include "test/util/storagesetup.h"
#include "ui_interface.h"
#include "utilmoneystr.h"
#include "chainstate.h"

#include <gtest/gtest.h>

#include <boost/signals2/connection.hpp>

#include <string>
#include <utility>
#include <vector>

namespace {

// The table holds the last height of the 1,000 coin reward, so both sides of the step are checked:
// on the test network 200 still pays 1,000 and 201 pays 500. A negative height pays nothing, and a
// height close to the limit of a 32-bit int still pays 500, with no overflow on the way.
TEST(BlockValue, ScheduleOnEveryNetwork)
{
    const struct {
        CBaseChainParams::Network network;
        int nLastPowHeight;
    } networks[] = {
        {CBaseChainParams::MAIN, 10000},
        {CBaseChainParams::TESTNET, 200},
        {CBaseChainParams::REGTEST, 250},
        {CBaseChainParams::UNITTEST, 10000},
    };
    for (const auto& n : networks) {
        SCOPED_TRACE(n.nLastPowHeight);
        SelectParams(n.network);
        EXPECT_EQ(GetBlockValue(-1), 0);
        EXPECT_EQ(GetBlockValue(0), 10000000 * COIN);
        EXPECT_EQ(GetBlockValue(1), 1000 * COIN);
        EXPECT_EQ(GetBlockValue(n.nLastPowHeight), 1000 * COIN);
        EXPECT_EQ(GetBlockValue(n.nLastPowHeight + 1), 500 * COIN);
        EXPECT_EQ(GetBlockValue(2000000000), 500 * COIN);
    }
}

// The share is 60 per cent in whole units with the fraction dropped: of 9 units, 5.4 becomes 5,
// and of a single unit nothing is left.
TEST(MasternodeShare, SixtyPerCentTruncated)
{
    SelectParams(CBaseChainParams::TESTNET);
    // On the test network the share starts at height 200; on the main network, further down, it is
    // paid from height 0.
    EXPECT_EQ(GetMasternodeShare(199, 500 * COIN), 0);
    EXPECT_EQ(GetMasternodeShare(200, 500 * COIN), 300 * COIN);

    SelectParams(CBaseChainParams::MAIN);
    const std::pair<CAmount, CAmount> cases[] = {
        {500 * COIN, 300 * COIN},
        {1000 * COIN, 600 * COIN},
        {1, 0},
        {7, 4}, // 4.2
        {9, 5}, // 5.4
        {0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetMasternodeShare(0, c.first), c.second) << c.first;
    EXPECT_EQ(GetMasternodeShare(199, 500 * COIN), 300 * COIN);
}

TEST(MoneySupplyRule, FromThePredecessor)
{
    CBlockIndex prev;
    prev.nMoneySupply = 1000 * COIN;
    CBlockIndex index;
    index.pprev = &prev;
    // 1,010 out, 20 in of which 1 fee: the supply grows by 990, the mint adds the fee back.
    ApplyBlockMoneySupply(index, 1010 * COIN, 20 * COIN, 1 * COIN);
    // 1,000 + 1,010 - 20 = 1,990 for the supply, and 990 + 1 = 991 for the mint.
    EXPECT_EQ(index.nMoneySupply, 1990 * COIN);
    EXPECT_EQ(index.nMint, 991 * COIN);

    // Without a predecessor the supply starts from 0, so supply and mint are the same 50.
    CBlockIndex first;
    ApplyBlockMoneySupply(first, 50 * COIN, 0, 0);
    EXPECT_EQ(first.nMoneySupply, 50 * COIN);
    EXPECT_EQ(first.nMint, 50 * COIN);
}

// --- the recount over blocks on disk ----------------------------------------------------

class SupplyRecountTest : public ChainStorageTest
{
protected:
    // vBlocks, vIndex and vDelta grow together in BuildChain: position h in each belongs to height
    // h.
    std::vector<CBlock> vBlocks;
    // Not owned here. StoredSupplies empties the block index, so these pointers must not be used
    // after it.
    std::vector<CBlockIndex*> vIndex;
    // What each block adds to the supply, computed here from the blocks' own outputs.
    std::vector<CAmount> vDelta;
    // Title and percentage of each progress signal, in the order of arrival.
    std::vector<std::pair<std::string, int>> vProgress;
    boost::signals2::connection progressConnection;

    void SetUp() override
    {
        ChainStorageTest::SetUp();
        // No transaction index: spent outputs are found through the coins of their blocks.
        fTxIndex = false;
        // The slot captures this, so TearDown has to disconnect it before the fixture is
        // destroyed.
        progressConnection = uiSignals.ProgressUpdate.connect(
            [this](const std::string& strTitle, int nPercent) { vProgress.emplace_back(strTitle, nPercent); });
    }

    // The flag, the outpoint list, the signal and the active chain are global to the process, so
    // what a test changed would reach the next one. The base class is torn down last, when
    // chainActive no longer points at any entry.
    void TearDown() override
    {
        progressConnection.disconnect();
        {
            LOCK(cs_main);
            chainActive.SetTip(nullptr);
        }
        setInvalidOutPoints.clear();
        fTxIndex = true;
        ChainStorageTest::TearDown();
    }

    // Blocks 0 to nTip stored and connected; each supply set to a value the recount must replace.
    void BuildChain(int nTip) EXCLUSIVE_LOCKS_REQUIRED(cs_main)
    {
        for (int h = 0; h <= nTip; h++) {
            // From height 2 on a block spends the previous coinbase (that of height 0, like
            // the genesis block's, is never spendable).
            const CTransaction* prevCoinbase = h > 1 ? &vBlocks.back().vtx[0] : nullptr;
            const CBlock block = MakeTestBlock(h > 0 ? vBlocks.back().GetHash() : uint256(), h, prevCoinbase);
            CBlockIndex* pindex = StoreTestBlock(block, h > 0 ? vIndex.back() : nullptr);
            // A failed ASSERT leaves only this helper, not the calling test, which would go on
            // with a shorter chain.
            ASSERT_NE(pindex, nullptr);
            ASSERT_TRUE(ConnectTestBlock(block, pindex));
            // All outputs of the block, less the one older output it spends: output 1 of the
            // previous coinbase. Transaction fees therefore cancel out, as they are spent in one
            // place and paid out in another or lost.
            CAmount nDelta = 0;
            for (const CTransaction& tx : block.vtx)
                nDelta += tx.GetValueOut();
            if (prevCoinbase != nullptr)
                nDelta -= prevCoinbase->vout[1].nValue;
            // An entry that still holds -1 after a recount was not touched, which is how the tests
            // below prove that heights were left alone.
            pindex->nMoneySupply = -1;
            // prevCoinbase points into vBlocks and push_back may move the blocks, so it must not
            // be used from here on.
            vBlocks.push_back(block);
            vIndex.push_back(pindex);
            vDelta.push_back(nDelta);
        }
    }

    // The supplies the entries' records in the block tree database carry.
    std::vector<CAmount> StoredSupplies() EXCLUSIVE_LOCKS_REQUIRED(cs_main)
    {
        // The entries in memory are dropped before loading, so that the values read back can come
        // only from the database and not from what the recount left in memory.
        chainActive.SetTip(nullptr);
        UnloadBlockIndex();
        EXPECT_TRUE(pblocktree->LoadBlockIndexGuts());
        std::vector<CAmount> v;
        for (const CBlock& block : vBlocks) {
            auto it = mapBlockIndex.find(block.GetHash());
            // -2 stands for a block without a record, to tell it from the -1 of an entry that was
            // never recounted.
            v.push_back(it == mapBlockIndex.end() ? -2 : it->second->nMoneySupply);
        }
        return v;
    }
};

TEST_F(SupplyRecountTest, ReplaysFromGenesisAndStoresEveryEntry)
{
    LOCK(cs_main);
    BuildChain(5);
    bool fResult = false;
    const std::string strLog = CaptureLog([&] {
        // The test already holds cs_main, which is recursive. It is taken again because the static
        // lock analysis looks at a lambda as a function of its own.
        LOCK(cs_main);
        fResult = RecalculateZELQSupply(0);
    });
    EXPECT_TRUE(fResult);
    EXPECT_NE(strLog.find("RecalculateZELQSupply : block 0...\n"), std::string::npos);

    std::vector<CAmount> vExpected;
    CAmount nSupply = 0;
    // A running sum: changes of a, b and c give the supplies a, a + b and a + b + c.
    for (CAmount nDelta : vDelta)
        vExpected.push_back(nSupply += nDelta);
    std::vector<CAmount> vInMemory;
    for (const CBlockIndex* pindex : vIndex)
        vInMemory.push_back(pindex->nMoneySupply);
    EXPECT_EQ(vInMemory, vExpected);
    // The block at height 0 pays only its coinbase.
    EXPECT_EQ(vExpected[0], vBlocks[0].vtx[0].GetValueOut());

    // Progress: the start, the only height that is a multiple of 1,000 (at the start: 1),
    // the end.
    const std::string strTitle = "Recalculating ZELQ supply...";
    const std::vector<std::pair<std::string, int>> expectedProgress = {{strTitle, 0}, {strTitle, 1}, {"", 100}};
    EXPECT_EQ(vProgress, expectedProgress);

    // Has to come last, since it unloads the entries vIndex points to.
    EXPECT_EQ(StoredSupplies(), vExpected);
}

TEST_F(SupplyRecountTest, StartsFromThePredecessorsStoredSupply)
{
    LOCK(cs_main);
    BuildChain(5);
    // A value the blocks could not add up to, so the result shows whether the recount took it from
    // the entry or summed the chain again.
    vIndex[2]->nMoneySupply = 123456789;
    EXPECT_TRUE(RecalculateZELQSupply(3));
    // Entries below the start height are neither read from genesis on nor rewritten.
    EXPECT_EQ(vIndex[0]->nMoneySupply, -1);
    EXPECT_EQ(vIndex[2]->nMoneySupply, 123456789);
    EXPECT_EQ(vIndex[3]->nMoneySupply, 123456789 + vDelta[3]);
    EXPECT_EQ(vIndex[5]->nMoneySupply, 123456789 + vDelta[3] + vDelta[4] + vDelta[5]);
}

TEST_F(SupplyRecountTest, AboveTheTipChangesNothing)
{
    LOCK(cs_main);
    BuildChain(2);
    // The tip is at height 2, so 3 is the first height out of range; a negative one is refused as
    // well.
    EXPECT_FALSE(RecalculateZELQSupply(3));
    EXPECT_FALSE(RecalculateZELQSupply(-1));
    for (const CBlockIndex* pindex : vIndex)
        EXPECT_EQ(pindex->nMoneySupply, -1);
    // The refusal comes before the first progress signal.
    EXPECT_TRUE(vProgress.empty());
}

// From the tip to the tip there is no way to go; the progress figure still is one.
TEST_F(SupplyRecountTest, TipAloneReportsProgress)
{
    LOCK(cs_main);
    BuildChain(0);
    EXPECT_TRUE(RecalculateZELQSupply(0));
    EXPECT_EQ(vIndex[0]->nMoneySupply, vDelta[0]);
    const std::string strTitle = "Recalculating ZELQ supply...";
    // Start and tip are both 0, so the distance that the percentage is divided by is 0 too; 99 is
    // reported instead of a quotient.
    const std::vector<std::pair<std::string, int>> expectedProgress = {{strTitle, 0}, {strTitle, 99}, {"", 100}};
    EXPECT_EQ(vProgress, expectedProgress);
}

TEST_F(SupplyRecountTest, ProgressAtEveryThousandBlocks)
{
    LOCK(cs_main);
    BuildChain(2500);
    // Drops whatever was signalled while the chain was being built.
    vProgress.clear();
    // Height 500 is no multiple of 1,000, so unlike a recount from 0 this one sends nothing for
    // its first block.
    EXPECT_TRUE(RecalculateZELQSupply(500));
    const std::string strTitle = "Recalculating ZELQ supply...";
    // (1000 - 500) * 100 / 2000 = 25; (2000 - 500) * 100 / 2000 = 75.
    const std::vector<std::pair<std::string, int>> expectedProgress = {
        {strTitle, 0}, {strTitle, 25}, {strTitle, 75}, {"", 100}};
    EXPECT_EQ(vProgress, expectedProgress);
}

TEST_F(SupplyRecountTest, UnreadableBlockStopsTheProcess)
{
    // In this style the child process runs the test again from its start instead of going on from
    // a fork, so it builds its own chain before it reaches the statement.
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    LOCK(cs_main);
    BuildChain(3);
    // One byte off, the position no longer marks the start of the stored block.
    vIndex[2]->nDataPos += 1;
    // EXPECT_DEATH matches what the child writes to standard error, so the console handlers are
    // connected inside the statement, where they affect the child alone.
    EXPECT_DEATH(
        {
            ConnectConsoleHandlers();
            RecalculateZELQSupply(0);
        },
        "fatal internal error");
}

// The unit-test network lets the rule heights be moved.
class UnitTestSupplyRecountTest : public SupplyRecountTest
{
protected:
    CBaseChainParams::Network Network() const override { return CBaseChainParams::UNITTEST; }

    void SetUp() override
    {
        SupplyRecountTest::SetUp();
        ModifiableParams()->SetSkipProofOfWorkCheck(true);
    }

    // The parameters outlive the test as well, so each one changed by a test of this class goes
    // back before the base class is torn down.
    void TearDown() override
    {
        ModifiableParams()->SetSkipProofOfWorkCheck(false);
        ModifiableParams()->SetZerocoinStartHeight(0);
        // Far above the height of any chain built here, so no entry is adjusted unless a test asks
        // for it.
        ModifiableParams()->SetZerocoinRecalculationHeight(999999999);
        ModifiableParams()->SetInvalidAmountFiltered(0);
        SupplyRecountTest::TearDown();
    }
};

TEST_F(UnitTestSupplyRecountTest, FixedStartSupplyOnlyAtAZerocoinStartAboveZero)
{
    LOCK(cs_main);
    BuildChain(4);
    // The zerocoin start at 0: no earlier supply, the recount starts from 0.
    ASSERT_EQ(Params().ZerocoinStartHeight(), 0);
    EXPECT_TRUE(RecalculateZELQSupply(0));
    EXPECT_EQ(vIndex[0]->nMoneySupply, vDelta[0]);

    ModifiableParams()->SetZerocoinStartHeight(2);
    EXPECT_TRUE(RecalculateZELQSupply(2));
    // The recount from 0 left the sum of the first two changes in entry 1. The result shows that
    // at the start height the fixed supply is used in its place.
    EXPECT_EQ(vIndex[2]->nMoneySupply, ZEROCOIN_START_MONEY_SUPPLY + vDelta[2]);
    // One height later it starts from what the predecessor holds.
    vIndex[2]->nMoneySupply = 5 * COIN;
    EXPECT_TRUE(RecalculateZELQSupply(3));
    EXPECT_EQ(vIndex[3]->nMoneySupply, 5 * COIN + vDelta[3]);
}

TEST_F(UnitTestSupplyRecountTest, RecountHeightAdjustsItsOwnEntryOnly)
{
    LOCK(cs_main);
    BuildChain(4);
    // Two listed outpoints still unspent: the first block's coinbase outputs.
    const CTransaction& locked = vBlocks[0].vtx[0];
    // Nothing spends the coinbase of height 0, so this listed output is still unspent when the
    // recount reaches height 3.
    setInvalidOutPoints = {COutPoint(locked.GetHash(), 0)};
    ModifiableParams()->SetZerocoinRecalculationHeight(3);
    ModifiableParams()->SetInvalidAmountFiltered(7 * COIN);

    const std::string strLog = CaptureLog([&] {
        LOCK(cs_main);
        EXPECT_TRUE(RecalculateZELQSupply(0));
    });
    CAmount nRunning = 0;
    for (int h = 0; h <= 3; h++)
        nRunning += vDelta[h];
    const CAmount nLocked = locked.vout[0].nValue;
    EXPECT_EQ(vIndex[3]->nMoneySupply, nRunning + 7 * COIN - nLocked);
    // Entry 4 continues from the plain running sum: neither the 7 coins added nor the locked
    // amount taken off at height 3 is carried on.
    EXPECT_EQ(vIndex[4]->nMoneySupply, nRunning + vDelta[4]);

    // The log shows the three steps in turn: the plain sum, the sum plus 7, and that less the
    // locked output.
    EXPECT_NE(strLog.find("RecalculateZELQSupply : Original money supply=" + FormatAmount(nRunning) + "\n"),
              std::string::npos);
    EXPECT_NE(strLog.find("RecalculateZELQSupply : Adding filtered funds to supply + 7.00 : supply=" +
                          FormatAmount(nRunning + 7 * COIN) + "\n"),
              std::string::npos);
    EXPECT_NE(strLog.find("RecalculateZELQSupply : Removing locked from supply - " + FormatAmount(nLocked) +
                          " : supply=" + FormatAmount(nRunning + 7 * COIN - nLocked) + "\n"),
              std::string::npos);
}

TEST_F(SupplyRecountTest, InvalidUtxoValueCountsOnlyUnspentPlainOutputs)
{
    LOCK(cs_main);
    CMutableTransaction mtx;
    mtx.vin.emplace_back(COutPoint(uint256(1), 0));
    mtx.vout = {CTxOut(5 * COIN, CScript() << OP_TRUE), CTxOut(6 * COIN, CScript() << OP_TRUE),
                CTxOut(7 * COIN, CScript() << OP_ZEROCOINMINT << std::vector<unsigned char>(4, 1))};
    const CTransaction tx(mtx);
    CMutableTransaction mtxOther;
    mtxOther.vin.emplace_back(COutPoint(uint256(2), 0));
    mtxOther.vout = {CTxOut(11 * COIN, CScript() << OP_TRUE)};
    const CTransaction other(mtxOther);
    {
        // Each modifier is a temporary that ends with its statement, so no two changes to the
        // coins are open at the same time.
        pcoinsTip->ModifyCoins(tx.GetHash())->FromTx(tx, 1);
        pcoinsTip->ModifyCoins(other.GetHash())->FromTx(other, 1);
        CTxInUndo undo;
        pcoinsTip->ModifyCoins(tx.GetHash())->Spend(COutPoint(tx.GetHash(), 1), undo);
    }
    // Only the first and the last entry count: 5 + 11 = 16. The others each fail for one reason of
    // their own.
    setInvalidOutPoints = {
        COutPoint(tx.GetHash(), 0),    // counted
        COutPoint(tx.GetHash(), 1),    // spent
        COutPoint(tx.GetHash(), 2),    // a zerocoin mint
        COutPoint(tx.GetHash(), 3),    // no such output
        COutPoint(uint256(99), 0),     // no such transaction
        COutPoint(other.GetHash(), 0), // counted
    };
    // Looking up the unknown transaction must not leave an entry behind in the coins cache, so its
    // size is compared before and after.
    const unsigned int nCacheSize = pcoinsTip->GetCacheSize();
    EXPECT_EQ(GetInvalidUtxoValue(), 16 * COIN);
    EXPECT_EQ(pcoinsTip->GetCacheSize(), nCacheSize);
}

} // namespace
