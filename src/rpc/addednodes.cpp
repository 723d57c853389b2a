/*
 * Edits and reports the added-node list, vAddedNodeNames, touching it only under
 * cs_vAddedNodeNames. The report works in stages: it copies the chosen names under that lock,
 * resolves them with no lock held, then takes cs_vNodes to compare the addresses with the peers.
 * Slow name lookups therefore block neither the list nor the peers, and the two locks are not held
 * together here. The price is that the answer may miss a change made to the list after the copy.
 */
#include "rpc/addednodes.h"

#include "chainparams.h"
#include "net.h"
#include "netbase.h"
#include "netconnect.h"
#include "nodelist.h"
#include "outboundconnections.h"
#include "protocol.h"
#include "rpc/protocol.h"
#include "rpc/valuehelpers.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

UniValue addnode(const UniValue& params, bool fHelpOnly)
{
    std::string strCommand;
    // Read ahead of the usage test, which needs the command. With a wrong number of parameters it
    // stays empty and the usage text is thrown.
    if (params.size() == 2)
        strCommand = params[1].get_str();
    // Unknown commands end here, so the later else branch can only mean "remove".
    if (fHelpOnly || params.size() != 2 || (strCommand != "onetry" && strCommand != "add" && strCommand != "remove"))
        throw std::runtime_error(
            "addnode \"node\" \"add|remove|onetry\"\n"
            "\nKeeps the added-node list, whose entries the node keeps connecting to, or tries\n"
            "one connection at once. The list lives in memory and compares texts exactly.\n"
            "\nArguments:\n"
            "1. \"node\"      (string, required) host name or address, optionally with a port\n"
            "2. \"command\"   (string, required) \"add\" or \"remove\" an entry, or \"onetry\" to connect once\n"
            "\nExamples:\n" +
            HelpExampleCli("addnode", "\"203.0.113.6:37020\" \"onetry\"") +
            HelpExampleRpc("addnode", "\"203.0.113.6:37020\", \"onetry\""));

    const std::string strNode = params[0].get_str();
    if (strCommand == "onetry") {
        // The outcome of the attempt is not reported.
        OpenNetworkConnection(CAddress(), nullptr, strNode.c_str());
        return NullUniValue;
    }

    // Held across both the search and the change: otherwise two simultaneous adds of one name
    // could both find it absent, and the iterator could go stale before the erase.
    LOCK(cs_vAddedNodeNames);
    // A plain text match: "host" and "host:37020" are two entries, and removing one leaves the
    // other.
    const auto it = std::find(vAddedNodeNames.begin(), vAddedNodeNames.end(), strNode);
    if (strCommand == "add") {
        if (it != vAddedNodeNames.end())
            throw JSONRPCError(RPC_CLIENT_NODE_ALREADY_ADDED, "Error: Node already added");
        vAddedNodeNames.push_back(strNode);
    } else {
        if (it == vAddedNodeNames.end())
            throw JSONRPCError(RPC_CLIENT_NODE_NOT_ADDED, "Error: Node has not been added.");
        vAddedNodeNames.erase(it);
    }
    return NullUniValue;
}

