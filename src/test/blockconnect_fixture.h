#ifndef ZELQUENT_TEST_BLOCKCONNECT_FIXTURE_H
#define ZELQUENT_TEST_BLOCKCONNECT_FIXTURE_H

// What the tests of connecting, disconnecting and verifying blocks share: a regression-
// test chain on disk (RegtestChainTest), script-check workers, and a fingerprint of the
// whole coins state.

#include <gtest/gtest.h>

#include <boost/thread/thread.hpp>

#include "chainstate.h"
#include "coins.h"
#include "coinsviewdb.h"
#include "primitives/block.h"
#include "scriptcheck.h"
#include "test/util/regtestchainsetup.h"
#include "test/util/seamfakes.h"
#include "test/util/seams.h"

/** nThreads script-check threads (the connecting thread among them) for its lifetime. */
class ScriptCheckWorkers
{
public:
    explicit ScriptCheckWorkers(int nThreads)
    {
        nScriptCheckThreads = nThreads;
        for (int i = 1; i < nThreads; i++)
            workers.create_thread(&ThreadScriptCheck);
    }
    ~ScriptCheckWorkers()
    {
        workers.interrupt_all();
        workers.join_all();
        nScriptCheckThreads = 0;
    }

private:
    boost::thread_group workers;
};

/** The coins state written through to the database and summed up there. */
struct CoinsFingerprint {
    uint256 hashBlock;
    uint64_t nTransactions = 0;
    uint64_t nTransactionOutputs = 0;
    uint256 hashSerialized;
    CAmount nTotalAmount = 0;

    bool operator==(const CoinsFingerprint& b) const
    {
        return hashBlock == b.hashBlock && nTransactions == b.nTransactions &&
               nTransactionOutputs == b.nTransactionOutputs && hashSerialized == b.hashSerialized &&
               nTotalAmount == b.nTotalAmount;
    }
};

class BlockConnectTest : public RegtestChainTest
{
protected:
    /** Flushes pcoinsTip into the coins database and fingerprints what is stored. */
    CoinsFingerprint Fingerprint()
    {
        LOCK(cs_main);
        EXPECT_TRUE(pcoinsTip->Flush());
        CCoinsStats stats;
        EXPECT_TRUE(pcoinsdb->GetStats(stats));
        CoinsFingerprint fp;
        fp.hashBlock = stats.hashBlock;
        fp.nTransactions = stats.nTransactions;
        fp.nTransactionOutputs = stats.nTransactionOutputs;
        fp.hashSerialized = stats.hashSerialized;
        fp.nTotalAmount = stats.nTotalAmount;
        return fp;
    }

    static CCoinsView* CoinsTip()
    {
        LOCK(cs_main);
        return pcoinsTip;
    }

    static CBlockIndex* Tip()
    {
        LOCK(cs_main);
        return chainActive.Tip();
    }

    /** Stores block and connects it on the tip; the refusal's state on failure. */
    CValidationState StoreAndConnect(const CBlock& block, CBlockIndex** ppindex = nullptr)
    {
        CValidationState state;
        CBlockIndex* pindex = chain->Store(block, state);
        if (ppindex != nullptr)
            *ppindex = pindex;
        if (pindex != nullptr)
            chain->Connect(block, pindex, state);
        return state;
    }
};

#endif // ZELQUENT_TEST_BLOCKCONNECT_FIXTURE_H
