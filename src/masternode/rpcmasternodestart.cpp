#include "masternode/rpcmasternodestart.h"

#include "base58.h"
#include "chainstate.h"
#include "logging.h"
#include "masternode/activemasternode.h"
#include "masternode/masternodeconfig.h"
#include "masternode/masternodeman.h"
#include "masternode/masternodesettings.h"
#include "masternode/masternodesync.h"
#include "masternode/masternodewallet.h"
#include "masternode/obfuscationpool.h"
#include "rpc/protocol.h"
#include "rpc/valuehelpers.h"
#include "streams.h"
#include "textformat.h"
#include "utilstrencodings.h"
#include "validationstate.h"

#include <stdexcept>

namespace {

/** Broadcasts as text are written at this version. */
const int BROADCAST_TEXT_VERSION = 70916;

/** -13 unless the wallet's keys may sign; a node without a wallet answers as for a
 *  command that needs one. */
void EnsureWalletUnlocked()
{
    const CMasternodeWallet& wallet = GetMasternodeWallet();
    if (!wallet.HasWallet())
        throw JSONRPCError(RPC_METHOD_NOT_FOUND, "Method not found (disabled)");
    if (!wallet.IsUnlockedForSigning())
        throw JSONRPCError(RPC_WALLET_UNLOCK_NEEDED,
                           "Error: Please enter the wallet passphrase with walletpassphrase first.");
}

std::string BroadcastToHex(const CMasternodeBroadcast& mnb)
{
    CDataStream ss(SER_TYPE_NETWORK, BROADCAST_TEXT_VERSION);
    ss << mnb;
    return BytesToHex(ss.begin(), ss.end());
}

/** The broadcast of hex text; false for text that is not hex or holds no whole broadcast
 *  (bytes after it are ignored). */
bool DecodeBroadcastHex(CMasternodeBroadcast& mnb, const std::string& strHex)
{
    if (!IsHexString(strHex))
        return false;
    const std::vector<unsigned char> vchData = HexToBytes(strHex);
    CDataStream ss(vchData, SER_TYPE_NETWORK, BROADCAST_TEXT_VERSION);
    try {
        ss >> mnb;
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

/** A broadcast of hex text whose collateral key signed it: -22 or -8 otherwise. */
CMasternodeBroadcast VerifiedBroadcast(const std::string& strHex)
{
    CMasternodeBroadcast mnb;
    if (!DecodeBroadcastHex(mnb, strHex))
        throw JSONRPCError(RPC_DESERIALIZATION_ERROR, "Masternode broadcast message decode failed");
    if (!mnb.VerifySignature())
        throw JSONRPCError(RPC_INVALID_PARAMETER, "Masternode broadcast signature verification failed");
    return mnb;
}

/** The broadcast from an entry's texts. */
bool EntryBroadcast(const CMasternodeEntry& e, bool fOffline, std::string& strError, CMasternodeBroadcast& mnb)
{
    return activeMasternode.CreateBroadcast(e.getIp(), e.getPrivKey(), e.getTxHash(), e.getOutputIndex(), strError,
                                            mnb, fOffline);
}

/** Starts the entry's masternode: its broadcast taken into our list and announced. */
bool StartEntry(const CMasternodeEntry& e, std::string& strError)
{
    CMasternodeBroadcast mnb;
    if (!EntryBroadcast(e, false, strError, mnb))
        return false;
    masternodeMan.UpdateMasternodeList(mnb);
    mnb.Relay();
    return true;
}

UniValue Summary(const char* pszFormat, int nSuccessful, int nFailed, const UniValue& detail)
{
    UniValue ret(UniValue::VOBJ);
    ret.pushKV("overall", FormatToString(pszFormat, nSuccessful, nFailed, nSuccessful + nFailed));
    ret.pushKV("detail", detail);
    return ret;
}

std::string StartHelp()
{
    return "startmasternode \"local|all|many|missing|disabled|alias\" lockwallet ( \"alias\" )\n"
           "\nAttempts to start one or more masternode(s)\n"
           "\nArguments:\n"
           "1. set         (string, required) Specify which set of masternode(s) to start.\n"
           "2. lockwallet  (boolean, required) Lock wallet after completion.\n"
           "3. alias       (string) Masternode alias. Required if using 'alias' as the set.\n"
           "\nResult: (for 'local' set):\n"
           "\"status\"     (string) Masternode status message\n"
           "\nResult: (for other sets):\n"
           "{\n"
           "  \"overall\": \"xxxx\",     (string) Overall status message\n"
           "  \"detail\": [\n"
           "    {\n"
           "      \"node\": \"xxxx\",    (string) Node name or alias\n"
           "      \"result\": \"xxxx\",  (string) 'success' or 'failed'\n"
           "      \"error\": \"xxxx\"    (string) Error message, if failed\n"
           "    }\n"
           "    ,...\n"
           "  ]\n"
           "}\n" +
           HelpExamples("startmasternode", "\"alias\" \"0\" \"my_mn\"");
}

} // namespace

UniValue startmasternode(const UniValue& params, bool fHelpOnly)
{
    std::string strCommand;
    if (params.size() >= 1) {
        strCommand = params[0].get_str();
        // The older names of the sets.
        if (strCommand == "start")
            strCommand = "local";
        else if (strCommand == "start-alias")
            strCommand = "alias";
        else if (strCommand == "start-all")
            strCommand = "all";
        else if (strCommand == "start-many")
            strCommand = "many";
        else if (strCommand == "start-missing")
            strCommand = "missing";
        else if (strCommand == "start-disabled")
            strCommand = "disabled";
    }
    const bool fSetOfTwo = strCommand == "local" || strCommand == "all" || strCommand == "many" ||
                           strCommand == "missing" || strCommand == "disabled";
    if (fHelpOnly || !((params.size() == 2 && fSetOfTwo) || (params.size() == 3 && strCommand == "alias")))
        throw std::runtime_error(StartHelp());

    const bool fLock = params[1].get_str() == "true";
    EnsureWalletUnlocked();
    CMasternodeWallet& wallet = GetMasternodeWallet();

    if (strCommand == "local") {
        if (!fMasterNode)
            throw std::runtime_error("you must set masternode=1 in the configuration\n");
        if (activeMasternode.GetStatusCode() != ACTIVE_MASTERNODE_STARTED) {
            activeMasternode.ResetStatus();
            activeMasternode.ManageStatus();
            if (fLock)
                wallet.Lock();
        }
        return activeMasternode.GetStatus();
    }

    int nSuccessful = 0;
    int nFailed = 0;
    UniValue detail(UniValue::VARR);
    if (strCommand == "alias") {
        const std::string strAlias = params[2].get_str();
        UniValue status(UniValue::VOBJ);
        status.pushKV("alias", strAlias);
        bool fFound = false;
        for (const CMasternodeEntry& e : masternodeConfig.getEntries()) {
            if (e.getAlias() != strAlias)
                continue;
            fFound = true;
            std::string strError;
            const bool fResult = StartEntry(e, strError);
            status.pushKV("result", fResult ? "successful" : "failed");
            if (fResult) {
                nSuccessful++;
            } else {
                nFailed++;
                status.pushKV("errorMessage", strError);
            }
            break;
        }
        if (!fFound) {
            nFailed++;
            status.pushKV("result", "failed");
            status.pushKV("error", "could not find alias in config. Verify with list-conf.");
        }
        detail.push_back(status);
    } else {
        const int nAsset = masternodeSync.GetAsset();
        if ((strCommand == "missing" || strCommand == "disabled") &&
            (nAsset <= MASTERNODE_SYNC_LIST || nAsset == MASTERNODE_SYNC_FAILED))
            throw std::runtime_error("You can't use this command until masternode list is synced\n");
        for (const CMasternodeEntry& e : masternodeConfig.getEntries()) {
            // An entry whose collateral does not parse is tried all the same: its failure is
            // reported like any other.
            COutPoint outpoint;
            const std::optional<CMasternode> mn =
                e.GetCollateralOutpoint(outpoint) ? masternodeMan.Find(CTxIn(outpoint)) : std::nullopt;
            if (mn && (strCommand == "missing" || (strCommand == "disabled" && mn->IsEnabled())))
                continue;

            std::string strError;
            const bool fResult = StartEntry(e, strError);
            UniValue status(UniValue::VOBJ);
            status.pushKV("alias", e.getAlias());
            status.pushKV("result", fResult ? "success" : "failed");
            status.pushKV("error", fResult ? "" : strError);
            detail.push_back(status);
            if (fResult)
                nSuccessful++;
            else
                nFailed++;
        }
    }
    if (fLock)
        wallet.Lock();
    return Summary("Successfully started %d masternodes, failed to start %d, total %d", nSuccessful, nFailed, detail);
}

UniValue createmasternodebroadcast(const UniValue& params, bool fHelpOnly)
{
    std::string strCommand;
    if (params.size() >= 1)
        strCommand = params[0].get_str();
    if (fHelpOnly || (strCommand != "alias" && strCommand != "all") || (strCommand == "alias" && params.size() < 2))
        throw std::runtime_error(
            "createmasternodebroadcast \"command\" ( \"alias\")\n"
            "\nCreates a masternode broadcast message for one or all masternodes configured in masternode.conf\n" +
            std::string(GetMasternodeWallet().IsCrypted()
                            ? "\nRequires wallet passphrase to be set with walletpassphrase call."
                            : "") +
            "\n"
            "\nArguments:\n"
            "1. \"command\"      (string, required) \"alias\" for single masternode, \"all\" for all masternodes\n"
            "2. \"alias\"        (string, required if command is \"alias\") Alias of the masternode\n"
            "\nResult (all):\n"
            "{\n"
            "  \"overall\": \"xxx\",        (string) Overall status message indicating number of successes.\n"
            "  \"detail\": [                (array) JSON array of broadcast objects.\n"
            "    {\n"
            "      \"alias\": \"xxx\",      (string) Alias of the masternode.\n"
            "      \"success\": true|false, (boolean) Success status.\n"
            "      \"hex\": \"xxx\"         (string, if success=true) Hex encoded broadcast message.\n"
            "      \"error_message\": \"xxx\" (string, if success=false) Error message, if any.\n"
            "    }\n"
            "    ,...\n"
            "  ]\n"
            "}\n"
            "\nResult (alias):\n"
            "{\n"
            "  \"alias\": \"xxx\",      (string) Alias of the masternode.\n"
            "  \"success\": true|false, (boolean) Success status.\n"
            "  \"hex\": \"xxx\"         (string, if success=true) Hex encoded broadcast message.\n"
            "  \"error_message\": \"xxx\" (string, if success=false) Error message, if any.\n"
            "}\n" +
            HelpExamples("createmasternodebroadcast", "alias mymn1"));

    EnsureWalletUnlocked();
    if (fImporting || fReindex)
        throw JSONRPCError(RPC_INTERNAL_ERROR, "Wait for reindex and/or import to finish");

    const auto entryResult = [](const CMasternodeEntry& e) {
        UniValue status(UniValue::VOBJ);
        status.pushKV("alias", e.getAlias());
        std::string strError;
        CMasternodeBroadcast mnb;
        const bool fResult = EntryBroadcast(e, true, strError, mnb);
        status.pushKV("success", fResult);
        if (fResult)
            status.pushKV("hex", BroadcastToHex(mnb));
        else
            status.pushKV("error_message", strError);
        return status;
    };

    if (strCommand == "alias") {
        const std::string strAlias = params[1].get_str();
        for (const CMasternodeEntry& e : masternodeConfig.getEntries()) {
            if (e.getAlias() == strAlias)
                return entryResult(e);
        }
        UniValue status(UniValue::VOBJ);
        status.pushKV("alias", strAlias);
        status.pushKV("success", false);
        status.pushKV("error_message", "Could not find alias in config. Verify with list-conf.");
        return status;
    }

    int nSuccessful = 0;
    int nFailed = 0;
    UniValue detail(UniValue::VARR);
    for (const CMasternodeEntry& e : masternodeConfig.getEntries()) {
        const UniValue status = entryResult(e);
        if (status["success"].get_bool())
            nSuccessful++;
        else
            nFailed++;
        detail.push_back(status);
    }
    return Summary("Successfully created broadcast messages for %d masternodes, failed to create %d, total %d",
                   nSuccessful, nFailed, detail);
}

UniValue decodemasternodebroadcast(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() != 1)
        throw std::runtime_error(
            "decodemasternodebroadcast \"hexstring\"\n"
            "\nCommand to decode masternode broadcast messages\n"
            "\nArgument:\n"
            "1. \"hexstring\"        (string) The hex encoded masternode broadcast message\n"
            "\nResult:\n"
            "{\n"
            "  \"vin\": \"xxxx\"                (string) The unspent output which is holding the masternode collateral\n"
            "  \"addr\": \"xxxx\"               (string) IP address of the masternode\n"
            "  \"pubkeycollateral\": \"xxxx\"   (string) Collateral address's public key\n"
            "  \"pubkeymasternode\": \"xxxx\"   (string) Masternode's public key\n"
            "  \"vchsig\": \"xxxx\"             (string) Base64-encoded signature of this message\n"
            "  \"sigtime\": \"nnn\"             (numeric) Signature timestamp\n"
            "  \"protocolversion\": \"nnn\"     (numeric) Masternode's protocol version\n"
            "  \"nlastmxq\": \"nnn\"            (numeric) The last time the masternode sent a mixing queue\n"
            "  \"lastping\" : {                 (object) JSON object with information about the masternode's last ping\n"
            "      \"vin\": \"xxxx\"            (string) The unspent output of the masternode which is signing the message\n"
            "      \"blockhash\": \"xxxx\"      (string) Current chaintip blockhash minus 12\n"
            "      \"sigtime\": \"nnn\"         (numeric) Signature time for this ping\n"
            "      \"vchsig\": \"xxxx\"         (string) Base64-encoded signature of this ping\n"
            "  }\n"
            "}\n" +
            HelpExamples("decodemasternodebroadcast", "hexstring"));

    const CMasternodeBroadcast mnb = VerifiedBroadcast(params[0].get_str());
    UniValue ret(UniValue::VOBJ);
    ret.pushKV("vin", mnb.vin.prevout.ToString());
    ret.pushKV("addr", mnb.addr.ToString());
    ret.pushKV("pubkeycollateral", CBase58Address(mnb.pubKeyCollateralAddress.GetID()).ToString());
    ret.pushKV("pubkeymasternode", CBase58Address(mnb.pubKeyMasternode.GetID()).ToString());
    ret.pushKV("vchsig", BytesToBase64(mnb.vchSig.data(), mnb.vchSig.size()));
    ret.pushKV("sigtime", mnb.sigTime);
    ret.pushKV("protocolversion", mnb.nProtocolVersion);
    ret.pushKV("nlastmxq", mnb.nLastMxq);
    UniValue lastPing(UniValue::VOBJ);
    lastPing.pushKV("vin", mnb.lastPing.vin.prevout.ToString());
    lastPing.pushKV("blockhash", mnb.lastPing.blockHash.ToString());
    lastPing.pushKV("sigtime", mnb.lastPing.sigTime);
    lastPing.pushKV("vchsig", BytesToBase64(mnb.lastPing.vchSig.data(), mnb.lastPing.vchSig.size()));
    ret.pushKV("lastping", lastPing);
    return ret;
}

UniValue relaymasternodebroadcast(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() != 1)
        throw std::runtime_error("relaymasternodebroadcast \"hexstring\"\n"
                                 "\nCommand to relay masternode broadcast messages\n"
                                 "\nArguments:\n"
                                 "1. \"hexstring\"        (string) The hex encoded masternode broadcast message\n" +
                                 HelpExamples("relaymasternodebroadcast", "hexstring"));

    const CMasternodeBroadcast mnb = VerifiedBroadcast(params[0].get_str());
    // Every check a peer's broadcast gets: times, ping, version, port, then the collateral
    // and its confirmations. A signature alone would let any key announce any outpoint.
    CValidationState state;
    if (!mnb.CheckAndUpdate(state))
        throw JSONRPCError(RPC_INVALID_PARAMETER, "Masternode broadcast refused: its times, ping or address fail");
    if (!IsCollateralOfKey(mnb.vin, mnb.pubKeyCollateralAddress))
        throw JSONRPCError(RPC_INVALID_PARAMETER,
                           "Masternode broadcast refused: its input is no collateral of its collateral key");
    masternodeMan.AddSeenBroadcast(mnb);
    if (!mnb.CheckCollateralAndAdd(state))
        throw JSONRPCError(RPC_INVALID_PARAMETER,
                           "Masternode broadcast refused: its collateral is spent, unknown or too young");
    mnb.Relay();
    return FormatToString("Masternode broadcast sent (service %s, vin %s)", mnb.addr.ToString(), mnb.vin.ToString());
}
