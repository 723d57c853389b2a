/*
 * Implements the wallet's basic queries: which outputs are its own, what a transaction debits or
 * credits, which coins are spent or locked, and the balances. Balances take two routes to the same
 * figure: sums kept in the coins member, brought up to date on each query, and a full walk over
 * mapWallet, which serves as fallback and as cross-check. The kept sums therefore depend on being
 * told of changes, through the map's observer, NoteTxChanged or MarkDirty. Most of this state is
 * guarded by cs_wallet, and cs_main is taken before it where both are needed.
 */
#include "wallet/wallet.h"

#include "base58.h"
#include "chainrules.h"
#include "chainstate.h"
#include "networkclock.h"
#include "txchecks.h"
#include "wallet/walletcrosscheck.h"
#include "wallet/walletdb.h"
#include "wallet/walletrpcguards.h"
#include "wallet/zzelqtracker.h"

#include <list>
#include <stdexcept>
#include <string>

CWallet* pwalletMain = nullptr;
std::atomic<bool> bSpendZeroConfChange(false);

namespace {

// Callers apply this to the running total after each addition, so a sum that leaves the money
// range is stopped at the step where it happens instead of being carried on.
void CheckMoneyRange(CAmount nValue, const char* pszOperation)
{
    if (!MoneyRange(nValue))
        throw std::runtime_error(std::string(pszOperation) + " : value out of range");
}

} // namespace

CWallet::CWallet()
    : pwalletdbEncryption(nullptr), nWalletVersion(FEATURE_BASE), nWalletMaxVersion(FEATURE_BASE), nNextResend(0),
      nLastResend(0), zwalletMain(nullptr), fFileBacked(false), fWalletUnlockAnonymizeOnly(false),
      fBackupMints(false), zzelqTracker(nullptr), nMasterKeyMaxID(0), nHashInterval(22), nStakeSplitThreshold(2000),
      fMultiSendStake(false), fMultiSendMasternodeReward(false), fMultiSendNotify(false), nLastMultiSendHeight(0),
      fCombineDust(false), nAutoCombineThreshold(0), nOrderPosNext(0), nTimeFirstKey(0)
{
    LOCK(cs_wallet);
    // Registered in the constructor, before any transaction can enter the map, so the kept coins
    // miss no change.
    mapWallet.SetObserver(&coins);
}

// The only constructor here that makes the wallet file-backed; the default one leaves fFileBacked
// false and the file name empty.
CWallet::CWallet(const std::string& strWalletFileIn) : CWallet()
{
    strWalletFile = strWalletFileIn;
    fFileBacked = true;
    SetSeedWalletFile(strWalletFile);
}

CWallet::~CWallet()
{
    delete pwalletdbEncryption;
    pwalletdbEncryption = nullptr;
    // The zerocoin wallet is not the wallet's to delete.
    delete zzelqTracker;
    zzelqTracker = nullptr;
}

int CWallet::GetVersion() const
{
    LOCK(cs_wallet);
    return nWalletVersion;
}

// Compares against nWalletMaxVersion, not the nWalletVersion that GetVersion returns, so the two
// answers can differ.
bool CWallet::CanSupportFeature(WalletFeature wf) const
{
    LOCK(cs_wallet);
    return nWalletMaxVersion >= wf;
}

// Counts only hashes that already have an entry in mapRequestCount; others are ignored and create
// none.
void CWallet::Inventory(const uint256& hash)
{
    LOCK(cs_wallet);
    const auto mi = mapRequestCount.find(hash);
    if (mi != mapRequestCount.end())
        mi->second++;
}

bool CWallet::UpdatedTransaction(const uint256& hashTx)
{
    LOCK(cs_wallet);
    if (mapWallet.count(hashTx) == 0)
        return false;
    NotifyTransactionChanged(this, hashTx, CHANGE_UPDATED);
    return true;
}

// Forwards to the key store, which gives the staking interface its GetKey without a second place
// where keys are looked up.
bool CWallet::GetKey(const CKeyID& address, CKey& keyOut) const
{
    return CCryptoKeyStore::GetKey(address, keyOut);
}

int64_t CWallet::GetStakeSplitThreshold() const
{
    LOCK(cs_wallet);
    return static_cast<int64_t>(nStakeSplitThreshold);
}

// --- Ownership, credit and debit --------------------------------------------------------------

const CWalletTx* CWallet::GetWalletTx(const uint256& hash) const
{
    // The pointer leads into mapWallet and the lock is released on return, so a caller must hold
    // cs_wallet for as long as it uses the result. Null means the wallet does not have the
    // transaction.
    LOCK(cs_wallet);
    const auto it = mapWallet.find(hash);
    return it == mapWallet.end() ? nullptr : &it->second;
}

