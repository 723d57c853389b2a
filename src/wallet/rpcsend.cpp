/*
 * Carries out the wallet's sends, the bookkeeping move between accounts and the setting of the fee
 * rate. The two plain sends go through SendToAddress, and they and sendfrom end in SendMoney,
 * which creates and commits one transaction; sendmany does the same itself for several recipients.
 * Parameters are parsed first, then the lock state and balances are looked at, and only then is a
 * transaction built. The commands hold cs_main and the wallet lock from before their parsing to
 * the end, so a balance that was checked cannot change before the commit. Failures leave as
 * exceptions.
 */
#include "wallet/rpcsend.h"

#include "base58.h"
#include "chainlocks.h"
#include "chainrules.h"
#include "logging.h"
#include "networkclock.h"
#include "rpc/protocol.h"
#include "rpc/valuehelpers.h"
#include "script/standard.h"
#include "sync.h"
#include "utilmoneystr.h"
#include "wallet/createtransaction.h"
#include "wallet/db.h"
#include "wallet/wallet.h"
#include "wallet/walletdb.h"
#include "wallet/walletrpcguards.h"
#include "wallet/walletsettings.h"

#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

// Refuses a malformed address before it can become a script; callers may use Get() on the result
// without another test.
CBase58Address SendAddressParam(const UniValue& value)
{
    CBase58Address address(value.get_str());
    if (!address.IsValid())
        throw JSONRPCError(RPC_INVALID_ADDRESS_OR_KEY, "Invalid ZELQuent address");
    return address;
}

/** Present, not null and not empty. */
bool HasText(const UniValue& params, size_t i)
{
    // The order matters: the size test guards the index, and the null test comes before get_str,
    // which throws on anything but a string. A null can thus hold the place of a comment the
    // caller wants to leave out.
    return params.size() > i && !params[i].isNull() && !params[i].get_str().empty();
}

// Reads two neighbouring parameters starting at nComment: 2 and 3 for SendToAddress, 4 and 5 for
// sendfrom. Where there is no text the key is not set at all, rather than set to an empty value.
void SetComments(const UniValue& params, size_t nComment, CWalletTx& wtx)
{
    if (HasText(params, nComment))
        wtx.mapValue["comment"] = params[nComment].get_str();
    if (HasText(params, nComment + 1))
        wtx.mapValue["to"] = params[nComment + 1].get_str();
}

/** A failed creation: -12 for want of a change key, else the given code. */
[[noreturn]] void ThrowCreationFailure(RPCErrorCode code, const std::string& strError)
{
    // The key pool case is recognised by the failure's text and takes precedence over the code
    // passed in, which is RPC_WALLET_ERROR from SendMoney and RPC_WALLET_INSUFFICIENT_FUNDS from
    // sendmany.
    if (IsKeypoolRanOutFailure(strError))
        throw JSONRPCError(RPC_WALLET_KEYPOOL_RAN_OUT, strError);
    throw JSONRPCError(code, strError);
}

/** -6 "Insufficient funds" for an amount beyond the balance. */
void RefuseBeyondBalance(CAmount nValue, CAmount nBalance)
{
    // An amount equal to the balance passes: that there is nothing left for the fee is a different
    // failure, told apart in SendMoney.
    if (nValue > nBalance)
        throw JSONRPCError(RPC_WALLET_INSUFFICIENT_FUNDS, "Insufficient funds");
}

