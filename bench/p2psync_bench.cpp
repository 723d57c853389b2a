// The inventory, data-request and transaction messages through the framing checks and
// dispatch of one peer, with the goals they are held to. Every handler below holds
// cs_main from its start to its end (a "getdata" inside the get-data service), so the
// time per message is also the time cs_main is held for it.
//   a one-item "inv" of an unknown transaction                   (dispatch rate, reported)
//   a 50,000-item "inv" of known blocks                          <= 50 ms per message
//   a 50,000-item "inv" of known transactions (pool of 50,000)   (reported: the pool's
//                                                                 lookups dominate)
//   a one-item "getdata" of a pool transaction, served           (dispatch rate, reported)
//   a "tx" already in the pool (refused without a score)         (dispatch rate, reported)
#include <benchmark/benchmark.h>

#include "blocktree.h"
#include "p2pbenchpeer.h"
#include "chainparams.h"
#include "chainstate.h"
#include "coins.h"
#include "hash.h"
#include "messageheader.h"
#include "messagesignals.h"
#include "net.h"
#include "nodesignals.h"
#include "processmessages.h"
#include "script/script.h"
#include "streams.h"
#include "txmempool.h"
#include "version.h"

#include <cstring>
#include <vector>

namespace {

CTransaction PoolTransaction(uint64_t n)
{
    CMutableTransaction mtx;
    mtx.vin.emplace_back(COutPoint(uint256(n + 1), 0));
    mtx.vout.emplace_back(1000, CScript() << OP_TRUE);
    return CTransaction(mtx);
}

/** A peer past the handshake, over a pool of nPool transactions and an empty coins view. */
class SyncBench
{
public:
    explicit SyncBench(size_t nPool)
        : node(INVALID_SOCKET, CAddress(CService(CNetAddr("1.2.3.4"), 1), NODE_NETWORK), "", true)
    {
        {
            LOCK(cs_main);
            pcoinsTip = &coinsTip;
        }
        for (size_t i = 0; i < nPool; i++) {
            const CTransaction tx = PoolTransaction(i);
            mempool.AddUnchecked(tx.GetHash(), CTxMemPoolEntry(tx, 0, 0, 0, 1));
        }
        Handshake(node);
    }
    ~SyncBench()
    {
        mempool.Clear();
        LOCK(cs_main);
        pcoinsTip = nullptr;
    }

    void Run(benchmark::State& state, const std::vector<char>& frame)
    {
        for (auto _ : state) {
            LOCK(node.cs_vRecvMsg);
            Receive(node, frame);
            DropQueue(node);
        }
        state.SetItemsProcessed(state.iterations());
    }

    CCoinsView viewEmpty;
    CCoinsViewCache coinsTip{&viewEmpty};
    CNode node;
};

CDataStream Payload()
{
    return CDataStream(SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
}

void WithSignals(benchmark::State& state, size_t nPool, const std::vector<char> (*fnFrame)())
{
    SelectParams(CBaseChainParams::REGTEST);
    RegisterNodeSignals(GetNodeSignals());
    {
        SyncBench bench(nPool);
        bench.Run(state, fnFrame());
    }
    UnregisterNodeSignals(GetNodeSignals());
}

const std::vector<char> OneItemInv()
{
    CDataStream ss = Payload();
    ss << std::vector<CInv>{CInv(1, uint256(0xabcdef))};
    return Frame("inv", ss);
}

const std::vector<char> KnownInv()
{
    std::vector<CInv> vInv;
    for (uint64_t i = 0; i < 50000; i++)
        vInv.push_back(CInv(1, PoolTransaction(i).GetHash()));
    CDataStream ss = Payload();
    ss << vInv;
    return Frame("inv", ss);
}

const std::vector<char> KnownBlocksInv()
{
    std::vector<CInv> vInv;
    {
        LOCK(cs_main);
        for (uint64_t i = 0; i < 50000; i++) {
            vInv.push_back(CInv(2, uint256(i + 1)));
            InsertBlockIndex(vInv.back().hash);
        }
    }
    CDataStream ss = Payload();
    ss << vInv;
    return Frame("inv", ss);
}

const std::vector<char> OneItemGetData()
{
    CDataStream ss = Payload();
    ss << std::vector<CInv>{CInv(1, PoolTransaction(0).GetHash())};
    return Frame("getdata", ss);
}

const std::vector<char> PoolTx()
{
    CDataStream ss = Payload();
    ss << PoolTransaction(0);
    return Frame("tx", ss);
}

void BM_InvOneItem(benchmark::State& state) { WithSignals(state, 0, OneItemInv); }
void BM_InvFiftyThousandKnownTransactions(benchmark::State& state) { WithSignals(state, 50000, KnownInv); }
void BM_InvFiftyThousandKnownBlocks(benchmark::State& state)
{
    WithSignals(state, 0, KnownBlocksInv);
    UnloadBlockIndex();
}
void BM_GetDataOneTransaction(benchmark::State& state) { WithSignals(state, 1, OneItemGetData); }
void BM_TxAlreadyInPool(benchmark::State& state) { WithSignals(state, 1, PoolTx); }

BENCHMARK(BM_InvOneItem);
BENCHMARK(BM_InvFiftyThousandKnownBlocks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InvFiftyThousandKnownTransactions)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetDataOneTransaction);
BENCHMARK(BM_TxAlreadyInPool);

} // namespace
