/*
 * Builds block templates with CreateNewBlock on a regtest chain and checks what they contain, what
 * is logged when something is refused, and, in some tests, that the chain accepts the finished
 * block. Proof-of-work tests fill the global mempool, set options or install fakes, and then
 * compare the block's transactions in order. Staking tests pass a recording wallet and expect no
 * block, looking instead at the search window or the log. Pool, options, installed fakes and the
 * figures of the last template or search are shared by the whole process, so the order of steps
 * within a test matters.
 */
#include "miner.h"

#include "blockconnect.h"
#include "blockrecords.h"
#include "blockreward.h"
#include "chainstate.h"
#include "key.h"
#include "masternode/blockpayee.h"
#include "masternode/spork.h"
#include "txchecks.h"
#include "zzelq/zerocoinchain.h"

#include "test/fake_zerocoinblocks.h"
#include "test/spendpool.h"
#include "test/stakingtestchain.h"
#include "test/util/outputcapture.h"
#include "test/util/regtestchainsetup.h"
#include "test/util/seamfakes.h"
#include "test/util/seams.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const CAmount SPEND_FEE = 100000;

class MinerTest : public ActivationTest
{
protected:
    // The last search time and the last template's figures are globals. A value left by an earlier
    // test would upset checks such as the first staking step, which expects a span of 0.
    MinerTest() { AddProcessStateReset(&ResetBlockProductionState); }

    /** A proof-of-work template paying test key 0; fails the test when none is built. */
    std::unique_ptr<CNewBlockTemplate> Template()
    {
        // The log is captured so that a failed build prints its reason. The expectation below does
        // not stop the test, so callers must assert on the pointer before they use it.
        std::unique_ptr<CNewBlockTemplate> ptemplate;
        const std::string strLog =
            CaptureLog([&] { ptemplate = CreateNewBlock(RegtestCoinScript(0), nullptr, false); });
        EXPECT_TRUE(ptemplate != nullptr) << strLog;
        return ptemplate;
    }

    /** The template finished as a miner would and processed. */
    bool Submit(CNewBlockTemplate& tmpl)
    {
        // The extra nonce has to go in before processing, because it changes the coinbase script
        // and with it the merkle root. The template's own block is modified, not a copy.
        unsigned int nExtraNonce = 0;
        IncrementExtraNonce(&tmpl.block, Tip(), nExtraNonce);
        return Process(tmpl.block);
    }

    /** A pool transaction added as it is, without acceptance checks. */
    static void AddToPool(const CTransaction& tx, CAmount nFee)
    {
        // The pool takes the stated fee at its word, so nFee should match what the transaction's
        // amounts leave over, as it does when SpendPoolTx was given the same figure.
        mempool.AddUnchecked(tx.GetHash(), CTxMemPoolEntry(tx, nFee, 0, 0.0, 1));
    }

    static std::vector<uint256> TxIds(const CBlock& block)
    {
        std::vector<uint256> v;
        // Starting at 1 skips the coinbase. Block order is kept, so comparing the result checks
        // the order of selection as well as the choice.
        for (size_t i = 1; i < block.vtx.size(); i++)
            v.push_back(block.vtx[i].GetHash());
        return v;
    }
};

} // namespace

TEST_F(MinerTest, EmptyPoolGivesACoinbaseThatTheChainAccepts)
{
    Extend(3);
    std::unique_ptr<CNewBlockTemplate> ptemplate = Template();
    ASSERT_TRUE(ptemplate);
    const CBlock& block = ptemplate->block;
    ASSERT_EQ(block.vtx.size(), 1u);
    // With nothing taken the size counter still stands at its starting value of 1000, and the
    // transaction count leaves out the coinbase.
    EXPECT_EQ(nLastTemplateSize, 1000u);
    EXPECT_EQ(nLastTemplateTxCount, 0u);
    EXPECT_EQ(block.hashPrevBlock, Tip()->GetBlockHash());
    EXPECT_GT(static_cast<int64_t>(block.nTime), Tip()->GetPastMedianTime());
    EXPECT_EQ(block.nNonce, 0u);
    EXPECT_EQ(block.nBits, Tip()->nBits);
    // The reward of the previous height, all of it to the script given.
    const CTransaction& coinbase = block.vtx[0];
    ASSERT_EQ(coinbase.vout.size(), 1u);
    EXPECT_EQ(coinbase.vout[0].nValue, GetBlockValue(3));
    EXPECT_EQ(coinbase.vout[0].scriptPubKey, RegtestCoinScript(0));
    // The script opens with the height of the block being built: three blocks follow genesis, so
    // this one is 4. OP_0 holds the place where IncrementExtraNonce later writes its counter.
    EXPECT_EQ(coinbase.vin[0].scriptSig, CScript() << OP_4 << OP_0);
    // Both vectors run parallel to block.vtx. Entry 0 belongs to the coinbase and holds the
    // collected fees negated, which is 0 for an empty pool.
    EXPECT_EQ(ptemplate->vFeePerTx, std::vector<CAmount>{0});
    EXPECT_EQ(ptemplate->vSigOpsPerTx, std::vector<int64_t>{GetLegacySigOpCount(coinbase)});
    EXPECT_TRUE(block.payee.empty());

    ASSERT_TRUE(Submit(*ptemplate)) << stateLast.GetRejectReason();
    EXPECT_EQ(Height(), 4);
}

