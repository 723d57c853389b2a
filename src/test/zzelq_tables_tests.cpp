// The zerocoin chain state's pure pieces: checksums and checkpoints, the accumulator map,
// the embedded checkpoint tables, the wrapped serials and the supply of a block.

#include <gtest/gtest.h>

#include <list>
#include <stdexcept>

#include "chain.h"
#include "chainlocks.h"
#include "chainparams.h"
#include "primitives/block.h"
#include "script/script.h"
#include "sync.h"
#include "test/util/setup.h"
#include "test/zerocoinsetup.h"
#include "wallet/zerocoinmint.h"
#include "zzelq/accumulatorcheckpoints.h"
#include "zzelq/accumulatormap.h"
#include "zzelq/zerocoinlookups.h"
#include "zzelq/zerocoinrecords.h"
#include "zzelq/zerocoinsupply.h"

using namespace zzelq;

// The expected numbers are fixed rather than recomputed, so a change in how a big number is
// serialized or hashed shows here, even where two sides of a round trip would still agree.
TEST(ZerocoinChecksum, PublishedValues)
{
    // The stream forms 00 and 01 01.
    EXPECT_EQ(GetChecksum(CBigNum(0)), 0x58e00614u);
    EXPECT_EQ(GetChecksum(CBigNum(1)), 0xa6302f63u);
}

TEST(ZerocoinChecksum, CheckpointWordsRoundTrip)
{
    uint256 nCheckpoint;
    // Shifting before each OR pushes earlier words up by 32 bits, so the first denomination of the
    // list ends in the top word and the last in the lowest. Eight denominations fill the 256 bits
    // exactly; a ninth would push the first one out.
    for (ZerocoinDenomination denomination : zerocoinDenomList) {
        nCheckpoint <<= 32;
        nCheckpoint |= uint256(0x10000000u + static_cast<uint32_t>(denomination));
    }
    for (ZerocoinDenomination denomination : zerocoinDenomList)
        EXPECT_EQ(ParseChecksum(nCheckpoint, denomination), 0x10000000u + static_cast<uint32_t>(denomination));
    // ZQ_ERROR has no word in the checkpoint, so the answer is 0 and not a neighbouring checksum.
    EXPECT_EQ(ParseChecksum(nCheckpoint, ZQ_ERROR), 0u);
    // Denomination 1 leads the hex text, 5000 ends it.
    EXPECT_EQ(nCheckpoint.GetHex().substr(0, 8), "10000001");
    // 5000 is 0x1388, so its word prints as 10001388, the last 8 of the 64 hex digits.
    EXPECT_EQ(nCheckpoint.GetHex().substr(56), "10001388");
}

// Coins need the curve contexts the basic fixture holds.
class ZerocoinCoinsTest : public BasicTestingSetup
{
};

TEST_F(ZerocoinCoinsTest, AccumulatorMapCheckpointOfBaseValuesAndReset)
{
    AccumulatorMap map(ZerocoinParamsV2());
    uint256 nExpected;
    // The expected checkpoint is put together from the map's own values in list order, which ties
    // GetCheckpoint to both the word order and the checksum of each value.
    for (ZerocoinDenomination denomination : zerocoinDenomList) {
        nExpected <<= 32;
        nExpected |= uint256(GetChecksum(map.GetValue(denomination)));
    }
    const uint256 nFresh = map.GetCheckpoint();
    EXPECT_EQ(nFresh, nExpected);

    const zerocoin::PublicCoin& coin = TestCoins().v2[0].GetPublicCoin();
    EXPECT_TRUE(map.Accumulate(coin, true));
    EXPECT_NE(map.GetCheckpoint(), nFresh);
    // The coin is not of denomination 1, so that word has to stay put while the checkpoint as a
    // whole changes.
    EXPECT_EQ(ParseChecksum(map.GetCheckpoint(), ZQ_ONE), ParseChecksum(nFresh, ZQ_ONE));
    map.Reset();
    EXPECT_EQ(map.GetCheckpoint(), nFresh);

    // A coin built from the parameters alone holds no usable value: it is refused, and the refusal
    // must leave the map unchanged.
    EXPECT_FALSE(map.Accumulate(zerocoin::PublicCoin(ZerocoinParamsV2()), true));
    EXPECT_EQ(map.GetCheckpoint(), nFresh);
    // An unknown denomination does not throw in either getter, but the answers differ: GetValue
    // gives 0, GetAccumulator an accumulator standing at the base.
    EXPECT_EQ(map.GetValue(ZQ_ERROR), CBigNum(0));
    EXPECT_EQ(map.GetAccumulator(ZQ_ERROR).GetValue(), ZerocoinParamsV2()->accumulatorParams.accumulatorBase);
    // LoadValues is stricter than the getters: a denomination outside the list throws. An empty
    // set of values is accepted and changes nothing.
    EXPECT_THROW(map.LoadValues({{static_cast<ZerocoinDenomination>(2), CBigNum(7)}}), std::out_of_range);
    map.LoadValues({});
    EXPECT_EQ(map.GetCheckpoint(), nFresh);
}

