/*
 * Answers balance queries from sums kept over settled transactions, so that just the live ones are
 * read at each call. Notes pile up in two sets and cost little until the next query, when Update
 * either drops and re-adds the noted transactions or rebuilds everything. Answer then takes the
 * kept sums, corrects the received part for the minimum depth, adds the live transactions through
 * a callback and refuses whenever the result could differ from the full walk's. Add and Drop must
 * mirror each other exactly, since the totals, account sums and both indexes are adjusted in
 * place. Queries run under cs_main and cs_wallet.
 */
#include "wallet/walletamounts.h"

#include "chainlocks.h"
#include "chainrules.h"
#include "chainstate.h"
#include "txchecks.h"
#include "wallet/wallet.h"
#include "wallet/walletcoins.h"

#include <algorithm>
#include <limits>
#include <list>
#include <stdexcept>

namespace {

// The position here is the index f into each Amounts and WideAmounts array, so the length must
// equal FILTERS and both Add and FilterIndex depend on the same order.
const IsMineFilter FILTER_OF_INDEX[] = {ISMINE_SPENDABLE, ISMINE_SPENDABLE | ISMINE_WATCH_ONLY};

/** The depth up to which an instant lock adds to a transaction's. */
const int MAX_LOCKED_DEPTH = 5;

// A template because it is taken both of CAmount and of the 128-bit Wide.
template <typename N>
N Magnitude(N n)
{
    return n < 0 ? -n : n;
}

/** Whether the walks count the transaction (final, mature, not conflicted); nDepth counts
 *  an instant lock. */
bool Counted(const CWalletTx& wtx, int& nDepth) EXCLUSIVE_LOCKS_REQUIRED(cs_main)
{
    // Set before the tests, so nDepth is written even when the transaction is skipped. A negative
    // depth stands for a conflict.
    nDepth = wtx.GetDepthInMainChain(true);
    return IsFinalTx(wtx) && wtx.GetBlocksToMaturity() <= 0 && nDepth >= 0;
}

} // namespace

// On false just terms.nDepth has been written; the lists and the fee keep their defaults. The
// sending account is read and discarded, as "*" covers all accounts.
bool CWalletAmounts::ReadWalletWide(const CWalletTx& wtx, IsMineFilter filter, WalletWideTerms& terms)
{
    if (!Counted(wtx, terms.nDepth))
        return false;
    std::string strSentAccount;
    wtx.GetAmounts(terms.listReceived, terms.listSent, terms.nFee, strSentAccount, filter);
    return true;
}

bool CWalletAmounts::ReadAccount(const CWalletTx& wtx, const std::string& strAccount, IsMineFilter filter,
                                 AccountTerms& terms)
{
    if (!Counted(wtx, terms.nDepth))
        return false;
    wtx.GetAccountAmounts(strAccount, terms.nReceived, terms.nSent, terms.nFee, filter);
    return true;
}

// Matches the whole filter, not single bits: watch-only alone gives -1, and Answer then leaves the
// balance to the walk.
int CWalletAmounts::FilterIndex(IsMineFilter filter)
{
    for (int i = 0; i < FILTERS; i++) {
        if (filter == FILTER_OF_INDEX[i])
            return i;
    }
    return -1;
}

void CWalletAmounts::Note(const uint256& hash)
{
    // The coming rebuild reads the whole wallet map, so a single id adds nothing.
    if (fRebuild)
        return;
    setNoted.insert(hash);
    LimitNotes();
}

void CWalletAmounts::NoteAddress(const CDestination& dest, bool fNew)
{
    // The stamps follow the change noted: one the book made without a note still shows.
    nBookChanges++;
    if (fNew)
        nBookSize++;
    if (fRebuild)
        return;
    setNotedAddresses.insert(dest);
    LimitNotes();
}