TEST_F(MinerTest, BlockVersionOptionAndProofOfStakeRefusal)
{
    // Version 5, which the header checks require of every block after genesis; regtest
    // mines on demand, so the option may change it there.
    std::unique_ptr<CNewBlockTemplate> ptemplate = Template();
    ASSERT_TRUE(ptemplate);
    EXPECT_EQ(ptemplate->block.nVersion, 5);
    SetArgValue("-blockversion", "7");
    ptemplate = Template();
    ASSERT_TRUE(ptemplate);
    EXPECT_EQ(ptemplate->block.nVersion, 7);

    // Proof of stake is asked for with a null wallet, so the result must be null plus a log line
    // saying why.
    const std::string strLog = CaptureLog([] { EXPECT_EQ(CreateNewBlock(CScript(), nullptr, true), nullptr); });
    EXPECT_NE(strLog.find("CreateNewBlock: proof-of-stake templates need the wallet"), std::string::npos) << strLog;
}

TEST_F(MinerTest, TemplateFromFiveThousandSpendsPassesTheValidityTest)
{
    const size_t nSpends = 5000;
    const std::vector<CTransaction> vFanouts = FundSpendPool(keystore, nSpends);
    std::vector<CTransaction> vSpends;
    for (size_t i = 0; i < nSpends; i++)
        vSpends.push_back(SpendPoolTx(keystore, vFanouts, i, SPEND_FEE));
    AddToSpendPool(vSpends, true);
    ASSERT_EQ(mempool.Size(), nSpends);

    // The default size limit leaves some of them out.
    {
        std::unique_ptr<CNewBlockTemplate> ptemplate = Template();
        ASSERT_TRUE(ptemplate);
        EXPECT_LT(ptemplate->block.vtx.size(), nSpends + 1);
        EXPECT_LT(nLastTemplateSize, DEFAULT_BLOCK_MAX_SIZE);
        EXPECT_EQ(nLastTemplateTxCount, ptemplate->block.vtx.size() - 1);
    }

    // The size counter starts at 1000, which leaves 1998000 bytes for 5000 spends, or 399 whole
    // bytes each. A larger spend would leave some out and break the counts below.
    SetArgValue("-blockmaxsize", "1999000");
    std::unique_ptr<CNewBlockTemplate> ptemplate = Template();
    ASSERT_TRUE(ptemplate);
    CBlock& block = ptemplate->block;
    ASSERT_EQ(block.vtx.size(), nSpends + 1);
    EXPECT_EQ(nLastTemplateTxCount, nSpends);
    ASSERT_EQ(ptemplate->vFeePerTx.size(), nSpends + 1);
    ASSERT_EQ(ptemplate->vSigOpsPerTx.size(), nSpends + 1);
    const CAmount nFees = static_cast<CAmount>(nSpends) * SPEND_FEE;
    // The coinbase entry is minus the sum of the others: 5000 spends at 100000 give -500000000.
    // The same sum is added to the coinbase's first output.
    EXPECT_EQ(ptemplate->vFeePerTx[0], -nFees);
    for (size_t i = 1; i <= nSpends; i++) {
        EXPECT_EQ(ptemplate->vFeePerTx[i], SPEND_FEE);
        EXPECT_EQ(ptemplate->vSigOpsPerTx[i], 1);
    }
    EXPECT_EQ(block.vtx[0].vout[0].nValue, GetBlockValue(Height()) + nFees);

    unsigned int nExtraNonce = 0;
    // This comes before the validity test because it rewrites the coinbase and the merkle root;
    // the block tested should be the one that is then processed.
    IncrementExtraNonce(&block, Tip(), nExtraNonce);
    {
        LOCK(cs_main);
        CValidationState state;
        EXPECT_TRUE(TestBlockValidity(state, block, chainActive.Tip(), false, true)) << state.GetRejectReason();
    }
    ASSERT_TRUE(Process(block)) << stateLast.GetRejectReason();
    EXPECT_EQ(Tip()->GetBlockHash(), block.GetHash());
    // Each pool transaction was in the block, so connecting it must leave the pool empty.
    EXPECT_EQ(mempool.Size(), 0u);
}

