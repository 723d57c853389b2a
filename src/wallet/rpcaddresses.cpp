/*
 * Implements the wallet's RPC commands for addresses, accounts and the key pool. A command throws
 * its help text when help is asked for, and all but listaddressgroupings also do so on a wrong
 * number of parameters. After that it locks cs_main and then the wallet's cs_wallet, in this one
 * order throughout, and holds both until it returns. The address book maps a destination to its
 * account name, while a separate account record in the wallet database holds the account's current
 * key. GetAccountAddress ties the two together and serves both getaccountaddress and setaccount.
 */
#include "wallet/rpcaddresses.h"

#include "chainlocks.h"
#include "rpc/addresscommands.h"
#include "rpc/protocol.h"
#include "rpc/valuehelpers.h"
#include "script/standard.h"
#include "sync.h"
#include "wallet/ismine.h"
#include "wallet/wallet.h"
#include "wallet/walletdb.h"
#include "wallet/walletload.h"
#include "wallet/walletrpcguards.h"

#include <list>
#include <map>
#include <stdexcept>

namespace {

// Shared by the three places that ask the pool for a key and may get none.
[[noreturn]] void ThrowKeypoolRanOut()
{
    throw JSONRPCError(RPC_WALLET_KEYPOOL_RAN_OUT, "Error: Keypool ran out, please call keypoolrefill first");
}

// Turns a parameter into an address or throws, so callers can go on to use the result without a
// check of their own.
CBase58Address AddressParam(const UniValue& value)
{
    CBase58Address address(value.get_str());
    if (!address.IsValid())
        throw JSONRPCError(RPC_INVALID_ADDRESS_OR_KEY, "Invalid ZELQuent address");
    return address;
}

} // namespace

// Gives the account's current address, and replaces it with a key from the pool when there is none
// yet, when the current one has already been paid, or when fForceNew asks for it. It takes no lock
// itself: both callers hold cs_main and cs_wallet, which the walk over mapWallet and the address
// book change depend on.
CBase58Address GetAccountAddress(CWallet& wallet, const std::string& strAccount, bool fForceNew)
{
    CWalletDB walletdb(wallet.strWalletFile);
    CAccount account;
    // The result of the read is not looked at; whether the account has a current key is decided by
    // IsValid below.
    walletdb.ReadAccount(strAccount, account);

    bool fKeyUsed = false;
    if (account.vchPubKey.IsValid()) {
        // The key counts as used once an output of a wallet transaction carries exactly this
        // script. The search runs over the stored transactions, so its cost grows with the
        // wallet's history.
        const CScript scriptPubKey = GetScriptForDestination(account.vchPubKey.GetID());
        for (const auto& entry : wallet.mapWallet) {
            for (const CTxOut& txout : entry.second.vout) {
                if (txout.scriptPubKey == scriptPubKey)
                    fKeyUsed = true;
            }
            if (fKeyUsed)
                break;
        }
    }

    if (!account.vchPubKey.IsValid() || fForceNew || fKeyUsed) {
        // The new key overwrites the old one in the account object only. If the pool is empty the
        // throw comes before the address book and the account record are written, so both keep
        // their old state.
        if (!wallet.GetKeyFromPool(account.vchPubKey))
            ThrowKeypoolRanOut();
        wallet.SetAddressBook(account.vchPubKey.GetID(), strAccount, "receive");
        // Saving the record makes this key the current one, so the next call returns the same
        // address until it is paid or replaced.
        walletdb.WriteAccount(strAccount, account);
    }
    return CBase58Address(account.vchPubKey.GetID());
}

