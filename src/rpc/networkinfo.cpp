#include "rpc/networkinfo.h"

#include "chainlocks.h"
#include "chainstate.h"
#include "clientversion.h"
#include "feerate.h"
#include "localaddresses.h"
#include "net.h"
#include "netbase.h"
#include "netproxy.h"
#include "nodelist.h"
#include "rpc/valuehelpers.h"
#include "textformat.h"
#include "timedata.h"
#include "utiltime.h"
#include "version.h"

#include <stdexcept>

namespace {

int ConnectionCount()
{
    LOCK(cs_vNodes);
    return static_cast<int>(vNodes.size());
}

UniValue NetworksInfo()
{
    UniValue networks(UniValue::VARR);
    for (int n = 0; n < NET_MAX; ++n) {
        const Network network = static_cast<Network>(n);
        if (network == NET_UNROUTABLE)
            continue;
        ProxySetting proxy;
        const bool fProxy = GetProxy(network, proxy) && proxy.IsValid();
        UniValue obj(UniValue::VOBJ);
        obj.pushKV("name", GetNetworkName(network));
        obj.pushKV("limited", IsLimited(network));
        obj.pushKV("reachable", IsReachable(network));
        obj.pushKV("proxy", fProxy ? proxy.proxy.ToStringIPPort() : std::string());
        obj.pushKV("proxy_randomize_credentials", fProxy && proxy.randomize_credentials);
        networks.push_back(obj);
    }
    return networks;
}

UniValue LocalAddressesInfo()
{
    UniValue addresses(UniValue::VARR);
    for (const auto& entry : GetLocalAddresses().GetAll()) {
        UniValue obj(UniValue::VOBJ);
        obj.pushKV("address", entry.first.ToString());
        obj.pushKV("port", entry.second.nPort);
        obj.pushKV("score", entry.second.nScore);
        addresses.push_back(obj);
    }
    return addresses;
}

} // namespace

UniValue getnetworkinfo(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() != 0)
        throw std::runtime_error(
            "getnetworkinfo\n"
            "\nThe node's own network settings: versions, services, clock offset, peer count,\n"
            "the state of each network, the relay fee and the addresses it knows as its own.\n"
            "\nResult:\n"
            "{\n"
            "  \"version\": n,                  (numeric) client version number\n"
            "  \"subversion\": \"text\",         (string) user agent announced to peers\n"
            "  \"protocolversion\": n,          (numeric) P2P protocol version\n"
            "  \"localservices\": \"hex\",       (string) service bits announced, 16 hex digits\n"
            "  \"timeoffset\": n,               (numeric) network time offset in seconds\n"
            "  \"connections\": n,              (numeric) peers in the node list\n"
            "  \"networks\": [                  (array) one entry each for ipv4, ipv6 and onion\n"
            "    {\n"
            "      \"name\": \"ipv4\",             (string) network name\n"
            "      \"limited\": true|false,       (boolean) the node does not use this network\n"
            "      \"reachable\": true|false,     (boolean) the node can connect over it\n"
            "      \"proxy\": \"host:port\",       (string) its SOCKS5 proxy, empty without one\n"
            "      \"proxy_randomize_credentials\": true|false  (boolean) fresh proxy credentials per connection\n"
            "    }, ...\n"
            "  ],\n"
            "  \"relayfee\": x.xxxxxxxx,        (numeric) minimum relay fee per 1000 bytes\n"
            "  \"localaddresses\": [            (array) the node's own addresses\n"
            "    {\n"
            "      \"address\": \"ip\",            (string) the address\n"
            "      \"port\": n,                   (numeric) its port\n"
            "      \"score\": n                   (numeric) how much the node trusts it\n"
            "    }, ...\n"
            "  ]\n"
            "}\n"
            "\nExamples:\n" +
            HelpExampleCli("getnetworkinfo", "") + HelpExampleRpc("getnetworkinfo", ""));

    LOCK(cs_main);
    UniValue obj(UniValue::VOBJ);
    obj.pushKV("version", nClientVersionNumber);
    obj.pushKV("subversion", strSubVersion);
    obj.pushKV("protocolversion", NETWORK_PROTOCOL_VERSION);
    obj.pushKV("localservices", FormatToString("%016x", static_cast<uint64_t>(nLocalServices)));
    obj.pushKV("timeoffset", GetTimeOffset());
    obj.pushKV("connections", ConnectionCount());
    obj.pushKV("networks", NetworksInfo());
    obj.pushKV("relayfee", ValueFromAmount(minRelayTxFee.GetFeePerK()));
    obj.pushKV("localaddresses", LocalAddressesInfo());
    return obj;
}

UniValue getconnectioncount(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() != 0)
        throw std::runtime_error(
            "getconnectioncount\n"
            "\nThe number of peers in the node list, those being disconnected included.\n"
            "\nResult:\n"
            "n    (numeric) peer count\n"
            "\nExamples:\n" +
            HelpExampleCli("getconnectioncount", "") + HelpExampleRpc("getconnectioncount", ""));

    LOCK(cs_main);
    return ConnectionCount();
}

UniValue getnettotals(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() != 0)
        throw std::runtime_error(
            "getnettotals\n"
            "\nBytes received from and sent to all peers since start, and the time.\n"
            "\nResult:\n"
            "{\n"
            "  \"totalbytesrecv\": n,   (numeric) bytes received\n"
            "  \"totalbytessent\": n,   (numeric) bytes sent\n"
            "  \"timemillis\": n        (numeric) milliseconds since 1970\n"
            "}\n"
            "\nExamples:\n" +
            HelpExampleCli("getnettotals", "") + HelpExampleRpc("getnettotals", ""));

    UniValue obj(UniValue::VOBJ);
    obj.pushKV("totalbytesrecv", CNode::GetTotalBytesRecv());
    obj.pushKV("totalbytessent", CNode::GetTotalBytesSent());
    obj.pushKV("timemillis", GetTimeMilliseconds());
    return obj;
}
