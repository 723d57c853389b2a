/*
 * Changes and reports the node's ban list for three RPC commands. Each handler throws its usage
 * text when help is asked for or the parameters do not fit, before it touches the list. setban
 * turns the text into one CSubNet, changes the list, closes the matching connections when banning,
 * then saves the list and signals the change. listbanned formats a fetched map as JSON, and
 * clearbanned hands the work to CNode.
 */
#include "rpc/bans.h"

#include "banlist.h"
#include "net.h"
#include "netbase.h"
#include "nodelist.h"
#include "rpc/protocol.h"
#include "rpc/valuehelpers.h"
#include "ui_interface.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace {

/** Marks every connected peer in the subnet for disconnection and closes its socket, in
 *  one pass: the peers stay listed until the socket thread drops them, and waiting for
 *  that would never end once the thread has stopped. */
void DisconnectPeersIn(const CSubNet& subnet)
{
    std::vector<CNode*> vMatching;
    {
        // The lock ends with this block. AddRef has to happen inside it, while the node is still
        // in vNodes and so cannot have been freed.
        LOCK(cs_vNodes);
        for (CNode* pnode : vNodes) {
            if (subnet.Match(pnode->addr))
                vMatching.push_back(pnode->AddRef());
        }
    }
    // Closed outside the list's lock; the references keep the nodes alive meanwhile.
    for (CNode* pnode : vMatching)
        pnode->CloseSocketDisconnect();
    // The references were taken under cs_vNodes and are given back under it too; after Release a
    // pointer in vMatching must not be used again.
    LOCK(cs_vNodes);
    for (CNode* pnode : vMatching)
        pnode->Release();
}

} // namespace

UniValue setban(const UniValue& params, bool fHelpOnly)
{
    std::string strCommand;
    // Read only when present. With fewer than two parameters strCommand stays empty and the size
    // test below gives the usage text; a second parameter that is no JSON string makes get_str
    // throw.
    if (params.size() >= 2)
        strCommand = params[1].get_str();
    if (fHelpOnly || params.size() < 2 || (strCommand != "add" && strCommand != "remove"))
        throw std::runtime_error(
            "setban \"ip(/netmask)\" \"add|remove\" (bantime) (absolute)\n"
            "\nBans an address or subnet, disconnecting its peers, or lifts a ban. The ban list is\n"
            "written to banlist.dat at once.\n"
            "\nArguments:\n"
            "1. \"ip(/netmask)\"  (string, required) an address, or a subnet as address/prefix or address/netmask\n"
            "2. \"command\"       (string, required) \"add\" or \"remove\"\n"
            "3. bantime         (numeric, optional) seconds of the ban, or with absolute its end in seconds\n"
            "                   since 1970; 0 or absent: -bantime seconds (default 86400)\n"
            "4. absolute        (boolean, optional, default false) bantime is the end of the ban\n"
            "\nExamples:\n" +
            HelpExampleCli("setban", "\"203.0.113.6\" \"add\" 86400") +
            HelpExampleCli("setban", "\"198.51.100.0/24\" \"add\"") +
            HelpExampleRpc("setban", "\"203.0.113.6\", \"add\", 86400"));

    const std::string strTarget = params[0].get_str();
    const bool fSubnet = strTarget.find('/') != std::string::npos;
    const CSubNet subnet = fSubnet ? CSubNet(strTarget, false) : CSubNet();
    const CNetAddr addr = fSubnet ? CNetAddr() : CNetAddr(strTarget, false);
    if (fSubnet ? !subnet.IsValid() : !addr.IsValid())
        throw JSONRPCError(RPC_CLIENT_NODE_ALREADY_ADDED, "Error: Invalid IP/Subnet");
    // A single address bans and unbans as its own one-address subnet.
    const CSubNet target = fSubnet ? subnet : CSubNet(addr);

    if (strCommand == "add") {
        // Asked with the form the caller gave, subnet or address, not with target. A repeated
        // "add" fails here, so it neither replaces the existing entry nor changes its end.
        if (fSubnet ? CNode::IsBanned(subnet) : CNode::IsBanned(addr))
            throw JSONRPCError(RPC_CLIENT_NODE_ALREADY_ADDED, "Error: IP/Subnet already banned");

        // Zero selects the default duration, so an absent bantime and an explicit JSON null, which
        // lets a caller reach the fourth parameter without choosing a time, end up the same.
        int64_t nBanTime = 0;
        if (params.size() >= 3 && !params[2].isNull())
            nBanTime = params[2].get_int64();
        const bool fAbsolute = params.size() == 4 ? params[3].get_bool() : false;

        // The ban is entered before the peers are closed, so none is dropped while its ban is
        // still missing. With bantime 86400 and absolute false the ban lasts a day; with absolute
        // true the same number is a moment on 2 January 1970.
        CNode::Ban(target, BanReasonManuallyAdded, nBanTime, fAbsolute);
        DisconnectPeersIn(target);
    } else if (!CNode::Unban(target)) {
        // Throwing here skips the save and the signal below, as nothing was changed.
        throw JSONRPCError(RPC_MISC_ERROR, "Error: Unban failed");
    }

    // Reached only after a successful add or remove, so listeners are told once the list has been
    // changed and dumped.
    DumpBanlist();
    uiSignals.BanListChanged();
    return NullUniValue;
}

UniValue listbanned(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() != 0)
        throw std::runtime_error(
            "listbanned\n"
            "\nThe ban list, expired entries not yet swept included.\n"
            "\nResult:\n"
            "[\n"
            "  {\n"
            "    \"address\": \"subnet\",   (string) the banned subnet\n"
            "    \"banned_until\": n,     (numeric) end of the ban, seconds since 1970\n"
            "    \"ban_created\": n,      (numeric) when the ban was made, seconds since 1970\n"
            "    \"ban_reason\": \"text\"   (string) \"node misbehaving\", \"manually added\" or \"unknown\"\n"
            "  }, ...\n"
            "]\n"
            "\nExamples:\n" +
            HelpExampleCli("listbanned", "") + HelpExampleRpc("listbanned", ""));

    banmap_t banMap;
    // Fetched into a local map, so the JSON is built without this function taking a lock.
    CNode::GetBanned(banMap);
    UniValue result(UniValue::VARR);
    for (const auto& entry : banMap) {
        UniValue rec(UniValue::VOBJ);
        // The map is keyed by subnet; a ban set on a single address therefore appears here as the
        // one-address subnet setban made of it.
        rec.pushKV("address", entry.first.ToString());
        rec.pushKV("banned_until", entry.second.nBanUntil);
        rec.pushKV("ban_created", entry.second.nCreateTime);
        rec.pushKV("ban_reason", entry.second.BanReasonToString());
        result.push_back(rec);
    }
    return result;
}

UniValue clearbanned(const UniValue& params, bool fHelpOnly)
{
    // A stray parameter gives the usage text and leaves the list as it is, so a mistyped call
    // cannot empty it.
    if (fHelpOnly || params.size() != 0)
        throw std::runtime_error(
            "clearbanned\n"
            "\nEmpties the ban list and writes banlist.dat.\n"
            "\nExamples:\n" +
            HelpExampleCli("clearbanned", "") + HelpExampleRpc("clearbanned", ""));

    CNode::ClearBanned();
    return NullUniValue;
}
