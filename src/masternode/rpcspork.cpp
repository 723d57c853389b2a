#include "masternode/rpcspork.h"

#include "masternode/spork.h"
#include "masternode/sporkmanager.h"
#include "rpc/valuehelpers.h"

#include <stdexcept>

namespace
{
/** Every spork of the table, in id order: fn(id, name). */
template <typename Fn>
void ForEachSpork(Fn fn)
{
    for (int nSporkId = SPORK_2_VEXLITX; nSporkId <= SPORK_16_ZEROCOIN_MAINTENANCE_MODE; nSporkId++) {
        const std::string strName = CSporkManager::GetSporkNameByID(nSporkId);
        if (strName != "Unknown")
            fn(nSporkId, strName);
    }
}

std::string SporkHelp()
{
    return "spork \"name\" ( value )\n"
           "\nReturn spork values or their active state, or set a spork's value (spork key holders only).\n"
           "\nArguments:\n"
           "1. \"name\"    (string, required) \"show\" for the values, \"active\" for the states, or the name of a "
           "spork to set\n"
           "2. value     (numeric, optional) the new value of the spork named\n"
           "\nResult for show:\n"
           "{\n"
           "  \"SPORK_NAME\": nnn,   (numeric) the spork's value, one key per spork\n"
           "  ...\n"
           "}\n"
           "\nResult for active:\n"
           "{\n"
           "  \"SPORK_NAME\": true|false,   (boolean) whether the spork is active, one key per spork\n"
           "  ...\n"
           "}\n"
           "\nResult for a name and a value:\n"
           "\"success\"|\"failure\"|\"Invalid spork name\"   (string) whether the new value was signed and sent\n"
           "\nExamples:\n" +
           HelpExampleCli("spork", "show") + HelpExampleRpc("spork", "show");
}
} // namespace

UniValue spork(const UniValue& params, bool /*fHelpOnly*/)
{
    if (params.size() == 1 && params[0].get_str() == "show") {
        UniValue ret(UniValue::VOBJ);
        ForEachSpork([&](int nSporkId, const std::string& strName) { ret.pushKV(strName, GetSporkValue(nSporkId)); });
        return ret;
    }
    if (params.size() == 1 && params[0].get_str() == "active") {
        UniValue ret(UniValue::VOBJ);
        ForEachSpork([&](int nSporkId, const std::string& strName) { ret.pushKV(strName, IsSporkActive(nSporkId)); });
        return ret;
    }
    if (params.size() == 2) {
        const int nSporkId = CSporkManager::GetSporkIDByName(params[0].get_str());
        if (nSporkId == -1)
            return "Invalid spork name";
        const int64_t nValue = params[1].get_int64();
        return sporkManager.IssueSpork(nSporkId, nValue) ? "success" : "failure";
    }
    throw std::runtime_error(SporkHelp());
}
