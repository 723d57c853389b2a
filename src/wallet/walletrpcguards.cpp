/*
 * Gives command handlers the published wallet and turns an unusable wallet state or parameter into
 * a JSON-RPC error. Code that needs the wallet goes through RPCWallet(), which reads the seam's
 * pointer afresh on each call and throws on null; the help note reads the seam itself, since it
 * must also work with no wallet. Account balances are summed in AddToBalance(), which refuses
 * totals outside the money range.
 */
#include "wallet/walletrpcguards.h"

#include "chainrules.h"
#include "masternode/spork.h"
#include "networkclock.h"
#include "primitives/transaction.h"
#include "rpc/protocol.h"
#include "rpc/valuehelpers.h"
#include "sync.h"
#include "uint256.h"
#include "utilstrencodings.h"
#include "wallet/wallet.h"
#include "wallet/walletdb.h"
#include "wallet/walletload.h"
#include "wallet/walletseam.h"

#include <cstdint>
#include <stdexcept>
#include <string>

CWallet& RPCWallet()
{
    CWallet* pwallet = walletSeam.GetWallet();
    if (pwallet == nullptr)
        throw JSONRPCError(RPC_METHOD_NOT_FOUND, "Method not found (disabled)");
    return *pwallet;
}

void EnsureWalletIsUnlocked(bool fAllowAnonymizeOnly)
{
    const CWallet& wallet = RPCWallet();
    // The answer lasts only while the caller holds cs_wallet: the relock and LockWalletNow() take
    // that lock before they lock the key store.
    if (wallet.IsLocked() || (wallet.fWalletUnlockAnonymizeOnly && !fAllowAnonymizeOnly))
        throw JSONRPCError(RPC_WALLET_UNLOCK_NEEDED, "Error: Please enter the wallet passphrase with walletpassphrase first.");
}

std::string HelpRequiringPassphrase()
{
    const CWallet* pwallet = walletSeam.GetWallet();
    if (pwallet != nullptr && pwallet->IsCrypted())
        return "\nRequires wallet passphrase to be set with walletpassphrase call.";
    return std::string();
}

int MinConfParam(const UniValue& params, size_t i)
{
    // With one parameter given, i = 0 reads it and i = 1 yields 1; the size test keeps a left-out
    // parameter from reaching get_int().
    return params.size() > i ? params[i].get_int() : 1;
}

std::string AccountFromValue(const UniValue& value)
{
    const std::string strAccount = value.get_str();
    if (strAccount == "*")
        throw JSONRPCError(RPC_WALLET_INVALID_ACCOUNT_NAME, "Invalid account name");
    return strAccount;
}

CAmount GetAccountBalance(CWalletDB& walletdb, const std::string& strAccount, int nMinDepth,
                          const IsMineFilter& filter)
{
    // The wallet comes from the seam but the accounting entries from walletdb, so the handle must
    // be open on that same wallet's file.
    const CAmount nBalance = RPCWallet().GetAccountTxBalance(strAccount, nMinDepth, filter);
    return AddToBalance(nBalance, GetAccountCreditDebit(walletdb, strAccount), "GetAccountBalance");
}

CAmount AddToBalance(CAmount nSum, CAmount n, const char* pszOperation)
{
    // Within the money range each, so the sum cannot wrap.
    const auto InRange = [](CAmount a) { return a >= 0 ? MoneyRange(a) : a != INT64_MIN && MoneyRange(-a); };
    // The order counts: nSum + n is formed only after both have passed. -5 is tested as 5, while
    // INT64_MIN is refused before the negation, which would overflow.
    if (!InRange(nSum) || !InRange(n) || !InRange(nSum + n))
        throw std::runtime_error(std::string(pszOperation) + "() : value out of range");
    return nSum + n;
}

CAmount GetAccountBalance(const std::string& strAccount, int nMinDepth, const IsMineFilter& filter)
{
    CWalletDB walletdb(RPCWallet().strWalletFile);
    return GetAccountBalance(walletdb, strAccount, nMinDepth, filter);
}

LockedString SecretParam(const UniValue& value)
{
    LockedString strSecret;
    strSecret.reserve(100);
    strSecret = value.get_str().c_str();
    return strSecret;
}

uint32_t SumMultiSend()
{
    CWallet& wallet = RPCWallet();
    LOCK(wallet.cs_wallet);
    uint32_t nSum = 0;
    for (const auto& entry : wallet.vMultiSend)
        nSum += static_cast<uint32_t>(entry.second);
    return nSum;
}

void EnsureZerocoinNotInMaintenance()
{
    // The spork's value is compared as a time: a clock equal to it still passes, one second later
    // throws.
    if (GetAdjustedTime() > GetSporkValue(SPORK_16_ZEROCOIN_MAINTENANCE_MODE))
        throw JSONRPCError(RPC_WALLET_ERROR, "zZELQ is currently disabled due to maintenance.");
}

COutPoint OutPointFromObject(const UniValue& value)
{
    if (!value.isObject())
        throw JSONRPCError(RPC_INVALID_PARAMETER, "Invalid parameter, expected object");
    RPCTypeCheckObj(value, {{"txid", UniValue::VSTR}, {"vout", UniValue::VNUM}});
    const std::string strTxid = find_value(value, "txid").get_str();
    if (!IsHexString(strTxid))
        throw JSONRPCError(RPC_INVALID_PARAMETER, "Invalid parameter, expected hex txid");
    const int nOutput = find_value(value, "vout").get_int();
    // Tested before the cast below, which would turn -1 into 4294967295, the index of a null
    // outpoint.
    if (nOutput < 0)
        throw JSONRPCError(RPC_INVALID_PARAMETER, "Invalid parameter, vout must be positive");
    uint256 txid;
    txid.SetHex(strTxid);
    return COutPoint(txid, static_cast<uint32_t>(nOutput));
}