UniValue getaddednodeinfo(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() < 1 || params.size() > 2)
        throw std::runtime_error(
            "getaddednodeinfo dns ( \"node\" )\n"
            "\nThe added-node list (not the onetry attempts), or one entry of it. With dns true each\n"
            "entry is resolved and its addresses are matched against the connected peers.\n"
            "\nArguments:\n"
            "1. dns         (boolean, required) resolve the entries and show their connections\n"
            "2. \"node\"      (string, optional) only this entry\n"
            "\nResult:\n"
            "[\n"
            "  {\n"
            "    \"addednode\": \"text\",       (string) the entry\n"
            "    \"connected\": true|false,   (boolean, with dns) any of its addresses is connected\n"
            "    \"addresses\": [             (array, with dns) what the entry resolved to\n"
            "      {\n"
            "        \"address\": \"ip:port\",  (string) one address\n"
            "        \"connected\": \"text\"    (string) \"inbound\", \"outbound\" or \"false\"\n"
            "      }, ...\n"
            "    ]\n"
            "  }, ...\n"
            "]\n"
            "\nExamples:\n" +
            HelpExampleCli("getaddednodeinfo", "true") + HelpExampleCli("getaddednodeinfo", "true \"203.0.113.20\"") +
            HelpExampleRpc("getaddednodeinfo", "true, \"203.0.113.20\""));

    // A JSON boolean is required; get_bool throws for the string "true".
    const bool fDns = params[0].get_bool();

    std::vector<std::string> vSelected;
    if (params.size() == 1) {
        LOCK(cs_vAddedNodeNames);
        // A copy, so the lock can be dropped before the names are resolved.
        vSelected = vAddedNodeNames;
    } else {
        const std::string strNode = params[1].get_str();
        LOCK(cs_vAddedNodeNames);
        if (std::find(vAddedNodeNames.begin(), vAddedNodeNames.end(), strNode) != vAddedNodeNames.end())
            vSelected.push_back(strNode);
    }
    // An unknown name is an error, while an empty list asked for without a name gives an empty
    // array.
    if (params.size() == 2 && vSelected.empty())
        throw JSONRPCError(RPC_CLIENT_NODE_NOT_ADDED, "Error: Node has not been added.");

    UniValue result(UniValue::VARR);
    if (!fDns) {
        for (const std::string& strName : vSelected) {
            UniValue obj(UniValue::VOBJ);
            obj.pushKV("addednode", strName);
            result.push_back(obj);
        }
        return result;
    }

    // Names are resolved holding no lock; a name that resolves to nothing is answered at
    // once, so those come first.
    std::vector<std::pair<std::string, std::vector<CService>>> vResolved;
    for (const std::string& strName : vSelected) {
        std::vector<CService> vServices;
        // The default port is passed for entries without one; it matters because the match against
        // peers below includes the port.
        if (LookupServices(strName, vServices, Params().DefaultPort(), fNameLookup, MAX_ADDED_NODE_ADDRESSES)) {
            vResolved.emplace_back(strName, std::move(vServices));
            continue;
        }
        UniValue obj(UniValue::VOBJ);
        obj.pushKV("addednode", strName);
        obj.pushKV("connected", false);
        obj.pushKV("addresses", UniValue(UniValue::VARR));
        // Output order can thus differ from list order: for a, b, c where only b fails to resolve,
        // the reply is b, a, c.
        result.push_back(obj);
    }

    // Held to the end of the matching, since the peer pointers in vNodes are dereferenced there.
    LOCK(cs_vNodes);
    for (const auto& resolved : vResolved) {
        UniValue addresses(UniValue::VARR);
        bool fConnected = false;
        for (const CService& service : resolved.second) {
            UniValue address(UniValue::VOBJ);
            address.pushKV("address", service.ToString());
            const auto it = std::find_if(vNodes.begin(), vNodes.end(), [&](const CNode* pnode) {
                // The cast narrows the comparison to address and port, leaving out the other
                // fields of the peer's address. A peer at the same IP on another port is no match.
                // The first match in vNodes decides the direction shown.
                return static_cast<const CService&>(pnode->addr) == service;
            });
            if (it == vNodes.end()) {
                // A text, not a boolean: the member says "inbound" or "outbound" otherwise.
                address.pushKV("connected", "false");
            } else {
                // One connected address is enough: an entry whose two addresses show "false" and
                // "outbound" is itself reported as connected.
                fConnected = true;
                address.pushKV("connected", (*it)->fInbound ? "inbound" : "outbound");
            }
            addresses.push_back(address);
        }
        UniValue obj(UniValue::VOBJ);
        obj.pushKV("addednode", resolved.first);
        obj.pushKV("connected", fConnected);
        obj.pushKV("addresses", addresses);
        result.push_back(obj);
    }
    return result;
}
