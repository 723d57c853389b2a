/*
 * Exercises the proof-of-stake kernel at three levels: the weighted target comparison, the exact
 * bytes that get hashed, and the search for a transaction time that hits. The search tests extend
 * a small proof-of-work chain through the fixture and pass in a fake stake input, so modifier,
 * value and uniqueness are known constants. The search takes the time by reference and also
 * updates the global mapKernelSearchTimes, which is keyed by tip height, so the tests check both
 * besides the return value. Refusals are told apart by comparing captured log text.
 */
#include "kernel.h"

#include "chain.h"
#include "chainlocks.h"
#include "hashwriter.h"
#include "utilstrencodings.h"
#include "validationstate.h"

#include "test/util/outputcapture.h"
#include "test/util/stakingsetup.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
/** A stake input whose answers the test sets; GetValue can run a hook (the search
 *  fetches the value once, after noting the chain height). */
class FakeStakeInput : public CStakeInput
{
public:
    bool fModifier = true;
    uint64_t nModifier = 0x0123456789abcdefULL;
    CAmount nValue = 1000 * COIN;
    std::function<void()> fnOnGetValue;

    CBlockIndex* GetIndexFrom() override { return pindexFrom; }
    bool CreateTxIn(CStakingWallet&, CTxIn&, uint256) override { return false; }
    bool GetTxFrom(CTransaction&) override { return false; }
    CAmount GetValue() override
    {
        // Calling an empty std::function throws std::bad_function_call, so tests that install no
        // hook must skip the call.
        if (fnOnGetValue)
            fnOnGetValue();
        return nValue;
    }
    bool CreateTxOuts(CStakingWallet&, std::vector<CTxOut>&, CAmount) override { return false; }
    bool GetModifier(uint64_t& nStakeModifier) override
    {
        // The modifier is written even when fModifier is false, so a caller has to go by the
        // return value and not by the output.
        nStakeModifier = nModifier;
        return fModifier;
    }
    bool IsZerocoin() override { return false; }
    CDataStream GetUniqueness() override
    {
        CDataStream ss(SER_TYPE_NETWORK, 0);
        // Index first, then hash: 4 + 32 = 36 bytes. The layout test builds the same pair by hand,
        // so its expected bytes describe this input too.
        ss << uint32_t(1) << uint256(7);
        return ss;
    }
    uint256 GetSerialHash() const override { return uint256(); }
};

using KernelTest = StakingChainSetup;

// Equals 0x5f5e1000, the nTimeBlockFrom used in the layout test.
const uint32_t T0 = 1600000000;
} // namespace

TEST(KernelTarget, WeightIsValueOverOneHundredAndTheProductWraps)
{
    const uint256 bnHalf = uint256(1) << 255;
    struct Case {
        uint256 hashKernel;
        CAmount nValue;
        uint256 bnTarget;
        bool fHit;
    };
    // The comparison is strict: with weight 1 and target 1, hash 0 hits and hash 1 does not. In
    // the last two rows 299 / 100 gives weight 2, so the limit is 2 x 1000 = 2000; 1999 hits and
    // 2000 misses.
    const Case vCases[] = {
        // Below 100 base units the weight is 0: nothing hits.
        {uint256(0), 99, ~uint256(0), false},
        {uint256(0), 100, uint256(1), true},
        {uint256(1), 100, uint256(1), false},
        // 2 x 2^255 wraps to 0, 3 x 2^255 to 2^255.
        {uint256(0), 200, bnHalf, false},
        {bnHalf - uint256(1), 300, bnHalf, true},
        {bnHalf, 300, bnHalf, false},
        // Integer division of the value.
        {uint256(1999), 299, uint256(1000), true},
        {uint256(2000), 299, uint256(1000), false},
    };
    for (const Case& c : vCases)
        EXPECT_EQ(IsStakeTargetHit(c.hashKernel, c.nValue, c.bnTarget), c.fHit)
            << c.hashKernel.GetHex() << " value " << c.nValue << " target " << c.bnTarget.GetHex();
}

