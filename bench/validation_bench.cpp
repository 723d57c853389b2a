#include <benchmark/benchmark.h>

#include <list>
#include <memory>
#include <vector>

#include <boost/thread/thread.hpp>

#include "chainparams.h"
#include "chainstate.h"
#include "checkqueue.h"
#include "coins.h"
#include "curve_contexts.h"
#include "inputchecks.h"
#include "key.h"
#include "mempoolaccept.h"
#include "primitives/transaction.h"
#include "script/standard.h"
#include "scriptcheck.h"
#include "txmempool.h"
#include "util.h"
#include "validationbenchstate.h"
#include "validationstate.h"

namespace {

const size_t POOL_BENCH_COINS = 10000;

// The coins of the acceptance benchmarks: one output of each of 10,000 transactions.
std::vector<CTransaction> FundPoolBench(ValidationBenchState& chain)
{
    std::vector<CTransaction> v;
    for (size_t i = 0; i < POOL_BENCH_COINS; i++)
        v.push_back(chain.Fund(1, COIN));
    return v;
}

std::vector<CTransaction> SignPoolSpends(ValidationBenchState& chain, const std::vector<CTransaction>& vFunding,
                                         CAmount nFee)
{
    std::vector<CTransaction> vtx;
    vtx.reserve(POOL_BENCH_COINS);
    for (const CTransaction& funding : vFunding)
        vtx.push_back(chain.Spend(funding, {0}, nFee));
    return vtx;
}

void AcceptAll(benchmark::State& state, const std::vector<CTransaction>& vtx)
{
    LOCK(cs_main);
    for (const CTransaction& tx : vtx) {
        CValidationState validation;
        if (!AcceptToMemoryPool(mempool, validation, tx, false, nullptr)) {
            state.SkipWithError("a prepared transaction was refused");
            return;
        }
    }
}

// Every iteration spends the 10,000 coins with signatures the cache has never seen
// (their fee differs per iteration), as transactions arriving from peers would.
void AcceptToMemoryPoolColdSigCache(benchmark::State& state)
{
    ValidationBenchState chain;
    const std::vector<CTransaction> vFunding = FundPoolBench(chain);
    CAmount nFee = 10000;
    for (auto _ : state) {
        state.PauseTiming();
        mempool.Clear();
        const std::vector<CTransaction> vtx = SignPoolSpends(chain, vFunding, ++nFee);
        state.ResumeTiming();
        AcceptAll(state, vtx);
    }
    mempool.Clear();
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(POOL_BENCH_COINS));
}
BENCHMARK(AcceptToMemoryPoolColdSigCache)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same transactions every iteration, their signatures already in the cache (as after
// a transaction is offered again, e.g. when a block is disconnected).
void AcceptToMemoryPoolWarmSigCache(benchmark::State& state)
{
    SetArgValue("-maxsigcachesize", "200000");
    ValidationBenchState chain;
    const std::vector<CTransaction> vtx = SignPoolSpends(chain, FundPoolBench(chain), 9999);
    AcceptAll(state, vtx);
    for (auto _ : state) {
        state.PauseTiming();
        mempool.Clear();
        state.ResumeTiming();
        AcceptAll(state, vtx);
    }
    mempool.Clear();
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(POOL_BENCH_COINS));
}
BENCHMARK(AcceptToMemoryPoolWarmSigCache)->Unit(benchmark::kMillisecond)->Iterations(5);

// A 1,000-transaction block against a 50,000-entry pool: the estimator's sampling and
// the removals. Transactions need no validity here: they only have to be distinct.
void RemoveForBlock(benchmark::State& state)
{
    ValidationBenchState chain;
    CTxMemPool pool{CFeeRate(DEFAULT_MIN_RELAY_TX_FEE)};
    std::vector<CTransaction> vPool;
    for (uint32_t i = 0; i < 50000; i++) {
        CMutableTransaction mtx;
        uint256 hash;
        *(hash.begin()) = 0xaa;
        *(hash.begin() + 1) = static_cast<unsigned char>(i);
        *(hash.begin() + 2) = static_cast<unsigned char>(i >> 8);
        mtx.vin.emplace_back(hash, i);
        mtx.vout.emplace_back(COIN, chain.scriptKey);
        vPool.emplace_back(mtx);
    }
    const std::vector<CTransaction> vBlock(vPool.begin(), vPool.begin() + 1000);
    unsigned int nHeight = 1000;
    for (const CTransaction& tx : vPool)
        pool.AddUnchecked(tx.GetHash(), CTxMemPoolEntry(tx, 20000, 0, 0.0, nHeight - 1));

    for (auto _ : state) {
        std::list<CTransaction> conflicts;
        pool.RemoveForBlock(vBlock, nHeight, conflicts);
        state.PauseTiming();
        ++nHeight;
        for (const CTransaction& tx : vBlock)
            pool.AddUnchecked(tx.GetHash(), CTxMemPoolEntry(tx, 20000, 0, 0.0, nHeight - 1 - (tx.vin[0].prevout.n % 30)));
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(vBlock.size()));
}
BENCHMARK(RemoveForBlock)->Unit(benchmark::kMillisecond);

// One transaction of 100 signed inputs. The signatures are never stored in the cache, so
// every run verifies all of them.
CTransaction HundredInputs(ValidationBenchState& chain)
{
    std::vector<uint32_t> vOutputs;
    for (uint32_t i = 0; i < 100; i++)
        vOutputs.push_back(i);
    return chain.Spend(chain.Fund(100, COIN), vOutputs, 10000);
}

void CheckInputsHundredInline(benchmark::State& state)
{
    ValidationBenchState chain;
    const CTransaction tx = HundredInputs(chain);
    LOCK(cs_main);
    for (auto _ : state) {
        CValidationState validation;
        if (!CheckInputs(tx, validation, *pcoinsTip, true, STANDARD_SCRIPT_VERIFY_FLAGS, false))
            state.SkipWithError("inputs refused");
    }
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(CheckInputsHundredInline)->Unit(benchmark::kMillisecond);

// The same on a queue with eight worker threads; the master helps as in block connection.
void CheckInputsHundredOnEightWorkers(benchmark::State& state)
{
    ValidationBenchState chain;
    const CTransaction tx = HundredInputs(chain);
    CCheckQueue<CScriptCheck> queue(SCRIPT_CHECK_BATCH_SIZE);
    boost::thread_group workers;
    for (int i = 0; i < 8; i++)
        workers.create_thread([&queue] { queue.Thread(); });
    {
        LOCK(cs_main);
        for (auto _ : state) {
            CValidationState validation;
            std::vector<CScriptCheck> vChecks;
            CCheckQueueControl<CScriptCheck> control(&queue);
            if (!CheckInputs(tx, validation, *pcoinsTip, true, STANDARD_SCRIPT_VERIFY_FLAGS, false, &vChecks))
                state.SkipWithError("inputs refused");
            control.Add(vChecks);
            if (!control.Wait())
                state.SkipWithError("a script failed");
        }
    }
    workers.interrupt_all();
    workers.join_all();
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(CheckInputsHundredOnEightWorkers)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