// The checkpoint table is static and outlives a test, so it is emptied on both sides of each one;
// otherwise a table loaded by one test would be there for the next.
class EmbeddedCheckpointsTest : public BasicTestingSetup
{
protected:
    void SetUp() override
    {
        BasicTestingSetup::SetUp();
        AccumulatorCheckpoints::mapHardCheckpoints.clear();
    }
    void TearDown() override
    {
        AccumulatorCheckpoints::mapHardCheckpoints.clear();
        BasicTestingSetup::TearDown();
    }
    static int Found(int nHeight)
    {
        // Starts at 0, so a result of -1 must have been written by the lookup itself.
        int nFound = 0;
        AccumulatorCheckpoints::FindHardCheckpoint(nHeight, nFound);
        return nFound;
    }
};

TEST_F(EmbeddedCheckpointsTest, EachNetworkLoads)
{
    EXPECT_FALSE(AccumulatorCheckpoints::LoadCheckpoints("unittest"));
    EXPECT_TRUE(AccumulatorCheckpoints::mapHardCheckpoints.empty());

    // The main and test figures fit one entry per 10000 blocks: (1050020 - 870020) / 10000 + 1 =
    // 19 and (410020 - 210020) / 10000 + 1 = 21.
    const struct {
        const char* pszNetwork;
        size_t nEntries;
        int nFirst;
        int nLast;
        const char* pszValue;
    } cases[] = {
        {"main", 19, 870020, 1050020, "3c1"},
        {"test", 21, 210020, 410020, "3c1"},
        {"regtest", 1, 0, 0, "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszNetwork);
        AccumulatorCheckpoints::mapHardCheckpoints.clear();
        ASSERT_TRUE(AccumulatorCheckpoints::LoadCheckpoints(c.pszNetwork));
        // A reference to the live table, not a copy, so the size check after the second load sees
        // what that load did.
        const auto& map = AccumulatorCheckpoints::mapHardCheckpoints;
        // This must stop the test on a wrong size, because begin() and rbegin() may not be
        // dereferenced on an empty map.
        ASSERT_EQ(map.size(), c.nEntries);
        EXPECT_EQ(map.begin()->first, c.nFirst);
        EXPECT_EQ(map.rbegin()->first, c.nLast);
        for (const auto& entry : map) {
            ASSERT_EQ(entry.second.size(), 8u);
            for (const auto& value : entry.second)
                EXPECT_EQ(value.second.GetHex(), c.pszValue);
        }
        // A second load keeps the table as it is.
        ASSERT_TRUE(AccumulatorCheckpoints::LoadCheckpoints(c.pszNetwork));
        EXPECT_EQ(map.size(), c.nEntries);
    }
    EXPECT_EQ(AccumulatorCheckpoints::RegtestCheckpointsJson().size(), 151u);
}

TEST_F(EmbeddedCheckpointsTest, FindHardCheckpointChoosesAsTheRulesDo)
{
    ASSERT_TRUE(AccumulatorCheckpoints::LoadCheckpoints("main"));
    // An entry counts only when it lies strictly below the height asked for: 870020 itself finds
    // nothing, one block later it is found.
    EXPECT_EQ(Found(870020), -1);
    EXPECT_EQ(Found(870021), 870020);
    EXPECT_EQ(Found(1000000), 990020);
    // The last entry is chosen while its distance stays below 870020, the height of the first
    // entry. 1920039 - 1050020 = 870019 still gives 1050020; at 1920040 the distance is 870020 and
    // the answer falls back to the first entry.
    EXPECT_EQ(Found(1920039), 1050020);
    EXPECT_EQ(Found(1920040), 870020);
    EXPECT_EQ(Found(2000000), 870020);
    int nFound = 0;
    EXPECT_TRUE(AccumulatorCheckpoints::FindHardCheckpoint(870020, nFound).empty());

    AccumulatorCheckpoints::mapHardCheckpoints.clear();
    ASSERT_TRUE(AccumulatorCheckpoints::LoadCheckpoints("regtest"));
    // The single entry sits at height 0, so height 0 has nothing below it and height 1 is the
    // first to find it.
    EXPECT_EQ(Found(0), -1);
    const AccumulatorCheckpoints::HardCheckpoint checkpoint = AccumulatorCheckpoints::FindHardCheckpoint(1, nFound);
    EXPECT_EQ(nFound, 0);
    ASSERT_EQ(checkpoint.size(), 8u);
    for (const auto& value : checkpoint)
        EXPECT_TRUE(value.second.IsZero());
}

TEST_F(EmbeddedCheckpointsTest, MalformedTablesAreRefused)
{
    // Text of the wrong outer type and text that does not parse both come back empty instead of
    // throwing. The reader does not look into the entries: an array whose entry has nothing but a
    // height is still returned with its one element.
    EXPECT_EQ(AccumulatorCheckpoints::ReadCheckpointJson("{}").size(), 0u);
    EXPECT_EQ(AccumulatorCheckpoints::ReadCheckpointJson("[").size(), 0u);
    EXPECT_EQ(AccumulatorCheckpoints::ReadCheckpointJson("[{\"height\": 1}]").size(), 1u);
}

class WrappedSerialsTest : public BasicTestingSetup
{
};

TEST_F(WrappedSerialsTest, MainNetworkOnly)
{
    SelectParams(CBaseChainParams::MAIN);
    EXPECT_EQ(GetWrapSerialInflation(ZQ_ONE_HUNDRED), 244);
    // The total is in the smallest unit. The counts 7, 6, 36, 22, 244, 22, 42 and 98 times their
    // denominations 1 to 5000 give 568897 coins, times 100000000.
    EXPECT_EQ(GetWrapSerialInflationTotal(), 56889700000000LL);
    EXPECT_THROW(GetWrapSerialInflation(static_cast<ZerocoinDenomination>(2)), std::runtime_error);
    SelectParams(CBaseChainParams::TESTNET);
    EXPECT_EQ(GetWrapSerialInflation(ZQ_ONE_HUNDRED), 0);
    EXPECT_EQ(GetWrapSerialInflationTotal(), 0);
    SelectParams(CBaseChainParams::REGTEST);
    // The same denomination that throws on the main network gives 0 here, so the network is
    // decided before the denomination is looked up.
    EXPECT_EQ(GetWrapSerialInflation(static_cast<ZerocoinDenomination>(2)), 0);
}

TEST_F(ZerocoinCoinsTest, MintKeyAndMetadata)
{
    CZerocoinMint mint;
    CKey key;
    EXPECT_FALSE(mint.GetKeyPair(key));
    const zerocoin::PrivateCoin& coin = TestCoins().v2[0];
    mint.SetPrivKey(coin.GetPrivKey());
    EXPECT_FALSE(mint.GetKeyPair(key)) << "a version-1 mint has no key pair, whatever it holds";
    mint.SetVersion(2);
    ASSERT_TRUE(mint.GetKeyPair(key));
    EXPECT_TRUE(key.IsCompressed());
    mint.SetSerialNumber(coin.GetSerialNumber());
    // The text form must not show the serial number.
    EXPECT_EQ(mint.ToString().find(mint.GetSerialNumber().GetHex()), std::string::npos);

    CMintMeta a;
    CMintMeta b;
    a.hashPubcoin = b.hashPubcoin = uint256(7);
    a.nHeight = 1;
    b.nHeight = 2;
    // Equality and order go by the same identity, here the public coin hash, and ignore the
    // height. An ordered set would therefore take both records as one entry.
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a < b || b < a);
}

