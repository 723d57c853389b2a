/*
 * Checks the JSON built for blocks, headers, difficulty and the memory pool, down to key order and
 * the text of amounts. The block tests pair an entry of a small index tree with a block made in
 * memory, so that version, signature and transactions can be varied without touching the tree. The
 * mempool tests reuse that tree for its tip height, which current priority depends on, and put
 * entries straight into the global pool, which is emptied after each test. The tests hold cs_main
 * from their first line on.
 */
#include "rpc/blockchainjson.h"

#include "chainstate.h"
#include "primitives/block.h"
#include "primitives/transaction.h"
#include "script/script.h"
#include "serialize.h"
#include "streams.h"
#include "sync.h"
#include "txmempool.h"
#include "version.h"
#include "zerocoin/denominations.h"

#include "test/util/chainsetup.h"

#include <univalue.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

typedef std::vector<std::string> Keys;

// The tag becomes the hash of the spent outpoints, so different tags give different transaction
// ids. Inputs differ by output index alone: PlainTx(52, 2) spends outputs 0 and 1 of the same
// made-up transaction.
CTransaction PlainTx(uint32_t nTag, size_t nInputs = 1)
{
    CMutableTransaction mtx;
    for (size_t i = 0; i < nInputs; i++)
        mtx.vin.emplace_back(COutPoint(uint256(nTag), static_cast<uint32_t>(i)), CScript() << OP_TRUE, 0xffffffff);
    mtx.vout.emplace_back(50 * COIN, CScript() << OP_TRUE);
    return CTransaction(mtx);
}

// A non-null first input, an empty first output and a paying second one: as second transaction
// this makes a block count as proof of stake, which the size test asserts before it relies on it.
CTransaction CoinStakeTx()
{
    CMutableTransaction mtx;
    mtx.vin.emplace_back(COutPoint(uint256(99), 0), CScript(), 0xffffffff);
    mtx.vout.emplace_back(0, CScript());
    mtx.vout.emplace_back(10 * COIN, CScript() << OP_TRUE);
    return CTransaction(mtx);
}

