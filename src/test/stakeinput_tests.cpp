/*
 * Checks the two stake inputs, one over an ordinary transaction output and one over a parsed
 * zerocoin spend, through the calls they share. The plain input finds its origin block through the
 * fixture's in-memory storage, while the zerocoin input takes it from a checksum height answered
 * by an installed fake. Tests that need an origin build the chain first and hold cs_main
 * throughout. Refusals are checked by return value and by log text, so rewording a log message can
 * break a test here.
 */
#include "stakeinput.h"

#include "chain.h"
#include "chainstate.h"
#include "hash.h"
#include "utilstrencodings.h"

#include "test/util/outputcapture.h"
#include "test/util/seamfakes.h"
#include "test/util/stakingsetup.h"

#include <gtest/gtest.h>

#include <memory>

#include <string>

namespace
{
const uint32_t T0 = 1600000000;

/** Parses no spend and no checksum; answers the checksum height set, counting look-ups. */
FakeZerocoinChain ChecksumHeightsOnly()
{
    FakeZerocoinChain zerocoin;
    zerocoin.fParseSpends = false;
    zerocoin.fChecksumsParse = false;
    return zerocoin;
}

// The tests compare against these exact values: denomination five for the value, checksum 42, and
// serial 0x1234567 for the serial hash.
CParsedCoinSpend FiveCoinSpend()
{
    CParsedCoinSpend spend;
    spend.denomination = ZQ_FIVE;
    spend.nAccumulatorChecksum = 42;
    spend.bnSerial = CBigNum(0x1234567);
    spend.nSpendType = ZEROCOIN_SPEND_TYPE_STAKE;
    return spend;
}

using StakeInputTest = StakingChainSetup;
} // namespace

TEST_F(StakeInputTest, PlainStakeUniquenessIsIndexThenHash)
{
    CMutableTransaction mtx;
    // Two outputs make index 1 the last valid one and index 2 the first past the end.
    mtx.vout.resize(2, CTxOut(COIN, CScript() << OP_TRUE));
    const CTransaction tx(mtx);
    CKovStake stake;
    EXPECT_TRUE(stake.SetFundingOutput(tx, 1));
    const CDataStream ss = stake.GetUniqueness();
    const uint256 txid = tx.GetHash();
    // The index comes first as four little-endian bytes, so 1 reads 01000000. The transaction hash
    // follows in memory order, which is the reverse of what GetHex prints.
    EXPECT_EQ(BytesToHex(ss.begin(), ss.end()), "01000000" + BytesToHex(txid.begin(), txid.end()));
    EXPECT_EQ(stake.GetSerialHash(), uint256());
    EXPECT_EQ(stake.GetValue(), COIN);
    // An index past the outputs has no value and no outputs to make.
    CKovStake stakeBeyond;
    stakeBeyond.SetFundingOutput(tx, 2);
    EXPECT_EQ(stakeBeyond.GetValue(), 0);
    std::vector<CTxOut> vout;
    EXPECT_FALSE(stakeBeyond.CreateTxOuts(wallet, vout, COIN));
    EXPECT_TRUE(vout.empty());
    // Held through a shared transaction: the same answers; a null one is an empty transaction.
    CKovStake stakeShared;
    stakeShared.SetFundingOutput(std::make_shared<const CTransaction>(tx), 1);
    const CDataStream ssShared = stakeShared.GetUniqueness();
    EXPECT_EQ(BytesToHex(ssShared.begin(), ssShared.end()), BytesToHex(ss.begin(), ss.end()));
    EXPECT_EQ(stakeShared.GetValue(), COIN);
    CKovStake stakeNone;
    stakeNone.SetFundingOutput(std::shared_ptr<const CTransaction>(), 0);
    EXPECT_EQ(stakeNone.GetValue(), 0);
}