IsMineType CWallet::IsMine(const CTxOut& txout) const
{
    return ::IsMine(*this, txout.scriptPubKey);
}

IsMineType CWallet::IsMineInput(const CTxIn& txin) const
{
    LOCK(cs_wallet);
    const auto mi = mapWallet.find(txin.prevout.hash);
    // The index comes from the input and may exceed the outputs of the stored transaction, so it
    // is checked before use. An input whose previous transaction is not in the wallet counts as
    // not ours.
    if (mi != mapWallet.end() && txin.prevout.n < mi->second.vout.size())
        return mi->second.OutputIsMine(txin.prevout.n);
    return ISMINE_NO;
}

CAmount CWallet::GetDebitInput(const CTxIn& txin, const IsMineFilter& filter) const
{
    LOCK(cs_wallet);
    const auto mi = mapWallet.find(txin.prevout.hash);
    if (mi != mapWallet.end() && txin.prevout.n < mi->second.vout.size()) {
        // Ownership is a bit mask: the value counts when it shares at least one bit with the
        // filter, so one call can cover spendable and watch-only outputs together.
        if (mi->second.OutputIsMine(txin.prevout.n) & filter)
            return mi->second.vout[txin.prevout.n].nValue;
    }
    return 0;
}

CAmount CWallet::GetDebit(const CTransaction& tx, const IsMineFilter& filter) const
{
    CAmount nDebit = 0;
    for (const CTxIn& txin : tx.vin) {
        nDebit += GetDebitInput(txin, filter);
        CheckMoneyRange(nDebit, "CWallet::GetDebit()");
    }
    return nDebit;
}

CAmount CWallet::GetCredit(const CTxOut& txout, const IsMineFilter& filter) const
{
    CheckMoneyRange(txout.nValue, "CWallet::GetCredit()");
    return (IsMine(txout) & filter) ? txout.nValue : 0;
}

CAmount CWallet::GetCredit(const CTransaction& tx, const IsMineFilter& filter) const
{
    CAmount nCredit = 0;
    for (const CTxOut& txout : tx.vout) {
        nCredit += GetCredit(txout, filter);
        CheckMoneyRange(nCredit, "CWallet::GetCredit()");
    }
    return nCredit;
}

// A heuristic: an output is change when it is ours and its address is not in the address book. A
// payment to one's own address without an entry there counts as change too, as does an own script
// from which no address can be extracted.
bool CWallet::IsChange(const CTxOut& txout) const
{
    if (IsMine(txout) == ISMINE_NO)
        return false;
    CDestination address;
    if (!ExtractDestination(txout.scriptPubKey, address))
        return true;
    LOCK(cs_wallet);
    return mapAddressBook.count(address) == 0;
}

bool CWallet::IsSpent(const uint256& hash, unsigned int n) const
{
    const COutPoint outpoint(hash, n);
    // Several wallet transactions can name the same outpoint, for instance after a conflict, so
    // all are tried until one counts. Depth 0 is enough: an unconfirmed spender already makes the
    // output spent. No lock is taken here, so the caller must hold the ones guarding these maps.
    const auto range = mapTxSpends.equal_range(outpoint);
    for (auto it = range.first; it != range.second; ++it) {
        const auto mit = mapWallet.find(it->second);
        // A conflicted spender spends nothing.
        if (mit != mapWallet.end() && mit->second.GetDepthInMainChain(true) >= 0)
            return true;
    }
    return false;
}

// This method and the four after it work on a set in memory without taking a lock or writing to
// the wallet file; callers provide the locking.
bool CWallet::IsLockedCoin(const uint256& hash, unsigned int n) const
{
    return setLockedCoins.count(COutPoint(hash, n)) > 0;
}

void CWallet::LockCoin(const COutPoint& output)
{
    setLockedCoins.insert(output);
}

void CWallet::UnlockCoin(const COutPoint& output)
{
    setLockedCoins.erase(output);
}

void CWallet::UnlockAllCoins()
{
    setLockedCoins.clear();
}

// Appends to vOutpts without clearing it first.
void CWallet::ListLockedCoins(std::vector<COutPoint>& vOutpts) const
{
    for (const COutPoint& outpoint : setLockedCoins)
        vOutpts.push_back(outpoint);
}

// --- Balances ---------------------------------------------------------------------------------

