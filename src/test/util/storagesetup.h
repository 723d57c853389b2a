#ifndef ZELQUENT_TEST_UTIL_STORAGESETUP_H
#define ZELQUENT_TEST_UTIL_STORAGESETUP_H

// The storage members of the chain fixtures (chainsetup.h): a fresh data directory with
// the storage code's log categories on, and the chain state's databases in it.

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <memory>
#include <string>
#include <vector>

#include "abortnode.h"
#include "blockfiles.h"
#include "blockrecords.h"
#include "blocktree.h"
#include "blocktreedb.h"
#include "chainparams.h"
#include "chainlocks.h"
#include "coinsviewdb.h"
#include "flushstate.h"
#include "leveldbwrapper.h"
#include "logging.h"
#include "logsetup.h"
#include "shutdown.h"
#include "test/chaindatabases.h"
#include "test/util/chainsetup.h"
#include "test/util/seams.h"
#include "util.h"

/** The storage layer's process-wide state as at start: the flush clock at zero, the
 *  block-file bookkeeping empty, the test hooks of free space and of LevelDB's
 *  environment and the memory-pool lookup back to their defaults. The databases are the
 *  fixture's that opened them, which closes them. */
inline void ResetStorageState()
{
    {
        LOCK(cs_main);
        nLastFlushTime = 0;
    }
    UnloadBlockFileInfo();
    SetFreeSpaceQueryForTests(nullptr);
    CLevelDBWrapper::SetEnvironmentForTests(nullptr);
    SetMempoolTxSource(nullptr);
}

// The curve contexts are held (by BasicTestingSetup) as the daemon holds them: compressing
// a coin's script checks its public key.
class StorageTest : public ChainTestingSetup
{
protected:
    boost::filesystem::path pathDataDir;

    StorageTest()
    {
        AddProcessStateReset(&ResetSeams);
        AddProcessStateReset(&ResetStorageState);
    }

    // The storage code's debug categories are on throughout, so their lines can be checked.
    std::vector<std::string> ExtraArgs() const override { return {"-debug=coindb", "-debug=zero"}; }

    void SetUp() override
    {
        ChainTestingSetup::SetUp();
        pathDataDir = DataDirRoot();
        SetLogCategories(DebugCategoriesFromOptions());
    }

    // The network-specific data directory.
    boost::filesystem::path NetDir() const { return GetDataDirectory(); }
};

// The chain state's databases on disk in the data directory (regression-test network,
// whose blocks need no real proof of work), with pcoinsTip over the coins database; they
// are closed afterwards (with the zerocoin database, if a derived fixture opened one).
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
        StorageTest::TearDown();
    }
};

#endif // ZELQUENT_TEST_UTIL_STORAGESETUP_H
