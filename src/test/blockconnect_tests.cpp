#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "blockfiles.h"
#include "blockreward.h"
#include "blocktreedb.h"
#include "blockundo.h"
#include "chain.h"
#include "chainparams.h"
#include "clientversion.h"
#include "coins.h"
#include "blockconnect.h"
#include "blockdisconnect.h"
#include "disktxpos.h"
#include "masternode/budgetpayments.h"
#include "masternode/masternodepayments.h"
#include "script/standard.h"
#include "streams.h"
#include "textformat.h"
#include "test/blockconnect_fixture.h"
#include "test/failingenv.h"
#include "test/fake_zerocoinblocks.h"
#include "test/util/outputcapture.h"
#include "utilmoneystr.h"
#include "validationstate.h"
#include "chainstate.h"

namespace {

CAmount ValueOf(const CTransaction& tx, uint32_t n) { return tx.vout[n].nValue; }

std::vector<unsigned char> KeyBytes(const CPubKey& pubkey) { return std::vector<unsigned char>(pubkey.begin(), pubkey.end()); }

/** The size of an undo file of the chain's first block file. */
uintmax_t UndoFileSize()
{
    const boost::filesystem::path path = GetBlockPosFilename(CDiskBlockPos(0, 0), "rev");
    return boost::filesystem::exists(path) ? boost::filesystem::file_size(path) : 0;
}

/** Every file of a directory with its bytes. */
std::map<std::string, std::string> DirectoryBytes(const boost::filesystem::path& dir)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : boost::filesystem::directory_iterator(dir)) {
        std::ifstream in(entry.path().string(), std::ios::binary);
        files[entry.path().filename().string()] =
            std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return files;
}

/** The recorded events of one database directory. */
std::vector<std::string> EventsIn(const std::vector<std::string>& vEvents, const std::string& strDir)
{
    std::vector<std::string> v;
    for (const std::string& strEvent : vEvents)
        if (strEvent.compare(0, strDir.size() + 1, strDir + ":") == 0) v.push_back(strEvent);
    return v;
}

} // namespace

class ConnectBlockTest : public BlockConnectTest
{
};

TEST_F(ConnectBlockTest, BlockWithoutZerocoinLeavesTheZerocoinDatabaseUntouched)
{
    RecordingZerocoinChecks checks;
    ScopedSeam installChecks(SetZerocoinChecks, checks);
    FakeZerocoinBlockState zerocoinState;
    ScopedSeam installZerocoinState(SetZerocoinBlockState, zerocoinState);
    const CTransaction funding = chain->Fund({CTxOut(10 * COIN, RegtestCoinScript(0))});
    const boost::filesystem::path pathZerocoin = GetDataDirectory() / "zerocoin";
    {
        // The zerocoin database again, under an environment that records its commits and syncs.
        FailingEnvScope failing;
        delete zerocoinDB;
        zerocoinDB = new CZerocoinDB(1 << 20);
        const std::map<std::string, std::string> before = DirectoryBytes(pathZerocoin);
        failing.env.TakeEvents();

        const CTransaction spend = chain->Spend({{funding, 0}}, {CTxOut(9 * COIN, RegtestCoinScript(1))});
        ASSERT_NE(chain->Extend({spend}), nullptr);
        EXPECT_EQ(EventsIn(failing.env.TakeEvents(), "zerocoin"), std::vector<std::string>{});
        EXPECT_EQ(DirectoryBytes(pathZerocoin), before);

        // A mint is stored and synced as before.
        const CTransaction mint = chain->Spend({{spend, 0}}, {FakeZerocoinMintOutput(5, 1), CTxOut(3 * COIN, RegtestCoinScript(0))});
        ASSERT_NE(chain->Extend({mint}), nullptr);
        EXPECT_EQ(EventsIn(failing.env.TakeEvents(), "zerocoin"), (std::vector<std::string>{"zerocoin:write", "zerocoin:sync"}));

        // Closed before the environment goes.
        delete zerocoinDB;
        zerocoinDB = nullptr;
    }
    zerocoinDB = new CZerocoinDB(1 << 20);
}

