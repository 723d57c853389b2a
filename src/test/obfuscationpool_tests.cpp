/*
 * Tests the session timer of a mixing pool, its collateral script and the check that a key owns a
 * collateral output. Two clocks are in play: a fake millisecond clock decides how old a session
 * is, and the mocked system time decides whether a new block triggers a check. The node's role and
 * the transaction source are process-wide, so the fixture registers a function that resets them.
 */
#include "base58.h"
#include "blockrecords.h"
#include "logging.h"
#include "masternode/masternodesettings.h"
#include "masternode/obfuscationpool.h"
#include "script/standard.h"
#include "test/util/masternodesetup.h"
#include "test/util/outputcapture.h"
#include "test/util/setup.h"
#include "utiltime.h"

#include <gtest/gtest.h>

namespace
{

int64_t nFakeMs = 0;
int64_t FakeClock() { return nFakeMs; }

void ResetPoolState()
{
    ResetMasternodeState();
    // A test points the source at an object on its own stack; clearing it keeps that pointer from
    // outliving the object.
    SetMempoolTxSource(nullptr);
}

class MixingPoolTest : public BasicTestingSetup
{
protected:
    MixingPoolTest() { AddProcessStateReset(&ResetPoolState); }
    CBaseChainParams::Network Network() const override { return CBaseChainParams::REGTEST; }

