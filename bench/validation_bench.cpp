#include <benchmark/benchmark.h>

#include <functional>
#include <list>
#include <memory>
#include <vector>

#include <boost/thread/thread.hpp>
#include <secp256k1.h>

#include "chainparams.h"
#include "chainstate.h"
#include "checkqueue.h"
#include "coins.h"
#include "curve_contexts.h"
#include "signaturefloor.h"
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

// Every iteration accepts into an empty pool the spends sign makes for a fee, a new fee
// each time, so that their signatures are ones the cache has never seen, as transactions
// arriving from peers would be.
void AcceptWithColdSigCache(benchmark::State& state, const std::function<std::vector<CTransaction>(CAmount)>& sign)
{
    CAmount nFee = 10000;
    size_t nAccepted = 0;
    for (auto _ : state) {
        state.PauseTiming();
        mempool.Clear();
        const std::vector<CTransaction> vtx = sign(++nFee);
        nAccepted += vtx.size();
        state.ResumeTiming();
        AcceptAll(state, vtx);
    }
    mempool.Clear();
    state.SetItemsProcessed(static_cast<int64_t>(nAccepted));
}

// The 10,000 coins spent.
void AcceptToMemoryPoolColdSigCache(benchmark::State& state)
{
    ValidationBenchState chain;
    const std::vector<CTransaction> vFunding = FundPoolBench(chain);
    AcceptWithColdSigCache(state, [&](CAmount nFee) { return SignPoolSpends(chain, vFunding, nFee); });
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

const size_t PARENT_SPENDS = 2000;

// Spends of output i of the one parent given, or of output 0 of parent i, paying nFee.
std::vector<CTransaction> SignParentSpends(ValidationBenchState& chain, const std::vector<CTransaction>& vParents,
                                           CAmount nFee)
{
    std::vector<CTransaction> vtx;
    vtx.reserve(PARENT_SPENDS);
    for (uint32_t i = 0; i < PARENT_SPENDS; i++)
        vtx.push_back(vParents.size() == 1 ? chain.Spend(vParents[0], {i}, nFee) : chain.Spend(vParents[i], {0}, nFee));
    return vtx;
}

// 2,000 one-input spends of confirmed coins accepted by a node without a wallet: of one
// parent with nParentOutputs outputs (more than 2,000), or each of its own parent with
// nParentOutputs outputs. A spend's cost must not grow with its parent's size.
void AcceptParentSpends(benchmark::State& state, size_t nParentOutputs)
{
    ValidationBenchState chain;
    std::vector<CTransaction> vParents;
    for (size_t i = 0; i < (nParentOutputs > PARENT_SPENDS ? 1 : PARENT_SPENDS); i++)
        vParents.push_back(chain.Fund(nParentOutputs, COIN));
    AcceptWithColdSigCache(state, [&](CAmount nFee) { return SignParentSpends(chain, vParents, nFee); });
}

void AcceptSpendsOfOneParentOf2001Outputs(benchmark::State& state)
{
    AcceptParentSpends(state, PARENT_SPENDS + 1);
}
BENCHMARK(AcceptSpendsOfOneParentOf2001Outputs)->Unit(benchmark::kMillisecond);

void AcceptSpendsOfParentsOfTwoOutputs(benchmark::State& state)
{
    AcceptParentSpends(state, 2);
}
BENCHMARK(AcceptSpendsOfParentsOfTwoOutputs)->Unit(benchmark::kMillisecond);

// The limit beside them: the 2,000 spends' signatures (with their signature hashes),
// checked straight on the libraries.
void AcceptParentSpendsSignatureFloor(benchmark::State& state)
{
    ValidationBenchState chain;
    const CTransaction parent = chain.Fund(PARENT_SPENDS + 1, COIN);
    SignatureFloor floor;
    for (const CTransaction& tx : SignParentSpends(chain, {parent}, 10000))
        floor.Add(tx, 0, parent.vout[tx.vin[0].prevout.n].scriptPubKey);
    secp256k1_context* ctx = secp256k1_context_create(SECP256K1_CONTEXT_VERIFY);
    for (auto _ : state)
        if (!floor.Verify(ctx)) state.SkipWithError("a signature failed");
    secp256k1_context_destroy(ctx);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(PARENT_SPENDS));
}
BENCHMARK(AcceptParentSpendsSignatureFloor)->Unit(benchmark::kMillisecond);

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
