#ifndef ZELQUENT_BENCH_BENCHCHAINSTATE_H
#define ZELQUENT_BENCH_BENCHCHAINSTATE_H

// A regression-test node's chain state on disk for the block-processing benchmarks.

#include "blockdbinit.h"
#include "blockfiles.h"
#include "blockimport.h"
#include "blocktree.h"
#include "blocktreedb.h"
#include "chainparams.h"
#include "chainstate.h"
#include "coinsviewdb.h"
#include "flushstate.h"
#include "logging.h"
#include "txmempool.h"
#include "util.h"
#include "zerocoindb.h"

#include <boost/filesystem.hpp>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

/** The chain state of a node on its first start, in a data directory of its own. */
class BenchChainState
{
public:
    boost::filesystem::path path;
    std::unique_ptr<CCoinsViewDB> pcoinsdb;

    explicit BenchChainState(bool fBenchLog = false)
        : path(boost::filesystem::temp_directory_path() /
               boost::filesystem::unique_path("zelq-bench-chain-%%%%-%%%%-%%%%"))
    {
        boost::filesystem::create_directories(path);
        const std::string strArg = "-datadir=" + path.string();
        const char* argv[] = {"bench_zelquent", strArg.c_str()};
        ParseCommandLineOptions(2, argv);
        SelectParams(CBaseChainParams::REGTEST);
        ResetDataDirectoryCache();
        SetDebugLogPath((GetDataDirectory() / "debug.log").string());
        SetLogCategories(fBenchLog ? std::vector<std::string>{"bench"} : std::vector<std::string>{});
        boost::filesystem::create_directories(GetDataDirectory() / "blocks");
        pblocktree = new CBlockTreeDB(8 << 20);
        zerocoinDB = new CZerocoinDB(1 << 20);
        pcoinsdb.reset(new CCoinsViewDB(8 << 20));
        {
            LOCK(cs_main);
            pcoinsTip = new CCoinsViewCache(pcoinsdb.get());
        }
        if (!LoadBlockIndex())
            std::abort();
    }

    ~BenchChainState()
    {
        {
            LOCK(cs_main);
            delete pcoinsTip;
            pcoinsTip = nullptr;
            nLastFlushTime = 0;
        }
        pcoinsdb.reset();
        delete pblocktree;
        pblocktree = nullptr;
        delete zerocoinDB;
        zerocoinDB = nullptr;
        mempool.Clear();
        UnloadBlockIndex();
        UnloadBlockFileInfo();
        ClearBlocksAwaitingParent();
        SetLogCategories({});
        SetDebugLogPath("");
        ResetDataDirectoryCache();
        boost::system::error_code ec;
        boost::filesystem::remove_all(path, ec);
    }
};

#endif // ZELQUENT_BENCH_BENCHCHAINSTATE_H
