#include "chain.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace
{
const int CHAIN_LENGTH = 1000000;

// One chain of a million entries, built on first use with skip pointers as the block
// index builds them. The zerocoin supply maps are dropped: only the links matter here.
const std::vector<CBlockIndex>& MillionEntryChain()
{
    static const std::vector<CBlockIndex> chain = [] {
        std::vector<CBlockIndex> entries(CHAIN_LENGTH);
        for (int i = 0; i < CHAIN_LENGTH; i++) {
            entries[i].mapZerocoinSupply.clear();
            entries[i].nHeight = i;
            entries[i].pprev = i ? &entries[i - 1] : nullptr;
            entries[i].BuildSkip();
        }
        return entries;
    }();
    return chain;
}

void GetAncestorOnAMillionEntryChain(benchmark::State& state)
{
    const std::vector<CBlockIndex>& chain = MillionEntryChain();
    std::mt19937 rng(42);
    for (auto _ : state) {
        const CBlockIndex& from = chain[CHAIN_LENGTH / 2 + rng() % (CHAIN_LENGTH / 2)];
        benchmark::DoNotOptimize(from.GetAncestor(rng() % (from.nHeight + 1)));
    }
}

void GetAncestorFromTheTip(benchmark::State& state)
{
    const std::vector<CBlockIndex>& chain = MillionEntryChain();
    std::mt19937 rng(7);
    for (auto _ : state)
        benchmark::DoNotOptimize(chain.back().GetAncestor(rng() % CHAIN_LENGTH));
}
} // namespace

BENCHMARK(GetAncestorOnAMillionEntryChain);
BENCHMARK(GetAncestorFromTheTip);
