#include "wallet/rpczerocoinexport.h"

#include "base58.h"
#include "chainlocks.h"
#include "key.h"
#include "rpc/protocol.h"
#include "rpc/valuehelpers.h"
#include "sync.h"
#include "wallet/wallet.h"
#include "wallet/walletrpcguards.h"
#include "wallet/zerocoinmint.h"
#include "wallet/zzelqtracker.h"
#include "zerocoin/denominations.h"

#include <set>
#include <stdexcept>

namespace {

CBigNum HexNumber(const UniValue& value)
{
    CBigNum bn;
    bn.SetHex(value.get_str());
    return bn;
}

} // namespace

UniValue exportzerocoins(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.empty() || params.size() > 2)
        throw std::runtime_error(
            "exportzerocoins include_spent ( denomination )\n"
            "\nExports zerocoin mints that are held by this wallet file\n" +
            HelpRequiringPassphrase() +
            "\n"
            "\nArguments:\n"
            "1. \"include_spent\"        (bool, required) Include mints that have already been spent\n"
            "2. \"denomination\"         (integer, optional) Export a specific denomination of zZELQ\n"
            "\nResult:\n"
            "[                   (array of json object)\n"
            "  {\n"
            "    \"id\": \"serial hash\",  (string) the mint's zZELQ serial hash \n"
            "    \"d\": n,         (numeric) the mint's zerocoin denomination \n"
            "    \"p\": \"pubcoin\", (string) The public coin\n"
            "    \"s\": \"serial\",  (string) The secret serial number\n"
            "    \"r\": \"random\",  (string) The secret random number\n"
            "    \"t\": \"txid\",    (string) The txid that the coin was minted in\n"
            "    \"h\": n,         (numeric) The height the tx was added to the blockchain\n"
            "    \"u\": used,      (boolean) Whether the mint has been spent\n"
            "    \"v\": version,   (numeric) The version of the zZELQ\n"
            "    \"k\": \"privkey\"  (string) The zZELQ private key (V2+ zZELQ only)\n"
            "  }\n"
            "  ,...\n"
            "]\n"
            "\nExamples:\n" +
            HelpExampleCli("exportzerocoins", "false 5") + HelpExampleRpc("exportzerocoins", "false, 5"));

    CWallet& wallet = RPCWallet();
    LOCK2(cs_main, wallet.cs_wallet);
    EnsureWalletIsUnlocked(false);
    if (wallet.zzelqTracker == nullptr)
        throw JSONRPCError(RPC_WALLET_ERROR, "Error: the zerocoin wallet is not loaded");

    const bool fIncludeSpent = params[0].get_bool();
    const ZerocoinDenomination denomination =
        params.size() == 2 ? ZerocoinDenominationFromInt(params[1].get_int()) : ZQ_ERROR;
    const std::set<CMintMeta> setMints = wallet.zzelqTracker->ListMints(!fIncludeSpent, false, false);

    UniValue jsonList(UniValue::VARR);
    for (const CMintMeta& meta : setMints) {
        if (denomination != ZQ_ERROR && meta.denom != denomination)
            continue;
        CZerocoinMint mint;
        if (!wallet.GetMint(meta.hashSerial, mint))
            continue;
        UniValue objMint(UniValue::VOBJ);
        objMint.pushKV("id", meta.hashSerial.GetHex());
        objMint.pushKV("d", ZerocoinDenominationToInt(mint.GetDenomination()));
        objMint.pushKV("p", mint.GetValue().GetHex());
        objMint.pushKV("s", mint.GetSerialNumber().GetHex());
        objMint.pushKV("r", mint.GetRandomness().GetHex());
        objMint.pushKV("t", mint.GetTxHash().GetHex());
        objMint.pushKV("h", mint.GetHeight());
        objMint.pushKV("u", mint.IsUsed());
        objMint.pushKV("v", mint.GetVersion());
        if (mint.GetVersion() >= 2) {
            // A key that does not load could not be spent with: the mint is left out, so
            // that the export always imports.
            CKey key;
            if (!key.SetPrivKey(mint.GetPrivKey(), true))
                continue;
            CBase58Secret secret;
            secret.SetKey(key);
            objMint.pushKV("k", secret.ToString());
        }
        jsonList.push_back(objMint);
    }
    return jsonList;
}