// Returns only if the transaction was committed; every failure throws. The caller reads the id
// from wtxNew afterwards, and must have set the account and comments on it before, since the
// commit takes it as it stands.
void SendMoney(CWallet& wallet, const CDestination& address, CAmount nValue, CWalletTx& wtxNew, bool fUseIX)
    EXCLUSIVE_LOCKS_REQUIRED(cs_main, wallet.cs_wallet)
{
    if (nValue <= 0)
        throw JSONRPCError(RPC_INVALID_PARAMETER, "Invalid amount");
    // The balance walks every wallet transaction. A transaction that could be created spends
    // listed coins, every one within the balance, so the amount was within it too: the
    // balance is worked out only where a send fails, with the same answers as checking first.
    std::string strError;
    if (wallet.IsCrypted() && wallet.IsLocked()) {
        // Too large an amount is reported as insufficient funds even while the wallet is locked;
        // the lock is named only when the balance would have covered the amount.
        RefuseBeyondBalance(nValue, wallet.GetBalance());
        strError = "Error: Wallet locked, unable to create transaction!";
        LogFormatted("SendMoney() : %s", strError);
        throw JSONRPCError(RPC_WALLET_ERROR, strError);
    }
    const CScript scriptPubKey = GetScriptForDestination(address);
    // The key pool's refill when the change key is reserved and the commit: one sync of
    // the log, before the transaction leaves (each commit reaches the log file at once).
    CDBSyncScope syncScope;
    // Declared after syncScope and so destroyed before it: whatever the key does on its way out
    // still happens inside the scope. The same order is kept in sendmany.
    CReserveKey reservekey(&wallet);
    CAmount nFeeRequired = 0;
    if (!wallet.CreateTransaction({{scriptPubKey, nValue}}, wtxNew, reservekey, nFeeRequired, strError, nullptr,
                                  COINS_ALL, fUseIX, 0)) {
        const CAmount nBalance = wallet.GetBalance();
        RefuseBeyondBalance(nValue, nBalance);
        // With a balance of 10, an amount of 9.9999 and a fee of 0.001, the amount alone passes
        // the test above, but 10.0009 exceeds 10, so the text becomes the one about the fee. A fee
        // still at 0 cannot lead here, as the amount is known to be within the balance by now.
        if (nValue + nFeeRequired > nBalance)
            strError = FormatToString("Error: This transaction requires a transaction fee of at least %s because of "
                                      "its amount, complexity, or use of recently received funds!",
                                      FormatAmount(nFeeRequired));
        LogFormatted("SendMoney() : %s\n", strError);
        ThrowCreationFailure(RPC_WALLET_ERROR, strError);
    }
    // The flag has to reach both steps: creation was given fUseIX above, and here it selects the
    // command the transaction is committed under.
    if (!wallet.CommitTransaction(wtxNew, reservekey, fUseIX ? "lq" : "tx"))
        throw JSONRPCError(RPC_WALLET_ERROR,
                           "Error: The transaction was rejected! This might happen if some of the coins in your wallet "
                           "were already spent, such as if you used a copy of wallet.dat and coins were spent in the "
                           "copy but not marked as spent here.");
}

// The command name is a parameter because sendtoaddress and sendtoaddresslq share this text,
// examples included.
std::string SendToAddressHelp(const std::string& strCommand)
{
    return strCommand + " \"zelquentaddress\" amount ( \"comment\" \"comment-to\" )\n"
                        "\nSend an amount to a given address. The amount is a real and is rounded to the nearest "
                        "0.00000001\n" +
           HelpRequiringPassphrase() +
           "\nArguments:\n"
           "1. \"zelquentaddress\"  (string, required) The zelquent address to send to.\n"
           "2. \"amount\"      (numeric, required) The amount in ZELQ to send. eg 0.1\n"
           "3. \"comment\"     (string, optional) A comment used to store what the transaction is for. \n"
           "                             This is not part of the transaction, just kept in your wallet.\n"
           "4. \"comment-to\"  (string, optional) A comment to store the name of the person or organization \n"
           "                             to which you're sending the transaction. This is not part of the \n"
           "                             transaction, just kept in your wallet.\n"
           "\nResult:\n"
           "\"transactionid\"  (string) The transaction id.\n"
           "\nExamples:\n" +
           HelpExampleCli(strCommand, "\"DMJRSsuU9zfyrvxVaAEFQqK4MxZg6vgeS6\" 0.1") +
           HelpExampleCli(strCommand, "\"DMJRSsuU9zfyrvxVaAEFQqK4MxZg6vgeS6\" 0.1 \"donation\" \"seans outpost\"") +
           HelpExampleRpc(strCommand, "\"DMJRSsuU9zfyrvxVaAEFQqK4MxZg6vgeS6\", 0.1, \"donation\", \"seans outpost\"");
}

