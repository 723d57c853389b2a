// The zerocoin and accumulator queries and getspentzerocoinamount on a regression-test
// node's chain state, with the zerocoin chain state's seams in their default state (the
// commands fail closed) and answering as a test sets them.

#include "rpc/server.h"

#include "blockrecords.h"
#include "chain.h"
#include "chainparams.h"
#include "primitives/transaction.h"
#include "rpc/activechainwalk.h"
#include "rpc/blockchainjson.h"
#include "script/script.h"
#include "shutdown.h"
#include "zerocoin/bignum.h"
#include "zerocoin/denominations.h"
#include "zerocoindb.h"
#include "zzelq/zerocoinchain.h"
#include "zzelq/zerocoinchainstate.h"
#include "zzelq/zerocoinlookups.h"
#include "zzelq/zerocoinqueries.h"

#include "test/util/regtestchainsetup.h"
#include "test/util/chainsetup.h"
#include "test/onetxmempool.h"
#include "test/regtestchainfile.h"
#include "test/rpccalls.h"
#include "test/zerocoinchaincoins.h"

#include <univalue.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

/** A chain source whose answers the test sets. */
class FakeChainSource : public CZerocoinChainSource
{
public:
    CParsedCoinSpend spend;
    // Height given as the block where a checksum was added; at 0 getchecksumblock answers that no
    // block was found.
    int nChecksumHeight = 0;

    bool TxInToZerocoinSpend(const CTxIn&, int, CParsedCoinSpend& spendOut) const override
    {
        spendOut = spend;
        return true;
    }
    int GetChecksumHeight(uint32_t, ZerocoinDenomination, const CBlockIndex*) const override { return nChecksumHeight; }
    /** The denomination's value, whatever the checkpoint. */
    bool ParseChecksum(const uint256&, ZerocoinDenomination denomination, uint32_t& nChecksum) const override
    {
        // The checksum equals the denomination, so AccumulatorValues can store each value under a
        // key it knows in advance: 5 for the 5 denomination.
        nChecksum = static_cast<uint32_t>(denomination);
        return true;
    }
};

// Adds a settable chain source to the regression-test node. Both seams are global pointers to
// objects a test owns, so TearDown clears them before the base takes the chain down, and the next
// test starts from the default answers.
class ZerocoinQueryTest : public ActivationTest
{
protected:
    FakeChainSource source;

    void TearDown() override
    {
        SetZerocoinChainSource(nullptr);
        SetMempoolTxSource(nullptr);
        ActivationTest::TearDown();
    }

    static std::string BlockHashAt(int nHeight)
    {
        LOCK(cs_main);
        return chainActive[nHeight]->GetBlockHash().GetHex();
    }
};

TEST_F(ZerocoinQueryTest, FindSerial)
{
    // Zero is refused under either spelling, along with text that is not hex.
    for (const char* pszSerial : {"0", "zz", "00"})
        EXPECT_EQ(CallErrorOf("findserial", {pszSerial}), "-5 Invalid serial") << pszSerial;
    EXPECT_EQ(CallRPC("findserial", {"1234abcd"}).write(),
              "{\"success\":false,\"txid\":\"" + std::string(64, '0') + "\"}");

    CBigNum bnSerial;
    bnSerial.SetHex("1234abcd");
    ASSERT_TRUE(zerocoinDB->WriteCoinSpendBatch({{bnSerial, uint256(0x77)}}));
    // The text is read as a number, so upper case finds the serial stored from lower case.
    EXPECT_EQ(CallRPC("findserial", {"1234ABCD"}).write(),
              "{\"success\":true,\"txid\":\"" + uint256(0x77).GetHex() + "\"}");
}

