#include "masternode/rpcmasternodelist.h"

#include "activeprotocol.h"
#include "base58.h"
#include "chain.h"
#include "chainlocks.h"
#include "chainstate.h"
#include "masternode/blockpayeerules.h"
#include "masternode/masternodeman.h"
#include "masternode/paymentsprotocol.h"
#include "rpc/valuehelpers.h"
#include "utilstrencodings.h"

#include <algorithm>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>

namespace
{
std::string CollateralAddress(const CMasternode& mn)
{
    CBase58Address address;
    address.Set(mn.pubKeyCollateralAddress.GetID());
    return address.ToString();
}

/** The tip's height; none without a tip. */
std::optional<int> TipHeight()
{
    LOCK(cs_main);
    const CBlockIndex* pindexTip = chainActive.Tip();
    return pindexTip ? std::optional<int>(pindexTip->nHeight) : std::nullopt;
}

/** n clamped so that the heights from tip - n to tip + 19 stay a bounded walk. */
int ClampBlocks(int nBlocks)
{
    return std::max(-20, std::min(nBlocks, MAX_LIST_COMMAND_BLOCKS));
}

/** {"address", "nVotes"} from "address:votes" (the whole token without a colon). */
UniValue WinnerObject(const std::string& strToken)
{
    const size_t nColon = strToken.find(':');
    const std::string strAddress = nColon == std::string::npos ? strToken : strToken.substr(0, nColon);
    const std::string strVotes = nColon == std::string::npos ? strToken : strToken.substr(nColon + 1);
    UniValue obj(UniValue::VOBJ);
    obj.pushKV("address", strAddress);
    obj.pushKV("nVotes", static_cast<uint64_t>(static_cast<unsigned int>(StringToInt(strVotes))));
    return obj;
}

const char* NetworkText(const CMasternode& mn)
{
    switch (AddressNetwork(mn.addr)) {
    case NET_IPV4: return "ipv4";
    case NET_IPV6: return "ipv6";
    case NET_ONION: return "onion";
    default: return "";
    }
}
} // namespace

UniValue listmasternodes(const UniValue& params, bool fHelp)
{
    std::string strFilter;
    if (params.size() == 1)
        strFilter = params[0].get_str();
    if (fHelp || params.size() > 1)
        throw std::runtime_error(
            "listmasternodes ( \"filter\" )\n"
            "\nGet a ranked list of masternodes\n"
            "\nArguments:\n"
            "1. \"filter\"    (string, optional) Filter search text. Partial match by txhash, status, or addr.\n"
            "\nResult:\n"
            "[\n"
            "  {\n"
            "    \"rank\": n,           (numeric) Masternode Rank (or 0 if not enabled)\n"
            "    \"txhash\": \"hash\",    (string) Collateral transaction hash\n"
            "    \"outidx\": n,         (numeric) Collateral transaction output index\n"
            "    \"pubkey\": \"key\",     (string) Masternode public key used for message broadcasting\n"
            "    \"status\": s,         (string) Status (ENABLED/EXPIRED/REMOVE/etc)\n"
            "    \"addr\": \"addr\",      (string) Masternode ZELQuent address\n"
            "    \"version\": v,        (numeric) Masternode protocol version\n"
            "    \"lastseen\": ttt,     (numeric) The time in seconds since epoch (Jan 1 1970 GMT) of the last seen\n"
            "    \"activetime\": ttt,   (numeric) The time in seconds since epoch (Jan 1 1970 GMT) masternode has "
            "been active\n"
            "    \"lastpaid\": ttt,     (numeric) The time in seconds since epoch (Jan 1 1970 GMT) masternode was "
            "last paid\n"
            "  }\n"
            "  ,...\n"
            "]\n"
            "\nExamples:\n" +
            HelpExampleCli("listmasternodes", "") + HelpExampleRpc("listmasternodes", ""));

    const std::optional<int> nHeight = TipHeight();
    if (!nHeight)
        return 0;

    UniValue ret(UniValue::VARR);
    LOCK(cs_main); // the scores and the payment walk read the chain
    // One walk of the chain for every entry's last payment.
    const std::map<CScript, int64_t> mapLastPaid =
        LastPaidBlockTimes(static_cast<int>(masternodeMan.CountEnabled() * 1.25));
    for (const auto& ranked : masternodeMan.GetRanks(*nHeight, 0)) {
        const std::optional<CMasternode> mn = masternodeMan.Find(ranked.second.vin);
        if (!mn)
            continue;
        const std::string strTxHash = ranked.second.vin.prevout.hash.ToString();
        const std::string strStatus = mn->StatusText();
        if (!strFilter.empty() && strTxHash.find(strFilter) == std::string::npos &&
            strStatus.find(strFilter) == std::string::npos && CollateralAddress(*mn).find(strFilter) == std::string::npos)
            continue;

        UniValue obj(UniValue::VOBJ);
        obj.pushKV("rank", strStatus == "ENABLED" ? ranked.first : 0);
        obj.pushKV("network", NetworkText(*mn));
        obj.pushKV("txhash", strTxHash);
        obj.pushKV("outidx", static_cast<uint64_t>(ranked.second.vin.prevout.n));
        obj.pushKV("pubkey", BytesToHex(mn->pubKeyMasternode.begin(), mn->pubKeyMasternode.end()));
        obj.pushKV("status", strStatus);
        obj.pushKV("addr", CollateralAddress(*mn));
        obj.pushKV("version", mn->nProtocolVersion);
        obj.pushKV("lastseen", mn->lastPing.sigTime);
        obj.pushKV("activetime", mn->lastPing.sigTime - mn->sigTime);
        obj.pushKV("lastpaid", mn->LastPaidTime(mapLastPaid));
        ret.push_back(obj);
    }
    return ret;
}

