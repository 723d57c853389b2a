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
            "\nReturns an object containing various state info regarding P2P networking.\n"
            "\nResult:\n"
            "{\n"
            "  \"version\": xxxxx,                      (numeric) the server version\n"
            "  \"subversion\": \"/ZELQuent Core:x.x.x/\",  (string) the server subversion string\n"
            "  \"protocolversion\": xxxxx,              (numeric) the protocol version\n"
            "  \"localservices\": \"xxxxxxxxxxxxxxxx\",   (string) the services we offer to the network\n"
            "  \"timeoffset\": xxxxx,                   (numeric) the time offset\n"
            "  \"connections\": xxxxx,                  (numeric) the number of connections\n"
            "  \"networks\": [                          (array) information per network\n"
            "  {\n"
            "    \"name\": \"xxx\",                     (string) network (ipv4, ipv6 or onion)\n"
            "    \"limited\": true|false,               (boolean) is the network limited using -onlynet?\n"
            "    \"reachable\": true|false,             (boolean) is the network reachable?\n"
            "    \"proxy\": \"host:port\"               (string) the proxy that is used for this network, or empty if none\n"
            "    \"proxy_randomize_credentials\": true|false, (boolean) whether the proxy gets fresh credentials per connection\n"
            "  }\n"
            "  ,...\n"
            "  ],\n"
            "  \"relayfee\": x.xxxxxxxx,                (numeric) minimum relay fee for non-free transactions in ZELQ/kB\n"
            "  \"localaddresses\": [                    (array) list of local addresses\n"
            "  {\n"
            "    \"address\": \"xxxx\",                 (string) network address\n"
            "    \"port\": xxx,                         (numeric) network port\n"
            "    \"score\": xxx                         (numeric) relative score\n"
            "  }\n"
            "  ,...\n"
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
            "\nReturns the number of connections to other nodes.\n"
            "\nResult:\n"
            "n          (numeric) The connection count\n"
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
            "\nReturns information about network traffic, including bytes in, bytes out,\n"
            "and current time.\n"
            "\nResult:\n"
            "{\n"
            "  \"totalbytesrecv\": n,   (numeric) Total bytes received\n"
            "  \"totalbytessent\": n,   (numeric) Total bytes sent\n"
            "  \"timemillis\": t        (numeric) Current UNIX time in milliseconds\n"
            "}\n"
            "\nExamples:\n" +
            HelpExampleCli("getnettotals", "") + HelpExampleRpc("getnettotals", ""));

    UniValue obj(UniValue::VOBJ);
    obj.pushKV("totalbytesrecv", CNode::GetTotalBytesRecv());
    obj.pushKV("totalbytessent", CNode::GetTotalBytesSent());
    obj.pushKV("timemillis", GetTimeMilliseconds());
    return obj;
}
