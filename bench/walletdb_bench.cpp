// The wallet storage's speed goals:
//   10,000 record writes, then a flush            at most 1 s
//   a rewrite of a 50 MB wallet file              at most 5 s (and how long cs_env is held)
//   verification and aggressive salvage of 50 MB  at most 10 s
//   the pass-phrase derivation                    rounds for about 100 ms
//   a write while the flush thread flushes 50 MB   at most 50 ms longer than the median
// The size of the large file can be lowered with ZELQ_BENCH_WALLET_MB (default 50).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <boost/filesystem.hpp>

#include "chainparams.h"
#include "key.h"
#include "test/util/tempdir.h"
#include "test/util/walletsample.h"
#include "util.h"
#include "wallet/crypter.h"
#include "wallet/db.h"
#include "wallet/walletdb.h"
#include "wallet/walletflush.h"
#include "walletbenchdir.h"

namespace fs = boost::filesystem;

namespace {

size_t LargeWalletBytes()
{
    const char* psz = std::getenv("ZELQ_BENCH_WALLET_MB");
    const long nMB = psz != nullptr ? std::atol(psz) : 50;
    return static_cast<size_t>(std::max(1L, nMB)) << 20;
}

/** The large wallet file: wallet transactions of about 550 bytes (small enough to stay on
 *  their b-tree pages), made once and detached. */
const std::string& LargeWallet()
{
    BenchDir();
    static const std::string strFile = [] {
        const std::string strName = "large.dat";
        const size_t nBytes = LargeWalletBytes();
        const int nTx = static_cast<int>(nBytes / 760);
        // In batches: one transaction per batch keeps the lock table small.
        CWalletDB walletdb(strName, "cr+");
        for (int i = 0; i < nTx;) {
            walletdb.BeginTxn();
            for (int j = 0; j < 5000 && i < nTx; j++, i++) {
                const StandInWalletTx wtx = SampleWalletTx(i + 1, 400);
                walletdb.WriteTx(CTransaction(wtx.tx).GetHash(), wtx);
            }
            walletdb.CommitTxn();
        }
        walletdb.Close();
        walletDbEnv.Flush(false);
        return strName;
    }();
    return strFile;
}

void WalletWrite10kThenFlush(benchmark::State& state)
{
    BenchDir();
    int nFile = 0;
    for (auto _ : state) {
        const std::string strFile = "writes" + std::to_string(nFile++) + ".dat";
        {
            CWalletDB walletdb(strFile, "cr+");
            for (int i = 0; i < 10000; i++)
                walletdb.WriteName("address" + std::to_string(i), "label");
        }
        walletDbEnv.Flush(false);
    }
    state.counters["goal_seconds"] = 1;
}
BENCHMARK(WalletWrite10kThenFlush)->Unit(benchmark::kMillisecond);

void WalletRewriteLarge(benchmark::State& state)
{
    const std::string& strFile = LargeWallet();
    int64_t nLongestWaitMicros = 0;
    for (auto _ : state) {
        // A probe takes cs_env every millisecond: its longest wait is how long the rewrite holds it.
        std::atomic<bool> fDone{false};
        std::thread probe([&] {
            while (!fDone) {
                const auto start = std::chrono::steady_clock::now();
                {
                    LOCK(walletDbEnv.cs_env);
                }
                const int64_t nWait =
                    std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start)
                        .count();
                nLongestWaitMicros = std::max(nLongestWaitMicros, nWait);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        if (!CDB::Rewrite(strFile))
            state.SkipWithError("rewrite failed");
        fDone = true;
        probe.join();
    }
    state.counters["file_MB"] = static_cast<double>(fs::file_size(GetDataDirectory() / strFile)) / 1e6;
    state.counters["cs_env_held_ms"] = static_cast<double>(nLongestWaitMicros) / 1000.0;
    state.counters["goal_seconds"] = 5;
}
BENCHMARK(WalletRewriteLarge)->Unit(benchmark::kMillisecond);

void WalletVerifyAndAggressiveSalvageLarge(benchmark::State& state)
{
    const std::string& strFile = LargeWallet();
    size_t nRecords = 0;
    for (auto _ : state) {
        if (walletDbEnv.VerifyFile(strFile, nullptr) != CDBEnv::FILE_OK)
            state.SkipWithError("the file does not verify");
        std::vector<SalvagedRecord> vRecords;
        walletDbEnv.SalvageDump(strFile, SalvageMode::AGGRESSIVE, vRecords);
        nRecords = vRecords.size();
    }
    state.counters["file_MB"] = static_cast<double>(fs::file_size(GetDataDirectory() / strFile)) / 1e6;
    state.counters["records"] = static_cast<double>(nRecords);
    state.counters["goal_seconds"] = 10;
}
BENCHMARK(WalletVerifyAndAggressiveSalvageLarge)->Unit(benchmark::kMillisecond);

double MillisSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

/**
 * A write every 10 ms from another thread (a record written and synced, as a wallet call
 * writes) while the flush thread's flush takes the large file after a change:
 * "longest_write_ms" is the longest a write took meanwhile, beside "median_write_ms" (goal:
 * at most 50 ms longer), and "flush_ms" how long the flush took.
 */
void WalletWritesAroundFlushLarge(benchmark::State& state)
{
    const std::string& strFile = LargeWallet();
    std::vector<double> vWrites;
    double dLongest = 0;
    double dFlush = 0;
    for (auto _ : state) {
        CWalletDB(strFile).WriteName("changed", "label");
        std::atomic<bool> fDone{false};
        std::vector<double> vThisRun;
        std::thread writer([&] {
            for (int i = 0; !fDone; i++) {
                const auto start = std::chrono::steady_clock::now();
                CWalletDB(strFile).WriteName("written" + std::to_string(i % 100), "label");
                vThisRun.push_back(MillisSince(start));
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const auto start = std::chrono::steady_clock::now();
        // The writer's handles live for a write: the file is idle between them.
        while (!FlushWalletFileIfIdle(strFile))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        dFlush = std::max(dFlush, MillisSince(start));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        fDone = true;
        writer.join();
        for (const double d : vThisRun)
            dLongest = std::max(dLongest, d);
        vWrites.insert(vWrites.end(), vThisRun.begin(), vThisRun.end());
    }
    std::sort(vWrites.begin(), vWrites.end());
    state.counters["file_MB"] = static_cast<double>(fs::file_size(GetDataDirectory() / strFile)) / 1e6;
    state.counters["flush_ms"] = dFlush;
    state.counters["longest_write_ms"] = dLongest;
    state.counters["median_write_ms"] = vWrites.empty() ? 0 : vWrites[vWrites.size() / 2];
    state.counters["writes"] = static_cast<double>(vWrites.size());
}
BENCHMARK(WalletWritesAroundFlushLarge)->Unit(benchmark::kMillisecond)->Iterations(3);

/** One derivation at the default count; the counter gives the count that takes 100 ms here. */
void WalletPassphraseDerivation(benchmark::State& state)
{
    const LockedString strPass("a pass phrase of ordinary length");
    const std::vector<unsigned char> vchSalt(8, 0x5a);
    const unsigned int nRounds = 25000;
    const auto start = std::chrono::steady_clock::now();
    int64_t nIterations = 0;
    for (auto _ : state) {
        CCrypter crypter;
        benchmark::DoNotOptimize(crypter.SetKeyFromPassphrase(strPass, vchSalt, nRounds, 0));
        nIterations++;
    }
    const double dSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / static_cast<double>(nIterations);
    state.counters["rounds"] = nRounds;
    state.counters["rounds_for_100ms"] = static_cast<double>(nRounds) * 0.1 / dSeconds;
}
BENCHMARK(WalletPassphraseDerivation)->Unit(benchmark::kMillisecond);

} // namespace
