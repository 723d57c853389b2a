/*
 * Sends getblocktemplate requests to a regtest chain and checks the refusals, the reply's members,
 * the caching of the transaction list, block proposals and long polling. Tests extend the chain
 * first and then call Connect, which supplies the peer and the clock that a template request
 * needs; proposals are answered without it. Requests that are expected to block run on a thread of
 * their own and are released by a new tip or by stopping the RPC layer. The transaction list is
 * also tested by itself, on a template filled in by hand.
 */
#include "rpc/blocktemplate.h"

#include "blockchangecondition.h"
#include "blockrefusals.h"
#include "chain.h"
#include "chainstate.h"
#include "core_io.h"
#include "miner.h"
#include "net.h"
#include "nodelist.h"
#include "rpc/server.h"
#include "streams.h"
#include "textformat.h"
#include "txmempool.h"
#include "utilstrencodings.h"
#include "utiltime.h"
#include "version.h"

#include "test/rpccalls.h"
#include "test/spendpool.h"
#include "test/util/regtestchainsetup.h"
#include "test/util/seamfakes.h"
#include "test/util/seams.h"
#include "test/util/rpcsetup.h"

#include <gtest/gtest.h>

#include <boost/thread/thread.hpp>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

namespace {

class BlockTemplateTest : public ActivationTest
{
protected:
    CNode* pnode = nullptr;

    // Block production and the RPC layer keep state for the whole process, so their resets are
    // registered with the base fixture to keep one test's state out of the next.
    BlockTemplateTest()
    {
        AddProcessStateReset(&ResetBlockProductionState);
        AddProcessStateReset(&ResetRPCState);
    }

    void SetUp() override
    {
        ActivationTest::SetUp();
        // Started for each test, since the long-poll test leaves the RPC layer interrupted.
        StartRPC();
    }

    // The peer leaves vNodes under the lock before it is deleted, so the list never holds a
    // dangling pointer. Tests that did not call Connect have no peer to remove.
    void TearDown() override
    {
        if (pnode != nullptr) {
            {
                LOCK(cs_vNodes);
                vNodes.clear();
            }
            delete pnode;
        }
        ActivationTest::TearDown();
    }

    /** One connected peer, and the clock at the tip's time: the node counts as caught up. */
    void Connect()
    {
        // Without a real socket the peer exists only as an entry in vNodes, which is enough to
        // count as a connection.
        pnode = new CNode(INVALID_SOCKET, CAddress(CService(CNetAddr("10.0.0.1"), 1), NODE_NETWORK));
        {
            LOCK(cs_vNodes);
            vNodes.push_back(pnode);
        }
        // Taken from the present tip, so the chain must be extended before Connect is called. A
        // test that moves the tip afterwards may have to set the clock again.
        SetMockedTime(Tip()->GetBlockTime() + 60);
    }

    // An empty text means a call with no parameter at all, which is not the same as passing an
    // empty object.
    static UniValue Template(const std::string& strRequest = "")
    {
        return strRequest.empty() ? CallRPC("getblocktemplate") : CallRPC("getblocktemplate", {Params(strRequest)});
    }

    static std::string ErrorOfRequest(const std::string& strRequest)
    {
        return CallErrorOf("getblocktemplate", {Params(strRequest)});
    }

    static std::string LongPollId()
    {
        return find_value(Template(), "longpollid").get_str();
    }

