// Accumulator witnesses on the chain tool's zerocoin chain (twelve fixed coins minted at
// 300 + 3i), each held against a model: the base raised to every other coin of the
// denomination minted below the stop height, mod N (here, and the known answers of
// data/zerocoin_checkpoints.py --witnesses).

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>

#include "blockdisconnect.h"
#include "streams.h"
#include "test/data/zerocoin_chain_witnesses.h"
#include "test/util/lockheldelsewhere.h"
#include "test/util/outputcapture.h"
#include "test/zerocoinchainfixture.h"
#include "utilstrencodings.h"
#include "wallet/zerocoinmint.h"
#include "zerocoin/accumulator.h"
#include "zzelq/accumulatorcheckpoints.h"
#include "zzelq/accumulatorwitnesses.h"
#include "zzelq/coinwitnessdata.h"
#include "zzelq/zerocoinlookups.h"
#include "zzelq/zerocoinqueries.h"

namespace
{
const zerocoin::ZerocoinParams* ParamsV2()
{
    return Params().GetZerocoinParams(false);
}

int MintHeight(size_t nCoin)
{
    return 300 + 3 * static_cast<int>(nCoin);
}

const zerocoin::PublicCoin& CoinAt(size_t nCoin)
{
    return ChainCoins()[nCoin].GetPublicCoin();
}

/** The model: base^(product of the denomination's coins minted below nHeightStop, all but
 *  nCoin) mod N. */
CBigNum ModelWitness(size_t nCoin, int nHeightStop, bool fWithCoin = false)
{
    const zerocoin::AccumulatorParams& acc = ParamsV2()->accumulatorParams;
    CBigNum bnValue = acc.accumulatorBase;
    for (size_t i = 0; i < ChainCoins().size(); ++i)
        if ((i != nCoin || fWithCoin) && MintHeight(i) < nHeightStop &&
            CoinAt(i).GetDenomination() == CoinAt(nCoin).GetDenomination())
            bnValue = bnValue.PowMod(CoinAt(i).GetValue(), acc.accumulatorModulus);
    return bnValue;
}

/** Mints of the coin's denomination below nHeightStop, the coin itself left out. */
int ModelMints(size_t nCoin, int nHeightStop)
{
    int nMints = 0;
    for (size_t i = 0; i < ChainCoins().size(); ++i)
        nMints += i != nCoin && MintHeight(i) < nHeightStop &&
                  CoinAt(i).GetDenomination() == CoinAt(nCoin).GetDenomination();
    return nMints;
}

/** The reader of the witness code, recording the heights it read. */
struct CountingReader {
    std::vector<int> vHeights;
    zzelq::WitnessBlockReader Reader()
    {
        return [this](const zzelq::WitnessChainBlock& block, CBlock& blockOut) {
            vHeights.push_back(block.nHeight);
            return zzelq::ReadWitnessBlock(block, blockOut);
        };
    }
};

CoinWitnessData RecordOf(size_t nCoin)
{
    CoinWitnessData w(MintRecordOf(ChainCoins()[nCoin], uint256(), 0));
    return w;
}
} // namespace

class ZerocoinWitnessTest : public ZerocoinChainFixture
{
protected:
    // The embedded checkpoint table, as start-up loads it: on this network one entry at 0,
    // the base, which every coin minted below 320 starts from.
    void SetUp() override
    {
        ZerocoinChainFixture::SetUp();
        ASSERT_TRUE(zzelq::AccumulatorCheckpoints::LoadCheckpoints("regtest"));
    }
    void TearDown() override
    {
        zzelq::AccumulatorCheckpoints::mapHardCheckpoints.clear();
        ZerocoinChainFixture::TearDown();
    }

    const CBlockIndex* At(int nHeight)
    {
        LOCK(cs_main);
        return chainActive[nHeight];
    }
};