TEST_F(ConnectBlockTest, ProofOfWorkChainWithSpendsConnectsEndToEnd)
{
    // A real chain: coinbases mature after 20 blocks, then spends of them and of each
    // other's outputs, within one block too.
    chain->ExtendEmpty(21);
    const CTransaction coinbase1 = chain->CoinbaseAt(1);
    const CAmount nFee1 = 20000;
    const CTransaction tx1 = chain->Spend({{coinbase1, 0}}, {CTxOut(6000000 * COIN, RegtestCoinScript(1)),
                                                            CTxOut(ValueOf(coinbase1, 0) - 6000000 * COIN - nFee1,
                                                                   RegtestCoinScript(2))});
    const CAmount nFee2 = 5000;
    const CTransaction tx2 = chain->Spend({{tx1, 0}}, {CTxOut(ValueOf(tx1, 0) - nFee2, RegtestCoinScript(3))});
    CBlockIndex* pindex22 = chain->Extend({tx1, tx2});
    ASSERT_NE(pindex22, nullptr);

    LOCK(cs_main);
    EXPECT_EQ(chainActive.Height(), 22);
    EXPECT_EQ(pcoinsTip->GetBestBlock(), pindex22->GetBlockHash());
    // Spent outputs are gone, the unspent ones are there.
    EXPECT_EQ(pcoinsTip->AccessCoins(coinbase1.GetHash()), nullptr);
    EXPECT_FALSE(pcoinsTip->AccessCoins(tx1.GetHash())->IsAvailable(0));
    EXPECT_TRUE(pcoinsTip->AccessCoins(tx1.GetHash())->IsAvailable(1));
    EXPECT_TRUE(pcoinsTip->AccessCoins(tx2.GetHash())->IsAvailable(0));

    // Supply: the first block creates 10,000,000 ZELQ, every later one 1,000 ZELQ; fees
    // go back to the miner, so they add to the minted value but not to the supply.
    for (int h = 1; h <= 22; h++) {
        const CBlockIndex* pindex = chainActive[h];
        const CAmount nValue = GetBlockValue(h - 1);
        EXPECT_EQ(pindex->nMoneySupply, 10000000 * COIN + (h - 1) * 1000 * COIN) << "height " << h;
        EXPECT_EQ(pindex->nMint, nValue + (h == 22 ? nFee1 + nFee2 : 0)) << "height " << h;
        EXPECT_TRUE(pindex->IsValid(BLOCK_VALID_SCRIPTS));
        EXPECT_TRUE(pindex->nStatus & BLOCK_HAVE_UNDO);
    }

    // The transaction index points at each transaction inside its block record.
    const CBlock block22 = chain->ReadBlock(pindex22);
    for (const CTransaction& tx : block22.vtx) {
        CDiskTxPos pos;
        ASSERT_TRUE(pblocktree->ReadTxIndex(tx.GetHash(), pos));
        // The offset counts from the end of the block's header.
        CAutoFile file(OpenBlockFile(pos, true), SER_TYPE_DISK, nClientVersionNumber);
        ASSERT_FALSE(file.IsNull());
        CBlockHeader header;
        file >> header;
        ASSERT_EQ(fseek(file.Get(), pos.nTxOffset, SEEK_CUR), 0);
        CTransaction txRead;
        file >> txRead;
        EXPECT_EQ(txRead.GetHash(), tx.GetHash());
    }
}

TEST_F(ConnectBlockTest, GenesisOnlyMovesTheBestBlock)
{
    const CTransaction& genesisCoinbase = Params().GenesisBlock().vtx[0];
    {
        LOCK(cs_main);
        EXPECT_EQ(pcoinsTip->GetBestBlock(), Params().HashGenesisBlock());
        EXPECT_EQ(pcoinsTip->AccessCoins(genesisCoinbase.GetHash()), nullptr);
    }
    CMutableTransaction spend;
    spend.vin.push_back(CTxIn(genesisCoinbase.GetHash(), 0));
    spend.vout.push_back(CTxOut(COIN, RegtestCoinScript(0)));
    const CValidationState state = StoreAndConnect(chain->CreateBlock({CTransaction(spend)}));
    EXPECT_EQ(state.GetRejectReason(), "bad-txns-inputs-missingorspent");
}