TEST_F(ZerocoinQueryTest, AccumulatorValues)
{
    Extend(2);
    for (int nHeight : {-1, 3})
        EXPECT_EQ(CallErrorOf("getaccumulatorvalues", {nHeight}), "-8 invalid block height");
    // No zerocoin chain state: no checksum can be cut out of the checkpoint.
    EXPECT_EQ(CallErrorOf("getaccumulatorvalues", {2}), "-20 failed to find value in database");

    SetZerocoinChainSource(&source);
    // Seven of the eight values are stored and 5000 is left out, since one missing value has to
    // fail the whole call instead of yielding a partial list.
    for (ZerocoinDenomination denomination : zerocoinDenomList) {
        if (denomination != ZQ_FIVE_THOUSAND) {
            ASSERT_TRUE(zerocoinDB->WriteAccumulatorValue(denomination, CBigNum(denomination + 0xa00)));
        }
    }
    EXPECT_EQ(CallErrorOf("getaccumulatorvalues", {2}), "-20 failed to find value in database");
    ASSERT_TRUE(zerocoinDB->WriteAccumulatorValue(ZQ_FIVE_THOUSAND, CBigNum(0xff)));
    // The stored values are the denomination plus a00 in hex: 500 is 1f4 and gives bf4, 1000 is
    // 3e8 and gives de8. The last one was written separately as ff.
    EXPECT_EQ(CallRPC("getaccumulatorvalues", {2}).write(),
              "[{\"1\":\"a01\"},{\"5\":\"a05\"},{\"10\":\"a0a\"},{\"50\":\"a32\"},{\"100\":\"a64\"},"
              "{\"500\":\"bf4\"},{\"1000\":\"de8\"},{\"5000\":\"ff\"}]");
}

TEST_F(ZerocoinQueryTest, AccumulatorWitnessFailsClosed)
{
    // The denomination is checked before the chain state: 7 gets its own error although the state
    // is absent in both calls.
    EXPECT_EQ(CallErrorOf("getaccumulatorwitness", {"abcdef", 7}), "-1 Denomination does not exist");
    EXPECT_EQ(CallErrorOf("getaccumulatorwitness", {"abcdef", 5}), "-20 zerocoin chain state is not available");
}

TEST_F(ZerocoinQueryTest, SerialsOverBlocksWithoutSpends)
{
    Extend(3);
    EXPECT_EQ(CallRPC("getserials", {1, 3}).write(), "[]");
    EXPECT_EQ(CallRPC("getserials", {1, 3, true}).write(), "[]");
    // Start 2 with range 3 ends at 2 + 3 - 1 = 4, one past the tip at 3.
    EXPECT_EQ(CallErrorOf("getserials", {2, 3}), "-8 Invalid ending block (4). Out of range.");
    EXPECT_EQ(CallErrorOf("getserials", {1, 0}), "-8 Invalid block range. Must be strictly positive.");
}

/** The chain tool's zerocoin chain (coins 0 to 5 spent: privately at 320-349, publicly
 *  from 350) imported with the zerocoin chain state installed. */
class ZerocoinChainQueryTest : public ZerocoinQueryTest
{
protected:
    // Builds the chain on the first call and keeps it for later tests, as the static local is
    // initialised once. SetUp selects the regression-test parameters before that call, so the
    // blocks are built under them.
    static const std::vector<CBlock>& Chain()
    {
        static const std::vector<CBlock> vBlocks = BuildRegtestChain(360, 0, 0, true);
        return vBlocks;
    }
    void SetUp() override
    {
        SelectParams(CBaseChainParams::REGTEST);
        Chain();
        zzelq::InstallZerocoinChainState();
        ZerocoinQueryTest::SetUp();
        for (const CBlock& block : Chain())
            ASSERT_TRUE(Process(block)) << stateLast.GetRejectReason();
    }
    void TearDown() override
    {
        ZerocoinQueryTest::TearDown();
        zzelq::RemoveZerocoinChainState();
    }
};

TEST_F(ZerocoinChainQueryTest, SerialsOfSpends)
{
    std::map<std::string, const zerocoin::PrivateCoin*> mapSpent;
    for (size_t i = 0; i < 6; ++i)
        mapSpent[ChainCoins()[i].GetSerialNumber().GetHex()] = &ChainCoins()[i];
    // Start 300 with range 61 covers heights 300 to 360, which takes in both the private and the
    // public spends.
    const UniValue serials = CallRPC("getserials", {300, 61});
    // A listed serial that is not among the six gets a null pointer and so shows as a difference;
    // a missing one shows as an absent key. Repeats collapse in the map, hence the size check on
    // the verbose list below.
    std::map<std::string, const zerocoin::PrivateCoin*> mapListed;
    for (size_t i = 0; i < serials.size(); ++i)
        mapListed[serials[i].get_str()] = mapSpent.count(serials[i].get_str()) ? mapSpent[serials[i].get_str()] : nullptr;
    EXPECT_EQ(mapListed, mapSpent);

    const UniValue verbose = CallRPC("getserials", {300, 61, true});
    ASSERT_EQ(verbose.size(), mapSpent.size());
    int nPublic = 0;
    for (size_t i = 0; i < verbose.size(); ++i) {
        const std::string strSerial = verbose[i]["serial"].get_str();
        ASSERT_EQ(mapSpent.count(strSerial), 1u) << strSerial;
        const zerocoin::PrivateCoin& coin = *mapSpent[strSerial];
        EXPECT_EQ(verbose[i]["denom"].get_int(), ZerocoinDenominationToInt(coin.GetPublicCoin().GetDenomination()));
        int nHeight = 0;
        {
            // IsSerialInBlockchain looks the spend up by its serial, which gives a height to hold
            // against blocknum that did not come from getserials.
            LOCK(cs_main);
            EXPECT_TRUE(zzelq::IsSerialInBlockchain(coin.GetSerialNumber(), nHeight));
        }
        EXPECT_EQ(verbose[i]["blocknum"].get_int(), nHeight) << strSerial;
        nPublic += nHeight >= 350;
    }
    EXPECT_EQ(nPublic, 3);
}

