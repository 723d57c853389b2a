#include "wallet/rpczerocoinspend.h"

#include "base58.h"
#include "chainparams.h"
#include "key.h"
#include "primitives/transaction.h"
#include "rpc/protocol.h"
#include "rpc/valuehelpers.h"
#include "script/standard.h"
#include "serialize.h"
#include "sync.h"
#include "utilstrencodings.h"
#include "utiltime.h"
#include "wallet/wallet.h"
#include "wallet/walletrpcguards.h"
#include "wallet/zerocoinmint.h"
#include "zerocoin/bignum.h"
#include "zerocoin/coin.h"
#include "zerocoin/denominations.h"
#include "zzelq/zerocoinlookups.h"
#include "zzelq/zerocoinrecords.h"

#include <memory>
#include <stdexcept>

namespace
{

const char MINT_CHANGE_DISABLED_TEXT[] = "zZELQ minting is DISABLED, cannot mint change";

/** The most mints spendzerocoinmints takes: the zero-knowledge spends a transaction may hold. */
const size_t MAX_LISTED_MINTS = 7;

bool IsRegtest() { return Params().NetworkID() == CBaseChainParams::REGTEST; }

UniValue SpendsToJSON(const std::list<CZerocoinSpend>& listSpends, CAmount& nValueSpent)
{
    UniValue arrSpends(UniValue::VARR);
    for (const CZerocoinSpend& spend : listSpends) {
        UniValue obj(UniValue::VOBJ);
        obj.pushKV("denomination", static_cast<int64_t>(ZerocoinDenominationToInt(spend.denomination)));
        obj.pushKV("pubcoin", spend.bnPubcoin.GetHex());
        obj.pushKV("serial", spend.bnSerial.GetHex());
        obj.pushKV("acc_checksum", ChecksumHex(spend.nChecksum));
        arrSpends.push_back(obj);
        nValueSpent += ZerocoinDenominationToAmount(spend.denomination);
    }
    return arrSpends;
}

UniValue OutputsToJSON(const CTransaction& tx, CAmount& nValueOut)
{
    UniValue arrOutputs(UniValue::VARR);
    for (const CTxOut& out : tx.vout) {
        UniValue obj(UniValue::VOBJ);
        obj.pushKV("value", ValueFromAmount(out.nValue));
        CDestination dest;
        if (out.IsZerocoinMint())
            obj.pushKV("address", "zerocoinmint");
        else if (ExtractDestination(out.scriptPubKey, dest))
            obj.pushKV("address", CBase58Address(dest).ToString());
        arrOutputs.push_back(obj);
        nValueOut += out.nValue;
    }
    return arrOutputs;
}

} // namespace

std::string SerialHashParam(const UniValue& param)
{
    const std::string strSerialHash = param.get_str();
    if (!IsHexString(strSerialHash))
        throw JSONRPCError(RPC_INVALID_PARAMETER, "Invalid parameter, expected hex serial hash");
    return strSerialHash;
}

CZerocoinMint MintOfSerialHash(CWallet& wallet, const std::string& strSerialHash)
{
    uint256 hashSerial;
    hashSerial.SetHex(strSerialHash);
    CZerocoinMint mint;
    if (!wallet.GetMint(hashSerial, mint))
        throw JSONRPCError(RPC_WALLET_ERROR, "Failed to fetch mint associated with serial hash " + strSerialHash);
    return mint;
}

std::string ChecksumHex(uint32_t nChecksum)
{
    const unsigned char bytes[4] = {
        static_cast<unsigned char>(nChecksum & 0xff),
        static_cast<unsigned char>((nChecksum >> 8) & 0xff),
        static_cast<unsigned char>((nChecksum >> 16) & 0xff),
        static_cast<unsigned char>((nChecksum >> 24) & 0xff),
    };
    return BytesToHex(bytes, bytes + 4);
}

