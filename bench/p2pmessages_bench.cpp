// Message handling, with the goal it is held to:
//   "ping" through the framing checks and dispatch, and its "pong" built   >= 50,000/s
#include <benchmark/benchmark.h>

#include "p2pbenchpeer.h"
#include "chainparams.h"
#include "hash.h"
#include "messageheader.h"
#include "messagesignals.h"
#include "net.h"
#include "nodesignals.h"
#include "processmessages.h"
#include "streams.h"
#include "version.h"

#include <cstring>
#include <memory>
#include <vector>

namespace {

void BM_PingThroughDispatch(benchmark::State& state)
{
    SelectParams(CBaseChainParams::REGTEST);
    RegisterNodeSignals(GetNodeSignals());
    {
        CNode node(INVALID_SOCKET, CAddress(CService(CNetAddr("1.2.3.4"), 1), NODE_NETWORK), "", true);
        Handshake(node);
        CDataStream ssPing(SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
        ssPing << uint64_t(0x0123456789abcdef);
        const std::vector<char> ping = Frame("ping", ssPing);
        for (auto _ : state) {
            LOCK(node.cs_vRecvMsg);
            Receive(node, ping);
            DropQueue(node);
        }
        state.SetItemsProcessed(state.iterations());
    }
    UnregisterNodeSignals(GetNodeSignals());
}
BENCHMARK(BM_PingThroughDispatch);

} // namespace
