#include "chain.h"
#include "chainlocks.h"
#include "chainparams.h"
#include "chainstate.h"
#include "key.h"
#include "masternode/masternodeman.h"
#include "masternode/scoreblockhashes.h"
#include "curve_contexts.h"
#include "utiltime.h"

#include <benchmark/benchmark.h>

#include <deque>
#include <vector>

namespace
{
const int CHAIN_LENGTH = 300;
const int64_t NOW = 1700000000;

// An active chain of CHAIN_LENGTH entries, and a list of n ENABLED entries pinged now
// whose collateral ages are cached (no coins are looked up).
class ListFixture
{
public:
    explicit ListFixture(int nEntries)
    {
        EnsureCurveContexts();
        SelectParams(CBaseChainParams::REGTEST);
        SetMockedTime(NOW);
        vIndex.resize(CHAIN_LENGTH);
        for (int i = 0; i < CHAIN_LENGTH; i++) {
            vHashes.push_back(uint256(1000 + i) << 128 | uint256(i));
            vIndex[i].mapZerocoinSupply.clear();
            vIndex[i].nHeight = i;
            vIndex[i].nTime = static_cast<unsigned int>(NOW - 60 * (CHAIN_LENGTH - i));
            vIndex[i].pprev = i ? &vIndex[i - 1] : nullptr;
            vIndex[i].phashBlock = &vHashes.back();
            vIndex[i].BuildSkip();
        }
        {
            LOCK(cs_main);
            chainActive.SetTip(&vIndex.back());
            ClearScoreBlockHashes();
        }
        masternodeMan.Clear();
        CKey key;
        key.MakeNewKey(true);
        for (int i = 0; i < nEntries; i++) {
            CMasternode mn;
            mn.vin = CTxIn(COutPoint(uint256(i + 1) << 64, i % 2));
            mn.pubKeyCollateralAddress = key.GetPubKey();
            mn.pubKeyMasternode = key.GetPubKey();
            mn.fSkipCollateralTest = true;
            mn.sigTime = NOW - 20000;
            mn.lastPing.vin = mn.vin;
            mn.lastPing.blockHash = uint256(1);
            mn.lastPing.sigTime = NOW;
            mn.nCachedAge = 100000;
            mn.nCachedAgeHeight = CHAIN_LENGTH - 1;
            masternodeMan.Add(mn);
            vVins.push_back(mn.vin);
        }
    }
    ~ListFixture()
    {
        masternodeMan.Clear();
        LOCK(cs_main);
        ClearScoreBlockHashes();
        chainActive.SetTip(nullptr);
        SetMockedTime(0);
    }

    std::vector<CTxIn> vVins;

private:
    std::deque<uint256> vHashes;
    std::vector<CBlockIndex> vIndex;
};

void MasternodeGetRank(benchmark::State& state)
{
    ListFixture fixture(static_cast<int>(state.range(0)));
    size_t i = 0;
    for (auto _ : state) {
        LOCK(cs_main);
        benchmark::DoNotOptimize(masternodeMan.GetRank(fixture.vVins[i++ % fixture.vVins.size()], 200, 0));
    }
}
BENCHMARK(MasternodeGetRank)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

void MasternodeSelectNextPayee(benchmark::State& state)
{
    ListFixture fixture(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        LOCK(cs_main);
        int nCount = 0;
        benchmark::DoNotOptimize(masternodeMan.SelectNextPayee(250, true, nCount));
    }
}
BENCHMARK(MasternodeSelectNextPayee)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

void MasternodeCheckAndRemove(benchmark::State& state)
{
    ListFixture fixture(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // Every entry's check runs in full each time; 200 runs stay within the pings' life.
        SetMockedTime(GetTimeOrMock() + 5);
        masternodeMan.CheckAndRemove();
    }
}
BENCHMARK(MasternodeCheckAndRemove)->Arg(100)->Arg(1000)->Arg(5000)->Iterations(200)->Unit(benchmark::kMillisecond);
} // namespace
