// The wallet core's speed goals:
//   the balance over 10,000 wallet transactions   at most 5 ms with warm caches,
//                                                  at most 100 ms after MarkDirty
//   loading 10,000 keys and 50,000 transactions    at most 5 s
//   loading a wallet of 1,000 or 10,000 outputs    at most 5 x a cursor walk of its file
//   loading a wallet of 100,000 outputs             at most 4 x a cursor walk of its file,
//                                                  and from 10,000 on growing at most 1.5 x
//                                                  as fast as the walk
//   TopUpKeyPool(1000)                              at most 2 s
//   a rescan of the chain tool's 299-block chain     at most 1 s (wallet_rescan_bench.cpp)

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "blocktree.h"
#include "chainlocks.h"
#include "chainstate.h"
#include "curve_contexts.h"
#include "key.h"
#include "script/standard.h"
#include "util.h"
#include "wallet/wallet.h"
#include "wallet/walletdb.h"
#include "walletbenchdir.h"

namespace {

const int BALANCE_TXS = 10000;

CMutableTransaction Paying(const CScript& script, uint32_t nUnique)
{
    CMutableTransaction mtx;
    mtx.vin.resize(1);
    mtx.vin[0].prevout = COutPoint(uint256(nUnique + 1000000), 0);
    mtx.vout.emplace_back(COIN, script);
    mtx.nLockTime = nUnique;
    return mtx;
}

/**
 * A wallet without a file holding BALANCE_TXS transactions that pay its key, each alone
 * in a block of a synthetic active chain. The block index is unloaded when it goes, so
 * no other benchmark sees its entries.
 */
class BalanceWallet
{
public:
    CWallet wallet;

    BalanceWallet()
    {
        EnsureCurveContexts();
        BenchDir();
        CKey key;
        key.MakeNewKey(true);
        wallet.AddKeyPubKey(key, key.GetPubKey());
        const CScript script = GetScriptForDestination(key.GetPubKey().GetID());
        LOCK2(cs_main, wallet.cs_wallet);
        UnloadBlockIndex();
        CBlockIndex* pprev = nullptr;
        for (int i = 0; i <= BALANCE_TXS; i++) {
            CBlockIndex* pindex = InsertBlockIndex(uint256(i + 1) | (uint256(0xBB) << 248));
            pindex->pprev = pprev;
            pindex->nHeight = i;
            pindex->nTime = 1600000000 + i * 60;
            pindex->BuildSkip();
            pprev = pindex;
        }
        chainActive.SetTip(pprev);
        for (int i = 0; i < BALANCE_TXS; i++) {
            CWalletTx wtx(&wallet, CTransaction(Paying(script, i)));
            CBlockIndex* pindex = chainActive[i + 1];
            pindex->hashMerkleRoot = wtx.GetHash();
            wtx.hashBlock = pindex->GetBlockHash();
            wtx.nIndex = 0;
            wtx.nOrderPos = i;
            wallet.AddToWallet(wtx, true);
        }
    }

    ~BalanceWallet()
    {
        LOCK(cs_main);
        chainActive.SetTip(nullptr);
        UnloadBlockIndex();
    }
};

void WalletBalanceWarm(benchmark::State& state)
{
    BalanceWallet fixture;
    CWallet& wallet = fixture.wallet;
    wallet.GetBalance();
    for (auto _ : state)
        benchmark::DoNotOptimize(wallet.GetBalance());
    state.counters["transactions"] = BALANCE_TXS;
}
BENCHMARK(WalletBalanceWarm)->Unit(benchmark::kMillisecond);

void WalletBalanceAfterMarkDirty(benchmark::State& state)
{
    BalanceWallet fixture;
    CWallet& wallet = fixture.wallet;
    for (auto _ : state) {
        wallet.MarkDirty();
        benchmark::DoNotOptimize(wallet.GetBalance());
    }
    state.counters["transactions"] = BALANCE_TXS;
}
BENCHMARK(WalletBalanceAfterMarkDirty)->Unit(benchmark::kMillisecond);

void WalletTopUpKeyPool1000(benchmark::State& state)
{
    EnsureCurveContexts();
    BenchDir();
    int nRun = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string strFile = "topup" + std::to_string(nRun++) + ".dat";
        CWalletDB(strFile, "cr+");
        CWallet wallet(strFile);
        state.ResumeTiming();
        wallet.TopUpKeyPool(1000);
        state.PauseTiming();
        if (wallet.GetKeyPoolSize() != 1001)
            state.SkipWithError("the pool did not fill");
        state.ResumeTiming();
    }
}
BENCHMARK(WalletTopUpKeyPool1000)->Unit(benchmark::kMillisecond)->Iterations(3);

