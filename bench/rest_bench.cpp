// REST through the HTTP server of this process on a loopback port, one keep-alive client:
// a 1 MB block in bin and json beside the verbose getblock of the same block over JSON-RPC
// on the same server (goals: bin at 10 times its rate, json no slower), 2000 headers, and
// the unspent-output query of 15 outpoints.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "megabyteblock.h"

#include "blocktreedb.h"
#include "coins.h"
#include "compat/stopsignal.h"
#include "httprpc.h"
#include "httpserver.h"
#include "rest.h"
#include "rpc/commandrows.h"
#include "rpc/server.h"
#include "rpc/warmup.h"
#include "utilstrencodings.h"
#include "streams.h"
#include "test/httptestclient.h"
#include "version.h"

namespace {

/**
 * The HTTP server with the REST prefixes and JSON-RPC (the RPC layer's commands, user
 * "bench" with password "bench") on a free loopback port, out of warm-up.
 */
class RestServer
{
public:
    const int nPort = FreeLoopbackPort();
    const std::string strAuthorization = "Authorization: Basic " + BytesToBase64(std::string("bench:bench")) + "\r\n";

    RestServer()
    {
        fPortWasSet = IsArgSet("-rpcport");
        strPortWas = GetArgString("-rpcport", "");
        SetArgValue("-rpcport", std::to_string(nPort));
        SetArgValue("-rpcuser", "bench");
        SetArgValue("-rpcpassword", "bench");
        SetRPCTable(&table);
        IgnoreBrokenPipeSignal();
        fStarted = InitHTTPServer() && StartRPC() && StartHTTPRPC() && StartREST() && StartHTTPServer();
        if (GetRPCWarmupState())
            SetRPCWarmupFinished();
    }
    ~RestServer()
    {
        InterruptHTTPServer();
        InterruptHTTPRPC();
        InterruptRPC();
        InterruptREST();
        StopHTTPRPC();
        StopREST();
        StopRPC();
        StopHTTPServer();
        ResetRPCWarmup();
        SetRPCTable(nullptr);
        if (fPortWasSet)
            SetArgValue("-rpcport", strPortWas);
    }
    bool Started() const { return fStarted; }

private:
    const CRPCTable table{RPCLayerCommandRows()};
    bool fStarted = false;
    bool fPortWasSet = false;
    std::string strPortWas;
};

/** Requests path over one connection for the whole run; counts replies and their bytes. */
void RunRequests(benchmark::State& state, const RestServer& server, const std::string& strPath,
                 const std::string& strBody = "", const std::string& strHeaders = "")
{
    if (!server.Started()) {
        state.SkipWithError("the HTTP server did not start");
        return;
    }
    HTTPTestClient client(server.nPort);
    const std::string strRequest =
        HTTPTestClient::Request(strBody.empty() ? "GET" : "POST", strPath, strBody, strHeaders);
    int64_t nBytes = 0;
    for (auto _ : state) {
        HTTPTestClient::Reply reply;
        if (!client.SendRaw(strRequest) || !client.ReadReply(reply) || reply.nStatus != 200) {
            state.SkipWithError(("no answer to " + strPath).c_str());
            return;
        }
        nBytes += static_cast<int64_t>(reply.strBody.size());
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(nBytes);
}

/** Runs run(server, hash) with the 1 MB block stored and the server started. */
template <typename Run>
void WithMegabyteBlock(benchmark::State& state, Run run)
{
    SelectParams(CBaseChainParams::UNITTEST);
    StoredMegabyteBlock stored;
    if (!stored.Stored()) {
        state.SkipWithError("the block could not be stored");
        return;
    }
    RestServer server;
    run(server, stored.hash.GetHex());
}

void RestBlock1MB(benchmark::State& state, const char* pszPrefix, const char* pszSuffix)
{
    WithMegabyteBlock(state, [&](const RestServer& server, const std::string& strHash) {
        RunRequests(state, server, pszPrefix + strHash + pszSuffix);
    });
}

/** The verbose getblock of the same block over JSON-RPC on the same server. */
void RPCGetBlockVerboseOverHTTP1MB(benchmark::State& state)
{
    WithMegabyteBlock(state, [&](const RestServer& server, const std::string& strHash) {
        RunRequests(state, server, "/", "{\"method\":\"getblock\",\"params\":[\"" + strHash + "\"],\"id\":1}",
                    server.strAuthorization);
    });
}
BENCHMARK(RPCGetBlockVerboseOverHTTP1MB)->Unit(benchmark::kMillisecond)->UseRealTime();

void RestBlockBin1MB(benchmark::State& state)
{
    RestBlock1MB(state, "/rest/block/", ".bin");
}
BENCHMARK(RestBlockBin1MB)->Unit(benchmark::kMillisecond)->UseRealTime();

void RestBlockJson1MB(benchmark::State& state)
{
    RestBlock1MB(state, "/rest/block/", ".json");
}
BENCHMARK(RestBlockJson1MB)->Unit(benchmark::kMillisecond)->UseRealTime();

void RestBlockNoTxDetailsJson1MB(benchmark::State& state)
{
    RestBlock1MB(state, "/rest/block/notxdetails/", ".json");
}
BENCHMARK(RestBlockNoTxDetailsJson1MB)->Unit(benchmark::kMillisecond)->UseRealTime();

/**
 * An active chain of 2001 header entries of this benchmark's own, in place of whatever
 * chain the process had, which comes back afterwards.
 */
class HeaderChain
{
public:
    std::string strGenesisHash;

    HeaderChain()
    {
        LOCK(cs_main);
        pindexTipWas = chainActive.Tip();
        CBlockIndex* pprev = nullptr;
        for (uint32_t n = 0; n <= 2000; n++) {
            uint256 hash(n + 1);
            hash |= uint256(0xb7) << 248;
            CBlockIndex* pindex = InsertBlockIndex(hash);
            pindex->pprev = pprev;
            pindex->nHeight = static_cast<int>(n);
            pindex->nVersion = 5;
            pindex->nTime = 1700000000 + n * 60;
            pindex->nBits = 0x1e0ffff0;
            pindex->BuildSkip();
            vHashes.push_back(hash);
            pprev = pindex;
        }
        chainActive.SetTip(pprev);
        strGenesisHash = vHashes[0].GetHex();
    }
    ~HeaderChain()
    {
        LOCK(cs_main);
        chainActive.SetTip(pindexTipWas);
        for (const uint256& hash : vHashes) {
            const auto it = mapBlockIndex.find(hash);
            delete it->second;
            mapBlockIndex.erase(it);
        }
    }

private:
    CBlockIndex* pindexTipWas = nullptr;
    std::vector<uint256> vHashes;
};

void RestHeaders2000(benchmark::State& state, const char* pszSuffix)
{
    SelectParams(CBaseChainParams::UNITTEST);
    HeaderChain chain;
    RestServer server;
    RunRequests(state, server, "/rest/headers/2000/" + chain.strGenesisHash + pszSuffix);
}

void RestHeaders2000Bin(benchmark::State& state)
{
    RestHeaders2000(state, ".bin");
}
BENCHMARK(RestHeaders2000Bin)->Unit(benchmark::kMicrosecond)->UseRealTime();

void RestHeaders2000Json(benchmark::State& state)
{
    RestHeaders2000(state, ".json");
}
BENCHMARK(RestHeaders2000Json)->Unit(benchmark::kMillisecond)->UseRealTime();

/** 15 outpoints of coins in a coins cache of the benchmark's own, asked in the body. */
void RestGetUtxos15(benchmark::State& state)
{
    SelectParams(CBaseChainParams::UNITTEST);
    CCoinsView viewEmpty;
    CCoinsViewCache coins(&viewEmpty);
    std::unique_ptr<CBlockTreeDB> blocktree(new CBlockTreeDB(1 << 16, true));
    CCoinsViewCache* pcoinsWas;
    CBlockTreeDB* pblocktreeWas;
    std::string strBody("\x01\x0f", 2);
    {
        LOCK(cs_main);
        for (uint32_t n = 0; n < 15; n++) {
            const CTransaction tx = SpendLikeTx(n);
            coins.ModifyCoins(tx.GetHash())->FromTx(tx, 100);
            CDataStream ss(SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
            ss << COutPoint(tx.GetHash(), n % 2);
            strBody += ss.str();
        }
        pcoinsWas = pcoinsTip;
        pblocktreeWas = pblocktree;
        pcoinsTip = &coins;
        pblocktree = blocktree.get();
    }
    {
        RestServer server;
        RunRequests(state, server, "/rest/getutxos.bin", strBody);
    }
    LOCK(cs_main);
    pcoinsTip = pcoinsWas;
    pblocktree = pblocktreeWas;
}
BENCHMARK(RestGetUtxos15)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