// The limit is on both sets together and must be exceeded: with 10 settled transactions the 65th
// note triggers the rebuild, with 1000 the 1001st. The sums stay as they are, out of date, until
// Update runs.
void CWalletAmounts::LimitNotes()
{
    // Past this, one walk is cheaper than the notes one by one. Notes wait for a read of
    // these balances, which may come seldom: the limit grows with the wallet.
    if (setNoted.size() + setNotedAddresses.size() > std::max<size_t>(64, mapTx.size())) {
        fRebuild = true;
        setNoted.clear();
        setNotedAddresses.clear();
    }
}

// The id must not be in mapTx yet. Count and mapTxsByHeight would take it a second time while
// emplace kept the old entry, and a later Drop would undo just one of the two.
void CWalletAmounts::Add(const CWallet& wallet, const CWalletTx& wtx, int nHeight)
{
    AssertLockHeld(wallet.cs_wallet);
    TxAmounts tx;
    tx.nHeight = nHeight;
    tx.strFromAccount = wtx.strFromAccount;
    std::map<std::string, Amounts> mapByAccount;
    try {
        for (int f = 0; f < FILTERS; f++) {
            std::list<COutputEntry> listReceived;
            std::list<COutputEntry> listSent;
            CAmount nFee = 0;
            std::string strSentAccount;
            wtx.GetAmounts(listReceived, listSent, nFee, strSentAccount, FILTER_OF_INDEX[f]);
            for (const COutputEntry& r : listReceived) {
                tx.anReceived[f] += r.amount;
                const auto mi = wallet.mapAddressBook.find(r.destination);
                // A destination without a book entry is credited to the account with the empty
                // name. This lookup is why a new or changed label requires the transaction to be
                // worked out again.
                Amounts& anAccount = mapByAccount[mi != wallet.mapAddressBook.end() ? mi->second.name : std::string()];
                anAccount[f] += r.amount;
            }
            for (const COutputEntry& s : listSent) {
                tx.anSpent[f] += s.amount;
                tx.anSpentMagnitude[f] += Magnitude(s.amount);
            }
            // The fee is part of what was spent. Receiving 100 and sending 30 with a fee of 1
            // gives anSpent 31 and, in Count, a magnitude of 131; the balance is 100 - 31 = 69.
            tx.anSpent[f] += nFee;
            tx.anSpentMagnitude[f] += Magnitude(static_cast<Wide>(nFee));
        }
    } catch (const std::runtime_error&) {
        // Amounts read before the failure are thrown away, but the entry is still stored with its
        // height, so that Drop can find it and lower nFailed again.
        tx = TxAmounts();
        tx.nHeight = nHeight;
        tx.fFailed = true;
        mapByAccount.clear();
    }
    tx.vReceived.assign(mapByAccount.begin(), mapByAccount.end());
    // The destinations the amounts give an owned output: the book is asked of these alone.
    for (unsigned int i = 0; i < wtx.vout.size(); i++) {
        if (wtx.OutputIsMine(i) == ISMINE_NO)
            continue;
        CDestination dest;
        if (wtx.vout[i].IsZerocoinMint() || !ExtractDestination(wtx.vout[i].scriptPubKey, dest))
            dest = CNoDestination();
        tx.vDestinations.push_back(dest);
    }
    // Two outputs to one address leave one entry; unique removes neighbours only, hence the sort.
    std::sort(tx.vDestinations.begin(), tx.vDestinations.end());
    tx.vDestinations.erase(std::unique(tx.vDestinations.begin(), tx.vDestinations.end()), tx.vDestinations.end());
    const uint256& hash = wtx.GetHash();
    for (const CDestination& dest : tx.vDestinations)
        setTxsByDestination.emplace(dest, hash);
    // Count must read tx before it is moved into mapTx below.
    Count(tx, 1);
    mapTxsByHeight[nHeight].push_back(hash);
    mapTx.emplace(hash, std::move(tx));
}