TEST_F(MinerTest, SizeAndFeeOptionsDecideWhatIsTaken)
{
    // In priority order (the defaults) all three are taken: their priorities are high.
    const std::vector<CTransaction> vFanouts = FundSpendPool(keystore, 3);
    const CTransaction txFree = SpendPoolTx(keystore, vFanouts, 0, 0);
    // About 5,000 base units per 1,000 bytes: below the relay rate.
    const CTransaction txLowFee = SpendPoolTx(keystore, vFanouts, 1, 1000);
    const CTransaction txHighFee = SpendPoolTx(keystore, vFanouts, 2, 50000);
    AddToPool(txFree, 0);
    AddToPool(txLowFee, 1000);
    AddToPool(txHighFee, 50000);
    {
        std::unique_ptr<CNewBlockTemplate> ptemplate = Template();
        ASSERT_TRUE(ptemplate);
        EXPECT_EQ(ptemplate->block.vtx.size(), 4u);
    }

    // The options are strings because they are set as arguments, which also allows "-1". vExpected
    // is in block order: in the third case the fees fall from 50000 through 1000 to 0.
    struct Case {
        std::string strMaxSize, strPrioritySize, strMinSize;
        std::vector<uint256> vExpected;
    };
    const Case vCases[] = {
        // Below the size counter's start nothing fits.
        {"0", "50000", "0", {}},
        // Fee order from the start: the free one and the one under the relay rate stay out.
        {"750000", "0", "0", {txHighFee.GetHash()}},
        // ... unless the block is still below -blockminsize.
        {"750000", "0", "100000", {txHighFee.GetHash(), txLowFee.GetHash(), txFree.GetHash()}},
        // -1 is the largest unsigned number, lowered to the largest block.
        {"-1", "0", "0", {txHighFee.GetHash()}},
    };
    for (const Case& c : vCases) {
        SetArgValue("-blockmaxsize", c.strMaxSize);
        SetArgValue("-blockprioritysize", c.strPrioritySize);
        SetArgValue("-blockminsize", c.strMinSize);
        std::unique_ptr<CNewBlockTemplate> ptemplate = Template();
        ASSERT_TRUE(ptemplate);
        EXPECT_EQ(TxIds(ptemplate->block), c.vExpected) << c.strMaxSize << "/" << c.strPrioritySize << "/" << c.strMinSize;
    }

    // Prioritisation lets the free one in by fee as well.
    SetArgValue("-blockmaxsize", "750000");
    // -blockprioritysize keeps the "0" of the last case, so selection stays in fee order. With
    // room for priority the free transaction could get in without the fee delta, and the next
    // check would prove nothing.
    SetArgValue("-blockminsize", "0");
    // A delta of a single base unit is enough, while txLowFee with its real fee of 1000 stays out.
    // Being prioritised lifts the relay rate limit; the amount does not have to reach it.
    mempool.PrioritiseTransaction(txFree.GetHash(), txFree.GetHash().ToString(), 0.0, 1);
    std::unique_ptr<CNewBlockTemplate> ptemplate = Template();
    ASSERT_TRUE(ptemplate);
    EXPECT_EQ(TxIds(ptemplate->block), (std::vector<uint256>{txHighFee.GetHash(), txFree.GetHash()}));
}

