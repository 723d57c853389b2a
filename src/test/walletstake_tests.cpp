// The wallet's side of staking over the synthetic chain with coins: what counts as
// mintable (reserve, age), which outputs the stake selection takes (depth, age, the
// running sum, the switches), the split of the credit, and the coin-stake's early exits.

#include "chainparams.h"
#include "chainstate.h"
#include "primitives/transaction.h"
#include "stakeinput.h"
#include "test/util/walletspendsetup.h"
#include "util.h"
#include "utiltime.h"
#include "wallet/wallet.h"
#include "wallet/walletstake.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <memory>
#include <vector>

namespace {

class WalletStakeTest : public WalletSpendTestingSetup
{
protected:
    /** Mock time nAge seconds after the coin's own time (what MintableCoins counts from). */
    static void AgeOf(const CWalletTx& wtx, int64_t nAge) { SetMockedTime(wtx.GetTxTime() + nAge); }
    /** Mock time nAge seconds after the time of the coin's block (what selection counts
     *  from, as block validation does). */
    static void BlockAgeOf(const CWalletTx& wtx, int64_t nAge)
    {
        LOCK(cs_main);
        SetMockedTime(mapBlockIndex.at(wtx.hashBlock)->GetBlockTime() + nAge);
    }

    std::vector<CAmount> Selected(CAmount nTarget, bool fPrecompute = false)
    {
        std::list<std::unique_ptr<CStakeInput>> listInputs;
        EXPECT_TRUE(wallet->SelectStakeCoins(listInputs, nTarget, fPrecompute));
        std::vector<CAmount> vValues;
        for (const auto& input : listInputs) {
            EXPECT_FALSE(input->IsZerocoin());
            vValues.push_back(input->GetValue());
        }
        return vValues;
    }
};

TEST_F(WalletStakeTest, MintableNeedsAnOutputOlderThanTheMinimumAgeAndABalanceAboveTheReserve)
{
    EXPECT_FALSE(wallet->MintableCoins()); // nothing at all
    const CWalletTx& wtx = AddCoin(100 * COIN);
    const struct {
        int64_t nAge;
        CAmount nReserve;
        bool fMintable;
    } cases[] = {
        {3600, 0, false}, // the age test is strict
        {3601, 0, true},
        {3601, 100 * COIN, false}, // a balance equal to the reserve
        {3601, 100 * COIN - 1, true},
        {3601, 200 * COIN, false},
    };
    for (const auto& c : cases) {
        AgeOf(wtx, c.nAge);
        nReserveBalance = c.nReserve;
        EXPECT_EQ(wallet->MintableCoins(), c.fMintable) << c.nAge << " " << c.nReserve;
    }
}

TEST_F(WalletStakeTest, SelectionTakesOldDeepOutputsWhileTheSumFitsTheTarget)
{
    // One transaction: its outputs are listed in index order.
    const CWalletTx& wtx = AddTx({CTxOut(400 * COIN, MyScript()), CTxOut(300 * COIN, MyScript()),
                                  CTxOut(100 * COIN, MyScript())},
                                 10);
    BlockAgeOf(wtx, 3600); // selection, unlike MintableCoins, takes exactly the minimum age
    EXPECT_EQ(Selected(450 * COIN), (std::vector<CAmount>{400 * COIN}));
    EXPECT_EQ(Selected(350 * COIN), (std::vector<CAmount>{300 * COIN}));
    EXPECT_EQ(Selected(800 * COIN), (std::vector<CAmount>{400 * COIN, 300 * COIN, 100 * COIN}));
    EXPECT_TRUE(Selected(50 * COIN).empty());
    EXPECT_TRUE(Selected(800 * COIN, true).empty()); // the precompute thread stakes nothing
    BlockAgeOf(wtx, 3599);
    EXPECT_TRUE(Selected(800 * COIN).empty());

    BlockAgeOf(wtx, 3600);
    SetArgValue("-zelqstake", "0");
    EXPECT_TRUE(Selected(800 * COIN).empty());
}

TEST_F(WalletStakeTest, SelectionKeepsTheAgeRuleWhereBlockValidationDoes)
{
    // The block validation of the next block, on the tip at 299, checks the age from a
    // public-spend height of 300 on.
    const CWalletTx& wtx = AddCoin(5 * COIN);
    BlockAgeOf(wtx, 3599);
    const int nHeightWas = Params().ZerocoinPublicSpendHeight();
    for (const int nPublicSpendHeight : {301, 300}) {
        ModifiableParams()->SetZerocoinPublicSpendHeight(nPublicSpendHeight);
        EXPECT_EQ(Selected(10 * COIN).empty(), nPublicSpendHeight == 300) << nPublicSpendHeight;
    }
    ModifiableParams()->SetZerocoinPublicSpendHeight(nHeightWas);
}

TEST_F(WalletStakeTest, SelectionNeedsTenConfirmationsAndACoinStakeItsMaturity)
{
    const CWalletTx& wtx9 = AddCoin(1 * COIN, 9);
    AddCoin(2 * COIN, 10);
    const int nMaturity = Params().CoinbaseMaturity();
    ASSERT_GT(nMaturity, 10);
    AddTx({CTxOut(4 * COIN, MyScript())}, nMaturity - 1, true);
    AddTx({CTxOut(8 * COIN, MyScript())}, nMaturity + 1, true); // spendable from one past maturity
    SetMockedTime(wtx9.GetTxTime() + 100000);
    std::vector<CAmount> vValues = Selected(100 * COIN);
    std::sort(vValues.begin(), vValues.end());
    EXPECT_EQ(vValues, (std::vector<CAmount>{2 * COIN, 8 * COIN}));
}

TEST(CoinStakeValues, OneOutputTakesTheCreditTwoSplitItAtAHundredthOfACoin)
{
    const struct {
        size_t nOutputs;
        CAmount nCredit;
        CAmount nFirst;
        CAmount nSecond;
    } cases[] = {
        {2, 410050000000, 410050000000, 0},
        {3, 410050000000, 205025000000, 205025000000},
        {3, 300000001, 150000000, 150000001}, // rounded down; the rest goes to the second
        {3, 1999999, 0, 1999999},
    };
    for (const auto& c : cases) {
        CMutableTransaction tx;
        tx.vout.resize(c.nOutputs);
        SetCoinStakeValues(tx, c.nCredit);
        EXPECT_EQ(tx.vout[1].nValue, c.nFirst) << c.nCredit;
        if (c.nOutputs == 3) {
            EXPECT_EQ(tx.vout[2].nValue, c.nSecond) << c.nCredit;
        }
    }
}

TEST_F(WalletStakeTest, CoinStakeFailsAtOnceWithoutAStakableOutput)
{
    const CWalletTx& wtx = AddCoin(100 * COIN);
    CMutableTransaction txNew;
    txNew.vin.resize(2);
    unsigned int nTime = 0;
    struct {
        int64_t nAge;
        CAmount nReserve;
    } cases[] = {
        {10, 0},                  // too young: an empty selection returns without a wait
        {4000, 100 * COIN},       // all reserved
        {4000, 100 * COIN - 1},   // what is left does not cover the output
    };
    for (const auto& c : cases) {
        AgeOf(wtx, c.nAge);
        nReserveBalance = c.nReserve;
        EXPECT_FALSE(wallet->CreateCoinStake(*wallet, 0x207fffff, 0, txNew, nTime)) << c.nAge;
        EXPECT_TRUE(txNew.vin.empty());
        ASSERT_EQ(txNew.vout.size(), 1u);
        EXPECT_TRUE(txNew.vout[0].IsEmpty());
    }
}

} // namespace