TEST_F(ConnectBlockTest, DuplicateTransactionRule)
{
    const CTransaction funding = chain->Fund({CTxOut(50 * COIN, RegtestCoinScript(0))});
    const CTransaction tx1 = chain->Spend({{funding, 0}}, {CTxOut(49 * COIN, RegtestCoinScript(1))});
    ASSERT_NE(chain->Extend({tx1}), nullptr);

    // tx1's output is unspent: including tx1 again would overwrite it.
    CValidationState state = StoreAndConnect(chain->CreateBlock({tx1}));
    EXPECT_EQ(state.GetRejectReason(), "bad-txns-BIP30");
    int nDoS = 0;
    EXPECT_TRUE(state.IsInvalid(nDoS));
    EXPECT_EQ(nDoS, 100);

    // Once every output of tx1 is spent the rule lets it pass; its own input is gone.
    const CTransaction tx2 = chain->Spend({{tx1, 0}}, {CTxOut(48 * COIN, RegtestCoinScript(2))});
    ASSERT_NE(chain->Extend({tx2}), nullptr);
    state = StoreAndConnect(chain->CreateBlock({tx1}));
    EXPECT_EQ(state.GetRejectReason(), "bad-txns-inputs-missingorspent");
}

TEST_F(ConnectBlockTest, RewardLimit)
{
    FakePaymentRules synced;
    synced.fValueUpToExpected = true;
    ScopedSeam installSynced(SetMasternodePaymentRules, synced);
    const CTransaction funding = chain->Fund({CTxOut(50 * COIN, RegtestCoinScript(0))});
    const CAmount nFee = 3 * COIN;
    const CTransaction tx = chain->Spend({{funding, 0}}, {CTxOut(50 * COIN - nFee, RegtestCoinScript(1))});

    // Block 1 may create 10,000,000 ZELQ, a proof-of-work block its fees on top.
    struct Case {
        bool fWithFee;
        CAmount nExtra;
        bool fValid;
    };
    for (const Case& c : std::vector<Case>{{false, 1, false}, {true, 1, false}, {true, 0, true}}) {
        CBlock block = chain->CreateBlock(c.fWithFee ? std::vector<CTransaction>{tx} : std::vector<CTransaction>{});
        CMutableTransaction coinbase(block.vtx[0]);
        coinbase.vout[0].nValue += c.nExtra;
        block.vtx[0] = CTransaction(coinbase);
        RegtestChain::Remine(block);
        CValidationState state;
        const std::string strLog = CaptureLog([&] { state = StoreAndConnect(block); });
        if (c.fValid) {
            EXPECT_TRUE(state.IsValid()) << state.GetRejectReason();
            continue;
        }
        EXPECT_EQ(state.GetRejectReason(), "bad-cb-amount");
        EXPECT_EQ(state.GetRejectCode(), REJECT_INVALID);
        const CAmount nLimit = 10000000 * COIN + (c.fWithFee ? nFee : 0);
        EXPECT_NE(strLog.find("ConnectBlock() : reward pays too much (actual=" + FormatAmount(nLimit + 1) +
                              " vs limit=" + FormatAmount(nLimit) + ")"),
                  std::string::npos)
            << strLog;
    }
}

TEST_F(ConnectBlockTest, UnsynchronisedNodeCapsTheExcessEarlyInABudgetCycle)
{
    // Heights 1 to 250 of the regression-test chain create 1,000 ZELQ; a budget of that
    // band pays at most 144,000 ZELQ.
    chain->ExtendEmpty(50);
    const CAmount nBudget = 144000 * COIN;
    const CAmount nValue = 1000 * COIN;
    ASSERT_EQ(GetTotalBudget(1), nBudget);
    struct Case {
        CAmount nMinted;
        std::string strReason;
    };
    for (const Case& c : std::vector<Case>{{1000000 * COIN, "bad-cb-amount"},
                                           {nValue + nBudget + 1, "bad-cb-amount"},
                                           {nValue + nBudget, ""}}) {
        CBlock block = chain->CreateBlock();
        CMutableTransaction coinbase(block.vtx[0]);
        coinbase.vout[0].nValue = c.nMinted;
        block.vtx[0] = CTransaction(coinbase);
        RegtestChain::Remine(block);
        LOCK(cs_main);
        CBlockIndex entry(static_cast<const CBlockHeader&>(block));
        entry.pprev = chainActive.Tip();
        entry.nHeight = 51;
        CCoinsViewCache view(pcoinsTip);
        CValidationState state;
        EXPECT_EQ(ConnectBlock(block, state, &entry, view, true), c.strReason.empty()) << FormatAmount(c.nMinted);
        EXPECT_EQ(state.GetRejectReason(), c.strReason);
    }

    // Remainders 99 and 100 of the 144-block cycle, and the second cycle's first block.
    EXPECT_TRUE(IsUnsyncedBlockValueValid(99, nValue, nValue + nBudget));
    EXPECT_FALSE(IsUnsyncedBlockValueValid(99, nValue, nValue + nBudget + 1));
    EXPECT_FALSE(IsUnsyncedBlockValueValid(100, nValue, nValue + 1));
    EXPECT_TRUE(IsUnsyncedBlockValueValid(100, nValue, nValue));
    EXPECT_TRUE(IsUnsyncedBlockValueValid(144, nValue, nValue + nBudget));
    EXPECT_FALSE(IsUnsyncedBlockValueValid(288 + 100, nValue, nValue + 1));
    // An unknown predecessor (height 0) is held to the first cycle's cap as well.
    EXPECT_FALSE(IsUnsyncedBlockValueValid(0, nValue, 1000000 * COIN));
}

