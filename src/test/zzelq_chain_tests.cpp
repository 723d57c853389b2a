// The zerocoin chain state on a regression-test node: the chain tool's zerocoin chain
// (fixed coins minted at 300-349, private spends at 320-349, public spends from 350)
// processed block by block, its checkpoints held against the independent model's, its
// records against the ones the active chain implies, through disconnects, verification,
// double spends and a reorganisation onto a branch that spends a serial again.

#include <gtest/gtest.h>

#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "blockdisconnect.h"
#include "chainactivation.h"
#include "crypto/byteorder.h"
#include "mempoolaccept.h"
#include "pow.h"
#include "reorg.h"
#include "shutdown.h"
#include "streams.h"
#include "test/data/zerocoin_chain_checkpoints.h"
#include "test/regtestchainfile.h"
#include "test/util/outputcapture.h"
#include "test/zerocoinchainfixture.h"
#include "utilstrencodings.h"
#include "verifydb.h"
#include "wallet/zerocoinmint.h"
#include "zerocoin/accumulator.h"
#include "zzelq/accumulatorcheckpoints.h"
#include "zzelq/accumulatormap.h"
#include "zzelq/accumulatorvalues.h"
#include "zzelq/checkpointcalculation.h"
#include "zzelq/zerocoinchainstate.h"
#include "zzelq/zerocoinchecks.h"
#include "zzelq/publiccoinspend.h"
#include "zzelq/zerocoinlookups.h"
#include "zzelq/zerocoinrecords.h"
#include "zzelq/zerocoinreindex.h"
#include "zzelq/zerocoinsupply.h"

namespace
{

/** Key or value bytes as hex, for readable differences. */
std::string Hex(const leveldb::Slice& slice)
{
    return BytesToHex(slice.data(), slice.data() + slice.size());
}

template <typename T>
std::string SerializedHex(const T& obj)
{
    CDataStream ss(SER_TYPE_DISK, 0);
    ss << obj;
    return BytesToHex(ss.begin(), ss.end());
}

typedef std::map<std::string, std::string> RecordDump;

} // namespace

class ZerocoinChainTest : public ZerocoinChainFixture
{
protected:
    /** Every mint, spend and accumulator-value record of the zerocoin database. */
    static RecordDump Dump()
    {
        RecordDump dump;
        std::unique_ptr<leveldb::Iterator> it(zerocoinDB->NewIterator());
        for (it->SeekToFirst(); it->Valid(); it->Next()) {
            const char chType = it->key().data()[0];
            if (chType == 'm' || chType == 's' || chType == '2')
                dump[Hex(it->key())] = Hex(it->value());
        }
        return dump;
    }

