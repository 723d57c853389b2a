#include <benchmark/benchmark.h>

#include "random.h"

// The coin-selection subset search calls the fast generator in its inner loop.
static void BM_FastRandom32(benchmark::State& state)
{
    SeedFastRandom(true);
    for (auto _ : state)
        benchmark::DoNotOptimize(FastRandom32());
}
BENCHMARK(BM_FastRandom32);

// Peer and address choices draw uniform numbers from the secure pool.
static void BM_RandUniformUint64(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(RandUniformUint64(1000));
}
BENCHMARK(BM_RandUniformUint64);

static void BM_GetRandBytes32(benchmark::State& state)
{
    unsigned char buf[32];
    for (auto _ : state) {
        GetRandBytes(buf, sizeof(buf));
        benchmark::DoNotOptimize(buf);
    }
}
BENCHMARK(BM_GetRandBytes32);