// Hands out a pool key under the given account name, or under the empty name if none is given.
// Unlike getaccountaddress it takes a new key on each call and does not touch the account record,
// so the account's current address stays as it was.
UniValue getnewaddress(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() > 1)
        throw std::runtime_error(
            "getnewaddress ( \"account\" )\n"
            "\nReturns a new ZELQuent address for receiving payments.\n"
            "If 'account' is specified (recommended), it is added to the address book \n"
            "so payments received with the address will be credited to 'account'.\n"
            "\nArguments:\n"
            "1. \"account\"        (string, optional) The account name for the address to be linked to. if not "
            "provided, the default account \"\" is used. It can also be set to the empty string \"\" to represent "
            "the default account. The account does not need to exist, it will be created if there is no account "
            "by the given name.\n"
            "\nResult:\n"
            "\"zelquentaddress\"    (string) The new zelquent address\n"
            "\nExamples:\n" +
            HelpExampleCli("getnewaddress", "") + HelpExampleCli("getnewaddress", "\"\"") +
            HelpExampleCli("getnewaddress", "\"myaccount\"") + HelpExampleRpc("getnewaddress", "\"myaccount\""));

    CWallet& wallet = RPCWallet();
    LOCK2(cs_main, wallet.cs_wallet);
    const std::string strAccount = params.size() > 0 ? AccountFromValue(params[0]) : std::string();
    // The refill, the key and its name reach the disk with one sync, before the answer.
    CDBSyncScope syncScope;
    // A locked wallet cannot add keys to its pool, so it skips the refill and lives on the keys
    // already there; the call fails only when no key can be had.
    if (!wallet.IsLocked())
        wallet.TopUpKeyPool();
    CPubKey newKey;
    if (!wallet.GetKeyFromPool(newKey))
        ThrowKeypoolRanOut();
    const CKeyID keyID = newKey.GetID();
    wallet.SetAddressBook(keyID, strAccount, "receive");
    return CBase58Address(keyID).ToString();
}

// Not a pure read: the first call for an account, or one made after its address was paid, takes a
// key from the pool and stores it. Calls in between return the same address.
UniValue getaccountaddress(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() != 1)
        throw std::runtime_error(
            "getaccountaddress \"account\"\n"
            "\nReturns the current ZELQuent address for receiving payments to this account.\n"
            "\nArguments:\n"
            "1. \"account\"       (string, required) The account name for the address. It can also be set to the "
            "empty string \"\" to represent the default account. The account does not need to exist, it will be "
            "created and a new address created  if there is no account by the given name.\n"
            "\nResult:\n"
            "\"zelquentaddress\"   (string) The account zelquent address\n"
            "\nExamples:\n" +
            HelpExampleCli("getaccountaddress", "") + HelpExampleCli("getaccountaddress", "\"\"") +
            HelpExampleCli("getaccountaddress", "\"myaccount\"") +
            HelpExampleRpc("getaccountaddress", "\"myaccount\""));

    CWallet& wallet = RPCWallet();
    LOCK2(cs_main, wallet.cs_wallet);
    const std::string strAccount = AccountFromValue(params[0]);
    return GetAccountAddress(wallet, strAccount, false).ToString();
}

// Gives a pool key without writing an address book entry, so the address belongs to no account. In
// listaccounts, coins received on it are therefore counted under the empty name.
UniValue getrawchangeaddress(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() > 1)
        throw std::runtime_error(
            "getrawchangeaddress\n"
            "\nReturns a new ZELQuent address, for receiving change.\n"
            "This is for use with raw transactions, NOT normal use.\n"
            "\nResult:\n"
            "\"address\"    (string) The address\n"
            "\nExamples:\n" +
            HelpExampleCli("getrawchangeaddress", "") + HelpExampleRpc("getrawchangeaddress", ""));

    CWallet& wallet = RPCWallet();
    LOCK2(cs_main, wallet.cs_wallet);
    if (!wallet.IsLocked())
        wallet.TopUpKeyPool();
    CReserveKey reservekey(&wallet);
    CPubKey vchPubKey;
    if (!reservekey.GetReservedKey(vchPubKey))
        ThrowKeypoolRanOut();
    // Makes the reservation final. A reserved key that is not kept goes back to the pool, and the
    // same address could then be handed out again.
    reservekey.KeepKey();
    return CBase58Address(vchPubKey.GetID()).ToString();
}