TEST_F(ZerocoinWitnessTest, CoinFormEqualsThePythonModel)
{
    ImportTo(CHAIN_LENGTH);
    // Coins of denominations 1, 5 and 10, some minted below 320 (whose first checkpoint
    // value is the embedded base at 0), at the checkpoints of 320, 340 and 350.
    for (const ZerocoinChainWitness& expected : ZEROCOIN_CHAIN_WITNESSES) {
        const size_t nCoin = expected.nCoin;
        const int nHeightStop = expected.nHeightStop;
        SCOPED_TRACE(testing::Message() << "coin " << nCoin << " stop " << nHeightStop);
        ASSERT_EQ(ModelWitness(nCoin, nHeightStop).GetHex(), expected.pszWitness);
        ASSERT_EQ(ModelMints(nCoin, nHeightStop), expected.nMints);
        const zerocoin::PublicCoin& coin = CoinAt(nCoin);
        zerocoin::Accumulator accumulator(ParamsV2(), coin.GetDenomination());
        zerocoin::AccumulatorWitness witness(ParamsV2(), accumulator, coin);
        int nMints = 0;
        std::string strError;
        // A checkpoint that does not hold the coin gives no witness of it: one that does
        // not verify, or none when the walk starts at the stop.
        const int m = MintHeight(nCoin);
        if (nHeightStop <= m) {
            bool fBuilt = false;
            try {
                fBuilt = zzelq::GenerateAccumulatorWitness(coin, accumulator, witness, nMints, strError,
                                                           At(nHeightStop + 10));
            } catch (const zzelq::NotEnoughMintsException&) {
            }
            EXPECT_FALSE(fBuilt);
            continue;
        }
        // The walk starts ten below the first checkpoint after the mint, at 300 for one
        // minted below 320 (from genesis, no mint below 300); one that adds no mint is refused.
        const int nHeightFirst = m < 320 ? 300 : m - m % 10;
        if (ModelMints(nCoin, nHeightStop) == ModelMints(nCoin, nHeightFirst)) {
            EXPECT_THROW(zzelq::GenerateAccumulatorWitness(coin, accumulator, witness, nMints, strError,
                                                           At(nHeightStop + 10)),
                         zzelq::NotEnoughMintsException);
            continue;
        }
        ASSERT_TRUE(zzelq::GenerateAccumulatorWitness(coin, accumulator, witness, nMints, strError,
                                                      At(nHeightStop + 10)));
        EXPECT_EQ(witness.GetValue().GetHex(), expected.pszWitness);
        EXPECT_EQ(accumulator.GetValue(), ModelWitness(nCoin, nHeightStop, true));
        EXPECT_TRUE(witness.VerifyWitness(accumulator, coin));
        EXPECT_EQ(nMints, expected.nMints);
    }
    // Without a checkpoint entry the tip's last checkpoint but two (350: stop 340) is used.
    const zerocoin::PublicCoin& coin = CoinAt(7);
    zerocoin::Accumulator accumulator(ParamsV2(), coin.GetDenomination());
    zerocoin::AccumulatorWitness witness(ParamsV2(), accumulator, coin);
    int nMints = 0;
    std::string strError;
    ASSERT_TRUE(zzelq::GenerateAccumulatorWitness(coin, accumulator, witness, nMints, strError, nullptr));
    EXPECT_EQ(witness.GetValue(), ModelWitness(7, 340));
}

TEST_F(ZerocoinWitnessTest, CoinFormFailures)
{
    ImportTo(CHAIN_LENGTH);
    const zerocoin::PublicCoin& coin = CoinAt(11); // minted at 333: the walk starts at 330
    ASSERT_EQ(ModelMints(11, 340) - ModelMints(11, 330), 0);
    zerocoin::Accumulator accumulator(ParamsV2(), coin.GetDenomination());
    zerocoin::AccumulatorWitness witness(ParamsV2(), accumulator, coin);
    int nMints = 0;
    std::string strError;
    // The checkpoint of 340 stops the walk at its first block: no mint added.
    try {
        zzelq::GenerateAccumulatorWitness(coin, accumulator, witness, nMints, strError, At(340));
        ADD_FAILURE() << "no NotEnoughMintsException";
    } catch (const zzelq::NotEnoughMintsException& e) {
        EXPECT_EQ(e.message, "Less than 1 mints added, unable to create spend");
        EXPECT_EQ(strError, e.message);
    }
    // Through the query seam (stop 340) the walk of 330-339 finds no other coin of 10
    // either, and the command gets the text as its error.
    strError.clear();
    EXPECT_FALSE(GetZerocoinQueries().GenerateAccumulatorWitness(coin, accumulator, witness, nMints, strError));
    EXPECT_EQ(strError, "Less than 1 mints added, unable to create spend");
    // A coin never minted.
    const zerocoin::PrivateCoin coinUnminted(ParamsV2(), ZQ_ONE);
    LogCapture log;
    strError.clear();
    EXPECT_FALSE(GetZerocoinQueries().GenerateAccumulatorWitness(coinUnminted.GetPublicCoin(), accumulator, witness,
                                                                 nMints, strError));
    EXPECT_NE(log.TakeLog().find("GenerateAccumulatorWitness: searchMintHeightException: searchForMintHeightOf:: "
                                 "failed to read mint from db"),
              std::string::npos);
}

