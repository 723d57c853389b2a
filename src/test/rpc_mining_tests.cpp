/*
 * Calls the mining commands' functions directly with parameter arrays and compares the JSON they
 * return, or the text of the error they throw, with expected values. The chain is made of bare
 * headers, and the wallet is a fake that records the generation calls it gets. Chain, arguments,
 * hash meter and template counters are process-wide state, which a test sets before the call that
 * reads it. The hash meter and mining info tests put their counters back to zero at the end.
 */
#include "rpc/mining.h"

#include "chainparams.h"
#include "chainstate.h"
#include "miner.h"
#include "sync.h"
#include "txmempool.h"
#include "util.h"
#include "utiltime.h"
#include "wallet/walletinterface.h"

#include "test/rpccalls.h"
#include "test/util/chainsetup.h"
#include "test/util/options.h"
#include "test/util/seamfakes.h"

#include <univalue.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class HashRateTest : public BlockTreeTest
{
protected:
    // Chain work is cumulative, so the difference is the work of the blocks after pfrom up to and
    // including pto. The block at pfrom only marks where the window begins.
    double WorkBetween(const CBlockIndex* pfrom, const CBlockIndex* pto)
    {
        return (pto->nChainWork - pfrom->nChainWork).GetDouble();
    }
};

TEST_F(HashRateTest, WindowOfTheEstimate)
{
    LOCK(cs_main);
    EXPECT_EQ(EstimateNetworkHashRate(120, -1), 0) << "no chain";
    // Headers are enough: the estimate reads times and chain work only.
    CBlockIndex* pgenesis = AddHeader(nullptr);
    chainActive.SetTip(pgenesis);
    EXPECT_EQ(EstimateNetworkHashRate(120, -1), 0) << "the genesis block alone";

    CBlockIndex* p2015 = AddHeaders(pgenesis, 2015);
    CBlockIndex* p2016 = AddHeaders(p2015, 1);
    CBlockIndex* ptip = AddHeaders(p2016, 200); // height 2216
    chainActive.SetTip(ptip);
    // Blocks are 60 s apart.
    const struct {
        const char* pszCase;
        // A lookup of 0 or less counts the blocks since the last multiple of 2016: height 2016
        // gives 2016 % 2016 + 1 = 1 block, and 2015 gives 2016, cut to the 2015 blocks that exist
        // below it.
        int nLookup;
        // The last block of the window. -1 or a height above the tip stands for the tip, so 120
        // blocks end at 2216 and begin at 2216 - 120 = 2096.
        int nHeight;
        const CBlockIndex* pfrom;
        const CBlockIndex* pto;
    } cases[] = {
        {"since the last multiple of 2016 at 2016: one block", -1, 2016, p2015, p2016},
        {"at 2015: 2016 blocks, clamped to the height", 0, 2015, pgenesis, p2015},
        {"120 blocks at the tip", 120, -1, ptip->GetAncestor(2096), ptip},
        {"a height at the tip", 120, 2216, ptip->GetAncestor(2096), ptip},
        {"a height above the tip", 120, 5000, ptip->GetAncestor(2096), ptip},
        {"a lookup beyond the genesis block", 3000, 100, pgenesis, ptip->GetAncestor(100)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszCase);
        const int64_t nSpan = c.pto->GetBlockTime() - c.pfrom->GetBlockTime();
        EXPECT_EQ(EstimateNetworkHashRate(c.nLookup, c.nHeight),
                  static_cast<int64_t>(WorkBetween(c.pfrom, c.pto) / static_cast<double>(nSpan)));
    }

    // All times of the window equal: nothing to divide by.
    for (CBlockIndex* pindex = ptip; pindex->nHeight > 2100; pindex = pindex->pprev)
        pindex->nTime = 1700000000;
    // A window of 50 blocks from 2216 reaches back to 2166, inside the heights above 2100 that
    // were given one time, so the span is 0.
    EXPECT_EQ(EstimateNetworkHashRate(50, -1), 0);
}

