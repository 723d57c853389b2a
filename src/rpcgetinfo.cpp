/*
 * Answers getinfo by gathering status from the chain, the wallet, the network and the warning
 * texts into one JSON object. The handler takes cs_main first, then opens the wallet view, and
 * keeps both to the end, so the chain and wallet figures belong together. ServicesText and
 * ConnectionCount supply two of the fields. Fields that need a wallet are left out when there is
 * none, and the reply ends early when there is no tip.
 */
#include "rpcgetinfo.h"

#include "amount.h"
#include "chain.h"
#include "chainlocks.h"
#include "chainparams.h"
#include "chainstate.h"
#include "clientversion.h"
#include "feerate.h"
#include "localaddresses.h"
#include "netproxy.h"
#include "nodelist.h"
#include "rpc/blockchainjson.h"
#include "rpc/valuehelpers.h"
#include "stakingstatus.h"
#include "timedata.h"
#include "version.h"
#include "wallet/walletinterface.h"
#include "warnings.h"
#include "zerocoin/denominations.h"

#include <memory>
#include <stdexcept>

std::string ServicesText(uint64_t nServices)
{
    std::string strServices;
    // Only the low eight bits are looked at. For nServices = 37 bits 0, 2 and 5 are set, which
    // gives "NETWORK/BLOOM/BLOOM_ZC/"; 0 gives an empty string.
    for (int nBit = 0; nBit < 8; nBit++) {
        const uint64_t nValue = uint64_t(1) << nBit;
        if ((nServices & nValue) == 0)
            continue;
        switch (nValue) {
        case 1: strServices += "NETWORK/"; break;
        case 4: strServices += "BLOOM/"; break;
        // Falls through: bits 4 and 5 share one label, so a node with both set shows it twice.
        case 16:
        case 32: strServices += "BLOOM_ZC/"; break;
        default: strServices += "UNKNOWN/"; break;
        }
    }
    return strServices;
}

namespace
{
// Takes cs_vNodes just for the count and releases it on return; getinfo calls this with cs_main
// already held, which sets the order of the two locks.
int ConnectionCount()
{
    LOCK(cs_vNodes);
    return static_cast<int>(vNodes.size());
}
} // namespace