TEST_F(StakeInputTest, PlainStakeOutputsSplitAboveTheThreshold)
{
    const CScript scriptPubKey = GetScriptForDestination(keyStaker.GetPubKey().GetID());
    CMutableTransaction mtx;
    mtx.vout.push_back(CTxOut(COIN, scriptPubKey));
    CKovStake stake;
    stake.SetFundingOutput(CTransaction(mtx), 0);
    const CPubKey pubkey = keyStaker.GetPubKey();
    // The staked output pays a key hash, but the new outputs must pay the full public key, which
    // is why the wallet has to hold the key.
    const CScript scriptExpected = CScript() << std::vector<unsigned char>(pubkey.begin(), pubkey.end()) << OP_CHECKSIG;

    // Matches the 2000 coins that TestStakingWallet gives as its split threshold; the two must
    // change together.
    const CAmount nHalfAtThreshold = 2000 * COIN;
    struct Case {
        CAmount nTotal;
        size_t nOutputs;
    };
    // Half of each total, rounded down, is compared with 2000 coins. 4000 coins and one unit more
    // both halve to exactly 2000 coins and stay whole; two units more halve to 2000 coins plus one
    // unit and split.
    const Case vCases[] = {{2 * nHalfAtThreshold, 1}, {2 * nHalfAtThreshold + 1, 1}, {2 * (nHalfAtThreshold + 1), 2}};
    for (const Case& c : vCases) {
        std::vector<CTxOut> vout;
        ASSERT_TRUE(stake.CreateTxOuts(wallet, vout, c.nTotal));
        ASSERT_EQ(vout.size(), c.nOutputs) << c.nTotal;
        for (const CTxOut& out : vout) {
            // Amounts are left at zero for the caller to fill in, as CreateStakedBlock does after
            // this call.
            EXPECT_EQ(out.nValue, 0);
            EXPECT_EQ(out.scriptPubKey, scriptExpected);
        }
    }

    // A key the wallet lacks, a script of another type, and a non-standard one.
    CKey keyOther;
    keyOther.MakeNewKey(true);
    // Pairs each script with the complete log text its refusal must produce.
    const std::vector<std::pair<CScript, std::string>> vRefused = {
        {GetScriptForDestination(keyOther.GetPubKey().GetID()), ""},
        {GetScriptForDestination(CScriptID(CScript() << OP_TRUE)), ""},
        {CScript() << OP_TRUE, "CreateCoinStake : failed to parse kernel\n"},
    };
    for (const auto& refused : vRefused) {
        CMutableTransaction mtxOther;
        mtxOther.vout.push_back(CTxOut(COIN, refused.first));
        CKovStake stakeOther;
        stakeOther.SetFundingOutput(CTransaction(mtxOther), 0);
        std::vector<CTxOut> vout;
        const std::string strLog = CaptureLog([&] { EXPECT_FALSE(stakeOther.CreateTxOuts(wallet, vout, COIN)); });
        EXPECT_EQ(strLog, refused.second);
    }
}

TEST_F(StakeInputTest, PlainStakeOriginMustBeOnTheActiveChain)
{
    LOCK(cs_main);
    AddPowBlock(T0);
    const CBlockIndex* pindexFunding = AddPowBlock(T0 + 60, {CTxOut(COIN, CScript() << OP_TRUE)});
    // AddBlock files blocks under file number 0 and a made-up position, so this pair finds the
    // funding block; its coinbase is transaction 0.
    const CTransaction txFunding = storage.mapBlocks[std::make_pair(0, pindexFunding->nDataPos)].vtx[0];
    CKovStake stake;
    stake.SetFundingOutput(txFunding, 0);
    EXPECT_EQ(stake.GetIndexFrom(), pindexFunding);

    // Found, but in a block outside the active chain: a new input stays without origin.
    chainActive.SetTip(chainActive[0]);
    CKovStake stakeOff;
    stakeOff.SetFundingOutput(txFunding, 0);
    EXPECT_EQ(stakeOff.GetIndexFrom(), nullptr);
    uint64_t nModifier = 0;
    const std::string strLog = CaptureLog([&] {
        // Taken again inside the lambda although the test already holds it, which relies on
        // cs_main being recursive.
        LOCK(cs_main);
        EXPECT_FALSE(stakeOff.GetModifier(nModifier));
    });
    EXPECT_EQ(strLog, "ERROR: GetModifier: failed to get index from\n");

    // Not found at all.
    storage.mapTx.clear();
    // The same input now reports a failed lookup, which shows that its earlier null origin was not
    // remembered.
    const std::string strMissing = CaptureLog([&] {
        LOCK(cs_main);
        EXPECT_EQ(stakeOff.GetIndexFrom(), nullptr);
    });
    EXPECT_EQ(strMissing, "GetIndexFrom : failed to find tx " + txFunding.GetHash().GetHex() + "\n");
}

TEST_F(StakeInputTest, ZerocoinStakeValueUniquenessAndTransaction)
{
    CZKovStake stake(FiveCoinSpend());
    // Five coins of 100000000 units each.
    EXPECT_EQ(stake.GetValue(), 500000000);
    EXPECT_TRUE(stake.IsZerocoin());
    EXPECT_EQ(stake.GetAccumulatorChecksum(), 42u);
    const uint256 nSerial = CBigNum(0x1234567).GetUint256();
    // The hash covers the serial widened to all 32 bytes, zero padding included, not just its
    // significant bytes.
    const uint256 hashSerial = Hash(nSerial.begin(), nSerial.end());
    EXPECT_EQ(stake.GetSerialHash(), hashSerial);
    const CDataStream ss = stake.GetUniqueness();
    EXPECT_EQ(BytesToHex(ss.begin(), ss.end()), BytesToHex(hashSerial.begin(), hashSerial.end()));

    CMutableTransaction mtx;
    // A marker value: if it is still 99 after the refused call, the caller's transaction was not
    // overwritten.
    mtx.nLockTime = 99;
    CTransaction tx(mtx);
    EXPECT_FALSE(stake.GetTxFrom(tx));
    EXPECT_EQ(tx.nLockTime, 99u);

    CParsedCoinSpend spendLong = FiveCoinSpend();
    // 2^256 needs 257 bits, one more than a uint256 holds. The constructor must throw, since
    // keeping only the low 256 bits would turn this serial into 0.
    spendLong.bnSerial = CBigNum(1) << 256;
    EXPECT_THROW(CZKovStake stakeLong(spendLong), std::range_error);
}

