/*
 * Checks DisconnectBlock as the exact inverse of connecting a block, and its answers when the
 * coins, the block or the undo data do not match. Most tests build a real block on the regtest
 * chain and then undo it on a throwaway coins cache, so one connected tip can be disconnected many
 * times with different damage. Only the random test really takes blocks off the chain. Two results
 * are told apart throughout: an unclean undo, which returns true with the clean flag false, and a
 * failure, which returns false. The zerocoin database lies outside the throwaway cache, so changes
 * to it last from one call to the next.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "blockdisconnect.h"
#include "blockfiles.h"
#include "chain.h"
#include "chainstate.h"
#include "coins.h"
#include "test/blockconnect_fixture.h"
#include "test/fake_zerocoinblocks.h"
#include "test/util/outputcapture.h"
#include "validationstate.h"

class DisconnectBlockTest : public BlockConnectTest
{
protected:
    /** DisconnectBlock of the tip on a cache over pcoinsTip that is dropped afterwards;
     *  view (when given) is changed first. The log of the call in strLog. */
    bool DisconnectTipOnScratch(const CBlock& block, bool* pfClean, std::string& strLog,
                                const std::function<void(CCoinsViewCache&)>& fnChange = {})
    {
        // Held for the whole call, so that pcoinsTip and the tip cannot change between building
        // the view and using it. The lambda locks cs_main again, which works because the mutex is
        // recursive.
        LOCK(cs_main);
        // The view is never flushed, so whatever fnChange and DisconnectBlock do to it ends with
        // this function and pcoinsTip keeps the state of the connected tip.
        CCoinsViewCache view(pcoinsTip);
        if (fnChange)
            fnChange(view);
        CValidationState state;
        bool fResult = false;
        strLog = CaptureLog([&] {
            LOCK(cs_main);
            fResult = DisconnectBlock(block, state, chainActive.Tip(), view, pfClean);
        });
        return fResult;
    }
};

TEST_F(DisconnectBlockTest, ConnectingAndDisconnectingRandomBlocksRestoresTheCoins)
{
    // Random spends of coins held by the test keys: several inputs and outputs, outputs
    // spent again in the same block, data outputs; then every block disconnected.
    for (unsigned int nSeed : {1U, 2U, 3U}) {
        // A fixed seed makes mt19937 yield the same sequence on each run, so a failure can be
        // repeated from the seed shown in the message.
        std::mt19937 rng(nSeed);
        struct Coin {
            CTransaction tx;
            uint32_t n;
        };
        std::vector<Coin> vCoins;
        std::vector<CTxOut> vFunding;
        for (int i = 0; i < 12; i++)
            vFunding.push_back(CTxOut((1 + rng() % 1000) * COIN, RegtestCoinScript(rng() % RegtestCoinKeyCount())));
        const CTransaction funding = chain->Fund(vFunding);
        for (uint32_t n = 0; n < funding.vout.size(); n++)
            vCoins.push_back({funding, n});
        // Taken after the funding block, which stays connected; only the blocks added from here on
        // are undone before the comparison.
        const CoinsFingerprint fpStart = Fingerprint();

        const int nBlocks = 5;
        for (int b = 0; b < nBlocks; b++) {
            std::vector<CTransaction> vtx;
            // Between 0 and 3 transactions, so blocks without any spend are covered as well.
            const int nTx = rng() % 4;
            for (int t = 0; t < nTx && !vCoins.empty(); t++) {
                std::vector<SpentOutput> vInputs;
                CAmount nIn = 0;
                const int nInputs = 1 + rng() % 3;
                for (int i = 0; i < nInputs && !vCoins.empty(); i++) {
                    const size_t k = rng() % vCoins.size();
                    vInputs.emplace_back(vCoins[k].tx, vCoins[k].n);
                    nIn += vCoins[k].tx.vout[vCoins[k].n].nValue;
                    // A chosen coin leaves the pool at once, so no later input can spend it a
                    // second time and make the block invalid.
                    vCoins.erase(vCoins.begin() + k);
                }
                std::vector<CTxOut> vout;
                const int nOutputs = 1 + rng() % 3;
                // Dividing by one more than the number of outputs leaves a fee: with nIn at 100
                // and 3 outputs each gets 25 and 25 remain. The outputs can therefore never exceed
                // the inputs.
                for (int o = 0; o < nOutputs; o++)
                    vout.push_back(CTxOut(nIn / (nOutputs + 1), RegtestCoinScript(rng() % RegtestCoinKeyCount())));
                if (rng() % 3 == 0)
                    vout.push_back(CTxOut(0, CScript() << OP_RETURN << std::vector<unsigned char>(8, 0x42)));
                const CTransaction tx = chain->Spend(vInputs, vout);
                // New outputs join the pool before the next transaction is made, which is how a
                // later one in the same block comes to spend them. Data outputs stay out because
                // they cannot be spent.
                for (uint32_t n = 0; n < tx.vout.size(); n++)
                    if (tx.vout[n].scriptPubKey[0] != OP_RETURN)
                        vCoins.push_back({tx, n});
                vtx.push_back(tx);
            }
            ASSERT_NE(chain->Extend(vtx), nullptr) << "seed " << nSeed << " block " << b;
        }

        // Blocks come off from the tip down, one for each block added above, so the chain ends
        // where fpStart was taken.
        for (int b = 0; b < nBlocks; b++) {
            CValidationState state;
            bool fClean = false;
            ASSERT_TRUE(chain->DisconnectTip(state, &fClean));
            EXPECT_TRUE(fClean) << "seed " << nSeed;
        }
        EXPECT_EQ(Fingerprint(), fpStart) << "seed " << nSeed;
    }
}

