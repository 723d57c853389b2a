// Message handling, with the goal it is held to:
//   "ping" through the framing checks and dispatch, and its "pong" built   >= 50,000/s
#include <benchmark/benchmark.h>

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

std::vector<char> Frame(const char* pszCommand, const CDataStream& ssPayload)
{
    CMessageHeader hdr(pszCommand, ssPayload.size());
    const uint256 hash = Hash(ssPayload.begin(), ssPayload.end());
    std::memcpy(&hdr.nChecksum, hash.begin(), 4);
    CDataStream ss(SER_TYPE_NETWORK, INIT_PROTO_VERSION);
    ss << hdr;
    std::vector<char> vch(ss.begin(), ss.end());
    vch.insert(vch.end(), ssPayload.begin(), ssPayload.end());
    return vch;
}

void Receive(CNode& node, const std::vector<char>& vch) NO_THREAD_SAFETY_ANALYSIS
{
    node.ReceiveMsgBytes(vch.data(), vch.size());
    ProcessMessages(&node);
}

// Without a socket every sealed message stays queued; each round empties the queue.
void DropQueue(CNode& node) NO_THREAD_SAFETY_ANALYSIS
{
    node.vSendMsg.clear();
    node.nSendSize = 0;
}

void BM_PingThroughDispatch(benchmark::State& state)
{
    SelectParams(CBaseChainParams::REGTEST);
    RegisterNodeSignals(GetNodeSignals());
    {
        CNode node(INVALID_SOCKET, CAddress(CService(CNetAddr("1.2.3.4"), 1), NODE_NETWORK), "", true);
        CDataStream ssVersion(SER_TYPE_NETWORK, INIT_PROTO_VERSION);
        ssVersion << int32_t(NETWORK_PROTOCOL_VERSION) << uint64_t(NODE_NETWORK) << int64_t(1600000000)
                  << CAddress(CService(CNetAddr("5.6.7.8"), 1), NODE_NETWORK);
        {
            LOCK(node.cs_vRecvMsg);
            Receive(node, Frame("version", ssVersion));
            Receive(node, Frame("verack", CDataStream(SER_TYPE_NETWORK, INIT_PROTO_VERSION)));
        }
        DropQueue(node);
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