    // Serializes the block to hex and submits it as a proposal. A null reply means that the block
    // was accepted and is turned into the text "null"; otherwise the reply is the reason for
    // refusal.
    static std::string Proposal(const CBlock& block)
    {
        CDataStream ss(SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
        ss << block;
        const UniValue result =
            Template("{\"mode\":\"proposal\",\"data\":\"" + BytesToHex(ss.begin(), ss.end()) + "\"}");
        return result.isNull() ? "null" : result.get_str();
    }
};

} // namespace

TEST_F(BlockTemplateTest, RequestErrors)
{
    Extend(2);
    // Without a peer the template is refused even on a synchronised chain.
    EXPECT_EQ(CallErrorOf("getblocktemplate"), "-9 ZELQuent is not connected!");
    // A null mode counts as an absent one: the request goes on as a template request and gets as
    // far as the peer check, where a mode of a wrong type would give "Invalid mode".
    EXPECT_EQ(ErrorOfRequest("{\"mode\":null}"), "-9 ZELQuent is not connected!");
    Connect();
    const struct {
        const char* pszRequest;
        const char* pszError;
    } cases[] = {
        {"{\"mode\":7}", "-8 Invalid mode"},
        {"{\"mode\":\"work\"}", "-8 Invalid mode"},
        {"{\"mode\":\"proposal\"}", "-3 Missing data String key for proposal"},
        {"{\"mode\":\"proposal\",\"data\":\"00zz\"}", "-22 Block decode failed"},
        {"\"template\"", "-1 JSON value is not an object as expected"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ErrorOfRequest(c.pszRequest), c.pszError) << c.pszRequest;
    // A long-poll id shorter than a hash fails as taking the part after the hash does.
    EXPECT_EQ(ErrorOfRequest("{\"longpollid\":\"00ff\"}").rfind("-1 ", 0), 0u);
    // rfind with position 0 tests for a prefix, so only the error code and the start of the usage
    // text are compared.
    EXPECT_EQ(CallErrorOf("getblocktemplate", {Params("{}"), Params("{}")}).rfind("-1 getblocktemplate ", 0), 0u);

    // Initial download comes after the peer check.
    fImporting = true;
    EXPECT_EQ(CallErrorOf("getblocktemplate"), "-10 ZELQuent is downloading blocks...");
    // The flag is global. The check above is an EXPECT, so this line is reached even when it
    // fails.
    fImporting = false;
}

TEST_F(BlockTemplateTest, ProposalsNeedNoPeer)
{
    const CBlockIndex* pindexOld = Extend(2);
    const CBlock blockKnown = ReadBlock(Tip());
    EXPECT_EQ(Proposal(blockKnown), "duplicate");
    // Built on the parent of the block that Extend returned, so it competes with the tip instead
    // of following it, and its validity is left undecided.
    EXPECT_EQ(Proposal(MineRegtestChildBlock(pindexOld->pprev, {}, 9)), "inconclusive-not-best-prevblk");
    EXPECT_EQ(Proposal(MineRegtestChildBlock(Tip())), "null");
    // A proposal is never stored.
    EXPECT_EQ(Height(), 2);
    CBlock blockBadMerkle = MineRegtestChildBlock(Tip());
    // Changing the root after mining also changes the header's hash, so the proof of work need not
    // hold any more; the reply must name the merkle root all the same.
    blockBadMerkle.hashMerkleRoot = uint256(1);
    EXPECT_EQ(Proposal(blockBadMerkle), "bad-txnmrklroot");
}

// Past the last proof-of-work height no template can be valid: the answer says so, no
// template is built and checked, and a block checked for a proposal is not remembered as
// refused (it comes from no peer and is not stored).
TEST_F(BlockTemplateTest, NoTemplatePastTheLastProofOfWorkHeightAndNoRefusalRemembered)
{
    FakePaymentRules payments;
    // Declared after the fake, so it is destroyed first and the fake is no longer installed when
    // its own lifetime ends.
    ScopedSeam<CMasternodePaymentRules> installPayments{SetMasternodePaymentRules, payments};
    // Stops one block short, so that the next block, the one a template describes, is exactly the
    // last one allowed.
    Extend(Params().LastProofOfWorkHeight() - 1);
    Connect();
    payments.fPayeeValid = false;
    EXPECT_EQ(Proposal(MineRegtestChildBlock(Tip())), "bad-cb-payee");
    payments.fPayeeValid = true;
    EXPECT_EQ(Template()["height"].get_int(), Params().LastProofOfWorkHeight());
    Extend(1);
    // The tip has moved since Connect, so the clock follows it; the refusal below should come from
    // the height and not from a chain that looks out of date.
    SetMockedTime(Tip()->GetBlockTime() + 60);
    // Read before the call: an unchanged count afterwards shows that the refusal came before any
    // payee check.
    const int nChecks = payments.nPayeeChecks;
    EXPECT_EQ(CallErrorOf("getblocktemplate"),
              FormatToString("-1 No proof-of-work block follows height %d: proof of work ended at height %d",
                             Params().LastProofOfWorkHeight(), Params().LastProofOfWorkHeight()));
    EXPECT_EQ(nChecks, payments.nPayeeChecks) << "no template checked";
    LOCK(cs_main);
    // The refusal for "bad-cb-payee" above must have left no entry here.
    EXPECT_TRUE(blockRefusals.empty());
}

TEST_F(BlockTemplateTest, TemplateMembers)
{
    Extend(3);
    Connect();
    const CBlockIndex* pindexTip = Tip();
    const UniValue reply = Template();
    const std::vector<std::string> vKeys = {
        "capabilities", "version", "previousblockhash", "transactions", "coinbaseaux", "coinbasevalue",
        "longpollid", "target", "mintime", "mutable", "noncerange", "curtime", "bits", "height", "votes",
        "payee", "payee_amount", "masternode_payments", "enforce_masternode_payments"};
    // Compares names and order together.
    EXPECT_EQ(reply.getKeys(), vKeys);
    EXPECT_EQ(reply["capabilities"].write(), "[\"proposal\"]");
    EXPECT_EQ(reply["previousblockhash"].get_str(), pindexTip->GetBlockHash().GetHex());
    EXPECT_EQ(reply["height"].get_int(), 4);
    EXPECT_EQ(reply["coinbaseaux"].write(), "{\"flags\":\"\"}");
    EXPECT_EQ(reply["mutable"].write(), "[\"time\",\"transactions\",\"prevblock\"]");
    // The tip's hash in hex, followed directly by the pool's update counter in decimal. The hash
    // has a fixed length, so no separator is needed to split the two.
    EXPECT_EQ(reply["longpollid"].get_str(),
              pindexTip->GetBlockHash().GetHex() + std::to_string(mempool.GetTransactionsUpdated()));
    // Blocks 1..3 on genesis: the median of the last 11 (here 4) times, plus 1.
    EXPECT_EQ(reply["mintime"].get_int64(), pindexTip->GetPastMedianTime() + 1);
    EXPECT_EQ(reply["bits"].get_str(), FormatToString("%08x", pindexTip->nBits));
    EXPECT_EQ(reply["curtime"].get_int64(), GetTimeOrMock());
    // No masternode list: no payee, and both members are texts.
    EXPECT_EQ(reply["payee"].get_str(), "");
    EXPECT_EQ(reply["payee_amount"].get_str(), "");
    EXPECT_TRUE(reply["enforce_masternode_payments"].get_bool());
    EXPECT_TRUE(reply["votes"].empty());
}

// A block's time must be greater than the median of the times before it, hence the plus one. With
// times 100, 160 and 220 the middle one is 160 and mintime is 161.
TEST_F(BlockTemplateTest, MintimeOnAChainOfThreeIsTheMiddleTimePlusOne)
{
    // Genesis and two blocks: the times of the three sorted, the one at position 1.
    Extend(2);
    Connect();
    std::vector<int64_t> vTimes;
    for (const CBlockIndex* p = Tip(); p != nullptr; p = p->pprev)
        vTimes.push_back(p->GetBlockTime());
    ASSERT_EQ(vTimes.size(), 3u);
    std::sort(vTimes.begin(), vTimes.end());
    EXPECT_EQ(Template()["mintime"].get_int64(), vTimes[1] + 1);
}

TEST_F(BlockTemplateTest, CacheKeepsTheListForFiveSecondsAndRebuildsOnATip)
{
    const std::vector<CTransaction> vFanouts = FundSpendPool(keystore, 2);
    Connect();
    AddToSpendPool({SpendPoolTx(keystore, vFanouts, 0, 10000)}, true);
    // This call builds the list, and the five seconds count from here.
    const UniValue first = Template();
    ASSERT_EQ(first["transactions"].size(), 1u);

    AddToSpendPool({SpendPoolTx(keystore, vFanouts, 1, 10000)}, true);
    // At exactly five seconds the old list is still served, although the pool has changed. One
    // second more makes it six, and the second transaction appears.
    SetMockedTime(GetTimeOrMock() + 5);
    EXPECT_EQ(Template()["transactions"].write(), first["transactions"].write());
    SetMockedTime(GetTimeOrMock() + 1);
    EXPECT_EQ(Template()["transactions"].size(), 2u);

    // A new tip rebuilds at once: the block took both.
    ProcessChildOfTip(std::vector<CTransaction>{SpendPoolTx(keystore, vFanouts, 0, 10000),
                                                SpendPoolTx(keystore, vFanouts, 1, 10000)});
    const UniValue after = Template();
    EXPECT_EQ(after["previousblockhash"].get_str(), Tip()->GetBlockHash().GetHex());
    EXPECT_EQ(after["transactions"].size(), 0u);
}

// Needs no chain: the template is filled in by hand. Fees and signature operation counts run
// parallel to the block's transactions, so index 0 belongs to the coinbase, which the result
// leaves out. The child spends the parent with its first and third input, which gives two entries
// in "depends".
TEST(BlockTemplateTransactions, DependsCountsEachInputOfAnEarlierBlockTransaction)
{
    CNewBlockTemplate tmpl;
    CMutableTransaction coinbase;
    coinbase.vin.resize(1);
    coinbase.vin[0].prevout.SetNull();
    coinbase.vout.resize(1);
    CMutableTransaction parent;
    parent.vin.emplace_back(COutPoint(uint256(7), 0));
    parent.vout.resize(2);
    const CTransaction txParent(parent);
    CMutableTransaction child;
    child.vin.emplace_back(COutPoint(txParent.GetHash(), 0));
    child.vin.emplace_back(COutPoint(uint256(8), 0));
    child.vin.emplace_back(COutPoint(txParent.GetHash(), 1));
    tmpl.block.vtx = {CTransaction(coinbase), txParent, CTransaction(child)};
    // The coinbase slot holds the negative sum of the other fees: -(100 + 200).
    tmpl.vFeePerTx = {-300, 100, 200};
    tmpl.vSigOpsPerTx = {1, 2, 3};

    const UniValue txs = BlockTemplateTransactions(tmpl);
    ASSERT_EQ(txs.size(), 2u);
    EXPECT_EQ(txs[0]["hash"].get_str(), txParent.GetHash().GetHex());
    EXPECT_EQ(txs[0]["depends"].write(), "[]");
    EXPECT_EQ(txs[0]["fee"].get_int64(), 100);
    EXPECT_EQ(txs[0]["sigops"].get_int64(), 2);
    // The coinbase holds index 0, so the parent is 1; an input from outside adds nothing.
    EXPECT_EQ(txs[1]["depends"].write(), "[1,1]");
    EXPECT_EQ(txs[1]["fee"].get_int64(), 200);
    EXPECT_EQ(txs[1]["data"].get_str(), EncodeHexTx(CTransaction(child)));
}

TEST_F(BlockTemplateTest, LongPollAnswersOnATipOnStopAndAtOnceForAnOldTip)
{
    Extend(1);
    Connect();
    const std::string strOldId = LongPollId();
    Extend(1);
    // An id naming another tip answers at once.
    EXPECT_EQ(Template("{\"longpollid\":\"" + strOldId + "\"}")["height"].get_int(), 3);

    // Atomic because this thread reads it while the poller may write it. The reply is a plain
    // value and is read only after join.
    std::atomic<bool> fDone{false};
    UniValue reply;
    // Taken before the thread starts, so it names the tip that the poller is to wait on.
    const std::string strId = LongPollId();
    boost::thread poller([&] {
        reply = Template("{\"longpollid\":\"" + strId + "\"}");
        fDone = true;
    });
    // Gives the poller time to reach its wait. One that starts late is not done either, so a slow
    // machine cannot make the next check fail.
    boost::this_thread::sleep_for(boost::chrono::milliseconds(200));
    EXPECT_FALSE(fDone);
    Extend(1);
    poller.join();
    EXPECT_EQ(reply["height"].get_int(), 4);

    // Any other value waits on the current tip; the stop hook's wake-up ends it.
    std::string strError;
    fDone = false;
    boost::thread stopped([&] {
        strError = ErrorOfRequest("{\"longpollid\":1}");
        fDone = true;
    });
    boost::this_thread::sleep_for(boost::chrono::milliseconds(200));
    EXPECT_FALSE(fDone);
    // The stop comes before the wake-up: a poller woken first would find the RPC layer still
    // running and could go back to waiting.
    InterruptRPC();
    {
        LOCK(csBestBlock);
        cvBlockChange.notify_all();
    }
    stopped.join();
    EXPECT_EQ(strError, "-9 Shutting down");
}