TEST_F(DisconnectBlockTest, UncleanUndoGoesOnToTheEnd)
{
    // Each case spends output 0 of a funding transaction with two outputs (or, with
    // fSpendAll, both), then changes the view the way a corrupted coins state would.
    struct Case {
        // The message expected in the log, which shows that the intended check was the one that
        // fired.
        std::string strText;
        bool fSpendAll;
        std::function<void(CCoinsViewCache&, const CTransaction& funding, const CTransaction& spend)> fnChange;
    };
    const std::vector<Case> cases = {
        {"DisconnectBlock() : added transaction mismatch? database corrupted", false,
         [](CCoinsViewCache& view, const CTransaction&, const CTransaction& spend) {
             // As if a later block had spent the block's output and was not undone first.
             view.ModifyCoins(spend.GetHash())->Spend(0);
         }},
        {"DisconnectBlock() : undo data overwriting existing transaction", true,
         [](CCoinsViewCache& view, const CTransaction& funding, const CTransaction&) {
             // Both outputs were spent, so the funding transaction has no coins left and the undo
             // data brings it back whole. Filling the entry again first makes that restore collide
             // with an existing one.
             view.ModifyCoins(funding.GetHash())->FromTx(funding, 1);
         }},
        {"DisconnectBlock() : undo data adding output to missing transaction", false,
         [](CCoinsViewCache& view, const CTransaction& funding, const CTransaction&) {
             // The block spent output 0 while output 1 was still there, so the undo data expects
             // to add to an existing entry. Spending output 1 too leaves nothing to add to.
             view.ModifyCoins(funding.GetHash())->Spend(1);
         }},
        {"DisconnectBlock() : undo data overwriting existing output", false,
         [](CCoinsViewCache& view, const CTransaction& funding, const CTransaction&) {
             // Output 0 is put back before the undo does so, which makes the slot that is to be
             // restored already occupied.
             CCoinsModifier coins = view.ModifyCoins(funding.GetHash());
             coins->vout[0] = funding.vout[0];
         }},
    };
    for (const Case& c : cases) {
        const CTransaction funding =
            chain->Fund({CTxOut(10 * COIN, RegtestCoinScript(0)), CTxOut(20 * COIN, RegtestCoinScript(1))});
        // Each variant leaves a fee of 1 coin: 30 in and 29 out when both outputs are spent, 10 in
        // and 9 out when only output 0 is.
        const CTransaction spend = c.fSpendAll ? chain->Spend({{funding, 0}, {funding, 1}}, {CTxOut(29 * COIN, RegtestCoinScript(2))})
                                               : chain->Spend({{funding, 0}}, {CTxOut(9 * COIN, RegtestCoinScript(2))});
        CBlockIndex* pindex = chain->Extend({spend});
        ASSERT_NE(pindex, nullptr);
        const CBlock block = chain->ReadBlock(pindex);
        // Captures the loop's transactions by reference, so it must not be used after this
        // iteration. It is applied anew on each call, because each call starts from a fresh view.
        auto fnChange = [&](CCoinsViewCache& view) { c.fnChange(view, funding, spend); };

        // Starts as true so that the false expected below must have been written by
        // DisconnectBlock.
        bool fClean = true;
        std::string strLog;
        EXPECT_TRUE(DisconnectTipOnScratch(block, &fClean, strLog, fnChange)) << c.strText;
        EXPECT_FALSE(fClean) << c.strText;
        EXPECT_NE(strLog.find("ERROR: " + c.strText + "\n"), std::string::npos) << strLog;
        // Without the clean flag an unclean undo is a failure.
        EXPECT_FALSE(DisconnectTipOnScratch(block, nullptr, strLog, fnChange)) << c.strText;
        // The undo data itself is sound.
        EXPECT_TRUE(DisconnectTipOnScratch(block, &fClean, strLog));
        EXPECT_TRUE(fClean) << c.strText;
    }
}

