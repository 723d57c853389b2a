// The masternode list, with the goals it is held to at 5,000 entries:
//   GetRank, a new height each time (cold)                                <= 10 ms
//   GetRank, the same height and tip (cached)                             <= 0.1 ms
//   SelectNextPayee, CheckAndRemove                                       <= 20 ms
//   "mnp" of listed masternodes through framing, dispatch and the checks  >= 5,000/s
#include "chain.h"
#include "chainlocks.h"
#include "chainparams.h"
#include "chainstate.h"
#include "key.h"
#include "masternodebenchlist.h"
#include "masternode/masternodeman.h"
#include "masternode/masternodemessages.h"
#include "masternode/scoreblockhashes.h"
#include "messagehandoff.h"
#include "messagesignals.h"
#include "nodesignals.h"
#include "curve_contexts.h"
#include "p2pbenchpeer.h"
#include "utiltime.h"

#include <benchmark/benchmark.h>

#include <deque>
#include <vector>

namespace
{
const int CHAIN_LENGTH = 300;

// The chain and list the benchmarks run on.
class ListFixture : public CMasternodeBenchList
{
public:
    explicit ListFixture(int nEntries) : CMasternodeBenchList(CHAIN_LENGTH, nEntries) {}
};

void MasternodeGetRank(benchmark::State& state)
{
    ListFixture fixture(static_cast<int>(state.range(0)));
    size_t i = 0;
    for (auto _ : state) {
        LOCK(cs_main);
        // Heights cycle through more than the cache holds: every call ranks anew.
        benchmark::DoNotOptimize(
            masternodeMan.GetRank(fixture.vVins[i % fixture.vVins.size()], 200 + static_cast<int>(i % 50), 0));
        i++;
    }
}
BENCHMARK(MasternodeGetRank)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

void MasternodeGetRankCached(benchmark::State& state)
{
    ListFixture fixture(static_cast<int>(state.range(0)));
    size_t i = 0;
    for (auto _ : state) {
        LOCK(cs_main);
        benchmark::DoNotOptimize(masternodeMan.GetRank(fixture.vVins[i++ % fixture.vVins.size()], 200, 0));
    }
}
BENCHMARK(MasternodeGetRankCached)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

// Each listed masternode sends one genuine ping, 600 s after its last: the reject and seen
// records, the signature recovery, the block check, the entry's update and forced check.
void MasternodePingMessages(benchmark::State& state)
{
    const int nEntries = static_cast<int>(state.range(0));
    ListFixture fixture(nEntries);
    uint256 hashBlock;
    {
        LOCK(cs_main);
        hashBlock = chainActive.Tip()->pprev->GetBlockHash();
    }
    std::vector<std::vector<char>> vFrames;
    for (const CTxIn& vin : fixture.vVins) {
        masternodeMan.Modify(vin, [](CMasternode& mn) { mn.lastPing.sigTime = CMasternodeBenchList::NOW - 600; });
        CMasternodePing ping;
        ping.vin = vin;
        ping.blockHash = hashBlock;
        ping.sigTime = CMasternodeBenchList::NOW;
        ping.Sign(fixture.key, fixture.key.GetPubKey());
        CDataStream ss(SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
        ss << ping;
        vFrames.push_back(Frame("mnp", ss));
    }
    RegisterNodeSignals(GetNodeSignals());
    SetMessageHandoff(HandoffSlot::MasternodeList, &masternodeListHandoff);
    {
        CNode node(INVALID_SOCKET, CAddress(CService(CNetAddr("1.2.3.4"), 1), NODE_NETWORK), "", true);
        Handshake(node);
        size_t i = 0;
        for (auto _ : state) {
            LOCK(node.cs_vRecvMsg);
            Receive(node, vFrames[i++ % vFrames.size()]);
            DropQueue(node);
        }
        state.SetItemsProcessed(state.iterations());
        if (masternodeMan.SeenPingCount() != std::min<size_t>(vFrames.size(), state.iterations()))
            state.SkipWithError("a genuine ping was refused");
    }
    SetMessageHandoff(HandoffSlot::MasternodeList, nullptr);
    UnregisterNodeSignals(GetNodeSignals());
    masternodeListHandoff.Clear();
}
BENCHMARK(MasternodePingMessages)->Arg(5000)->Iterations(5000)->Unit(benchmark::kMicrosecond);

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