    /**
     * The records the active chain implies: a mint record per mint and a spend record per
     * spend of its blocks, and the eight values of every checkpoint it introduces, each
     * value accumulated here from the chain's mints up to ten blocks below the checkpoint.
     */
    static RecordDump Derived()
    {
        LOCK(cs_main);
        RecordDump dump;
        const zerocoin::ZerocoinParams* params = Params().GetZerocoinParams(false);
        std::map<int, std::vector<zerocoin::PublicCoin>> mapMints;
        for (const CBlockIndex* pindex = chainActive[Params().ZerocoinStartHeight()]; pindex != nullptr;
             pindex = chainActive.Next(pindex)) {
            const CBlock block = ReadBlock(pindex);
            for (const CTransaction& tx : block.vtx) {
                const std::string strTxid = SerializedHex(tx.GetHash());
                for (const CTxIn& txin : tx.vin) {
                    if (!txin.IsZerocoinSpend() && !txin.IsZerocoinPublicSpend())
                        continue;
                    CValidationState state;
                    CBigNum bnSerial;
                    EXPECT_TRUE(GetZerocoinSpendSerial(tx, txin, state, bnSerial));
                    dump[SerializedHex(std::make_pair('s', ZerocoinValueHash(bnSerial)))] = strTxid;
                }
                for (const CTxOut& txout : tx.vout) {
                    if (!txout.IsZerocoinMint())
                        continue;
                    zerocoin::PublicCoin coin(params);
                    CValidationState state;
                    EXPECT_TRUE(zzelq::TxOutToPublicCoin(txout, coin, state));
                    dump[SerializedHex(std::make_pair('m', ZerocoinValueHash(coin.GetValue())))] = strTxid;
                    mapMints[pindex->nHeight].push_back(coin);
                }
            }
            if (pindex->nAccumulatorCheckpoint == pindex->pprev->nAccumulatorCheckpoint)
                continue;
            AccumulatorMap map(params);
            for (const auto& entry : mapMints)
                if (entry.first <= pindex->nHeight - 11)
                    for (const zerocoin::PublicCoin& coin : entry.second)
                        map.Accumulate(coin, true);
            EXPECT_EQ(map.GetCheckpoint(), pindex->nAccumulatorCheckpoint) << pindex->nHeight;
            for (ZerocoinDenomination denomination : zerocoinDenomList) {
                const CBigNum bnValue = map.GetValue(denomination);
                dump[SerializedHex(std::make_pair('2', GetChecksum(bnValue)))] = SerializedHex(bnValue);
            }
        }
        return dump;
    }

    /** A staked block on pprev with vtx and the checkpoint given, staking output 0 of the
     *  first coinbase spend of the mined part (from block nFunding on; the chain's own
     *  staked blocks used those up to 130) whose kernel the search finds. */
    CBlock Stake(const CBlockIndex* pprev, const std::vector<CTransaction>& vtx, const uint256& nCheckpoint,
                 int& nFunding)
    {
        LOCK(cs_main);
        CBlock block;
        for (; nFunding <= Params().LastProofOfWorkHeight(); ++nFunding) {
            const CTransaction txFunding = ReadBlock(chainActive[nFunding]).vtx[1];
            if (staker.CreateStakedBlock(txFunding, 0, GetNextWorkRequired(pprev, nullptr), pprev->nTime + 1, block,
                                         100, pprev, vtx, nCheckpoint)) {
                ++nFunding;
                return block;
            }
        }
        ADD_FAILURE() << "no stakable coinbase left";
        return block;
    }

    /** A public spend of chain coin nCoin paying its value to test key nKey: another
     *  transaction for each key, all of one serial. */
    static CTransaction PublicSpendOf(size_t nCoin, size_t nKey)
    {
        const zerocoin::PrivateCoin& coin = ChainCoins()[nCoin];
        uint256 txidMint;
        for (const CBlock& block : Chain())
            for (const CTransaction& tx : block.vtx)
                if (!tx.vout.empty() && tx.vout[0].scriptPubKey == zzelq::ZerocoinMintScript(coin.GetPublicCoin().GetValue()))
                    txidMint = tx.GetHash();
        const CZerocoinMint mint = MintRecordOf(coin, txidMint, 0);
        CMutableTransaction tx;
        tx.vout.push_back(CTxOut(ZerocoinDenominationToAmount(mint.GetDenomination()), RegtestCoinScript(nKey % RegtestCoinKeyCount())));
        CTxIn in;
        EXPECT_TRUE(zzelq::createInput(in, mint, tx.GetHash()));
        tx.vin.push_back(in);
        return CTransaction(tx);
    }

    /** The transaction of the chain's block at nHeight holding a zerocoin spend. */
    static CTransaction SpendTxAt(int nHeight)
    {
        for (const CTransaction& tx : Chain()[nHeight - 1].vtx)
            if (tx.HasZerocoinSpendInputs())
                return tx;
        ADD_FAILURE() << "no zerocoin spend at " << nHeight;
        return CTransaction();
    }
};

