// Copyright (c) The ZELQ developers
// Distributed under the MIT software license.

#include "chainlocks.h"
#include "kernel.h"
#include "stakeinput.h"
#include "sync.h"

#include "test/stakingtestchain.h"
#include "curve_contexts.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// One kernel hash and its target test: the inner step of every stake search.
void KernelHash(benchmark::State& state)
{
    CDataStream ssUniqueness(SER_TYPE_NETWORK, 0);
    ssUniqueness << uint32_t(1) << uint256(7);
    uint256 bnTarget;
    bnTarget.SetCompact(0x1d00ffff);
    uint256 hashProofOfStake;
    uint32_t nTimeTx = 1600003600;
    for (auto _ : state) {
        benchmark::DoNotOptimize(CheckKernelHash(ssUniqueness, 1000 * COIN, 0x0123456789abcdefULL, bnTarget,
                                                 1600000000, nTimeTx++, hashProofOfStake));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(KernelHash);

// What a wallet with 1,000 stakable outputs holds the main lock for: a full search
// (60 timestamps, no hit) over every input, each fetching its origin and its modifier.
void KernelSearchThousandInputs(benchmark::State& state)
{
    EnsureCurveContexts();
    const int nInputs = 1000;
    StakingTestChain chain;
    chain.UseNetwork(CBaseChainParams::UNITTEST);
    std::vector<std::unique_ptr<CKovStake>> vStakes;
    uint32_t nTimeFrom = 1600000060;
    {
        LOCK(cs_main);
        chain.AddPowBlock(1600000000);
        std::vector<CTxOut> vout(nInputs, CTxOut(1000 * COIN, CScript() << OP_TRUE));
        const CBlockIndex* pindexFunding = chain.AddPowBlock(nTimeFrom, vout);
        chain.AddPowBlocks(40);
        const CTransaction& txFunding =
            chain.storage.mapBlocks[std::make_pair(0, pindexFunding->nDataPos)].vtx[0];
        for (int i = 0; i < nInputs; i++) {
            vStakes.emplace_back(new CKovStake());
            vStakes.back()->SetFundingOutput(txFunding, static_cast<uint32_t>(i));
        }
    }
    const uint32_t nBitsNoHit = 0x03000001; // a target of 1
    for (auto _ : state) {
        LOCK(cs_main);
        for (const auto& stake : vStakes) {
            uint32_t nTimeTx = nTimeFrom + 3600;
            uint256 hashProofOfStake;
            benchmark::DoNotOptimize(
                CheckStakeKernelHash(stake.get(), nBitsNoHit, nTimeFrom, nTimeTx, hashProofOfStake));
        }
    }
    state.SetItemsProcessed(state.iterations() * nInputs);
    UnloadBlockIndex();
    SetStakeStorage(nullptr);
}
BENCHMARK(KernelSearchThousandInputs)->Unit(benchmark::kMillisecond);

} // namespace
