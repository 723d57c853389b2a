// Throughput of the six 512-bit hashes and of the chained header hash.

#include "crypto/blake512.h"
#include "crypto/bmw512.h"
#include "crypto/chainedhash512.h"
#include "crypto/groestl512.h"
#include "crypto/jh512.h"
#include "crypto/keccak512.h"
#include "crypto/skein512.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

template <typename Ctx>
void BM_Hash512(benchmark::State& state)
{
    const std::vector<unsigned char> data(static_cast<size_t>(state.range(0)), 0x5a);
    unsigned char out[64];
    Ctx ctx;
    for (auto _ : state) {
        ctx.Write(data.data(), data.size()).Finalize(out);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void Sizes(benchmark::internal::Benchmark* b)
{
    for (int64_t n : {64, 80, 1024, 1024 * 1024}) b->Arg(n);
}

void BM_ChainedHash512Header(benchmark::State& state)
{
    unsigned char header[80] = {1};
    uint32_t nonce = 0;
    for (auto _ : state) {
        // A new nonce each time, as a miner would.
        ++nonce;
        header[76] = (unsigned char)nonce;
        header[77] = (unsigned char)(nonce >> 8);
        uint256 hash = ChainedHash512(header, header + sizeof(header));
        benchmark::DoNotOptimize(hash);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

} // namespace

BENCHMARK_TEMPLATE(BM_Hash512, CBlake512)->Apply(Sizes);
BENCHMARK_TEMPLATE(BM_Hash512, CBmw512)->Apply(Sizes);
BENCHMARK_TEMPLATE(BM_Hash512, CGroestl512)->Apply(Sizes);
BENCHMARK_TEMPLATE(BM_Hash512, CJh512)->Apply(Sizes);
BENCHMARK_TEMPLATE(BM_Hash512, CKeccak512)->Apply(Sizes);
BENCHMARK_TEMPLATE(BM_Hash512, CSkein512)->Apply(Sizes);
BENCHMARK(BM_ChainedHash512Header);