TEST_F(ConnectBlockTest, ProofOfWorkEndsWhereProofOfStakeBegins)
{
    const int nLastPow = Params().LastProofOfWorkHeight();
    const CTransaction funding = chain->Fund({CTxOut(50 * COIN, RegtestCoinScript(0))});

    // A block shaped as proof of stake: an empty coinbase, then a coinstake.
    CBlock blockPos = chain->CreateBlock();
    CMutableTransaction coinbase(blockPos.vtx[0]);
    coinbase.vout.assign(1, CTxOut(0, CScript()));
    CMutableTransaction coinstake;
    coinstake.vin.push_back(CTxIn(funding.GetHash(), 0));
    coinstake.vout.push_back(CTxOut(0, CScript()));
    coinstake.vout.push_back(CTxOut(50 * COIN, RegtestCoinScript(0)));
    blockPos.vtx = {CTransaction(coinbase), CTransaction(coinstake)};
    RegtestChain::Remine(blockPos);
    ASSERT_TRUE(blockPos.IsProofOfStake());
    // Minting what a block at those heights may create (the tip's block 1 would mint the
    // genesis value).
    CBlock blockPow = chain->CreateBlock();
    CMutableTransaction coinbasePow(blockPow.vtx[0]);
    coinbasePow.vout[0].nValue = GetBlockValue(nLastPow - 1);
    blockPow.vtx[0] = CTransaction(coinbasePow);
    RegtestChain::Remine(blockPow);

    // Entries placed at the heights in question on top of the tip (check only).
    struct Case {
        const CBlock* pblock;
        int nHeight;
        std::string strReason;
    };
    const std::vector<Case> cases = {
        {&blockPos, nLastPow, "PoS-early"},
        {&blockPow, nLastPow + 1, "PoW-ended"},
        {&blockPow, nLastPow, ""},
        // Past the phase rule: its coinstake is then refused as unsigned.
        {&blockPos, nLastPow + 1, "mandatory-script-verify-flag-failed (Operation not valid with the current stack size)"},
    };
    LOCK(cs_main);
    for (const Case& c : cases) {
        CBlockIndex entry(static_cast<const CBlockHeader&>(*c.pblock));
        entry.pprev = chainActive.Tip();
        entry.nHeight = c.nHeight;
        CCoinsViewCache view(pcoinsTip);
        CValidationState state;
        const bool fOk = ConnectBlock(*c.pblock, state, &entry, view, true);
        EXPECT_EQ(fOk, c.strReason.empty()) << c.nHeight;
        EXPECT_EQ(state.GetRejectReason(), c.strReason) << c.nHeight;
    }
}

namespace {

/**
 * A redeem script that verifies and counts nSigOps signature operations: inside a branch
 * that never runs, 20 for each OP_CHECKMULTISIG, 1 for each OP_CHECKSIG. At most 3,980
 * (199 operations) so that the script stays within the operation limit.
 */
CScript SigOpRedeemScript(unsigned int nSigOps)
{
    CScript script;
    script << OP_0 << OP_IF;
    for (unsigned int i = 0; i < nSigOps / 20; i++)
        script << OP_CHECKMULTISIG;
    for (unsigned int i = 0; i < nSigOps % 20; i++)
        script << OP_CHECKSIG;
    script << OP_ENDIF << OP_1;
    return script;
}

} // namespace

