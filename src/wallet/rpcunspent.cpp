#include "wallet/rpcunspent.h"

#include "base58.h"
#include "chainlocks.h"
#include "rpc/protocol.h"
#include "rpc/valuehelpers.h"
#include "script/standard.h"
#include "sync.h"
#include "utilstrencodings.h"
#include "wallet/availablecoins.h"
#include "wallet/wallet.h"
#include "wallet/walletrpcguards.h"

#include <set>
#include <stdexcept>
#include <vector>

namespace {

UniValue OutputObject(const CWallet& wallet, const COutput& out) EXCLUSIVE_LOCKS_REQUIRED(wallet.cs_wallet)
{
    const CTxOut& txout = out.tx->vout[out.i];
    UniValue entry(UniValue::VOBJ);
    entry.pushKV("txid", out.tx->GetHash().GetHex());
    entry.pushKV("vout", out.i);
    CDestination address;
    if (ExtractDestination(txout.scriptPubKey, address)) {
        entry.pushKV("address", CBase58Address(address).ToString());
        const auto it = wallet.mapAddressBook.find(address);
        if (it != wallet.mapAddressBook.end())
            entry.pushKV("account", it->second.name);
    }
    entry.pushKV("scriptPubKey", BytesToHex(txout.scriptPubKey.begin(), txout.scriptPubKey.end()));
    if (txout.scriptPubKey.IsPayToScriptHash()) {
        const CScriptID hash = boost::get<CScriptID>(address);
        CScript redeemScript;
        if (wallet.GetCScript(hash, redeemScript))
            entry.pushKV("redeemScript", BytesToHex(redeemScript.begin(), redeemScript.end()));
    }
    entry.pushKV("amount", ValueFromAmount(txout.nValue));
    entry.pushKV("confirmations", out.nDepth);
    entry.pushKV("spendable", out.fSpendable);
    return entry;
}

} // namespace

UniValue listunspent(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() > 4)
        throw std::runtime_error(
            "listunspent ( minconf maxconf  [\"address\",...] watchonlyconfig )\n"
            "\nReturns array of unspent transaction outputs\n"
            "with between minconf and maxconf (inclusive) confirmations.\n"
            "Optionally filter to only include txouts paid to specified addresses.\n"
            "Results are an array of Objects, each of which has:\n"
            "{txid, vout, scriptPubKey, amount, confirmations, spendable}\n"
            "\nArguments:\n"
            "1. minconf          (numeric, optional, default=1) The minimum confirmations to filter\n"
            "2. maxconf          (numeric, optional, default=9999999) The maximum confirmations to filter\n"
            "3. \"addresses\"    (string) A json array of zelquent addresses to filter\n"
            "    [\n"
            "      \"address\"   (string) zelquent address\n"
            "      ,...\n"
            "    ]\n"
            "4. watchonlyconfig  (numeric, optional, default=1) 1 = list regular unspent transactions, 2 = list "
            "only watchonly transactions,  3 = list all unspent transactions (including watchonly)\n"
            "\nResult\n"
            "[                   (array of json object)\n"
            "  {\n"
            "    \"txid\" : \"txid\",        (string) the transaction id\n"
            "    \"vout\" : n,               (numeric) the vout value\n"
            "    \"address\" : \"address\",  (string) the zelquent address\n"
            "    \"account\" : \"account\",  (string) The associated account, or \"\" for the default account\n"
            "    \"scriptPubKey\" : \"key\", (string) the script key\n"
            "    \"redeemScript\" : \"key\", (string) the redeem script, for a pay-to-script-hash output\n"
            "    \"amount\" : x.xxx,         (numeric) the transaction amount in ZELQ\n"
            "    \"confirmations\" : n,      (numeric) The number of confirmations\n"
            "    \"spendable\" : true|false  (boolean) Whether the wallet can sign for the output\n"
            "  }\n"
            "  ,...\n"
            "]\n"
            "\nExamples:\n" +
            HelpExampleCli("listunspent", "") + HelpExampleCli("listunspent", "6 9999999 "
                                                                              "\"[\\\"1PGFqEzfmQch1gKD3ra4k18PNj3tTUU"
                                                                              "Sqg\\\",\\\"1LtvqCaApEdUGFkpKMM4MstjcaL"
                                                                              "4dKg8SP\\\"]\"") +
            HelpExampleRpc("listunspent", "6, 9999999 \"[\\\"1PGFqEzfmQch1gKD3ra4k18PNj3tTUUSqg\\\",\\\"1LtvqCaApEd"
                                          "UGFkpKMM4MstjcaL4dKg8SP\\\"]\""));
    RPCTypeCheck(params, {UniValue::VNUM, UniValue::VNUM, UniValue::VARR, UniValue::VNUM});
    int nMinDepth = 1;
    if (params.size() > 0)
        nMinDepth = params[0].get_int();
    int nMaxDepth = 9999999;
    if (params.size() > 1)
        nMaxDepth = params[1].get_int();
    std::set<CBase58Address> setAddress;
    if (params.size() > 2) {
        const UniValue& inputs = params[2].get_array();
        for (size_t i = 0; i < inputs.size(); i++) {
            const std::string& strAddress = inputs[i].get_str();
            const CBase58Address address(strAddress);
            if (!address.IsValid())
                throw JSONRPCError(RPC_INVALID_ADDRESS_OR_KEY, "Invalid ZELQuent address: " + strAddress);
            if (!setAddress.insert(address).second)
                throw JSONRPCError(RPC_INVALID_PARAMETER, "Invalid parameter, duplicated address: " + strAddress);
        }
    }
    int nWatchonlyConfig = 1;
    if (params.size() > 3) {
        nWatchonlyConfig = params[3].get_int();
        if (nWatchonlyConfig < 1 || nWatchonlyConfig > 3)
            nWatchonlyConfig = 1;
    }

    CWallet& wallet = RPCWallet();
    UniValue results(UniValue::VARR);
    LOCK2(cs_main, wallet.cs_wallet);
    std::vector<COutput> vecOutputs;
    wallet.AvailableCoins(vecOutputs, false, nullptr, false, COINS_ALL, false, nWatchonlyConfig);
    for (const COutput& out : vecOutputs) {
        if (out.nDepth < nMinDepth || out.nDepth > nMaxDepth)
            continue;
        if (!setAddress.empty()) {
            CDestination address;
            if (!ExtractDestination(out.tx->vout[out.i].scriptPubKey, address) ||
                setAddress.count(CBase58Address(address)) == 0)
                continue;
        }
        results.push_back(OutputObject(wallet, out));
    }
    return results;
}