TEST_F(MinerTest, ChildrenFollowTheirParentsAndWaitForThem)
{
    const std::vector<CTransaction> vFanouts = FundSpendPool(keystore, 2);
    const CTransaction txParent = SpendPoolTx(keystore, vFanouts, 0, SPEND_FEE);
    // Each generation spends output 0 of the one before and passes on its value less SPEND_FEE, so
    // all three pay the same fee and only the dependency fixes their order.
    const CTransaction txChild = SignSpend(keystore, {SpentOutput(txParent, 0)},
                                           {CTxOut(txParent.vout[0].nValue - SPEND_FEE, RegtestCoinScript(2))});
    const CTransaction txGrandchild = SignSpend(keystore, {SpentOutput(txChild, 0)},
                                                {CTxOut(txChild.vout[0].nValue - SPEND_FEE, RegtestCoinScript(1))});
    // They are added youngest first, so the order expected below cannot come from the order of
    // adding.
    AddToPool(txGrandchild, SPEND_FEE);
    AddToPool(txChild, SPEND_FEE);
    AddToPool(txParent, SPEND_FEE);
    {
        std::unique_ptr<CNewBlockTemplate> ptemplate = Template();
        ASSERT_TRUE(ptemplate);
        EXPECT_EQ(TxIds(ptemplate->block),
                  (std::vector<uint256>{txParent.GetHash(), txChild.GetHash(), txGrandchild.GetHash()}));
    }

    // A parent that is never taken holds its descendants back: here it is not final yet.
    mempool.Clear();
    // The locked transaction spends the same output as txParent, which is why the pool is cleared
    // before it goes in.
    CMutableTransaction mtxLocked(txParent);
    mtxLocked.nLockTime = 1000;
    // A lock time counts only if some input's sequence number is below the maximum. With 0 here,
    // 1000 is read as a block height, which this short chain has not reached.
    mtxLocked.vin[0].nSequence = 0;
    // The hash is fixed when the CTransaction is built, so the edits have to be complete by now;
    // the child below refers to its parent by that hash.
    const CTransaction txLocked(mtxLocked);
    const CTransaction txLockedChild = SignSpend(keystore, {SpentOutput(txLocked, 0)},
                                                 {CTxOut(txLocked.vout[0].nValue - SPEND_FEE, RegtestCoinScript(2))});
    const CTransaction txOther = SpendPoolTx(keystore, vFanouts, 1, SPEND_FEE);
    AddToPool(txLocked, SPEND_FEE);
    AddToPool(txLockedChild, SPEND_FEE);
    AddToPool(txOther, SPEND_FEE);
    std::unique_ptr<CNewBlockTemplate> ptemplate = Template();
    ASSERT_TRUE(ptemplate);
    EXPECT_EQ(TxIds(ptemplate->block), std::vector<uint256>{txOther.GetHash()});
}

TEST_F(MinerTest, InputsNeitherInTheChainNorInThePoolDropTheTransaction)
{
    const std::vector<CTransaction> vFanouts = FundSpendPool(keystore, 1);
    const CTransaction txGood = SpendPoolTx(keystore, vFanouts, 0, SPEND_FEE);
    CMutableTransaction mtxOrphan(txGood);
    // No transaction in the chain or the pool has this hash. AddToPool skips the acceptance
    // checks, so the orphan gets into the pool and the template code has to deal with it.
    mtxOrphan.vin[0].prevout.hash = uint256(77);
    const CTransaction txOrphan(mtxOrphan);
    AddToPool(txOrphan, SPEND_FEE);
    AddToPool(txGood, SPEND_FEE);
    std::unique_ptr<CNewBlockTemplate> ptemplate;
    // CreateNewBlock is called directly because Template() keeps the log to itself, and the
    // message is part of what is checked.
    const std::string strLog = CaptureLog([&] { ptemplate = CreateNewBlock(RegtestCoinScript(0), nullptr, false); });
    ASSERT_TRUE(ptemplate) << strLog;
    EXPECT_EQ(TxIds(ptemplate->block), std::vector<uint256>{txGood.GetHash()});
    EXPECT_NE(strLog.find("ERROR: mempool transaction missing input\n"), std::string::npos) << strLog;
}