UniValue SpendZerocoinAndReport(CWallet& wallet, CAmount nAmount, bool fMintChange, bool fMinimizeChange,
                                std::vector<CZerocoinMint>& vMintsSelected, const std::string& strAddress,
                                bool fPublicSpend)
{
    if (fMintChange && !IsRegtest())
        throw JSONRPCError(RPC_WALLET_ERROR, MINT_CHANGE_DISABLED_TEXT);

    const int64_t nTimeStart = GetTimeMilliseconds();
    CWalletTx wtx;
    CZerocoinSpendReceipt receipt;
    std::unique_ptr<CBase58Address> addressTo;
    if (!strAddress.empty()) {
        addressTo.reset(new CBase58Address(strAddress));
        if (!addressTo->IsValid())
            throw JSONRPCError(RPC_INVALID_ADDRESS_OR_KEY, "Invalid ZELQuent address");
    }

    if (!wallet.SpendZerocoin(nAmount, wtx, receipt, vMintsSelected, fMintChange, fMinimizeChange, addressTo.get(),
                              fPublicSpend))
        throw JSONRPCError(RPC_WALLET_ERROR, receipt.GetStatusMessage());

    CAmount nValueSpent = 0;
    const UniValue arrSpends = SpendsToJSON(receipt.GetSpends(), nValueSpent);
    CAmount nValueOut = 0;
    const UniValue arrOutputs = OutputsToJSON(wtx, nValueOut);

    UniValue ret(UniValue::VOBJ);
    ret.pushKV("txid", wtx.GetHash().ToString());
    ret.pushKV("bytes", static_cast<int64_t>(GetSerializeSize(wtx, SER_TYPE_NETWORK, 1)));
    ret.pushKV("fee", ValueFromAmount(nValueSpent - nValueOut));
    ret.pushKV("duration_millis", GetTimeMilliseconds() - nTimeStart);
    ret.pushKV("spends", arrSpends);
    ret.pushKV("outputs", arrOutputs);
    return ret;
}

UniValue spendzerocoin(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() < 3 || params.size() > 5)
        throw std::runtime_error(
            "spendzerocoin amount mintchange minimizechange ( \"address\" ispublicspend )\n"
            "\nSpend zZELQ to a ZELQ address.\n" +
            HelpRequiringPassphrase() +
            "\n"
            "\nArguments:\n"
            "1. amount          (numeric, required) Amount to spend.\n"
            "2. mintchange      (boolean, required) Re-mint any leftover change.\n"
            "3. minimizechange  (boolean, required) Try to minimize the returning change  [false]\n"
            "4. \"address\"       (string, optional, default=change) Send to specified address or to a new change address.\n"
            "                       If there is change then an address is required\n"
            "5. ispublicspend   (boolean, optional, default=true) Spend as a public spend (false: regtest only)\n"
            "\nResult:\n"
            "{\n"
            "  \"txid\": \"xxx\",             (string) Transaction hash.\n"
            "  \"bytes\": nnn,              (numeric) Transaction size.\n"
            "  \"fee\": amount,             (numeric) Transaction fee (if any).\n"
            "  \"duration_millis\": nnn,    (numeric) Time to create the transaction.\n"
            "  \"spends\": [                (array) JSON array of input objects.\n"
            "    {\n"
            "      \"denomination\": nnn,   (numeric) Denomination value.\n"
            "      \"pubcoin\": \"xxx\",      (string) Pubcoin in hex format.\n"
            "      \"serial\": \"xxx\",       (string) Serial number in hex format.\n"
            "      \"acc_checksum\": \"xxx\", (string) Accumulator checksum in hex format.\n"
            "    }\n"
            "    ,...\n"
            "  ],\n"
            "  \"outputs\": [               (array) JSON array of output objects.\n"
            "    {\n"
            "      \"value\": amount,       (numeric) Value in ZELQ.\n"
            "      \"address\": \"xxx\"       (string) ZELQ address or \"zerocoinmint\" for reminted change.\n"
            "    }\n"
            "    ,...\n"
            "  ]\n"
            "}\n"
            "\nExamples:\n" +
            HelpExampleCli("spendzerocoin", "5000 false true \"DMJRSsuU9zfyrvxVaAEFQqK4MxZg6vgeS6\"") +
            HelpExampleRpc("spendzerocoin", "5000 false true \"DMJRSsuU9zfyrvxVaAEFQqK4MxZg6vgeS6\""));

    CWallet& wallet = RPCWallet();
    LOCK2(cs_main, wallet.cs_wallet);
    EnsureZerocoinNotInMaintenance();
    EnsureWalletIsUnlocked();

    const CAmount nAmount = AmountFromValue(params[0]);
    const bool fMintChange = params[1].get_bool();
    if (fMintChange && !IsRegtest())
        throw JSONRPCError(RPC_WALLET_ERROR, MINT_CHANGE_DISABLED_TEXT);
    const bool fMinimizeChange = params[2].get_bool();
    const std::string strAddress = params.size() > 3 ? params[3].get_str() : "";
    bool fPublicSpend = true;
    if (params.size() > 4) {
        fPublicSpend = params[4].get_bool();
        if (!fPublicSpend && !IsRegtest())
            throw JSONRPCError(RPC_WALLET_ERROR, "zZELQ old spend only available in regtest for tests purposes");
    }

    std::vector<CZerocoinMint> vMintsSelected;
    return SpendZerocoinAndReport(wallet, nAmount, fMintChange, fMinimizeChange, vMintsSelected, strAddress,
                                  fPublicSpend);
}

