#ifndef ZELQUENT_TEST_MINERLOOPTEST_H
#define ZELQUENT_TEST_MINERLOOPTEST_H

// Header-only: the staking wallet's chain with a small key pool, a peer in the node list
// on request and the staking loop on a thread of its own.

#include "minerloop.h"
#include "net.h"
#include "netstart.h"
#include "nodelist.h"
#include "sync.h"
#include "util.h"
#include "utiltime.h"

#include "test/util/stakingwalletsetup.h"

#include <boost/thread/thread.hpp>

#include <functional>

class MinerLoopTest : public StakingWalletTest
{
protected:
    MinerLoopTest() { AddProcessStateReset(&ResetMinerLoopState); }

    void SetUp() override
    {
        // A small pool keeps encryption quick and the pool's size easy to follow.
        SetArgValue("-keypool", "5");
        StakingWalletTest::SetUp();
        wallet->TopUpKeyPool();
    }

    void TearDown() override
    {
        // Miners that a failed case left running would still use the wallet deleted below.
        GenerateCoins(false, nullptr, 0);
        StopLoop();
        NetCleanup();
        StakingWalletTest::TearDown();
    }

    /** A peer in the node list, as the staking loop and the block announcement see it. */
    CNode* AddPeer()
    {
        CNode* pnode = new CNode(INVALID_SOCKET, CAddress(CService(CNetAddr("10.0.0.1"), 1), NODE_NETWORK));
        LOCK(cs_vNodes);
        vNodes.push_back(pnode);
        return pnode;
    }

    void StartLoop(bool fProofOfStake)
    {
        CWallet* pwallet = wallet.get();
        loop = boost::thread([pwallet, fProofOfStake] {
            try {
                ZELQuentMiner(pwallet, fProofOfStake);
            } catch (const boost::thread_interrupted&) {
            }
        });
    }

    void StopLoop()
    {
        if (!loop.joinable())
            return;
        loop.interrupt();
        loop.join();
    }

    /** Polls fn every 20 ms until nMillis have passed: a bound for a loaded machine under a
     *  sanitizer, where a miner thread at the lowest priority can take more than a minute
     *  for one block. */
    static bool WaitFor(const std::function<bool()>& fn, int nMillis = 180000)
    {
        const int64_t nDeadline = GetTimeMilliseconds() + nMillis;
        while (!fn()) {
            if (GetTimeMilliseconds() >= nDeadline)
                return fn();
            boost::this_thread::sleep_for(boost::chrono::milliseconds(20));
        }
        return true;
    }

    boost::thread loop;
};

#endif // ZELQUENT_TEST_MINERLOOPTEST_H