// Moves one of the wallet's addresses to another account, first giving the old account a new
// current address if it would lose the one it has.
UniValue setaccount(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() < 1 || params.size() > 2)
        throw std::runtime_error(
            "setaccount \"zelquentaddress\" \"account\"\n"
            "\nSets the account associated with the given address.\n"
            "\nArguments:\n"
            "1. \"zelquentaddress\"  (string, required) The zelquent address to be associated with an account.\n"
            "2. \"account\"         (string, required) The account to assign the address to.\n"
            "\nExamples:\n" +
            HelpExampleCli("setaccount", "\"DMJRSsuU9zfyrvxVaAEFQqK4MxZg6vgeS6\" \"tabby\"") +
            HelpExampleRpc("setaccount", "\"DMJRSsuU9zfyrvxVaAEFQqK4MxZg6vgeS6\", \"tabby\""));

    CWallet& wallet = RPCWallet();
    LOCK2(cs_main, wallet.cs_wallet);
    const CBase58Address address = AddressParam(params[0]);
    // The help calls the account required, but leaving it out is accepted and assigns the address
    // to the empty name.
    const std::string strAccount = params.size() > 1 ? AccountFromValue(params[1]) : std::string();
    const CDestination dest = address.Get();
    // Only addresses unknown to the wallet are refused; a watch-only address passes, since its
    // result is not ISMINE_NO.
    if (IsMine(wallet, dest) == ISMINE_NO)
        throw JSONRPCError(RPC_MISC_ERROR, "setaccount can only be used with own address");

    const auto it = wallet.mapAddressBook.find(dest);
    if (it != wallet.mapAddressBook.end()) {
        // The old account must not keep this address as its current one.
        const std::string strOldAccount = it->second.name;
        // The first call can itself change the account. If this address is the current one and
        // still unpaid, it comes back unchanged and the second call forces a replacement. If it
        // has been paid, the first call already returns a fresh address, the comparison fails and
        // no second key is spent. With an empty pool either call throws, and the address keeps its
        // old account.
        if (address == GetAccountAddress(wallet, strOldAccount, false))
            GetAccountAddress(wallet, strOldAccount, true);
    }
    // Comes after the replacement above, because the old account's name is read from the entry
    // that this overwrites.
    wallet.SetAddressBook(dest, strAccount, "receive");
    return NullUniValue;
}

// Looks the name up without asking whether the address is the wallet's own, so an address book
// entry for someone else's address is answered too.
UniValue getaccount(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() != 1)
        throw std::runtime_error(
            "getaccount \"zelquentaddress\"\n"
            "\nReturns the account associated with the given address.\n"
            "\nArguments:\n"
            "1. \"zelquentaddress\"  (string, required) The zelquent address for account lookup.\n"
            "\nResult:\n"
            "\"accountname\"        (string) the account address\n"
            "\nExamples:\n" +
            HelpExampleCli("getaccount", "\"DMJRSsuU9zfyrvxVaAEFQqK4MxZg6vgeS6\"") +
            HelpExampleRpc("getaccount", "\"DMJRSsuU9zfyrvxVaAEFQqK4MxZg6vgeS6\""));

    CWallet& wallet = RPCWallet();
    LOCK2(cs_main, wallet.cs_wallet);
    const CBase58Address address = AddressParam(params[0]);
    const auto it = wallet.mapAddressBook.find(address.Get());
    // An address that is not in the book and one filed under the empty name give the same answer.
    return it != wallet.mapAddressBook.end() ? it->second.name : std::string();
}