void CWalletAmounts::Drop(std::map<uint256, TxAmounts>::iterator it)
{
    const uint256 hash = it->first;
    // A reference into the map entry, so the entry itself is erased last.
    const TxAmounts& tx = it->second;
    Count(tx, -1);
    std::vector<uint256>& vAtHeight = mapTxsByHeight[tx.nHeight];
    // The result of find is used untested: Add put the id under this same height, and nHeight must
    // not change while the entry is kept.
    vAtHeight.erase(std::find(vAtHeight.begin(), vAtHeight.end(), hash));
    if (vAtHeight.empty())
        mapTxsByHeight.erase(tx.nHeight);
    for (const CDestination& dest : tx.vDestinations)
        setTxsByDestination.erase(std::make_pair(dest, hash));
    mapTx.erase(it);
}

// nSign is 1 to add and -1 to take out; the same steps run both ways, so a Drop restores the sums
// exactly. A failed transaction touches nothing but the counter.
void CWalletAmounts::Count(const TxAmounts& tx, int nSign)
{
    if (tx.fFailed) {
        nFailed = nSign > 0 ? nFailed + 1 : nFailed - 1;
        return;
    }
    const auto fnReceived = [&](Totals& sums, int f, Wide n) {
        sums.anReceived[f] += nSign * n;
        sums.mapReceivedByHeight[tx.nHeight][f] += nSign * n;
        sums.anMagnitude[f] += nSign * Magnitude(n);
    };
    // Spending goes to the account the transaction is from, receipts to the accounts of the
    // receiving addresses. One transaction can therefore change several accounts.
    Totals& from = mapAccounts[tx.strFromAccount];
    for (int f = 0; f < FILTERS; f++) {
        totals.anSpent[f] += nSign * tx.anSpent[f];
        totals.anMagnitude[f] += nSign * tx.anSpentMagnitude[f];
        fnReceived(totals, f, tx.anReceived[f]);
        from.anSpent[f] += nSign * tx.anSpent[f];
        from.anMagnitude[f] += nSign * tx.anSpentMagnitude[f];
    }
    for (const auto& received : tx.vReceived) {
        Totals& account = mapAccounts[received.first];
        for (int f = 0; f < FILTERS; f++)
            fnReceived(account, f, received.second[f]);
    }
}

void CWalletAmounts::Rebuild(const CWallet& wallet, const CWalletCoins& coins)
{
    AssertLockHeld(cs_main);
    mapTx.clear();
    mapTxsByHeight.clear();
    setTxsByDestination.clear();
    totals = Totals();
    mapAccounts.clear();
    nFailed = 0;
    setNoted.clear();
    setNotedAddresses.clear();
    nBookSize = wallet.mapAddressBook.size();
    nBookChanges = wallet.GetAddressBookChanges();
    fRebuild = false;
    for (const auto& entry : wallet.mapWallet) {
        // Live transactions are added by Answer at each call; keeping them here too would count
        // them twice.
        if (coins.FindLive(entry.first) != nullptr)
            continue;
        const CBlockIndex* pindex = nullptr;
        entry.second.GetDepthInMainChainInternal(pindex);
        // pindex is read without a test: this relies on a transaction that is not live having a
        // block.
        Add(wallet, entry.second, pindex->nHeight);
    }
}

