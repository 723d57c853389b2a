#ifndef ZELQUENT_BENCH_WALLETBENCHDIR_H
#define ZELQUENT_BENCH_WALLETBENCHDIR_H

#include "chainparams.h"
#include "test/util/tempdir.h"
#include "util.h"
#include "wallet/db.h"

#include <algorithm>
#include <cstdlib>
#include <string>

// One data directory for the wallet benchmarks of this process, removed at exit.
class WalletBenchDir
{
public:
    TemporaryDirectory dir{"zelq-bench-wallet"};
    WalletBenchDir()
    {
        Select();
        walletDbEnv.Open(GetDataDirectory());
    }
    ~WalletBenchDir() { walletDbEnv.Flush(true); }

    /** Makes it the data directory again, on the main network, after a benchmark that ran
     *  a node in a directory of its own. */
    void Select() const
    {
        const std::string strArg = "-datadir=" + dir.Path().string();
        const char* argv[] = {"bench_zelquent", strArg.c_str()};
        ParseCommandLineOptions(2, argv);
        SelectParams(CBaseChainParams::MAIN);
        ResetDataDirectoryCache();
    }
};

/** nDefault, or fewer where ZELQ_BENCH_SPEND_OUTPUTS says so (the run-once test sets it). */
inline int ScaledOutputs(int nDefault)
{
    const char* pszCount = std::getenv("ZELQ_BENCH_SPEND_OUTPUTS");
    return pszCount != nullptr ? std::min(nDefault, std::max(2, std::atoi(pszCount))) : nDefault;
}

/** The directory, selected again: a benchmark run before this one may have run a node in a
 *  directory of its own, which is gone by now. */
inline WalletBenchDir& BenchDir()
{
    static WalletBenchDir dir;
    dir.Select();
    return dir;
}

#endif // ZELQUENT_BENCH_WALLETBENCHDIR_H