TEST_F(ZerocoinChainTest, ImportedChainCarriesTheModelsCheckpointsAndRecords)
{
    ImportTo(295);
    for (int h = 296; h <= CHAIN_LENGTH; ++h) {
        ImportTo(h);
        ASSERT_EQ(Dump(), Derived()) << "after connecting " << h;
    }
    LOCK(cs_main);
    for (const ZerocoinChainCheckpoint& expected : ZEROCOIN_CHAIN_CHECKPOINTS)
        EXPECT_EQ(chainActive[expected.nHeight]->nAccumulatorCheckpoint.GetHex(), expected.pszCheckpoint)
            << expected.nHeight;
    EXPECT_EQ(chainActive[300]->nAccumulatorCheckpoint, uint256());
    EXPECT_EQ(chainActive[310]->nAccumulatorCheckpoint, uint256());
    EXPECT_NE(chainActive[320]->nAccumulatorCheckpoint, uint256());

    // Twelve coins of 1, 5 and 10 minted; coins 0 to 5 spent (three of each kind of spend).
    const CBlockIndex* pindexTip = chainActive.Tip();
    EXPECT_EQ(pindexTip->mapZerocoinSupply.at(ZQ_ONE), 2);
    EXPECT_EQ(pindexTip->mapZerocoinSupply.at(ZQ_FIVE), 2);
    EXPECT_EQ(pindexTip->mapZerocoinSupply.at(ZQ_TEN), 2);
    EXPECT_EQ(pindexTip->GetZerocoinSupply(), 32 * COIN);
}

// A peer's "accvalue" names the denomination by number: one that names none fails the
// lookup, at a height of the embedded table and above it alike.
TEST_F(ZerocoinChainTest, AccumulatorValueOfNoDenominationIsAFailedLookup)
{
    ImportTo(330);
    LOCK(cs_main);
    for (int nHeight : {100, 320}) {
        CBigNum bnValue(0);
        int nAsked = nHeight;
        EXPECT_TRUE(zzelq::GetAccumulatorValue(nAsked, ZQ_FIVE, bnValue)) << nHeight;
        nAsked = nHeight;
        EXPECT_FALSE(zzelq::GetAccumulatorValue(nAsked, ZQ_ERROR, bnValue)) << nHeight;
    }
}

TEST_F(ZerocoinChainTest, DisconnectsAndVerificationKeepTheRecordsDerived)
{
    ImportTo(CHAIN_LENGTH);
    {
        LOCK(cs_main);
        for (int h = CHAIN_LENGTH; h > 315; --h) {
            CValidationState state;
            ASSERT_TRUE(DisconnectTip(state)) << h;
            ASSERT_EQ(Dump(), Derived()) << "after disconnecting " << h;
        }
    }
    CValidationState state;
    {
        LOCK(cs_main);
        CBlockIndex* pindexNext = Lookup(Chain()[315].GetHash());
        ASSERT_TRUE(ReconsiderBlock(state, pindexNext));
    }
    ASSERT_TRUE(ActivateBestChain(state));
    ASSERT_EQ(Height(), CHAIN_LENGTH);
    const RecordDump dump = Dump();
    ASSERT_EQ(dump, Derived());

    for (int nLevel = 0; nLevel <= 4; ++nLevel) {
        LOCK(cs_main);
        EXPECT_TRUE(CVerifyDB().VerifyDB(pcoinsTip, nLevel, 60)) << nLevel;
        EXPECT_EQ(Dump(), dump) << "after verifying at level " << nLevel;
    }
    // A verification cut short by a shutdown request leaves them as they are too.
    StartShutdown();
    {
        LOCK(cs_main);
        CVerifyDB().VerifyDB(pcoinsTip, 4, 60);
    }
    fStopRequested = false;
    EXPECT_EQ(Dump(), dump);
}

