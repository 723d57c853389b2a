/*
 * Points the process-wide data directory, log and chain databases at a temporary directory for as
 * long as an object lives, and lets go of them in the destructor. All of this is global state, so
 * two such objects must not overlap.
 */
#ifndef ZELQUENT_BENCH_BENCHCHAINSTATE_H
#define ZELQUENT_BENCH_BENCHCHAINSTATE_H

// A regression-test node's chain state on disk for the block-processing benchmarks.

#include "blockdbinit.h"
#include "blockimport.h"
#include "chainlocks.h"
#include "chainparams.h"
#include "coinsviewdb.h"
#include "flushstate.h"
#include "logging.h"
#include "test/chaindatabases.h"
#include "test/util/tempdir.h"
#include "txmempool.h"
#include "util.h"

#include <boost/filesystem.hpp>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

/** The chain state of a node on its first start, in a data directory of its own. */
class BenchChainState
{
public:
    // Declared first and so destroyed last: the directory goes only after the destructor body has
    // closed the databases in it.
    TemporaryDirectory dir{"zelq-bench-chain"};
    const boost::filesystem::path path = dir.Path();
    std::unique_ptr<CCoinsViewDB> pcoinsdb;

    explicit BenchChainState(bool fBenchLog = false)
    {
        const std::string strArg = "-datadir=" + path.string();
        const char* argv[] = {"bench_zelquent", strArg.c_str()};
        ParseCommandLineOptions(2, argv);
        SelectParams(CBaseChainParams::REGTEST);
        // Drops the path remembered from an earlier node, so that GetDataDirectory below follows
        // the new -datadir.
        ResetDataDirectoryCache();
        SetDebugLogPath((GetDataDirectory() / "debug.log").string());
        SetLogCategories(fBenchLog ? std::vector<std::string>{"bench"} : std::vector<std::string>{});
        boost::filesystem::create_directories(GetDataDirectory() / "blocks");
        OpenTestChainDatabases(pcoinsdb, 8 << 20, true);
        if (!LoadBlockIndex())
            std::abort();
    }

    ~BenchChainState()
    {
        {
            LOCK(cs_main);
            // The next node in this process must not inherit this one's flush time.
            nLastFlushTime = 0;
        }
        mempool.Clear();
        CloseTestChainDatabases(pcoinsdb);
        ClearBlocksAwaitingParent();
        SetLogCategories({});
        SetDebugLogPath("");
        ResetDataDirectoryCache();
    }
};

#endif // ZELQUENT_BENCH_BENCHCHAINSTATE_H
