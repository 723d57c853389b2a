#include "masternode/rpcmasternodelocal.h"

#include "base58.h"
#include "chainlocks.h"
#include "chainstate.h"
#include "key.h"
#include "masternode/activemasternode.h"
#include "masternode/masternodeconfig.h"
#include "masternode/masternodeman.h"
#include "masternode/masternodesettings.h"
#include "masternode/masternodesyncstate.h"
#include "masternode/obfuscationpool.h"
#include "net.h"
#include "nodelist.h"
#include "outboundconnections.h"
#include "rpc/valuehelpers.h"

#include <stdexcept>

namespace {

/** The help error of a command that takes no parameter. */
void RequireNoParams(const UniValue& params, bool fHelpOnly, const std::string& strHelp)
{
    if (fHelpOnly || params.size() != 0)
        throw std::runtime_error(strHelp);
}

std::string CollateralAddress(const CPubKey& pubkey)
{
    CBase58Address address;
    address.Set(pubkey.GetID());
    return address.ToString();
}

} // namespace

UniValue getmasternodestatus(const UniValue& params, bool fHelpOnly)
{
    RequireNoParams(params, fHelpOnly,
                    "getmasternodestatus\n"
                    "\nPrint masternode status\n"
                    "\nResult:\n"
                    "{\n"
                    "  \"txhash\": \"xxxx\",      (string) Collateral transaction hash\n"
                    "  \"outputidx\": n,        (numeric) Collateral transaction output index number\n"
                    "  \"netaddr\": \"xxxx\",     (string) Masternode network address\n"
                    "  \"addr\": \"xxxx\",        (string) ZELQuent address for masternode payments\n"
                    "  \"status\": \"xxxx\",      (string) Masternode status\n"
                    "  \"message\": \"xxxx\"      (string) Masternode status message\n"
                    "}\n" +
                        HelpExamples("getmasternodestatus"));

    if (!fMasterNode)
        throw std::runtime_error("This is not a masternode");
    const CTxIn vin = activeMasternode.GetVin();
    const CService service = activeMasternode.GetService();
    const int nStatus = activeMasternode.GetStatusCode();
    const std::string strMessage = activeMasternode.GetStatus();
    const std::optional<CMasternode> mn = masternodeMan.Find(vin);
    if (!mn)
        throw std::runtime_error("Masternode not found in the list of available masternodes. Current status: " +
                                 strMessage);

    UniValue obj(UniValue::VOBJ);
    obj.pushKV("txhash", vin.prevout.hash.ToString());
    obj.pushKV("outputidx", static_cast<uint64_t>(vin.prevout.n));
    obj.pushKV("netaddr", service.ToString());
    obj.pushKV("addr", CollateralAddress(mn->pubKeyCollateralAddress));
    obj.pushKV("status", nStatus);
    obj.pushKV("message", strMessage);
    return obj;
}

UniValue masternodedebug(const UniValue& params, bool fHelpOnly)
{
    RequireNoParams(params, fHelpOnly,
                    "masternodedebug\n"
                    "\nPrint masternode status\n"
                    "\nResult:\n"
                    "\"status\"     (string) Masternode status message\n" +
                        HelpExamples("masternodedebug"));

    if (activeMasternode.GetStatusCode() != ACTIVE_MASTERNODE_INITIAL || !GetMasternodeSyncState().IsSynced())
        return activeMasternode.GetStatus();
    CTxIn vin;
    CPubKey pubkey;
    CKey key;
    if (!activeMasternode.GetMasterNodeVin(vin, pubkey, key))
        throw std::runtime_error("Missing masternode input, please look at the documentation for instructions on "
                                 "masternode creation\n");
    return activeMasternode.GetStatus();
}