TEST_F(ZerocoinChainTest, SerialsSpentTwiceAreRefused)
{
    ImportTo(CHAIN_LENGTH);
    const CTransaction txRespend = PublicSpendOf(2, 1); // coin 2 was spent at 351
    const CBlockIndex* pindexTip = Tip();
    const uint256 nCheckpointTip = pindexTip->nAccumulatorCheckpoint;
    int nFunding = 200;

    // One transaction holding the same spend twice.
    {
        CMutableTransaction tx(PublicSpendOf(7, 0));
        tx.vin.push_back(tx.vin[0]);
        LogCapture log;
        CValidationState state;
        EXPECT_FALSE(CheckZerocoinSpend(CTransaction(tx), true, state, false));
        EXPECT_NE(log.TakeLog().find("Zerocoinspend serial is used twice in the same tx"), std::string::npos);
    }
    // One block holding two transactions of one unspent serial.
    {
        LogCapture log;
        const CBlock block = Stake(pindexTip, {PublicSpendOf(7, 0), PublicSpendOf(7, 1)}, nCheckpointTip, nFunding);
        EXPECT_FALSE(Process(block));
        EXPECT_EQ(Height(), CHAIN_LENGTH);
        EXPECT_NE(log.TakeLog().find("Double spending of zZELQ serial"), std::string::npos);
    }
    // Two blocks: the serial spent at 351 again at 361.
    {
        LogCapture log;
        Process(Stake(pindexTip, {txRespend}, nCheckpointTip, nFunding));
        EXPECT_EQ(Tip(), pindexTip);
        const std::string strLog = log.TakeLog();
        EXPECT_NE(strLog.find("is already in block 351"), std::string::npos) << strLog;
    }
    // A fork heavier than the tip whose second block spends a serial the shared chain spent.
    {
        const CBlockIndex* pindexFork = Lookup(Chain()[CHAIN_LENGTH - 2].GetHash()); // 359
        const CBlock block1 = Stake(pindexFork, {}, nCheckpointTip, nFunding);
        Process(block1);
        const CBlock block2 = Stake(Lookup(block1.GetHash()), {txRespend}, nCheckpointTip, nFunding);
        LogCapture log;
        Process(block2);
        EXPECT_NE(Tip()->GetBlockHash(), block2.GetHash());
        EXPECT_NE(log.TakeLog().find("is already in block 351"), std::string::npos);
    }
    // The pool: a spent serial, and a second pool spend of one serial.
    {
        LOCK(cs_main);
        CValidationState state;
        EXPECT_FALSE(AcceptToMemoryPool(mempool, state, txRespend, false, nullptr));
        CValidationState stateFirst;
        EXPECT_TRUE(AcceptToMemoryPool(mempool, stateFirst, PublicSpendOf(8, 0), false, nullptr))
            << stateFirst.GetRejectReason();
        CValidationState stateSecond;
        EXPECT_FALSE(AcceptToMemoryPool(mempool, stateSecond, PublicSpendOf(8, 1), false, nullptr));
        EXPECT_EQ(mempool.Size(), 1u);
    }
    // A connected block spending that serial another way drops the pool's spend of it.
    {
        ASSERT_TRUE(Process(Stake(pindexTip, {PublicSpendOf(8, 2)}, nCheckpointTip, nFunding)))
            << stateLast.GetRejectReason();
        EXPECT_EQ(Height(), CHAIN_LENGTH + 1);
        EXPECT_EQ(mempool.Size(), 0u);
    }
    // A private spend with one byte of its proof changed no longer verifies.
    {
        CMutableTransaction tx(SpendTxAt(338));
        CScript& script = tx.vin[0].scriptSig;
        script[script.size() / 2] ^= 0x01;
        LOCK(cs_main);
        CValidationState state;
        EXPECT_FALSE(CheckZerocoinSpend(CTransaction(tx), true, state, false));
        int nDoS = 0;
        EXPECT_TRUE(state.IsInvalid(nDoS));
        EXPECT_EQ(nDoS, 100);
    }
}

