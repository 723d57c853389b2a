/*
 * Turns the wallet's transactions into JSON entries, for lists and for the details of a single
 * transaction. AppendTxEntries does the central work: it splits a transaction into entries for its
 * sent and received outputs and appends them to an array the caller owns. An EntryWindow passed by
 * reference numbers the entries and decides which are built, so one window has to serve a whole
 * listing. listtransactions walks the wallet newest first with a bounded window, while
 * listsinceblock and gettransaction use the default window, which builds everything. The commands
 * hold cs_main and the wallet's lock while they work.
 */
#include "wallet/rpclisting.h"

#include "base58.h"
#include "chain.h"
#include "chainlocks.h"
#include "chainstate.h"
#include "core_io.h"
#include "getdata.h"
#include "rpc/protocol.h"
#include "rpc/valuehelpers.h"
#include "sync.h"
#include "wallet/wallet.h"
#include "wallet/walletrpcguards.h"

#include <limits>
#include <list>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

/**
 * The positions of a listing that are built: the entries before nFirst are only counted
 * and none is made from nEnd on, so a page of a long listing costs what it returns.
 */
struct EntryWindow {
    // With these defaults every entry is built. A page sets both bounds: nFirst 100 and nEnd 120
    // build positions 100 to 119, twenty entries.
    size_t nFirst = 0;
    size_t nEnd = std::numeric_limits<size_t>::max();
    // The position of the next entry, counted from 0; only Take moves it on.
    size_t nSeen = 0;

    // True once no later entry can be built, which lets callers stop before costly work. With a
    // count of 0, nEnd equals nFirst and this becomes true without an entry having been built.
    bool Full() const { return nSeen >= nEnd; }
    /** Counts the next entry; true when it is one to build. */
    bool Take()
    {
        // Counts first and decides afterwards, so skipped entries use up positions too. A caller
        // must apply its account filter before this call and call it once per entry, or pages
        // would overlap or leave gaps.
        const size_t nPosition = nSeen++;
        return nPosition >= nFirst && nPosition < nEnd;
    }
};

// A destination that has no address form leaves the entry without an address field instead of
// failing the whole listing.
void PushAddressField(UniValue& entry, const CDestination& dest)
{
    CBase58Address address;
    if (address.Set(dest))
        entry.pushKV("address", address.ToString());
}

// A move belongs to the wallet's accounting and not to a transaction, so its entry has no txid,
// vout or confirmations.
void AppendMoveEntry(const CAccountingEntry& acentry, const std::string& strAccount, UniValue& ret,
                     EntryWindow& window)
{
    // Filtered before Take, so that moves of other accounts use up no position.
    if (strAccount != "*" && strAccount != acentry.strAccount)
        return;
    if (!window.Take())
        return;
    UniValue entry(UniValue::VOBJ);
    entry.pushKV("account", acentry.strAccount);
    entry.pushKV("category", "move");
    entry.pushKV("time", acentry.nTime);
    entry.pushKV("amount", ValueFromAmount(acentry.nCreditDebit));
    entry.pushKV("otheraccount", acentry.strOtherAccount);
    entry.pushKV("comment", acentry.strComment);
    ret.push_back(entry);
}