TEST_F(StakeInputTest, ZerocoinOriginIsTheChecksumHeightAndIsKept)
{
    LOCK(cs_main);
    AddPowBlock(T0);
    AddPowBlocks(3);
    // Declared before the seam that installs it, so the fake is destroyed after the seam and
    // outlives it.
    FakeZerocoinChain zerocoin = ChecksumHeightsOnly();
    ScopedSeam installZerocoin(SetZerocoinChainSource, zerocoin);

    CZKovStake stake(FiveCoinSpend());
    zerocoin.nChecksumHeight = 9; // above the tip: none, and asked again next time
    EXPECT_EQ(stake.GetIndexFrom(), nullptr);
    EXPECT_EQ(stake.GetIndexFrom(), nullptr);
    EXPECT_EQ(zerocoin.nChecksumLookups, 2);
    zerocoin.nChecksumHeight = 0; // no block carries it: the first block
    EXPECT_EQ(stake.GetIndexFrom(), chainActive[0]);
    // The fake would now answer height 2, but the origin found above is kept. The count stays at
    // 3: two look-ups that found no block and the one that did.
    zerocoin.nChecksumHeight = 2;
    EXPECT_EQ(stake.GetIndexFrom(), chainActive[0]);
    EXPECT_EQ(zerocoin.nChecksumLookups, 3);
}

TEST_F(StakeInputTest, ZerocoinModifierNeedsABlockMoreThanAnHourLater)
{
    LOCK(cs_main);
    AddPowBlock(T0);
    AddPowBlock(T0 + 1800);
    // Exactly 3600 seconds after the first block, which is still not late enough.
    AddPowBlock(T0 + 3600);
    FakeZerocoinChain zerocoin = ChecksumHeightsOnly();
    ScopedSeam installZerocoin(SetZerocoinChainSource, zerocoin);
    CZKovStake stake(FiveCoinSpend());
    uint64_t nModifier = 0;
    const std::string strLog = CaptureLog([&] {
        LOCK(cs_main);
        EXPECT_FALSE(stake.GetModifier(nModifier));
    });
    EXPECT_EQ(strLog, "");

    CBlock block;
    // One second past the hour makes this the first block that can supply the modifier.
    block.nTime = T0 + 3601;
    block.nAccumulatorCheckpoint = uint256("00000000000000000000000000000000000000000000000000000000abcdef0123456789");
    block.vtx.push_back(Coinbase({}));
    AddBlock(block);
    ASSERT_TRUE(stake.GetModifier(nModifier));
    // The modifier is the low 64 bits of that block's accumulator checkpoint, its last 16 hex
    // digits.
    EXPECT_EQ(nModifier, 0xabcdef0123456789ULL);
}

TEST_F(StakeInputTest, ZerocoinProducingStepsFailClosedWithoutAZerocoinWallet)
{
    LOCK(cs_main);
    AddPowBlock(T0);
    FakeZerocoinChain zerocoin = ChecksumHeightsOnly();
    ScopedSeam installZerocoin(SetZerocoinChainSource, zerocoin);
    CZKovStake stake(FiveCoinSpend());
    CTxIn txIn;
    std::vector<CTxOut> vout;
    std::string strLog = CaptureLog([&] {
        LOCK(cs_main);
        EXPECT_FALSE(stake.CreateTxIn(wallet, txIn));
    });
    // Searches within the log instead of comparing all of it, so other lines may surround the
    // message.
    EXPECT_NE(strLog.find("ERROR: CreateTxIn: failed to fetch mint associated with serial hash " +
                          stake.GetSerialHash().GetHex()),
              std::string::npos)
        << strLog;
    strLog = CaptureLog([&] { EXPECT_FALSE(stake.CreateTxOuts(wallet, vout, 0)); });
    EXPECT_NE(strLog.find("ERROR: CreateTxOuts: failed to create zZELQ output"), std::string::npos) << strLog;
    strLog = CaptureLog([&] { EXPECT_FALSE(stake.MarkSpent(wallet, uint256(1))); });
    EXPECT_NE(strLog.find("ERROR: MarkSpent: tracker does not have serialhash"), std::string::npos) << strLog;
}
