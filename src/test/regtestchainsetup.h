#ifndef ZELQUENT_TEST_REGTESTCHAINSETUP_H
#define ZELQUENT_TEST_REGTESTCHAINSETUP_H

// A regression-test chain for each test, the genesis block connected and the chain ready to
// grow: on disk over the chain-state databases of a fresh data directory (ChainStorageTest)
// plus a zerocoin database, where CloseAndReopen closes and reopens everything as a restart
// would; or in memory, over a coins cache on an empty view.

#include <memory>

#include "blocktree.h"
#include "blocktreedb.h"
#include "chainstate.h"
#include "coins.h"
#include "coinsviewdb.h"
#include "flushstate.h"
#include "test/chaindatabases.h"
#include "test/util/eccenvironment.h"
#include "test/regtestchain.h"
#include "test/storagetestsetup.h"
#include "validationstate.h"
#include "zerocoindb.h"

class RegtestChainTest : public ChainStorageTest
{
protected:
    std::unique_ptr<RegtestChain> chain;

    virtual RegtestChain::Storage Storage() const { return RegtestChain::Storage::ON_DISK; }

    void SetUp() override
    {
        ChainStorageTest::SetUp();
        zerocoinDB = new CZerocoinDB(1 << 20);
        chain.reset(new RegtestChain(Storage()));
        chain->Genesis();
    }

    void TearDown() override
    {
        chain.reset();
        fVerifyingBlocks = false;
        fReindex = false;
        fTxIndex = true;
        {
            LOCK(cs_main);
            mapZerocoinspends.clear();
        }
        ChainStorageTest::TearDown();
    }

    /** Flushes the chain state, closes the databases and unloads the index, then opens
     *  the databases again with an empty index, as the next start finds them. */
    void CloseAndReopen()
    {
        CValidationState state;
        ASSERT_TRUE(FlushStateToDisk(state, FLUSH_ALWAYS));
        CloseTestChainDatabases(pcoinsdb);
        OpenTestChainDatabases(pcoinsdb, 1 << 20, true);
    }
};

class RegtestMemoryChainTest : public StorageTest
{
protected:
    CCoinsView viewEmpty;
    std::unique_ptr<CCoinsViewCache> coinsTip;
    std::unique_ptr<RegtestChain> chain;

    CBaseChainParams::Network Network() const override { return CBaseChainParams::REGTEST; }

    void SetUp() override
    {
        StorageTest::SetUp();
        {
            LOCK(cs_main);
            coinsTip.reset(new CCoinsViewCache(&viewEmpty));
            pcoinsTip = coinsTip.get();
        }
        chain.reset(new RegtestChain(RegtestChain::Storage::IN_MEMORY));
        chain->Genesis();
    }

    void TearDown() override
    {
        chain.reset();
        UnloadBlockIndex();
        {
            LOCK(cs_main);
            pcoinsTip = nullptr;
        }
        coinsTip.reset();
        StorageTest::TearDown();
    }
};

#endif // ZELQUENT_TEST_REGTESTCHAINSETUP_H
