// Zerocoin spend inputs: the empty selection, the public builder's refusals of a mint it
// cannot place on the chain, and a zero-knowledge input without a witness, each with its
// receipt status.

#include "wallet/zerocoinspendinputs.h"

#include "blockrecords.h"
#include "chainparams.h"
#include "test/util/mintwalletsetup.h"
#include "test/util/seams.h"
#include "txmempool.h"
#include "wallet/deterministicmint.h"
#include "wallet/wallet.h"
#include "wallet/zerocoinmint.h"
#include "wallet/zzelqwallet.h"
#include "zerocoin/coinspend.h"
#include "zzelq/zerocoinrecords.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

class SpendInputsTest : public MintWalletTestingSetup
{
protected:
    // Transaction look-ups see the process's memory pool, as after start-up.
    ScopedSeam<CMempoolTxSource> installPool{SetMempoolTxSource, ProcessMemPoolTxSource()};

    /** A mint of the wallet in a transaction of the wallet at nDepth (as in AddTx). */
    CZerocoinMint MintInTx(int nDepth)
    {
        LOCK2(cs_main, wallet->cs_wallet);
        CTxOut out;
        CDeterministicMint dMint;
        EXPECT_TRUE(wallet->CreateZZELQOutPut(ZQ_ONE, out, dMint));
        const CWalletTx& wtx = AddTx({out}, nDepth);
        dMint.SetTxHash(wtx.GetHash());
        CZerocoinMint mint;
        EXPECT_TRUE(zwallet->RegenerateMint(dMint, mint));
        return mint;
    }

    CZerocoinSpendReceipt receipt;
    std::vector<CTxIn> vin;
};

TEST_F(SpendInputsTest, AnEmptySelectionIsAValidSpendOfNothing)
{
    LOCK2(cs_main, wallet->cs_wallet);
    std::map<CBigNum, CZerocoinMint> mapEmpty;
    ASSERT_TRUE(wallet->MintsToInputVector(mapEmpty, uint256(1), vin, receipt, zerocoin::SPEND));
    EXPECT_EQ(receipt.GetStatus(), SPEND_OK);
    EXPECT_EQ(receipt.GetStatusMessage(), "Spend Valid");
    ASSERT_TRUE(wallet->MintsToInputVectorPublicSpend(mapEmpty, uint256(1), vin, receipt));
    EXPECT_EQ(receipt.GetStatus(), SPEND_OK);
    EXPECT_TRUE(vin.empty());
    EXPECT_TRUE(receipt.GetSpends().empty());
}

TEST_F(SpendInputsTest, PublicInputsNeedTheMintOnTheChain)
{
    CZerocoinMint mintUnknown = MintInTx(1);
    mintUnknown.SetTxHash(uint256(0x5151));
    const CZerocoinMint mintPooled = MintInTx(0);

    const struct {
        const CZerocoinMint& mint;
        std::string strStatus;
    } cases[] = {
        {mintUnknown, "Unable to find transaction containing mint " + uint256(0x5151).GetHex()},
        {mintPooled, "Mint did not make it into blockchain"},
    };
    LOCK2(cs_main, wallet->cs_wallet);
    for (const auto& c : cases) {
        CZerocoinSpendReceipt r;
        CTxIn in;
        EXPECT_FALSE(wallet->MintToTxIn(c.mint, uint256(1), in, r, zerocoin::SPEND, nullptr, true));
        EXPECT_EQ(r.GetStatus(), SPEND_INPUT_FAILED);
        EXPECT_EQ(r.GetStatusMessage(), c.strStatus);
        EXPECT_TRUE(r.GetSpends().empty());
        EXPECT_TRUE(in.scriptSig.empty());
    }
}

TEST_F(SpendInputsTest, AZeroKnowledgeInputNeedsAnAccumulatorWitness)
{
    // The test chain has no accumulator checkpoints to build a witness on.
    const CZerocoinMint mint = MintInTx(1);
    LOCK2(cs_main, wallet->cs_wallet);
    CTxIn in;
    EXPECT_FALSE(wallet->MintToTxIn(mint, uint256(1), in, receipt, zerocoin::SPEND, nullptr, false));
    EXPECT_EQ(receipt.GetStatus(), SPEND_WITNESS_FAILED);
    EXPECT_EQ(receipt.GetStatusMessage(), "Couldn't generate the accumulator witness");
    EXPECT_TRUE(receipt.GetSpends().empty());
}

} // namespace