// One coin value per pending copy: twice in one transaction, or in a second pool
// transaction, the pool refuses it without blame; in one block, twice in a transaction or
// in two transactions, the block is refused. Otherwise both copies would be mined and the
// supply would count the coin twice. A block minting the value drops the pool's copy.
TEST_F(ZerocoinChainTest, ACoinValueIsMintedOnce)
{
    ImportTo(320);
    // Coin 11 is minted at 333 on the chain tool's chain: not yet on this one.
    const zerocoin::PublicCoin& coin = ChainCoins()[11].GetPublicCoin();
    const ZerocoinDenomination denomination = coin.GetDenomination();
    const CTxOut txoutMint(ZerocoinDenominationToAmount(denomination), zzelq::ZerocoinMintScript(coin.GetValue()));
    // Funding: the single outputs of spends in the mined part that nothing spent.
    std::vector<CTransaction> vFunding;
    {
        LOCK(cs_main);
        for (int h = 200; h <= Params().LastProofOfWorkHeight() && vFunding.size() < 3; ++h) {
            const CBlock block = ReadBlock(chainActive[h]);
            if (block.vtx.size() > 2 && pcoinsTip->HaveCoins(block.vtx[2].GetHash()) &&
                pcoinsTip->AccessCoins(block.vtx[2].GetHash())->IsAvailable(0))
                vFunding.push_back(block.vtx[2]);
        }
    }
    ASSERT_EQ(vFunding.size(), 3u);
    const auto mintTx = [&](const CTransaction& txFunding, size_t nMints) {
        std::vector<CTxOut> vout(nMints, txoutMint);
        vout.emplace_back(txFunding.vout[0].nValue - static_cast<CAmount>(nMints) *
                                                          (txoutMint.nValue + Params().ZerocoinMintFee()),
                          RegtestCoinScript(0));
        return SignSpend(staker.keystore, {SpentOutput(txFunding, 0)}, vout);
    };
    const CTransaction txFirst = mintTx(vFunding[0], 1);
    const CTransaction txCopy = mintTx(vFunding[1], 1);
    const CTransaction txTwice = mintTx(vFunding[2], 2);

    {
        LOCK(cs_main);
        for (const CTransaction& tx : {txTwice, txFirst, txCopy}) {
            CValidationState state;
            const bool fAccepted = AcceptToMemoryPool(mempool, state, tx, false, nullptr);
            EXPECT_EQ(fAccepted, tx.GetHash() == txFirst.GetHash()) << state.GetRejectReason();
            int nDoS = -1;
            EXPECT_EQ(state.IsInvalid(nDoS), !fAccepted);
            EXPECT_EQ(nDoS, fAccepted ? -1 : 0);
        }
        EXPECT_EQ(mempool.Size(), 1u);
    }

    const CBlockIndex* pindexTip = Tip();
    const std::map<ZerocoinDenomination, int64_t> mapSupply = pindexTip->mapZerocoinSupply;
    int nFunding = 200;
    CNode* pnode = network.AddPeer(3);
    peers.AddPeer(3);
    for (const std::vector<CTransaction>& vtx : {std::vector<CTransaction>{txTwice},
                                                 std::vector<CTransaction>{txFirst, txCopy}}) {
        LogCapture log;
        Process(Stake(pindexTip, vtx, pindexTip->nAccumulatorCheckpoint, nFunding), pnode);
        EXPECT_EQ(Tip(), pindexTip);
        const std::string strLog = log.TakeLog();
        EXPECT_NE(strLog.find("is minted twice in the block"), std::string::npos) << strLog;
        // The sender is scored and told no reason; the score's line says why.
        int nDoS = 0;
        EXPECT_TRUE(stateLast.IsInvalid(nDoS));
        EXPECT_EQ(nDoS, 100);
        EXPECT_EQ(stateLast.GetRejectReason(), "");
        EXPECT_NE(stateLast.GetLogReason().find("is minted twice in the block"), std::string::npos)
            << stateLast.GetLogReason();
    }

    // The copy mined alone: counted once, and the pool's first copy goes.
    ASSERT_TRUE(Process(Stake(pindexTip, {txCopy}, pindexTip->nAccumulatorCheckpoint, nFunding)))
        << stateLast.GetRejectReason();
    ASSERT_EQ(Height(), 321);
    std::map<ZerocoinDenomination, int64_t> mapExpected = mapSupply;
    mapExpected[denomination] += 1;
    EXPECT_EQ(Tip()->mapZerocoinSupply, mapExpected);
    EXPECT_EQ(mempool.Size(), 0u);
    LOCK(cs_main);
    CValidationState state;
    EXPECT_FALSE(AcceptToMemoryPool(mempool, state, txFirst, false, nullptr)) << "already accumulated";
}