// The common body of the two plain sends, which differ in the name shown in the help and in
// fUseIX.
UniValue SendToAddress(const UniValue& params, bool fHelpOnly, const std::string& strCommand, bool fUseIX)
{
    if (fHelpOnly || params.size() < 2 || params.size() > 4)
        throw std::runtime_error(SendToAddressHelp(strCommand));
    CWallet& wallet = RPCWallet();
    LOCK2(cs_main, wallet.cs_wallet);
    const CBase58Address address = SendAddressParam(params[0]);
    const CAmount nAmount = AmountFromValue(params[1]);
    CWalletTx wtx;
    SetComments(params, 2, wtx);
    // Comes after the parsing, so a bad address or amount is reported as such even when the wallet
    // is locked.
    EnsureWalletIsUnlocked(false);
    SendMoney(wallet, address.Get(), nAmount, wtx, fUseIX);
    return wtx.GetHash().GetHex();
}

/** Takes the accounting entries added after nEntriesBefore out of memory again. */
void RollBackEntries(CWallet& wallet, size_t nEntriesBefore, int64_t nOrderPosNextBefore)
    EXCLUSIVE_LOCKS_REQUIRED(wallet.cs_wallet)
{
    while (wallet.laccentries.size() > nEntriesBefore) {
        CAccountingEntry* pentry = &wallet.laccentries.back();
        // The ordered index holds plain pointers to the entries, so an entry is found by its
        // address. It must leave the index before pop_back destroys it, or the index would keep a
        // dangling pointer. The erase invalidates the iterator, hence the break right after it.
        for (auto it = wallet.wtxOrdered.begin(); it != wallet.wtxOrdered.end(); ++it) {
            if (it->second.second == pentry) {
                wallet.wtxOrdered.erase(it);
                break;
            }
        }
        wallet.laccentries.pop_back();
    }
    // Hands the positions used by the dropped entries out again: if the counter stood at 40 before
    // the move, it stands at 40 once more.
    wallet.nOrderPosNext = nOrderPosNextBefore;
}

} // namespace

UniValue settxfee(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() != 1)
        throw std::runtime_error("settxfee amount\n"
                                 "\nSet the transaction fee per kB.\n"
                                 "\nArguments:\n"
                                 "1. amount         (numeric, required) The transaction fee in ZELQ/kB rounded to the "
                                 "nearest 0.00000001\n"
                                 "\nResult\n"
                                 "true|false        (boolean) Returns true if successful\n"
                                 "\nExamples:\n" +
                                 HelpExampleCli("settxfee", "0.00001") + HelpExampleRpc("settxfee", "0.00001"));
    CWallet& wallet = RPCWallet();
    LOCK2(cs_main, wallet.cs_wallet);
    CAmount nAmount = 0;
    // Zero is handled apart and never reaches AmountFromValue: it sets a rate of 0.
    if (params[0].get_real() != 0.0)
        nAmount = AmountFromValue(params[0]);
    // The amount is taken as the fee for 1000 bytes. 0.00001 is 1000 of the smallest units, so
    // that rate comes to one unit per byte. The rate is a global, not part of one send, and stays
    // until it is set again.
    payTxFee = CFeeRate(nAmount, 1000);
    return true;
}

UniValue sendtoaddress(const UniValue& params, bool fHelpOnly)
{
    return SendToAddress(params, fHelpOnly, "sendtoaddress", false);
}

UniValue sendtoaddresslq(const UniValue& params, bool fHelpOnly)
{
    return SendToAddress(params, fHelpOnly, "sendtoaddresslq", true);
}