// Goes through the whole address book, which is keyed by destination and not by name. The match is
// exact, and entries count whatever their purpose, so multisignature addresses filed as "send" are
// listed too. An unknown account gives an empty array, not an error.
UniValue getaddressesbyaccount(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() != 1)
        throw std::runtime_error(
            "getaddressesbyaccount \"account\"\n"
            "\nReturns the list of addresses for the given account.\n"
            "\nArguments:\n"
            "1. \"account\"  (string, required) The account name.\n"
            "\nResult:\n"
            "[                     (json array of string)\n"
            "  \"zelquentaddress\"  (string) a zelquent address associated with the given account\n"
            "  ,...\n"
            "]\n"
            "\nExamples:\n" +
            HelpExampleCli("getaddressesbyaccount", "\"tabby\"") + HelpExampleRpc("getaddressesbyaccount", "\"tabby\""));

    CWallet& wallet = RPCWallet();
    LOCK2(cs_main, wallet.cs_wallet);
    const std::string strAccount = AccountFromValue(params[0]);
    UniValue ret(UniValue::VARR);
    for (const auto& item : wallet.mapAddressBook) {
        if (item.second.name == strAccount)
            ret.push_back(CBase58Address(item.first).ToString());
    }
    return ret;
}

// Builds the multisignature script, stores it in the wallet and then names its address. The
// account is read first, so a bad account parameter throws before anything is stored.
UniValue addmultisigaddress(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() < 2 || params.size() > 3)
        throw std::runtime_error(
            "addmultisigaddress nrequired [\"key\",...] ( \"account\" )\n"
            "\nAdd a nrequired-to-sign multisignature address to the wallet.\n"
            "Each key is a ZELQuent address or hex-encoded public key.\n"
            "If 'account' is specified, assign address to that account.\n"
            "\nArguments:\n"
            "1. nrequired        (numeric, required) The number of required signatures out of the n keys or "
            "addresses.\n"
            "2. \"keysobject\"   (string, required) A json array of zelquent addresses or hex-encoded public keys\n"
            "     [\n"
            "       \"address\"  (string) zelquent address or hex-encoded public key\n"
            "       ...,\n"
            "     ]\n"
            "3. \"account\"      (string, optional) An account to assign the addresses to.\n"
            "\nResult:\n"
            "\"zelquentaddress\"  (string) A zelquent address associated with the keys.\n"
            "\nExamples:\n"
            "\nAdd a multisig address from 2 addresses\n" +
            HelpExampleCli("addmultisigaddress",
                           "2 \"[\\\"DMJRSsuU9zfyrvxVaAEFQqK4MxZg6vgeS6\\\",\\\"DAVEYsuU9zfyrvxVaAEFQqK4MxZg6vgeS6\\\"]\"") +
            "\nAs json rpc call\n" +
            HelpExampleRpc("addmultisigaddress",
                           "2, \"[\\\"DMJRSsuU9zfyrvxVaAEFQqK4MxZg6vgeS6\\\",\\\"DAVEYsuU9zfyrvxVaAEFQqK4MxZg6vgeS6\\\"]\""));

    CWallet& wallet = RPCWallet();
    LOCK2(cs_main, wallet.cs_wallet);
    const std::string strAccount = params.size() > 2 ? AccountFromValue(params[2]) : std::string();
    const CScript inner = CreateMultisigRedeemScript(params);
    // The address is made from the script's hash, from which the script cannot be recovered;
    // spending needs the full script.
    const CScriptID innerID(inner);
    // An address whose script is not stored could be paid but never spent.
    if (!wallet.AddCScript(inner))
        throw JSONRPCError(RPC_WALLET_ERROR, "Error: the multisignature script could not be stored in the wallet");
    wallet.SetAddressBook(innerID, strAccount, "send");
    return CBase58Address(innerID).ToString();
}

