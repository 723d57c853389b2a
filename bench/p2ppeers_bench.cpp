// The peer object's framing, a block between two nodes, and bloom matching, with the goals
// they are held to:
//   one-item "inv" messages framed         >= 200,000/s on one core
//   a 2 MB "block" framed                  >= 75 % of SHA-256's rate (195 MB/s on the
//                                             reference machine; see BM_SHA256 beside it)
//   a 2 MB "block" between two in-process nodes over loopback   <= 30 ms
//   matching a 2,000-transaction block against a 36,000-byte, 50-function filter: reported
#include <benchmark/benchmark.h>

#include "bloom.h"
#include "chainparams.h"
#include "listensockets.h"
#include "merkleblock.h"
#include "net.h"
#include "netsocketthread.h"
#include "netstart.h"
#include "nodelist.h"
#include "outboundconnections.h"
#include "primitives/block.h"
#include "script/script.h"
#include "version.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <memory>
#include <vector>

namespace {

void UseMainParams()
{
    static bool fDone = false;
    if (!fDone) {
        SelectParams(CBaseChainParams::MAIN);
        fDone = true;
    }
}

// Without a socket every sealed message stays queued; each round empties the queue.
void DropQueue(CNode& node) NO_THREAD_SAFETY_ANALYSIS
{
    node.vSendMsg.clear();
    node.nSendSize = 0;
}

void BM_FrameInvOneItem(benchmark::State& state)
{
    UseMainParams();
    CNode node(INVALID_SOCKET, CAddress(CService(CNetAddr("1.2.3.4"), 1), NODE_NETWORK), "", true);
    const std::vector<CInv> vInv(1, CInv(1, uint256(42)));
    for (auto _ : state) {
        node.PushMessage("inv", vInv);
        DropQueue(node);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FrameInvOneItem);

void BM_FrameBlock2MB(benchmark::State& state)
{
    UseMainParams();
    CNode node(INVALID_SOCKET, CAddress(CService(CNetAddr("1.2.3.4"), 1), NODE_NETWORK), "", true);
    CDataStream ss(SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
    const std::vector<char> payload(2 * 1000 * 1000, 'b');
    ss.write(payload.data(), payload.size());
    for (auto _ : state) {
        node.PushMessage("block", ss);
        DropQueue(node);
    }
    state.SetBytesProcessed(state.iterations() * payload.size());
}
BENCHMARK(BM_FrameBlock2MB)->Unit(benchmark::kMillisecond);

// Two nodes of this process: an outbound one dialled to our own listening socket, and the
// inbound one the socket thread's passes accept. Each round sends one 2 MB block from the
// outbound node and runs passes until the inbound node holds it whole.
void BM_Block2MBOverLoopback(benchmark::State& state) NO_THREAD_SAFETY_ANALYSIS
{
    UseMainParams();
    std::string strError;
    if (!BindListenPort(CService(CNetAddr("127.0.0.1"), 0), strError)) {
        state.SkipWithError(strError.c_str());
        return;
    }
    struct sockaddr_in sin;
    socklen_t len = sizeof(sin);
    getsockname(vListenSockets.back().hListenSocket, reinterpret_cast<struct sockaddr*>(&sin), &len);
    CNode* pnodeOut = ConnectNode(CAddress(CService(CNetAddr("127.0.0.1"), ntohs(sin.sin_port)), NODE_NETWORK));
    unsigned int nCount = 0;
    CNode* pnodeIn = nullptr;
    for (int i = 0; i < 100 && pnodeIn == nullptr; i++) {
        NetSocketsPass(nCount);
        LOCK(cs_vNodes);
        for (CNode* pnode : vNodes)
            if (pnode->fInbound) pnodeIn = pnode;
    }
    if (pnodeOut == nullptr || pnodeIn == nullptr) {
        state.SkipWithError("no loopback connection");
        NetCleanup();
        return;
    }
    CDataStream ss(SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
    const std::vector<char> payload(2 * 1000 * 1000, 'b');
    ss.write(payload.data(), payload.size());
    for (auto _ : state) {
        pnodeOut->PushMessage("block", ss);
        while (true) {
            NetSocketsPass(nCount);
            LOCK(pnodeIn->cs_vRecvMsg);
            if (!pnodeIn->vRecvMsg.empty() && pnodeIn->vRecvMsg.back().complete() &&
                pnodeIn->vRecvMsg.back().hdr.nMessageSize == payload.size())
                break;
        }
        LOCK(pnodeIn->cs_vRecvMsg);
        pnodeIn->vRecvMsg.clear();
    }
    {
        LOCK(cs_vNodes);
        pnodeOut->Release();
    }
    NetCleanup();
}
BENCHMARK(BM_Block2MBOverLoopback)->Unit(benchmark::kMillisecond);

void BM_BloomMatchBlock2000(benchmark::State& state)
{
    UseMainParams();
    CBlock block;
    for (int i = 0; i < 2000; i++) {
        CMutableTransaction tx;
        tx.vin.resize(2);
        tx.vin[0].prevout = COutPoint(uint256(uint64_t(i) * 2 + 1), 0);
        tx.vin[0].scriptSig = CScript() << std::vector<unsigned char>(72, 0x30) << std::vector<unsigned char>(33, 0x02);
        tx.vin[1].prevout = COutPoint(uint256(uint64_t(i) * 2 + 2), 1);
        tx.vin[1].scriptSig = tx.vin[0].scriptSig;
        tx.vout.resize(2);
        for (CTxOut& out : tx.vout)
            out.scriptPubKey = CScript() << OP_DUP << OP_HASH160 << std::vector<unsigned char>(20, uint8_t(i))
                                         << OP_EQUALVERIFY << OP_CHECKSIG;
        block.vtx.push_back(CTransaction(tx));
    }
    CDataStream ssFilter(SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
    std::vector<unsigned char> vData(MAX_BLOOM_FILTER_SIZE);
    for (size_t i = 0; i < vData.size(); i++)
        vData[i] = (i * 2654435761u) >> 24 & 0x11; // sparse: few elements match
    ssFilter << vData << uint32_t(MAX_HASH_FUNCS) << uint32_t(7) << uint8_t(BLOOM_UPDATE_NONE);
    CBloomFilter filterLoaded;
    ssFilter >> filterLoaded;
    filterLoaded.UpdateEmptyFull();
    for (auto _ : state) {
        CBloomFilter filter = filterLoaded;
        CMerkleBlock merkleBlock(block, filter);
        benchmark::DoNotOptimize(merkleBlock.vMatchedTxn.size());
    }
    state.SetItemsProcessed(state.iterations() * block.vtx.size());
}
BENCHMARK(BM_BloomMatchBlock2000)->Unit(benchmark::kMillisecond);

} // namespace