// Sends like sendtoaddress but charges an account. The account limits how much may be sent, not
// which coins are spent: minconf enters the account's balance below and is not handed to
// SendMoney.
UniValue sendfrom(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() < 3 || params.size() > 6)
        throw std::runtime_error(
            "sendfrom \"fromaccount\" \"tozelquentaddress\" amount ( minconf \"comment\" \"comment-to\" )\n"
            "\nSent an amount from an account to a zelquent address.\n"
            "The amount is a real and is rounded to the nearest 0.00000001." +
            HelpRequiringPassphrase() +
            "\n"
            "\nArguments:\n"
            "1. \"fromaccount\"       (string, required) The name of the account to send funds from. May be the "
            "default account using \"\".\n"
            "2. \"tozelquentaddress\"  (string, required) The zelquent address to send funds to.\n"
            "3. amount                (numeric, required) The amount in ZELQ. (transaction fee is added on top).\n"
            "4. minconf               (numeric, optional, default=1) Only use funds with at least this many "
            "confirmations.\n"
            "5. \"comment\"           (string, optional) A comment used to store what the transaction is for. \n"
            "                                     This is not part of the transaction, just kept in your wallet.\n"
            "6. \"comment-to\"        (string, optional) An optional comment to store the name of the person or "
            "organization \n"
            "                                     to which you're sending the transaction. This is not part of the "
            "transaction, \n"
            "                                     it is just kept in your wallet.\n"
            "\nResult:\n"
            "\"transactionid\"        (string) The transaction id.\n"
            "\nExamples:\n"
            "\nSend 0.01 ZELQ from the default account to the address, must have at least 1 confirmation\n" +
            HelpExampleCli("sendfrom", "\"\" \"DMJRSsuU9zfyrvxVaAEFQqK4MxZg6vgeS6\" 0.01") +
            "\nSend 0.01 from the tabby account to the given address, funds must have at least 6 confirmations\n" +
            HelpExampleCli("sendfrom", "\"tabby\" \"DMJRSsuU9zfyrvxVaAEFQqK4MxZg6vgeS6\" 0.01 6 \"donation\" \"seans "
                                       "outpost\"") +
            "\nAs a json rpc call\n" +
            HelpExampleRpc("sendfrom", "\"tabby\", \"DMJRSsuU9zfyrvxVaAEFQqK4MxZg6vgeS6\", 0.01, 6, \"donation\", "
                                       "\"seans outpost\""));
    CWallet& wallet = RPCWallet();
    LOCK2(cs_main, wallet.cs_wallet);
    const std::string strAccount = AccountFromValue(params[0]);
    const CBase58Address address = SendAddressParam(params[1]);
    const CAmount nAmount = AmountFromValue(params[2]);
    const int nMinDepth = MinConfParam(params, 3);
    CWalletTx wtx;
    // Set before the commit, so that the transaction is recorded under this account.
    wtx.strFromAccount = strAccount;
    SetComments(params, 4, wtx);
    EnsureWalletIsUnlocked(false);
    // The fee is not part of this comparison: an account holding exactly 1 ZELQ may send 1, with
    // the fee on top.
    if (nAmount > GetAccountBalance(strAccount, nMinDepth, ISMINE_SPENDABLE))
        throw JSONRPCError(RPC_WALLET_INSUFFICIENT_FUNDS, "Account has insufficient funds");
    SendMoney(wallet, address.Get(), nAmount, wtx, false);
    return wtx.GetHash().GetHex();
}