UniValue spendzerocoinmints(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() < 1 || params.size() > 2)
        throw std::runtime_error(
            "spendzerocoinmints mints_list (\"address\") \n"
            "\nSpend zZELQ mints to a ZELQ address.\n" +
            HelpRequiringPassphrase() +
            "\n"
            "\nArguments:\n"
            "1. mints_list     (string, required) A json array of zerocoin mints serial hashes\n"
            "2. \"address\"     (string, optional, default=change) Send to specified address or to a new change address.\n"
            "\nResult: as spendzerocoin\n"
            "\nExamples:\n" +
            HelpExampleCli("spendzerocoinmints", "'[\"0d8c16eee7737e3cc1e4e70dc006634182b175e039700931283b202715a0818f\"]' \"DMJRSsuU9zfyrvxVaAEFQqK4MxZg6vgeS6\"") +
            HelpExampleRpc("spendzerocoinmints", "[\"0d8c16eee7737e3cc1e4e70dc006634182b175e039700931283b202715a0818f\"], \"DMJRSsuU9zfyrvxVaAEFQqK4MxZg6vgeS6\""));

    CWallet& wallet = RPCWallet();
    LOCK2(cs_main, wallet.cs_wallet);
    EnsureZerocoinNotInMaintenance();
    if (params.size() == 1)
        RPCTypeCheck(params, {UniValue::VARR});
    else
        RPCTypeCheck(params, {UniValue::VARR, UniValue::VSTR});
    EnsureWalletIsUnlocked();

    const UniValue& arrMints = params[0].get_array();
    const std::string strAddress = params.size() > 1 ? params[1].get_str() : "";
    if (arrMints.empty())
        throw JSONRPCError(RPC_WALLET_ERROR, "No zerocoin selected");
    if (arrMints.size() > MAX_LISTED_MINTS)
        throw JSONRPCError(RPC_WALLET_ERROR, "Too many mints included. Maximum zerocoins per spend: 7");

    CAmount nAmount = 0;
    std::vector<CZerocoinMint> vMintsSelected;
    for (size_t i = 0; i < arrMints.size(); i++) {
        const CZerocoinMint mint = MintOfSerialHash(wallet, SerialHashParam(arrMints[i]));
        vMintsSelected.push_back(mint);
        nAmount += ZerocoinDenominationToAmount(mint.GetDenomination());
    }
    return SpendZerocoinAndReport(wallet, nAmount, false, true, vMintsSelected, strAddress, true);
}