UniValue listmasternodeconf(const UniValue& params, bool fHelpOnly)
{
    std::string strFilter;
    if (params.size() == 1)
        strFilter = params[0].get_str();
    if (fHelpOnly || params.size() > 1)
        throw std::runtime_error(
            "listmasternodeconf ( \"filter\" )\n"
            "\nPrint masternode.conf in JSON format\n"
            "\nArguments:\n"
            "1. \"filter\"    (string, optional) Filter search text. Partial match on alias, address, txHash, or "
            "status.\n"
            "\nResult:\n"
            "[\n"
            "  {\n"
            "    \"alias\": \"xxxx\",        (string) masternode alias\n"
            "    \"address\": \"xxxx\",      (string) masternode IP address\n"
            "    \"privateKey\": \"xxxx\",   (string) masternode private key\n"
            "    \"txHash\": \"xxxx\",       (string) transaction hash\n"
            "    \"outputIndex\": n,       (numeric) transaction output index\n"
            "    \"status\": \"xxxx\"        (string) masternode status\n"
            "  }\n"
            "  ,...\n"
            "]\n" +
            HelpExamples("listmasternodeconf"));

    const std::vector<CMasternodeEntry> vEntries = masternodeConfig.getEntries();
    UniValue ret(UniValue::VARR);
    for (const CMasternodeEntry& e : vEntries) {
        COutPoint outpoint;
        if (!e.GetCollateralOutpoint(outpoint))
            continue;
        const std::optional<CMasternode> mn = masternodeMan.Find(CTxIn(outpoint));
        const std::string strStatus = mn ? mn->StatusText() : "MISSING";
        if (!strFilter.empty() && e.getAlias().find(strFilter) == std::string::npos &&
            e.getIp().find(strFilter) == std::string::npos && e.getTxHash().find(strFilter) == std::string::npos &&
            strStatus.find(strFilter) == std::string::npos)
            continue;

        UniValue obj(UniValue::VOBJ);
        obj.pushKV("alias", e.getAlias());
        obj.pushKV("address", e.getIp());
        obj.pushKV("privateKey", e.getPrivKey());
        obj.pushKV("txHash", e.getTxHash());
        obj.pushKV("outputIndex", e.getOutputIndex());
        obj.pushKV("status", strStatus);
        ret.push_back(obj);
    }
    return ret;
}

UniValue getmasternodeoutputs(const UniValue& params, bool fHelpOnly)
{
    RequireNoParams(params, fHelpOnly,
                    "getmasternodeoutputs\n"
                    "\nPrint all masternode transaction outputs\n"
                    "\nResult:\n"
                    "[\n"
                    "  {\n"
                    "    \"txhash\": \"xxxx\",    (string) output transaction hash\n"
                    "    \"outputidx\": n       (numeric) output index number\n"
                    "  }\n"
                    "  ,...\n"
                    "]\n" +
                        HelpExamples("getmasternodeoutputs"));

    // Without a wallet there is nothing to list.
    UniValue ret(UniValue::VARR);
    for (const CWalletCollateralOutput& out : activeMasternode.SelectCoinsMasternode()) {
        UniValue obj(UniValue::VOBJ);
        obj.pushKV("txhash", out.outpoint.hash.ToString());
        obj.pushKV("outputidx", static_cast<uint64_t>(out.outpoint.n));
        ret.push_back(obj);
    }
    return ret;
}

UniValue createmasternodekey(const UniValue& params, bool fHelpOnly)
{
    RequireNoParams(params, fHelpOnly,
                    "createmasternodekey\n"
                    "\nCreate a new masternode private key\n"
                    "\nResult:\n"
                    "\"key\"    (string) Masternode private key\n" +
                        HelpExamples("createmasternodekey"));

    CKey secret;
    secret.MakeNewKey(false);
    CBase58Secret encoded;
    encoded.SetKey(secret);
    return encoded.ToString();
}

UniValue masternodeconnect(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() != 1)
        throw std::runtime_error("masternodeconnect \"address\"\n"
                                 "\nAttempts to connect to specified masternode address\n"
                                 "\nArguments:\n"
                                 "1. \"address\"     (string, required) IP or net address to connect to\n" +
                                 HelpExamples("masternodeconnect", "\"192.168.0.6:37020\""));

    const CService addr(params[0].get_str());
    CNode* pnode = ConnectNode(CAddress(addr, NODE_NETWORK), nullptr, false);
    if (pnode == nullptr)
        throw std::runtime_error("error connecting\n");
    LOCK(cs_vNodes);
    pnode->Release();
    return NullUniValue;
}

UniValue getpoolinfo(const UniValue& params, bool fHelpOnly)
{
    RequireNoParams(params, fHelpOnly,
                    "getpoolinfo\n"
                    "\nReturns anonymous pool-related information\n"
                    "\nResult:\n"
                    "{\n"
                    "  \"current\": \"addr\",    (string) ZELQuent address of current masternode\n"
                    "  \"state\": xxx,         (string) unknown\n"
                    "  \"entries\": xxx,       (numeric) Number of entries\n"
                    "  \"accepted\": xxx,      (numeric) Number of entries accepted\n"
                    "}\n" +
                        HelpExamples("getpoolinfo"));

    std::optional<CMasternode> winner;
    {
        LOCK(cs_main);
        winner = masternodeMan.FindTopScoring(chainActive.Height(), 0);
    }
    UniValue obj(UniValue::VOBJ);
    // No winner (an empty list, or none enabled): no address to show.
    obj.pushKV("current_masternode", winner ? winner->addr.ToString() : "");
    obj.pushKV("state", static_cast<int64_t>(mixingPool.GetState()));
    // No message hands this pool entries, so it never holds or accepts any.
    obj.pushKV("entries", 0);
    obj.pushKV("entries_accepted", 0);
    return obj;
}