TEST_F(ZerocoinQueryTest, ChecksumBlock)
{
    Extend(3);
    EXPECT_EQ(CallErrorOf("getchecksumblock", {"a1b2c3d4", 5}), "-32603 zerocoin chain state is not available");
    SetZerocoinChainSource(&source);
    // nChecksumHeight is still 0, which the command takes as not found; set to 2 below, it yields
    // the hash of block 2, or with the verbose flag the block's JSON.
    EXPECT_EQ(CallErrorOf("getchecksumblock", {"a1b2c3d4", 5, true}), "-5 Block not found");
    source.nChecksumHeight = 2;
    EXPECT_EQ(CallRPC("getchecksumblock", {"a1b2c3d4", 5}).get_str(), BlockHashAt(2));
    const UniValue verbose = CallRPC("getchecksumblock", {"a1b2c3d4", 5, true});
    {
        LOCK(cs_main);
        const CBlockIndex* pindex = chainActive[2];
        EXPECT_EQ(verbose.write(), BlockToJSON(ReadBlock(pindex), pindex, false).write());
    }
}

TEST_F(ZerocoinQueryTest, SpentZerocoinAmount)
{
    Extend(3);
    CTransaction coinbase;
    {
        LOCK(cs_main);
        coinbase = ReadBlock(chainActive[2]).vtx[0];
    }
    const std::string strCoinbase = coinbase.GetHash().GetHex();
    // A transaction that is found but whose input is no zerocoin spend gives -1 instead of an
    // error.
    EXPECT_EQ(CallRPC("getspentzerocoinamount", {strCoinbase, 0}).write(), "-1");
    EXPECT_EQ(CallErrorOf("getspentzerocoinamount", {strCoinbase, 1}), "-8 Invalid parameter for transaction input");
    EXPECT_EQ(CallErrorOf("getspentzerocoinamount", {strCoinbase, -1}), "-8 Invalid parameter for transaction input");
    EXPECT_EQ(CallErrorOf("getspentzerocoinamount", {uint256(0xbad).GetHex(), 0}),
              "-5 No information available about transaction");
    EXPECT_EQ(CallErrorOf("getspentzerocoinamount", {"xyz", 0}).substr(0, 3), "-8 ");

    // A zerocoin spend: zero previous hash and the spend opcode first.
    CMutableTransaction mtx;
    mtx.vin.push_back(CTxIn(COutPoint(uint256(), 0), CScript() << OP_ZEROCOINSPEND << std::vector<unsigned char>(8, 1)));
    mtx.vout.push_back(CTxOut(5 * COIN, CScript() << OP_TRUE));
    OneTxMempool pool;
    pool.tx = CTransaction(mtx);
    SetMempoolTxSource(&pool);
    const std::string strSpend = pool.tx.GetHash().GetHex();
    // No source is installed yet, so the input is recognised as a spend but cannot be parsed.
    EXPECT_EQ(CallErrorOf("getspentzerocoinamount", {strSpend, 0}), "-32603 zerocoin spend parse failed");
    SetZerocoinChainSource(&source);
    // The parsed spend carries denomination 5, which is printed as a JSON string with two
    // decimals.
    source.spend.denomination = ZQ_FIVE;
    EXPECT_EQ(CallRPC("getspentzerocoinamount", {strSpend, 0}).write(), "\"5.00\"");
}