UniValue spendrawzerocoin(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() < 4 || params.size() > 5)
        throw std::runtime_error(
            "spendrawzerocoin \"serialHex\" \"randomnessHex\" denom \"priv key\" ( \"address\" )\n"
            "\nCreate and broadcast a transaction spending a zerocoin given by its secrets.\n"
            "\nArguments:\n"
            "1. \"serialHex\"      (string, required) A zerocoin serial number (hex)\n"
            "2. \"randomnessHex\"  (string, required) A zerocoin randomness value (hex)\n"
            "3. denom            (numeric, required) A zerocoin denomination (decimal)\n"
            "4. \"priv key\"       (string, required) The private key associated with this coin (hex)\n"
            "5. \"address\"        (string, optional) ZELQ address to spend to. If not specified, spend to a new change address\n"
            "\nResult: as spendzerocoin\n"
            "\nExamples:\n" +
            HelpExampleCli("spendrawzerocoin", "\"f80892e78c30a393ef4ab4d5a9d5a2989de6ebc7b976b241948c7f489ad716a\" \"a4fd4d7248e6a51f1d877ddd2a4965996154acc6b8de5aa6c83d4775b283b600\" 100 \"xxx\"") +
            HelpExampleRpc("spendrawzerocoin", "\"f80892e78c30a393ef4ab4d5a9d5a2989de6ebc7b976b241948c7f489ad716a\", \"a4fd4d7248e6a51f1d877ddd2a4965996154acc6b8de5aa6c83d4775b283b600\", 100, \"xxx\""));

    CWallet& wallet = RPCWallet();
    LOCK2(cs_main, wallet.cs_wallet);
    EnsureZerocoinNotInMaintenance();
    // The coin's secrets are given: a wallet unlocked for staking only spends nothing.
    EnsureWalletIsUnlocked();

    CBigNum bnSerial;
    bnSerial.SetHex(params[0].get_str());
    CBigNum bnRandomness;
    bnRandomness.SetHex(params[1].get_str());
    const ZerocoinDenomination denom = ZerocoinDenominationFromInt(params[2].get_int());
    CBase58Secret secret;
    if (!secret.SetString(params[3].get_str()))
        throw JSONRPCError(RPC_INVALID_ADDRESS_OR_KEY, "privkey is not valid");
    const CKey key = secret.GetKey();
    if (!key.IsValid())
        throw JSONRPCError(RPC_INVALID_ADDRESS_OR_KEY, "privkey is not valid");
    const std::string strAddress = params.size() > 4 ? params[4].get_str() : "";

    const CPrivKey privkey = key.GetPrivKey();
    CZerocoinMint mint(denom, CBigNum(0), bnRandomness, bnSerial, false, 2, &privkey);
    // A coin of no denomination asks for nothing, which the wallet's spend refuses.
    if (denom != ZQ_ERROR) {
        const zerocoin::PrivateCoin coin(Params().GetZerocoinParams(false), denom, bnSerial, bnRandomness);
        mint.SetValue(coin.GetPublicCoin().GetValue());
        // A public spend names the mint's transaction, which only the chain's record of
        // the coin tells.
        uint256 txidMint;
        if (!zzelq::IsPubcoinInBlockchain(mint.GetValue(), txidMint))
            throw JSONRPCError(RPC_WALLET_ERROR, "No mint of this coin is in the blockchain");
        mint.SetTxHash(txidMint);
    }

    std::vector<CZerocoinMint> vMintsSelected(1, mint);
    return SpendZerocoinAndReport(wallet, ZerocoinDenominationToAmount(denom), false, true, vMintsSelected,
                                  strAddress, true);
}