TEST_F(ConnectBlockTest, SignatureOperationLimitCountsPayToScriptHash)
{
    // The block checks count the legacy operations only (the coinbase's and the spend's
    // outputs: 2); connecting adds those of the redeem scripts, which only it can see.
    for (unsigned int nTotal : {40000U, 40001U}) {
        unsigned int nLeft = nTotal - 2;
        std::vector<CScript> vRedeem;
        while (nLeft > 0) {
            const unsigned int n = std::min(nLeft, 3980U);
            vRedeem.push_back(SigOpRedeemScript(n));
            nLeft -= n;
        }
        std::vector<CTxOut> vFunding;
        for (const CScript& redeem : vRedeem)
            vFunding.push_back(CTxOut(COIN, GetScriptForDestination(CScriptID(redeem))));
        const CTransaction funding = chain->Fund(vFunding);
        CMutableTransaction spend;
        for (size_t i = 0; i < vRedeem.size(); i++)
            spend.vin.push_back(CTxIn(funding.GetHash(), static_cast<uint32_t>(i),
                                      CScript() << std::vector<unsigned char>(vRedeem[i].begin(), vRedeem[i].end())));
        spend.vout.push_back(CTxOut(COIN, RegtestCoinScript(0)));

        const CValidationState state = StoreAndConnect(chain->CreateBlock({CTransaction(spend)}));
        if (nTotal == 40000) {
            EXPECT_TRUE(state.IsValid()) << state.GetRejectReason();
        } else {
            EXPECT_EQ(state.GetRejectReason(), "bad-blk-sigops");
        }
    }
}

TEST_F(ConnectBlockTest, ScriptsRunInlineOrOnTheQueue)
{
    // A spend whose signature does not verify: inline, the input check names the script
    // error; on the queue the block fails as a whole.
    for (int nThreads : {0, 3}) {
        ScriptCheckWorkers workers(nThreads);
        const CTransaction funding = chain->Fund({CTxOut(10 * COIN, RegtestCoinScript(0))});
        CMutableTransaction bad(chain->Spend({{funding, 0}}, {CTxOut(9 * COIN, RegtestCoinScript(1))}));
        bad.vout[0].nValue -= 1; // the signature no longer covers the transaction
        const CValidationState state = StoreAndConnect(chain->CreateBlock({CTransaction(bad)}));
        EXPECT_EQ(state.GetRejectReason(), nThreads == 0 ? "mandatory-script-verify-flag-failed (Script evaluated "
                                                           "without error but finished with a false/empty top stack "
                                                           "element)"
                                                         : "block-validation-failed");
        // A good spend connects either way.
        const CTransaction good = chain->Spend({{funding, 0}}, {CTxOut(9 * COIN, RegtestCoinScript(1))});
        EXPECT_NE(chain->Extend({good}), nullptr);
    }
}

TEST_F(ConnectBlockTest, CheckOnlyLeavesStorageAlone)
{
    FakeZerocoinChecks checks;
    ScopedSeam installChecks(SetZerocoinChecks, checks);
    FakeZerocoinBlockState zerocoinState;
    ScopedSeam installZerocoinState(SetZerocoinBlockState, zerocoinState);
    const CTransaction funding = chain->Fund({CTxOut(10 * COIN, RegtestCoinScript(0))});
    CMutableTransaction mint(chain->Spend({{funding, 0}}, {FakeZerocoinMintOutput(5, 1), CTxOut(4 * COIN, RegtestCoinScript(0))}));
    const CBlock block = chain->CreateBlock({CTransaction(mint)});
    CValidationState state;
    CBlockIndex* pindex = chain->Store(block, state);
    ASSERT_NE(pindex, nullptr);
    const uintmax_t nUndoSize = UndoFileSize();

    LOCK(cs_main);
    CCoinsViewCache view(pcoinsTip);
    ASSERT_TRUE(ConnectBlock(block, state, pindex, view, true));
    EXPECT_EQ(view.GetBestBlock(), Tip()->GetBlockHash());
    // The supply fields are set all the same: the reward, plus the fee in the minted value.
    EXPECT_EQ(pindex->nMint, GetBlockValue(0) + COIN);
    EXPECT_EQ(pindex->nMoneySupply, Tip()->nMoneySupply + GetBlockValue(0));
    EXPECT_FALSE(pindex->nStatus & BLOCK_HAVE_UNDO);
    EXPECT_FALSE(pindex->IsValid(BLOCK_VALID_SCRIPTS));
    EXPECT_EQ(UndoFileSize(), nUndoSize);
    uint256 txid;
    EXPECT_FALSE(zerocoinDB->ReadCoinMintByPubcoin(FakeMintValue(block.vtx[1].vout[0]), txid));
    CDiskTxPos pos;
    EXPECT_FALSE(pblocktree->ReadTxIndex(block.vtx[1].GetHash(), pos));
    EXPECT_EQ(zerocoinState.vSupplyJustCheck, std::vector<bool>{true});
}

