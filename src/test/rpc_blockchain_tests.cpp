/*
 * Checks the chain query commands against a small block index built in memory, and the help
 * answers of a wider set of commands. The fixture tests follow one pattern: take cs_main, add
 * entries and activate a tip, release the lock, then call the command and compare its answer with
 * the entries. Stored blocks, bare headers and status flags are set by hand, so states such as a
 * failed branch need no real validation. Errors are compared as one string, the code followed by
 * the message. The last test uses no fixture and goes through a table of commands with wrong
 * parameter counts.
 */
#include "rpc/blockchain.h"

#include "chainparams.h"
#include "chainstate.h"
#include "primitives/block.h"
#include "rpc/server.h"
#include "streams.h"
#include "utilstrencodings.h"
#include "version.h"
#include "sync.h"

#include "test/rpccalls.h"
#include "test/util/chainsetup.h"

#include <univalue.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

// Adds nothing to its base; it gives these tests a suite name of their own.
class ChainQueryTest : public BlockTreeTest
{
};

TEST_F(ChainQueryTest, EmptyChain)
{
    // The height of a chain without blocks is -1, as a lone genesis block already has height 0.
    // For the same reason height 0 is out of range below.
    EXPECT_EQ(CallRPC("getblockcount").get_int(), -1);
    EXPECT_EQ(CallRPC("getdifficulty").get_real(), 1.0);
    EXPECT_EQ(CallErrorOf("getblockhash", {0}), "-8 Block height out of range");
    // Start-up has not loaded the chain yet: a clean refusal.
    for (const char* pszMethod : {"getbestblockhash", "getchaintips", "getblockchaininfo"}) {
        SCOPED_TRACE(pszMethod);
        // Compares the code and the space after it, leaving the message open.
        EXPECT_EQ(CallErrorOf(pszMethod).substr(0, 4), "-28 ");
    }
}

TEST_F(ChainQueryTest, HeightsAndHashes)
{
    // Declared outside the locked scope because the checks below still need the entry after the
    // lock is released.
    CBlockIndex* ptip;
    {
        LOCK(cs_main);
        // Four blocks from nothing include the genesis block, so the heights are 0 to 3 and the
        // block count reported is 3.
        ptip = AddBlocks(nullptr, 4);
        Activate(ptip);
    }
    EXPECT_EQ(CallRPC("getblockcount").get_int(), 3);
    EXPECT_EQ(CallRPC("getbestblockhash").get_str(), ptip->GetBlockHash().GetHex());
    EXPECT_EQ(CallRPC("getblockhash", {0}).get_str(), Params().HashGenesisBlock().GetHex());
    EXPECT_EQ(CallRPC("getblockhash", {3}).get_str(), ptip->GetBlockHash().GetHex());
    // The first heights outside the valid range 0 to 3, one on each side.
    for (int nHeight : {-1, 4})
        EXPECT_EQ(CallErrorOf("getblockhash", {nHeight}), "-8 Block height out of range");
    // A parameter of the wrong JSON type fails with the accessor's text.
    EXPECT_EQ(CallErrorOf("getblockhash", {"1"}), "-1 JSON value is not an integer as expected");
}

TEST_F(ChainQueryTest, BlockLookups)
{
    CBlockIndex* pheader;
    {
        LOCK(cs_main);
        Activate(AddBlocks(nullptr, 2));
        // The entry is in the index but has no block data. Looking it up therefore succeeds and
        // reading it fails, which gives an error other than "Block not found" at the end of this
        // test.
        pheader = AddHeader(chainActive.Tip()); // no data
    }
    EXPECT_EQ(CallErrorOf("getblock", {uint256(0x1234).GetHex()}), "-5 Block not found");
    // Text that is no hash is answered like an unknown hash, not as a bad parameter.
    EXPECT_EQ(CallErrorOf("getblock", {"not a hash"}), "-5 Block not found");
    EXPECT_EQ(CallErrorOf("getblockheader", {uint256(0x1234).GetHex()}), "-5 Block not found");
    EXPECT_EQ(CallErrorOf("getblock", {pheader->GetBlockHash().GetHex()}), "-32603 Can't read block from disk");
}

