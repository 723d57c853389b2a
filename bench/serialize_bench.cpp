/*
 * Measures writing, reading and hashing of a transaction and of a block of about 1 MB. The inputs
 * are built from fixed values before each loop, so benchmarks of the same object work on the same
 * bytes and can be compared. Each one reports bytes per second, using the serialized size as the
 * count per iteration. The hash benchmarks come in pairs: one serializes into the hasher, the
 * other hashes bytes serialized beforehand, and the gap between them is the cost of serializing.
 */
#include <benchmark/benchmark.h>

#include <vector>

#include "hash.h"
#include "hashwriter.h"
#include "primitives/block.h"
#include "streams.h"
#include "version.h"

namespace {

CScript FilledScript(size_t n, unsigned char ch)
{
    const std::vector<unsigned char> v(n, ch);
    return CScript(v.begin(), v.end());
}

// A typical payment: two signed inputs, two pay-to-key-hash outputs (about 374 bytes).
CTransaction TypicalTx(uint32_t nSalt)
{
    // The size adds up as follows: an input takes 36 + 1 + 107 + 4 = 148 bytes and an output 8 + 1
    // + 25 = 34. Two of each, plus 10 bytes for version, counts and lock time, make 374. The salt
    // keeps the outpoints of different transactions apart: salt 3 uses 6 and 7, salt 4 uses 8 and
    // 9.
    CMutableTransaction mtx;
    for (uint32_t i = 0; i < 2; ++i)
        mtx.vin.push_back(CTxIn(COutPoint(uint256(nSalt * 2 + i), i), FilledScript(107, 0x30)));
    for (int i = 0; i < 2; ++i)
        mtx.vout.push_back(CTxOut(12345678 * (i + 1), FilledScript(25, 0x76)));
    mtx.nLockTime = nSalt;
    return CTransaction(mtx);
}

// About 1 MB of typical transactions.
CBlock BigBlock()
{
    CBlock block;
    // Counts the transactions only, not the header. At 374 bytes each the loop stops after 2674 of
    // them, at 1,000,076 bytes.
    uint64_t nSize = 0;
    for (uint32_t i = 0; nSize < 1000000; ++i) {
        block.vtx.push_back(TypicalTx(i));
        nSize += GetSerializeSize(block.vtx.back(), SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
    }
    // Has to follow the loop, since the root depends on every transaction in the block.
    block.hashMerkleRoot = block.BuildMerkleTree();
    return block;
}

template <typename T>
CDataStream Serialized(const T& obj)
{
    CDataStream ss(SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
    ss << obj;
    return ss;
}

void SerializeTransaction(benchmark::State& state)
{
    const CTransaction tx = TypicalTx(1);
    CDataStream ss(SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
    for (auto _ : state) {
        // Without this the stream would grow by one transaction per iteration, and the loop would
        // measure ever larger buffers.
        ss.clear();
        ss << tx;
        benchmark::DoNotOptimize(ss.data());
    }
    state.SetBytesProcessed(state.iterations() * Serialized(tx).size());
}

void ParseTransaction(benchmark::State& state)
{
    const CDataStream ssTx = Serialized(TypicalTx(1));
    for (auto _ : state) {
        // Reading consumes the stream, so each iteration parses a copy of its own. The copy is
        // part of the measured time.
        CDataStream ss(ssTx);
        CTransaction tx;
        ss >> tx;  // includes computing the id
        benchmark::DoNotOptimize(tx.GetHash());
    }
    state.SetBytesProcessed(state.iterations() * ssTx.size());
}

void SerializeBlock1MB(benchmark::State& state)
{
    const CBlock block = BigBlock();
    CDataStream ss(SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
    for (auto _ : state) {
        ss.clear();
        ss << block;
        benchmark::DoNotOptimize(ss.data());
    }
    state.SetBytesProcessed(state.iterations() * Serialized(block).size());
}

void ParseBlock1MB(benchmark::State& state)
{
    const CDataStream ssBlock = Serialized(BigBlock());
    for (auto _ : state) {
        CDataStream ss(ssBlock);
        // Declared inside the loop, so allocating and freeing the transactions is measured along
        // with the parsing.
        CBlock block;
        ss >> block;  // includes every transaction id
        benchmark::DoNotOptimize(block.vtx.data());
    }
    state.SetBytesProcessed(state.iterations() * ssBlock.size());
}

// The hash writer over a transaction beside raw double SHA-256 over its bytes.
void HashWriterTransaction(benchmark::State& state)
{
    const CTransaction tx = TypicalTx(1);
    for (auto _ : state)
        benchmark::DoNotOptimize(HashSerialized(tx));
    state.SetBytesProcessed(state.iterations() * Serialized(tx).size());
}

void RawDoubleSha256Transaction(benchmark::State& state)
{
    // Serialized once before the loop, which leaves nothing but the hashing to be measured.
    const CDataStream ss = Serialized(TypicalTx(1));
    for (auto _ : state)
        benchmark::DoNotOptimize(Hash(ss.begin(), ss.end()));
    state.SetBytesProcessed(state.iterations() * ss.size());
}

void HashWriterBlock1MB(benchmark::State& state)
{
    const CBlock block = BigBlock();
    for (auto _ : state)
        benchmark::DoNotOptimize(HashSerialized(block));
    // This extra serialization runs once after the loop and only supplies the size.
    state.SetBytesProcessed(state.iterations() * Serialized(block).size());
}

void RawDoubleSha256Block1MB(benchmark::State& state)
{
    const CDataStream ss = Serialized(BigBlock());
    for (auto _ : state)
        benchmark::DoNotOptimize(Hash(ss.begin(), ss.end()));
    state.SetBytesProcessed(state.iterations() * ss.size());
}

} // namespace

BENCHMARK(SerializeTransaction);
BENCHMARK(ParseTransaction);
// The block benchmarks report in milliseconds, the transaction ones in the library's default unit.
BENCHMARK(SerializeBlock1MB)->Unit(benchmark::kMillisecond);
BENCHMARK(ParseBlock1MB)->Unit(benchmark::kMillisecond);
BENCHMARK(HashWriterTransaction);
BENCHMARK(RawDoubleSha256Transaction);
BENCHMARK(HashWriterBlock1MB)->Unit(benchmark::kMillisecond);
BENCHMARK(RawDoubleSha256Block1MB)->Unit(benchmark::kMillisecond);
