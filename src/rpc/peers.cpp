#include "rpc/peers.h"

#include "chainlocks.h"
#include "net.h"
#include "nodelist.h"
#include "peersyncstate.h"
#include "relay.h"
#include "rpc/protocol.h"
#include "rpc/valuehelpers.h"
#include "textformat.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace {

std::vector<CNodeStats> CopyNodeStats()
{
    std::vector<CNodeStats> vStats;
    LOCK(cs_vNodes);
    vStats.reserve(vNodes.size());
    for (CNode* pnode : vNodes) {
        vStats.emplace_back();
        pnode->CopyStats(vStats.back());
    }
    return vStats;
}

UniValue PeerObject(const CNodeStats& stats)
{
    UniValue obj(UniValue::VOBJ);
    obj.pushKV("id", stats.nodeid);
    obj.pushKV("addr", stats.addrName);
    if (!stats.addrLocal.empty())
        obj.pushKV("addrlocal", stats.addrLocal);
    obj.pushKV("services", FormatToString("%016x", stats.nServices));
    obj.pushKV("lastsend", stats.nLastSend);
    obj.pushKV("lastrecv", stats.nLastRecv);
    obj.pushKV("bytessent", stats.nSendBytes);
    obj.pushKV("bytesrecv", stats.nRecvBytes);
    obj.pushKV("conntime", stats.nTimeConnected);
    obj.pushKV("timeoffset", stats.nTimeOffset);
    obj.pushKV("pingtime", stats.dPingTime);
    if (stats.dPingWait > 0.0)
        obj.pushKV("pingwait", stats.dPingWait);
    obj.pushKV("version", stats.nVersion);
    // The sub-version was cleaned of unsafe characters when the peer announced it.
    obj.pushKV("subver", stats.cleanSubVer);
    obj.pushKV("inbound", stats.fInbound);
    obj.pushKV("startingheight", stats.nStartingHeight);
    // The message layer's record of the peer, while it has one.
    CNodeStateStats statestats;
    if (GetNodeStateStats(stats.nodeid, statestats)) {
        obj.pushKV("banscore", statestats.nBanScore);
        obj.pushKV("synced_headers", statestats.nSyncedHeaderHeight);
        obj.pushKV("synced_blocks", statestats.nSyncedBlockHeight);
        UniValue heights(UniValue::VARR);
        for (const int nHeight : statestats.vInFlightHeights)
            heights.push_back(nHeight);
        obj.pushKV("inflight", heights);
    }
    obj.pushKV("whitelisted", stats.fWhitelisted);
    return obj;
}

} // namespace

UniValue getpeerinfo(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() != 0)
        throw std::runtime_error(
            "getpeerinfo\n"
            "\nOne object per connected peer, in connection order.\n"
            "\nResult:\n"
            "[\n"
            "  {\n"
            "    \"id\": n,                 (numeric) node id\n"
            "    \"addr\": \"host:port\",     (string) the peer's address name\n"
            "    \"addrlocal\": \"ip:port\",  (string, when known) our address as the peer sees it\n"
            "    \"services\": \"hex\",       (string) the peer's service bits, 16 hex digits\n"
            "    \"lastsend\": n,           (numeric) last send, seconds since 1970\n"
            "    \"lastrecv\": n,           (numeric) last receive, seconds since 1970\n"
            "    \"bytessent\": n,          (numeric) bytes sent to the peer\n"
            "    \"bytesrecv\": n,          (numeric) bytes received from the peer\n"
            "    \"conntime\": n,           (numeric) connection time, seconds since 1970\n"
            "    \"timeoffset\": n,         (numeric) the peer's clock offset in seconds\n"
            "    \"pingtime\": x.x,         (numeric) last ping round trip in seconds\n"
            "    \"pingwait\": x.x,         (numeric, while a ping is outstanding) its age in seconds\n"
            "    \"version\": n,            (numeric) the peer's protocol version\n"
            "    \"subver\": \"text\",        (string) the peer's user agent\n"
            "    \"inbound\": true|false,   (boolean) the peer connected to us\n"
            "    \"startingheight\": n,     (numeric) the peer's height when it connected\n"
            "    \"banscore\": n,           (numeric, when tracked) misbehaviour score\n"
            "    \"synced_headers\": n,     (numeric, when tracked) height of the peer's best known block\n"
            "    \"synced_blocks\": n,      (numeric, when tracked) height of the last block in common\n"
            "    \"inflight\": [n, ...],    (array, when tracked) heights of blocks requested from the peer\n"
            "    \"whitelisted\": true|false  (boolean) the peer is in a -whitelist range\n"
            "  }, ...\n"
            "]\n"
            "\nExamples:\n" +
            HelpExampleCli("getpeerinfo", "") + HelpExampleRpc("getpeerinfo", ""));

    LOCK(cs_main);
    UniValue result(UniValue::VARR);
    for (const CNodeStats& stats : CopyNodeStats())
        result.push_back(PeerObject(stats));
    return result;
}

UniValue ping(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() != 0)
        throw std::runtime_error(
            "ping\n"
            "\nQueues a ping to every peer. The round trips appear in getpeerinfo as \"pingtime\"\n"
            "(and \"pingwait\" while one is outstanding), in seconds; they include the time the\n"
            "peer's messages wait to be handled.\n"
            "\nExamples:\n" +
            HelpExampleCli("ping", "") + HelpExampleRpc("ping", ""));

    LOCK2(cs_main, cs_vNodes);
    for (CNode* pnode : vNodes)
        pnode->fPingQueued = true;
    return NullUniValue;
}

UniValue disconnectnode(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() != 1)
        throw std::runtime_error(
            "disconnectnode \"node\" \n"
            "\nDisconnects the peer whose address name (\"addr\" in getpeerinfo) is exactly the text.\n"
            "\nArguments:\n"
            "1. \"node\"    (string, required) the peer's address name\n"
            "\nExamples:\n" +
            HelpExampleCli("disconnectnode", "\"203.0.113.6:37020\"") +
            HelpExampleRpc("disconnectnode", "\"203.0.113.6:37020\""));

    const std::string strNode = params[0].get_str();
    // A reference keeps the node alive once the list's lock is released: the socket
    // thread deletes a disconnected node only when nobody holds one.
    CNode* pnode;
    {
        LOCK(cs_vNodes);
        pnode = FindNode(strNode);
        if (pnode)
            pnode->AddRef();
    }
    if (!pnode)
        throw JSONRPCError(RPC_CLIENT_NODE_NOT_CONNECTED, "Node not found in connected nodes");
    pnode->CloseSocketDisconnect();
    LOCK(cs_vNodes);
    pnode->Release();
    return NullUniValue;
}