// Any parameters are accepted and ignored.
UniValue listaddressgroupings(const UniValue& /*params*/, bool fHelpOnly)
{
    if (fHelpOnly)
        throw std::runtime_error(
            "listaddressgroupings\n"
            "\nLists groups of addresses which have had their common ownership\n"
            "made public by common use as inputs or as the resulting change\n"
            "in past transactions\n"
            "\nResult:\n"
            "[\n"
            "  [\n"
            "    [\n"
            "      \"zelquentaddress\",     (string) The zelquent address\n"
            "      amount,                 (numeric) The amount in ZELQ\n"
            "      \"account\"             (string, optional) The account\n"
            "    ]\n"
            "    ,...\n"
            "  ]\n"
            "  ,...\n"
            "]\n"
            "\nExamples:\n" +
            HelpExampleCli("listaddressgroupings", "") + HelpExampleRpc("listaddressgroupings", ""));

    CWallet& wallet = RPCWallet();
    LOCK2(cs_main, wallet.cs_wallet);
    UniValue jsonGroupings(UniValue::VARR);
    // Balances are collected once for the whole wallet, so the loops below need only a map lookup
    // for each address.
    const std::map<CDestination, CAmount> balances = wallet.GetAddressBalances();
    for (const std::set<CDestination>& grouping : wallet.GetAddressGroupings()) {
        UniValue jsonGrouping(UniValue::VARR);
        for (const CDestination& address : grouping) {
            UniValue addressInfo(UniValue::VARR);
            addressInfo.push_back(CBase58Address(address).ToString());
            const auto itBalance = balances.find(address);
            // An address without an entry in the balances is still listed, with an amount of 0.
            addressInfo.push_back(ValueFromAmount(itBalance != balances.end() ? itBalance->second : 0));
            const auto itBook = wallet.mapAddressBook.find(address);
            // The third element is left out for an address that is not in the book, so a reader
            // must expect arrays of two or three elements. An entry with an empty name still adds
            // its empty string.
            if (itBook != wallet.mapAddressBook.end())
                addressInfo.push_back(itBook->second.name);
            jsonGrouping.push_back(addressInfo);
        }
        jsonGroupings.push_back(jsonGrouping);
    }
    return jsonGroupings;
}

// Checks the size before the lock state, so a bad size is reported as such even while the wallet
// is locked.
UniValue keypoolrefill(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() > 1)
        throw std::runtime_error(
            "keypoolrefill ( newsize )\n"
            "\nFills the keypool.\n" +
            HelpRequiringPassphrase() +
            "\n\nArguments\n"
            "1. newsize     (numeric, optional, default=1000) The new keypool size, at most 100000\n"
            "\nExamples:\n" +
            HelpExampleCli("keypoolrefill", "") + HelpExampleRpc("keypoolrefill", ""));

    CWallet& wallet = RPCWallet();
    LOCK2(cs_main, wallet.cs_wallet);
    // Without a parameter 0 is passed on, and the check after the refill cannot fail, as no pool
    // size is below 0.
    int64_t nSize = 0;
    if (params.size() > 0) {
        nSize = params[0].get_int64();
        // Has to come before the casts to unsigned int below, where -1 would turn into 4294967295.
        if (nSize < 0)
            throw JSONRPCError(RPC_INVALID_PARAMETER, "Invalid parameter, expected valid size.");
        // Each key costs a derivation and a synchronous write, all under the wallet lock.
        if (nSize > MAX_KEYPOOL_REFILL)
            throw JSONRPCError(RPC_INVALID_PARAMETER, "Invalid parameter, size above 100000.");
    }
    EnsureWalletIsUnlocked();
    wallet.TopUpKeyPool(static_cast<unsigned int>(nSize));
    // Detects a refill that stopped short by comparing the pool with the requested size. A pool
    // that is larger than asked for is fine.
    if (wallet.GetKeyPoolSize() < static_cast<unsigned int>(nSize))
        throw JSONRPCError(RPC_WALLET_ERROR, "Error refreshing keypool.");
    return NullUniValue;
}

