// The address manager, peers.dat and the ban list, with the goals they are held to:
//   Add of 1,000-record vectors          >= 100,000 records/s
//   Select at 10,000 and 100,000 offered <= 20 us (median)
//   GetAddr at 100,000 offered           <= 10 ms
//   Good                                 <= 2 ms (it hashes 1,024 bucket positions)
//   peers.dat of a full table            written in <= 200 ms, read in <= 1 s
//   IsBanned, 10,000 single bans and 100 subnets   <= 2 us
#include <benchmark/benchmark.h>

#include "addrman.h"
#include "banlist.h"
#include "chainparams.h"
#include "peersfile.h"
#include "test/util/tempdir.h"
#include "textformat.h"
#include "utiltime.h"

#include <memory>
#include <random>
#include <vector>

namespace {

// Serves both as the mocked clock and as the base for record and ban times, so results do not
// depend on the real date.
const int64_t NOW = 1600000000;

// Distinct routable IPv4 addresses in many /16 groups, all seen recently.
std::vector<CAddress> RandomRecords(size_t nCount, uint32_t nSeed)
{
    // A fixed seed yields the same addresses on every run.
    std::mt19937 rng(nSeed);
    std::vector<CAddress> vAddr;
    vAddr.reserve(nCount);
    while (vAddr.size() < nCount) {
        const uint32_t n = rng();
        CNetAddr ip;
        // The first byte falls in 1 to 200: n = 0xff010203 gives 255 % 200 + 1 = 56, so 56.1.2.3.
        // BM_IsBanned relies on this upper limit for its subnets.
        const unsigned char pch[4] = {static_cast<unsigned char>(1 + (n >> 24) % 200), static_cast<unsigned char>(n >> 16),
                                      static_cast<unsigned char>(n >> 8), static_cast<unsigned char>(n)};
        ip.SetFromBytes(NET_IPV4, pch);
        // Rejected draws are skipped, not counted, so the result always holds exactly nCount
        // records.
        if (!ip.IsRoutable())
            continue;
        CAddress addr(CService(ip, 37020), NODE_NETWORK);
        // Between 0 and 86,399 seconds before NOW, so within the last day.
        addr.nTime = static_cast<uint32_t>(NOW - rng() % 86400);
        vAddr.push_back(addr);
    }
    return vAddr;
}

CNetAddr Source(size_t n)
{
    return CNetAddr(textformat::FormatToString("%u.%u.1.1", static_cast<unsigned>(11 + n % 200), static_cast<unsigned>(n / 200 % 256)));
}

/** A manager offered nOffered addresses in 1,000-record messages from varied sources. */
std::unique_ptr<CAddrMan> Offered(size_t nOffered)
{
    SetMockedTime(NOW);
    auto pAddrman = std::make_unique<CAddrMan>();
    const std::vector<CAddress> vAll = RandomRecords(nOffered, 1);
    // The min shortens the last batch when nOffered is not a multiple of 1,000.
    for (size_t i = 0; i < nOffered; i += 1000)
        pAddrman->Add(std::vector<CAddress>(vAll.begin() + i, vAll.begin() + std::min(nOffered, i + 1000)), Source(i / 1000));
    return pAddrman;
}

void BM_AddrManAdd1000(benchmark::State& state)
{
    SetMockedTime(NOW);
    const std::vector<CAddress> vAll = RandomRecords(200000, 2);
    auto pAddrman = std::make_unique<CAddrMan>();
    size_t nNext = 0;
    for (auto _ : state) {
        // The records last for 200 batches. After that an empty manager replaces the full one
        // outside the timing, so the loop does not go on to offer addresses the manager has
        // already been given.
        if (nNext + 1000 > vAll.size()) {
            state.PauseTiming();
            pAddrman = std::make_unique<CAddrMan>();
            nNext = 0;
            state.ResumeTiming();
        }
        // Copying the batch out of vAll is part of the measured time.
        pAddrman->Add(std::vector<CAddress>(vAll.begin() + nNext, vAll.begin() + nNext + 1000), Source(nNext / 1000));
        nNext += 1000;
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_AddrManAdd1000)->Unit(benchmark::kMicrosecond);

void BM_AddrManSelect(benchmark::State& state)
{
    const std::unique_ptr<CAddrMan> pAddrman = Offered(static_cast<size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(pAddrman->Select(false));
    // Reports the entries actually held, which can be fewer than the number offered.
    state.counters["entries"] = pAddrman->size();
}
// Five repetitions with only the aggregates shown, since the goal is stated as a median.
BENCHMARK(BM_AddrManSelect)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_AddrManGetAddr(benchmark::State& state)
{
    const std::unique_ptr<CAddrMan> pAddrman = Offered(100000);
    for (auto _ : state)
        benchmark::DoNotOptimize(pAddrman->GetAddr());
}
BENCHMARK(BM_AddrManGetAddr)->Unit(benchmark::kMillisecond);

void BM_AddrManGood(benchmark::State& state)
{
    std::unique_ptr<CAddrMan> pAddrman;
    std::vector<CAddress> vAddr;
    size_t nNext = 0;
    for (auto _ : state) {
        // Both sides are 0 at first, so the first iteration builds the table. Later it is rebuilt
        // after every 5,000 calls, with the timing paused.
        if (nNext == vAddr.size()) {
            state.PauseTiming();
            SetMockedTime(NOW);
            pAddrman = std::make_unique<CAddrMan>();
            vAddr = RandomRecords(5000, static_cast<uint32_t>(state.iterations() + 3));
            for (size_t i = 0; i < vAddr.size(); i++)
                pAddrman->Add(vAddr[i], Source(i));
            nNext = 0;
            state.ResumeTiming();
        }
        // Each address is used once per table, so no call repeats an address already marked good.
        pAddrman->Good(vAddr[nNext++], NOW);
    }
}
BENCHMARK(BM_AddrManGood)->Unit(benchmark::kMicrosecond);

/** A table as full as offers make it: tried first (evictions refill new), then a million offers. */
const CAddrMan& FullTable()
{
    // A function-local static: the first caller pays for the build, and the write and read
    // benchmarks share the result. Both call this before their timed loops. The reference is const
    // because a change by one would alter what the other measures.
    static const std::unique_ptr<CAddrMan> pFull = [] {
        SelectParams(CBaseChainParams::MAIN);
        SetMockedTime(NOW);
        auto p = std::make_unique<CAddrMan>();
        const std::vector<CAddress> vTried = RandomRecords(60000, 9);
        for (size_t i = 0; i < vTried.size(); i++) {
            // Added first, so that Good is called on an address the manager has already been
            // offered.
            p->Add(vTried[i], Source(i));
            p->Good(vTried[i], NOW);
        }
        const std::vector<CAddress> vAll = RandomRecords(1000000, 1);
        // One million is a multiple of 1,000, so the batch end needs no clamp here, unlike in
        // Offered.
        for (size_t i = 0; i < vAll.size(); i += 1000)
            p->Add(std::vector<CAddress>(vAll.begin() + i, vAll.begin() + i + 1000), Source(i / 1000));
        return p;
    }();
    return *pFull;
}

void BM_PeersFileWrite(benchmark::State& state)
{
    const CAddrMan& addrman = FullTable();
    TemporaryDirectory dir("zelq-bench");
    // Each iteration constructs the file object and writes to the same path again, so every write
    // after the first meets an existing file.
    for (auto _ : state)
        benchmark::DoNotOptimize(CPeersFile(dir.Path() / "peers.dat").Write(addrman));
    state.counters["entries"] = addrman.size();
}
BENCHMARK(BM_PeersFileWrite)->Unit(benchmark::kMillisecond);

void BM_PeersFileRead(benchmark::State& state)
{
    const CAddrMan& addrman = FullTable();
    TemporaryDirectory dir("zelq-bench");
    CPeersFile file(dir.Path() / "peers.dat");
    // Written once before timing, so the loop measures reads alone.
    file.Write(addrman);
    auto pRead = std::make_unique<CAddrMan>();
    for (auto _ : state)
        benchmark::DoNotOptimize(file.Read(*pRead));
    // Counts what was restored from the file, to compare with the entries reported by the write
    // benchmark.
    state.counters["entries"] = pRead->size();
}
BENCHMARK(BM_PeersFileRead)->Unit(benchmark::kMillisecond);

void BM_IsBanned(benchmark::State& state)
{
    CBanList banList;
    std::mt19937 rng(5);
    const std::vector<CAddress> vSingles = RandomRecords(10000, 6);
    for (const CAddress& addr : vSingles)
        banList.Ban(CSubNet(addr), CBanEntry(NOW, NOW + 86400, BanReasonNodeMisbehaving));
    for (int i = 0; i < 100; i++)
        banList.Ban(CSubNet(textformat::FormatToString("%d.%d.0.0/16", 201 + i % 20, i)),
                    CBanEntry(NOW, NOW + 86400, BanReasonManuallyAdded));
    // Half banned singles, half addresses no ban matches.
    std::vector<CNetAddr> vQueries(vSingles.begin(), vSingles.begin() + 500);
    for (const CAddress& addr : RandomRecords(500, 7))
        vQueries.push_back(addr);
    size_t n = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(banList.IsBanned(vQueries[n++ % vQueries.size()], NOW));
}
BENCHMARK(BM_IsBanned);

} // namespace