void CWalletAmounts::Update(const CWallet& wallet, const CWalletCoins& coins)
{
    AssertLockHeld(cs_main);
    AssertLockHeld(wallet.cs_wallet);
    // NoteAddress moves both stamps along with the book, so a difference means a change that came
    // without a note.
    if (wallet.mapAddressBook.size() != nBookSize || wallet.GetAddressBookChanges() != nBookChanges)
        fRebuild = true;
    // What a noted address's transactions add is worked out again.
    std::set<CDestination> setAddresses;
    // Iterates over a local set because Note can reach LimitNotes, which clears setNotedAddresses
    // in the middle of the loop.
    setAddresses.swap(setNotedAddresses);
    for (const CDestination& dest : setAddresses) {
        // Pairs are ordered by destination first, so one address's transactions are adjacent and
        // the scan ends at the next destination. It also ends once Note has tripped the limit.
        for (auto it = setTxsByDestination.lower_bound(std::make_pair(dest, uint256()));
             !fRebuild && it != setTxsByDestination.end() && it->first == dest; ++it)
            Note(it->second);
    }
    // Tested after the addresses are expanded, since that step may itself have asked for a
    // rebuild.
    if (fRebuild) {
        Rebuild(wallet, coins);
        return;
    }
    // Dropping and adding are decided separately. A relabelled transaction gets both, a newly
    // settled one is just added, and one that became live again or left the wallet is just
    // dropped.
    for (const uint256& hash : setNoted) {
        const auto it = mapTx.find(hash);
        if (it != mapTx.end())
            Drop(it);
        const auto mit = wallet.mapWallet.find(hash);
        if (mit == wallet.mapWallet.end() || coins.FindLive(hash) != nullptr)
            continue;
        const CBlockIndex* pindex = nullptr;
        mit->second.GetDepthInMainChainInternal(pindex);
        Add(wallet, mit->second, pindex->nHeight);
    }
    setNoted.clear();
}

CWalletAmounts::Wide CWalletAmounts::ReceivedAtDepth(const CWallet& wallet, const Totals& sums,
                                                     const std::string* pstrAccount, int nMinDepth, int nFilter) const
{
    AssertLockHeld(cs_main);
    // Every settled transaction is at least one deep, and a lock only adds to that.
    if (nMinDepth <= 1)
        return sums.anReceived[nFilter];
    const int nTip = chainActive.Height();
    // The greatest height deep enough without a lock. With the tip at 100 and nMinDepth 6 it is
    // 95: a block at 95 is 6 deep, while 96 to 100 are 5 to 1 deep and are taken out below, then
    // added back per transaction where a lock lifts it to 6.
    const int nLastCounted = nTip + 1 - nMinDepth;
    Wide nReceived = sums.anReceived[nFilter];
    // Starts from the full sum and walks down from the newest block, so the cost follows the
    // blocks that are too recent, not the wallet's history.
    for (auto it = sums.mapReceivedByHeight.rbegin();
         it != sums.mapReceivedByHeight.rend() && it->first > nLastCounted; ++it) {
        nReceived -= it->second[nFilter];
        const int nDepth = nTip - it->first + 1;
        if (nDepth > MAX_LOCKED_DEPTH)
            continue;
        // A transaction with an instant lock counts at the lock's depth.
        const auto itTxs = mapTxsByHeight.find(it->first);
        // Drop removes an emptied height from mapTxsByHeight, while Count leaves its zeroed sums
        // in mapReceivedByHeight, so a height may have sums and no transactions.
        if (itTxs == mapTxsByHeight.end())
            continue;
        for (const uint256& hash : itTxs->second) {
            // Both lookups are used untested. Update has just run and dropped noted ids that left
            // the wallet, so a removal from mapWallet must be noted before the next query.
            const CWalletTx& wtx = wallet.mapWallet.find(hash)->second;
            if (wtx.WithLockDepth(nDepth) < nMinDepth)
                continue;
            const TxAmounts& tx = mapTx.find(hash)->second;
            if (pstrAccount == nullptr) {
                nReceived += tx.anReceived[nFilter];
                continue;
            }
            for (const auto& received : tx.vReceived) {
                if (received.first == *pstrAccount)
                    nReceived += received.second[nFilter];
            }
        }
    }
    return nReceived;
}