TEST_F(ZerocoinWitnessTest, QuerySeamAnswersTheCommand)
{
    ImportTo(CHAIN_LENGTH);
    const zerocoin::PublicCoin& coin = CoinAt(3);
    zerocoin::Accumulator accumulator(ParamsV2(), coin.GetDenomination(), CBigNum(0));
    zerocoin::AccumulatorWitness witness(ParamsV2(), accumulator, coin);
    int nMints = 0;
    std::string strError;
    ASSERT_TRUE(GetZerocoinQueries().GenerateAccumulatorWitness(coin, accumulator, witness, nMints, strError))
        << strError;
    EXPECT_EQ(witness.GetValue(), ModelWitness(3, 340));
    EXPECT_EQ(nMints, ModelMints(3, 340));
}

TEST_F(ZerocoinWitnessTest, RecordFormAdvancesOnlyOverNewBlocks)
{
    ImportTo(350);
    // Coin 1 (minted at 303) and coin 4 (312: its first checkpoint value is the embedded
    // one at 0, the base).
    const std::vector<size_t> vCoins = {1, 4};
    std::vector<CoinWitnessData> vRecords;
    AccumulatorMap map(ParamsV2());
    for (size_t nCoin : vCoins) {
        SCOPED_TRACE(testing::Message() << "coin " << nCoin);
        vRecords.push_back(RecordOf(nCoin));
        CoinWitnessData& w = vRecords.back();
        CountingReader reads;
        int nMintsTotal = 0;
        ASSERT_TRUE(zzelq::GenerateAccumulatorWitness(w, map, nullptr, nMintsTotal, reads.Reader()));
        EXPECT_EQ(w.nHeightMintAdded, MintHeight(nCoin));
        EXPECT_EQ(w.nHeightAccEnd, 329);
        EXPECT_EQ(w.pWitness->GetValue(), ModelWitness(nCoin, 330));
        EXPECT_EQ(nMintsTotal, ModelMints(nCoin, 330));
        // Only blocks holding a mint of the coin's denomination were read.
        for (int nHeight : reads.vHeights) {
            const size_t i = static_cast<size_t>(nHeight - 300) / 3;
            EXPECT_TRUE(MintHeight(i) == nHeight && CoinAt(i).GetDenomination() == CoinAt(nCoin).GetDenomination())
                << nHeight;
        }

        // Again at the same tip: nothing read, the record's own count unchanged.
        const int nMintsRecord = w.nMintsAdded;
        reads.vHeights.clear();
        ASSERT_TRUE(zzelq::GenerateAccumulatorWitness(w, map, nullptr, nMintsTotal, reads.Reader()));
        EXPECT_TRUE(reads.vHeights.empty());
        EXPECT_EQ(w.nMintsAdded, nMintsRecord);
        EXPECT_EQ(nMintsTotal, ModelMints(nCoin, 330));
    }
    // Ten blocks later only 330-339 are walked.
    ImportTo(CHAIN_LENGTH);
    for (size_t i = 0; i < vCoins.size(); ++i) {
        CountingReader reads;
        int nMintsTotal = 0;
        ASSERT_TRUE(zzelq::GenerateAccumulatorWitness(vRecords[i], map, nullptr, nMintsTotal, reads.Reader()));
        for (int nHeight : reads.vHeights)
            EXPECT_TRUE(nHeight >= 330 && nHeight < 340) << nHeight;
        EXPECT_EQ(vRecords[i].nHeightAccEnd, 339);
        EXPECT_EQ(vRecords[i].pWitness->GetValue(), ModelWitness(vCoins[i], 340));
        EXPECT_EQ(nMintsTotal, ModelMints(vCoins[i], 340));
    }
}

