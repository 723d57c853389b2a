/*
 * Times coin records on their own, written to and parsed from a stream, and then 100,000 of them
 * moving through one or two layers of cache. The cache benchmarks share one in-memory bottom view,
 * built on first use, that accepts writes but discards them. Its records therefore stay the same
 * from one iteration and one benchmark to the next.
 */
#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <vector>

#include "clientversion.h"
#include "coins.h"
#include "keyidscript.h"
#include "streams.h"

namespace {

// A record of n outputs, every third one spent (so the mask is exercised), pay-to-key-id
// scripts and round amounts as the chain holds them.
CCoins SampleCoins(size_t nOutputs)
{
    CCoins coins;
    coins.nVersion = 1;
    coins.nHeight = 250000;
    for (size_t i = 0; i < nOutputs; ++i)
        coins.vout.push_back(CTxOut(static_cast<CAmount>((i + 1) * 12500000), KeyIdScript(static_cast<uint32_t>(i))));
    // With 10 outputs this spends 2, 5 and 8; with 1 or 2 outputs it spends none. The sizes used
    // here (1, 2, 10 and 100) all end on an unspent output.
    for (size_t i = 2; i < nOutputs; i += 3)
        coins.vout[i].SetNull();
    coins.Cleanup();
    return coins;
}

void CoinsSerialize(benchmark::State& state)
{
    const CCoins coins = SampleCoins(static_cast<size_t>(state.range(0)));
    CDataStream ss(SER_TYPE_DISK, nClientVersionNumber);
    size_t nBytes = 0;
    for (auto _ : state) {
        // Without this the stream would grow with every pass, and nBytes would no longer be the
        // size of one record.
        ss.clear();
        ss << coins;
        nBytes = ss.size();
        benchmark::DoNotOptimize(ss.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * nBytes));
}

void CoinsParse(benchmark::State& state)
{
    CDataStream ssCoins(SER_TYPE_DISK, nClientVersionNumber);
    ssCoins << SampleCoins(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        // Reading consumes a stream, so each pass parses its own copy. The copy is part of the
        // measured time, and ssCoins keeps its full size for the byte count below.
        CDataStream ss(ssCoins);
        CCoins coins;
        ss >> coins;
        benchmark::DoNotOptimize(coins.vout.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * ssCoins.size()));
}

// A bottom view holding every record, answering like a database would (a copy per read).
class CCoinsViewBenchBase : public CCoinsView
{
public:
    std::map<uint256, CCoins> mapCoins;
    bool GetCoins(const uint256& txid, CCoins& coins) const override
    {
        auto it = mapCoins.find(txid);
        if (it == mapCoins.end())
            return false;
        coins = it->second;
        return true;
    }
    // Drops the changes and reports success, so a flush completes while mapCoins keeps its
    // original records.
    bool BatchWrite(CCoinsMap& map, const uint256&) override
    {
        map.clear();
        return true;
    }
};

constexpr uint64_t nCacheCoins = 100000;

const CCoinsViewBenchBase& BenchBase()
{
    // Never deleted, so it outlives every cache that points to it. Keys run from 1 to 100,000, and
    // the benchmarks use the same i + 1.
    static CCoinsViewBenchBase* base = [] {
        auto* p = new CCoinsViewBenchBase();
        for (uint64_t i = 0; i < nCacheCoins; ++i)
            p->mapCoins[uint256(i + 1)] = SampleCoins(2);
        return p;
    }();
    return *base;
}

// 100,000 coins through one cache: pull each in, spend one output of each, flush.
void CoinsCacheFetchModifyFlush(benchmark::State& state)
{
    // The cast is well defined because the object was created non-const.
    CCoinsViewBenchBase& base = const_cast<CCoinsViewBenchBase&>(BenchBase());
    for (auto _ : state) {
        // A new cache for each iteration starts empty, so every first access goes down to the
        // base.
        CCoinsViewCache cache(&base);
        for (uint64_t i = 0; i < nCacheCoins; ++i)
            benchmark::DoNotOptimize(cache.AccessCoins(uint256(i + 1)));
        for (uint64_t i = 0; i < nCacheCoins; ++i) {
            CCoinsModifier coins = cache.ModifyCoins(uint256(i + 1));
            // Records in the base have two unspent outputs, 0 and 1. Spending 1 leaves 0, so the
            // record is changed but not emptied.
            coins->Spend(1);
        }
        benchmark::DoNotOptimize(cache.Flush());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * nCacheCoins));
}

// A child cache over a full parent: the merge of 100,000 changed records into it.
void CoinsCacheChildFlush(benchmark::State& state)
{
    CCoinsViewBenchBase& base = const_cast<CCoinsViewBenchBase&>(BenchBase());
    CCoinsViewCache parent(&base);
    // Filled before the loop, so the child's reads find the records in the parent and the base is
    // not part of the timing.
    for (uint64_t i = 0; i < nCacheCoins; ++i)
        parent.AccessCoins(uint256(i + 1));
    for (auto _ : state) {
        CCoinsViewCache child(&parent);
        for (uint64_t i = 0; i < nCacheCoins; ++i) {
            CCoinsModifier coins = child.ModifyCoins(uint256(i + 1));
            // A height can be raised again in every iteration, whereas an output could be spent
            // only once, as the parent keeps what the child flushes.
            coins->nHeight++;
        }
        benchmark::DoNotOptimize(child.Flush());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * nCacheCoins));
}

} // namespace

BENCHMARK(CoinsSerialize)->Arg(1)->Arg(10)->Arg(100);
BENCHMARK(CoinsParse)->Arg(1)->Arg(10)->Arg(100);
BENCHMARK(CoinsCacheFetchModifyFlush)->Unit(benchmark::kMillisecond);
BENCHMARK(CoinsCacheChildFlush)->Unit(benchmark::kMillisecond);