template <typename Kept, typename Walked>
CAmount CWallet::KeptOrWalked(const char* pszOperation, Kept fnKept, Walked fnWalked) const
{
    LOCK2(cs_main, cs_wallet);
    // fnKept reports whether the kept coins can answer; only then is nBalance read, otherwise the
    // walk supplies the figure. The coins are updated first, under both locks, so no change can
    // slip in between the update and the read.
    const auto fnAnswer = [&]() {
        AssertLockHeld(cs_main);
        AssertLockHeld(cs_wallet);
        const CWalletCoins& coinsNow = CurrentCoins();
        CAmount nBalance;
        return fnKept(coinsNow, nBalance) ? nBalance : fnWalked();
    };
    if (!WalletCrossCheckOn())
        return fnAnswer();
    // With the cross-check on, the walk is handed over as well, so both routes must yield the same
    // amount for the same state.
    return CrossCheckSum(pszOperation, fnAnswer, fnWalked);
}

// The kept route adds three parts: the settled sum, the pending outputs still unspent, and the
// live transactions, whose amounts are worked out now. With a settled sum of 50, pending outputs
// of 10 (unspent) and 5 (spent) and a live amount of 3, the total is 50 + 10 + 3 = 63. The walk
// applies amount to every transaction instead, so the settled filter must select the same outputs
// that amount would count.
template <typename Amount>
CAmount CWallet::SumWallet(const char* pszOperation, IsMineFilter settled, Amount amount) const
{
    return KeptOrWalked(
        pszOperation,
        [&](const CWalletCoins& coinsNow, CAmount& nTotal) {
            AssertLockHeld(cs_main);
            nTotal = 0;
            if (settled != ISMINE_NO) {
                const CWalletCoins::SettledSums& sums = coinsNow.Sums();
                // The kept sums carry a flag for a total that left the money range. Throwing on it
                // here makes this route fail as the walk does.
                if (settled == ISMINE_SPENDABLE ? sums.fSpendableOutOfRange : sums.fWatchOnlyOutOfRange)
                    throw std::runtime_error(std::string(pszOperation) + " : value out of range");
                nTotal = settled == ISMINE_SPENDABLE ? sums.nSpendable : sums.nWatchOnly;
                for (const size_t nPending : coinsNow.Pending()) {
                    const CWalletCoins::Record& record = coinsNow.Settled()[nPending];
                    if ((record.nMine & settled) && !IsSpent(record.tx->GetHash(), record.n)) {
                        nTotal += record.nValue;
                        CheckMoneyRange(nTotal, pszOperation);
                    }
                }
            }
            for (const CWalletCoins::LiveTx& live : coinsNow.Live()) {
                nTotal += amount(*live.tx);
                CheckMoneyRange(nTotal, pszOperation);
            }
            // The kept outputs always answer these.
            return true;
        },
        [&]() {
            CAmount nTotal = 0;
            mapWallet.Walk([&](const CWalletTxMap::value_type& entry) {
                nTotal += amount(entry.second);
                CheckMoneyRange(nTotal, pszOperation);
            });
            return nTotal;
        });
}

namespace {

/** Not final at the next height, or untrusted and unconfirmed: still to confirm. */
bool IsUnconfirmed(const CWalletTx& wtx)
{
    AssertLockHeld(cs_main);
    return !IsFinalTx(wtx, chainActive.Height() + 1, GetAdjustedTime()) ||
           (!wtx.IsTrusted() && wtx.GetDepthInMainChain(true) == 0);
}

} // namespace

// The amounts are worked out afresh: a transaction's cached credit does not follow a spender
// that left the memory pool.

CAmount CWallet::GetBalance() const
{
    // Height and time are read once, and cs_main stays held through the sum, so every transaction
    // is judged against the same tip and the same moment.
    LOCK(cs_main);
    const int nNextHeight = chainActive.Height() + 1;
    const int64_t nNow = GetAdjustedTime();
    return SumWallet("CWallet::GetBalance()", ISMINE_SPENDABLE, [&](const CWalletTx& wtx) {
        return wtx.IsTrustedAt(nNextHeight, nNow) ? wtx.GetAvailableCredit(false) : 0;
    });
}

CAmount CWallet::GetUnconfirmedBalance() const
{
    // ISMINE_NO leaves out the settled and pending parts, so on the kept route only live
    // transactions are asked. Anything that can still be unconfirmed must therefore be kept as
    // live; the immature balances rely on the same rule.
    return SumWallet("CWallet::GetUnconfirmedBalance()", ISMINE_NO, [](const CWalletTx& wtx) {
        return IsUnconfirmed(wtx) ? wtx.GetAvailableCredit(false) : 0;
    });
}

CAmount CWallet::GetImmatureBalance() const
{
    return SumWallet("CWallet::GetImmatureBalance()", ISMINE_NO,
                     [](const CWalletTx& wtx) { return wtx.GetImmatureCredit(false); });
}