UniValue importzerocoins(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.empty())
        throw std::runtime_error(
            "importzerocoins importdata \n"
            "\n[{\"d\":denomination,\"p\":\"pubcoin_hex\",\"s\":\"serial_hex\",\"r\":\"randomness_hex\",\"t\":"
            "\"txid\",\"h\":height, \"u\":used},{\"d\":...}]\n"
            "\nImport zerocoin mints.\n"
            "Adding incorrect data could cause the wallet to list zZELQ that cannot be spent; import the JSON "
            "written by exportzerocoins.\n" +
            HelpRequiringPassphrase() +
            "\n"
            "\nArguments:\n"
            "1. \"importdata\"    (string, required) A json array of json objects containing zerocoin mints\n"
            "\nResult:\n"
            "{\n"
            "  \"added\": n,        (numeric) The quantity of zerocoin mints that were added\n"
            "  \"value\": amount    (numeric) The total zZELQ value of zerocoin mints that were added\n"
            "}\n"
            "\nExamples:\n" +
            HelpExampleCli("importzerocoins", "'[{\"d\":100,\"p\":\"mypubcoin\",\"s\":\"myserial\",\"r\":"
                                              "\"randomness_hex\",\"t\":\"mytxid\",\"h\":104923, \"u\":false},"
                                              "{\"d\":5,...}]'") +
            HelpExampleRpc("importzerocoins", "[{\"d\":100,\"p\":\"mypubcoin\",\"s\":\"myserial\",\"r\":"
                                              "\"randomness_hex\",\"t\":\"mytxid\",\"h\":104923, \"u\":false},"
                                              "{\"d\":5,...}]"));

    CWallet& wallet = RPCWallet();
    LOCK2(cs_main, wallet.cs_wallet);
    EnsureWalletIsUnlocked(false);
    RPCTypeCheck(params, {UniValue::VARR, UniValue::VOBJ});
    if (wallet.zzelqTracker == nullptr)
        throw JSONRPCError(RPC_WALLET_ERROR, "Error: the zerocoin wallet is not loaded");

    const UniValue& arrMints = params[0].get_array();
    CAmount nValue = 0;
    int nAdded = 0;
    for (size_t idx = 0; idx < arrMints.size(); idx++) {
        const UniValue& val = arrMints[idx];
        const UniValue& o = val.get_obj();

        const UniValue& vDenom = find_value(o, "d");
        if (!vDenom.isNum())
            throw JSONRPCError(RPC_INVALID_PARAMETER, "Invalid parameter, missing d key");
        const int nDenom = vDenom.get_int();
        if (nDenom < 0)
            throw JSONRPCError(RPC_INVALID_PARAMETER, "Invalid parameter, d must be positive");
        const ZerocoinDenomination denom = ZerocoinDenominationFromInt(nDenom);

        const CBigNum bnValue = HexNumber(find_value(o, "p"));
        const CBigNum bnSerial = HexNumber(find_value(o, "s"));
        const CBigNum bnRandom = HexNumber(find_value(o, "r"));
        const uint256 txid(find_value(o, "t").get_str());
        const int nHeight = find_value(o, "h").get_int();
        if (nHeight < 0)
            throw JSONRPCError(RPC_INVALID_PARAMETER, "Invalid parameter, h must be positive");
        const bool fUsed = find_value(o, "u").get_bool();

        const UniValue& vVersion = find_value(o, "v");
        const uint8_t nVersion = vVersion.isNum() ? static_cast<uint8_t>(vVersion.get_int() & 0xff) : 1;
        LockedByteVector vchPrivKey;
        if (nVersion > 1) {
            const LockedString strSecret = SecretParam(find_value(o, "k"));
            CBase58Secret secret;
            if (!secret.SetString(strSecret.c_str()))
                throw JSONRPCError(RPC_INVALID_ADDRESS_OR_KEY, "privkey is not valid");
            const CKey key = secret.GetKey();
            if (!key.IsValid())
                throw JSONRPCError(RPC_INVALID_ADDRESS_OR_KEY, "privkey is not valid");
            vchPrivKey = key.GetPrivKey();
        }

        CZerocoinMint mint(denom, bnValue, bnRandom, bnSerial, fUsed, nVersion, nVersion > 1 ? &vchPrivKey : nullptr);
        mint.SetTxHash(txid);
        mint.SetHeight(nHeight);
        mint.SetOutputIndex(-1);
        wallet.zzelqTracker->Add(mint, true, false);
        nAdded++;
        nValue += ZerocoinDenominationToAmount(denom);
    }

    UniValue ret(UniValue::VOBJ);
    ret.pushKV("added", nAdded);
    ret.pushKV("value", ValueFromAmount(nValue));
    return ret;
}