TEST_F(DisconnectBlockTest, DataOutputsAreNullOnBothSides)
{
    // Provably unspendable outputs are not kept among the coins. The comparison of the block's
    // outputs with the view must leave them out on the block's side too, or this undo would count
    // as a mismatch. All outputs of the burn are of this kind, with and without a value.
    const CTransaction funding = chain->Fund({CTxOut(10 * COIN, RegtestCoinScript(0))});
    const CTransaction burn = chain->Spend({{funding, 0}}, {CTxOut(0, CScript() << OP_RETURN),
                                                           CTxOut(COIN, CScript() << OP_RETURN << std::vector<unsigned char>(4, 1))});
    CBlockIndex* pindex = chain->Extend({burn});
    ASSERT_NE(pindex, nullptr);
    bool fClean = false;
    std::string strLog;
    EXPECT_TRUE(DisconnectTipOnScratch(chain->ReadBlock(pindex), &fClean, strLog));
    EXPECT_TRUE(fClean) << strLog;
}

TEST_F(DisconnectBlockTest, Failures)
{
    const CTransaction funding =
        chain->Fund({CTxOut(10 * COIN, RegtestCoinScript(0)), CTxOut(20 * COIN, RegtestCoinScript(1))});
    CBlockIndex* pindex = chain->Extend({chain->Spend({{funding, 0}}, {CTxOut(9 * COIN, RegtestCoinScript(2))})});
    ASSERT_NE(pindex, nullptr);
    const CBlock block = chain->ReadBlock(pindex);

    // The undo data on disk has one entry for each transaction but the coinbase, here 1. This copy
    // has 3 transactions and would need 2 entries.
    CBlock blockExtraTx = block;
    blockExtraTx.vtx.push_back(block.vtx[1]);
    CBlock blockExtraInput = block;
    // The number of transactions still fits, but vtx[1] now has 2 inputs against the 1 spent
    // output in its undo entry, the siz=1 and siz=2 of the expected message.
    CMutableTransaction tx(block.vtx[1]);
    tx.vin.push_back(CTxIn(funding.GetHash(), 1));
    blockExtraInput.vtx[1] = CTransaction(tx);

    struct Case {
        std::string strText;
        const CBlock* pblock;
        std::function<void()> fnBreak;
        std::function<void()> fnRepair;
    };
    // The index entry is the live one of the tip, so the cases that change it need the old values
    // to put back.
    const uint32_t nStatus = pindex->nStatus;
    const int nFile = pindex->nFile;
    std::vector<unsigned char> vchUndoByte(1);
    const boost::filesystem::path pathRev = GetBlockPosFilename(CDiskBlockPos(0, 0), "rev");
    // Inverts the first byte of the undo record in place. Doing it twice restores the byte, 0x3c
    // to 0xc3 and back to 0x3c, so the same function serves as break and as repair.
    auto fnFlipUndoByte = [&]() {
        FILE* file = fopen(pathRev.string().c_str(), "rb+");
        ASSERT_NE(file, nullptr);
        ASSERT_EQ(fseek(file, pindex->nUndoPos, SEEK_SET), 0);
        ASSERT_EQ(fread(vchUndoByte.data(), 1, 1, file), 1u);
        vchUndoByte[0] ^= 0xff;
        // Reading moved the position on by one byte, and C requires a repositioning between a read
        // and a write on the same stream.
        ASSERT_EQ(fseek(file, pindex->nUndoPos, SEEK_SET), 0);
        ASSERT_EQ(fwrite(vchUndoByte.data(), 1, 1, file), 1u);
        fclose(file);
    };
    // The first two cases reach the same message by different ways: a cleared status bit and a
    // file number of -1, which gives a null undo position. The last two need no repair, as they
    // damage only a copy of the block.
    const std::vector<Case> cases = {
        {"DisconnectBlock() : no undo data available", &block, [&] { pindex->nStatus &= ~BLOCK_HAVE_UNDO; },
         [&] { pindex->nStatus = nStatus; }},
        {"DisconnectBlock() : no undo data available", &block, [&] { pindex->nFile = -1; },
         [&] { pindex->nFile = nFile; }},
        {"DisconnectBlock() : failure reading undo data", &block, fnFlipUndoByte, fnFlipUndoByte},
        {"DisconnectBlock() : block and undo data inconsistent", &blockExtraTx, {}, {}},
        {"DisconnectBlock() : transaction and undo data inconsistent - txundo.vprevout.siz=1 tx.vin.siz=2",
         &blockExtraInput, {}, {}},
    };
    for (const Case& c : cases) {
        if (c.fnBreak)
            c.fnBreak();
        bool fClean = true;
        std::string strLog;
        EXPECT_FALSE(DisconnectTipOnScratch(*c.pblock, &fClean, strLog)) << c.strText;
        EXPECT_FALSE(fClean) << c.strText;
        EXPECT_NE(strLog.find("ERROR: " + c.strText + "\n"), std::string::npos) << strLog;
        if (c.fnRepair)
            c.fnRepair();
    }
    // The untouched block must still come off cleanly, which shows that the repairs worked and
    // that no failed attempt left anything behind.
    bool fClean = false;
    std::string strLog;
    EXPECT_TRUE(DisconnectTipOnScratch(block, &fClean, strLog));
    EXPECT_TRUE(fClean);
}