CAmount CWallet::GetWatchOnlyBalance() const
{
    LOCK(cs_main);
    const int nNextHeight = chainActive.Height() + 1;
    const int64_t nNow = GetAdjustedTime();
    return SumWallet("CWallet::GetWatchOnlyBalance()", ISMINE_WATCH_ONLY, [&](const CWalletTx& wtx) {
        return wtx.IsTrustedAt(nNextHeight, nNow) ? wtx.GetAvailableWatchOnlyCredit(false) : 0;
    });
}

CAmount CWallet::GetUnconfirmedWatchOnlyBalance() const
{
    return SumWallet("CWallet::GetUnconfirmedWatchOnlyBalance()", ISMINE_NO, [](const CWalletTx& wtx) {
        return IsUnconfirmed(wtx) ? wtx.GetAvailableWatchOnlyCredit(false) : 0;
    });
}

CAmount CWallet::GetImmatureWatchOnlyBalance() const
{
    return SumWallet("CWallet::GetImmatureWatchOnlyBalance()", ISMINE_NO,
                     [](const CWalletTx& wtx) { return wtx.GetImmatureWatchOnlyCredit(false); });
}

CAmount CWallet::GetWalletWideBalance(int nMinDepth, IsMineFilter filter) const
{
    return KeptOrWalked(
        "getbalance \"*\"",
        [&](const CWalletCoins& coinsNow, CAmount& nBalance) {
            // The kept amounts are worked out as they are read: through the wallet's own
            // (mutable) coins, which coinsNow is.
            AssertLockHeld(cs_wallet);
            return coins.Amounts().WalletWide(*this, coinsNow, nMinDepth, filter, nBalance);
        },
        [&]() {
            AssertLockHeld(cs_main);
            CAmount nBalance = 0;
            for (const auto& item : mapWallet) {
                CWalletAmounts::WalletWideTerms terms;
                if (!CWalletAmounts::ReadWalletWide(item.second, filter, terms))
                    continue;
                // The depth limit applies to receipts only, while sends and fees are deducted at
                // any depth. Having received 10 at depth 3 and sent 4 with a fee of 1 at depth 0,
                // the result is 5 for nMinDepth 1 but -5 for nMinDepth 6.
                if (terms.nDepth >= nMinDepth) {
                    for (const COutputEntry& r : terms.listReceived)
                        nBalance = AddToBalance(nBalance, r.amount, "getbalance");
                }
                for (const COutputEntry& s : terms.listSent)
                    nBalance = AddToBalance(nBalance, -s.amount, "getbalance");
                nBalance = AddToBalance(nBalance, -terms.nFee, "getbalance");
            }
            return nBalance;
        });
}

CAmount CWallet::GetAccountTxBalance(const std::string& strAccount, int nMinDepth, IsMineFilter filter) const
{
    return KeptOrWalked(
        "GetAccountBalance",
        [&](const CWalletCoins& coinsNow, CAmount& nBalance) {
            AssertLockHeld(cs_wallet);
            return coins.Amounts().Account(*this, coinsNow, strAccount, nMinDepth, filter, nBalance);
        },
        [&]() {
            AssertLockHeld(cs_main);
            CAmount nBalance = 0;
            for (const auto& entry : mapWallet) {
                CWalletAmounts::AccountTerms terms;
                if (!CWalletAmounts::ReadAccount(entry.second, strAccount, filter, terms))
                    continue;
                // As in the wallet-wide walk, only the received amount has to reach nMinDepth;
                // what the account sent and paid in fees is always taken off.
                if (terms.nReceived != 0 && terms.nDepth >= nMinDepth)
                    nBalance = AddToBalance(nBalance, terms.nReceived, "GetAccountBalance");
                nBalance = AddToBalance(nBalance, -terms.nSent, "GetAccountBalance");
                nBalance = AddToBalance(nBalance, -terms.nFee, "GetAccountBalance");
            }
            return nBalance;
        });
}

// Every read of the kept coins should come through here, since the update is what applies the
// changes noted since the last query. The reference is to the live member, so it is current only
// while the caller keeps its locks.
const CWalletCoins& CWallet::CurrentCoins() const
{
    coins.Update(*this);
    return coins;
}

// Marks a single transaction for rework, where MarkDirty discards everything. It can be const
// because coins is mutable.
void CWallet::NoteTxChanged(const uint256& hash) const
{
    LOCK(cs_wallet);
    coins.Changed(hash);
}

void CWallet::MarkDirty()
{
    LOCK(cs_wallet);
    // Two layers hold derived amounts, the kept coins and each transaction's own cache. Both are
    // dropped under one lock, as clearing one alone would let stale figures survive in the other.
    coins.Invalidate();
    for (auto& entry : mapWallet)
        entry.second.MarkDirty();
}

