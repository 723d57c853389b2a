/*
 * Tests the RPC calls that block until a new tip, a given block or a given height is reached. They
 * answer from notifiedBlock, the record of the block announced last, which changes through
 * RPCNotifyBlockChange and not by adding to the index. So a test can prepare blocks first and
 * decide later when the waiters learn of them. Calls that should block run in a Waiter, and
 * stopping the RPC layer and then waking the waiters ends them.
 */
#include "rpc/blockwait.h"

#include "chainlocks.h"
#include "rpc/blockchange.h"
#include "rpc/server.h"
#include "sync.h"

#include "test/util/chainsetup.h"

#include <univalue.h>

#include <gtest/gtest.h>

#include <boost/thread/thread.hpp>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace {

class BlockWaitTest : public BlockTreeTest
{
protected:
    CBlockIndex* ptip = nullptr;

    void SetUp() override
    {
        BlockTreeTest::SetUp();
        {
            LOCK(cs_main);
            ptip = AddBlocks(nullptr, 5); // heights 0 to 4
            Activate(ptip);
        }
        {
            LOCK(cs_notifiedBlock);
            // The record is global. It is cleared before the tip is announced, so that a block
            // from an earlier test cannot affect how the announcement is taken.
            notifiedBlock = NotifiedBlock();
        }
        StartRPC();
        RPCNotifyBlockChange(ptip->GetBlockHash());
    }

    void TearDown() override
    {
        InterruptRPC();
        WakeBlockWaiters();
        BlockTreeTest::TearDown();
    }

    // Null arguments are left out, not passed as null: Args() is an empty array. A second argument
    // given without a first would therefore move into first place.
    static UniValue Args(const UniValue& first = NullUniValue, const UniValue& second = NullUniValue)
    {
        UniValue params(UniValue::VARR);
        if (!first.isNull())
            params.push_back(first);
        if (!second.isNull())
            params.push_back(second);
        return params;
    }

    static std::string Reply(const CBlockIndex* pindex)
    {
        return "{\"hash\":\"" + pindex->GetBlockHash().GetHex() + "\",\"height\":" + std::to_string(pindex->nHeight) +
               "}";
    }

    // Adds the block to the index only. No waiter hears of it until the test announces its hash.
    CBlockIndex* Extend(CBlockIndex* pprev)
    {
        LOCK(cs_main);
        return AddBlocks(pprev, 1);
    }
};

/** Runs a wait command on a thread of its own; Result waits for its reply. */
class Waiter
{
public:
    Waiter(UniValue (*pfn)(const UniValue&, bool), const UniValue& params)
        : thread([this, pfn, params]() {
              // The reply is stored before the flag is set, so a waiter that reports itself done
              // has its reply complete.
              reply = pfn(params, false).write();
              fDone = true;
          })
    {
    }
    ~Waiter()
    {
        // Still waiting (its test failed): stop the RPC layer so that it returns.
        if (thread.joinable()) {
            InterruptRPC();
            WakeBlockWaiters();
            thread.join();
        }
    }

    bool Done() const { return fDone; }
    /** The reply, or "" when none came within the bound. */
    std::string Result(int nMillis = 3000)
    {
        // A successful join makes the reply readable without a lock and leaves the destructor
        // nothing to do. After a time-out the thread runs on, and the destructor ends it.
        if (!thread.try_join_for(boost::chrono::milliseconds(nMillis)))
            return "";
        return reply;
    }

private:
    std::string reply;
    std::atomic<bool> fDone{false};
    // Declared last: members are initialised in order of declaration, so the reply and the flag
    // exist before the thread that writes them starts.
    boost::thread thread;
};

// Lets waiters reach their wait before the next step. For waitfornewblock this matters, as it
// counts only a change after its start as new: if it began after the announcement, it would wait
// for another one.
void Pause()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

TEST_F(BlockWaitTest, ConditionsThatHoldReturnAtOnce)
{
    const std::string strTip = Reply(ptip);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(waitforblock(Args(ptip->GetBlockHash().GetHex()), false).write(), strTip);
    EXPECT_EQ(waitforblockheight(Args(4), false).write(), strTip);
    EXPECT_EQ(waitforblockheight(Args(-7), false).write(), strTip);
    // With a time-out and nothing new: the last notified block.
    EXPECT_EQ(waitfornewblock(Args(1), false).write(), strTip);
    EXPECT_EQ(waitfornewblock(Args(-5), false).write(), strTip) << "a deadline in the past: one test";
    // An unknown hash with a limit of 20 milliseconds: running out of time is not an error, and
    // the last notified block is returned.
    EXPECT_EQ(waitforblock(Args(uint256(0x1234).GetHex(), 20), false).write(), strTip);
    EXPECT_EQ(waitforblockheight(Args(5, 20), false).write(), strTip);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
}