/** A file of 10,000 keys with metadata and 50,000 ordered transactions, made once. */
const std::string& LoadFile()
{
    BenchDir();
    static const std::string strFile = [] {
        EnsureCurveContexts();
        const std::string strName = "load.dat";
        CWalletDB walletdb(strName, "cr+");
        walletdb.BeginTxn();
        CScript script;
        for (int i = 0; i < 10000; i++) {
            CKey key;
            key.MakeNewKey(true);
            walletdb.WriteKey(key.GetPubKey(), key.GetPrivKey(), CKeyMetadata(1600000000 + i));
            if (i == 0)
                script = GetScriptForDestination(key.GetPubKey().GetID());
        }
        walletdb.CommitTxn();
        for (int i = 0; i < 50000;) {
            walletdb.BeginTxn();
            for (int j = 0; j < 5000; j++, i++) {
                CWalletTx wtx(nullptr, CTransaction(Paying(script, i)));
                wtx.nOrderPos = i;
                wtx.nTimeReceived = 1600000000 + i;
                walletdb.WriteTx(wtx.GetHash(), wtx);
            }
            walletdb.CommitTxn();
        }
        walletdb.WriteVersion(nClientVersionNumber);
        return strName;
    }();
    return strFile;
}

void WalletLoad10kKeys50kTx(benchmark::State& state)
{
    const std::string& strFile = LoadFile();
    for (auto _ : state) {
        CWallet wallet(strFile);
        bool fFirstRun = false;
        if (wallet.LoadWallet(fFirstRun) != LOAD_OK)
            state.SkipWithError("the load failed");
        state.PauseTiming();
        if (wallet.mapWallet.size() != 50000)
            state.SkipWithError("not every transaction loaded");
        state.ResumeTiming();
    }
}
BENCHMARK(WalletLoad10kKeys50kTx)->Unit(benchmark::kMillisecond)->Iterations(2);

/**
 * A file as a node's wallet has it after receiving nOutputs payments: the default key pool
 * and one confirmed transaction per payment, each with a signed input and change
 * elsewhere. Made once per size.
 */
std::string OutputsFile(int nOutputs)
{
    BenchDir();
    EnsureCurveContexts();
    const std::string strName = "outputs" + std::to_string(nOutputs) + ".dat";
    static std::set<std::string> setMade;
    if (!setMade.insert(strName).second)
        return strName;
    CWalletDB(strName, "cr+");
    CScript script;
    {
        CWallet wallet(strName);
        wallet.TopUpKeyPool(DEFAULT_KEYPOOL_SIZE);
        script = GetScriptForDestination(wallet.GenerateNewKey().GetID());
    }
    CKey keyForeign;
    keyForeign.MakeNewKey(true);
    const CScript scriptChange = GetScriptForDestination(keyForeign.GetPubKey().GetID());
    CWalletDB walletdb(strName);
    for (int i = 0; i < nOutputs;) {
        walletdb.BeginTxn();
        for (int j = 0; j < 1000 && i < nOutputs; j++, i++) {
            CMutableTransaction mtx = Paying(script, i);
            // A signature and a public key: the size of a signed input.
            mtx.vin[0].scriptSig << std::vector<unsigned char>(72, 0x30) << std::vector<unsigned char>(33, 0x02);
            mtx.vout.emplace_back(7 * COIN, scriptChange);
            CWalletTx wtx(nullptr, CTransaction(mtx));
            wtx.hashBlock = uint256(i + 1) | (uint256(0xBB) << 248);
            wtx.nIndex = 0;
            wtx.nOrderPos = i;
            wtx.nTimeReceived = 1600000000 + i;
            wtx.nTimeSmart = wtx.nTimeReceived;
            walletdb.WriteTx(wtx.GetHash(), wtx);
        }
        walletdb.CommitTxn();
    }
    walletdb.WriteOrderPosNext(nOutputs);
    walletdb.WriteVersion(nClientVersionNumber);
    return strName;
}

