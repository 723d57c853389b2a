/*
 * Exercises the transaction pool and the two coin views built on top of it. Most tests fill a
 * private pool with a chain of three dependent transactions, remove or confirm something, and then
 * compare the removed list, the pool size, the update counter and the outpoint index mapNextTx,
 * which must stay in step. Others cover prioritisation, which lives apart from the entries, and
 * the self-check, which ends the process when the pool is inconsistent. The view tests read the
 * pool through a coins view layered over pcoinsTip.
 */
#include "txmempool.h"

#include "blocktree.h"
#include "chainstate.h"
#include "coins.h"
#include "coinsviewmempool.h"
#include "coinsviewpoolinputs.h"
#include "logging.h"
#include "policyestimator.h"
#include "test/util/outputcapture.h"
#include "test/util/validationsetup.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <list>
#include <set>
#include <string>
#include <vector>

namespace {

// Keeps the list's order, so comparing the result also checks the order in which transactions were
// removed.
std::vector<uint256> Hashes(const std::list<CTransaction>& txs)
{
    std::vector<uint256> v;
    for (const CTransaction& tx : txs)
        v.push_back(tx.GetHash());
    return v;
}

class MemPoolTest : public ValidationFixture
{
protected:
    // A pool of the fixture's own, new for each test. The process-wide mempool is used in one test
    // only.
    CTxMemPool pool{CFeeRate(DEFAULT_MIN_RELAY_TX_FEE)};

    // A chain A -> B -> C of pool transactions, A spending a chain coin.
    CTransaction funding, txA, txB, txC;

    // The base SetUp must run first, because the funding coin and scriptKey come from it.
    void SetUp() override
    {
        ValidationFixture::SetUp();
        funding = FundKey(10 * COIN, 50);
        // A's 10 COIN input becomes outputs of 9 and 0.5 COIN. Output 0 feeds B; output 1 stays
        // free, so that tests can hang a second child on A.
        txA = CTransaction(Spend(Outputs(funding), {CTxOut(9 * COIN, scriptKey), CTxOut(COIN / 2, scriptKey)}));
        txB = CTransaction(Spend({{txA, 0}}, {CTxOut(8 * COIN, scriptKey)}));
        txC = CTransaction(Spend({{txB, 0}}, {CTxOut(7 * COIN, scriptKey)}));
    }

    // Adds parents before children. Each transaction has one input, so the pool gains three
    // entries and mapNextTx three outpoints.
    void AddChain(CTxMemPool& p)
    {
        for (const CTransaction& tx : {txA, txB, txC})
            p.AddUnchecked(tx.GetHash(), Entry(tx, COIN / 2));
    }