TEST_F(ConnectBlockTest, TestBlockValidity)
{
    FakePaymentRules synced;
    synced.fValueUpToExpected = true;
    ScopedSeam installSynced(SetMasternodePaymentRules, synced);
    const CTransaction funding = chain->Fund({CTxOut(10 * COIN, RegtestCoinScript(0))});
    const CTransaction spend = chain->Spend({{funding, 0}}, {CTxOut(9 * COIN, RegtestCoinScript(1))});
    const CBlock good = chain->CreateBlock({spend});
    CBlock overpaid = good;
    CMutableTransaction coinbase(overpaid.vtx[0]);
    coinbase.vout[0].nValue += 1;
    overpaid.vtx[0] = CTransaction(coinbase);
    RegtestChain::Remine(overpaid);
    CBlock wrongTarget = good;
    wrongTarget.nBits = 0x207fffff;
    RegtestChain::Remine(wrongTarget);

    const CoinsFingerprint fpBefore = Fingerprint();
    const uintmax_t nUndoSize = UndoFileSize();
    LOCK(cs_main);
    const size_t nEntries = mapBlockIndex.size();
    CBlockIndex* pindexTip = chainActive.Tip();

    CValidationState state;
    EXPECT_TRUE(TestBlockValidity(state, good, pindexTip));
    EXPECT_TRUE(state.IsValid());

    state = CValidationState();
    EXPECT_FALSE(TestBlockValidity(state, overpaid, pindexTip));
    EXPECT_EQ(state.GetRejectReason(), "bad-cb-amount");

    state = CValidationState();
    EXPECT_FALSE(TestBlockValidity(state, wrongTarget, pindexTip));
    EXPECT_EQ(state.GetRejectReason(), "bad-diffbits");

    // Nothing reached the chain state.
    EXPECT_EQ(mapBlockIndex.size(), nEntries);
    EXPECT_EQ(UndoFileSize(), nUndoSize);
    EXPECT_EQ(chainActive.Tip(), pindexTip);
    EXPECT_EQ(Fingerprint(), fpBefore);

    // A parent that is no longer the tip: refused, the state untouched.
    chain->Extend();
    state = CValidationState();
    const std::string strLog = CaptureLog([&] {
        LOCK(cs_main);
        EXPECT_FALSE(TestBlockValidity(state, good, pindexTip));
    });
    EXPECT_TRUE(state.IsValid());
    EXPECT_NE(strLog.find("TestBlockValidity : No longer working on chain tip\n"), std::string::npos);
}

TEST_F(ConnectBlockTest, BlockValidWithUndoDataIsNotMarkedDirtyAgain)
{
    const CTransaction funding = chain->Fund({CTxOut(10 * COIN, RegtestCoinScript(0))});
    CBlockIndex* pindex = chain->Extend({chain->Spend({{funding, 0}}, {CTxOut(9 * COIN, RegtestCoinScript(1))})});
    ASSERT_NE(pindex, nullptr);
    CValidationState state;
    ASSERT_TRUE(FlushStateToDisk(state, FLUSH_ALWAYS));
    const unsigned int nUndoPos = pindex->nUndoPos;
    const uintmax_t nUndoSize = UndoFileSize();

    ASSERT_TRUE(chain->DisconnectTip(state));
    ASSERT_TRUE(chain->Connect(chain->ReadBlock(pindex), pindex, state));
    LOCK(cs_main);
    EXPECT_EQ(setDirtyBlockIndex.count(pindex), 0u);
    EXPECT_EQ(pindex->nUndoPos, nUndoPos);
    EXPECT_EQ(UndoFileSize(), nUndoSize);
}