// Adds the fields that describe the transaction as a whole and not one of its outputs.
// AppendTxEntries copies them into long entries, while gettransaction puts them into its outer
// object.
void AppendWalletTxFields(const CWalletTx& wtx, UniValue& entry) EXCLUSIVE_LOCKS_REQUIRED(cs_main)
{
    const int nDepth = wtx.GetDepthInMainChain(false);
    // The first count adds the lock depth to the number of blocks, the second is the blocks alone:
    // a depth of 2 and a lock depth of 5 give 7 and 2.
    entry.pushKV("confirmations", nDepth + GetTransactionLockDepth(wtx.GetHash()));
    entry.pushKV("bcconfirmations", nDepth);
    if (wtx.IsCoinBase() || wtx.IsCoinStake())
        entry.pushKV("generated", true);
    // At depth 0 or below there is no block of the active chain to name, so the block fields are
    // left out.
    if (nDepth > 0) {
        entry.pushKV("blockhash", wtx.hashBlock.GetHex());
        entry.pushKV("blockindex", wtx.nIndex);
        const auto it = mapBlockIndex.find(wtx.hashBlock);
        // A block that is missing from the index gives a time of 0 and not an error.
        entry.pushKV("blocktime", it != mapBlockIndex.end() ? static_cast<int64_t>(it->second->GetBlockTime()) : 0);
    }
    entry.pushKV("txid", wtx.GetHash().GetHex());
    UniValue conflicts(UniValue::VARR);
    for (const uint256& conflict : wtx.GetConflicts())
        conflicts.push_back(conflict.GetHex());
    entry.pushKV("walletconflicts", conflicts);
    entry.pushKV("time", wtx.GetTxTime());
    entry.pushKV("timereceived", static_cast<int64_t>(wtx.nTimeReceived));
    for (const auto& item : wtx.mapValue)
        entry.pushKV(item.first, item.second);
}

// Adds the sent entries first and the received ones after them; a payment from the wallet to
// itself can give both. An entry must match the account, then gets its position from the window,
// and is built only if that position is wanted. The account "*" matches all accounts, an empty
// string just the default one. ret is only appended to, so calls for several transactions can
// share it.
void AppendTxEntries(const CWallet& wallet, const CWalletTx& wtx, const std::string& strAccount, int nMinDepth,
                     bool fLong, UniValue& ret, const IsMineFilter& filter, EntryWindow& window)
    EXCLUSIVE_LOCKS_REQUIRED(cs_main, wallet.cs_wallet)
{
    if (window.Full())
        return;
    std::list<COutputEntry> listReceived;
    std::list<COutputEntry> listSent;
    CAmount nFee = 0;
    std::string strSentAccount;
    wtx.GetAmounts(listReceived, listSent, nFee, strSentAccount, filter);
    const bool fAllAccounts = strAccount == "*";
    // When the transaction spends watch-only coins, all its entries are flagged; otherwise each
    // one is judged by its own destination.
    const bool fWatchDebit = wtx.GetDebit(ISMINE_WATCH_ONLY) > 0;
    const auto InvolvesWatchonly = [&](const CDestination& dest) {
        return fWatchDebit || (IsMine(wallet, dest) & ISMINE_WATCH_ONLY) != 0;
    };
    // The transaction's own fields, made once for all its entries: the conflicts alone
    // look at every input.
    UniValue txFields(UniValue::VOBJ);
    const auto PushTxFields = [&](UniValue& entry) EXCLUSIVE_LOCKS_REQUIRED(cs_main) {
        if (!fLong)
            return;
        // Empty only until the first entry is built, since AppendWalletTxFields adds the
        // confirmations in any case. A transaction whose entries are merely counted never gets
        // here and is spared that work.
        if (txFields.empty())
            AppendWalletTxFields(wtx, txFields);
        // Keys and values are parallel arrays, so index i joins each key to its value and keeps
        // the order in which the fields were added.
        const std::vector<std::string>& vKeys = txFields.getKeys();
        const std::vector<UniValue>& vValues = txFields.getValues();
        for (size_t i = 0; i < vKeys.size(); i++)
            entry.pushKV(vKeys[i], vValues[i]);
    };

    // The sending side has one account for the whole transaction, so it is tested once here and
    // not for each output as on the receiving side.
    if (fAllAccounts || strAccount == strSentAccount) {
        const auto itMX = wtx.mapValue.find("MX");
        // The value stored under MX must be exactly "1" to change the category; a missing key or
        // another value leaves it at "send".
        const bool fMixed = itMX != wtx.mapValue.end() && itMX->second == "1";
        for (const COutputEntry& s : listSent) {
            if (!window.Take())
                continue;
            UniValue entry(UniValue::VOBJ);
            if (InvolvesWatchonly(s.destination))
                entry.pushKV("involvesWatchonly", true);
            entry.pushKV("account", strSentAccount);
            PushAddressField(entry, s.destination);
            entry.pushKV("category", fMixed ? "quillant" : "send");
            entry.pushKV("amount", ValueFromAmount(-s.amount));
            entry.pushKV("vout", s.vout);
            // The fee belongs to the whole transaction but is repeated in each sent entry, negated
            // like the amount. With two sent outputs and a fee of 0.01 both entries show -0.01
            // although it was paid once, so adding up the entries would count it twice.
            entry.pushKV("fee", ValueFromAmount(-nFee));
            PushTxFields(entry);
            ret.push_back(entry);
        }
    }

    // The minimum depth concerns received entries alone; the sent ones have been added by now. The
    // callers pass 0, so a negative depth drops the received entries. The argument differs from
    // the one in AppendWalletTxFields, so this depth need not equal the reported bcconfirmations.
    const int nDepth = wtx.GetDepthInMainChain(true);
    if (listReceived.empty() || nDepth < nMinDepth)
        return;
    for (const COutputEntry& r : listReceived) {
        // A received output takes its account from the address book. Without an entry there the
        // name stays empty, which is the default account.
        std::string strEntryAccount;
        const auto it = wallet.mapAddressBook.find(r.destination);
        if (it != wallet.mapAddressBook.end())
            strEntryAccount = it->second.name;
        // Tested before Take, since an output of another account must not use up a position of
        // this listing.
        if (!fAllAccounts && strAccount != strEntryAccount)
            continue;
        if (!window.Take())
            continue;
        UniValue entry(UniValue::VOBJ);
        if (InvolvesWatchonly(r.destination))
            entry.pushKV("involvesWatchonly", true);
        entry.pushKV("account", strEntryAccount);
        PushAddressField(entry, r.destination);
        // The order of these tests matters. A coinbase at depth 0 is an orphan whatever its
        // maturity; in a block it is "generate" when no blocks to maturity are left and "immature"
        // while, say, 30 remain. A coinstake is not singled out and shows as "receive".
        if (!wtx.IsCoinBase())
            entry.pushKV("category", "receive");
        else if (nDepth <= 0)
            entry.pushKV("category", "orphan");
        else if (wtx.GetBlocksToMaturity() <= 0)
            entry.pushKV("category", "generate");
        else
            entry.pushKV("category", "immature");
        entry.pushKV("amount", ValueFromAmount(r.amount));
        entry.pushKV("vout", r.vout);
        PushTxFields(entry);
        ret.push_back(entry);
    }
}