UniValue getinfo(const UniValue& params, bool fHelp)
{
    if (fHelp || params.size() != 0)
        throw std::runtime_error(
            "getinfo\n"
            "\nReturns an object containing various state info.\n"
            "\nResult:\n"
            "{\n"
            "  \"version\": xxxxx,           (numeric) the server version\n"
            "  \"protocolversion\": xxxxx,   (numeric) the protocol version\n"
            "  \"services\": \"xxxx\",         (string) the services the node offers\n"
            "  \"walletversion\": xxxxx,     (numeric) the wallet version\n"
            "  \"balance\": xxxxxxx,         (numeric) the total ZELQ balance of the wallet\n"
            "  \"zerocoinbalance\": xxxxxxx, (numeric) the mature zerocoin balance of the wallet\n"
            "  \"blocks\": xxxxxx,           (numeric) the current number of blocks processed in the server\n"
            "  \"timeoffset\": xxxxx,        (numeric) the time offset\n"
            "  \"connections\": xxxxx,       (numeric) the number of connections\n"
            "  \"proxy\": \"host:port\",       (string, optional) the proxy used by the server\n"
            "  \"difficulty\": xxxxxx,       (numeric) the current difficulty\n"
            "  \"testnet\": true|false,      (boolean) if the server is using testnet or not\n"
            "  \"moneysupply\": xxxxxxx,     (numeric) the money supply at the tip\n"
            "  \"zZELQsupply\": {            (object) the zerocoin supply per denomination and its total\n"
            "     \"1\": n, ..., \"5000\": n, \"total\": n\n"
            "  },\n"
            "  \"keypoololdest\": xxxxxx,    (numeric) the time of the oldest pre-generated key in the key pool\n"
            "  \"keypoolsize\": xxxx,        (numeric) how many new keys are pre-generated\n"
            "  \"unlocked_until\": ttt,      (numeric) the time until which the wallet is unlocked, 0 if locked\n"
            "  \"paytxfee\": x.xxxx,         (numeric) the transaction fee set in ZELQ/kB\n"
            "  \"relayfee\": x.xxxx,         (numeric) the minimum relay fee for non-free transactions in ZELQ/kB\n"
            "  \"staking status\": \"...\",    (string) \"Staking Active\" or \"Staking Not Active\"\n"
            "  \"errors\": \"...\"             (string) any error messages\n"
            "}\n"
            "\nExamples:\n" +
            HelpExampleCli("getinfo", "") + HelpExampleRpc("getinfo", ""));

    LOCK(cs_main);
    const bool fStakingActive = IsStakingActive();
    const std::unique_ptr<CWalletKeysView> wallet = GetWalletInterface().ViewKeys(); // cs_wallet after cs_main
    // Without a wallet a default-constructed status stands in; paytxfee below is then taken from
    // it, while the other wallet fields are skipped.
    const CWalletStatus status = wallet ? wallet->GetStatus() : CWalletStatus();
    const CBlockIndex* pindexTip = chainActive.Tip();

    UniValue obj(UniValue::VOBJ);
    obj.pushKV("version", nClientVersionNumber);
    obj.pushKV("protocolversion", NETWORK_PROTOCOL_VERSION);
    obj.pushKV("services", ServicesText(nLocalServices));
    if (wallet) {
        obj.pushKV("walletversion", status.nVersion);
        obj.pushKV("balance", ValueFromAmount(status.nBalance));
        obj.pushKV("zerocoinbalance", ValueFromAmount(status.nZerocoinBalance));
    }
    // A chain with only the genesis block reports 0, so -1 is what tells a caller that there is no
    // tip.
    obj.pushKV("blocks", pindexTip ? pindexTip->nHeight : -1);
    obj.pushKV("timeoffset", GetTimeOffset());
    obj.pushKV("connections", ConnectionCount());
    ProxySetting proxy;
    // An IPv4 proxy that is not set or not valid gives an empty string; the field itself is
    // present either way.
    obj.pushKV("proxy", GetProxy(NET_IPV4, proxy) && proxy.IsValid() ? proxy.proxy.ToStringIPPort() : std::string());
    obj.pushKV("difficulty", GetBlockDifficulty());
    obj.pushKV("testnet", Params().TestnetFieldInRpc());
    // The supply figures below read through pindexTip, so without a tip the reply stops here, with
    // a status text in place of the remaining fields.
    if (pindexTip == nullptr) {
        obj.pushKV("status", "Blockchain information not yet available");
        return obj;
    }

    obj.pushKV("moneysupply", ValueFromAmount(pindexTip->nMoneySupply));
    UniValue zzelq(UniValue::VOBJ);
    CAmount nTotal = 0;
    for (const ZerocoinDenomination denom : zerocoinDenomList) {
        // The cast comes first so that the product is computed in CAmount rather than int. With 3
        // coins of denomination 5 the amount is 15 * COIN, shown as 15 whole coins. at() throws if
        // the tip's supply map lacks a denomination, so the map must hold an entry for each one,
        // zero counts included.
        const CAmount nAmount = static_cast<CAmount>(denom) * COIN * pindexTip->mapZerocoinSupply.at(denom);
        zzelq.pushKV(std::to_string(static_cast<int>(denom)), ValueFromAmount(nAmount));
        nTotal += nAmount;
    }
    zzelq.pushKV("total", ValueFromAmount(nTotal));
    obj.pushKV("zZELQsupply", zzelq);
    if (wallet) {
        obj.pushKV("keypoololdest", status.nKeyPoolOldest);
        obj.pushKV("keypoolsize", static_cast<int>(status.nKeyPoolSize));
        // An unencrypted wallet has no lock state, so the field is absent rather than 0, which
        // means locked.
        if (status.fEncrypted)
            obj.pushKV("unlocked_until", status.nUnlockedUntil);
    }
    obj.pushKV("paytxfee", ValueFromAmount(status.nPayTxFeePerK));
    obj.pushKV("relayfee", ValueFromAmount(minRelayTxFee.GetFee(1000)));
    obj.pushKV("staking status", fStakingActive ? "Staking Active" : "Staking Not Active");
    obj.pushKV("errors", GetWarnings("statusbar"));
    return obj;
}