TEST_F(BlockWaitTest, NewTipsWakeTheWaiters)
{
    CBlockIndex* pnext = Extend(ptip);   // height 5
    CBlockIndex* pafter = Extend(pnext); // height 6
    Waiter newBlock(&waitfornewblock, Args());
    Waiter height6(&waitforblockheight, Args(6));
    // The limit of a minute is far beyond the three seconds Result allows, so a reply in time must
    // come from the notification.
    Waiter byHash(&waitforblock, Args(pafter->GetBlockHash().GetHex(), 60000));
    Pause();
    EXPECT_FALSE(newBlock.Done());

    RPCNotifyBlockChange(pnext->GetBlockHash());
    EXPECT_EQ(newBlock.Result(), Reply(pnext));
    Pause();
    EXPECT_FALSE(height6.Done()) << "height 5 is not 6";
    EXPECT_FALSE(byHash.Done());

    RPCNotifyBlockChange(pafter->GetBlockHash());
    EXPECT_EQ(height6.Result(), Reply(pafter));
    EXPECT_EQ(byHash.Result(), Reply(pafter));
}

TEST_F(BlockWaitTest, AnotherTipOfTheSameHeightIsNew)
{
    CBlockIndex* pother;
    {
        LOCK(cs_main);
        // Same height as the tip but another hash, so a comparison of heights alone would miss it.
        pother = AddBlocks(ptip->pprev, 1); // height 4 beside the tip
    }
    Waiter newBlock(&waitfornewblock, Args());
    Pause();
    RPCNotifyBlockChange(pother->GetBlockHash());
    EXPECT_EQ(newBlock.Result(), Reply(pother));
}

TEST_F(BlockWaitTest, StoppingTheRPCLayerReleasesWaitersWithoutTimeOut)
{
    // A time-out of 0 means no limit, the same as leaving it out.
    Waiter newBlock(&waitfornewblock, Args(0));
    Waiter never(&waitforblock, Args(uint256(0x4321).GetHex()));
    Waiter high(&waitforblockheight, Args(1000000));
    Pause();
    EXPECT_FALSE(newBlock.Done() || never.Done() || high.Done());

    const auto started = std::chrono::steady_clock::now();
    // Stop first, then wake: a waiter woken earlier would see neither its condition met nor the
    // layer stopped, and would sleep again.
    InterruptRPC();
    WakeBlockWaiters();
    // Not an error: each reports the block notified last.
    EXPECT_EQ(newBlock.Result(), Reply(ptip));
    EXPECT_EQ(never.Result(), Reply(ptip));
    EXPECT_EQ(high.Result(), Reply(ptip));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
}

TEST_F(BlockWaitTest, NotificationsNeverStepBack)
{
    auto Notified = []() {
        LOCK(cs_notifiedBlock);
        return notifiedBlock.hash;
    };
    // A late notification of an ancestor of the notified tip changes nothing.
    RPCNotifyBlockChange(ptip->pprev->pprev->GetBlockHash());
    EXPECT_EQ(Notified(), ptip->GetBlockHash());
    RPCNotifyBlockChange(ptip->GetBlockHash());
    EXPECT_EQ(Notified(), ptip->GetBlockHash());
    // A reorganisation to a lower tip on another branch is announced as it is.
    CBlockIndex* pbranch;
    {
        LOCK(cs_main);
        // Built on height 2, this block has height 3, below the notified 4. It is not an ancestor
        // of the notified tip, so unlike the late notification above it is taken.
        pbranch = AddBlocks(ptip->pprev->pprev, 1); // height 3
    }
    RPCNotifyBlockChange(pbranch->GetBlockHash());
    EXPECT_EQ(Notified(), pbranch->GetBlockHash());
    EXPECT_EQ(waitfornewblock(Args(1), false).write(), Reply(pbranch));
    // A hash the index does not hold changes nothing either.
    RPCNotifyBlockChange(uint256(0x5555));
    EXPECT_EQ(Notified(), pbranch->GetBlockHash());
}

} // namespace