// Measures a block by actually streaming it, which gives a second opinion on the "size" member,
// independent of the sums written out in the test.
size_t SerializedLength(const CBlock& block)
{
    CDataStream ss(SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
    ss << block;
    return ss.size();
}

class BlockJSONTest : public BlockTreeTest
{
protected:
    // Heights 0 to 4 active, and a fork entry at height 3 on height 2.
    CBlockIndex* pgenesis = nullptr;
    CBlockIndex* pmid = nullptr;
    CBlockIndex* ptip = nullptr;
    // Sibling of chainActive[3]. It is never activated, so it reports -1 confirmations and has no
    // next block.
    CBlockIndex* pfork = nullptr;

    void SetUp() override
    {
        BlockTreeTest::SetUp();
        LOCK(cs_main);
        // A null parent starts a new tree, so the five entries take heights 0 to 4 and the first
        // of them is the genesis entry.
        ptip = AddBlocks(nullptr, 5);
        Activate(ptip);
        pgenesis = chainActive.Genesis();
        pmid = chainActive[2];
        pfork = AddHeader(pmid);
    }

    // Copies only time and bits from the entry. Previous hash and nonce keep their defaults, so
    // the block's own hash need not be that of pindex. The version matters to the size test: 4 has
    // an accumulator checkpoint in the header, 3 has none.
    CBlock BlockOf(const CBlockIndex* pindex, int32_t nVersion)
    {
        CBlock block;
        block.nVersion = nVersion;
        block.nTime = pindex->nTime;
        block.nBits = pindex->nBits;
        block.vtx.push_back(PlainTx(1));
        block.hashMerkleRoot = block.BuildMerkleTree();
        return block;
    }
};

TEST_F(BlockJSONTest, KeysAndLinks)
{
    LOCK(cs_main);
    const Keys headKeys = {"hash", "confirmations", "size", "height", "version", "merkleroot", "acc_checkpoint",
                           "tx", "time", "mediantime", "nonce", "bits", "difficulty", "chainwork"};
    const Keys tailKeys = {"modifier", "moneysupply", "zZELQsupply"};
    // Confirmations on the active chain are tip height - height + 1: genesis 4 - 0 + 1 = 5, middle
    // 4 - 2 + 1 = 3, tip 1. An entry off the chain gets -1, and keeps its link to the previous
    // block.
    const struct {
        const char* pszCase;
        const CBlockIndex* pindex;
        int nConfirmations;
        Keys links;
    } cases[] = {
        {"genesis", pgenesis, 5, {"nextblockhash"}},
        {"middle", pmid, 3, {"previousblockhash", "nextblockhash"}},
        {"tip", ptip, 1, {"previousblockhash"}},
        {"off the active chain", pfork, -1, {"previousblockhash"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszCase);
        Keys expected = headKeys;
        expected.insert(expected.end(), c.links.begin(), c.links.end());
        // In the block form the links stand between "chainwork" and the tail; in the header form
        // below they come last.
        expected.insert(expected.end(), tailKeys.begin(), tailKeys.end());
        const UniValue obj = BlockToJSON(BlockOf(c.pindex, 4), c.pindex);
        // Both sides are ordered lists, so a member that is moved fails here just as a missing one
        // does.
        EXPECT_EQ(obj.getKeys(), expected);
        EXPECT_EQ(obj["confirmations"].get_int(), c.nConfirmations);

        // The header form has "acc_checkpoint" after "chainwork" and nothing of the block's body.
        Keys headerKeys = {"hash",       "confirmations", "height", "version",    "merkleroot", "time",
                           "mediantime", "nonce",         "bits",   "difficulty", "chainwork",  "acc_checkpoint"};
        headerKeys.insert(headerKeys.end(), c.links.begin(), c.links.end());
        const UniValue header = BlockHeaderToJSON(c.pindex);
        EXPECT_EQ(header.getKeys(), headerKeys);
        EXPECT_EQ(header["confirmations"].get_int(), c.nConfirmations);
        EXPECT_EQ(header["hash"].get_str(), c.pindex->GetBlockHash().GetHex());
    }
    const UniValue mid = BlockToJSON(BlockOf(pmid, 4), pmid);
    EXPECT_EQ(mid["previousblockhash"].get_str(), chainActive[1]->GetBlockHash().GetHex());
    EXPECT_EQ(mid["nextblockhash"].get_str(), chainActive[3]->GetBlockHash().GetHex());
    // Near the genesis block fewer than eleven times are taken; of two, the later.
    EXPECT_EQ(BlockHeaderToJSON(chainActive[1])["mediantime"].get_int64(), chainActive[1]->GetBlockTime());
}

// The sizes are sums of serialized parts. A version 3 header takes 4 + 32 + 32 + 4 + 4 + 4 = 80
// bytes, and the 32-byte checkpoint of version 4 makes it 112. The 1 that follows is the
// transaction count, which fits one byte below 253.
TEST_F(BlockJSONTest, SizeCountsTheHeaderOfTheVersionAndTheSignatureOfStakedBlocksOnly)
{
    LOCK(cs_main);
    const CTransaction tx = PlainTx(1);
    const size_t nTxSize = ::GetSerializeSize(tx, SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);

    CBlock v3 = BlockOf(ptip, 3);
    v3.vchBlockSig = {1, 2, 3, 4}; // not serialized for a proof-of-work block
    const UniValue obj3 = BlockToJSON(v3, ptip);
    EXPECT_EQ(obj3["size"].get_int64(), static_cast<int64_t>(80 + 1 + nTxSize));
    EXPECT_EQ(obj3["acc_checkpoint"].get_str(), std::string(64, '0'));

    CBlock v4 = BlockOf(ptip, 4);
    v4.nAccumulatorCheckpoint = uint256(0x77);
    const UniValue obj4 = BlockToJSON(v4, ptip);
    EXPECT_EQ(obj4["size"].get_int64(), static_cast<int64_t>(112 + 1 + nTxSize));
    EXPECT_EQ(obj4["acc_checkpoint"].get_str(), uint256(0x77).GetHex());

    CBlock staked = BlockOf(ptip, 4);
    staked.vtx.push_back(CoinStakeTx());
    staked.vchBlockSig.assign(71, 0x30);
    // Without this the last sum could fail for the wrong reason: the signature is serialized only
    // when the block counts as staked.
    ASSERT_TRUE(staked.IsProofOfStake());
    for (const CBlock* pblock : {&v3, &v4, &staked}) {
        EXPECT_EQ(BlockToJSON(*pblock, ptip)["size"].get_int64(), static_cast<int64_t>(SerializedLength(*pblock)));
    }
    // Header, count, both transactions, then the signature: one length byte, since 71 is below
    // 253, and its 71 bytes.
    EXPECT_EQ(BlockToJSON(staked, ptip)["size"].get_int64(),
              static_cast<int64_t>(112 + 1 + nTxSize + ::GetSerializeSize(staked.vtx[1], SER_TYPE_NETWORK,
                                                                           NETWORK_PROTOCOL_VERSION) +
                                   1 + 71));
}

TEST_F(BlockJSONTest, TransactionsAsIdsOrInFull)
{
    LOCK(cs_main);
    CBlock block = BlockOf(ptip, 4);
    block.vtx.push_back(PlainTx(2));
    const UniValue ids = BlockToJSON(block, ptip, false)["tx"];
    // Stops the test here, because the next check reads element 1.
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(ids[1].get_str(), block.vtx[1].GetHash().GetHex());
    const UniValue full = BlockToJSON(block, ptip, true)["tx"];
    ASSERT_EQ(full.size(), 2u);
    // Only the transaction's own fields: no block fields.
    EXPECT_EQ(full[1].getKeys(), (Keys{"txid", "version", "size", "locktime", "vin", "vout", "hex"}));
    EXPECT_EQ(full[1]["txid"].get_str(), block.vtx[1].GetHash().GetHex());
}

TEST_F(BlockJSONTest, FieldTexts)
{
    LOCK(cs_main);
    ptip->nStakeModifier = 0xabc;
    // The 6 smallest units must survive in the eighth decimal, which shows that the amount is
    // printed exactly: 12345.00000006.
    ptip->nMoneySupply = 12345 * COIN + 6;
    ptip->mapZerocoinSupply[ZQ_FIVE] = 2;
    ptip->mapZerocoinSupply[ZQ_ONE_THOUSAND] = 1;
    CBlock block = BlockOf(ptip, 4);
    block.nBits = 0x1e0ffff0;
    // Above the largest signed 32-bit value: printed through a signed int it would come out as -2.
    block.nNonce = 0xfffffffe;
    const UniValue obj = BlockToJSON(block, ptip);
    EXPECT_EQ(obj["bits"].get_str(), "1e0ffff0");
    EXPECT_EQ(obj["nonce"].write(), "4294967294");
    // Sixteen hex digits, padded with zeros on the left.
    EXPECT_EQ(obj["modifier"].get_str(), "0000000000000abc");
    EXPECT_EQ(obj["moneysupply"].write(), "12345.00000006");
    EXPECT_EQ(obj["chainwork"].get_str(), ptip->nChainWork.GetHex());
    // Each member is count times denomination: two fives give 10, one thousand gives 1000,
    // together 1010. Denominations with no coins are still listed, with zero.
    EXPECT_EQ(obj["zZELQsupply"].write(),
              "{\"1\":0.00000000,\"5\":10.00000000,\"10\":0.00000000,\"50\":0.00000000,\"100\":0.00000000,"
              "\"500\":0.00000000,\"1000\":1000.00000000,\"5000\":0.00000000,\"total\":1010.00000000}");
}

// Difficulty is 0xffff divided by the low three bytes, times 256 for each step the top byte lies
// below 29 and divided by 256 for each step above. For 0x1e0ffff0 the low bytes are 16 times
// 0xffff, so the result is 1/16/256 = 0.000244140625.
TEST_F(BlockJSONTest, Difficulty)
{
    LOCK(cs_main);
    const struct {
        uint32_t nBits;
        double dDifficulty;
    } cases[] = {
        {0x1e0ffff0, 0.000244140625}, // shift 30: one division by 256
        {0x1d00ffff, 1.0},
        {0x1c00ffff, 256.0},
    };
    for (const auto& c : cases) {
        ptip->nBits = c.nBits;
        EXPECT_DOUBLE_EQ(GetBlockDifficulty(ptip), c.dDifficulty) << std::hex << c.nBits;
        EXPECT_DOUBLE_EQ(GetBlockDifficulty(), c.dDifficulty) << "the tip's, without an entry";
    }
    // With no tip there is nothing to read bits from, and the call without an entry falls back to
    // 1.0.
    chainActive.SetTip(nullptr);
    EXPECT_EQ(GetBlockDifficulty(), 1.0);
}

class MempoolJSONTest : public BlockJSONTest
{
protected:
    void TearDown() override
    {
        // The pool is global and outlives the fixture, so entries left in it would show up in the
        // next test.
        mempool.Clear();
        BlockJSONTest::TearDown();
    }

    // Skips the acceptance checks, so inputs may name coins that exist nowhere. The time is
    // derived from the height: height 3 gives 1600000003.
    void Add(const CTransaction& tx, CAmount nFee, unsigned int nHeight)
    {
        mempool.AddUnchecked(tx.GetHash(), CTxMemPoolEntry(tx, nFee, 1600000000 + nHeight, 1.0, nHeight));
    }
};

// The plain form is an array of ids and the verbose form an object keyed by id, and each keeps its
// type when empty.
TEST_F(MempoolJSONTest, EmptyPool)
{
    LOCK(cs_main);
    EXPECT_EQ(MempoolInfoToJSON().write(), "{\"size\":0,\"bytes\":0}");
    EXPECT_EQ(MempoolToJSON(false).write(), "[]");
    EXPECT_EQ(MempoolToJSON(true).write(), "{}");
}

TEST_F(MempoolJSONTest, EntriesAndTheirParents)
{
    LOCK(cs_main);
    // A parent with two outputs in the pool; a child spending both and a confirmed coin.
    CMutableTransaction mparent;
    mparent.vin.emplace_back(COutPoint(uint256(50), 0), CScript() << OP_TRUE, 0xffffffff);
    mparent.vout.emplace_back(COIN, CScript() << OP_TRUE);
    mparent.vout.emplace_back(COIN, CScript() << OP_TRUE);
    const CTransaction parent(mparent);
    CMutableTransaction mchild;
    // The two inputs from the parent are kept apart by the outside coin, so removing only
    // neighbouring duplicates would still list the parent twice.
    mchild.vin.emplace_back(COutPoint(parent.GetHash(), 1), CScript(), 0xffffffff);
    mchild.vin.emplace_back(COutPoint(uint256(51), 0), CScript(), 0xffffffff);
    mchild.vin.emplace_back(COutPoint(parent.GetHash(), 0), CScript(), 0xffffffff);
    mchild.vout.emplace_back(COIN, CScript() << OP_TRUE);
    const CTransaction child(mchild);
    const CTransaction loner = PlainTx(52, 2);
    Add(parent, 1000, 2);
    Add(child, 2000, 3);
    Add(loner, 0, 4);

    const UniValue info = MempoolInfoToJSON();
    EXPECT_EQ(info["size"].get_int(), 3);
    EXPECT_EQ(info["bytes"].get_int64(), static_cast<int64_t>(mempool.GetTotalTxSize()));

    std::vector<std::string> vExpected = {parent.GetHash().GetHex(), child.GetHash().GetHex(), loner.GetHash().GetHex()};
    std::vector<uint256> vHashes = {parent.GetHash(), child.GetHash(), loner.GetHash()};
    std::sort(vHashes.begin(), vHashes.end());
    const UniValue ids = MempoolToJSON(false);
    ASSERT_EQ(ids.size(), 3u);
    for (size_t i = 0; i < 3; i++)
        EXPECT_EQ(ids[i].get_str(), vHashes[i].GetHex()) << "ascending txid order";

    const UniValue verbose = MempoolToJSON(true);
    const Keys keys = verbose.getKeys();
    ASSERT_EQ(keys.size(), 3u);
    for (size_t i = 0; i < 3; i++)
        EXPECT_EQ(keys[i], vHashes[i].GetHex());
    const UniValue& entry = verbose[child.GetHash().GetHex()];
    EXPECT_EQ(entry.getKeys(),
              (Keys{"size", "fee", "time", "height", "startingpriority", "currentpriority", "depends"}));
    EXPECT_EQ(entry["fee"].write(), "0.00002000");
    EXPECT_EQ(entry["height"].get_int(), 3);
    EXPECT_EQ(entry["time"].get_int64(), 1600000003);
    EXPECT_EQ(entry["depends"].write(), "[\"" + parent.GetHash().GetHex() + "\"]") << "one parent, listed once";
    EXPECT_EQ(verbose[loner.GetHash().GetHex()]["depends"].write(), "[]");
    EXPECT_EQ(verbose[parent.GetHash().GetHex()]["depends"].write(), "[]");

    // Priority at the entry's height, and grown by the blocks since (tip at height 4).
    LOCK(mempool.cs);
    // A reference into the pool's own map, so mempool.cs stays locked while it is used.
    const CTxMemPoolEntry& e = mempool.mapTx.at(child.GetHash());
    EXPECT_DOUBLE_EQ(entry["startingpriority"].get_real(), e.GetPriority(3));
    EXPECT_DOUBLE_EQ(entry["currentpriority"].get_real(), e.GetPriority(4));
    // Makes the two checks above tell the heights apart: with equal priorities, a mix-up of 3 and
    // 4 would pass.
    EXPECT_GT(e.GetPriority(4), e.GetPriority(3));
}

} // namespace
