#include "wallet/rpcwalletinfo.h"

#include "chainlocks.h"
#include "primitives/transaction.h"
#include "rpc/protocol.h"
#include "rpc/valuehelpers.h"
#include "sync.h"
#include "wallet/wallet.h"
#include "wallet/walletrelock.h"
#include "wallet/walletrpcguards.h"
#include "wallet/walletsettings.h"

#include <stdexcept>
#include <vector>

UniValue lockunspent(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() < 1 || params.size() > 2)
        throw std::runtime_error(
            "lockunspent unlock [{\"txid\":\"txid\",\"vout\":n},...]\n"
            "\nUpdates list of temporarily unspendable outputs.\n"
            "Temporarily lock (unlock=false) or unlock (unlock=true) specified transaction outputs.\n"
            "A locked transaction output will not be chosen by automatic coin selection, when spending ZELQs.\n"
            "Locks are stored in memory only. Nodes start with zero locked outputs, and the locked output list\n"
            "is always cleared (by virtue of process exit) when a node stops or fails.\n"
            "Also see the listunspent call\n"
            "\nArguments:\n"
            "1. unlock            (boolean, required) Whether to unlock (true) or lock (false) the specified "
            "transactions\n"
            "2. \"transactions\"  (string, required) A json array of objects. Each object the txid (string) vout "
            "(numeric)\n"
            "     [           (json array of json objects)\n"
            "       {\n"
            "         \"txid\":\"id\",    (string) The transaction id\n"
            "         \"vout\": n         (numeric) The output number\n"
            "       }\n"
            "       ,...\n"
            "     ]\n"
            "\nResult:\n"
            "true|false    (boolean) Whether the command was successful or not\n"
            "\nExamples:\n"
            "\nList the unspent transactions\n" +
            HelpExampleCli("listunspent", "") + "\nLock an unspent transaction\n" +
            HelpExampleCli("lockunspent", "false \"[{\\\"txid\\\":\\\"a08e6907dbbd3d809776dbfc5d82e371b764ed838b565"
                                          "5e72f463568df1aadf0\\\",\\\"vout\\\":1}]\"") +
            "\nList the locked transactions\n" + HelpExampleCli("listlockunspent", "") +
            "\nUnlock the transaction again\n" +
            HelpExampleCli("lockunspent", "true \"[{\\\"txid\\\":\\\"a08e6907dbbd3d809776dbfc5d82e371b764ed838b565"
                                          "5e72f463568df1aadf0\\\",\\\"vout\\\":1}]\"") +
            "\nAs a json rpc call\n" +
            HelpExampleRpc("lockunspent", "false, \"[{\\\"txid\\\":\\\"a08e6907dbbd3d809776dbfc5d82e371b764ed838b56"
                                          "55e72f463568df1aadf0\\\",\\\"vout\\\":1}]\""));

    CWallet& wallet = RPCWallet();
    LOCK2(cs_main, wallet.cs_wallet);
    if (params.size() == 1)
        RPCTypeCheck(params, {UniValue::VBOOL});
    else
        RPCTypeCheck(params, {UniValue::VBOOL, UniValue::VARR});

    const bool fUnlock = params[0].get_bool();
    if (params.size() == 1) {
        if (fUnlock)
            wallet.UnlockAllCoins();
        return true;
    }

    const UniValue& outputs = params[1].get_array();
    for (size_t i = 0; i < outputs.size(); i++) {
        const COutPoint outpoint = OutPointFromObject(outputs[i]);
        if (fUnlock)
            wallet.UnlockCoin(outpoint);
        else
            wallet.LockCoin(outpoint);
    }
    return true;
}