// On false nBalance is untouched and the caller has to run the walk.
template <typename Live>
bool CWalletAmounts::Answer(const CWallet& wallet, const CWalletCoins& coins, const std::string* pstrAccount,
                            int nMinDepth, IsMineFilter filter, Live fnLive, CAmount& nBalance)
{
    const int nFilter = FilterIndex(filter);
    if (nFilter < 0)
        return false;
    Update(wallet, coins);
    // One failed settled transaction blocks the kept answer for every account and both filters,
    // until it is worked out again without failing.
    if (nFailed != 0)
        return false;
    // Stands in for an account with no settled transactions, whose live ones may still count.
    // Using find keeps queries for unknown names from adding entries to mapAccounts.
    static const Totals none;
    const auto it = pstrAccount != nullptr ? mapAccounts.find(*pstrAccount) : mapAccounts.end();
    const Totals& sums = pstrAccount == nullptr ? totals : it != mapAccounts.end() ? it->second : none;
    Wide nReceived = ReceivedAtDepth(wallet, sums, pstrAccount, nMinDepth, nFilter);
    Wide nSpent = sums.anSpent[nFilter];
    // Includes receipts that nMinDepth leaves out, so the range test can refuse more often than
    // needed but never too seldom.
    Wide nMagnitude = sums.anMagnitude[nFilter];
    try {
        for (const CWalletCoins::LiveTx& live : coins.Live())
            fnLive(*live.tx, nReceived, nSpent, nMagnitude);
    } catch (const std::runtime_error&) {
        // The walk fails where it fails.
        return false;
    }
    // The walk's sum after each amount is within what all of them add up to.
    if (nMagnitude > std::numeric_limits<CAmount>::max() || !MoneyRange(static_cast<CAmount>(nMagnitude)))
        return false;
    // The narrowing cannot overflow: received minus spent is no larger in size than nMagnitude,
    // which was just found within the money range.
    nBalance = static_cast<CAmount>(nReceived - nSpent);
    return true;
}

bool CWalletAmounts::WalletWide(const CWallet& wallet, const CWalletCoins& coins, int nMinDepth, IsMineFilter filter,
                                CAmount& nBalance)
{
    AssertLockHeld(cs_main);
    return Answer(wallet, coins, nullptr, nMinDepth, filter,
                  [&](const CWalletTx& wtx, Wide& nReceived, Wide& nSpent, Wide& nMagnitude) {
                      AssertLockHeld(cs_main);
                      WalletWideTerms terms;
                      if (!ReadWalletWide(wtx, filter, terms))
                          return;
                      for (const COutputEntry& r : terms.listReceived) {
                          if (terms.nDepth >= nMinDepth)
                              nReceived += r.amount;
                          // Added whatever the depth, as Count does for settled receipts.
                          nMagnitude += Magnitude(static_cast<Wide>(r.amount));
                      }
                      for (const COutputEntry& s : terms.listSent) {
                          nSpent += s.amount;
                          nMagnitude += Magnitude(static_cast<Wide>(s.amount));
                      }
                      nSpent += terms.nFee;
                      nMagnitude += Magnitude(static_cast<Wide>(terms.nFee));
                  },
                  nBalance);
}

bool CWalletAmounts::Account(const CWallet& wallet, const CWalletCoins& coins, const std::string& strAccount,
                             int nMinDepth, IsMineFilter filter, CAmount& nBalance)
{
    AssertLockHeld(cs_main);
    return Answer(wallet, coins, &strAccount, nMinDepth, filter,
                  [&](const CWalletTx& wtx, Wide& nReceived, Wide& nSpent, Wide& nMagnitude) {
                      AssertLockHeld(cs_main);
                      AccountTerms terms;
                      if (!ReadAccount(wtx, strAccount, filter, terms))
                          return;
                      // Depth gates receipts alone; what was sent and the fee count at any depth
                      // that ReadAccount lets through.
                      if (terms.nReceived != 0 && terms.nDepth >= nMinDepth)
                          nReceived += terms.nReceived;
                      // The cast comes first so that the addition itself is done in 128 bits.
                      nSpent += static_cast<Wide>(terms.nSent) + terms.nFee;
                      nMagnitude += Magnitude(static_cast<Wide>(terms.nReceived)) +
                                    Magnitude(static_cast<Wide>(terms.nSent)) + Magnitude(static_cast<Wide>(terms.nFee));
                  },
                  nBalance);
}
