// Throughput of the node's hash functions, the Merkle node hash, one BIP38-sized
// scrypt, and the crypto library's SHA-256/SHA-512 beside ours for comparison.

#include "crypto/hmac_sha256.h"
#include "crypto/hmac_sha512.h"
#include "crypto/ripemd160.h"
#include "crypto/scrypt.h"
#include "crypto/sha1.h"
#include "crypto/sha256.h"
#include "crypto/sha512.h"
#include "hash.h"
#include "uint256.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <vector>

namespace {

// The sizes asked of every hash: a Merkle pair, a block header, 1 KiB and 1 MiB.
void HashSizes(benchmark::internal::Benchmark* b)
{
    for (int64_t n : {64, 80, 1024, 1 << 20}) b->Arg(n);
}

template <typename Ctx>
void HashThroughput(benchmark::State& state)
{
    const std::vector<unsigned char> data(state.range(0), 0x5a);
    unsigned char out[Ctx::OUTPUT_SIZE];
    for (auto _ : state) {
        Ctx().Write(data.data(), data.size()).Finalize(out);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

template <typename Hmac>
void HmacThroughput(benchmark::State& state)
{
    const std::vector<unsigned char> data(state.range(0), 0x5a);
    const unsigned char key[32] = {1, 2, 3};
    unsigned char out[Hmac::OUTPUT_SIZE];
    for (auto _ : state) {
        Hmac(key, sizeof(key)).Write(data.data(), data.size()).Finalize(out);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

/** The crypto library's digest through EVP, fetched once and with a reused context. */
void OpenSslThroughput(benchmark::State& state, const char* name)
{
    const std::vector<unsigned char> data(state.range(0), 0x5a);
    EVP_MD* md = EVP_MD_fetch(nullptr, name, nullptr);
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    if (!md || !ctx) {
        state.SkipWithError("EVP digest unavailable");
    } else {
        unsigned char out[EVP_MAX_MD_SIZE];
        unsigned int len = 0;
        for (auto _ : state) {
            EVP_DigestInit_ex(ctx, md, nullptr);
            EVP_DigestUpdate(ctx, data.data(), data.size());
            EVP_DigestFinal_ex(ctx, out, &len);
            benchmark::DoNotOptimize(out);
        }
        state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
    }
    EVP_MD_CTX_free(ctx);
    EVP_MD_free(md);
}

void BM_OpenSSL_SHA256(benchmark::State& state) { OpenSslThroughput(state, "SHA256"); }
void BM_OpenSSL_SHA512(benchmark::State& state) { OpenSslThroughput(state, "SHA512"); }

/** Hash of two 32-byte hashes, the Merkle tree node function. */
void BM_MerklePairHash(benchmark::State& state)
{
    uint256 left = uint256(0x0123456789abcdefULL), right = uint256(0xfedcba9876543210ULL);
    for (auto _ : state) {
        left = Hash(left.begin(), left.end(), right.begin(), right.end());
        benchmark::DoNotOptimize(left);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 64);
}

/** A batch of 1,024 64-byte double hashes (a Merkle level) on the implementation numbered by the argument. */
void BM_SHA256D64Batch(benchmark::State& state)
{
    const std::vector<SHA256Implementation> impls = SHA256AvailableImplementations();
    const size_t nImpl = static_cast<size_t>(state.range(0));
    if (nImpl >= impls.size()) {
        state.SkipWithError("not offered by this CPU");
        return;
    }
    state.SetLabel(impls[nImpl].name);
    const size_t nBlocks = 1024;
    const std::vector<unsigned char> in(64 * nBlocks, 0x5a);
    std::vector<unsigned char> out(32 * nBlocks);
    for (auto _ : state) {
        impls[nImpl].transformD64(out.data(), in.data(), nBlocks);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * nBlocks));
}

/** The same batch with the crypto library, two one-shot digests per input. */
void BM_OpenSSL_SHA256D64Batch(benchmark::State& state)
{
    const size_t nBlocks = 1024;
    const std::vector<unsigned char> in(64 * nBlocks, 0x5a);
    std::vector<unsigned char> out(32 * nBlocks);
    for (auto _ : state) {
        for (size_t i = 0; i < nBlocks; ++i) {
            unsigned char first[32];
            EVP_Digest(&in[64 * i], 64, first, nullptr, EVP_sha256(), nullptr);
            EVP_Digest(first, 32, &out[32 * i], nullptr, EVP_sha256(), nullptr);
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * nBlocks));
}

/** One non-EC-multiplied BIP38 derivation: N=16384, r=8, p=8, 64 bytes out. */
void BM_ScryptBip38(benchmark::State& state)
{
    const char pass[] = "benchmark pass phrase";
    const unsigned char salt[4] = {0xde, 0xad, 0xbe, 0xef};
    unsigned char out[64];
    for (auto _ : state) {
        ScryptHash(pass, sizeof(pass) - 1, salt, sizeof(salt), out, 16384, 8, 8, 64);
        benchmark::DoNotOptimize(out);
    }
}

} // namespace

BENCHMARK_TEMPLATE(HashThroughput, CSHA256)->Apply(HashSizes);
BENCHMARK(BM_OpenSSL_SHA256)->Apply(HashSizes);
BENCHMARK_TEMPLATE(HashThroughput, CSHA512)->Apply(HashSizes);
BENCHMARK(BM_OpenSSL_SHA512)->Apply(HashSizes);
BENCHMARK_TEMPLATE(HashThroughput, CSHA1)->Apply(HashSizes);
BENCHMARK_TEMPLATE(HashThroughput, CRIPEMD160)->Apply(HashSizes);
BENCHMARK_TEMPLATE(HmacThroughput, CHMAC_SHA256)->Apply(HashSizes);
BENCHMARK_TEMPLATE(HmacThroughput, CHMAC_SHA512)->Apply(HashSizes);
BENCHMARK(BM_MerklePairHash);
// Argument 0 is the portable code, then each implementation the CPU offers.
BENCHMARK(BM_SHA256D64Batch)->DenseRange(0, 2);
BENCHMARK(BM_OpenSSL_SHA256D64Batch);
BENCHMARK(BM_ScryptBip38)->Unit(benchmark::kMillisecond);
