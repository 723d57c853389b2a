#ifndef ZELQUENT_TEST_STORAGETESTSETUP_H
#define ZELQUENT_TEST_STORAGETESTSETUP_H

// A fresh data directory for each test, on the unit-test network (regression test where a
// test asks), removed afterwards.

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <memory>
#include <string>
#include <vector>

#include "abortnode.h"
#include "blockfiles.h"
#include "blocktree.h"
#include "blocktreedb.h"
#include "chainparams.h"
#include "chainlocks.h"
#include "coinsviewdb.h"
#include "flushstate.h"
#include "shutdown.h"
#include "logging.h"
#include "logsetup.h"
#include "test/chaindatabases.h"
#include "test/util/setup.h"
#include "util.h"

// The curve contexts are held (by BasicTestingSetup) as the daemon holds them: compressing
// a coin's script checks its public key.
class StorageTest : public BasicTestingSetup
{
protected:
    boost::filesystem::path pathDataDir;

    // The storage code's debug categories are on throughout, so their lines can be checked.
    std::vector<std::string> ExtraArgs() const override { return {"-debug=coindb", "-debug=zero"}; }

    void SetUp() override
    {
        BasicTestingSetup::SetUp();
        pathDataDir = DataDirRoot();
        SetLogCategories(DebugCategoriesFromOptions());
    }

    // The network-specific data directory.
    boost::filesystem::path NetDir() const { return GetDataDirectory(); }
};

// The chain state's databases on disk in the data directory (regression-test network,
// whose blocks need no real proof of work), with pcoinsTip over the coins database; they
// are closed afterwards (with the zerocoin database, if a derived fixture opened one) and
// the block index, the block-file bookkeeping and the flush clock reset.
class ChainStorageTest : public StorageTest
{
protected:
    std::unique_ptr<CCoinsViewDB> pcoinsdb;

    CBaseChainParams::Network Network() const override { return CBaseChainParams::REGTEST; }

    void SetUp() override
    {
        StorageTest::SetUp();
        // Start-up makes the blocks directory before it opens the block tree inside it.
        boost::filesystem::create_directories(NetDir() / "blocks");
        OpenTestChainDatabases(pcoinsdb, 1 << 20, false);
    }

    void TearDown() override
    {
        // Also closes a zerocoin database a derived fixture opened.
        CloseTestChainDatabases(pcoinsdb);
        {
            LOCK(cs_main);
            nLastFlushTime = 0;
        }
        SetFreeSpaceQueryForTests(nullptr);
        fStopRequested = false;
        StorageTest::TearDown();
    }
};

#endif // ZELQUENT_TEST_STORAGETESTSETUP_H