    /** The pool's state at each of the times (ms after the start), one timer tick each. */
    static std::vector<unsigned int> StatesAt(const std::vector<int64_t>& vTimes)
    {
        nFakeMs = 1000000;
        CObfuscationPool pool(&FakeClock);
        // Comes after the clock is set, so the session starts at offset 0 and the times in the
        // list count from there.
        pool.ClearSession();
        std::vector<unsigned int> vStates;
        for (int64_t nTime : vTimes) {
            nFakeMs = 1000000 + nTime;
            pool.CheckTimeout();
            vStates.push_back(pool.GetState());
        }
        return vStates;
    }
};

// A period restarts at the tick that changes the state. Idle (1) turns to error (7) at 40000, back
// to idle at 40000 + 10000 = 50000, and to error again at 50000 + 40000 = 90000. The ticks at
// 39999, 49999 and 89999 are 1 ms too early.
TEST_F(MixingPoolTest, SessionTimerByRole)
{
    // Not a masternode, minting on: idle for 40 s, then error for 10 s, then idle again.
    EXPECT_EQ((std::vector<unsigned int>{1, 7, 7, 1, 1, 7}), StatesAt({39999, 40000, 49999, 50000, 89999, 90000}));
    // A masternode is cleared every 30 s and never shows the error state.
    fMasterNode = true;
    LogCapture log;
    SetLogCategories({"obfuscation"});
    EXPECT_EQ((std::vector<unsigned int>{1, 1, 1}), StatesAt({29999, 30000, 60000}));
    // The state reads 1 before and after a masternode's reset, so only the log proves that one
    // took place.
    EXPECT_NE(std::string::npos, log.TakeLog().find("CObfuscationPool::CheckTimeout() -- Session timed out (30s) -- resetting\n"));
    // Neither a masternode nor minting: the pool stays idle.
    fMasterNode = false;
    fEnableZeromint = false;
    EXPECT_EQ((std::vector<unsigned int>{1, 1}), StatesAt({40000, 100000}));
}

TEST_F(MixingPoolTest, NewBlockChecksAtMostOncePerTenSeconds)
{
    nFakeMs = 1000000;
    CObfuscationPool pool(&FakeClock);
    pool.ClearSession();
    SetMockedTime(2000000000);
    nFakeMs += 40000;
    pool.NewBlock();
    EXPECT_EQ(POOL_STATE_ERROR, pool.GetState()) << "the first block runs the check";
    // The error period is now over by the pool's clock, so any check would end it. A state that is
    // still error therefore proves that no check ran.
    nFakeMs += 10001;
    SetMockedTime(2000000009);
    pool.NewBlock();
    EXPECT_EQ(POOL_STATE_ERROR, pool.GetState()) << "9 s after the last check: none";
    SetMockedTime(2000000010);
    pool.NewBlock();
    EXPECT_EQ(POOL_STATE_IDLE, pool.GetState()) << "10 s after: the check runs and ends the error";
}

TEST_F(MixingPoolTest, CollateralAddressAndTestTransaction)
{
    InitMixingCollateral(mixingPool);
    CBase58Address address(Params().MixingCollateralAddress());
    ASSERT_TRUE(address.IsValid());
    EXPECT_EQ(GetScriptForDestination(address.Get()), mixingPool.GetCollateralScript());

    LogCapture log;
    EXPECT_FALSE(mixingPool.SetCollateralAddress("not an address"));
    EXPECT_NE(std::string::npos, log.TakeLog().find("Invalid Obfuscation collateral address"));
    EXPECT_EQ(GetScriptForDestination(address.Get()), mixingPool.GetCollateralScript()) << "kept";

    const CTxIn vin(COutPoint(uint256(7), 3));
    const CMutableTransaction tx = mixingPool.CollateralTestTransaction(vin);
    ASSERT_EQ(1u, tx.vin.size());
    EXPECT_EQ(vin.prevout, tx.vin[0].prevout);
    ASSERT_EQ(1u, tx.vout.size());
    // This is 4,999.99 ZELQ in units of 0.00000001, which is 0.01 below the 5,000 ZELQ collateral.
    EXPECT_EQ(499999000000LL, tx.vout[0].nValue);
    EXPECT_EQ(mixingPool.GetCollateralScript(), tx.vout[0].scriptPubKey);
}

class OneTransactionPool : public CMempoolTxSource
{
public:
    explicit OneTransactionPool(const CTransaction& txIn) : tx(txIn) {}
    bool Lookup(const uint256& hash, CTransaction& txOut) const override
    {
        // A miss leaves txOut untouched.
        if (hash != tx.GetHash())
            return false;
        txOut = tx;
        return true;
    }

private:
    CTransaction tx;
};

TEST_F(MixingPoolTest, CollateralOfKeyIsTheSpentOutputOnly)
{
    CKey key;
    key.MakeNewKey(true);
    CKey other;
    other.MakeNewKey(true);
    const CScript script = GetScriptForDestination(key.GetPubKey().GetID());
    CMutableTransaction mtx;
    // Output 0 has the right amount for the other key, output 1 is one unit too large, and output
    // 2 fits key in both respects.
    mtx.vout.push_back(CTxOut(MASTERNODE_COLLATERAL, GetScriptForDestination(other.GetPubKey().GetID())));
    mtx.vout.push_back(CTxOut(MASTERNODE_COLLATERAL + 1, script));
    mtx.vout.push_back(CTxOut(MASTERNODE_COLLATERAL, script));
    // Made once the outputs are complete, because its hash is fixed at construction and Lookup
    // compares against it.
    const CTransaction tx(mtx);
    OneTransactionPool pool(tx);
    SetMempoolTxSource(&pool);

    struct Case {
        uint32_t n;
        const CKey* pkey;
        bool fCollateral;
    };
    const Case cases[] = {
        {2, &key, true},
        {0, &key, false},    // 5,000 ZELQ, another key: a 5,000-ZELQ output elsewhere does not count
        {1, &key, false},    // 5,000.00000001 ZELQ
        {0, &other, true},
        {3, &key, false},    // no such output
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.fCollateral, IsCollateralOfKey(CTxIn(COutPoint(tx.GetHash(), c.n)), c.pkey->GetPubKey())) << c.n;
    // Index 2 was accepted above, so the unknown hash alone makes the difference.
    EXPECT_FALSE(IsCollateralOfKey(CTxIn(COutPoint(uint256(9), 2)), key.GetPubKey())) << "unknown transaction";
}

} // namespace