TEST(KernelHash, HashesTheFiftyTwoByteLayout)
{
    CDataStream ssUniqueness(SER_TYPE_NETWORK, 0);
    ssUniqueness << uint32_t(1) << uint256(7);
    uint256 hashKernel;
    // Value 0 and target 0 cannot hit, so the result is ignored; what matters is that hashKernel
    // is filled in even on a miss.
    CheckKernelHash(ssUniqueness, 0, 0x0123456789abcdefULL, uint256(), 0x5f5e1000, 0x5f5e2000, hashKernel);

    // modifier | nTimeBlockFrom | output index | funding hash | nTimeTx, little endian.
    const std::vector<unsigned char> vchInput = HexToBytes(
        "efcdab8967452301"
        "00105e5f"
        "01000000"
        "0700000000000000000000000000000000000000000000000000000000000000"
        "00205e5f");
    // 8 + 4 + 4 + 32 + 4 bytes.
    ASSERT_EQ(vchInput.size(), 52u);
    EXPECT_EQ(hashKernel, Hash(vchInput.begin(), vchInput.end()));
    // Double SHA-256 of those 52 bytes, digest in storage order.
    EXPECT_EQ(hashKernel.GetHexStorageOrder(), "94347d8820736900912cbf934e3e88deef6fdf4c5419d0b1663ce36c41b871c6");
}

TEST_F(KernelTest, SearchKeepsTheMinimumAge)
{
    LOCK(cs_main);
    AddPowBlock(T0);
    FakeStakeInput stake;
    uint256 hashProof;
    struct Case {
        uint32_t nTimeTx;
        std::string strLog;
    };
    // The minimum age is inclusive: 3599 seconds after the block is refused, 3600 is accepted and
    // logs nothing.
    const Case vCases[] = {
        {T0 - 1, "ERROR: CheckStakeKernelHash() : nTime violation\n"},
        {T0 + 3599, "ERROR: CheckStakeKernelHash() : min age violation - nTimeBlockFrom=1600000000 nStakeMinAge=3600 "
                    "nTimeTx=1600003599\n"},
        {T0 + 3600, ""},
    };
    for (const Case& c : vCases) {
        // A copy, because the search may write a new time through the reference.
        uint32_t nTimeTx = c.nTimeTx;
        const std::string strLog =
            CaptureLog([&] {
                // The test already holds cs_main, so this relies on the mutex being recursive and
                // on CaptureLog running the lambda in the same thread.
                LOCK(cs_main);
                CheckStakeKernelHash(&stake, 0x1d00ffff, T0, nTimeTx, hashProof);
            });
        EXPECT_EQ(strLog, c.strLog) << c.nTimeTx;
    }
}

TEST_F(KernelTest, TheTimeRulesBindFromThePublicSpendHeightOnEveryNetwork)
{
    // Block validation checks a plain stake's times on top of the block at height
    // ZerocoinPublicSpendHeight - 1 and later; the wallet's search must not build a
    // stake below them there, nor hold back one that validation takes.
    struct Case {
        CBaseChainParams::Network network;
        int nPrevHeight;
        bool fApply;
    } cases[] = {
        {CBaseChainParams::MAIN, 0, true},
        {CBaseChainParams::TESTNET, 0, true},
        {CBaseChainParams::REGTEST, 348, false},
        {CBaseChainParams::REGTEST, 349, true},
    };
    for (const Case& c : cases) {
        SelectParams(c.network);
        EXPECT_EQ(StakeTimeRulesApply(c.nPrevHeight), c.fApply) << c.network << " " << c.nPrevHeight;
    }

    UseNetwork(CBaseChainParams::REGTEST);
    LOCK(cs_main);
    AddPowBlock(T0);
    // One block plus 348 puts the tip at height 348, the last one at which regtest does not yet
    // apply the rules.
    AddPowBlocks(348);
    FakeStakeInput stake;
    uint256 hashProof;
    for (const bool fApply : {false, true}) {
        ASSERT_EQ(chainActive.Height(), fApply ? 349 : 348);
        // One second short of the minimum age, so the violation shows up exactly when the rules
        // apply.
        uint32_t nTimeTx = T0 + 3599;
        const std::string strLog = CaptureLog([&] {
            LOCK(cs_main);
            CheckStakeKernelHash(&stake, 0x1d00ffff, T0, nTimeTx, hashProof);
        });
        EXPECT_EQ(strLog.find("min age violation") != std::string::npos, fApply) << strLog;
        // Moves the tip to 349 for the second pass, where the same time must now be refused.
        AddPowBlocks(1);
    }
}