// The meter's age decides: a start 9 s ago or a start of 0 gives 0 whatever rate is stored, while
// a start 1 s ago still gives the stored rate.
TEST(HashMeter, ReportsZeroOnceTheMeterIsOld)
{
    const UniValue noParams(UniValue::VARR);
    dHashesPerSec = 1234.9;
    nHashMeterStart = GetTimeMilliseconds() - 9000;
    EXPECT_EQ(gethashespersec(noParams, false).write(), "0");
    nHashMeterStart = 0; // no miner ever ran
    EXPECT_EQ(gethashespersec(noParams, false).write(), "0");
    nHashMeterStart = GetTimeMilliseconds() - 1000;
    EXPECT_EQ(gethashespersec(noParams, false).write(), "1234") << "truncated toward zero";
    // Both globals go back to zero, since the mining info test expects a hash rate of 0.
    nHashMeterStart = 0;
    dHashesPerSec = 0;
}

class MiningCommandTest : public BlockTreeTest
{
protected:
    MiningCommandTest() { AddProcessStateReset(&ResetBlockProductionState); }
};

TEST_F(MiningCommandTest, BlockProductionRefusals)
{
    FakeWallet wallet;
    ScopedSeam installWallet(SetWalletInterface, wallet);
    const UniValue on = ArrayOf({true});
    const UniValue two = ArrayOf({2});
    const struct {
        CBaseChainParams::Network network;
        bool fWallet;
        // The two commands check in different orders. Without a wallet on the main network,
        // setgenerate reports the disabled method, while generate reports the network first.
        std::string strSetGenerate;
        std::string strGenerate;
    } cases[] = {
        {CBaseChainParams::MAIN, false, "-32601 Method not found (disabled)",
         "-32601 This method can only be used on regtest"},
        {CBaseChainParams::MAIN, true, "no error", "-32601 This method can only be used on regtest"},
        {CBaseChainParams::REGTEST, false, "-32601 Method not found (disabled)", "-32601 Method not found (disabled)"},
        // The fake wallet reserves no key for the blocks.
        {CBaseChainParams::REGTEST, true, "-32601 Use the generate method instead of setgenerate on this network",
         "-32603 Couldn't create new block"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.network) + (c.fWallet ? " with a wallet" : " without a wallet"));
        SelectParams(c.network);
        wallet.fLoaded = c.fWallet;
        EXPECT_EQ(ErrorOf([&] { setgenerate(on, false); }), c.strSetGenerate);
        EXPECT_EQ(ErrorOf([&] { generate(two, false); }), c.strGenerate);
    }
    // While start-up loads the wallet both wait like any command, with the warm-up error.
    SelectParams(CBaseChainParams::REGTEST);
    wallet.fLoaded = false;
    // fLoaded is false as in the rows without a wallet; fLoading alone turns the disabled error
    // into the warm-up one. Each command is tried on the network that permits it.
    wallet.fLoading = true;
    EXPECT_EQ(ErrorOf([&] { generate(two, false); }).substr(0, 4), "-28 ");
    SelectParams(CBaseChainParams::MAIN);
    EXPECT_EQ(ErrorOf([&] { setgenerate(on, false); }).substr(0, 4), "-28 ");
    wallet.fLoading = false;
    // Nothing to produce: no block production needed.
    SelectParams(CBaseChainParams::REGTEST);
    wallet.fLoaded = true;
    // The same wallet made generate fail for 2 blocks above, so an empty array here shows that the
    // count is looked at before a block is tried.
    EXPECT_EQ(generate(ArrayOf({0}), false).write(), "[]");
    EXPECT_EQ(generate(ArrayOf({-3}), false).write(), "[]");
}

