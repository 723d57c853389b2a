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

    /** Polls fn every 20 ms for up to nMillis: a bound for a loaded machine under a
     *  sanitizer, where one mined block can take several seconds. */
    static bool WaitFor(const std::function<bool()>& fn, int nMillis = 60000)
    {
        for (int i = 0; i < nMillis / 20; i++) {
            if (fn())
                return true;
            boost::this_thread::sleep_for(boost::chrono::milliseconds(20));
        }
        return fn();
    }

    boost::thread loop;
};

#endif // ZELQUENT_TEST_MINERLOOPTEST_H