    // Takes the pool's lock itself, so a test can ask for the index size without locking around
    // the call.
    size_t NextTxCount(const CTxMemPool& p)
    {
        LOCK(p.cs);
        return p.mapNextTx.size();
    }
};

// Priority starts at the value given on entry and grows with age: by the blocks since entry times
// the input value, divided by the modified size.
TEST_F(MemPoolTest, EntryMeasuresTheTransaction)
{
    const CTxMemPoolEntry entry(txA, 1000, 77, 1.5, 90);
    EXPECT_EQ(entry.GetTxSize(), ::GetSerializeSize(txA, SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION));
    EXPECT_EQ(entry.GetFee(), 1000);
    EXPECT_EQ(entry.GetTime(), 77);
    EXPECT_EQ(entry.GetHeight(), 90u);
    EXPECT_DOUBLE_EQ(entry.GetPriority(90), 1.5);
    const double dModSize = txA.GetModifiedSize(static_cast<unsigned int>(entry.GetTxSize()));
    // Outputs plus fee give back the value of the inputs. At height 100 the entry from height 90
    // is 10 blocks old, hence the factor 10.0 below.
    const double dValue = static_cast<double>(txA.GetValueOut() + 1000);
    EXPECT_DOUBLE_EQ(entry.GetPriority(100), 1.5 + 10.0 * dValue / dModSize);
    // A height below the entry height is a huge unsigned age.
    EXPECT_DOUBLE_EQ(entry.GetPriority(89), 1.5 + 4294967295.0 * dValue / dModSize);

    // A default entry has no transaction to measure, so its size is 0 and its height is the marker
    // MEMPOOL_HEIGHT.
    const CTxMemPoolEntry empty;
    EXPECT_EQ(empty.GetHeight(), MEMPOOL_HEIGHT);
    EXPECT_EQ(empty.GetTxSize(), 0u);
}

TEST_F(MemPoolTest, AddAndLookUp)
{
    AddChain(pool);
    EXPECT_EQ(pool.Size(), 3u);
    // The counter goes up by one per added transaction; later tests show that removals count too.
    EXPECT_EQ(pool.GetTransactionsUpdated(), 3u);
    EXPECT_EQ(pool.GetTotalTxSize(), Entry(txA).GetTxSize() + Entry(txB).GetTxSize() + Entry(txC).GetTxSize());
    EXPECT_EQ(NextTxCount(pool), 3u);
    EXPECT_TRUE(pool.Exists(txB.GetHash()));

    CTransaction found;
    EXPECT_TRUE(pool.Lookup(txB.GetHash(), found));
    EXPECT_EQ(found.GetHash(), txB.GetHash());
    // Starts out as another transaction, to show that a failed lookup leaves the caller's object
    // as it was.
    CTransaction untouched = txC;
    EXPECT_FALSE(pool.Lookup(funding.GetHash(), untouched));
    EXPECT_EQ(untouched.GetHash(), txC.GetHash());

    // Both containers start with a null hash that is not in the pool. It must be gone afterwards,
    // so the two calls replace the contents and do not append.
    std::vector<uint256> vtxid{uint256()};
    pool.QueryHashes(vtxid);
    std::set<uint256> setTxid{uint256()};
    pool.GetTransactions(setTxid);
    const std::set<uint256> expected{txA.GetHash(), txB.GetHash(), txC.GetHash()};
    EXPECT_EQ(std::set<uint256>(vtxid.begin(), vtxid.end()), expected);
    EXPECT_TRUE(std::is_sorted(vtxid.begin(), vtxid.end()));
    EXPECT_EQ(setTxid, expected);
}

// A caller that puts the removed transactions back in list order relies on parents preceding their
// children, so the order is compared and not just the set.
TEST_F(MemPoolTest, RecursiveRemovalGoesParentsFirst)
{
    AddChain(pool);
    std::list<CTransaction> removed;
    pool.Remove(txA, removed, true);
    EXPECT_EQ(Hashes(removed), (std::vector<uint256>{txA.GetHash(), txB.GetHash(), txC.GetHash()}));
    // Three additions and three removals: the counter counts changes and does not fall when the
    // pool shrinks.
    EXPECT_EQ(pool.GetTransactionsUpdated(), 6u);
    EXPECT_EQ(pool.Size(), 0u);
    EXPECT_EQ(pool.GetTotalTxSize(), 0u);
    EXPECT_EQ(NextTxCount(pool), 0u);
}

// Only A and the index entry for A's own input go. B stays, although its input now names a
// transaction outside the pool; this is what a confirmed parent needs.
TEST_F(MemPoolTest, NonRecursiveRemovalLeavesTheChildren)
{
    AddChain(pool);
    std::list<CTransaction> removed;
    pool.Remove(txA, removed, false);
    EXPECT_EQ(Hashes(removed), std::vector<uint256>{txA.GetHash()});
    EXPECT_EQ(pool.Size(), 2u);
    LOCK(pool.cs);
    EXPECT_EQ(pool.mapNextTx.size(), 2u);
    EXPECT_EQ(pool.mapNextTx.count(txB.vin[0].prevout), 1u);
    EXPECT_EQ(pool.mapNextTx.count(txC.vin[0].prevout), 1u);
}

TEST_F(MemPoolTest, RemovingAnAbsentTransaction)
{
    pool.AddUnchecked(txB.GetHash(), Entry(txB));
    pool.AddUnchecked(txC.GetHash(), Entry(txC));
    // Filled beforehand to show that Remove appends to the list and does not clear it. The A at
    // the front of the later comparison is this one, since A itself was never in the pool.
    std::list<CTransaction> removed{txA};
    pool.Remove(txA, removed, false);
    EXPECT_EQ(removed.size(), 1u);
    // Still the two additions: removing an absent transaction without recursion counts as no
    // update.
    EXPECT_EQ(pool.GetTransactionsUpdated(), 2u);
    EXPECT_EQ(pool.Size(), 2u);

    // Recursive: the pool transactions that spend its outputs still go, with theirs.
    pool.Remove(txA, removed, true);
    EXPECT_EQ(Hashes(removed), (std::vector<uint256>{txA.GetHash(), txB.GetHash(), txC.GetHash()}));
    EXPECT_EQ(pool.Size(), 0u);
}

TEST_F(MemPoolTest, RemoveForBlockTakesConflictsAndForgetsPrioritisation)
{
    AddChain(pool);
    // An unrelated pool transaction that spends an output of the confirmed one.
    const CTransaction txD(Spend({{txA, 1}}, {CTxOut(COIN / 4, scriptKey)}));
    pool.AddUnchecked(txD.GetHash(), Entry(txD));
    // The block holds a double spend of A's input, never seen by the pool.
    const CTransaction txConflict(Spend(Outputs(funding), {CTxOut(5 * COIN, scriptKey)}));
    // Prioritised without being in the pool, so that the block has a delta to forget.
    pool.PrioritiseTransaction(txConflict.GetHash(), txConflict.GetHash().ToString(), 10.0, 10);

    std::list<CTransaction> conflicts;
    // A spends the same outpoint as the confirmed transaction, so it goes as a conflict and takes
    // its descendants B, C and D along, four in all. Only A's place at the front is checked, not
    // the order of the rest.
    pool.RemoveForBlock({txConflict}, 101, conflicts);
    EXPECT_EQ(Hashes(conflicts).size(), 4u);
    EXPECT_EQ(conflicts.front().GetHash(), txA.GetHash());
    EXPECT_EQ(pool.Size(), 0u);
    double dPriority = 0;
    CAmount nFee = 0;
    // ApplyDeltas adds to the values passed in, so a fee that stays 0 means the delta of the
    // confirmed transaction is gone.
    pool.ApplyDeltas(txConflict.GetHash(), dPriority, nFee);
    EXPECT_EQ(nFee, 0);
}

// The confirmed transaction leaves the pool but is not reported as a conflict. Its children stay,
// because the output they spend is now one of the chain.
TEST_F(MemPoolTest, RemoveForBlockKeepsChildrenOfConfirmedTransactions)
{
    AddChain(pool);
    std::list<CTransaction> conflicts;
    pool.RemoveForBlock({txA}, 101, conflicts);
    EXPECT_TRUE(conflicts.empty());
    EXPECT_FALSE(pool.Exists(txA.GetHash()));
    EXPECT_TRUE(pool.Exists(txB.GetHash()));
    EXPECT_TRUE(pool.Exists(txC.GetHash()));
}

TEST_F(MemPoolTest, ZerocoinSpendsHaveNoOutpointEntries)
{
    CMutableTransaction spend;
    // Names the very outpoint that A spends, so an index entry would make the two conflict. The
    // opcode at the start of the script is what marks it as a zerocoin spend.
    spend.vin.emplace_back(txA.vin[0].prevout, CScript() << OP_ZEROCOINPUBLICSPEND);
    spend.vout.emplace_back(COIN, scriptKey);
    const CTransaction tx(spend);
    pool.AddUnchecked(tx.GetHash(), Entry(tx));
    EXPECT_EQ(NextTxCount(pool), 0u);

    // So a plain spend of the same outpoint never finds it as a conflict.
    std::list<CTransaction> removed;
    // Conflicts are found through mapNextTx, and the spend has no entry there.
    pool.RemoveConflicts(txA, removed);
    EXPECT_TRUE(removed.empty());
    EXPECT_TRUE(pool.Exists(tx.GetHash()));
}

// Removing a transaction must drop all of its serials, including those the caller did not name,
// and leave those of other transactions alone.
TEST_F(MemPoolTest, RemovingASerialSpenderReleasesOnlyItsSerials)
{
    // Two zerocoin spends, two serials each; one goes, directly or through one of its serials.
    const auto Spender = [&](uint32_t n) {
        CMutableTransaction spend;
        // Different output indexes give the two transactions different hashes; otherwise they
        // would be one and the same pool entry.
        spend.vin.emplace_back(COutPoint(txA.GetHash(), n), CScript() << OP_ZEROCOINPUBLICSPEND);
        spend.vout.emplace_back(COIN, scriptKey);
        return CTransaction(spend);
    };
    for (const bool fBySerial : {false, true}) {
        // The second round reuses the pool, which still holds tx2 and its serials from the first.
        pool.Clear();
        const CTransaction tx1 = Spender(0), tx2 = Spender(1);
        pool.AddUnchecked(tx1.GetHash(), Entry(tx1), {CBigNum(11), CBigNum(12)});
        pool.AddUnchecked(tx2.GetHash(), Entry(tx2), {CBigNum(21), CBigNum(22)});
        std::list<CTransaction> removed;
        if (fBySerial)
            pool.RemoveSerials({CBigNum(12)}, removed);
        else
            pool.Remove(tx1, removed, true);
        // In the serial round only 12 was named, yet tx1 goes as a whole and 11 is released with
        // it.
        EXPECT_EQ(Hashes(removed), std::vector<uint256>{tx1.GetHash()});
        uint256 hash;
        EXPECT_FALSE(pool.LookupSerial(CBigNum(11), hash));
        EXPECT_FALSE(pool.LookupSerial(CBigNum(12), hash));
        for (const int n : {21, 22}) {
            ASSERT_TRUE(pool.LookupSerial(CBigNum(n), hash));
            EXPECT_EQ(hash, tx2.GetHash());
        }
        // The self-check ends the process on a broken invariant, so merely returning from Check is
        // the expectation here. It is off again before the next round.
        pool.SetCheckPool(true);
        {
            LOCK(cs_main);
            pool.Check(pcoinsTip);
        }
        pool.SetCheckPool(false);
    }
}

// A coinbase output may be spent once it is deep enough. The test moves the spending height by one
// around that point, then takes the coins away altogether.
TEST_F(MemPoolTest, RemoveCoinbaseSpends)
{
    const int nMaturity = Params().CoinbaseMaturity();
    // A coinbase at height 90, while the coin that A spends is an ordinary one, so the chain A, B,
    // C is untouched by the maturity rule.
    const CTransaction reward = Fund({CTxOut(COIN, scriptKey)}, 90, true);
    const CTransaction txReward(Spend(Outputs(reward), {CTxOut(COIN / 2, scriptKey)}));
    AddChain(pool);
    pool.AddUnchecked(txReward.GetHash(), Entry(txReward));

    // Mature at 90 + maturity: nothing goes.
    LOCK(cs_main);
    std::list<CTransaction> removed;
    pool.RemoveCoinbaseSpends(pcoinsTip, static_cast<unsigned int>(90 + nMaturity), removed);
    EXPECT_EQ(pool.Size(), 4u);
    EXPECT_TRUE(removed.empty());
    // One block less: the spend of the coinbase goes.
    pool.RemoveCoinbaseSpends(pcoinsTip, static_cast<unsigned int>(90 + nMaturity - 1), removed);
    EXPECT_EQ(pool.Size(), 3u);
    EXPECT_FALSE(pool.Exists(txReward.GetHash()));
    EXPECT_EQ(Hashes(removed), std::vector<uint256>{txReward.GetHash()});

    // A coin missing from the view (check off): its spender and the descendants go.
    CCoinsViewCache viewNothing(&viewEmpty);
    removed.clear();
    // A's coin cannot be found in the empty view, so A goes, and B and C follow as its
    // descendants. This works only with the self-check off; with it on, a missing coin stops the
    // process.
    pool.RemoveCoinbaseSpends(&viewNothing, 200, removed);
    EXPECT_EQ(pool.Size(), 0u);
    EXPECT_EQ(Hashes(removed), (std::vector<uint256>{txA.GetHash(), txB.GetHash(), txC.GetHash()}));
}

TEST_F(MemPoolTest, ClearCountsAsAnUpdateAndKeepsPrioritisation)
{
    pool.PrioritiseTransaction(txA.GetHash(), "a", 1.0, 1);
    pool.Clear();
    // The pool was empty, and Clear still counts as one update.
    EXPECT_EQ(pool.GetTransactionsUpdated(), 1u);
    AddChain(pool);
    pool.Clear();
    EXPECT_EQ(pool.Size(), 0u);
    EXPECT_EQ(pool.GetTotalTxSize(), 0u);
    EXPECT_EQ(NextTxCount(pool), 0u);
    double dPriority = 0;
    CAmount nFee = 0;
    pool.ApplyDeltas(txA.GetHash(), dPriority, nFee);
    // The fee delta of 1 set at the start has survived both calls to Clear.
    EXPECT_EQ(nFee, 1);
}

TEST_F(MemPoolTest, UnloadingTheBlockIndexEmptiesTheProcessWidePool)
{
    // Registers the step through which UnloadBlockIndex reaches the pool; it has to be in place
    // before the unload below.
    AddMemPoolUnloadStep();
    mempool.AddUnchecked(txA.GetHash(), Entry(txA));
    mempool.PrioritiseTransaction(txA.GetHash(), "a", 1.0, 1);
    UnloadBlockIndex();
    EXPECT_EQ(mempool.Size(), 0u);
    // Prioritisation is no block-index state; it stays.
    double dPriority = 0;
    CAmount nFee = 0;
    mempool.ApplyDeltas(txA.GetHash(), dPriority, nFee);
    EXPECT_EQ(nFee, 1);
}

TEST_F(MemPoolTest, PrioritisationAddsUp)
{
    const std::string strLog = CaptureLog([&] {
        // The second argument is only the text shown in the log, which is why "b" appears there in
        // place of a hash. Deltas are kept under the first argument.
        pool.PrioritiseTransaction(txA.GetHash(), txA.GetHash().ToString(), 1000.0, 5);
        pool.PrioritiseTransaction(txA.GetHash(), txA.GetHash().ToString(), 500.0, -2);
        // Fees are logged as coin amounts: 10000000 of the smallest units appear as 0.10, with at
        // least two decimals kept, while 5 units need all eight.
        pool.PrioritiseTransaction(txB.GetHash(), "b", 0.5, 10000000);
    });
    EXPECT_NE(strLog.find("PrioritiseTransaction: " + txA.GetHash().ToString() +
                          " priority += 1000.000000, fee += 0.00000005\n"),
              std::string::npos);
    EXPECT_NE(strLog.find("PrioritiseTransaction: b priority += 0.500000, fee += 0.10\n"), std::string::npos);

    double dPriority = 1.0;
    CAmount nFee = 100;
    // Deltas for one hash add up and are then added to the caller's values: 1.0 + 1000 + 500 =
    // 1501 and 100 + 5 - 2 = 103.
    pool.ApplyDeltas(txA.GetHash(), dPriority, nFee);
    EXPECT_DOUBLE_EQ(dPriority, 1501.0);
    EXPECT_EQ(nFee, 103);
    // No entry: the caller's values stay; the transaction need not be in the pool.
    pool.ApplyDeltas(txC.GetHash(), dPriority, nFee);
    EXPECT_EQ(nFee, 103);
    pool.ClearPrioritisation(txA.GetHash());
    // Reset so that a leftover delta of 3 would show.
    nFee = 0;
    pool.ApplyDeltas(txA.GetHash(), dPriority, nFee);
    EXPECT_EQ(nFee, 0);
}

TEST_F(MemPoolTest, CheckPassesOnASoundPool)
{
    AddChain(pool);
    // A fourth transaction, spending A's spare output. With one input each, the log line below
    // must count 4 transactions and 4 inputs.
    const CTransaction txD(Spend({{txA, 1}}, {CTxOut(COIN / 4, scriptKey)}));
    pool.AddUnchecked(txD.GetHash(), Entry(txD));
    pool.SetCheckPool(true);
    const std::string strLog = CaptureLog([&] {
        LOCK(cs_main);
        pool.Check(pcoinsTip);
    });
    EXPECT_EQ(strLog, "Checking mempool with 4 transactions and 4 inputs\n");

    // Switched off it logs nothing.
    pool.SetCheckPool(false);
    EXPECT_EQ(CaptureLog([&] {
                  LOCK(cs_main);
                  pool.Check(pcoinsTip);
              }),
              "");
}

// GoogleTest runs suites whose names end in DeathTest before the others, so the suffix matters.
class MemPoolDeathTest : public MemPoolTest
{
};

// Each EXPECT_DEATH statement runs in a child process. The damage it does to the pool or the coins
// is therefore invisible to the parent, and the next case starts from the intact chain again.
TEST_F(MemPoolDeathTest, CheckStopsOnACorruptedPool)
{
    // In this style the child starts the test program anew and runs this test up to the death
    // statement, so the setup must give the same state each time.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Has to be on before the statements below: with the check off, Check does nothing and the
    // missing coin would lead to a plain removal, so nothing would die.
    pool.SetCheckPool(true);
    AddChain(pool);

    // An entry of the outpoint index lost.
    EXPECT_DEATH(
        {
            RemoveDataDirectoryBeforeDying();
            LOCK2(cs_main, pool.cs);
            pool.mapNextTx.erase(txC.vin[0].prevout);
            pool.Check(pcoinsTip);
        },
        "Memory pool invariant broken: it3 != mapNextTx.end");

    // A transaction whose input the chain does not have.
    EXPECT_DEATH(
        {
            RemoveDataDirectoryBeforeDying();
            LOCK(cs_main);
            pcoinsTip->ModifyCoins(funding.GetHash())->Clear();
            pool.Check(pcoinsTip);
        },
        "Memory pool invariant broken: coins && coins->IsAvailable");

    // The same found while removing coinbase spends with the check on.
    EXPECT_DEATH(
        {
            RemoveDataDirectoryBeforeDying();
            CCoinsViewCache viewNothing(&viewEmpty);
            std::list<CTransaction> removed;
            pool.RemoveCoinbaseSpends(&viewNothing, 200, removed);
        },
        "Memory pool invariant broken: coins \\(");
}

// Uses the pool and the chain A, B, C of MemPoolTest as they are; the name only sets these tests
// apart.
class CoinsViewMemPoolTest : public MemPoolTest
{
};

// The view presents a pool transaction as a coins record with its outputs intact, even those
// another pool transaction spends. Callers that care about such spends must apply PruneSpent
// themselves.
TEST_F(CoinsViewMemPoolTest, PoolTransactionsLookUnspent)
{
    AddChain(pool);
    LOCK(cs_main);
    CCoinsViewMemPool view(pcoinsTip, pool);

    CCoins coins;
    ASSERT_TRUE(view.GetCoins(txA.GetHash(), coins));
    // Pool transactions have no block, so the record carries the marker height instead.
    EXPECT_EQ(coins.nHeight, static_cast<int>(MEMPOOL_HEIGHT));
    EXPECT_EQ(coins.nVersion, txA.nVersion);
    EXPECT_EQ(coins.vout, txA.vout);
    // B spends A's output 0, which still reads unspent; PruneSpent applies the pool's spends.
    EXPECT_TRUE(coins.IsAvailable(0));
    // Marks the outputs found in mapNextTx as spent: output 0, taken by B, goes, and output 1
    // stays available.
    pool.PruneSpent(txA.GetHash(), coins);
    EXPECT_FALSE(coins.IsAvailable(0));
    EXPECT_TRUE(coins.IsAvailable(1));

    EXPECT_TRUE(view.HaveCoins(txC.GetHash()));
    // The funding transaction is not in the pool, so the view falls through to its base and
    // reports the real height, 50.
    EXPECT_TRUE(view.GetCoins(funding.GetHash(), coins));
    EXPECT_EQ(coins.nHeight, 50);
    EXPECT_FALSE(view.GetCoins(ArithHash(4242), coins));
}

TEST_F(CoinsViewMemPoolTest, PoolWinsOverTheBase)
{
    // The same transaction confirmed (in the base) and in the pool.
    pool.AddUnchecked(funding.GetHash(), Entry(funding));
    LOCK(cs_main);
    CCoinsViewMemPool view(pcoinsTip, pool);
    CCoins coins;
    ASSERT_TRUE(view.GetCoins(funding.GetHash(), coins));
    // The base would answer with height 50, so the marker height proves that the pool was asked
    // first.
    EXPECT_EQ(coins.nHeight, static_cast<int>(MEMPOOL_HEIGHT));
}

// An OP_RETURN output can never be spent and is dropped from the record, which leaves no outputs
// at all. The pool still answers true, so success does not promise that there is something to
// spend.
TEST_F(CoinsViewMemPoolTest, OpReturnOnlyTransactionHasNoOutputs)
{
    CMutableTransaction mtx;
    mtx.vin.emplace_back(COutPoint(funding.GetHash(), 0));
    mtx.vout.emplace_back(0, CScript() << OP_RETURN << std::vector<unsigned char>(10, 1));
    const CTransaction tx(mtx);
    pool.AddUnchecked(tx.GetHash(), Entry(tx));
    LOCK(cs_main);
    CCoinsViewMemPool view(pcoinsTip, pool);
    CCoins coins;
    EXPECT_TRUE(view.GetCoins(tx.GetHash(), coins));
    EXPECT_TRUE(coins.vout.empty());
}

// A spend's view of its inputs: the records CCoinsViewMemPool gives, with only the spent
// outputs in them, so that nothing else of a wide parent is copied.
TEST_F(CoinsViewMemPoolTest, PoolInputsHoldOnlyTheSpentOutputs)
{
    AddChain(pool);
    // Five outputs, of which only indexes 1 and 3 are spent, so that gaps and a cut-off tail can
    // both be seen.
    const CTransaction wide = Fund(std::vector<CTxOut>(5, CTxOut(COIN, scriptKey)), 60);
    CMutableTransaction mtx;
    mtx.vin.emplace_back(txA.GetHash(), 1);
    mtx.vin.emplace_back(wide.GetHash(), 3);
    mtx.vin.emplace_back(wide.GetHash(), 1);
    const CTransaction tx(mtx);
    // Both locks are held for the whole test, as the views read the chain's coins and the pool;
    // cs_main is taken first, as elsewhere in these tests.
    LOCK2(cs_main, pool.cs);
    CCoinsViewPoolInputs view(*pcoinsTip, pool, tx);
    const CCoinsViewMemPool viewWhole(pcoinsTip, pool);
    // The spent indexes are listed in ascending order, although the inputs name 3 before 1,
    // because the size check below takes back() as the highest.
    const std::vector<std::pair<uint256, std::vector<uint32_t>>> vParents = {{txA.GetHash(), {1}},
                                                                              {wide.GetHash(), {1, 3}}};
    for (const auto& parent : vParents) {
        CCoins coins, whole;
        ASSERT_TRUE(view.GetCoins(parent.first, coins));
        ASSERT_TRUE(viewWhole.GetCoins(parent.first, whole));
        EXPECT_EQ(coins.nHeight, whole.nHeight);
        EXPECT_EQ(coins.nVersion, whole.nVersion);
        EXPECT_EQ(coins.fCoinBase, whole.fCoinBase);
        // The record reaches just to the highest spent index: for the wide parent 3 + 1 = 4
        // entries, with output 4 left out.
        ASSERT_EQ(coins.vout.size(), static_cast<size_t>(parent.second.back() + 1));
        for (uint32_t n = 0; n < coins.vout.size(); n++) {
            const bool fSpent = std::count(parent.second.begin(), parent.second.end(), n) != 0;
            // Unspent positions are blank and not removed, so that indexes keep their meaning. For
            // the wide parent 0 and 2 are blank, while 1 and 3 equal the full record.
            EXPECT_EQ(coins.vout[n], fSpent ? whole.vout[n] : CTxOut()) << n;
        }
        EXPECT_TRUE(view.HaveCoins(parent.first));
    }
    // A record the transaction spends nothing of still has outputs left.
    CCoins coins;
    ASSERT_TRUE(view.GetCoins(txB.GetHash(), coins));
    // B is in the pool but is no parent of this transaction, so its record is found with no
    // outputs copied.
    EXPECT_TRUE(coins.vout.empty());
    EXPECT_TRUE(view.HaveCoins(txB.GetHash()));
    EXPECT_FALSE(view.GetCoins(ArithHash(4242), coins));
    EXPECT_FALSE(view.HaveCoins(ArithHash(4242)));
    EXPECT_EQ(view.GetBestBlock(), pcoinsTip->GetBestBlock());
}

// GetCoins and HaveCoins disagree on purpose here: the first looks at the record and refuses one
// without unspent outputs, while the second passes on the base's answer.
TEST_F(CoinsViewMemPoolTest, SpentBaseRecordCountsAsAbsent)
{
    // A base that hands out a fully spent record and says it has it.
    class SpentView : public CCoinsView
    {
    public:
        bool GetCoins(const uint256&, CCoins& coins) const override
        {
            coins = CCoins();
            // Two default outputs are null, which is how a spent output is stored, so the record
            // is fully spent although its list is not empty.
            coins.vout.resize(2);
            return true;
        }
        bool HaveCoins(const uint256&) const override { return true; }
    } base;
    CCoinsViewMemPool view(&base, pool);
    CCoins coins;
    EXPECT_FALSE(view.GetCoins(funding.GetHash(), coins));
    EXPECT_TRUE(view.HaveCoins(funding.GetHash()));
}

} // namespace