TEST_F(MinerTest, ZerocoinMaintenanceModeKeepsZerocoinTransactionsOut)
{
    const std::vector<CTransaction> vFanouts = FundSpendPool(keystore, 1);
    CMutableTransaction mtxMint;
    mtxMint.vin.push_back(CTxIn(COutPoint(vFanouts[0].GetHash(), 0)));
    mtxMint.vout.push_back(CTxOut(10 * COIN, CScript() << OP_ZEROCOINMINT << std::vector<unsigned char>(32, 1)));
    const CTransaction txMint = SignSpend(keystore, {SpentOutput(vFanouts[0], 0)}, mtxMint.vout);
    // Whatever the spent output holds above the 10 coins minted is the fee, so the mint is not
    // passed over for paying too little.
    AddToPool(txMint, vFanouts[0].vout[0].nValue - 10 * COIN);
    FakeSporkSource sporks;
    sporks.mapValues[SPORK_16_ZEROCOIN_MAINTENANCE_MODE] = 1; // long past: maintenance on
    // The fake is declared before the seam, so it is destroyed after it and stays alive for as
    // long as it is installed. The other fakes here follow the same order.
    ScopedSeam installSporks(SetSporkSource, sporks);
    std::unique_ptr<CNewBlockTemplate> ptemplate = Template();
    ASSERT_TRUE(ptemplate);
    EXPECT_EQ(ptemplate->block.vtx.size(), 1u);
}

TEST_F(MinerTest, AKnownPayeeTakesTheSecondCoinbaseOutput)
{
    // The filler decides how the reward is split, here 400 coins to the miner and 600 to the
    // payee. It must be asked once per template, and the payee's script is also copied into
    // block.payee.
    FakePayeeFiller filler;
    filler.nMinerValue = 400 * COIN;
    filler.payee = CTxOut(600 * COIN, RegtestCoinScript(1));
    ScopedSeam installFiller(SetBlockPayeeFiller, filler);
    std::unique_ptr<CNewBlockTemplate> ptemplate = Template();
    ASSERT_TRUE(ptemplate);
    EXPECT_EQ(filler.nCalls, 1);
    const CTransaction& coinbase = ptemplate->block.vtx[0];
    ASSERT_EQ(coinbase.vout.size(), 2u);
    EXPECT_EQ(coinbase.vout[0].nValue, 400 * COIN);
    EXPECT_EQ(coinbase.vout[1], filler.payee);
    EXPECT_EQ(ptemplate->block.payee, RegtestCoinScript(1));
    // No block was added in this test, so the new one has height 1.
    EXPECT_EQ(coinbase.vin[0].scriptSig, CScript() << OP_1 << OP_0);
}

TEST_F(MinerTest, AFailedValidityTestReturnsNothingAndKeepsThePool)
{
    const std::vector<CTransaction> vFanouts = FundSpendPool(keystore, 2);
    AddToSpendPool({SpendPoolTx(keystore, vFanouts, 0, SPEND_FEE), SpendPoolTx(keystore, vFanouts, 1, SPEND_FEE)},
                   true);
    // A payee filler gone wrong: an output of negative value.
    FakePayeeFiller filler;
    filler.nMinerValue = 400 * COIN;
    filler.payee = CTxOut(-1, RegtestCoinScript(1));
    std::unique_ptr<CNewBlockTemplate> ptemplate;
    {
        // The seam ends with this block, so the template built afterwards no longer gets the
        // negative output.
        ScopedSeam installFiller(SetBlockPayeeFiller, filler);
        const std::string strLog =
            CaptureLog([&] { ptemplate = CreateNewBlock(RegtestCoinScript(0), nullptr, false); });
        EXPECT_EQ(ptemplate, nullptr);
        // A failed test must not cost the pool its transactions: the fault lay in the coinbase.
        // The later template proves them still usable, with 3 transactions being the coinbase and
        // both spends.
        EXPECT_EQ(mempool.Size(), 2u);
        EXPECT_NE(strLog.find("ERROR: CreateNewBlock: TestBlockValidity failed: bad-txns-vout-negative\n"),
                  std::string::npos)
            << strLog;
    }
    ptemplate = Template();
    ASSERT_TRUE(ptemplate);
    EXPECT_EQ(ptemplate->block.vtx.size(), 3u);
}

