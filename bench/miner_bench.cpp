// Block assembly on a regression-test node: a template from a memory pool of 5,000 signed
// spends, all of them taken (-blockmaxsize 1,999,000), the final validity test included.
// Cold: the signature cache holds none of the pool's signatures and stores nothing, so
// every template verifies every signature twice (selection and validity test). Warm: the
// pool's acceptance stored them, as it does on a running node.

#include "miner.h"

#include "keystore.h"
#include "util.h"

#include "benchchainstate.h"
#include "curve_contexts.h"
#include "test/spendpool.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

namespace {

const size_t POOL_SPENDS = 5000;

void AssembleFromFullPool(benchmark::State& state, bool fWarmCache)
{
    EnsureCurveContexts();
    SelectParams(CBaseChainParams::REGTEST);
    BenchChainState chain;
    CBasicKeyStore keystore;
    AddRegtestCoinKeys(keystore);
    const std::vector<CTransaction> vFanouts = FundSpendPool(keystore, POOL_SPENDS);
    // The two runs spend with different fees, so no signature of one serves the other.
    const CAmount nFee = fWarmCache ? 100000 : 100001;
    std::vector<CTransaction> vSpends;
    for (size_t i = 0; i < POOL_SPENDS; i++)
        vSpends.push_back(SpendPoolTx(keystore, vFanouts, i, nFee));
    if (!fWarmCache)
        SetArgValue("-maxsigcachesize", "0");
    AddToSpendPool(vSpends, fWarmCache);
    SetArgValue("-blockmaxsize", "1999000");

    const CScript scriptPayout = RegtestCoinScript(0);
    for (auto _ : state) {
        std::unique_ptr<CNewBlockTemplate> ptemplate = CreateNewBlock(scriptPayout, nullptr, false);
        if (!ptemplate || ptemplate->block.vtx.size() != POOL_SPENDS + 1)
            std::abort();
        benchmark::DoNotOptimize(ptemplate);
    }
    state.counters["tx_per_second"] = benchmark::Counter(static_cast<double>(state.iterations() * POOL_SPENDS),
                                                         benchmark::Counter::kIsRate);
    SetArgValue("-maxsigcachesize", "50000");
}

void AssembleBlockColdSignatureCache(benchmark::State& state)
{
    AssembleFromFullPool(state, false);
}
BENCHMARK(AssembleBlockColdSignatureCache)->Unit(benchmark::kMillisecond)->UseRealTime();

void AssembleBlockWarmSignatureCache(benchmark::State& state)
{
    AssembleFromFullPool(state, true);
}
BENCHMARK(AssembleBlockWarmSignatureCache)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
