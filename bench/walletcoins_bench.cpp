// What the wallet keeps between walks, each case timed beside its floor in the same run
// (rounds taken in turn; the medians of every run of each):
//   sendtoaddress of 0.01 from 10,000 outputs 11 to 110 blocks deep       <= 3 x the floor
//   sendtoaddress of 0.01 from 10,000 outputs 1 or 2 blocks deep           <= 3 x the floor
//   sendtoaddress of 0.01 from 100,000 outputs 11 to 110 blocks deep      <= 4 x the floor
//     the floor: sendrawtransaction of a presigned one-input spend, and one synced commit
//     of a transaction record to a wallet file
//   getbalance on 100,000 outputs                                          <= 1.5 x on 1,000
//   getbalance "*" and of the account, each after a getnewaddress, likewise
//   listunspent of 10,000 outputs: "per_output_us", no more than before
// Each output is a transaction of its own, of a value of its own. Beside the wall times,
// whose syncs vary most on a shared machine, the sends' processor times ("*_cpu_ms").
// ZELQ_BENCH_SPEND_OUTPUTS scales the output counts down (the run-once test uses it).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <univalue.h>

#include "base58.h"
#include "blocktreedb.h"
#include "core_io.h"
#include "curve_contexts.h"
#include "key.h"
#include "rpc/rawtransaction.h"
#include "script/standard.h"
#include "test/util/spendchain.h"
#include "wallet/coincontrol.h"
#include "wallet/db.h"
#include "wallet/rpcaddresses.h"
#include "wallet/rpcbalance.h"
#include "wallet/rpcsend.h"
#include "wallet/rpcunspent.h"
#include "wallet/wallet.h"
#include "wallet/walletdb.h"
#include "wallet/walletseam.h"
#include "walletbenchdir.h"

namespace {

const int ROUNDS = 5;
const int RUNS_PER_ROUND = 20;

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double ThreadCpuMillis()
{
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1000 + static_cast<double>(ts.tv_nsec) / 1e6;
}

/** The processor time of the runs measured last, beside their wall time: the disk's syncs
 *  take wall time only, and on a shared machine they vary the most. */
std::vector<double>* pvCpu = nullptr;

template <typename Fn>
double Millis(Fn fn)
{
    const double dCpuStart = ThreadCpuMillis();
    const auto start = std::chrono::steady_clock::now();
    fn();
    const double dMillis = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (pvCpu != nullptr)
        pvCpu->push_back(ThreadCpuMillis() - dCpuStart);
    return dMillis;
}

CKeyID ForeignKey()
{
    CKey key;
    key.MakeNewKey(true);
    return key.GetPubKey().GetID();
}

/** Wallets over one synthetic chain; each of nOutputs coins of its own key, one
 *  transaction each, at depths from nMinDepth on (nDepthSpread of them in turn). */
class CoinsBench
{
public:
    CoinsBench() : blocktree(new CBlockTreeDB(1 << 16, true))
    {
        chain.SetUp();
        // sendrawtransaction answers only once the block tree is open.
        LOCK(cs_main);
        pblocktreeWas = pblocktree;
        pblocktree = blocktree.get();
    }
    ~CoinsBench()
    {
        walletSeam.Publish(nullptr);
        vWallets.clear();
        chain.TearDown();
        LOCK(cs_main);
        pblocktree = pblocktreeWas;
    }

    CWallet& AddWallet(const std::string& strFile, int nOutputs, int nMinDepth, int nDepthSpread)
    {
        CWalletDB(strFile, "cr+");
        vWallets.emplace_back(new CWallet(strFile));
        CWallet& wallet = *vWallets.back();
        wallet.TopUpKeyPool();
        const CScript script = GetScriptForDestination(wallet.GenerateNewKey().GetID());
        CWalletDB walletdb(strFile);
        for (int i = 0; i < nOutputs; i++)
            chain.AddTx(wallet, {CTxOut(COIN + i, script)}, nMinDepth + i % nDepthSpread, false, &walletdb);
        return wallet;
    }