// A flag left out counts as false, so watch-only outputs are reported on request only. The index i
// differs between the commands: 3 in listtransactions, 2 in listsinceblock and 1 in
// gettransaction.
IsMineFilter WatchonlyFilter(const UniValue& params, size_t i)
{
    IsMineFilter filter = ISMINE_SPENDABLE;
    if (params.size() > i && params[i].get_bool())
        filter = filter | ISMINE_WATCH_ONLY;
    return filter;
}

} // namespace

// Pages count entries, not transactions: one with three matching outputs takes three positions,
// and a page may begin or end in the middle of it. Position 0 is the newest entry, so a
// transaction that arrives between two calls shifts the older ones.
UniValue listtransactions(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() > 4)
        throw std::runtime_error(
            "listtransactions ( \"account\" count from includeWatchonly)\n"
            "\nReturns up to 'count' most recent transactions skipping the first 'from' transactions for account "
            "'account'.\n"
            "\nArguments:\n"
            "1. \"account\"    (string, optional) The account name. If not included, it will list all transactions "
            "for all accounts.\n"
            "                                     If \"\" is set, it will list transactions for the default "
            "account.\n"
            "2. count          (numeric, optional, default=10) The number of transactions to return\n"
            "3. from           (numeric, optional, default=0) The number of transactions to skip\n"
            "4. includeWatchonly (bool, optional, default=false) Include transactions to watchonly addresses (see "
            "'importaddress')\n"
            "\nResult:\n"
            "[\n"
            "  {\n"
            "    \"account\":\"accountname\",       (string) The account name associated with the transaction. \n"
            "                                                It will be \"\" for the default account.\n"
            "    \"address\":\"zelquentaddress\",    (string) The zelquent address of the transaction. Not present "
            "for \n"
            "                                                move transactions (category = move).\n"
            "    \"category\":\"send|receive|move\", (string) The transaction category. 'move' is a local (off "
            "blockchain)\n"
            "                                                transaction between accounts, and not associated with "
            "an address,\n"
            "                                                transaction id or block. 'send' and 'receive' "
            "transactions are \n"
            "                                                associated with an address, transaction id and block "
            "details\n"
            "    \"amount\": x.xxx,          (numeric) The amount in ZELQ. This is negative for the 'send' "
            "category, and for the\n"
            "                                         'move' category for moves outbound. It is positive for the "
            "'receive' category,\n"
            "                                         and for the 'move' category for inbound funds.\n"
            "    \"vout\" : n,               (numeric) the vout value\n"
            "    \"fee\": x.xxx,             (numeric) The amount of the fee in ZELQ. This is negative and only "
            "available for the \n"
            "                                         'send' category of transactions.\n"
            "    \"confirmations\": n,       (numeric) The number of confirmations for the transaction. Available "
            "for 'send' and \n"
            "                                         'receive' category of transactions.\n"
            "    \"bcconfirmations\": n,     (numeric) The number of blockchain confirmations for the "
            "transaction.\n"
            "    \"blockhash\": \"hashvalue\", (string) The block hash containing the transaction.\n"
            "    \"blockindex\": n,          (numeric) The block index containing the transaction.\n"
            "    \"txid\": \"transactionid\", (string) The transaction id. Available for 'send' and 'receive' "
            "category of transactions.\n"
            "    \"time\": xxx,              (numeric) The transaction time in seconds since epoch (midnight Jan 1 "
            "1970 GMT).\n"
            "    \"timereceived\": xxx,      (numeric) The time received in seconds since epoch (midnight Jan 1 "
            "1970 GMT).\n"
            "    \"comment\": \"...\",       (string) If a comment is associated with the transaction.\n"
            "    \"otheraccount\": \"accountname\",  (string) For the 'move' category of transactions, the account "
            "the funds came \n"
            "                                          from (for receiving funds, positive amounts), or went to "
            "(for sending funds,\n"
            "                                          negative amounts).\n"
            "  }\n"
            "]\n"
            "\nExamples:\n"
            "\nList the most recent 10 transactions in the systems\n" +
            HelpExampleCli("listtransactions", "") + "\nList the most recent 10 transactions for the tabby account\n" +
            HelpExampleCli("listtransactions", "\"tabby\"") +
            "\nList transactions 100 to 120 from the tabby account\n" +
            HelpExampleCli("listtransactions", "\"tabby\" 20 100") + "\nAs a json rpc call\n" +
            HelpExampleRpc("listtransactions", "\"tabby\", 20, 100"));
    CWallet& wallet = RPCWallet();
    LOCK2(cs_main, wallet.cs_wallet);
    std::string strAccount = "*";
    if (params.size() > 0)
        strAccount = params[0].get_str();
    int nCount = 10;
    if (params.size() > 1)
        nCount = params[1].get_int();
    int nFrom = 0;
    if (params.size() > 2)
        nFrom = params[2].get_int();
    const IsMineFilter filter = WatchonlyFilter(params, 3);
    // The signs are tested before the casts to size_t below, where -1 would become a huge
    // position.
    if (nCount < 0)
        throw JSONRPCError(RPC_INVALID_PARAMETER, "Negative count");
    if (nFrom < 0)
        throw JSONRPCError(RPC_INVALID_PARAMETER, "Negative from");

    // Newest first: the entries from position 'from' to 'from' + 'count'.
    EntryWindow window;
    // A from of 100 and a count of 20 give the bounds 100 and 120. The sum is made in size_t
    // because two large ints could overflow an int.
    window.nFirst = static_cast<size_t>(nFrom);
    window.nEnd = window.nFirst + static_cast<size_t>(nCount);
    UniValue page(UniValue::VARR);
    // The walk starts at the end of wtxOrdered and stops as soon as the window is full, so a first
    // page does not visit the old part of a long history.
    for (auto it = wallet.wtxOrdered.rbegin(); it != wallet.wtxOrdered.rend() && !window.Full(); ++it) {
        if (it->second.first != nullptr)
            AppendTxEntries(wallet, *it->second.first, strAccount, 0, true, page, filter, window);
        if (it->second.second != nullptr)
            AppendMoveEntry(*it->second.second, strAccount, page, window);
    }
    // The reply is oldest first.
    UniValue result(UniValue::VARR);
    // A page built as C, B, A is returned as A, B, C. This also turns round the entries of a
    // single transaction, so its received ones come before its sent ones.
    for (size_t i = page.size(); i > 0; i--)
        result.push_back(page[i - 1]);
    return result;
}

