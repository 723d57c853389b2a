#include "masternode/rpcmnsync.h"

#include "masternode/masternodesync.h"
#include "rpc/valuehelpers.h"

#include <stdexcept>
#include <string>

namespace
{
std::string MnsyncHelp()
{
    return "mnsync \"status|reset\"\n"
           "\nReturn the masternode synchronisation's state, or restart it.\n"
           "\nArguments:\n"
           "1. \"mode\"    (string, required) \"status\" for the state, \"reset\" to start the synchronisation over\n"
           "\nResult for status:\n"
           "{\n"
           "  \"IsBlockchainSynced\": true|false,    (boolean) the chain tip is recent enough\n"
           "  \"lastMasternodeList\": xxxx,          (numeric) time a masternode list item was last counted\n"
           "  \"lastMasternodeWinner\": xxxx,        (numeric) time a payment vote was last counted\n"
           "  \"lastBudgetItem\": xxxx,              (numeric) time a budget item was last counted\n"
           "  \"lastFailure\": xxxx,                 (numeric) time of the last failed synchronisation\n"
           "  \"nCountFailures\": n,                 (numeric) failed synchronisations since the last reset\n"
           "  \"sumMasternodeList\": n,              (numeric) list items peers reported\n"
           "  \"sumMasternodeWinner\": n,            (numeric) payment votes peers reported\n"
           "  \"sumBudgetItemProp\": n,              (numeric) budget proposals peers reported\n"
           "  \"sumBudgetItemFin\": n,               (numeric) finalized budgets peers reported\n"
           "  \"countMasternodeList\": n,            (numeric) list reports\n"
           "  \"countMasternodeWinner\": n,          (numeric) payment vote reports\n"
           "  \"countBudgetItemProp\": n,            (numeric) budget proposal reports\n"
           "  \"countBudgetItemFin\": n,             (numeric) finalized budget reports\n"
           "  \"RequestedMasternodeAssets\": n,      (numeric) the current step: 0 pending, 1 sporks, 2 masternodes,\n"
           "                                        3 payment votes, 4 budgets, 998 failed, 999 finished\n"
           "  \"RequestedMasternodeAttempt\": n      (numeric) requests made in the current step\n"
           "}\n"
           "\nResult for reset:\n"
           "\"success\"    (string)\n"
           "\nExamples:\n" +
           HelpExampleCli("mnsync", "\"status\"") + HelpExampleRpc("mnsync", "\"status\"");
}
} // namespace

UniValue mnsync(const UniValue& params, bool fHelpOnly)
{
    std::string strMode;
    if (params.size() == 1)
        strMode = params[0].get_str();
    if (fHelpOnly || params.size() != 1 || (strMode != "status" && strMode != "reset"))
        throw std::runtime_error(MnsyncHelp());

    if (strMode == "reset") {
        masternodeSync.Reset();
        return "success";
    }
    const bool fBlockchainSynced = masternodeSync.IsBlockchainSynced();
    const CMasternodeSyncStatus status = masternodeSync.GetStatus();
    UniValue obj(UniValue::VOBJ);
    obj.pushKV("IsBlockchainSynced", fBlockchainSynced);
    obj.pushKV("lastMasternodeList", status.lastMasternodeList);
    obj.pushKV("lastMasternodeWinner", status.lastMasternodeWinner);
    obj.pushKV("lastBudgetItem", status.lastBudgetItem);
    obj.pushKV("lastFailure", status.lastFailure);
    obj.pushKV("nCountFailures", status.nCountFailures);
    obj.pushKV("sumMasternodeList", status.sumMasternodeList);
    obj.pushKV("sumMasternodeWinner", status.sumMasternodeWinner);
    obj.pushKV("sumBudgetItemProp", status.sumBudgetItemProp);
    obj.pushKV("sumBudgetItemFin", status.sumBudgetItemFin);
    obj.pushKV("countMasternodeList", status.countMasternodeList);
    obj.pushKV("countMasternodeWinner", status.countMasternodeWinner);
    obj.pushKV("countBudgetItemProp", status.countBudgetItemProp);
    obj.pushKV("countBudgetItemFin", status.countBudgetItemFin);
    obj.pushKV("RequestedMasternodeAssets", status.RequestedMasternodeAssets);
    obj.pushKV("RequestedMasternodeAttempt", status.RequestedMasternodeAttempt);
    return obj;
}