TEST_F(ZerocoinChainTest, APrivateSpendClaimsOnlyTheDenominationOfItsCheckpoint)
{
    ImportTo(330);
    // Coin 6, a 1 minted at 318, proven against the checkpoint at 330, claiming 1 (honest),
    // or 5000 or 10 over the value of the 1s: the proofs hold either way.
    const struct {
        ZerocoinDenomination label;
        bool fValid;
    } cases[] = {{ZQ_ONE, true}, {ZQ_FIVE_THOUSAND, false}, {ZQ_TEN, false}};
    for (const auto& c : cases) {
        const CTransaction tx = ChainCoinPrivateSpend(6, 331, c.label);
        LOCK(cs_main);
        LogCapture log;
        CValidationState state;
        EXPECT_EQ(CheckZerocoinSpend(tx, true, state, false), c.fValid) << c.label;
        const std::string strLog = log.TakeLog();
        if (!c.fValid) {
            EXPECT_NE(strLog.find("is no accumulator checkpoint of denomination " +
                                         std::to_string(ZerocoinDenominationToInt(c.label))),
                      std::string::npos)
                << c.label << strLog;
        }
    }
}

// Values forgotten for the checkpoint at 330: a shutdown request ends the recount with
// false, the error text and the list as they were; without one it stores them again.
TEST_F(ZerocoinChainTest, ReindexAccumulatorsStopsFalseOnShutdown)
{
    ImportTo(CHAIN_LENGTH);
    const RecordDump dump = Dump();
    const uint256 nCheckpoint = Chain()[329].nAccumulatorCheckpoint;
    ASSERT_NE(nCheckpoint, Chain()[319].nAccumulatorCheckpoint);
    LOCK(cs_main);
    ASSERT_TRUE(zzelq::ForgetChangedAccumulatorValues(nCheckpoint, Chain()[319].nAccumulatorCheckpoint));
    ASSERT_NE(Dump(), dump);
    std::list<uint256> listMissing{nCheckpoint};
    std::string strError = "unchanged";

    StartShutdown();
    EXPECT_FALSE(zzelq::ReindexAccumulators(listMissing, strError));
    fStopRequested = false;
    EXPECT_EQ(strError, "unchanged");
    EXPECT_EQ(listMissing, std::list<uint256>{nCheckpoint});

    EXPECT_TRUE(zzelq::ReindexAccumulators(listMissing, strError));
    EXPECT_EQ(strError, "unchanged");
    EXPECT_TRUE(listMissing.empty());
    EXPECT_EQ(Dump(), dump);
}