UniValue getmasternodecount(const UniValue& params, bool fHelp)
{
    if (fHelp || params.size() > 0)
        throw std::runtime_error(
            "getmasternodecount\n"
            "\nGet masternode count values\n"
            "\nResult:\n"
            "{\n"
            "  \"total\": n,        (numeric) Total masternodes\n"
            "  \"stable\": n,       (numeric) Stable count\n"
            "  \"obfcompat\": n,    (numeric) Obfuscation Compatible\n"
            "  \"enabled\": n,      (numeric) Enabled masternodes\n"
            "  \"inqueue\": n       (numeric) Masternodes in queue\n"
            "}\n"
            "\nExamples:\n" +
            HelpExampleCli("getmasternodecount", "") + HelpExampleRpc("getmasternodecount", ""));

    int nCount = 0;
    if (const std::optional<int> nHeight = TipHeight()) {
        LOCK(cs_main);
        masternodeMan.SelectNextPayee(*nHeight, true, nCount);
    }
    int nIPv4 = 0, nIPv6 = 0, nOnion = 0;
    masternodeMan.CountByNetwork(nIPv4, nIPv6, nOnion);

    UniValue obj(UniValue::VOBJ);
    obj.pushKV("total", static_cast<int>(masternodeMan.size()));
    obj.pushKV("stable", masternodeMan.CountMatureEnabled());
    obj.pushKV("obfcompat", masternodeMan.CountEnabled(ActiveProtocol()));
    obj.pushKV("enabled", masternodeMan.CountEnabled(GetMinPaymentsProtocol()));
    obj.pushKV("inqueue", nCount);
    obj.pushKV("ipv4", nIPv4);
    obj.pushKV("ipv6", nIPv6);
    obj.pushKV("onion", nOnion);
    return obj;
}

UniValue masternodecurrent(const UniValue& params, bool fHelp)
{
    if (fHelp || params.size() != 0)
        throw std::runtime_error(
            "masternodecurrent\n"
            "\nGet current masternode winner\n"
            "\nResult:\n"
            "{\n"
            "  \"protocol\": xxxx,        (numeric) Protocol version\n"
            "  \"txhash\": \"xxxx\",      (string) Collateral transaction hash\n"
            "  \"pubkey\": \"xxxx\",      (string) MN Public key\n"
            "  \"lastseen\": xxx,       (numeric) Time since epoch of last seen\n"
            "  \"activeseconds\": xxx,  (numeric) Seconds MN has been active\n"
            "}\n"
            "\nExamples:\n" +
            HelpExampleCli("masternodecurrent", "") + HelpExampleRpc("masternodecurrent", ""));

    std::optional<CMasternode> winner;
    {
        LOCK(cs_main); // the scores read the chain
        winner = masternodeMan.FindTopScoring(0, 0);
    }
    if (!winner)
        throw std::runtime_error("unknown");
    const bool fNoPing = winner->lastPing == CMasternodePing();
    UniValue obj(UniValue::VOBJ);
    obj.pushKV("protocol", winner->nProtocolVersion);
    obj.pushKV("txhash", winner->vin.prevout.hash.ToString());
    obj.pushKV("pubkey", CollateralAddress(*winner));
    obj.pushKV("lastseen", fNoPing ? winner->sigTime : winner->lastPing.sigTime);
    obj.pushKV("activeseconds", fNoPing ? int64_t(0) : winner->lastPing.sigTime - winner->sigTime);
    return obj;
}