TEST_F(ZerocoinWitnessTest, RecordRebuiltAfterItsBlocksLeaveTheChain)
{
    ImportTo(CHAIN_LENGTH);
    CoinWitnessData w = RecordOf(0);
    AccumulatorMap map(ParamsV2());
    int nMintsTotal = 0;
    ASSERT_TRUE(zzelq::GenerateAccumulatorWitness(w, map, nullptr, nMintsTotal));
    ASSERT_EQ(w.nHeightAccEnd, 339);
    // The chain falls back to 330 (stop 310): the record holds mints of 310-339 that the
    // checkpoint of 320 does not, and adding blocks could never mend it.
    {
        LOCK(cs_main);
        for (int h = CHAIN_LENGTH; h > 330; --h) {
            CValidationState state;
            ASSERT_TRUE(DisconnectTip(state)) << h;
        }
    }
    LogCapture log;
    ASSERT_TRUE(zzelq::GenerateAccumulatorWitness(w, map, nullptr, nMintsTotal));
    EXPECT_NE(log.TakeLog().find("rebuilding it from the mint"), std::string::npos);
    EXPECT_EQ(w.nHeightAccEnd, 309);
    EXPECT_EQ(w.pWitness->GetValue(), ModelWitness(0, 310));
    EXPECT_EQ(nMintsTotal, ModelMints(0, 310));
}

TEST_F(ZerocoinWitnessTest, BlockStepsAddOtherMintsOnly)
{
    // One block holding the witnessed coin, another coin of its denomination and one of
    // another; the block comes from a reader, so no chain is needed.
    const zerocoin::PublicCoin& coinA = CoinAt(0);
    const zerocoin::PublicCoin& coinB = CoinAt(3);
    const zerocoin::PublicCoin& coinOther = CoinAt(1);
    ASSERT_EQ(coinA.GetDenomination(), coinB.GetDenomination());
    ASSERT_NE(coinA.GetDenomination(), coinOther.GetDenomination());
    CBlock blockMints;
    CMutableTransaction tx;
    for (const zerocoin::PublicCoin* pcoin : {&coinA, &coinB, &coinOther})
        tx.vout.push_back(CTxOut(ZerocoinDenominationToAmount(pcoin->GetDenomination()),
                                 zzelq::ZerocoinMintScript(pcoin->GetValue())));
    blockMints.vtx.push_back(CTransaction(tx));
    zzelq::WitnessChainBlock block;
    block.nHeight = 400;
    block.vMintDenominations = {coinA.GetDenomination(), coinB.GetDenomination(), coinOther.GetDenomination()};
    int nReads = 0;
    const zzelq::WitnessBlockReader reader = [&](const zzelq::WitnessChainBlock&, CBlock& blockOut) {
        ++nReads;
        blockOut = blockMints;
        return true;
    };
    const zerocoin::AccumulatorParams& acc = ParamsV2()->accumulatorParams;

    zerocoin::Accumulator accumulator(ParamsV2(), coinA.GetDenomination());
    EXPECT_EQ(zzelq::AccumulateBlockMints(coinA, 400, block, accumulator, reader), 1);
    EXPECT_EQ(accumulator.GetValue(), acc.accumulatorBase.PowMod(coinB.GetValue(), acc.accumulatorModulus));
    // In a block of another height the same value is just another mint.
    zerocoin::Accumulator accumulatorBoth(ParamsV2(), coinA.GetDenomination());
    EXPECT_EQ(zzelq::AccumulateBlockMints(coinA, 399, block, accumulatorBoth, reader), 2);

    // The filtered step hands back what the filter matches, uncounted.
    const std::vector<unsigned char> vchB = coinB.GetValue().GetByteVector();
    std::list<CBigNum> listMatched;
    zerocoin::Accumulator accumulatorLight(ParamsV2(), coinA.GetDenomination());
    EXPECT_EQ(zzelq::AccumulateBlockMintsFiltered(
                  coinA.GetDenomination(), [&](const std::vector<unsigned char>& vch) { return vch == vchB; }, block,
                  accumulatorLight, listMatched, reader),
              1);
    EXPECT_EQ(listMatched, std::list<CBigNum>{coinB.GetValue()});
    EXPECT_EQ(accumulatorLight.GetValue(), acc.accumulatorBase.PowMod(coinA.GetValue(), acc.accumulatorModulus));

    // A block listing no mint of the denomination is not read.
    nReads = 0;
    EXPECT_EQ(zzelq::AccumulateBlockMints(CoinAt(2), 400, block, accumulator, reader), 0);
    EXPECT_EQ(nReads, 0);
    // One that cannot be read throws.
    const zzelq::WitnessBlockReader failing = [](const zzelq::WitnessChainBlock&, CBlock&) { return false; };
    try {
        zzelq::AccumulateBlockMints(coinA, 400, block, accumulator, failing);
        ADD_FAILURE() << "no GetPubcoinException";
    } catch (const zzelq::GetPubcoinException& e) {
        EXPECT_EQ(e.message, "GetPubcoinFromBlock: failed to read block from disk while adding pubcoins to witness");
    }
}