TEST_F(ConnectBlockTest, ZerocoinSpendsAndMintsAreRecorded)
{
    RecordingZerocoinChecks checks;
    ScopedSeam installChecks(SetZerocoinChecks, checks);
    FakeZerocoinBlockState zerocoinState;
    ScopedSeam installZerocoinState(SetZerocoinBlockState, zerocoinState);
    FakeWallet wallet;
    ScopedSeam installWallet(SetWalletInterface, wallet);
    const CTransaction funding = chain->Fund({CTxOut(10 * COIN, RegtestCoinScript(0))});
    const CTransaction mint = chain->Spend({{funding, 0}}, {FakeZerocoinMintOutput(5, 1), CTxOut(4 * COIN, RegtestCoinScript(0))});
    ASSERT_NE(chain->Extend({mint}), nullptr);

    CMutableTransaction spend;
    spend.vin.push_back(FakeZerocoinSpendInput(5, 2));
    spend.vout.push_back(CTxOut(5 * COIN, RegtestCoinScript(1)));
    const CTransaction txSpend(spend);
    const CBigNum bnSerial = FakeSpendSerial(txSpend.vin[0]);
    wallet.setSerials.insert(bnSerial);
    {
        LOCK(cs_main);
        mapZerocoinspends[txSpend.GetHash()] = 1;
    }
    const CAmount nSupplyBefore = Tip()->nMoneySupply;
    CBlockIndex* pindex = chain->Extend({txSpend});
    ASSERT_NE(pindex, nullptr);

    uint256 txid;
    EXPECT_TRUE(zerocoinDB->ReadCoinMintByPubcoin(FakeMintValue(mint.vout[0]), txid));
    EXPECT_EQ(txid, mint.GetHash());
    EXPECT_TRUE(zerocoinDB->ReadCoinSpendBySerial(bnSerial, txid));
    EXPECT_EQ(txid, txSpend.GetHash());
    // The spend counts its denomination as value in: the supply grows by the reward only.
    EXPECT_EQ(pindex->nMoneySupply, nSupplyBefore + 1000 * COIN);
    EXPECT_EQ(wallet.vNotified, std::vector<std::string>{bnSerial.GetHex() + " Used 1"});
    EXPECT_EQ(wallet.vAddedTransactions, std::vector<uint256>{txSpend.GetHash()});
    LOCK(cs_main);
    EXPECT_EQ(mapZerocoinspends.count(txSpend.GetHash()), 0u);
    EXPECT_EQ(zerocoinState.vSupplyJustCheck, (std::vector<bool>{false, false}));
}

TEST_F(ConnectBlockTest, ZerocoinSpendAlreadyInTheChain)
{
    RecordingZerocoinChecks checks;
    ScopedSeam installChecks(SetZerocoinChecks, checks);
    FakeZerocoinBlockState zerocoinState;
    ScopedSeam installZerocoinState(SetZerocoinBlockState, zerocoinState);
    const CTransaction funding = chain->Fund({CTxOut(10 * COIN, RegtestCoinScript(0))});
    ASSERT_NE(chain->Extend({chain->Spend({{funding, 0}}, {FakeZerocoinMintOutput(5, 1)})}), nullptr);
    CMutableTransaction spend;
    spend.vin.push_back(FakeZerocoinSpendInput(5, 3));
    spend.vout.push_back(CTxOut(5 * COIN, RegtestCoinScript(1)));
    CBlockIndex* pindex = chain->Extend({CTransaction(spend)});
    ASSERT_NE(pindex, nullptr);
    const CBlock block = chain->ReadBlock(pindex);

    // Connected again on a view taken back below it, as verification does: the block's
    // own spend is found at its own height.
    for (bool fVerifying : {true, false}) {
        LOCK(cs_main);
        CCoinsViewCache view(pcoinsTip);
        fVerifyingBlocks = true;
        bool fClean = false;
        CValidationState state;
        ASSERT_TRUE(DisconnectBlock(block, state, pindex, view, &fClean));
        ASSERT_TRUE(fClean);
        fVerifyingBlocks = fVerifying;
        const std::string strLog =
            CaptureLog([&] {
                LOCK(cs_main);
                EXPECT_EQ(ConnectBlock(block, state, pindex, view, true), fVerifying);
            });
        if (!fVerifying) {
            EXPECT_EQ(state.GetRejectReason(), "bad-txns-inputs-missingorspent");
            EXPECT_NE(strLog.find(FormatToString("ConnectBlock : txid %s already exists in block %d , trying to "
                                                 "include it again in block %d",
                                                 block.vtx[1].GetHash().ToString(), pindex->nHeight, pindex->nHeight)),
                      std::string::npos)
                << strLog;
        }
        fVerifyingBlocks = false;
    }
}