UniValue listlockunspent(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() > 0)
        throw std::runtime_error(
            "listlockunspent\n"
            "\nReturns list of temporarily unspendable outputs.\n"
            "See the lockunspent call to lock and unlock transactions for spending.\n"
            "\nResult:\n"
            "[\n"
            "  {\n"
            "    \"txid\" : \"transactionid\",     (string) The transaction id locked\n"
            "    \"vout\" : n                      (numeric) The vout value\n"
            "  }\n"
            "  ,...\n"
            "]\n"
            "\nExamples:\n"
            "\nList the unspent transactions\n" +
            HelpExampleCli("listunspent", "") + "\nLock an unspent transaction\n" +
            HelpExampleCli("lockunspent", "false \"[{\\\"txid\\\":\\\"a08e6907dbbd3d809776dbfc5d82e371b764ed838b565"
                                          "5e72f463568df1aadf0\\\",\\\"vout\\\":1}]\"") +
            "\nList the locked transactions\n" + HelpExampleCli("listlockunspent", "") +
            "\nAs a json rpc call\n" + HelpExampleRpc("listlockunspent", ""));

    CWallet& wallet = RPCWallet();
    LOCK2(cs_main, wallet.cs_wallet);
    std::vector<COutPoint> vOutpts;
    wallet.ListLockedCoins(vOutpts);
    UniValue ret(UniValue::VARR);
    for (const COutPoint& outpt : vOutpts) {
        UniValue o(UniValue::VOBJ);
        o.pushKV("txid", outpt.hash.GetHex());
        o.pushKV("vout", static_cast<int>(outpt.n));
        ret.push_back(o);
    }
    return ret;
}

UniValue getwalletinfo(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() != 0)
        throw std::runtime_error(
            "getwalletinfo\n"
            "\nReturns an object containing various wallet state info.\n"
            "\nResult:\n"
            "{\n"
            "  \"walletversion\": xxxxx,     (numeric) the wallet version\n"
            "  \"balance\": xxxxxxx,         (numeric) the total ZELQ balance of the wallet\n"
            "  \"unconfirmed_balance\": xxx, (numeric) the total unconfirmed balance of the wallet in ZELQ\n"
            "  \"immature_balance\": xxxxxx, (numeric) the total immature balance of the wallet in ZELQ\n"
            "  \"txcount\": xxxxxxx,         (numeric) the total number of transactions in the wallet\n"
            "  \"keypoololdest\": xxxxxx,    (numeric) the timestamp (seconds since GMT epoch) of the oldest "
            "pre-generated key in the key pool\n"
            "  \"keypoolsize\": xxxx,        (numeric) how many new keys are pre-generated\n"
            "  \"unlocked_until\": ttt,      (numeric) the timestamp in seconds since epoch (midnight Jan 1 1970 GMT) "
            "that the wallet is unlocked for transfers, or 0 if the wallet is locked\n"
            "  \"paytxfee\": x.xxxx,         (numeric) the transaction fee configuration, set in ZELQ/kB\n"
            "  \"automintaddresses\": status (boolean) the status of automint addresses (true if enabled, false "
            "if disabled)\n"
            "}\n"
            "\nExamples:\n" +
            HelpExampleCli("getwalletinfo", "") + HelpExampleRpc("getwalletinfo", ""));

    CWallet& wallet = RPCWallet();
    LOCK2(cs_main, wallet.cs_wallet);
    UniValue obj(UniValue::VOBJ);
    obj.pushKV("walletversion", wallet.GetVersion());
    obj.pushKV("balance", ValueFromAmount(wallet.GetBalance()));
    obj.pushKV("unconfirmed_balance", ValueFromAmount(wallet.GetUnconfirmedBalance()));
    obj.pushKV("immature_balance", ValueFromAmount(wallet.GetImmatureBalance()));
    obj.pushKV("txcount", static_cast<int>(wallet.mapWallet.size()));
    obj.pushKV("keypoololdest", wallet.GetOldestKeyPoolTime());
    obj.pushKV("keypoolsize", static_cast<int>(wallet.GetKeyPoolSize()));
    if (wallet.IsCrypted())
        obj.pushKV("unlocked_until", WalletUnlockedUntil());
    obj.pushKV("paytxfee", ValueFromAmount(payTxFee.GetFeePerK()));
    obj.pushKV("automintaddresses", fEnableAutoConvertAddress.load());
    return obj;
}