// Pays all recipients in a single transaction. One bad address, duplicate or amount throws while
// the list is still being read, so nothing is sent to the others either.
UniValue sendmany(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() < 2 || params.size() > 4)
        throw std::runtime_error(
            "sendmany \"fromaccount\" {\"address\":amount,...} ( minconf \"comment\" )\n"
            "\nSend multiple times. Amounts are double-precision floating point numbers." +
            HelpRequiringPassphrase() +
            "\n"
            "\nArguments:\n"
            "1. \"fromaccount\"         (string, required) The account to send the funds from, can be \"\" for the "
            "default account\n"
            "2. \"amounts\"             (string, required) A json object with addresses and amounts\n"
            "    {\n"
            "      \"address\":amount   (numeric) The zelquent address is the key, the numeric amount in ZELQ is "
            "the value\n"
            "      ,...\n"
            "    }\n"
            "3. minconf                 (numeric, optional, default=1) Only use the balance confirmed at least this "
            "many times.\n"
            "4. \"comment\"             (string, optional) A comment\n"
            "\nResult:\n"
            "\"transactionid\"          (string) The transaction id for the send. Only 1 transaction is created "
            "regardless of \n"
            "                                    the number of addresses.\n"
            "\nExamples:\n"
            "\nSend two amounts to two different addresses:\n" +
            HelpExampleCli("sendmany", "\"tabby\" \"{\\\"DMJRSsuU9zfyrvxVaAEFQqK4MxZg6vgeS6\\\":0.01,"
                                       "\\\"DAD3Y6ivr8nPQLT1NEPX84DxGCw9jz9Jvg\\\":0.02}\"") +
            "\nAs a json rpc call\n" +
            HelpExampleRpc("sendmany", "\"tabby\", \"{\\\"DMJRSsuU9zfyrvxVaAEFQqK4MxZg6vgeS6\\\":0.01,"
                                       "\\\"DAD3Y6ivr8nPQLT1NEPX84DxGCw9jz9Jvg\\\":0.02}\", 6, \"testing\""));
    CWallet& wallet = RPCWallet();
    LOCK2(cs_main, wallet.cs_wallet);
    const std::string strAccount = AccountFromValue(params[0]);
    const UniValue& sendTo = params[1].get_obj();
    const int nMinDepth = MinConfParam(params, 2);
    CWalletTx wtx;
    wtx.strFromAccount = strAccount;
    if (HasText(params, 3))
        wtx.mapValue["comment"] = params[3].get_str();

    std::set<CBase58Address> setAddress;
    std::vector<std::pair<CScript, CAmount>> vecSend;
    CAmount nTotalAmount = 0;
    for (const std::string& strKey : sendTo.getKeys()) {
        const CBase58Address address(strKey);
        if (!address.IsValid())
            throw JSONRPCError(RPC_INVALID_ADDRESS_OR_KEY, "Invalid ZELQuent address: " + strKey);
        // JSON text can repeat a key, and the lookup by name below would then find the first
        // amount both times. Comparing decoded addresses refuses such input.
        if (!setAddress.insert(address).second)
            throw JSONRPCError(RPC_INVALID_PARAMETER, "Invalid parameter, duplicated address: " + strKey);
        const CAmount nAmount = AmountFromValue(sendTo[strKey]);
        // Checked after each addition instead of once at the end: the total before the step and
        // the new amount are then both within the money range, and their sum cannot overflow the
        // 64-bit integer.
        nTotalAmount += nAmount;
        // Each amount is in range; their sum need not be.
        if (!MoneyRange(nTotalAmount))
            throw JSONRPCError(RPC_TYPE_ERROR, "Invalid amount");
        vecSend.emplace_back(GetScriptForDestination(address.Get()), nAmount);
    }

    EnsureWalletIsUnlocked(false);
    // Compared with the whole total, again without the fee. Two payments of 0.01 and 0.02 need
    // 0.03 in the account.
    if (GetAccountBalance(strAccount, nMinDepth, ISMINE_SPENDABLE) < nTotalAmount)
        throw JSONRPCError(RPC_WALLET_INSUFFICIENT_FUNDS, "Account has insufficient funds");
    // As in SendMoney: the refill and the commit synced once.
    CDBSyncScope syncScope;
    CReserveKey keyChange(&wallet);
    CAmount nFeeRequired = 0;
    std::string strFailReason;
    // Creation may fail for reasons other than a low balance; apart from the key pool case they
    // share this code, and strFailReason tells them apart.
    if (!wallet.CreateTransaction(vecSend, wtx, keyChange, nFeeRequired, strFailReason, nullptr, COINS_ALL, false, 0))
        ThrowCreationFailure(RPC_WALLET_INSUFFICIENT_FUNDS, strFailReason);
    if (!wallet.CommitTransaction(wtx, keyChange, "tx"))
        throw JSONRPCError(RPC_WALLET_ERROR, "Transaction commit failed");
    return wtx.GetHash().GetHex();
}

