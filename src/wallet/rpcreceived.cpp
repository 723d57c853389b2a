/*
 * Answers both received-amount listings from one routine, TallyReceived, which a flag switches
 * between a row per address and a row per account. It first walks the wallet's transactions and
 * sums the matching outputs by address, then walks the address book and looks up each entry's sum.
 * The address book decides what is shown: an address that received coins but has no entry there
 * appears in neither listing. Both walks run under cs_main and the wallet lock, so the sums and
 * the book belong to the same moment.
 */
#include "wallet/rpcreceived.h"

#include "base58.h"
#include "chainlocks.h"
#include "rpc/protocol.h"
#include "rpc/valuehelpers.h"
#include "script/standard.h"
#include "sync.h"
#include "txchecks.h"
#include "wallet/wallet.h"
#include "wallet/walletrpcguards.h"

#include <limits>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Stands for "nothing received yet". Being the largest int, it gives way to a real depth in
// std::min, so the first transaction needs no special case.
const int NO_DEPTH = std::numeric_limits<int>::max();

// A running sum, kept first per address and then, for the account listing, per account. Add leaves
// txids alone, so the ids exist only in the per-address tallies; the account rows do not show
// them.
struct CTallyItem {
    CAmount nAmount = 0;
    int nConf = NO_DEPTH;
    int nBCConf = NO_DEPTH;
    std::vector<uint256> txids;
    bool fIsWatchonly = false;

    /** Adds another tally's amount, lowest depths and watch-only flag. */
    void Add(const CTallyItem& other, const char* pszOperation)
    {
        nAmount = AddToBalance(nAmount, other.nAmount, pszOperation);
        // The lowest depth is that of the newest payment. Depths 10 and 4 give 4, and an empty
        // tally, still at NO_DEPTH, leaves the 4 as it is.
        nConf = std::min(nConf, other.nConf);
        nBCConf = std::min(nBCConf, other.nBCConf);
        fIsWatchonly = fIsWatchonly || other.fIsWatchonly;
    }
};

// Keeps the marker out of the answer: an entry listed without payments shows 0 confirmations, not
// 2147483647.
int DepthField(int nDepth)
{
    return nDepth == NO_DEPTH ? 0 : nDepth;
}

/** The received outputs of the final, non-coinbase transactions of depth nMinDepth or
 *  more, per address the filter owns. */
std::map<CBase58Address, CTallyItem> TallyByAddress(const CWallet& wallet, int nMinDepth, const IsMineFilter& filter)
    EXCLUSIVE_LOCKS_REQUIRED(cs_main, wallet.cs_wallet)
{
    std::map<CBase58Address, CTallyItem> mapTally;
    for (const auto& item : wallet.mapWallet) {
        const CWalletTx& wtx = item.second;
        if (wtx.IsCoinBase() || !IsFinalTx(wtx))
            continue;
        // Two depths are taken. The first is held against nMinDepth and reported as confirmations;
        // the second is only reported, as bcconfirmations.
        const int nDepth = wtx.GetDepthInMainChain(true);
        const int nBCDepth = wtx.GetDepthInMainChain(false);
        if (nDepth < nMinDepth)
            continue;
        for (const CTxOut& txout : wtx.vout) {
            CDestination address;
            // Outputs whose script yields no single address cannot be booked to anyone and are
            // passed over; the transaction's other outputs still count.
            if (!ExtractDestination(txout.scriptPubKey, address))
                continue;
            const IsMineFilter mine = IsMine(wallet, address);
            // The filter is a bit mask. With ISMINE_SPENDABLE alone, an address that is merely
            // watched gives 0 here and is skipped.
            if ((mine & filter) == 0)
                continue;
            // The first matching output creates the tally with amount 0 and both depths at
            // NO_DEPTH; later ones add to it.
            CTallyItem& tally = mapTally[CBase58Address(address)];
            tally.nAmount = AddToBalance(tally.nAmount, txout.nValue, "TallyReceived");
            tally.nConf = std::min(tally.nConf, nDepth);
            tally.nBCConf = std::min(tally.nBCConf, nBCDepth);
            // Added per output, not per transaction: one that pays the address twice has its id
            // here twice.
            tally.txids.push_back(wtx.GetHash());
            if (mine & ISMINE_WATCH_ONLY)
                tally.fIsWatchonly = true;
        }
    }
    return mapTally;
}

// Shared by both kinds of row, so the field names and their order stay the same in the two
// listings.
void PushTallyFields(UniValue& obj, const CTallyItem& tally)
{
    obj.pushKV("amount", ValueFromAmount(tally.nAmount));
    obj.pushKV("confirmations", DepthField(tally.nConf));
    obj.pushKV("bcconfirmations", DepthField(tally.nBCConf));
}