// Entries follow the order of mapWallet, which is keyed by transaction id, and so are not sorted
// by time. Accounting moves do not appear, as wtxOrdered is not visited.
UniValue listsinceblock(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly)
        throw std::runtime_error(
            "listsinceblock ( \"blockhash\" target-confirmations includeWatchonly)\n"
            "\nGet all transactions in blocks since block [blockhash], or all transactions if omitted\n"
            "\nArguments:\n"
            "1. \"blockhash\"   (string, optional) The block hash to list transactions since\n"
            "2. target-confirmations:    (numeric, optional) The confirmations required, must be 1 or more\n"
            "3. includeWatchonly:        (bool, optional, default=false) Include transactions to watchonly "
            "addresses (see 'importaddress')\n"
            "\nResult:\n"
            "{\n"
            "  \"transactions\": [\n"
            "    \"account\":\"accountname\",       (string) The account name associated with the transaction. Will "
            "be \"\" for the default account.\n"
            "    \"address\":\"zelquentaddress\",    (string) The zelquent address of the transaction. Not present "
            "for move transactions (category = move).\n"
            "    \"category\":\"send|receive\",     (string) The transaction category. 'send' has negative amounts, "
            "'receive' has positive amounts.\n"
            "    \"amount\": x.xxx,          (numeric) The amount in ZELQ. This is negative for the 'send' "
            "category, and for the 'move' category for moves \n"
            "                                          outbound. It is positive for the 'receive' category, and "
            "for the 'move' category for inbound funds.\n"
            "    \"vout\" : n,               (numeric) the vout value\n"
            "    \"fee\": x.xxx,             (numeric) The amount of the fee in ZELQ. This is negative and only "
            "available for the 'send' category of transactions.\n"
            "    \"confirmations\": n,       (numeric) The number of confirmations for the transaction. Available "
            "for 'send' and 'receive' category of transactions.\n"
            "    \"bcconfirmations\" : n,    (numeric) The number of blockchain confirmations for the "
            "transaction.\n"
            "    \"blockhash\": \"hashvalue\",     (string) The block hash containing the transaction. Available "
            "for 'send' and 'receive' category of transactions.\n"
            "    \"blockindex\": n,          (numeric) The block index containing the transaction. Available for "
            "'send' and 'receive' category of transactions.\n"
            "    \"blocktime\": xxx,         (numeric) The block time in seconds since epoch (1 Jan 1970 GMT).\n"
            "    \"txid\": \"transactionid\",  (string) The transaction id. Available for 'send' and 'receive' "
            "category of transactions.\n"
            "    \"time\": xxx,              (numeric) The transaction time in seconds since epoch (Jan 1 1970 "
            "GMT).\n"
            "    \"timereceived\": xxx,      (numeric) The time received in seconds since epoch (Jan 1 1970 GMT). "
            "Available for 'send' and 'receive' category of transactions.\n"
            "    \"comment\": \"...\",       (string) If a comment is associated with the transaction.\n"
            "    \"to\": \"...\",            (string) If a comment to is associated with the transaction.\n"
            "  ],\n"
            "  \"lastblock\": \"lastblockhash\"     (string) The hash of the last block\n"
            "}\n"
            "\nExamples:\n" +
            HelpExampleCli("listsinceblock", "") +
            HelpExampleCli("listsinceblock", "\"000000000000000bacf66f7497b7dc45ef753ee9a7d38571037cdb1a57f663ad\" "
                                             "6") +
            HelpExampleRpc("listsinceblock", "\"000000000000000bacf66f7497b7dc45ef753ee9a7d38571037cdb1a57f663ad\", "
                                             "6"));
    CWallet& wallet = RPCWallet();
    LOCK2(cs_main, wallet.cs_wallet);
    // Stays null when no hash is given and also when the index does not know the hash; in both
    // cases the whole wallet is listed.
    const CBlockIndex* pindex = nullptr;
    int nTargetConfirms = 1;
    if (params.size() > 0) {
        uint256 blockId;
        blockId.SetHex(params[0].get_str());
        const auto it = mapBlockIndex.find(blockId);
        if (it != mapBlockIndex.end())
            pindex = it->second;
    }
    if (params.size() > 1) {
        nTargetConfirms = params[1].get_int();
        if (nTargetConfirms < 1)
            throw JSONRPCError(RPC_INVALID_PARAMETER, "Invalid parameter");
    }
    const IsMineFilter filter = WatchonlyFilter(params, 2);

    // At height 1000 a block at height 990 gives a bound of 11. A transaction in block 991 has
    // depth 10 and is listed, one in block 990 has depth 11 and is not; an unconfirmed one, at
    // depth 0, is listed too. Without a block, -1 stands for no bound.
    const int nDepthBound = pindex != nullptr ? 1 + chainActive.Height() - pindex->nHeight : -1;
    UniValue transactions(UniValue::VARR);
    EntryWindow window;
    for (const auto& item : wallet.mapWallet) {
        const CWalletTx tx = item.second;
        if (nDepthBound == -1 || tx.GetDepthInMainChain(false) < nDepthBound)
            AppendTxEntries(wallet, tx, "*", 0, true, transactions, filter, window);
    }
    // The newest block with the wanted number of confirmations: at height 1000 a target of 1 gives
    // block 1000 and a target of 6 gives block 995. A caller that passes 995 to its next call gets
    // a bound of 6 at the same height, so transactions with fewer than 6 confirmations are listed
    // again.
    const CBlockIndex* pblockLast = chainActive[chainActive.Height() + 1 - nTargetConfirms];
    // When the chain has no block that deep, the reply carries the zero hash.
    const uint256 lastblock = pblockLast != nullptr ? pblockLast->GetBlockHash() : uint256();

    UniValue ret(UniValue::VOBJ);
    ret.pushKV("transactions", transactions);
    ret.pushKV("lastblock", lastblock.GetHex());
    return ret;
}

