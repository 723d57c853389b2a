// The chain commands on a regression-test node's chain state: blocks stored in block files,
// coins in the databases, blocks processed and the best chain activated as the daemon does.

#include "test/rpccalls.h"
#include "test/util/regtestchainsetup.h"

#include "chainstate.h"
#include "coins.h"
#include "feerate.h"
#include "headeraccept.h"
#include "mempoolaccept.h"
#include "rpc/server.h"
#include "shutdown.h"
#include "streams.h"
#include "utilmoneystr.h"
#include "utilstrencodings.h"
#include "version.h"

#include <univalue.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string BlockHex(const CBlock& block)
{
    CDataStream ss(SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
    ss << block;
    return BytesToHex(ss.begin(), ss.end());
}

/** A view over the coins database whose statistics cannot be read. */
class UnreadableStatsView : public CCoinsViewBacked
{
public:
    explicit UnreadableStatsView(CCoinsView* base) : CCoinsViewBacked(base) {}
    bool GetStats(CCoinsStats&) const override { return false; }
};

class ChainCommandTest : public ActivationTest
{
protected:
    /** Blocks to height nHeight with empty bodies, so that early coinbases mature. */
    void GrowTo(int nHeight) { Extend(nHeight - Height()); }

    CTransaction CoinbaseAt(int nHeight)
    {
        const CBlockIndex* pindex;
        {
            LOCK(cs_main);
            pindex = chainActive[nHeight];
        }
        return ReadBlock(pindex).vtx[0];
    }

    /** A signed spend of output 0 of the coinbase at nHeight, paying nFee. */
    CTransaction SpendCoinbase(int nHeight, CAmount nFee, size_t nOutputs = 1)
    {
        const CTransaction coinbase = CoinbaseAt(nHeight);
        const CAmount nEach = (coinbase.vout[0].nValue - nFee) / static_cast<CAmount>(nOutputs);
        std::vector<CTxOut> vout(nOutputs, CTxOut(nEach, RegtestCoinScript(1)));
        vout[0].nValue += coinbase.vout[0].nValue - nFee - nEach * static_cast<CAmount>(nOutputs);
        return SignSpend(keystore, {{coinbase, 0}}, vout);
    }
};

TEST_F(ChainCommandTest, BlockInBothForms)
{
    GrowTo(25);
    const CTransaction spend = SpendCoinbase(1, 1000);
    const CBlock block = MineRegtestChildBlock(Tip(), {spend});
    ASSERT_TRUE(Process(block)) << stateLast.GetRejectReason();

    const std::string strHash = block.GetHash().GetHex();
    const UniValue verbose = CallRPC("getblock", {strHash});
    const std::string strHex = CallRPC("getblock", {strHash, false}).get_str();
    EXPECT_EQ(strHex, BlockHex(block));
    EXPECT_EQ(strHex.size(), 2 * static_cast<size_t>(verbose["size"].get_int()));
    EXPECT_EQ(verbose["confirmations"].get_int(), 1);
    EXPECT_EQ(verbose["height"].get_int(), 26);
    ASSERT_EQ(verbose["tx"].size(), 2u);
    EXPECT_EQ(verbose["tx"][1].get_str(), spend.GetHash().GetHex());
    EXPECT_EQ(CallRPC("getblockhash", {26}).get_str(), strHash);
    EXPECT_EQ(CallRPC("getblockheader", {strHash, false}).get_str(), strHex.substr(0, 224));
}

TEST_F(ChainCommandTest, OutputsOfTheChainAndOfThePool)
{
    GrowTo(22);
    const CTransaction coinbase = CoinbaseAt(1);
    const CTransaction spend = SpendCoinbase(1, 10000);
    const std::string strCoinbase = coinbase.GetHash().GetHex();
    const std::string strSpend = spend.GetHash().GetHex();

    const UniValue out = CallRPC("gettxout", {strCoinbase, 0});
    EXPECT_EQ(out.getKeys(),
              (std::vector<std::string>{"bestblock", "confirmations", "value", "scriptPubKey", "version", "coinbase"}));
    EXPECT_EQ(out["bestblock"].get_str(), Tip()->GetBlockHash().GetHex());
    EXPECT_EQ(out["confirmations"].get_int(), 22);
    EXPECT_TRUE(out["coinbase"].get_bool());
    const CScript& script = coinbase.vout[0].scriptPubKey;
    EXPECT_EQ(out["scriptPubKey"]["hex"].get_str(), BytesToHex(script.begin(), script.end()));
    EXPECT_TRUE(CallRPC("gettxout", {strCoinbase, static_cast<int>(coinbase.vout.size())}).isNull());
    EXPECT_TRUE(CallRPC("gettxout", {strCoinbase, -1}).isNull());
    EXPECT_TRUE(CallRPC("gettxout", {uint256(0xbad).GetHex(), 0}).isNull());

    {
        LOCK(cs_main);
        CValidationState state;
        bool fMissingInputs = false;
        ASSERT_TRUE(AcceptToMemoryPool(mempool, state, spend, false, &fMissingInputs)) << state.GetRejectReason();
    }
    // Spent by the pool: gone with the pool, still there in the chain.
    EXPECT_TRUE(CallRPC("gettxout", {strCoinbase, 0}).isNull());
    EXPECT_FALSE(CallRPC("gettxout", {strCoinbase, 0, false}).isNull());
    // An output of the pool: no confirmations, and not in the chain.
    const UniValue pooled = CallRPC("gettxout", {strSpend, 0});
    EXPECT_EQ(pooled["confirmations"].get_int(), 0);
    EXPECT_FALSE(pooled["coinbase"].get_bool());
    EXPECT_TRUE(CallRPC("gettxout", {strSpend, 0, false}).isNull());

    EXPECT_EQ(CallRPC("getrawmempool").write(), "[\"" + strSpend + "\"]");
    const UniValue entry = CallRPC("getrawmempool", {true})[strSpend];
    EXPECT_EQ(entry["fee"].write(), "0.00010000");
    EXPECT_EQ(entry["height"].get_int(), 22);
    EXPECT_EQ(entry["depends"].write(), "[]");
    EXPECT_EQ(CallRPC("getmempoolinfo")["size"].get_int(), 1);
}

TEST_F(ChainCommandTest, CoinSetStatistics)
{
    GrowTo(5);
    const UniValue stats = CallRPC("gettxoutsetinfo");
    EXPECT_EQ(stats.getKeys(), (std::vector<std::string>{"height", "bestblock", "transactions", "txouts",
                                                         "bytes_serialized", "hash_serialized", "total_amount"}));
    EXPECT_EQ(stats["height"].get_int(), 5);
    EXPECT_EQ(stats["bestblock"].get_str(), Tip()->GetBlockHash().GetHex());
    // The five coinbases (the genesis block's outputs are not in the set).
    EXPECT_EQ(stats["transactions"].get_int(), 5);
    EXPECT_EQ(CallRPC("gettxoutsetinfo").write(), stats.write()) << "the same set, the same figures";

    // A walk that fails is an error, not an empty answer.
    UnreadableStatsView unreadable(pcoinsdb.get());
    {
        LOCK(cs_main);
        pcoinsTip->SetBackend(unreadable);
    }
    EXPECT_EQ(CallErrorOf("gettxoutsetinfo"), "-20 Unable to read UTXO set");
    {
        LOCK(cs_main);
        pcoinsTip->SetBackend(*pcoinsdb);
    }
    // A shutdown stops the walk.
    StartShutdown();
    EXPECT_EQ(CallErrorOf("gettxoutsetinfo"), "-9 Shutting down");
    fStopRequested = false;
}

TEST_F(ChainCommandTest, FeeStatistics)
{
    GrowTo(25);
    // Two ordinary transactions paying 1,000 and 2,000 base units in one block.
    const CTransaction spend1 = SpendCoinbase(1, 1000);
    const CTransaction spend2 = SpendCoinbase(2, 2000, 2);
    ASSERT_TRUE(Process(MineRegtestChildBlock(Tip(), {spend1, spend2}))) << stateLast.GetRejectReason();
    Extend(5); // heights 27 to 31

    const UniValue stats = CallRPC("getblockindexstats", {26, 1});
    EXPECT_EQ(stats["Starting block"].get_int(), 26);
    EXPECT_EQ(stats["Ending block"].get_int(), 26);
    EXPECT_EQ(stats["txcount"].get_int(), 2);
    EXPECT_EQ(stats["txcount_all"].get_int(), 3);
    EXPECT_EQ(stats["ttlfee"].get_str(), "0.00003");
    EXPECT_EQ(stats["ttlfee_all"].get_str(), "0.00003");
    const int64_t nBytes = static_cast<int64_t>(::GetSerializeSize(spend1, SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION) +
                                                ::GetSerializeSize(spend2, SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION));
    EXPECT_EQ(stats["txbytes"].get_int64(), nBytes);
    EXPECT_EQ(stats["feeperkb"].get_str(), FormatAmount(CFeeRate(3000, static_cast<size_t>(nBytes)).GetFee(1000)));
    EXPECT_EQ(stats["mintcount"].write(),
              "{\"denom_1\":0,\"denom_5\":0,\"denom_10\":0,\"denom_50\":0,\"denom_100\":0,\"denom_500\":0,"
              "\"denom_1000\":0,\"denom_5000\":0}");

    // Blocks with a coinbase alone count it in txcount_all only; no fee-paying transaction
    // gives a rate of 0.00.
    const UniValue empty = CallRPC("getblockindexstats", {27, 3, true});
    EXPECT_EQ(empty.getKeys(), (std::vector<std::string>{"Starting block", "Ending block", "txcount", "txcount_all",
                                                         "txbytes", "ttlfee", "ttlfee_all", "feeperkb"}));
    EXPECT_EQ(empty["txcount"].get_int(), 0);
    EXPECT_EQ(empty["txcount_all"].get_int(), 3);
    EXPECT_EQ(empty["feeperkb"].get_str(), "0.00");

    // The five blocks below the tip (31): 26 to 30.
    const UniValue info = CallRPC("getfeeinfo", {5});
    EXPECT_EQ(info["Starting block"].get_int(), 26);
    EXPECT_EQ(info["Ending block"].get_int(), 30);
    EXPECT_EQ(info["ttlfee"].get_str(), "0.00003");
    EXPECT_FALSE(info.exists("mintcount"));

    // Heights 0 and 1: the walk starts at 1; 0 alone is the genesis block.
    EXPECT_EQ(CallRPC("getblockindexstats", {0, 2})["Starting block"].get_int(), 1);
    EXPECT_EQ(CallRPC("getblockindexstats", {0, 1})["txcount_all"].get_int(), 1);

    StartShutdown();
    EXPECT_EQ(CallErrorOf("getblockindexstats", {1, 30}), "-9 Shutting down");
    fStopRequested = false;
}

TEST_F(ChainCommandTest, VerifyChainPutsTheFlagBack)
{
    GrowTo(6);
    for (int nDepth : {0, 1, 2, 3, 4})
        EXPECT_TRUE(CallRPC("verifychain", {nDepth}).get_bool()) << nDepth;
    EXPECT_TRUE(CallRPC("verifychain").get_bool());
    EXPECT_FALSE(fVerifyingBlocks);

    // Start-up may hold the flag raised around its own steps: it stays raised.
    fVerifyingBlocks = true;
    EXPECT_TRUE(CallRPC("verifychain", {2}).get_bool());
    EXPECT_TRUE(fVerifyingBlocks);
    fVerifyingBlocks = false;

    // A verification stopped for a shutdown proved nothing; the flag is back all the same.
    StartShutdown();
    EXPECT_EQ(CallErrorOf("verifychain", {0}), "-9 Shutting down");
    fStopRequested = false;
    EXPECT_FALSE(fVerifyingBlocks);
}

TEST_F(ChainCommandTest, InvalidateAndReconsider)
{
    GrowTo(4);
    CBlockIndex* ptip = Tip();
    const std::string strTip = ptip->GetBlockHash().GetHex();
    EXPECT_TRUE(CallRPC("invalidateblock", {strTip}).isNull());
    EXPECT_EQ(Tip(), ptip->pprev);
    bool fListed = false;
    const UniValue tips = CallRPC("getchaintips");
    for (size_t i = 0; i < tips.size(); i++) {
        if (tips[i]["hash"].get_str() == strTip) {
            EXPECT_EQ(tips[i]["status"].get_str(), "invalid");
            fListed = true;
        }
    }
    EXPECT_TRUE(fListed);
    EXPECT_TRUE(CallRPC("reconsiderblock", {strTip}).isNull());
    EXPECT_EQ(Tip(), ptip);

    EXPECT_EQ(CallErrorOf("invalidateblock", {uint256(0x99).GetHex()}), "-5 Block not found");
    EXPECT_EQ(CallErrorOf("reconsiderblock", {uint256(0x99).GetHex()}), "-5 Block not found");
    // The genesis block is refused: no chain would be left.
    const std::string strGenesis = CallRPC("getblockhash", {0}).get_str();
    const std::string strError = CallErrorOf("invalidateblock", {strGenesis});
    EXPECT_EQ(strError.substr(0, 4), "-20 ") << strError;
    EXPECT_EQ(Tip(), ptip);
}

TEST_F(ChainCommandTest, SubmissionResults)
{
    GrowTo(3);
    const CBlock block = MineRegtestChildBlock(Tip());
    EXPECT_TRUE(CallRPC("submitblock", {BlockHex(block)}).isNull());
    EXPECT_EQ(Tip()->GetBlockHash(), block.GetHash());
    EXPECT_EQ(CallRPC("submitblock", {BlockHex(block)}).get_str(), "duplicate");

    // A sibling of the tip: stored, not connected, so no check is heard.
    const CBlock sibling = MineRegtestChildBlock(Tip()->pprev, {}, 1);
    EXPECT_EQ(CallRPC("submitblock", {BlockHex(sibling)}).write(), "\"inconclusive\"");
    EXPECT_EQ(CallRPC("submitblock", {BlockHex(sibling)}).get_str(), "duplicate-inconclusive");

    // A wrong target is refused with nothing in the state: that is no success.
    CBlock wrongTarget = MineRegtestChildBlock(Tip());
    wrongTarget.nBits = 0x1d00ffff;
    EXPECT_EQ(CallRPC("submitblock", {BlockHex(wrongTarget)}).get_str(), "rejected");

    // A block that breaks a rule while it is connected (it spends a coin that does not
    // exist): the check's reason.
    CMutableTransaction missing;
    missing.vin.emplace_back(COutPoint(uint256(777), 0));
    missing.vout.emplace_back(1000, CScript() << OP_TRUE);
    const CBlock missingInput = MineRegtestChildBlock(Tip(), {CTransaction(missing)});
    EXPECT_EQ(CallRPC("submitblock", {BlockHex(missingInput)}).write(), "\"bad-txns-inputs-missingorspent\"");
    EXPECT_EQ(CallRPC("submitblock", {BlockHex(missingInput)}).get_str(), "duplicate-invalid");

    // A block whose header alone was known and that now fails reports why.
    CMutableTransaction nonFinal;
    nonFinal.vin.emplace_back(COutPoint(uint256(12345), 0));
    nonFinal.vin[0].nSequence = 0;
    nonFinal.vout.emplace_back(1000, CScript() << OP_TRUE);
    nonFinal.nLockTime = 1000;
    const CBlock headerKnown = MineRegtestChildBlock(Tip(), {CTransaction(nonFinal)}, 2);
    {
        LOCK(cs_main);
        CValidationState state;
        ASSERT_TRUE(AcceptBlockHeader(headerKnown, state));
    }
    EXPECT_EQ(CallRPC("submitblock", {BlockHex(headerKnown)}).get_str(), "bad-txns-nonfinal");

    // Marked invalid by the operator.
    EXPECT_TRUE(CallRPC("invalidateblock", {block.GetHash().GetHex()}).isNull());
    EXPECT_EQ(CallRPC("submitblock", {BlockHex(block)}).get_str(), "duplicate-invalid");

    EXPECT_EQ(CallErrorOf("submitblock", {"00"}), "-22 Block decode failed");
    CBlock noTransactions = block;
    noTransactions.vtx.clear();
    EXPECT_EQ(CallErrorOf("submitblock", {BlockHex(noTransactions)}), "-22 Block does not start with a coinbase");
}

} // namespace