// Builds balances per account in three steps: a zero for each of the wallet's own named addresses,
// then the amounts of the wallet's transactions, then the accounting entries. Since the map
// creates missing names at zero, an account that occurs only in a transaction or an entry appears
// as well.
UniValue listaccounts(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() > 2)
        throw std::runtime_error(
            "listaccounts ( minconf includeWatchonly)\n"
            "\nReturns Object that has account names as keys, account balances as values.\n"
            "\nArguments:\n"
            "1. minconf          (numeric, optional, default=1) Only include transactions with at least this many "
            "confirmations\n"
            "2. includeWatchonly (bool, optional, default=false) Include balances in watchonly addresses (see "
            "'importaddress')\n"
            "\nResult:\n"
            "{                      (json object where keys are account names, and values are numeric balances\n"
            "  \"account\": x.xxx,  (numeric) The property name is the account name, and the value is the total "
            "balance for the account.\n"
            "  ...\n"
            "}\n"
            "\nExamples:\n"
            "\nList account balances where there at least 1 confirmation\n" +
            HelpExampleCli("listaccounts", "") +
            "\nList account balances including zero confirmation transactions\n" +
            HelpExampleCli("listaccounts", "0") + "\nList account balances for 6 or more confirmations\n" +
            HelpExampleCli("listaccounts", "6") + "\nAs json rpc call\n" + HelpExampleRpc("listaccounts", "6"));

    CWallet& wallet = RPCWallet();
    LOCK2(cs_main, wallet.cs_wallet);
    const int nMinDepth = params.size() > 0 ? params[0].get_int() : 1;
    // The filter is a set of bits, so adding watch-only widens it and keeps the spendable outputs.
    IsMineFilter includeWatchonly = ISMINE_SPENDABLE;
    if (params.size() > 1 && params[1].get_bool())
        includeWatchonly = includeWatchonly | ISMINE_WATCH_ONLY;

    std::map<std::string, CAmount> mapAccountBalances;
    // Lists accounts that have had no transactions. It must run before the sums, because it
    // assigns 0 and would wipe out amounts already added.
    for (const auto& entry : wallet.mapAddressBook) {
        if (IsMine(wallet, entry.first) & includeWatchonly)
            mapAccountBalances[entry.second.name] = 0;
    }

    for (const auto& item : wallet.mapWallet) {
        const CWalletTx& wtx = item.second;
        const int nDepth = wtx.GetDepthInMainChain();
        // Leaves out rewards that have not matured and transactions with a negative depth, which
        // conflict with the chain. An unconfirmed transaction has depth 0 and goes on.
        if (wtx.GetBlocksToMaturity() > 0 || nDepth < 0)
            continue;
        std::list<COutputEntry> listReceived;
        std::list<COutputEntry> listSent;
        CAmount nFee;
        std::string strSentAccount;
        wtx.GetAmounts(listReceived, listSent, nFee, strSentAccount, includeWatchonly);
        // Spending is charged whatever nMinDepth says, while receipts have to reach it. With
        // nMinDepth 6 and a transaction 2 blocks deep, sending 3 with a fee of 0.01 takes 3.01 off
        // the account, but 5 received at that depth is not yet added. A balance can therefore be
        // negative for a while.
        mapAccountBalances[strSentAccount] -= nFee;
        for (const COutputEntry& sent : listSent)
            mapAccountBalances[strSentAccount] -= sent.amount;
        if (nDepth >= nMinDepth) {
            for (const COutputEntry& received : listReceived) {
                // Receipts are credited by the address's present name, so renaming an address with
                // setaccount also moves its past receipts to the new account. An address outside
                // the book counts toward the empty name.
                const auto itBook = wallet.mapAddressBook.find(received.destination);
                mapAccountBalances[itBook != wallet.mapAddressBook.end() ? itBook->second.name : std::string()] +=
                    received.amount;
            }
        }
    }

    std::list<CAccountingEntry> acentries;
    CWalletDB walletdb(wallet.strWalletFile);
    // The "*" asks for the entries of all accounts. Their amounts are signed and are added
    // whatever nMinDepth is.
    ListAccountCreditDebit(walletdb, "*", acentries);
    for (const CAccountingEntry& entry : acentries)
        mapAccountBalances[entry.strAccount] += entry.nCreditDebit;

    UniValue ret(UniValue::VOBJ);
    // The map is ordered by name, so the accounts come out sorted, with the empty name first if it
    // is present.
    for (const auto& accountBalance : mapAccountBalances)
        ret.pushKV(accountBalance.first, ValueFromAmount(accountBalance.second));
    return ret;
}