TEST_F(ZerocoinWitnessTest, LightFormHandsBackTheFilteredMints)
{
    ImportTo(CHAIN_LENGTH);
    // A light client holding coin 4 (minted at 312) from start height 310.
    const zerocoin::PublicCoin& coin = CoinAt(4);
    const std::vector<unsigned char> vchCoin = coin.GetValue().GetByteVector();
    const zerocoin::PublicCoin coinZero(ParamsV2(), CBigNum(0), coin.GetDenomination());
    zerocoin::Accumulator accumulator(ParamsV2(), coin.GetDenomination());
    zerocoin::AccumulatorWitness witness(ParamsV2(), accumulator, coinZero);
    int nMints = 0;
    int nHeightStop = 0;
    std::string strError;
    std::list<CBigNum> listMatched;
    ASSERT_TRUE(zzelq::CalculateAccumulatorWitnessFor(
        ParamsV2(), 310, coin.GetDenomination(),
        [&](const std::vector<unsigned char>& vch) { return vch == vchCoin; }, accumulator, witness, nMints,
        strError, listMatched, nHeightStop));
    EXPECT_EQ(nHeightStop, 340);
    EXPECT_EQ(listMatched, std::list<CBigNum>{coin.GetValue()});
    EXPECT_EQ(witness.GetValue(), ModelWitness(4, 340));
    EXPECT_EQ(accumulator.GetValue(), ModelWitness(4, 340, true));
    const zerocoin::AccumulatorWitness witnessCoin(
        ParamsV2(), zerocoin::Accumulator(ParamsV2(), coin.GetDenomination(), witness.GetValue()), coin);
    EXPECT_TRUE(witnessCoin.VerifyWitness(accumulator, coin));

    // A filter matching every mint leaves none to add.
    listMatched.clear();
    try {
        zzelq::CalculateAccumulatorWitnessFor(
            ParamsV2(), 310, coin.GetDenomination(), [](const std::vector<unsigned char>&) { return true; },
            accumulator, witness, nMints, strError, listMatched, nHeightStop);
        ADD_FAILURE() << "no NotEnoughMintsException";
    } catch (const zzelq::NotEnoughMintsException& e) {
        EXPECT_EQ(e.message, "Less than 1 mints added, unable to create spend");
    }
}

TEST_F(ZerocoinWitnessTest, DenominationMaturityHeights)
{
    // Tip 310: 290 lies below the zerocoin start, nothing is mature.
    ImportTo(310);
    for (const auto& entry : zzelq::GetDenominationMaturityHeights())
        EXPECT_EQ(entry.second, 0) << entry.first;
    // Tip 355: the walk starts at 335 and takes each denomination's last mint at or below
    // it, no higher than 330.
    ImportTo(355);
    std::map<ZerocoinDenomination, int> mapExpected;
    for (ZerocoinDenomination denomination : zerocoinDenomList)
        mapExpected[denomination] = 0;
    for (size_t i = 0; i < ChainCoins().size(); ++i)
        if (MintHeight(i) <= 335)
            mapExpected[CoinAt(i).GetDenomination()] = std::min(330, MintHeight(i));
    EXPECT_EQ(zzelq::GetDenominationMaturityHeights(), mapExpected);
}

TEST_F(ZerocoinWitnessTest, LockMethodWaitsForAFreeMainLock)
{
    {
        LOCK(cs_main);
        EXPECT_TRUE(zzelq::LockMethod());
    }
    LockHeldElsewhere<CCriticalSection> held(cs_main, "cs_main");
    LogCapture log;
    EXPECT_FALSE(zzelq::LockMethod());
    EXPECT_NE(log.TakeLog().find("LockMethod: could not get lock on cs_main"), std::string::npos);
    held.Release();
    EXPECT_TRUE(zzelq::LockMethod());
}

