// The spending and reporting goals, over 10,000 outputs:
//   SelectCoinsMinConf, small even outputs and an odd target (no exact subset)  <= 100 ms
//   a send (creation and commit) from 10,000 outputs                            <= 1 s
//     (counter "cs_main_ms": how long creation held cs_main)
//   sendtoaddress of 0.01 from 1-ZELQ outputs                                   <= 3 x its floor
//   sendmany to 500 addresses, 0.01 each, from outputs of 0.011 (some 500 inputs) <= 2 s
//   listtransactions of 10,000 entries                                          <= 200 ms
//   getbalance "*" over 10,000 transactions                                     <= 50 ms
// ZELQ_BENCH_SPEND_OUTPUTS scales the output count down (the run-once test uses it).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include <univalue.h>

#include "curve_contexts.h"
#include "base58.h"
#include "key.h"
#include "script/standard.h"
#include "test/util/spendchain.h"
#include "wallet/rpcbalance.h"
#include "wallet/rpclisting.h"
#include "wallet/rpcsend.h"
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
    SpendBenchWallet(const std::string& strFile, int nOutputs, CAmount nValueBase = CENT)
    {
        chain.SetUp();
        CWalletDB(strFile, "cr+");
        pwallet.reset(new CWallet(strFile));
        pwallet->TopUpKeyPool();
        const CScript script = GetScriptForDestination(pwallet->GenerateNewKey().GetID());
        CWalletDB walletdb(strFile);
        for (int i = 0; i < nOutputs; i++)
            chain.AddTx(*pwallet, {CTxOut(nValueBase + i, script)}, 10 + i % 100, false, &walletdb);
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

/** Runs a send command once on bench's wallet; its transaction is then forgotten, so
 *  the next run spends the same outputs. Milliseconds. */
double RunSend(SpendBenchWallet& bench, const char* pszMethod, const UniValue& params)
{
    mempool.Clear();
    const auto start = std::chrono::steady_clock::now();
    const UniValue txid = std::string(pszMethod) == "sendmany" ? sendmany(params, false) : sendtoaddress(params, false);
    const double dMillis = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    uint256 hash;
    hash.SetHex(txid.get_str());
    LOCK2(cs_main, bench.pwallet->cs_wallet);
    const CWalletTx* pwtx = bench.pwallet->GetWalletTx(hash);
    if (pwtx != nullptr) {
        for (const CTxIn& txin : pwtx->vin)
            bench.pwallet->mapTxSpends.erase(txin.prevout);
    }
    return dMillis;
}

std::string ForeignAddress()
{
    CKey key;
    key.MakeNewKey(true);
    return CBase58Address(key.GetPubKey().GetID()).ToString();
}

UniValue SendParams(const char* pszMethod, int nRecipients)
{
    UniValue params(UniValue::VARR);
    if (std::string(pszMethod) == "sendtoaddress") {
        params.push_back(ForeignAddress());
        params.push_back(0.01);
        return params;
    }
    UniValue amounts(UniValue::VOBJ);
    for (int i = 0; i < nRecipients; i++)
        amounts.pushKV(ForeignAddress(), 0.01);
    params.push_back("");
    params.push_back(amounts);
    params.push_back(0);
    return params;
}

/**
 * A send command on a wallet of range(0) outputs of nValueBase and a little more, beside
 * its floor: the same command on a wallet of just enough outputs ("floor_ms", the median
 * of five runs after a first); "ratio_to_floor" is the mean run over the floor.
 */
void SendCommand(benchmark::State& state, const char* pszMethod, CAmount nValueBase, int nRecipients)
{
    EnsureCurveContexts();
    BenchDir();
    const int nOutputs = std::min<int>(static_cast<int>(state.range(0)), std::max(OutputCount(), 10));
    const UniValue params = SendParams(pszMethod, nRecipients);
    double dFloor = 0;
    {
        // After one run that opens what the first send opens: the median of five.
        SpendBenchWallet floor(std::string(pszMethod) + "-floor.dat", std::max(10, nRecipients + 10), nValueBase);
        RunSend(floor, pszMethod, params);
        std::vector<double> vRuns;
        for (int i = 0; i < 5; i++)
            vRuns.push_back(RunSend(floor, pszMethod, params));
        std::sort(vRuns.begin(), vRuns.end());
        dFloor = vRuns[2];
    }
    SpendBenchWallet bench(std::string(pszMethod) + ".dat", nOutputs, nValueBase);
    double dTotal = 0;
    int nRuns = 0;
    for (auto _ : state) {
        dTotal += RunSend(bench, pszMethod, params);
        nRuns++;
    }
    state.counters["floor_ms"] = dFloor;
    if (nRuns > 0)
        state.counters["ratio_to_floor"] = dTotal / nRuns / dFloor;
}

void SendToAddressByWalletSize(benchmark::State& state)
{
    SendCommand(state, "sendtoaddress", COIN, 0);
}
BENCHMARK(SendToAddressByWalletSize)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void SendManyOf500ByWalletSize(benchmark::State& state)
{
    // Fewer recipients where the run-once test scales the wallets down.
    SendCommand(state, "sendmany", CENT + CENT / 10, std::min(500, OutputCount() / 2));
}
BENCHMARK(SendManyOf500ByWalletSize)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(2);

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