TEST_F(MiningCommandTest, SetGenerateStoresTheChoiceAndSwitchesTheMiners)
{
    FakeWallet wallet;
    ScopedSeam installWallet(SetWalletInterface, wallet);
    SelectParams(CBaseChainParams::MAIN);
    const UniValue noParams(UniValue::VARR);
    const struct {
        UniValue params;
        std::string strGen;
        std::string strLimit;
        // What the fake wallet records: the switch and the limit it was given. Without a second
        // parameter the limit is -1, and a limit of 3 is stored even when generation is turned
        // off.
        std::string strCall;
    } cases[] = {
        {ArrayOf({true}), "1", "-1", "on -1"},
        {ArrayOf({true, 2}), "1", "2", "on 2"},
        // A limit of 0 turns generation off whatever the first parameter says.
        {ArrayOf({true, 0}), "0", "0", "off 0"},
        {ArrayOf({false, 3}), "0", "3", "off 3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.params.write());
        wallet.vGenerateCalls.clear();
        EXPECT_TRUE(setgenerate(c.params, false).isNull());
        EXPECT_EQ(GetArgString("-gen", ""), c.strGen);
        EXPECT_EQ(GetArgString("-genproclimit", ""), c.strLimit);
        EXPECT_EQ(wallet.vGenerateCalls, std::vector<std::string>{c.strCall});
        EXPECT_EQ(getgenerate(noParams, false).get_bool(), c.strGen == "1");
    }
    EXPECT_EQ(ErrorOf([&] { setgenerate(ArrayOf({"yes"}), false); }),
              "runtime error: JSON value is not a boolean as expected");
    // The one entry is the last row's, as the list was not cleared in between.
    EXPECT_EQ(wallet.vGenerateCalls.size(), 1u) << "a refused call switches nothing";
}

TEST_F(MiningCommandTest, MiningInfo)
{
    SelectParams(CBaseChainParams::REGTEST);
    {
        LOCK(cs_main);
        chainActive.SetTip(AddHeaders(AddHeader(nullptr), 30));
    }
    nLastTemplateSize = 4321;
    nLastTemplateTxCount = 7;
    ParseArgs({"-genproclimit=3"});
    const UniValue noParams(UniValue::VARR);
    const UniValue info = getmininginfo(noParams, false);
    EXPECT_EQ(info.getKeys(),
              (std::vector<std::string>{"blocks", "currentblocksize", "currentblocktx", "difficulty", "errors",
                                        "genproclimit", "networkhashps", "pooledtx", "testnet", "chain", "generate",
                                        "hashespersec"}));
    EXPECT_EQ(info["blocks"].get_int(), 30);
    EXPECT_EQ(info["currentblocksize"].get_int(), 4321);
    EXPECT_EQ(info["currentblocktx"].get_int(), 7);
    EXPECT_EQ(info["genproclimit"].get_int(), 3);
    EXPECT_EQ(info["networkhashps"].write(), getnetworkhashps(noParams, false).write());
    EXPECT_EQ(info["pooledtx"].get_int(), 0);
    EXPECT_FALSE(info["testnet"].get_bool());
    EXPECT_EQ(info["chain"].get_str(), "regtest");
    EXPECT_FALSE(info["generate"].get_bool());
    EXPECT_EQ(info["hashespersec"].get_int(), 0);
    // The template counters and the arguments outlive the test, so they are reset by hand.
    nLastTemplateSize = 0;
    nLastTemplateTxCount = 0;
    ParseArgs({});
}

TEST(FeeEstimates, ParameterAndNoEstimate)
{
    EXPECT_EQ(ErrorOf([] { estimatefee(ArrayOf({"6"}), false); }), "-3 Expected type number, got string");
    EXPECT_EQ(ErrorOf([] { estimatepriority(ArrayOf({true}), false); }), "-3 Expected type number, got bool");
    // An estimator that has seen nothing has no estimate.
    for (int nBlocks : {6, 1, 0, -5}) {
        // Compared as text: a missing estimate is a plain -1, not an amount with eight decimals.
        // Zero and negative block counts are not errors.
        EXPECT_EQ(estimatefee(ArrayOf({nBlocks}), false).write(), "-1") << nBlocks;
        EXPECT_EQ(estimatepriority(ArrayOf({nBlocks}), false).get_real(), -1.0) << nBlocks;
    }
}

TEST(Prioritisation, RecordsTheDeltasOfAnyTxid)
{
    EXPECT_EQ(ErrorOf([] { prioritisetransaction(ArrayOf({"zz", 0.0, 100}), false); }),
              "runtime error: txid must be hexadecimal string (not 'zz')");
    const uint256 hash(0xfeed);
    // The test adds no transaction with this hash to the pool; the deltas are kept by txid alone.
    EXPECT_TRUE(prioritisetransaction(ArrayOf({hash.GetHex(), 1.5, 10000}), false).get_bool());
    double dPriority = 0;
    CAmount nFee = 0;
    // ApplyDeltas adds to the values passed in, so starting from zero shows the stored deltas
    // themselves.
    mempool.ApplyDeltas(hash, dPriority, nFee);
    EXPECT_EQ(dPriority, 1.5);
    EXPECT_EQ(nFee, 10000);
    mempool.ClearPrioritisation(hash);
}

} // namespace