TEST(CoinWitnessDataTest, MintHeightSetsTheCheckpointAndTheStart)
{
    const struct {
        int nHeight, nCheckpoint, nStart;
    } cases[] = {{0, 10, 0}, {9, 10, 0}, {10, 20, 10}, {1234, 1240, 1230}, {1240, 1250, 1240}};
    for (const auto& c : cases) {
        CoinWitnessData w;
        w.SetHeightMintAdded(c.nHeight);
        EXPECT_EQ(w.nHeightMintAdded, c.nHeight);
        EXPECT_EQ(w.nHeightCheckpoint, c.nCheckpoint) << c.nHeight;
        EXPECT_EQ(w.nHeightAccStart, c.nStart) << c.nHeight;
    }
}

TEST(CoinWitnessDataTest, CacheRecordRoundTrip)
{
    SelectParams(CBaseChainParams::REGTEST);
    const zerocoin::PublicCoin& coin = CoinAt(1); // denomination 5
    CoinWitnessData w = RecordOf(1);
    EXPECT_FALSE(w.isV1);
    EXPECT_EQ(w.denom, coin.GetDenomination());
    EXPECT_EQ(w.pAccumulator, nullptr);
    EXPECT_EQ(w.nHeightAccStart, 0); // the mint record's height
    const std::string strText = w.ToString();
    EXPECT_EQ(strText.substr(strText.size() - 9), "Demon: 5\n");
    EXPECT_NE(strText.find("Amount: " + coin.GetValue().GetHex() + "\n"), std::string::npos);

    // A record in mid-accumulation.
    w.pAccumulator = std::make_unique<zerocoin::Accumulator>(ParamsV2(), w.denom, ModelWitness(1, 340));
    w.SetHeightMintAdded(303);
    w.nHeightAccEnd = 339;
    w.nMintsAdded = 3;
    w.txid = uint256(0x0102);
    CDataStream ss(SER_TYPE_DISK, 0);
    ss << CoinWitnessCacheData(w);
    // Eight fixed fields (57 bytes), then the big numbers and their denominations.
    const CBigNum bnCoin = coin.GetValue();
    const CBigNum bnAcc = w.pAccumulator->GetValue();
    EXPECT_EQ(ss.size(), 57 + ::GetSerializeSize(bnCoin, SER_TYPE_DISK, 0) + 4 +
                             ::GetSerializeSize(bnAcc, SER_TYPE_DISK, 0) + 4);
    EXPECT_EQ(BytesToHex(ss.begin(), ss.begin() + 4), "05000000");
    CoinWitnessCacheData data;
    ss >> data;
    EXPECT_TRUE(ss.empty());
    const CoinWitnessData back(data);
    EXPECT_EQ(back.denom, w.denom);
    EXPECT_EQ(back.isV1, w.isV1);
    EXPECT_EQ(back.txid, w.txid);
    EXPECT_EQ(back.nHeightMintAdded, 303);
    EXPECT_EQ(back.nHeightCheckpoint, 310);
    EXPECT_EQ(back.nHeightAccStart, 300);
    EXPECT_EQ(back.nHeightAccEnd, 339);
    EXPECT_EQ(back.nMintsAdded, 3);
    EXPECT_EQ(back.coin->GetValue(), bnCoin);
    EXPECT_EQ(back.pAccumulator->GetValue(), bnAcc);
    EXPECT_EQ(back.pWitness->GetValue(), zerocoin::AccumulatorWitness(ParamsV2(), *back.pAccumulator, coin).GetValue());

    // An accumulator value of 0 rebuilds the base; SetNull keeps denom, txid and isV1.
    data.accumulatorAmount = CBigNum(0);
    CoinWitnessData fromZero(data);
    EXPECT_EQ(fromZero.pAccumulator->GetValue(), ParamsV2()->accumulatorParams.accumulatorBase);
    fromZero.SetNull();
    EXPECT_EQ(fromZero.coin, nullptr);
    EXPECT_EQ(fromZero.pAccumulator, nullptr);
    EXPECT_EQ(fromZero.pWitness, nullptr);
    EXPECT_EQ(fromZero.nHeightAccEnd, 0);
    EXPECT_EQ(fromZero.denom, w.denom);
    EXPECT_EQ(fromZero.txid, w.txid);
    // A cache record whose coin has no denomination does not rebuild.
    data.coinDenom = ZQ_ERROR;
    EXPECT_THROW(CoinWitnessData{data}, std::exception);
}