TEST_F(ZerocoinChainTest, ReorganisationOntoABranchThatRespendsASerial)
{
    ImportTo(CHAIN_LENGTH);
    const CTransaction txPublic = PublicSpendOf(2, 1); // coin 2, spent at 351 on the first branch
    const CBlockIndex* pprev = Lookup(Chain()[349].GetHash()); // 350
    std::vector<uint256> vBranch;
    int nFunding = 200;
    // Eleven blocks from 351 to 361: the respend at 352, checkpoints as the chain's
    // (the windows lie below the fork).
    for (int h = 351; h <= CHAIN_LENGTH + 1; ++h) {
        const uint256 nCheckpoint = Chain()[std::min(h, CHAIN_LENGTH) - 1].nAccumulatorCheckpoint;
        const std::vector<CTransaction> vtx = h == 352 ? std::vector<CTransaction>{txPublic} : std::vector<CTransaction>();
        const CBlock block = Stake(pprev, vtx, nCheckpoint, nFunding);
        Process(block);
        pprev = Lookup(block.GetHash());
        ASSERT_NE(pprev, nullptr) << h;
        vBranch.push_back(block.GetHash());
    }
    ASSERT_EQ(Tip()->GetBlockHash(), vBranch.back());
    EXPECT_EQ(Dump(), Derived());
    LOCK(cs_main);
    int nHeightSpend = 0;
    EXPECT_TRUE(zzelq::IsSerialInBlockchain(ChainCoins()[2].GetSerialNumber(), nHeightSpend));
    EXPECT_EQ(nHeightSpend, 352);
}

// The public spend at 353 on a branch that loses a reorganisation: kept out of the pool
// when the disconnect hands it back and when it is offered again later (as the wallet
// does at a restart), while its serial counts as unspent on the active chain.
TEST_F(ZerocoinChainTest, ASpendOfALosingBranchStaysOutOfThePool)
{
    ImportTo(CHAIN_LENGTH);
    const CTransaction txSpend = SpendTxAt(353);
    const CBlockIndex* pprev = Lookup(Chain()[351].GetHash()); // 352
    int nFunding = 200;
    for (int h = 353; h <= CHAIN_LENGTH + 1; ++h) {
        const CBlock block = Stake(pprev, {}, Chain()[std::min(h, CHAIN_LENGTH) - 1].nAccumulatorCheckpoint, nFunding);
        Process(block);
        pprev = Lookup(block.GetHash());
        ASSERT_NE(pprev, nullptr) << h;
    }
    ASSERT_EQ(Tip(), pprev);
    LOCK(cs_main);
    EXPECT_FALSE(mempool.Exists(txSpend.GetHash()));
    int nHeightSpend = 0;
    EXPECT_FALSE(zzelq::IsSerialInBlockchain(ChainCoins()[3].GetSerialNumber(), nHeightSpend));
    LogCapture log;
    CValidationState state;
    EXPECT_FALSE(AcceptToMemoryPool(mempool, state, txSpend, false, nullptr));
    EXPECT_EQ(state.GetRejectReason(), "bad-txns-inputs-spent");
    EXPECT_NE(log.TakeLog().find("already in block 353"), std::string::npos);
    EXPECT_FALSE(mempool.Exists(txSpend.GetHash()));
}

TEST_F(ZerocoinChainTest, CrashInADisconnectRestartsWithTheTipsRecords)
{
    // Block 351 holds the public spend of coin 2.
    ImportTo(351);
    FlushStateToDiskAlways();
    const RecordDump dumpAtTip = Dump();
    // The disconnection erases the block's zerocoin records at once; the crash comes
    // before its coins and the index, which still name 351 as the tip, reach the disk.
    {
        LOCK(cs_main);
        CCoinsViewCache view(pcoinsTip);
        CValidationState state;
        ASSERT_TRUE(DisconnectBlock(ReadBlock(Tip()), state, Tip(), view));
    }
    Restart(true);
    ASSERT_EQ(Height(), 351);
    ASSERT_NE(Dump(), dumpAtTip) << "the crash must have lost the tip's records";
    LOCK(cs_main);
    ASSERT_EQ(zzelq::RewriteRecentZerocoinRecords(static_cast<int>(Params().MaxReorganizationDepth())), "");
    EXPECT_EQ(Dump(), dumpAtTip);
    EXPECT_EQ(Dump(), Derived());
    int nHeightSpend = 0;
    EXPECT_TRUE(zzelq::IsSerialInBlockchain(ChainCoins()[2].GetSerialNumber(), nHeightSpend));
    EXPECT_EQ(nHeightSpend, 351);
}