// --- supply of one block ------------------------------------------------------------

namespace
{

CTxOut MintOutput(ZerocoinDenomination denomination, int nSalt)
{
    // A value of the length real coins have: the reader takes the bytes from offset 6.
    CBigNum bnValue(1);
    bnValue <<= 1000;
    // The salt makes the mints of one block differ in value while their length stays the same.
    return CTxOut(ZerocoinDenominationToAmount(denomination), ZerocoinMintScript(bnValue + CBigNum(nSalt)));
}

CTxIn SpendInput(ZerocoinDenomination denomination)
{
    CTxIn txin;
    txin.scriptSig << OP_ZEROCOINSPEND;
    // The denomination of a spend travels in the sequence number; the script holds just the opcode
    // that marks the input as a spend.
    txin.nSequence = static_cast<uint32_t>(ZerocoinDenominationToInt(denomination));
    return txin;
}

/** A block of one transaction with nMints mints and nSpends spends of the denomination. */
CBlock SupplyBlock(ZerocoinDenomination denomination, int nMints, int nSpends)
{
    CMutableTransaction tx;
    for (int i = 0; i < nSpends; ++i)
        tx.vin.push_back(SpendInput(denomination));
    // Without spends an ordinary input stands in, and below, without mints, an ordinary output, so
    // the transaction has both sides and neither adds to the counts.
    if (tx.vin.empty())
        tx.vin.push_back(CTxIn(uint256(1), 0));
    for (int i = 0; i < nMints; ++i)
        tx.vout.push_back(MintOutput(denomination, i));
    if (tx.vout.empty())
        tx.vout.push_back(CTxOut(COIN, CScript() << OP_TRUE));
    CBlock block;
    block.vtx.push_back(CTransaction(tx));
    return block;
}

// Starts all denominations at zero, so a test sets just the ones it needs. The caller links pprev
// itself, and the parent must outlive the entry.
CBlockIndex MakeEntry(int nHeight, int nVersion)
{
    CBlockIndex entry;
    entry.nHeight = nHeight;
    entry.nVersion = nVersion;
    for (ZerocoinDenomination denomination : zerocoinDenomList)
        entry.mapZerocoinSupply[denomination] = 0;
    return entry;
}

} // namespace