    SpendChain chain;
    std::unique_ptr<CBlockTreeDB> blocktree;
    CBlockTreeDB* pblocktreeWas = nullptr;
    std::vector<std::unique_ptr<CWallet>> vWallets;
};

/** Takes a sent transaction out of the pool and the wallet again, so the next send has the
 *  same outputs to choose from. */
void Forget(CWallet& wallet, const uint256& hash)
{
    mempool.Clear();
    LOCK2(cs_main, wallet.cs_wallet);
    const auto it = wallet.mapWallet.find(hash);
    if (it == wallet.mapWallet.end())
        return;
    const auto range = wallet.wtxOrdered.equal_range(it->second.nOrderPos);
    for (auto ito = range.first; ito != range.second; ++ito) {
        if (ito->second.first == &it->second) {
            wallet.wtxOrdered.erase(ito);
            break;
        }
    }
    for (const CTxIn& txin : it->second.vin) {
        const auto spends = wallet.mapTxSpends.equal_range(txin.prevout);
        for (auto its = spends.first; its != spends.second; ++its) {
            if (its->second == hash) {
                wallet.mapTxSpends.erase(its);
                break;
            }
        }
    }
    wallet.mapWallet.erase(it);
}

/** The floor of a send: a presigned spend of one coin of a wallet of its own, handed to
 *  sendrawtransaction, and one synced commit of its record to a wallet file. */
class SendFloor
{
public:
    SendFloor(CoinsBench& bench) : wallet(bench.AddWallet("floor.dat", 1, 20, 1))
    {
        CWalletTx wtx;
        CReserveKey reservekey(&wallet);
        CAmount nFee = 0;
        std::string strFail;
        if (!wallet.CreateTransaction({{GetScriptForDestination(ForeignKey()), CENT}}, wtx, reservekey, nFee, strFail))
            throw std::runtime_error("the floor's spend: " + strFail);
        hash = wtx.GetHash();
        strHex = EncodeHexTx(wtx);
        record = wtx;
    }

