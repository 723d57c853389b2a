// The spending and reporting goals, over 10,000 outputs:
//   SelectCoinsMinConf, small even outputs and an odd target (no exact subset)  <= 100 ms
//   a send (creation and commit) from 10,000 outputs                            <= 1 s
//     (counter "cs_main_ms": how long creation held cs_main)
//   listtransactions of 10,000 entries                                          <= 200 ms
//   getbalance "*" over 10,000 transactions                                     <= 50 ms
// ZELQ_BENCH_SPEND_OUTPUTS scales the output count down (the run-once test uses it).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include <univalue.h>

#include "curve_contexts.h"
#include "key.h"
#include "script/standard.h"
#include "test/util/spendchain.h"
#include "wallet/rpcbalance.h"
#include "wallet/rpclisting.h"
#include "wallet/wallet.h"
#include "wallet/walletdb.h"
#include "wallet/walletseam.h"
#include "walletbenchdir.h"

namespace {

int OutputCount()
{
    const char* pszCount = std::getenv("ZELQ_BENCH_SPEND_OUTPUTS");
    return pszCount != nullptr ? std::max(2, std::atoi(pszCount)) : 10000;
}

CScript ForeignScript()
{
    CKey key;
    key.MakeNewKey(true);
    return GetScriptForDestination(key.GetPubKey().GetID());
}

void SelectFromSmallOutputs(benchmark::State& state)
{
    EnsureCurveContexts();
    BenchDir();
    CWallet wallet;
    const int nOutputs = OutputCount();
    std::list<CWalletTx> lTx;
    std::vector<COutput> vCoins;
    for (int i = 0; i < nOutputs; i++) {
        CMutableTransaction mtx;
        mtx.nLockTime = static_cast<uint32_t>(i);
        mtx.vout.emplace_back(2 * (1000 + i % 500) * 1000, CScript());
        lTx.emplace_back(&wallet, CTransaction(mtx));
        vCoins.emplace_back(&lTx.back(), 0, 10, true);
    }
    // Even values and an odd target: no subset is exact, every search runs in full.
    const CAmount nTarget = 2 * 1000 * 1000 * 100 + 1;
    LOCK2(cs_main, wallet.cs_wallet);
    for (auto _ : state) {
        CSelectedCoins setCoins;
        CAmount nValue = 0;
        benchmark::DoNotOptimize(wallet.SelectCoinsMinConf(nTarget, 1, 6, vCoins, setCoins, nValue));
    }
}
BENCHMARK(SelectFromSmallOutputs)->Unit(benchmark::kMillisecond);

/** A wallet over the synthetic chain holding nOutputs coins of one key, one transaction
 *  each, published to the commands. */
class SpendBenchWallet
{
public:
    explicit SpendBenchWallet(const std::string& strFile, int nOutputs)
    {
        chain.SetUp();
        CWalletDB(strFile, "cr+");
        pwallet.reset(new CWallet(strFile));
        pwallet->TopUpKeyPool();
        const CScript script = GetScriptForDestination(pwallet->GenerateNewKey().GetID());
        CWalletDB walletdb(strFile);
        for (int i = 0; i < nOutputs; i++)
            chain.AddTx(*pwallet, {CTxOut(CENT + i, script)}, 10 + i % 100, false, &walletdb);
        walletSeam.Publish(pwallet.get());
    }
    ~SpendBenchWallet()
    {
        walletSeam.Publish(nullptr);
        pwallet.reset();
        chain.TearDown();
    }

    SpendChain chain;
    std::unique_ptr<CWallet> pwallet;
};

void SendFromManyOutputs(benchmark::State& state)
{
    EnsureCurveContexts();
    BenchDir();
    SpendBenchWallet bench("spend.dat", OutputCount());
    const CScript scriptTo = ForeignScript();
    double dMainMillis = 0;
    int nRuns = 0;
    for (auto _ : state) {
        state.PauseTiming();
        mempool.Clear();
        state.ResumeTiming();
        CReserveKey reservekey(bench.pwallet.get());
        CWalletTx wtx;
        CAmount nFee = 0;
        std::string strFail;
        const auto start = std::chrono::steady_clock::now();
        if (!bench.pwallet->CreateTransaction({{scriptTo, 5 * CENT}}, wtx, reservekey, nFee, strFail)) {
            state.SkipWithError(strFail.c_str());
            break;
        }
        dMainMillis += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        nRuns++;
        // Committed and then forgotten, so every run spends from the same outputs.
        bench.pwallet->CommitTransaction(wtx, reservekey);
        state.PauseTiming();
        {
            LOCK(bench.pwallet->cs_wallet);
            for (const CTxIn& txin : wtx.vin)
                bench.pwallet->mapTxSpends.erase(txin.prevout);
        }
        state.ResumeTiming();
    }
    if (nRuns > 0)
        state.counters["cs_main_ms"] = dMainMillis / nRuns;
}
BENCHMARK(SendFromManyOutputs)->Unit(benchmark::kMillisecond);

void ListAndBalance(benchmark::State& state, const char* pszMethod, const std::string& strParams)
{
    EnsureCurveContexts();
    BenchDir();
    SpendBenchWallet bench(std::string(pszMethod) + ".dat", OutputCount());
    UniValue params;
    params.read(strParams);
    for (auto _ : state) {
        if (std::string(pszMethod) == "listtransactions")
            benchmark::DoNotOptimize(listtransactions(params, false));
        else
            benchmark::DoNotOptimize(getbalance(params, false));
    }
}

void ListTransactions(benchmark::State& state)
{
    ListAndBalance(state, "listtransactions", "[\"*\", " + std::to_string(OutputCount()) + "]");
}
BENCHMARK(ListTransactions)->Unit(benchmark::kMillisecond);

void GetBalanceOfEverything(benchmark::State& state)
{
    ListAndBalance(state, "getbalance", "[\"*\"]");
}
BENCHMARK(GetBalanceOfEverything)->Unit(benchmark::kMillisecond);

} // namespace