TEST_F(ConnectBlockTest, RefusedPublicSpendEnforcementMakesTheBlockInvalid)
{
    RecordingZerocoinChecks checks;
    ScopedSeam installChecks(SetZerocoinChecks, checks);
    FakeZerocoinBlockState zerocoinState;
    ScopedSeam installZerocoinState(SetZerocoinBlockState, zerocoinState);
    checks.fAcceptEnforcement = false;
    CMutableTransaction spend;
    spend.vin.push_back(FakeZerocoinSpendInput(5, 4));
    spend.vout.push_back(CTxOut(5 * COIN, RegtestCoinScript(1)));
    const CValidationState state = StoreAndConnect(chain->CreateBlock({CTransaction(spend)}));
    int nDoS = 0;
    ASSERT_TRUE(state.IsInvalid(nDoS));
    EXPECT_EQ(nDoS, 100);
    EXPECT_EQ(state.GetRejectCode(), REJECT_INVALID);
    EXPECT_EQ(state.GetRejectReason(), "bad-txns-invalid-zzelq");
}

class ConnectBlockInMemoryTest : public RegtestMemoryChainTest
{
};

TEST_F(ConnectBlockInMemoryTest, ChainOfSpendsWithoutStorage)
{
    const CTransaction funding = chain->Fund({CTxOut(100 * COIN, RegtestCoinScript(0))});
    const CTransaction tx1 = chain->Spend({{funding, 0}}, {CTxOut(99 * COIN, RegtestCoinScript(1))});
    const CTransaction tx2 = chain->Spend({{tx1, 0}}, {CTxOut(98 * COIN, RegtestCoinScript(2))});
    CBlockIndex* pindex1 = chain->Extend({tx1});
    CBlockIndex* pindex2 = chain->Extend({tx2});
    ASSERT_NE(pindex2, nullptr);

    // Spent once, the funding cannot be spent again.
    CValidationState state;
    const CBlock doubleSpend =
        chain->CreateBlock({chain->Spend({{funding, 0}}, {CTxOut(90 * COIN, RegtestCoinScript(3))})});
    CBlockIndex* pindex = chain->Store(doubleSpend, state);
    ASSERT_NE(pindex, nullptr);
    EXPECT_FALSE(chain->Connect(doubleSpend, pindex, state));
    EXPECT_EQ(state.GetRejectReason(), "bad-txns-inputs-missingorspent");

    LOCK(cs_main);
    EXPECT_EQ(chainActive.Tip(), pindex2);
    EXPECT_EQ(pcoinsTip->GetBestBlock(), pindex2->GetBlockHash());
    EXPECT_TRUE(pcoinsTip->AccessCoins(tx2.GetHash())->IsAvailable(0));
    EXPECT_EQ(pindex1->nMint, GetBlockValue(0) + COIN);
    EXPECT_EQ(pindex2->nMoneySupply, pindex1->nMoneySupply + GetBlockValue(1));
    // Nothing went to disk.
    EXPECT_FALSE(boost::filesystem::exists(GetBlockPosFilename(CDiskBlockPos(0, 0), "blk")));
    EXPECT_FALSE(pindex2->nStatus & BLOCK_HAVE_UNDO);
}

TEST(BlockUndoSize, CountsTheSerializedRecord)
{
    // Spent outputs of every compressed script form, with and without a rebuilt record.
    CKey key;
    key.MakeNewKey(true);
    CKey keyUncompressed;
    keyUncompressed.MakeNewKey(false);
    CBlockUndo undo;
    undo.vtxundo.resize(3);
    undo.vtxundo[0].vprevout.push_back(CTxInUndo(CTxOut(1, GetScriptForDestination(key.GetPubKey().GetID()))));
    undo.vtxundo[0].vprevout.push_back(
        CTxInUndo(CTxOut(50 * COIN, GetScriptForDestination(CScriptID(CScript() << OP_1))), true, false, 1000000, 1));
    undo.vtxundo[1].vprevout.push_back(
        CTxInUndo(CTxOut(7, CScript() << KeyBytes(key.GetPubKey()) << OP_CHECKSIG), false, true, 300, -2));
    undo.vtxundo[1].vprevout.push_back(CTxInUndo(CTxOut(123456789, CScript() << KeyBytes(keyUncompressed.GetPubKey())
                                                                              << OP_CHECKSIG)));
    CScript scriptLong;
    for (int i = 0; i < 300; i++)
        scriptLong << OP_NOP;
    undo.vtxundo[2].vprevout.push_back(CTxInUndo(CTxOut(0, scriptLong)));
    CDataStream ss(SER_TYPE_DISK, nClientVersionNumber);
    ss << undo;
    EXPECT_EQ(BlockUndoSerializedSize(undo), ss.size());
}
