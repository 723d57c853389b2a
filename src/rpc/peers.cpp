#include "rpc/peers.h"

#include "chainlocks.h"
#include "net.h"
#include "nodelist.h"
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
    // LATER(p2p-messages): when GetNodeStateStats(stats.nodeid, statestats) knows the
    // peer, "banscore", "synced_headers", "synced_blocks" and "inflight" (the heights of
    // its blocks in flight) join here, before "whitelisted".
    obj.pushKV("whitelisted", stats.fWhitelisted);
    return obj;
}

} // namespace

UniValue getpeerinfo(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() != 0)
        throw std::runtime_error(
            "getpeerinfo\n"
            "\nReturns data about each connected network node as a json array of objects.\n"
            "\nResult:\n"
            "[\n"
            "  {\n"
            "    \"id\": n,                   (numeric) Peer index\n"
            "    \"addr\":\"host:port\",      (string) The ip address and port of the peer\n"
            "    \"addrlocal\":\"ip:port\",   (string) local address\n"
            "    \"services\":\"xxxxxxxxxxxxxxxx\",   (string) The services offered\n"
            "    \"lastsend\": ttt,           (numeric) The time in seconds since epoch (Jan 1 1970 GMT) of the last send\n"
            "    \"lastrecv\": ttt,           (numeric) The time in seconds since epoch (Jan 1 1970 GMT) of the last receive\n"
            "    \"bytessent\": n,            (numeric) The total bytes sent\n"
            "    \"bytesrecv\": n,            (numeric) The total bytes received\n"
            "    \"conntime\": ttt,           (numeric) The connection time in seconds since epoch (Jan 1 1970 GMT)\n"
            "    \"timeoffset\": ttt,         (numeric) The time offset in seconds\n"
            "    \"pingtime\": n,             (numeric) ping time\n"
            "    \"pingwait\": n,             (numeric) ping wait\n"
            "    \"version\": v,              (numeric) The peer version, such as 70916\n"
            "    \"subver\": \"/ZELQuent Core:x.x.x/\",  (string) The string version\n"
            "    \"inbound\": true|false,     (boolean) Inbound (true) or Outbound (false)\n"
            "    \"startingheight\": n,       (numeric) The starting height (block) of the peer\n"
            "    \"banscore\": n,             (numeric) The ban score\n"
            "    \"synced_headers\": n,       (numeric) The last header we have in common with this peer\n"
            "    \"synced_blocks\": n,        (numeric) The last block we have in common with this peer\n"
            "    \"inflight\": [\n"
            "       n,                        (numeric) The heights of blocks we're currently asking from this peer\n"
            "       ...\n"
            "    ],\n"
            "    \"whitelisted\": true|false  (boolean) Whether the peer is whitelisted\n"
            "  }\n"
            "  ,...\n"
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
            "\nRequests that a ping be sent to all other nodes, to measure ping time.\n"
            "Results provided in getpeerinfo, pingtime and pingwait fields are decimal seconds.\n"
            "Ping command is handled in queue with all other commands, so it measures processing backlog, not just network ping.\n"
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
            "\nImmediately disconnects from the specified node.\n"
            "\nArguments:\n"
            "1. \"node\"     (string, required) The node (see getpeerinfo for nodes)\n"
            "\nExamples:\n" +
            HelpExampleCli("disconnectnode", "\"192.168.0.6:37020\"") +
            HelpExampleRpc("disconnectnode", "\"192.168.0.6:37020\""));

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