TEST_F(KernelTest, SearchReturnsTheLatestHittingTime)
{
    SetMockedTime(T0 + 7777);
    LOCK(cs_main);
    AddPowBlock(T0);
    FakeStakeInput stake;
    stake.nValue = 100; // weight 1
    const uint256 bnTarget = uint256(1) << 254; // about one time in four hits
    // A power of two survives the compact encoding without rounding, so the search and the
    // brute-force loop below use the same target.
    const uint32_t nBits = bnTarget.GetCompact();
    for (uint32_t nStart = T0 + 4000; nStart < T0 + 4000 + 20 * 60; nStart += 60) {
        uint32_t nLatestHit = 0;
        // Brute force over the window (nStart, nStart + 60]. Walking upwards and overwriting
        // leaves the largest hitting time, which is the one the search must report.
        for (uint32_t t = nStart + 1; t <= nStart + 60; t++) {
            uint256 hash;
            if (CheckKernelHash(stake.GetUniqueness(), stake.nValue, stake.nModifier, bnTarget, T0, t, hash))
                nLatestHit = t;
        }
        uint32_t nTimeTx = nStart;
        uint256 hashProof;
        EXPECT_EQ(CheckStakeKernelHash(&stake, nBits, T0, nTimeTx, hashProof), nLatestHit != 0);
        if (nLatestHit) {
            EXPECT_EQ(nTimeTx, nLatestHit);
            uint256 hashExpected;
            CheckKernelHash(stake.GetUniqueness(), stake.nValue, stake.nModifier, bnTarget, T0, nLatestHit,
                            hashExpected);
            EXPECT_EQ(hashProof, hashExpected);
        } else {
            // A search without a hit must leave the caller's time as it was.
            EXPECT_EQ(nTimeTx, nStart);
        }
    }
    // The twenty searches ran on the same tip at height 0, so they share one entry, stamped with
    // the mocked time.
    ASSERT_EQ(mapKernelSearchTimes.size(), 1u);
    EXPECT_EQ(mapKernelSearchTimes.begin()->first, 0u);
    EXPECT_EQ(mapKernelSearchTimes.begin()->second, T0 + 7777);
}

TEST_F(KernelTest, NewTipEndsTheSearchAndSearchTimesFollowIt)
{
    LOCK(cs_main);
    AddPowBlock(T0);
    AddPowBlock(T0 + 60);
    // A stale entry under height 0; the search must drop it when it records its own.
    mapKernelSearchTimes[0] = 5;
    FakeStakeInput stake;
    stake.nValue = 100;
    // Every time would hit; the tip moves before the first try.
    stake.fnOnGetValue = [&]() EXCLUSIVE_LOCKS_REQUIRED(cs_main) { AddPowBlock(T0 + 120); };
    uint32_t nTimeTx = T0 + 5000;
    uint256 hashProof;
    // With a target this high a miss can only come from the tip having moved from height 1 to 2
    // during the search.
    EXPECT_FALSE(CheckStakeKernelHash(&stake, uint256(~uint256(0)).GetCompact(), T0, nTimeTx, hashProof));
    EXPECT_EQ(nTimeTx, T0 + 5000u);
    ASSERT_EQ(mapKernelSearchTimes.size(), 1u);
    // The key is the height of the new tip, not the height noted when the search began.
    EXPECT_EQ(mapKernelSearchTimes.begin()->first, 2u);
}

TEST_F(KernelTest, FailedModifierLeavesSearchTimes)
{
    LOCK(cs_main);
    AddPowBlock(T0);
    // No tip in this test has height 7, so the entry survives only if the search returns before it
    // touches the map.
    mapKernelSearchTimes[7] = 9;
    FakeStakeInput stake;
    stake.fModifier = false;
    uint32_t nTimeTx = T0 + 5000;
    uint256 hashProof;
    const std::string strLog = CaptureLog([&] {
        LOCK(cs_main);
        EXPECT_FALSE(CheckStakeKernelHash(&stake, 0x1d00ffff, T0, nTimeTx, hashProof));
    });
    EXPECT_EQ(strLog, "ERROR: failed to get kernel stake modifier\n");
    ASSERT_EQ(mapKernelSearchTimes.size(), 1u);
    EXPECT_EQ(mapKernelSearchTimes.begin()->first, 7u);
}