class ZerocoinSupplyTest : public BasicTestingSetup
{
protected:
    CBaseChainParams::Network Network() const override { return CBaseChainParams::REGTEST; }
};

TEST_F(ZerocoinSupplyTest, SpendsBelowZeroRefuseTheBlock)
{
    LOCK(cs_main);
    CBlockIndex parent = MakeEntry(400, 4);
    parent.mapZerocoinSupply[ZQ_FIVE] = 3;
    CBlockIndex entry = MakeEntry(401, 4);
    entry.pprev = &parent;
    // The parent's 3 plus 1 mint less 5 spends is -1, which is refused. With 4 spends the result
    // is exactly 0 and passes, which it could not without counting the block's own mint.
    EXPECT_FALSE(UpdateZZELQSupply(SupplyBlock(ZQ_FIVE, 1, 5), &entry, true));
    EXPECT_TRUE(UpdateZZELQSupply(SupplyBlock(ZQ_FIVE, 1, 4), &entry, true));
    EXPECT_EQ(entry.mapZerocoinSupply[ZQ_FIVE], 0);
    EXPECT_EQ(entry.vMintDenominationsInBlock, std::vector<ZerocoinDenomination>{ZQ_FIVE});
}

TEST_F(ZerocoinSupplyTest, EntryAbovePreVersion4ParentStartsAtZero)
{
    LOCK(cs_main);
    CBlockIndex parent = MakeEntry(299, 3);
    parent.mapZerocoinSupply[ZQ_TEN] = 9;
    CBlockIndex entry = MakeEntry(300, 4);
    entry.pprev = &parent;
    // Connected twice (a reconnect after a disconnect): the mints count once.
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(UpdateZZELQSupply(SupplyBlock(ZQ_TEN, 2, 0), &entry, true));
        // 2, not 11: the 9 of the version 3 parent is not carried over. The second pass must not
        // give 4 either, so the supply is set afresh and not added to the entry's old value.
        EXPECT_EQ(entry.mapZerocoinSupply[ZQ_TEN], 2);
    }

    CBlockIndex genesis = MakeEntry(0, 1);
    genesis.mapZerocoinSupply[ZQ_TEN] = 4;
    genesis.vMintDenominationsInBlock = {ZQ_TEN};
    ASSERT_TRUE(UpdateZZELQSupply(SupplyBlock(ZQ_TEN, 1, 0), &genesis, false));
    // For this version 1 entry without a parent the supply stays as it was, although the block
    // holds a mint, while the old list of minted denominations is emptied.
    EXPECT_EQ(genesis.mapZerocoinSupply[ZQ_TEN], 4);
    EXPECT_TRUE(genesis.vMintDenominationsInBlock.empty());
}

TEST_F(ZerocoinSupplyTest, MainAddsWrappedSerialsOnceAtHeightOne)
{
    SelectParams(CBaseChainParams::MAIN);
    LOCK(cs_main);
    CBlockIndex genesis = MakeEntry(0, 4);
    CBlockIndex entry = MakeEntry(1, 4);
    entry.pprev = &genesis;
    // The block has neither mints nor spends, so the whole supply found afterwards comes from the
    // wrapped serials.
    ASSERT_TRUE(UpdateZZELQSupply(SupplyBlock(ZQ_ONE, 0, 0), &entry, true));
    const int64_t expected[] = {7, 6, 36, 22, 244, 22, 42, 98};
    for (size_t i = 0; i < zerocoinDenomList.size(); ++i)
        EXPECT_EQ(entry.mapZerocoinSupply[zerocoinDenomList[i]], expected[i]);
    EXPECT_EQ(entry.GetZerocoinSupply(), GetWrapSerialInflationTotal());

    // A parent that already holds the total: nothing more is added.
    CBlockIndex again = MakeEntry(1, 4);
    // The height stays 1 on purpose: what differs from the first call is the parent's supply, so
    // that is what keeps the amount from being added twice.
    again.pprev = &entry;
    ASSERT_TRUE(UpdateZZELQSupply(SupplyBlock(ZQ_ONE, 0, 0), &again, true));
    EXPECT_EQ(again.GetZerocoinSupply(), GetWrapSerialInflationTotal());
}