TEST_F(MinerTest, ExtraNonceCountsPerPreviousBlock)
{
    std::unique_ptr<CNewBlockTemplate> ptemplate = Template();
    ASSERT_TRUE(ptemplate);
    CBlock& block = ptemplate->block;
    unsigned int nExtraNonce = 0;
    // Another caller worked on another block before: the counter restarts for this one.
    CBlock blockOther = block;
    blockOther.hashPrevBlock = uint256(9);
    IncrementExtraNonce(&blockOther, Tip(), nExtraNonce);

    // 41 would become 42 if the caller's value were carried on. The previous block differs from
    // the one in the last call, so the counter goes back to 0 and is then raised to 1.
    nExtraNonce = 41;
    IncrementExtraNonce(&block, Tip(), nExtraNonce);
    EXPECT_EQ(nExtraNonce, 1u);
    // The height is the opcode OP_1, but the counter is pushed as data, a length byte followed by
    // 01, so the two are encoded differently even when both are 1.
    EXPECT_EQ(block.vtx[0].vin[0].scriptSig, CScript() << OP_1 << std::vector<unsigned char>{1});
    EXPECT_EQ(block.hashMerkleRoot, block.BuildMerkleTree());
    IncrementExtraNonce(&block, Tip(), nExtraNonce);
    EXPECT_EQ(nExtraNonce, 2u);
    EXPECT_EQ(block.vtx[0].vin[0].scriptSig, CScript() << OP_1 << std::vector<unsigned char>{2});

    // Only the latest previous block is remembered, not a counter for each: going back to
    // uint256(9) starts again at 1 although that hash was used before.
    IncrementExtraNonce(&blockOther, Tip(), nExtraNonce);
    EXPECT_EQ(nExtraNonce, 1u);
}

namespace {

/** A staking wallet that records each search and answers with the coin-stake given. */
class SearchRecordingWallet : public TestStakingWallet
{
public:
    explicit SearchRecordingWallet(const CKeyStore& keystoreIn) : TestStakingWallet(keystoreIn) {}
    bool CreateCoinStake(const CKeyStore&, unsigned int, int64_t nSearchInterval, CMutableTransaction& txNew,
                         unsigned int& nTxNewTime) override
    {
        // The interval is recorded before the answer is chosen, so searches that find nothing are
        // counted too.
        vIntervals.push_back(nSearchInterval);
        if (!ptxAnswer)
            return false;
        txNew = *ptxAnswer;
        nTxNewTime = static_cast<unsigned int>(GetAdjustedTime());
        return true;
    }

    std::vector<int64_t> vIntervals;
    // Null means that no stake is found; CreateCoinStake then leaves its output arguments
    // untouched.
    std::unique_ptr<CMutableTransaction> ptxAnswer;
};

} // namespace

TEST_F(MinerTest, EachStakeSearchCoversTheWindowSinceTheLastOne)
{
    SetLogCategories({"staking"});
    SearchRecordingWallet wallet(keystore);
    const int64_t nStart = Tip()->GetBlockTime() + 600;
    // nSpan is the distance from the last search that took place. The final step gives 45 - 30 =
    // 15, not 45 - 10 = 35, because the step with the clock set back did not move the window.
    const struct {
        int64_t nTime;
        bool fSearched;
        int64_t nSpan;
    } steps[] = {
        {nStart, true, 0}, // the first request starts the clock
        {nStart + 30, true, 30},
        {nStart + 30, true, 0},
        {nStart + 10, false, 0}, // the clock went back: no search, the window stays
        {nStart + 45, true, 15},
    };
    size_t nSearches = 0;
    for (const auto& s : steps) {
        SetMockedTime(s.nTime);
        const std::string strLog = CaptureLog([&] { EXPECT_EQ(CreateNewBlock(CScript(), &wallet, true), nullptr); });
        EXPECT_NE(strLog.find("CreateNewBlock(): stake not found\n"), std::string::npos) << s.nTime;
        nSearches += s.fSearched ? 1 : 0;
        // The count shows whether the wallet was asked at all. It stops the test on a mismatch, so
        // back() below is not called on an empty vector.
        ASSERT_EQ(wallet.vIntervals.size(), nSearches) << s.nTime;
        if (s.fSearched) {
            EXPECT_EQ(wallet.vIntervals.back(), s.nSpan) << s.nTime;
        }
        EXPECT_EQ(nLastStakeSearchSpan, s.nSpan) << s.nTime;
        // For a step without a search the expected time is fixed at nStart + 30, the search before
        // the one such step in the table. Another unsearched step elsewhere would need its own
        // value.
        EXPECT_EQ(nLastStakeSearchTime, s.fSearched ? s.nTime : nStart + 30) << s.nTime;
    }
}