TEST_F(DisconnectBlockTest, ZerocoinRecordsGoOnlyOnceTheCoinsAreBack)
{
    // Each fake is declared before the seam that installs it. Locals are destroyed in reverse
    // order, so a seam goes before the object it refers to.
    RecordingZerocoinChecks checks;
    ScopedSeam installChecks(SetZerocoinChecks, checks);
    FakeZerocoinBlockState zerocoinState;
    ScopedSeam installZerocoinState(SetZerocoinBlockState, zerocoinState);
    FakeWallet wallet;
    ScopedSeam installWallet(SetWalletInterface, wallet);
    FakeAccumulatorService accumulators;
    ScopedSeam installAccumulators(SetAccumulatorService, accumulators);
    const CTransaction funding =
        chain->Fund({CTxOut(10 * COIN, RegtestCoinScript(0)), CTxOut(20 * COIN, RegtestCoinScript(1))});
    ASSERT_NE(chain->Extend({chain->Spend({{funding, 1}}, {FakeZerocoinMintOutput(5, 1)})}), nullptr);

    // A block with a plain spend, a spend of a zerocoin and a mint, and a checkpoint of
    // its own.
    const CTransaction plain = chain->Spend({{funding, 0}}, {CTxOut(4 * COIN, RegtestCoinScript(2))});
    CMutableTransaction zerocoin;
    zerocoin.vin.push_back(FakeZerocoinSpendInput(5, 7));
    zerocoin.vout.push_back(FakeZerocoinMintOutput(5, 2));
    const CTransaction txZerocoin(zerocoin);
    const CBigNum bnSerial = FakeSpendSerial(txZerocoin.vin[0]);
    const CBigNum bnMint = FakeMintValue(txZerocoin.vout[0]);
    // Makes the fake wallet the owner of the spent serial; the last step expects that serial to be
    // reported as unspent again.
    wallet.setSerials.insert(bnSerial);
    CBlock block = chain->CreateBlock({plain, txZerocoin});
    block.nAccumulatorCheckpoint = uint256(0xacc);
    // Setting the checkpoint changed the block after it was built, so it has to be mined again
    // before it can be connected.
    RegtestChain::Remine(block);
    CBlockIndex* pindex = nullptr;
    ASSERT_TRUE(StoreAndConnect(block, &pindex).IsValid());

    // Reads the spend and the mint record straight from the database, in that order. The txid is
    // only a place for the result and is not looked at.
    auto fnRecorded = [&]() {
        uint256 txid;
        return std::make_pair(zerocoinDB->ReadCoinSpendBySerial(bnSerial, txid),
                              zerocoinDB->ReadCoinMintByPubcoin(bnMint, txid));
    };
    ASSERT_EQ(fnRecorded(), std::make_pair(true, true));

    // The zerocoin transaction is undone first; the plain one then fails to restore: its
    // records must still be there.
    CBlock blockBroken = block;
    // The block holds the coinbase, the plain spend and the zerocoin transaction, and is undone
    // from the last to the first. A second input on vtx[1] has no undo data, so the failure comes
    // after the zerocoin transaction was handled.
    CMutableTransaction plainExtra(plain);
    plainExtra.vin.push_back(CTxIn(funding.GetHash(), 1));
    blockBroken.vtx[1] = CTransaction(plainExtra);
    std::string strLog;
    bool fClean = false;
    EXPECT_FALSE(DisconnectTipOnScratch(blockBroken, &fClean, strLog));
    EXPECT_EQ(fnRecorded(), std::make_pair(true, true));

    // While verifying nothing of the zerocoin state or the wallet is touched.
    fVerifyingBlocks = true;
    EXPECT_TRUE(DisconnectTipOnScratch(block, &fClean, strLog));
    // The flag is a global and has to be cleared before the next calls, which test the behaviour
    // outside verification.
    fVerifyingBlocks = false;
    EXPECT_TRUE(fClean);
    EXPECT_EQ(fnRecorded(), std::make_pair(true, true));
    EXPECT_TRUE(wallet.vUnspent.empty());
    EXPECT_TRUE(accumulators.vErased.empty());

    // Without the clean flag an unclean undo is a failure: the block stays connected, and
    // so do its records.
    EXPECT_FALSE(DisconnectTipOnScratch(block, nullptr, strLog, [&](CCoinsViewCache& view) {
        view.ModifyCoins(plain.GetHash())->Spend(0);
    }));
    EXPECT_NE(strLog.find("added transaction mismatch"), std::string::npos) << strLog;
    EXPECT_EQ(fnRecorded(), std::make_pair(true, true));
    EXPECT_TRUE(wallet.vUnspent.empty());
    EXPECT_TRUE(accumulators.vErased.empty());

    // A plain disconnect takes them away, gives the wallet its mint back and drops the
    // block's checksums.
    EXPECT_TRUE(DisconnectTipOnScratch(block, &fClean, strLog));
    EXPECT_TRUE(fClean);
    EXPECT_EQ(fnRecorded(), std::make_pair(false, false));
    EXPECT_EQ(wallet.vUnspent, std::vector<CBigNum>{bnSerial});
    ASSERT_EQ(accumulators.vErased.size(), 1u);
    // The pair runs from the block's own checkpoint to that of its predecessor.
    EXPECT_EQ(accumulators.vErased[0], std::make_pair(uint256(0xacc), pindex->pprev->nAccumulatorCheckpoint));
}
