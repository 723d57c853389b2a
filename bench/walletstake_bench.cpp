// The staking goals:
//   CreateCoinStake over 1,000 stakable outputs, no kernel hit  <= 2x KernelSearchThousandInputs
//     (counter "cs_main_ms": the call holds cs_main throughout)
//   MintableCoins over 10,000 outputs none of which is old enough  <= 20 ms
//   the staking thread waiting (no peer) over 1,000 outputs  <= 1 % of one CPU (counter
//     "cpu_percent": the thread's own CPU time over the wall time, two wait steps)
// ZELQ_BENCH_SPEND_OUTPUTS scales the output counts down (the run-once test uses it), and
// then the staking thread is watched for a fraction of a second only.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <list>
#include <memory>
#include <vector>

#include <pthread.h>
#include <time.h>

#include <boost/thread/thread.hpp>

#include "curve_contexts.h"
#include "minerloop.h"
#include "script/standard.h"
#include "test/stakingtestchain.h"
#include "test/util/spendchain.h"
#include "utiltime.h"
#include "wallet/wallet.h"
#include "wallet/walletdb.h"
#include "walletbenchdir.h"

namespace {

void CreateCoinStakeThousandOutputs(benchmark::State& state)
{
    EnsureCurveContexts();
    BenchDir();
    const int nOutputs = ScaledOutputs(1000);
    StakingTestChain chain;
    chain.UseNetwork(CBaseChainParams::UNITTEST);
    CWalletDB("stake.dat", "cr+");
    std::unique_ptr<CWallet> pwallet(new CWallet("stake.dat"));
    const uint32_t nTimeFrom = 1600000060;
    {
        LOCK2(cs_main, pwallet->cs_wallet);
        chain.AddPowBlock(1600000000);
        const CScript script = GetScriptForDestination(pwallet->GenerateNewKey().GetID());
        // range(0) 0: one funding transaction of nOutputs outputs (the kernel benchmark's
        // shape; its stake inputs share one copy); 1: one transaction per output.
        const int nFunding = state.range(0) == 0 ? 1 : nOutputs;
        std::vector<const CBlockIndex*> vFunding;
        for (int i = 0; i < nFunding; i++)
            vFunding.push_back(chain.AddPowBlock(nTimeFrom + 60 * i,
                                                 std::vector<CTxOut>(nOutputs / nFunding, CTxOut(1000 * COIN, script))));
        chain.AddPowBlocks(40);
        for (const CBlockIndex* pindexFunding : vFunding) {
            const CBlock& block = chain.storage.mapBlocks[std::make_pair(0, pindexFunding->nDataPos)];
            pwallet->AddToWalletIfInvolvingMe(block.vtx[0], &block, true);
        }
        SetMockedTime(chainActive.Tip()->GetBlockTime() + 2 * 3600);
    }
    const uint32_t nBitsNoHit = 0x03000001; // a target of 1
    double dMillis = 0;
    int nRuns = 0;
    for (auto _ : state) {
        CMutableTransaction txNew;
        unsigned int nTime = 0;
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(pwallet->CreateCoinStake(*pwallet, nBitsNoHit, 0, txNew, nTime));
        dMillis += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        nRuns++;
    }
    if (nRuns > 0)
        state.counters["cs_main_ms"] = dMillis / nRuns;
    {
        std::list<std::unique_ptr<CStakeInput>> listInputs;
        pwallet->SelectStakeCoins(listInputs, 21000000 * COIN, false);
        if (static_cast<int>(listInputs.size()) != nOutputs)
            state.SkipWithError("not every output was stakable");
    }
    pwallet.reset();
    SetMockedTime(0);
    LOCK(cs_main);
    UnloadBlockIndex();
    SetStakeStorage(nullptr);
}
BENCHMARK(CreateCoinStakeThousandOutputs)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void MintableCoinsTenThousandOutputs(benchmark::State& state)
{
    EnsureCurveContexts();
    BenchDir();
    const int nOutputs = ScaledOutputs(10000);
    SpendChain chain;
    chain.SetUp();
    CWalletDB("mintable.dat", "cr+");
    std::unique_ptr<CWallet> pwallet(new CWallet("mintable.dat"));
    const CScript script = GetScriptForDestination(pwallet->GenerateNewKey().GetID());
    {
        CWalletDB walletdb("mintable.dat");
        for (int i = 0; i < nOutputs; i++)
            chain.AddTx(*pwallet, {CTxOut(CENT + i, script)}, 10 + i % 100, false, &walletdb);
    }
    // Every output is younger than the minimum age: the whole list is looked at.
    SetMockedTime(GetTimeMilliseconds() / 1000);
    for (auto _ : state)
        benchmark::DoNotOptimize(pwallet->MintableCoins());
    pwallet.reset();
    chain.TearDown();
}
BENCHMARK(MintableCoinsTenThousandOutputs)->Unit(benchmark::kMillisecond);

int64_t ThreadCpuNanos(boost::thread& thread)
{
    clockid_t clock;
    timespec ts{};
    if (pthread_getcpuclockid(thread.native_handle(), &clock) != 0 || clock_gettime(clock, &ts) != 0)
        return -1;
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

void StakingThreadWaiting(benchmark::State& state)
{
    EnsureCurveContexts();
    BenchDir();
    const int nOutputs = ScaledOutputs(1000);
    const int64_t nWatchMs = std::getenv("ZELQ_BENCH_SPEND_OUTPUTS") != nullptr ? 300 : 2 * STAKE_WAIT_STEP_MS + 500;
    StakingTestChain chain;
    chain.UseNetwork(CBaseChainParams::REGTEST);
    CWalletDB("stakewait.dat", "cr+");
    std::unique_ptr<CWallet> pwallet(new CWallet("stakewait.dat"));
    {
        LOCK(cs_main);
        chain.AddPowBlock(1600000000);
        const CScript script = GetScriptForDestination(pwallet->GenerateNewKey().GetID());
        const CBlockIndex* pindexFunding =
            chain.AddPowBlock(1600000060, std::vector<CTxOut>(nOutputs, CTxOut(1000 * COIN, script)));
        // Past the switch to proof of stake: the thread waits for a peer, reading the wallet
        // at every step.
        chain.AddPowBlocks(Params().LastProofOfWorkHeight());
        const CBlock& block = chain.storage.mapBlocks[std::make_pair(0, pindexFunding->nDataPos)];
        pwallet->AddToWalletIfInvolvingMe(block.vtx[0], &block, true);
        SetMockedTime(chainActive.Tip()->GetBlockTime() + 2 * 3600);
    }
    double dPercent = 0;
    for (auto _ : state) {
        CWallet* pwalletLoop = pwallet.get();
        boost::thread loop([pwalletLoop] {
            try {
                ZELQuentMiner(pwalletLoop, true);
            } catch (const boost::thread_interrupted&) {
            }
        });
        const auto start = std::chrono::steady_clock::now();
        boost::this_thread::sleep_for(boost::chrono::milliseconds(nWatchMs));
        const int64_t nCpuNanos = ThreadCpuNanos(loop);
        const double dWallNanos =
            std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
        loop.interrupt();
        loop.join();
        if (nCpuNanos < 0) {
            state.SkipWithError("no CPU clock for the thread");
            break;
        }
        dPercent = 100.0 * static_cast<double>(nCpuNanos) / dWallNanos;
    }
    state.counters["cpu_percent"] = dPercent;
    pwallet.reset();
    SetMockedTime(0);
    LOCK(cs_main);
    UnloadBlockIndex();
    SetStakeStorage(nullptr);
}
BENCHMARK(StakingThreadWaiting)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