TEST_F(MinerTest, AZerocoinStakeIsSignedOnlyWithTheKeyItsSpendNames)
{
    CKey keySpend;
    keySpend.MakeNewKey(true);
    CKey keyOther;
    keyOther.MakeNewKey(true);
    class ZerocoinKeyWallet : public SearchRecordingWallet
    {
    public:
        using SearchRecordingWallet::SearchRecordingWallet;
        // A default CKey is invalid, so leaving key_ empty makes the wallet report that it has no
        // key.
        bool GetZerocoinKey(const CBigNum&, CKey& key) const override
        {
            key = key_;
            return key_.IsValid();
        }
        CKey key_;
    };
    ZerocoinKeyWallet wallet(keystore);
    CMutableTransaction tx;
    // Index 0 keeps this from being the null outpoint of a coinbase, whose index is 0xffffffff.
    tx.vin.emplace_back(COutPoint(uint256(), 0));
    // The eight bytes are filler: the fake chain's fParseSpends decides whether the spend can be
    // read, and chain.spend is what it yields.
    tx.vin[0].scriptSig = CScript() << OP_ZEROCOINSPEND << std::vector<unsigned char>(8, 0x11);
    // An empty first output is what marks a coin-stake; the staked value goes in the second.
    tx.vout.emplace_back(0, CScript());
    tx.vout.emplace_back(10 * COIN, RegtestCoinScript(0));
    wallet.ptxAnswer.reset(new CMutableTransaction(tx));

    FakeZerocoinChain chain;
    chain.spend.pubkey = keySpend.GetPubKey();
    ScopedSeam<CZerocoinChainSource> installChain(SetZerocoinChainSource, chain);
    // The cases fail one stage later each time: the spend cannot be read, the wallet has no key,
    // and the wallet returns a valid key that is not the one in chain.spend. The last two share a
    // message.
    const struct {
        bool fParses;
        CKey key;
        std::string strLog;
    } cases[] = {
        {false, keySpend, "CreateNewBlock: failed to read the zerocoin stake's spend"},
        {true, CKey(), "CreateNewBlock: no key of the staked zerocoin"},
        {true, keyOther, "CreateNewBlock: no key of the staked zerocoin"},
    };
    int64_t nTime = Tip()->GetBlockTime();
    for (const auto& c : cases) {
        chain.fParseSpends = c.fParses;
        wallet.key_ = c.key;
        // The clock moves forward for each case, since a time before the last search would end the
        // call without asking the wallet.
        nTime += 600;
        SetMockedTime(nTime);
        const std::string strLog =
            CaptureLog([&] { EXPECT_EQ(CreateNewBlock(CScript(), &wallet, true), nullptr); });
        EXPECT_NE(strLog.find(c.strLog), std::string::npos) << strLog;
    }
}

TEST_F(MinerTest, AnUnreadablePublicSpendIsLeftOutOfTheTemplate)
{
    Extend(3);
    CBlock blockFunding;
    {
        LOCK(cs_main);
        // chainActive is read under cs_main, and the inner scope releases the lock before the
        // template is built. Block 1 supplies a real coinbase output for the spend to name.
        ASSERT_TRUE(ReadBlockFromDisk(blockFunding, chainActive[1]));
    }
    CMutableTransaction mtx;
    mtx.vin.emplace_back(COutPoint(blockFunding.vtx[0].GetHash(), 0),
                         CScript() << OP_ZEROCOINPUBLICSPEND << std::vector<unsigned char>(10, 0x01));
    mtx.vout.emplace_back(COIN, RegtestCoinScript(0));
    AddToPool(CTransaction(mtx), 0);
    FakeZerocoinBlockState zerocoinState; // the spend is in no block
    ScopedSeam<CZerocoinBlockState> installState(SetZerocoinBlockState, zerocoinState);

    // The template is built without it; nothing is thrown at its caller (the staking thread).
    std::unique_ptr<CNewBlockTemplate> ptemplate;
    const std::string strLog =
        CaptureLog([&] { ptemplate = CreateNewBlock(RegtestCoinScript(0), nullptr, false); });
    ASSERT_TRUE(ptemplate) << strLog;
    // Only the coinbase is left: the bad spend costs its own place, not the whole template.
    EXPECT_EQ(ptemplate->block.vtx.size(), 1u);
    EXPECT_NE(strLog.find("Invalid public spend parse"), std::string::npos) << strLog;
    mempool.Clear();
}