TEST_F(ChainQueryTest, HeaderHexIsRebuiltFromTheEntry)
{
    CBlockIndex* pgenesis;
    CBlockIndex* pnext;
    {
        LOCK(cs_main);
        pnext = AddBlocks(nullptr, 2);
        Activate(pnext);
        pgenesis = pnext->pprev;
        // The two versions lie on either side of a format change: from version 4 on, the
        // serialised header also carries the accumulator checkpoint.
        pgenesis->nVersion = 3;
        pnext->nVersion = 4;
        pnext->nAccumulatorCheckpoint = uint256(0xacc);
    }
    // The second parameter, false, asks for the hex form; left out, as further below, the answer
    // is a JSON object.
    const std::string strGenesis = CallRPC("getblockheader", {pgenesis->GetBlockHash().GetHex(), false}).get_str();
    // 80 bytes: version 4, previous hash 32, merkle root 32, then time, bits and nonce with 4
    // each.
    EXPECT_EQ(strGenesis.size(), 160u);
    // The version fills the first 8 hex digits, so the previous hash is the 64 digits after them.
    EXPECT_EQ(strGenesis.substr(8, 64), std::string(64, '0')) << "no previous block";
    const std::string strNext = CallRPC("getblockheader", {pnext->GetBlockHash().GetHex(), false}).get_str();
    // The 80 bytes plus the 32 of the checkpoint are 112, or 224 digits.
    EXPECT_EQ(strNext.size(), 224u);

    // The hex is the header itself: it decodes to the entry's fields and hash.
    CBlockHeader header;
    CDataStream ss(HexToBytes(strNext), SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
    ss >> header;
    EXPECT_EQ(header.hashPrevBlock, pgenesis->GetBlockHash());
    EXPECT_EQ(header.nAccumulatorCheckpoint, uint256(0xacc));
    EXPECT_EQ(header.nTime, pnext->nTime);

    const UniValue verbose = CallRPC("getblockheader", {pnext->GetBlockHash().GetHex()});
    EXPECT_EQ(verbose["height"].get_int(), 1);
    EXPECT_EQ(verbose["acc_checkpoint"].get_str(), uint256(0xacc).GetHex());
}

TEST_F(ChainQueryTest, ChainTips)
{
    CBlockIndex* ptip;
    {
        LOCK(cs_main);
        ptip = AddBlocks(nullptr, 6); // heights 0 to 5
        Activate(ptip);
    }
    UniValue tips = CallRPC("getchaintips");
    ASSERT_EQ(tips.size(), 1u);
    // With a single chain the active tip is the one entry, and its branch length is 0. Comparing
    // the text also fixes the order of the fields.
    EXPECT_EQ(tips[0].write(),
              "{\"height\":5,\"hash\":\"" + ptip->GetBlockHash().GetHex() + "\",\"branchlen\":0,\"status\":\"active\"}");

    CBlockIndex *pheaders, *pvalidHeaders, *pvalidFork, *pinvalid;
    {
        LOCK(cs_main);
        // The branches leave the active chain at different heights, so each tip has its own mix of
        // height, length and status. The branch length is the tip's height less that of the fork
        // point: 5 - 4 = 1 here, and 6 - 1 = 5 for the invalid branch.
        pheaders = AddHeaders(chainActive[4], 1); // height 5, data missing
        pvalidHeaders = AddBlocks(chainActive[3], 2); // height 5, data stored, never connected
        pvalidFork = AddBlocks(chainActive[2], 1); // height 3
        // The raised validity is what sets this tip apart from pvalidHeaders, whose blocks are
        // stored too. It marks the block as once fully checked though it is off the active chain.
        pvalidFork->RaiseValidity(BLOCK_VALID_SCRIPTS);
        pinvalid = AddBlocks(chainActive[1], 5); // height 6, the branch failed
        // The failure sits on the block at height 4, two below the tip; the tip itself is marked
        // as the descendant of a failed block. This branch is higher than the active one and must
        // still be listed.
        pinvalid->pprev->pprev->nStatus |= BLOCK_FAILED_VALID;
        pinvalid->nStatus |= BLOCK_FAILED_CHILD;
    }
    // Maps each tip to its expected branch length and status.
    const std::map<const CBlockIndex*, std::pair<int, std::string>> mapExpected = {
        {ptip, {0, "active"}},
        {pheaders, {1, "headers-only"}},
        {pvalidHeaders, {2, "valid-headers"}},
        {pvalidFork, {1, "valid-fork"}},
        {pinvalid, {5, "invalid"}},
    };
    tips = CallRPC("getchaintips");
    ASSERT_EQ(tips.size(), mapExpected.size());
    std::vector<const CBlockIndex*> vListed;
    for (size_t i = 0; i < tips.size(); i++) {
        const UniValue& tip = tips[i];
        const auto it = std::find_if(mapExpected.begin(), mapExpected.end(), [&tip](const auto& entry) {
            return entry.first->GetBlockHash().GetHex() == tip["hash"].get_str();
        });
        // Stops the test before the iterator is used if a tip is not among the expected ones.
        ASSERT_NE(it, mapExpected.end()) << tip.write();
        SCOPED_TRACE(it->second.second);
        EXPECT_EQ(tip["height"].get_int(), it->first->nHeight);
        EXPECT_EQ(tip["branchlen"].get_int(), it->second.first);
        EXPECT_EQ(tip["status"].get_str(), it->second.second);
        vListed.push_back(it->first);
    }
    // Highest first; equal heights (three at 5) by the entries' addresses, lower first.
    for (size_t i = 1; i < vListed.size(); i++) {
        const CBlockIndex* a = vListed[i - 1];
        const CBlockIndex* b = vListed[i];
        // The order is strict, so a tip listed twice would fail here. Together with the size check
        // this means that each expected tip appears exactly once. std::less is used because the
        // built-in < gives no dependable order for pointers to unrelated objects.
        EXPECT_TRUE(a->nHeight > b->nHeight || (a->nHeight == b->nHeight && std::less<const CBlockIndex*>()(a, b)))
            << i;
    }
}

TEST_F(ChainQueryTest, ChainInfoOnAChainShorterThanTheWindow)
{
    // A window longer than the chain.
    ModifiableParams()->SetToCheckBlockUpgradeMajority(10);
    // Two blocks are enough to enforce and three to reject, so the two blocks upgraded below meet
    // the first threshold and miss the second.
    ModifiableParams()->SetEnforceBlockUpgradeMajority(2);
    ModifiableParams()->SetRejectBlockOutdatedMajority(3);
    CBlockIndex* ptip;
    {
        LOCK(cs_main);
        ptip = AddBlocks(nullptr, 4);
        Activate(ptip);
        ptip->nVersion = 5;
        // A version above 5 must count as well: the test is "at least 5", not "equal to 5".
        ptip->pprev->nVersion = 7;
        // Three headers on top of height 3 put the best header at 6, so the fields blocks and
        // headers must differ.
        pindexBestHeader = AddHeaders(ptip, 3); // the best header is ahead of the tip
    }
    const UniValue info = CallRPC("getblockchaininfo");
    EXPECT_EQ(info.getKeys(), (std::vector<std::string>{"chain", "blocks", "headers", "bestblockhash", "difficulty",
                                                         "verificationprogress", "chainwork", "softforks"}));
    EXPECT_EQ(info["chain"].get_str(), Params().NetworkIDString());
    EXPECT_EQ(info["blocks"].get_int(), 3);
    EXPECT_EQ(info["headers"].get_int(), 6);
    EXPECT_EQ(info["bestblockhash"].get_str(), ptip->GetBlockHash().GetHex());
    EXPECT_EQ(info["chainwork"].get_str(), ptip->nChainWork.GetHex());
    const UniValue& softfork = info["softforks"][0];
    EXPECT_EQ(softfork["id"].get_str(), "bip65");
    EXPECT_EQ(softfork["version"].get_int(), 5);
    // Two of the four blocks have version 5 or more.
    EXPECT_EQ(softfork["enforce"].write(), "{\"status\":true,\"found\":2,\"required\":2,\"window\":10}");
    // Found is 2 of 3 required, hence false. The window is reported as set, 10, although there are
    // only four blocks to count.
    EXPECT_EQ(softfork["reject"].write(), "{\"status\":false,\"found\":2,\"required\":3,\"window\":10}");
    // The settings belong to the network parameters and not to the fixture, so they are zeroed by
    // hand. A failed EXPECT does not end the test, so these lines still run after one.
    ModifiableParams()->SetToCheckBlockUpgradeMajority(0);
    ModifiableParams()->SetEnforceBlockUpgradeMajority(0);
    ModifiableParams()->SetRejectBlockOutdatedMajority(0);
}

// No chain is built here, so the parameter count has to be checked before a command starts on its
// work.
TEST(ChainCommandHelp, WrongParameterCountsAnswerWithTheHelpText)
{
    // Each command with one parameter more than it takes: error -1 with its help text,
    // whose first line is the usage line.
    const struct {
        const char* pszMethod;
        // The largest accepted count plus one: getblockhash takes one parameter, so 2. A command
        // that gains an optional parameter needs a higher number here.
        size_t nTooMany;
    } cases[] = {
        {"getblockcount", 1},     {"getbestblockhash", 1},   {"getdifficulty", 1},    {"getblockhash", 2},
        {"getblock", 3},          {"getblockheader", 3},     {"getchaintips", 1},     {"getblockchaininfo", 1},
        {"waitfornewblock", 2},   {"waitforblock", 3},       {"waitforblockheight", 3}, {"getblockindexstats", 4},
        {"getfeeinfo", 2},        {"gettxout", 4},           {"gettxoutsetinfo", 1},  {"getmempoolinfo", 1},
        {"getrawmempool", 2},     {"verifychain", 2},        {"invalidateblock", 2},  {"reconsiderblock", 2},
        {"getnetworkhashps", 3},  {"getmininginfo", 1},      {"prioritisetransaction", 4}, {"submitblock", 3},
        {"getgenerate", 1},       {"gethashespersec", 1},    {"setgenerate", 3},      {"generate", 2},
        {"estimatefee", 2},       {"estimatepriority", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszMethod);
        const std::string strHelp = RPCLayerTable().HelpText(c.pszMethod);
        EXPECT_EQ(strHelp.substr(0, strHelp.find_first_of(" \n")), c.pszMethod);
        // All parameters are the number 1, even where a command takes a string such as a block
        // hash. Getting the help text and not a type error shows that the count is checked first.
        EXPECT_EQ(CallErrorOf(c.pszMethod, std::vector<UniValue>(c.nTooMany, UniValue(1))), "-1 " + strHelp);
    }
    // Too few, where a command needs parameters.
    for (const char* pszMethod : {"getblockhash", "getblock", "waitforblock", "getblockindexstats", "gettxout",
                                  "submitblock", "setgenerate", "generate", "estimatefee"}) {
        SCOPED_TRACE(pszMethod);
        // Called with no parameters at all, which must give the same answer as too many.
        EXPECT_EQ(CallErrorOf(pszMethod), "-1 " + RPCLayerTable().HelpText(pszMethod));
    }
}

} // namespace
