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
    // Built once outside the loop, so construction is not timed; every pass writes the whole input
    // and finalizes into the same 64 bytes.
    Ctx ctx;
    for (auto _ : state) {
        ctx.Write(data.data(), data.size()).Finalize(out);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void Sizes(benchmark::internal::Benchmark* b)
{
    // Apply runs this once for each registration, so the six hashes get four sizes each, 24 runs
    // in all.
    for (int64_t n : {64, 80, 1024, 1024 * 1024}) b->Arg(n);
}

/** One 64-byte step of the chained hash on the implementation numbered by the argument. */
template <typename Context, typename Impl, void (*InitWith)(Context&, const Impl&),
          void (*Update)(Context&, const unsigned char*, size_t), void (*Close)(Context&, unsigned char*)>
void Hash512Step(benchmark::State& state, std::vector<Impl> (*available)())
{
    const size_t nImpl = static_cast<size_t>(state.range(0));
    const std::vector<Impl> impls = available();
    // Where the list has one entry, argument 1 stops here and is reported as skipped instead of
    // reading past the end of the list.
    if (nImpl >= impls.size()) {
        state.SkipWithError("not offered by this CPU");
        return;
    }
    state.SetLabel(impls[nImpl].name);
    unsigned char data[64] = {0x5a}, out[64];
    Context ctx;
    for (auto _ : state) {
        // Every pass starts the context afresh on the chosen implementation, so the timing covers
        // set-up, one 64-byte update and closing.
        InitWith(ctx, impls[nImpl]);
        Update(ctx, data, sizeof(data));
        Close(ctx, out);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 64);
}

// The step functions are template arguments, fixed at compile time, so no pointer is chosen inside
// the timed loop. Only the list of implementations is passed at run time.
void BM_Groestl512Step(benchmark::State& state)
{
    Hash512Step<Groestl512Context, Groestl512Implementation, Groestl512InitWith, Groestl512Update, Groestl512Close>(
        state, Groestl512AvailableImplementations);
}
void BM_Jh512Step(benchmark::State& state)
{
    Hash512Step<Jh512Context, Jh512Implementation, Jh512InitWith, Jh512Update, Jh512Close>(state,
                                                                                          Jh512AvailableImplementations);
}

void BM_ChainedHash512Header(benchmark::State& state)
{
    unsigned char header[80] = {1};
    uint32_t nonce = 0;
    for (auto _ : state) {
        // A new nonce each time, as a miner would.
        ++nonce;
        // The low two bytes of the nonce go in little-endian order: nonce 258 (0x0102) puts 2 in
        // byte 76 and 1 in byte 77. Bytes 78 and 79 stay zero, so the headers repeat after 65,536
        // passes.
        header[76] = (unsigned char)nonce;
        header[77] = (unsigned char)(nonce >> 8);
        uint256 hash = ChainedHash512(header, header + sizeof(header));
        benchmark::DoNotOptimize(hash);
    }
    // Counts whole headers, so the rate reads as hashes per second, not bytes as in the benchmarks
    // above.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

} // namespace

BENCHMARK_TEMPLATE(BM_Hash512, CBlake512)->Apply(Sizes);
BENCHMARK_TEMPLATE(BM_Hash512, CBmw512)->Apply(Sizes);
BENCHMARK_TEMPLATE(BM_Hash512, CGroestl512)->Apply(Sizes);
BENCHMARK_TEMPLATE(BM_Hash512, CJh512)->Apply(Sizes);
BENCHMARK_TEMPLATE(BM_Hash512, CKeccak512)->Apply(Sizes);
BENCHMARK_TEMPLATE(BM_Hash512, CSkein512)->Apply(Sizes);
// Argument 0 is the landed portable form, 1 the accelerated one.
BENCHMARK(BM_Groestl512Step)->Arg(0)->Arg(1);
// The argument is an index into the list for this CPU, not a size.
BENCHMARK(BM_Jh512Step)->Arg(0)->Arg(1);
BENCHMARK(BM_ChainedHash512Header);
