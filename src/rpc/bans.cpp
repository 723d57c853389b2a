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
        LOCK(cs_vNodes);
        for (CNode* pnode : vNodes) {
            if (subnet.Match(pnode->addr))
                vMatching.push_back(pnode->AddRef());
        }
    }
    // Closed outside the list's lock; the references keep the nodes alive meanwhile.
    for (CNode* pnode : vMatching)
        pnode->CloseSocketDisconnect();
    LOCK(cs_vNodes);
    for (CNode* pnode : vMatching)
        pnode->Release();
}

} // namespace

UniValue setban(const UniValue& params, bool fHelpOnly)
{
    std::string strCommand;
    if (params.size() >= 2)
        strCommand = params[1].get_str();
    if (fHelpOnly || params.size() < 2 || (strCommand != "add" && strCommand != "remove"))
        throw std::runtime_error(
            "setban \"ip(/netmask)\" \"add|remove\" (bantime) (absolute)\n"
            "\nAttempts add or remove a IP/Subnet from the banned list.\n"
            "\nArguments:\n"
            "1. \"ip(/netmask)\" (string, required) The IP/Subnet (see getpeerinfo for nodes ip) with a optional "
            "netmask (default is /32 = single ip)\n"
            "2. \"command\"      (string, required) 'add' to add a IP/Subnet to the list, 'remove' to remove a "
            "IP/Subnet from the list\n"
            "3. \"bantime\"      (numeric, optional) time in seconds how long (or until when if [absolute] is set) "
            "the ip is banned (0 or empty means using the default time of 24h which can also be overwritten by the "
            "-bantime startup argument)\n"
            "4. \"absolute\"     (boolean, optional) If set, the bantime must be a absolute timestamp in seconds "
            "since epoch (Jan 1 1970 GMT)\n"
            "\nExamples:\n" +
            HelpExampleCli("setban", "\"192.168.0.6\" \"add\" 86400") +
            HelpExampleCli("setban", "\"192.168.0.0/24\" \"add\"") +
            HelpExampleRpc("setban", "\"192.168.0.6\", \"add\", 86400"));

    const std::string strTarget = params[0].get_str();
    const bool fSubnet = strTarget.find('/') != std::string::npos;
    const CSubNet subnet = fSubnet ? CSubNet(strTarget, false) : CSubNet();
    const CNetAddr addr = fSubnet ? CNetAddr() : CNetAddr(strTarget, false);
    if (fSubnet ? !subnet.IsValid() : !addr.IsValid())
        throw JSONRPCError(RPC_CLIENT_NODE_ALREADY_ADDED, "Error: Invalid IP/Subnet");
    // A single address bans and unbans as its own one-address subnet.
    const CSubNet target = fSubnet ? subnet : CSubNet(addr);

    if (strCommand == "add") {
        if (fSubnet ? CNode::IsBanned(subnet) : CNode::IsBanned(addr))
            throw JSONRPCError(RPC_CLIENT_NODE_ALREADY_ADDED, "Error: IP/Subnet already banned");

        int64_t nBanTime = 0;
        if (params.size() >= 3 && !params[2].isNull())
            nBanTime = params[2].get_int64();
        const bool fAbsolute = params.size() == 4 ? params[3].get_bool() : false;

        CNode::Ban(target, BanReasonManuallyAdded, nBanTime, fAbsolute);
        DisconnectPeersIn(target);
    } else if (!CNode::Unban(target)) {
        throw JSONRPCError(RPC_MISC_ERROR, "Error: Unban failed");
    }

    DumpBanlist();
    uiSignals.BanListChanged();
    return NullUniValue;
}

UniValue listbanned(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() != 0)
        throw std::runtime_error(
            "listbanned\n"
            "\nList all banned IPs/Subnets.\n"
            "\nResult:\n"
            "[\n"
            "  {\n"
            "    \"address\": \"xxx\",          (string) Network address of banned client.\n"
            "    \"banned_until\": nnn,         (numeric) Timestamp when the ban is lifted.\n"
            "    \"ban_created\": nnn,          (numeric) Timestamp when the ban was created.\n"
            "    \"ban_reason\": \"xxx\"        (string) Reason for banning.\n"
            "  }\n"
            "  ,...\n"
            "]\n"
            "\nExamples:\n" +
            HelpExampleCli("listbanned", "") + HelpExampleRpc("listbanned", ""));

    banmap_t banMap;
    CNode::GetBanned(banMap);
    UniValue result(UniValue::VARR);
    for (const auto& entry : banMap) {
        UniValue rec(UniValue::VOBJ);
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
    if (fHelpOnly || params.size() != 0)
        throw std::runtime_error(
            "clearbanned\n"
            "\nClear all banned IPs.\n"
            "\nExamples:\n" +
            HelpExampleCli("clearbanned", "") + HelpExampleRpc("clearbanned", ""));

    CNode::ClearBanned();
    return NullUniValue;
}