// Parameters are read before the locks are taken, so one of the wrong type throws without having
// waited for them. Missing ones mean a depth of at least 1, no empty entries and spendable
// addresses only.
UniValue TallyReceived(const UniValue& params, bool fByAccounts)
{
    int nMinDepth = 1;
    if (params.size() > 0)
        nMinDepth = params[0].get_int();
    bool fIncludeEmpty = false;
    IsMineFilter filter = ISMINE_SPENDABLE;
    if (params.size() > 1) {
        fIncludeEmpty = params[1].get_bool();
        if (params.size() > 2 && params[2].get_bool())
            filter = filter | ISMINE_WATCH_ONLY;
    }

    CWallet& wallet = RPCWallet();
    LOCK2(cs_main, wallet.cs_wallet);
    const std::map<CBase58Address, CTallyItem> mapTally = TallyByAddress(wallet, nMinDepth, filter);
    UniValue ret(UniValue::VARR);
    std::map<std::string, CTallyItem> mapAccountTally;
    for (const auto& item : wallet.mapAddressBook) {
        const CBase58Address address(item.first);
        const std::string& strAccount = item.second.name;
        const auto it = mapTally.find(address);
        if (it == mapTally.end() && !fIncludeEmpty)
            continue;
        // An entry without payments gets a fresh tally, reached only when empty entries were asked
        // for. It carries amount 0 and unset depths.
        const CTallyItem tally = it != mapTally.end() ? it->second : CTallyItem();
        if (fByAccounts) {
            // Several addresses may share an account name; their tallies merge here. Amounts 2 and
            // 3 at depths 10 and 4 become one row of 5 at depth 4. Even an empty tally creates the
            // account's row, which is how includeempty works for accounts.
            mapAccountTally[strAccount].Add(tally, "TallyReceived");
            continue;
        }
        UniValue obj(UniValue::VOBJ);
        if (tally.fIsWatchonly)
            obj.pushKV("involvesWatchonly", true);
        obj.pushKV("address", address.ToString());
        obj.pushKV("account", strAccount);
        PushTallyFields(obj, tally);
        UniValue txids(UniValue::VARR);
        for (const uint256& txid : tally.txids)
            txids.push_back(txid.GetHex());
        obj.pushKV("txids", txids);
        ret.push_back(obj);
    }
    // Filled only for the account listing, so this loop adds nothing to the address listing. The
    // rows come out sorted by account name.
    for (const auto& item : mapAccountTally) {
        UniValue obj(UniValue::VOBJ);
        if (item.second.fIsWatchonly)
            obj.pushKV("involvesWatchonly", true);
        obj.pushKV("account", item.first);
        PushTallyFields(obj, item.second);
        ret.push_back(obj);
    }
    return ret;
}

} // namespace

UniValue listreceivedbyaddress(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() > 3)
        throw std::runtime_error(
            "listreceivedbyaddress ( minconf includeempty includeWatchonly)\n"
            "\nList balances by receiving address.\n"
            "\nArguments:\n"
            "1. minconf       (numeric, optional, default=1) The minimum number of confirmations before payments "
            "are included.\n"
            "2. includeempty  (numeric, optional, default=false) Whether to include addresses that haven't "
            "received any payments.\n"
            "3. includeWatchonly (bool, optional, default=false) Whether to include watchonly addresses (see "
            "'importaddress').\n"
            "\nResult:\n"
            "[\n"
            "  {\n"
            "    \"involvesWatchonly\" : \"true\",    (bool) Only returned if imported addresses were involved in "
            "transaction\n"
            "    \"address\" : \"receivingaddress\",  (string) The receiving address\n"
            "    \"account\" : \"accountname\",       (string) The account of the receiving address. The default "
            "account is \"\".\n"
            "    \"amount\" : x.xxx,                  (numeric) The total amount in ZELQ received by the address\n"
            "    \"confirmations\" : n                (numeric) The number of confirmations of the most recent "
            "transaction included\n"
            "    \"bcconfirmations\" : n              (numeric) The number of blockchain confirmations of the most "
            "recent transaction included\n"
            "    \"txids\" : [\"txid\",...]             (array) The ids of the transactions received with the "
            "address\n"
            "  }\n"
            "  ,...\n"
            "]\n"
            "\nExamples:\n" +
            HelpExampleCli("listreceivedbyaddress", "") + HelpExampleCli("listreceivedbyaddress", "6 true") +
            HelpExampleRpc("listreceivedbyaddress", "6, true, true"));
    return TallyReceived(params, false);
}

UniValue listreceivedbyaccount(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() > 3)
        throw std::runtime_error(
            "listreceivedbyaccount ( minconf includeempty includeWatchonly)\n"
            "\nList balances by account.\n"
            "\nArguments:\n"
            "1. minconf      (numeric, optional, default=1) The minimum number of confirmations before payments "
            "are included.\n"
            "2. includeempty (boolean, optional, default=false) Whether to include accounts that haven't received "
            "any payments.\n"
            "3. includeWatchonly (bool, optional, default=false) Whether to include watchonly addresses (see "
            "'importaddress').\n"
            "\nResult:\n"
            "[\n"
            "  {\n"
            "    \"involvesWatchonly\" : \"true\",    (bool) Only returned if imported addresses were involved in "
            "transaction\n"
            "    \"account\" : \"accountname\",  (string) The account name of the receiving account\n"
            "    \"amount\" : x.xxx,             (numeric) The total amount received by addresses with this "
            "account\n"
            "    \"confirmations\" : n           (numeric) The number of confirmations of the most recent "
            "transaction included\n"
            "    \"bcconfirmations\" : n         (numeric) The number of blockchain confirmations of the most "
            "recent transaction included\n"
            "  }\n"
            "  ,...\n"
            "]\n"
            "\nExamples:\n" +
            HelpExampleCli("listreceivedbyaccount", "") + HelpExampleCli("listreceivedbyaccount", "6 true") +
            HelpExampleRpc("listreceivedbyaccount", "6, true, true"));
    return TallyReceived(params, true);
}