// Marks mint denominations directly on the index entries of an eight-block chain, heights 0 to 7,
// so no mint transactions are needed. The zerocoin start height lives in the global chain
// parameters; its old value is kept and put back in TearDown.
class MintCountTest : public BlockTreeTest
{
protected:
    int nZerocoinStartHeightBefore = 0;

    void SetUp() override
    {
        BlockTreeTest::SetUp();
        nZerocoinStartHeightBefore = Params().ZerocoinStartHeight();
        // Start height 3 leaves the mint at height 2 below it. For start 0 and range 4, counting
        // that mint by mistake would give 3 instead of 2.
        ModifiableParams()->SetZerocoinStartHeight(3);
        LOCK(cs_main);
        CBlockIndex* ptip = AddBlocks(nullptr, 8);
        Activate(ptip);
        const std::map<int, std::vector<ZerocoinDenomination>> mapMints = {
            {2, {ZQ_FIVE}}, {3, {ZQ_FIVE, ZQ_TEN, ZQ_FIVE}}, {5, {ZQ_ONE}}, {7, {ZQ_FIVE}}};
        for (const auto& entry : mapMints)
            chainActive[entry.first]->vMintDenominationsInBlock = entry.second;
    }

    void TearDown() override
    {
        ModifiableParams()->SetZerocoinStartHeight(nZerocoinStartHeightBefore);
        BlockTreeTest::TearDown();
    }
};

TEST_F(MintCountTest, CountsTheRangeInclusive)
{
    // The ending block is start + range - 1, so range 1 covers just height 3, whose two 5s count
    // and whose 10 does not.
    EXPECT_EQ(CallRPC("getmintsinblocks", {3, 1, 5}).write(),
              "{\"Starting block\":3,\"Ending block\":3,\"Number of 5-denom mints\":2}");
    // Heights 3 to 7 hold two 5s at 3 and one at 7; the 1 at height 5 is passed over.
    EXPECT_EQ(CallRPC("getmintsinblocks", {3, 5, 5}).write(),
              "{\"Starting block\":3,\"Ending block\":7,\"Number of 5-denom mints\":3}");
    // A start below the zerocoin start height whose range reaches it starts there.
    EXPECT_EQ(CallRPC("getmintsinblocks", {0, 4, 5}).write(),
              "{\"Starting block\":3,\"Ending block\":3,\"Number of 5-denom mints\":2}");
    // The range ends at 1, below the start height 3, so the start is not moved up and nothing is
    // counted.
    EXPECT_EQ(CallRPC("getmintsinblocks", {0, 2, 5}).write(),
              "{\"Starting block\":0,\"Ending block\":1,\"Number of 5-denom mints\":0}");
    EXPECT_EQ(CallErrorOf("getmintsinblocks", {3, 1, 3}),
              "-8 Invalid denomination. Must be in {1, 5, 10, 50, 100, 500, 1000, 5000}");
    EXPECT_EQ(CallErrorOf("getmintsinblocks", {3, 7, 5}), "-8 Invalid ending block (9). Out of range.");
    // A shutdown ends the walk before the next block.
    StartShutdown();
    EXPECT_EQ(CallErrorOf("getmintsinblocks", {3, 5, 5}), "-9 Shutting down");
    // The flag is global and would end the walks of later tests.
    fStopRequested = false;
}

// Walks heights 1 to 6 while the callback itself switches the active chain at height 3. The new
// branch has six blocks, heights 3 to 8, against a tip of 7. The walk has to notice that the entry
// just visited has left the active chain and stop with an error, rather than go on with heights of
// another branch.
TEST_F(MintCountTest, WalkEndsWhereAReorganisationTookTheNextEntry)
{
    std::vector<int> vVisited;
    const std::string strError = ErrorOf([&]() {
        WalkActiveRange(1, 6, [&](const CBlockIndex* pindex) {
            LOCK(cs_main);
            vVisited.push_back(pindex->nHeight);
            // A branch from height 2 becomes the active chain: the entry just visited leaves it.
            if (pindex->nHeight == 3)
                Activate(AddBlocks(chainActive[2], 6));
            return pindex->nHeight;
        });
    });
    EXPECT_EQ(strError, "-8 invalid block height");
    EXPECT_EQ(vVisited, (std::vector<int>{1, 2, 3}));
}

} // namespace