/** Milliseconds of a walk over every record of the file, reading each into its streams. */
double CursorWalk(const std::string& strFile, size_t& nRecords)
{
    const auto start = std::chrono::steady_clock::now();
    CWalletDB walletdb(strFile);
    Dbc* pcursor = walletdb.OpenCursor();
    nRecords = 0;
    while (pcursor != nullptr) {
        CDataStream ssKey(SER_TYPE_DISK, WALLET_DB_STREAM_VERSION);
        CDataStream ssValue(SER_TYPE_DISK, WALLET_DB_STREAM_VERSION);
        if (walletdb.ReadCursorRecord(pcursor, ssKey, ssValue) != 0)
            break;
        benchmark::DoNotOptimize(ssValue.data());
        nRecords++;
    }
    if (pcursor != nullptr)
        pcursor->close();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

/** Milliseconds of LoadWallet of the file of nOutputs outputs (false: the load failed). */
bool TimedLoad(const std::string& strFile, int nOutputs, double& dMillis)
{
    const auto start = std::chrono::steady_clock::now();
    CWallet wallet(strFile);
    bool fFirstRun = false;
    const bool fLoaded =
        wallet.LoadWallet(fFirstRun) == LOAD_OK && wallet.mapWallet.size() == static_cast<size_t>(nOutputs);
    dMillis = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return fLoaded;
}

/**
 * LoadWallet of a file of range(0) received outputs beside its floor, a cursor walk of the
 * same file, run before each load (outside the timing) so that both see the same machine:
 * "walk_ms" and "load_ms" are the medians, "ratio_to_walk" the one over the other.
 */
void WalletLoadByOutputs(benchmark::State& state)
{
    const int nOutputs = static_cast<int>(state.range(0));
    const std::string strFile = OutputsFile(nOutputs);
    size_t nRecords = 0;
    CursorWalk(strFile, nRecords);
    std::vector<double> vWalks;
    std::vector<double> vLoads;
    for (auto _ : state) {
        state.PauseTiming();
        vWalks.push_back(CursorWalk(strFile, nRecords));
        state.ResumeTiming();
        double dLoad = 0;
        if (!TimedLoad(strFile, nOutputs, dLoad))
            state.SkipWithError("the load failed");
        vLoads.push_back(dLoad);
    }
    state.counters["records"] = static_cast<double>(nRecords);
    state.counters["walk_ms"] = Median(vWalks);
    state.counters["load_ms"] = Median(vLoads);
    if (!vWalks.empty())
        state.counters["ratio_to_walk"] = Median(vLoads) / Median(vWalks);
}
BENCHMARK(WalletLoadByOutputs)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

/**
 * The loads of 10,000 and 100,000 outputs beside their cursor walks, taken in turn (the
 * medians of three each): at 100,000 "ratio_to_walk" (goal at most 4), and the growth from
 * the small file to the large one, of the load over that of the walk (goal at most 1.5).
 */
void WalletLoadGrowth(benchmark::State& state)
{
    const int anOutputs[] = {ScaledOutputs(10000), ScaledOutputs(100000)};
    std::vector<double> vWalks[2];
    std::vector<double> vLoads[2];
    for (auto _ : state) {
        for (int i = 0; i < 2; i++) {
            const std::string strFile = OutputsFile(anOutputs[i]);
            size_t nRecords = 0;
            CursorWalk(strFile, nRecords);
            for (int nRun = 0; nRun < 3; nRun++) {
                vWalks[i].push_back(CursorWalk(strFile, nRecords));
                double dLoad = 0;
                if (!TimedLoad(strFile, anOutputs[i], dLoad))
                    state.SkipWithError("the load failed");
                vLoads[i].push_back(dLoad);
            }
        }
    }
    const double adWalk[] = {Median(vWalks[0]), Median(vWalks[1])};
    const double adLoad[] = {Median(vLoads[0]), Median(vLoads[1])};
    state.counters["small_walk_ms"] = adWalk[0];
    state.counters["small_load_ms"] = adLoad[0];
    state.counters["large_walk_ms"] = adWalk[1];
    state.counters["large_load_ms"] = adLoad[1];
    state.counters["ratio_to_walk"] = adLoad[1] / adWalk[1];
    state.counters["load_growth"] = adLoad[1] / adLoad[0];
    state.counters["walk_growth"] = adWalk[1] / adWalk[0];
    state.counters["growth_ratio"] = (adLoad[1] / adLoad[0]) / (adWalk[1] / adWalk[0]);
}
BENCHMARK(WalletLoadGrowth)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