// Pure bookkeeping: no transaction is made and no coin changes hands. Two entries of opposite sign
// are written in one database transaction, so that either both exist or neither does, on disk and
// in memory. The source account's balance is not consulted.
UniValue move(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() < 3 || params.size() > 5)
        throw std::runtime_error(
            "move \"fromaccount\" \"toaccount\" amount ( minconf \"comment\" )\n"
            "\nMove a specified amount from one account in your wallet to another.\n"
            "\nArguments:\n"
            "1. \"fromaccount\"   (string, required) The name of the account to move funds from. May be the "
            "default account using \"\".\n"
            "2. \"toaccount\"     (string, required) The name of the account to move funds to. May be the default "
            "account using \"\".\n"
            "3. amount            (numeric, required) Quantity of ZELQ to move between accounts.\n"
            "4. minconf           (numeric, optional, default=1) Only use funds with at least this many "
            "confirmations.\n"
            "5. \"comment\"       (string, optional) An optional comment, stored in the wallet only.\n"
            "\nResult:\n"
            "true|false           (boolean) true if successful.\n"
            "\nExamples:\n"
            "\nMove 0.01 ZELQ from the default account to the account named tabby\n" +
            HelpExampleCli("move", "\"\" \"tabby\" 0.01") +
            "\nMove 0.01 ZELQ timotei to akiko with a comment and funds have 6 confirmations\n" +
            HelpExampleCli("move", "\"timotei\" \"akiko\" 0.01 6 \"happy birthday!\"") + "\nAs a json rpc call\n" +
            HelpExampleRpc("move", "\"timotei\", \"akiko\", 0.01, 6, \"happy birthday!\""));
    CWallet& wallet = RPCWallet();
    LOCK2(cs_main, wallet.cs_wallet);
    const std::string strFrom = AccountFromValue(params[0]);
    const std::string strTo = AccountFromValue(params[1]);
    const CAmount nAmount = AmountFromValue(params[2]);
    // Read only for its type: get_int throws if it is not a number, and the value has no further
    // effect.
    if (params.size() > 3)
        (void)params[3].get_int();
    std::string strComment;
    if (params.size() > 4)
        strComment = params[4].get_str();
    // The stored comment carries the entry's value map after a 0 byte: a comment of
    // its own with one would be split there on loading.
    const size_t nZero = strComment.find('\0');
    // A comment of "abc", a 0 byte and "def" is kept as "abc".
    if (nZero != std::string::npos)
        strComment.erase(nZero);

    CWalletDB walletdb(wallet.strWalletFile, "r+");
    // Opened before either entry is written, as both writes must go through this handle to be
    // undone together.
    if (!walletdb.BeginTxn())
        throw JSONRPCError(RPC_DATABASE_ERROR, "database error");
    // The state RollBackEntries returns to. It has to be noted before the first IncOrderPosNext,
    // or a failed move would leave a gap in the order positions.
    const size_t nEntriesBefore = wallet.laccentries.size();
    const int64_t nOrderPosNextBefore = wallet.nOrderPosNext;
    const int64_t nNow = GetAdjustedTime();

    CAccountingEntry debit;
    debit.nOrderPos = wallet.IncOrderPosNext();
    debit.strAccount = strFrom;
    // Moving 5 books -5 here and +5 in the credit below. They sum to 0, so the accounts' total
    // stays the same.
    debit.nCreditDebit = -nAmount;
    debit.nTime = nNow;
    debit.strOtherAccount = strTo;
    debit.strComment = strComment;
    bool fWritten = wallet.AddAccountingEntry(debit, walletdb);

    CAccountingEntry credit;
    // Takes its position after the debit's, so the pair keeps a fixed order although both carry
    // the same time.
    credit.nOrderPos = wallet.IncOrderPosNext();
    credit.strAccount = strTo;
    credit.nCreditDebit = nAmount;
    credit.nTime = nNow;
    credit.strOtherAccount = strFrom;
    credit.strComment = strComment;
    // The call stands left of the && on purpose: with fWritten first, a failed debit would skip it
    // by short-circuit. As written, the credit is always attempted and one test covers both
    // results.
    fWritten = wallet.AddAccountingEntry(credit, walletdb) && fWritten;

    // A move that wrote only one entry, or none, is no success: the file keeps neither
    // entry then, and neither may memory.
    if (!fWritten) {
        walletdb.AbortTxn();
        RollBackEntries(wallet, nEntriesBefore, nOrderPosNextBefore);
        throw JSONRPCError(RPC_DATABASE_ERROR, "database error");
    }
    // By now both entries are in memory. If the commit fails the file lacks them, so they are
    // taken out here as well.
    if (!walletdb.CommitTxn()) {
        RollBackEntries(wallet, nEntriesBefore, nOrderPosNextBefore);
        throw JSONRPCError(RPC_DATABASE_ERROR, "database error");
    }
    return true;
}