UniValue getmasternodescores(const UniValue& params, bool fHelp)
{
    if (fHelp || params.size() > 1)
        throw std::runtime_error(
            "getmasternodescores ( blocks )\n"
            "\nPrint list of winning masternode by score\n"
            "\nArguments:\n"
            "1. blocks      (numeric, optional) Show the last n blocks (default 10)\n"
            "\nResult:\n"
            "{\n"
            "  xxxx: \"xxxx\"   (numeric : string) Block height : Masternode hash\n"
            "  ,...\n"
            "}\n"
            "\nExamples:\n" +
            HelpExampleCli("getmasternodescores", "") + HelpExampleRpc("getmasternodescores", ""));

    int nBlocks = 10;
    if (params.size() == 1) {
        try {
            nBlocks = std::stoi(params[0].get_str());
        } catch (const std::invalid_argument&) {
            throw std::runtime_error("Exception on param 2");
        } catch (const std::out_of_range&) {
            throw std::runtime_error("stoi");
        }
    }
    nBlocks = ClampBlocks(nBlocks);

    const std::vector<CMasternode> vEntries = masternodeMan.GetAllEntries();
    const std::optional<int> nHeight = TipHeight();
    if (!nHeight)
        return 0;
    UniValue obj(UniValue::VOBJ);
    LOCK(cs_main); // the scores read the chain
    for (int64_t h = *nHeight - nBlocks; h <= *nHeight + 19; h++) {
        uint256 bestScore;
        const CMasternode* pBest = nullptr;
        for (const CMasternode& mn : vEntries) {
            const uint256 score = mn.CalculateScore(h - 100);
            if (score > bestScore) {
                bestScore = score;
                pBest = &mn;
            }
        }
        if (pBest != nullptr)
            obj.pushKV(std::to_string(h), pBest->vin.prevout.hash.ToString());
    }
    return obj;
}

UniValue getmasternodewinners(const UniValue& params, bool fHelp)
{
    if (fHelp || params.size() > 3)
        throw std::runtime_error(
            "getmasternodewinners ( blocks \"filter\" )\n"
            "\nPrint the masternode winners for the last n blocks\n"
            "\nArguments:\n"
            "1. blocks      (numeric, optional) Number of previous blocks to show (default: 10)\n"
            "2. filter      (string, optional) Search filter matching MN address\n"
            "\nResult (single winner):\n"
            "[\n"
            "  {\n"
            "    \"nHeight\": n,           (numeric) block height\n"
            "    \"winner\": {\n"
            "      \"address\": \"xxxx\",    (string) ZELQuent MN Address\n"
            "      \"nVotes\": n,          (numeric) Number of votes for winner\n"
            "    }\n"
            "  }\n"
            "  ,...\n"
            "]\n"
            "\nResult (multiple winners):\n"
            "[\n"
            "  {\n"
            "    \"nHeight\": n,           (numeric) block height\n"
            "    \"winner\": [\n"
            "      {\n"
            "        \"address\": \"xxxx\",  (string) ZELQuent MN Address\n"
            "        \"nVotes\": n,        (numeric) Number of votes for winner\n"
            "      }\n"
            "      ,...\n"
            "    ]\n"
            "  }\n"
            "  ,...\n"
            "]\n"
            "\nExamples:\n" +
            HelpExampleCli("getmasternodewinners", "") + HelpExampleRpc("getmasternodewinners", ""));

    const std::optional<int> nHeight = TipHeight();
    if (!nHeight)
        return 0;
    int nBlocks = 10;
    std::string strFilter;
    if (params.size() >= 1)
        nBlocks = StringToInt(params[0].get_str());
    if (params.size() == 2)
        strFilter = params[1].get_str();
    nBlocks = ClampBlocks(nBlocks);

    UniValue ret(UniValue::VARR);
    for (int64_t i = *nHeight - nBlocks; i <= *nHeight + 19; i++) {
        const std::string strPayment = GetRequiredPaymentsString(static_cast<int>(i));
        if (!strFilter.empty() && strPayment.find(strFilter) == std::string::npos)
            continue;
        UniValue obj(UniValue::VOBJ);
        obj.pushKV("nHeight", i);
        if (strPayment.find(',') != std::string::npos) {
            UniValue winners(UniValue::VARR);
            size_t nStart = 0;
            while (nStart <= strPayment.size()) {
                size_t nEnd = strPayment.find(',', nStart);
                if (nEnd == std::string::npos)
                    nEnd = strPayment.size();
                if (nEnd > nStart)
                    winners.push_back(WinnerObject(strPayment.substr(nStart, nEnd - nStart)));
                nStart = nEnd + 1;
            }
            obj.pushKV("winner", winners);
        } else if (strPayment.find("Unknown") == std::string::npos) {
            obj.pushKV("winner", WinnerObject(strPayment));
        } else {
            UniValue winner(UniValue::VOBJ);
            winner.pushKV("address", strPayment);
            winner.pushKV("nVotes", 0);
            obj.pushKV("winner", winner);
        }
        ret.push_back(obj);
    }
    return ret;
}