UniValue gettransaction(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() < 1 || params.size() > 2)
        throw std::runtime_error(
            "gettransaction \"txid\" ( includeWatchonly )\n"
            "\nGet detailed information about in-wallet transaction <txid>\n"
            "\nArguments:\n"
            "1. \"txid\"    (string, required) The transaction id\n"
            "2. \"includeWatchonly\"    (bool, optional, default=false) Whether to include watchonly addresses in "
            "balance calculation and details[]\n"
            "\nResult:\n"
            "{\n"
            "  \"amount\" : x.xxx,        (numeric) The transaction amount in ZELQ\n"
            "  \"fee\" : x.xxx,           (numeric) The fee of a transaction that debits the wallet\n"
            "  \"confirmations\" : n,     (numeric) The number of confirmations\n"
            "  \"bcconfirmations\" : n,   (numeric) The number of blockchain confirmations\n"
            "  \"blockhash\" : \"hash\",  (string) The block hash\n"
            "  \"blockindex\" : xx,       (numeric) The block index\n"
            "  \"blocktime\" : ttt,       (numeric) The time in seconds since epoch (1 Jan 1970 GMT)\n"
            "  \"txid\" : \"transactionid\",   (string) The transaction id.\n"
            "  \"walletconflicts\" : [\"id\",...], (array) The other wallet transactions spending one of its inputs\n"
            "  \"time\" : ttt,            (numeric) The transaction time in seconds since epoch (1 Jan 1970 GMT)\n"
            "  \"timereceived\" : ttt,    (numeric) The time received in seconds since epoch (1 Jan 1970 GMT)\n"
            "  \"details\" : [\n"
            "    {\n"
            "      \"account\" : \"accountname\",  (string) The account name involved in the transaction, can be "
            "\"\" for the default account.\n"
            "      \"address\" : \"zelquentaddress\",   (string) The zelquent address involved in the transaction\n"
            "      \"category\" : \"send|receive\",    (string) The category, either 'send' or 'receive'\n"
            "      \"amount\" : x.xxx                  (numeric) The amount in ZELQ\n"
            "      \"vout\" : n,                       (numeric) the vout value\n"
            "    }\n"
            "    ,...\n"
            "  ],\n"
            "  \"hex\" : \"data\"         (string) Raw data for transaction\n"
            "}\n"
            "\nExamples:\n" +
            HelpExampleCli("gettransaction", "\"1075db55d416d3ca199f55b6084e2115b9345e16c5cf302fc80e9d5fbf5d48d\"") +
            HelpExampleCli("gettransaction", "\"1075db55d416d3ca199f55b6084e2115b9345e16c5cf302fc80e9d5fbf5d48d\" "
                                             "true") +
            HelpExampleRpc("gettransaction", "\"1075db55d416d3ca199f55b6084e2115b9345e16c5cf302fc80e9d5fbf5d48d\""));
    CWallet& wallet = RPCWallet();
    LOCK2(cs_main, wallet.cs_wallet);
    uint256 hash;
    hash.SetHex(params[0].get_str());
    const IsMineFilter filter = WatchonlyFilter(params, 1);
    const auto it = wallet.mapWallet.find(hash);
    if (it == wallet.mapWallet.end())
        throw JSONRPCError(RPC_INVALID_ADDRESS_OR_KEY, "Invalid or non-wallet transaction id");
    const CWalletTx& wtx = it->second;

    const CAmount nCredit = wtx.GetCredit(filter);
    const CAmount nDebit = wtx.GetDebit(filter);
    const CAmount nNet = nCredit - nDebit;
    // The outputs less the debit, so a fee comes out negative: 10 in and 9.99 out give -0.01. A
    // transaction that spends nothing counted by the filter has a fee of 0 and gets no fee field.
    const CAmount nFee = nDebit > 0 ? wtx.GetValueOut() - nDebit : 0;
    UniValue entry(UniValue::VOBJ);
    // The fee is taken back out of the net. With a debit of 10, change of 4 and a fee of -0.01,
    // the net is -6 and the amount -5.99, which is what went to others.
    entry.pushKV("amount", ValueFromAmount(nNet - nFee));
    if (nDebit > 0)
        entry.pushKV("fee", ValueFromAmount(nFee));
    AppendWalletTxFields(wtx, entry);
    UniValue details(UniValue::VARR);
    EntryWindow window;
    // The long form is off because the outer object already holds the transaction's own fields.
    // The "*" and the default window together let the entries of all accounts through.
    AppendTxEntries(wallet, wtx, "*", 0, false, details, filter, window);
    entry.pushKV("details", details);
    entry.pushKV("hex", EncodeHexTx(wtx));
    return entry;
}