    double Run()
    {
        UniValue params(UniValue::VARR);
        params.push_back(strHex);
        const double dMillis = Millis([&]() {
            sendrawtransaction(params, false);
            CDBSyncScope scope(DbSync::DURABLE);
            CWalletDB(wallet.strWalletFile).WriteTx(hash, record);
        });
        mempool.Clear();
        return dMillis;
    }

private:
    CWallet& wallet;
    uint256 hash;
    std::string strHex;
    CWalletTx record;
};

double RunSendToAddress(CWallet& wallet, const std::string& strAddress)
{
    walletSeam.Publish(&wallet);
    UniValue params(UniValue::VARR);
    params.push_back(strAddress);
    params.push_back(0.01);
    UniValue txid;
    const double dMillis = Millis([&]() { txid = sendtoaddress(params, false); });
    uint256 hash;
    hash.SetHex(txid.get_str());
    Forget(wallet, hash);
    return dMillis;
}

/** sendtoaddress on a wallet of nOutputs beside the floor. */
void SendToAddressBesideFloor(benchmark::State& state, int nOutputs, int nMinDepth, int nDepthSpread)
{
    EnsureCurveContexts();
    BenchDir();
    CoinsBench bench;
    SendFloor floor(bench);
    CWallet& wallet = bench.AddWallet("coins.dat", nOutputs, nMinDepth, nDepthSpread);
    const std::string strAddress = CBase58Address(ForeignKey()).ToString();
    // What the first run of each opens.
    floor.Run();
    RunSendToAddress(wallet, strAddress);
    std::vector<double> vFloor;
    std::vector<double> vSend;
    std::vector<double> vFloorCpu;
    std::vector<double> vSendCpu;
    for (auto _ : state) {
        for (int r = 0; r < ROUNDS; r++) {
            pvCpu = &vFloorCpu;
            for (int i = 0; i < RUNS_PER_ROUND; i++)
                vFloor.push_back(floor.Run());
            pvCpu = &vSendCpu;
            for (int i = 0; i < RUNS_PER_ROUND; i++)
                vSend.push_back(RunSendToAddress(wallet, strAddress));
        }
    }
    pvCpu = nullptr;
    state.counters["floor_ms"] = Median(vFloor);
    state.counters["send_ms"] = Median(vSend);
    state.counters["ratio_to_floor"] = Median(vSend) / Median(vFloor);
    state.counters["floor_cpu_ms"] = Median(vFloorCpu);
    state.counters["send_cpu_ms"] = Median(vSendCpu);
    state.counters["cpu_ratio_to_floor"] = Median(vSendCpu) / Median(vFloorCpu);
}

void SendToAddressDeep10k(benchmark::State& state)
{
    SendToAddressBesideFloor(state, ScaledOutputs(10000), 11, 100);
}
BENCHMARK(SendToAddressDeep10k)->Unit(benchmark::kMillisecond)->Iterations(1);

void SendToAddressShallow10k(benchmark::State& state)
{
    SendToAddressBesideFloor(state, ScaledOutputs(10000), 1, 2);
}
BENCHMARK(SendToAddressShallow10k)->Unit(benchmark::kMillisecond)->Iterations(1);

void SendToAddressDeep100k(benchmark::State& state)
{
    SendToAddressBesideFloor(state, ScaledOutputs(100000), 11, 100);
}
BENCHMARK(SendToAddressDeep100k)->Unit(benchmark::kMillisecond)->Iterations(1);

template <typename Command>
double RunCommand(CWallet& wallet, Command command, const UniValue& params)
{
    walletSeam.Publish(&wallet);
    return Millis([&]() { benchmark::DoNotOptimize(command(params, false)); });
}

/**
 * getbalance with each of vParams on 1,000 and on 100,000 outputs, in turn; the counters
 * named by each one's prefix. With fAfterNewAddress each run comes right after a
 * getnewaddress (not timed), which changes the address book.
 */
void BalancesBySize(benchmark::State& state, const std::vector<std::pair<std::string, UniValue>>& vParams,
                    bool fAfterNewAddress)
{
    EnsureCurveContexts();
    BenchDir();
    CoinsBench bench;
    CWallet& small = bench.AddWallet("balance-small.dat", ScaledOutputs(1000), 11, 100);
    CWallet& large = bench.AddWallet("balance-large.dat", ScaledOutputs(100000), 11, 100);
    const auto fnRun = [&](CWallet& wallet, const UniValue& params) {
        if (fAfterNewAddress)
            RunCommand(wallet, getnewaddress, UniValue(UniValue::VARR));
        return RunCommand(wallet, getbalance, params);
    };
    for (const auto& call : vParams) {
        fnRun(small, call.second);
        fnRun(large, call.second);
    }
    std::vector<std::vector<double>> vSmall(vParams.size());
    std::vector<std::vector<double>> vLarge(vParams.size());
    for (auto _ : state) {
        for (int r = 0; r < ROUNDS; r++) {
            for (size_t c = 0; c < vParams.size(); c++) {
                for (int i = 0; i < RUNS_PER_ROUND; i++)
                    vSmall[c].push_back(fnRun(small, vParams[c].second));
                for (int i = 0; i < RUNS_PER_ROUND; i++)
                    vLarge[c].push_back(fnRun(large, vParams[c].second));
            }
        }
    }
    for (size_t c = 0; c < vParams.size(); c++) {
        const std::string& strPrefix = vParams[c].first;
        state.counters[strPrefix + "small_ms"] = Median(vSmall[c]);
        state.counters[strPrefix + "large_ms"] = Median(vLarge[c]);
        state.counters[strPrefix + "ratio_large_to_small"] = Median(vLarge[c]) / Median(vSmall[c]);
    }
}

UniValue BalanceParams(const std::string& strAccount)
{
    UniValue params(UniValue::VARR);
    params.push_back(strAccount);
    return params;
}

/** getbalance (no account) on 1,000 and on 100,000 outputs. */
void GetBalanceBySize(benchmark::State& state)
{
    BalancesBySize(state, {{"", UniValue(UniValue::VARR)}}, false);
}
BENCHMARK(GetBalanceBySize)->Unit(benchmark::kMillisecond)->Iterations(1);

/** getbalance "*" and of the account the outputs pay, each right after a getnewaddress:
 *  at 100,000 outputs at most 1.5 x at 1,000. */
void GetBalanceAfterNewAddressBySize(benchmark::State& state)
{
    BalancesBySize(state, {{"all_", BalanceParams("*")}, {"account_", BalanceParams("")}}, true);
}
BENCHMARK(GetBalanceAfterNewAddressBySize)->Unit(benchmark::kMillisecond)->Iterations(1);

/** listunspent of every output of a wallet of 10,000: microseconds per output listed. */
void ListUnspentPerOutput(benchmark::State& state)
{
    EnsureCurveContexts();
    BenchDir();
    CoinsBench bench;
    const int nOutputs = ScaledOutputs(10000);
    CWallet& wallet = bench.AddWallet("unspent.dat", nOutputs, 11, 100);
    const UniValue params(UniValue::VARR);
    RunCommand(wallet, listunspent, params);
    std::vector<double> vRuns;
    for (auto _ : state) {
        for (int i = 0; i < ROUNDS * 4; i++)
            vRuns.push_back(RunCommand(wallet, listunspent, params));
    }
    state.counters["list_ms"] = Median(vRuns);
    state.counters["per_output_us"] = Median(vRuns) * 1000 / nOutputs;
}
BENCHMARK(ListUnspentPerOutput)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
