/*
 * Answers how settled a wallet transaction is and what it is worth to the wallet. Depth comes from
 * the recorded block hash, index and Merkle branch, checked against the active chain; the trust
 * and maturity answers are built on that depth. Debit and credit sums are worked out on first use
 * and kept with a flag until MarkDirty clears the flags, so a change in ownership, spends or
 * conflicts has to be followed by that call. Which outputs are the wallet's is cached apart from
 * the sums and compared with two counters of the wallet. Code that reads the chain needs cs_main.
 */
#include "wallet/wallettx.h"

#include "chainparams.h"
#include "chainrules.h"
#include "chainstate.h"
#include "logging.h"
#include "masternode/spork.h"
#include "masternode/transactionlocks.h"
#include "networkclock.h"
#include "txchecks.h"
#include "txmempool.h"
#include "utilstrencodings.h"
#include "wallet/wallet.h"
#include "wallet/walletdb.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <stdexcept>

namespace {

/** The keys of the fields the stored form packs into the value map, and takes out again. */
const char* const PACKED_KEYS[] = {"fromaccount", "version", "spent", "n", "timesmart"};

/** The money-range test of a running sum: the error names the operation. */
void CheckSum(CAmount nSum, const char* pszOperation)
{
    // A negative sum fails as well as one that is too large.
    if (!MoneyRange(nSum))
        throw std::runtime_error(std::string(pszOperation) + " : value out of range");
}

} // namespace

// --- CMerkleTx ------------------------------------------------------------------------------

int CMerkleTx::SetMerkleBranch(const CBlock& block)
{
    AssertLockHeld(cs_main);
    hashBlock = block.GetHash();
    // The member itself is the loop counter, so after the break it holds the transaction's
    // position in the block.
    for (nIndex = 0; nIndex < static_cast<int>(block.vtx.size()); nIndex++) {
        if (block.vtx[nIndex].GetHash() == GetHash())
            break;
    }
    // With -1 the depth methods treat the transaction as being in no block, even though hashBlock
    // stays set.
    if (nIndex == static_cast<int>(block.vtx.size())) {
        vMerkleBranch.clear();
        nIndex = -1;
        LogFormatted("ERROR: SetMerkleBranch() : couldn't find tx in block\n");
        return 0;
    }
    vMerkleBranch = block.GetMerkleBranch(nIndex);

    // The branch is kept even when the block is not indexed or not on the active chain; only the
    // returned depth is 0, and a later depth query can still find the block.
    const BlockMap::iterator mi = mapBlockIndex.find(hashBlock);
    if (mi == mapBlockIndex.end())
        return 0;
    const CBlockIndex* pindex = mi->second;
    if (pindex == nullptr || !chainActive.Contains(pindex))
        return 0;
    // The block itself counts: at height 100 the depth is 1 with the tip at 100 and 6 with the tip
    // at 105.
    return chainActive.Height() - pindex->nHeight + 1;
}

// Returns 0 for anything not proven to be in the active chain. pindexRet is written only on
// success, so the caller has to initialise it.
int CMerkleTx::GetDepthInMainChainInternal(const CBlockIndex*& pindexRet) const
{
    AssertLockHeld(cs_main);
    if ((hashBlock == 0) || nIndex == -1)
        return 0;
    const BlockMap::iterator mi = mapBlockIndex.find(hashBlock);
    if (mi == mapBlockIndex.end())
        return 0;
    const CBlockIndex* pindex = mi->second;
    if (pindex == nullptr || !chainActive.Contains(pindex))
        return 0;
    // Chain membership is tested on each call because a reorganisation can change it; the branch
    // is hashed until it matches once.
    if (!fMerkleVerified) {
        if (CBlock::CheckMerkleBranch(GetHash(), vMerkleBranch, nIndex) != pindex->hashMerkleRoot)
            return 0;
        fMerkleVerified = true;
    }
    pindexRet = pindex;
    return chainActive.Height() - pindex->nHeight + 1;
}

int CMerkleTx::GetDepthInMainChain(const CBlockIndex*& pindexRet, bool enableIX) const
{
    AssertLockHeld(cs_main);
    const int nResult = GetDepthInMainChainInternal(pindexRet);
    // Splits depth 0 in two: 0 means waiting in the memory pool, -1 means in neither the chain nor
    // the pool. IsTrustedFinal and ReacceptWalletTransactions depend on the sign.
    if (nResult == 0 && !mempool.Exists(GetHash()))
        return -1;
    return enableIX ? WithLockDepth(nResult) : nResult;
}

int CMerkleTx::WithLockDepth(int nDepth) const
{
    // A depth of -1 is never raised, so a lock cannot make up for a transaction missing from chain
    // and pool. With 6 signatures, depth 2 becomes 2 plus the lock depth, while depth 6 stays 6.
    if (nDepth >= 0 && nDepth <= 5 && GetTransactionLockSignatures() > 5)
        return nDepth + GetTransactionLockVotes().GetLockDepth();
    return nDepth;
}

int CMerkleTx::GetDepthInMainChain(bool enableIX) const
{
    const CBlockIndex* pindexRet = nullptr;
    return GetDepthInMainChain(pindexRet, enableIX);
}

int CMerkleTx::GetTransactionLockSignatures() const
{
    // The negative results are states, not counts. They fail the "more than 5" test in
    // WithLockDepth, so no lock depth is added during a fork warning or with the spork off.
    if (fLargeWorkForkFound || fLargeWorkInvalidChainFound)
        return -2;
    if (!IsSporkActive(SPORK_2_VEXLITX))
        return -3;
    return GetTransactionLockVotes().CountLockSignatures(GetHash());
}

int CMerkleTx::GetBlocksToMaturity() const
{
    LOCK(cs_main);
    if (!(IsCoinBase() || IsCoinStake()))
        return 0;
    return BlocksToMaturityAtDepth(GetDepthInMainChain());
}

int CMerkleTx::BlocksToMaturityAtDepth(int nDepth)
{
    // With a maturity of 100, depth 1 leaves 100 blocks, depth 101 leaves none and depth -1 leaves
    // 102.
    return std::max(0, (Params().CoinbaseMaturity() + 1) - nDepth);
}

// --- CWalletTx ------------------------------------------------------------------------------

void CWalletTx::Init(const CWallet* pwalletIn)
{
    pwallet = pwalletIn;
    mapValue.clear();
    vOrderForm.clear();
    fTimeReceivedIsTxTime = 0;
    nTimeReceived = 0;
    nTimeSmart = 0;
    fFromMe = 0;
    strFromAccount.clear();
    // No position yet; AddToWallet gives a new entry the next one.
    nOrderPos = -1;
    ClearCaches();
    ForgetFacts();
    nDebitCached = nCreditCached = nImmatureCreditCached = nAvailableCreditCached = 0;
    nWatchDebitCached = nWatchCreditCached = nImmatureWatchCreditCached = nAvailableWatchCreditCached = 0;
}

// Only the flags are reset. The old amounts stay behind, but they are not read while their flag is
// false.
void CWalletTx::ClearCaches()
{
    fDebitCached = fCreditCached = fImmatureCreditCached = fAvailableCreditCached = false;
    fWatchDebitCached = fWatchCreditCached = fImmatureWatchCreditCached = fAvailableWatchCreditCached = false;
}

void CWalletTx::MarkDirty()
{
    ClearCaches();
    if (pwallet != nullptr)
        pwallet->NoteTxChanged(GetHash());
}

// AddToWallet calls this once the entry is in the map, so that nothing worked out for the source
// object or another wallet is carried over. The pointer is set first because MarkDirty reports to
// the wallet it names.
void CWalletTx::BindWallet(const CWallet* pwalletIn)
{
    pwallet = pwalletIn;
    ForgetFacts();
    MarkDirty();
}

void CWalletTx::ForgetFacts()
{
    vOutputMine.clear();
    nMineAdditions = nMineChanges = 0;
    fMineCached = false;
    const CTransaction& tx = *this;
    nKind = tx.IsCoinBase() ? KIND_COINBASE : tx.IsCoinStake() ? KIND_COINSTAKE : KIND_PLAIN;
}

// The index is not checked here: i must be below vout.size(), as IsTrustedFinal tests for a
// parent's output before asking.
IsMineType CWalletTx::OutputIsMine(unsigned int i) const
{
    // Read before asking: a change made meanwhile leaves the stamps behind the store.
    const uint64_t nChanges = pwallet->GetOwnershipChanges();
    const uint64_t nAdditions = pwallet->GetForeignOwnershipAdditions();
    // Nothing cached, or a change that may have altered any class: each output is asked again.
    if (!fMineCached || nChanges != nMineChanges) {
        vOutputMine.resize(vout.size());
        for (unsigned int n = 0; n < vout.size(); n++)
            vOutputMine[n] = pwallet->IsMine(vout[n]);
    } else if (nAdditions != nMineAdditions) {
        // A new key or script makes no owned output another class; it can make one owned.
        for (unsigned int n = 0; n < vout.size(); n++) {
            // With cached classes of "no" and "spendable", only the first output is asked again.
            if (vOutputMine[n] == ISMINE_NO)
                vOutputMine[n] = pwallet->IsMine(vout[n]);
        }
    }
    nMineChanges = nChanges;
    nMineAdditions = nAdditions;
    fMineCached = true;
    return vOutputMine[i];
}

void CWalletTx::PackMapValue()
{
    mapValue["fromaccount"] = strFromAccount;
    WriteOrderPos(nOrderPos, mapValue);
    if (nTimeSmart != 0)
        mapValue["timesmart"] = std::to_string(nTimeSmart);
}

// Keeps the packed fields from appearing among the ordinary entries of mapValue, since they live
// in members of their own.
void CWalletTx::StripMapValue()
{
    for (const char* pszKey : PACKED_KEYS)
        mapValue.erase(pszKey);
}

// Takes one stored entry: a packed key fills its member, any other goes into mapValue. nTaken must
// start at 0 and be passed through all entries of one transaction.
void CWalletTx::TakeMapEntry(std::string&& strKey, std::string&& strValue, unsigned int& nTaken)
{
    const auto it = std::find_if(std::begin(PACKED_KEYS), std::end(PACKED_KEYS),
                                 [&](const char* pszKey) { return strKey == pszKey; });
    if (it == std::end(PACKED_KEYS)) {
        // The end hint is cheap when keys arrive sorted and harmless otherwise; a repeated key
        // keeps its first value.
        mapValue.emplace_hint(mapValue.end(), std::move(strKey), std::move(strValue));
        return;
    }
    // One bit for each position in PACKED_KEYS: "fromaccount" is 1, "n" is 8, "timesmart" is 16. A
    // second entry with the same key finds its bit set and is ignored, so the first wins here too.
    const unsigned int nBit = 1u << (it - std::begin(PACKED_KEYS));
    if ((nTaken & nBit) != 0)
        return;
    nTaken |= nBit;
    // "version" and "spent" match no branch, so their values are dropped.
    if (strKey == "fromaccount")
        strFromAccount = std::move(strValue);
    else if (strKey == "n")
        nOrderPos = StringToInt64(strValue);
    else if (strKey == "timesmart")
        nTimeSmart = static_cast<uint32_t>(std::strtoll(strValue.c_str(), nullptr, 10));
}

int64_t CWalletTx::GetTxTime() const
{
    return nTimeSmart != 0 ? nTimeSmart : nTimeReceived;
}

bool CWalletTx::IsTrusted() const
{
    AssertLockHeld(cs_main);
    // Finality is judged for the next block, the earliest one that could include the transaction.
    return IsTrustedAt(chainActive.Height() + 1, GetAdjustedTime());
}

bool CWalletTx::IsTrustedAt(int nNextHeight, int64_t nNow) const
{
    AssertLockHeld(cs_main);
    // The depth includes any lock depth, so a locked transaction still in the pool can reach 1 and
    // be trusted without a confirmation.
    return IsFinalTx(*this, nNextHeight, nNow) && IsTrustedFinal(GetDepthInMainChain(true));
}

// Expects the caller to have tested finality, and takes the depth so that it need not be worked
// out again.
bool CWalletTx::IsTrustedFinal(int nDepth) const
{
    AssertLockHeld(cs_main);
    if (nDepth >= 1)
        return true;
    if (nDepth < 0)
        return false;
    if (!bSpendZeroConfChange || GetDebit(ISMINE_ALL) <= 0)
        return false;
    // Unconfirmed and from the wallet: only when every parent output is the wallet's to spend.
    for (const CTxIn& txin : vin) {
        // One input whose parent the wallet does not hold is enough to refuse trust. The class
        // must be exactly spendable, so a watch-only parent output fails too.
        const CWalletTx* parent = pwallet->GetWalletTx(txin.prevout.hash);
        if (parent == nullptr || txin.prevout.n >= parent->vout.size())
            return false;
        if (parent->OutputIsMine(txin.prevout.n) != ISMINE_SPENDABLE)
            return false;
    }
    return true;
}

// Each ownership class has its own flag and amount, so one filter's answer never stands in for
// another's. With 3 coins spendable and 2 watch-only, a filter of both gives 5 and a filter of
// spendable gives 3. compute runs only for a class that is asked for and not yet cached.
template <typename Compute>
CAmount CWalletTx::CachedSum(const IsMineFilter& filter, bool& fSpendCached, CAmount& nSpend, bool& fWatchCached,
                             CAmount& nWatch, const char* pszOperation, Compute compute) const
{
    CAmount nSum = 0;
    if (filter & ISMINE_SPENDABLE) {
        if (!fSpendCached) {
            nSpend = compute(ISMINE_SPENDABLE);
            fSpendCached = true;
        }
        nSum += nSpend;
        CheckSum(nSum, pszOperation);
    }
    if (filter & ISMINE_WATCH_ONLY) {
        if (!fWatchCached) {
            nWatch = compute(ISMINE_WATCH_ONLY);
            fWatchCached = true;
        }
        nSum += nWatch;
        CheckSum(nSum, pszOperation);
    }
    return nSum;
}

CAmount CWalletTx::GetDebit(const IsMineFilter& filter) const
{
    if (vin.empty())
        return 0;
    return CachedSum(filter, fDebitCached, nDebitCached, fWatchDebitCached, nWatchDebitCached,
                     "CWallet::GetDebit()", [&](IsMineFilter part) { return pwallet->GetDebit(*this, part); });
}

CAmount CWalletTx::GetCredit(const IsMineFilter& filter) const
{
    // An immature coinbase credits nothing yet; a coinstake does.
    if (IsCoinBase() && GetBlocksToMaturity() > 0)
        return 0;
    // Maturity is tested before the cache is touched, so the zero of an immature coinbase is never
    // stored and the credit appears at maturity without a MarkDirty.
    return CachedSum(filter, fCreditCached, nCreditCached, fWatchCreditCached, nWatchCreditCached,
                     "CWallet::GetCredit()", [&](IsMineFilter part) { return pwallet->GetCredit(*this, part); });
}

// Each caller passes the flag and amount that belong to its filter; mixing them would return one
// class's credit for the other.
CAmount CWalletTx::ImmatureCredit(bool fUseCache, bool& fCached, CAmount& nCached, const IsMineFilter& filter) const
{
    LOCK(cs_main);
    const CBlockIndex* pindexRet = nullptr;
    // Tested ahead of the cache, so a cached amount stops counting once the transaction matures or
    // leaves the active chain. The internal depth is used because lock votes must not pass for a
    // block.
    if ((IsCoinBase() || IsCoinStake()) && GetBlocksToMaturity() > 0 && GetDepthInMainChainInternal(pindexRet) > 0) {
        if (fUseCache && fCached)
            return nCached;
        nCached = pwallet->GetCredit(*this, filter);
        fCached = true;
        return nCached;
    }
    return 0;
}

CAmount CWalletTx::GetImmatureCredit(bool fUseCache) const
{
    return ImmatureCredit(fUseCache, fImmatureCreditCached, nImmatureCreditCached, ISMINE_SPENDABLE);
}

CAmount CWalletTx::GetImmatureWatchOnlyCredit(bool fUseCache) const
{
    return ImmatureCredit(fUseCache, fImmatureWatchCreditCached, nImmatureWatchCreditCached, ISMINE_WATCH_ONLY);
}

CAmount CWalletTx::AvailableCredit(bool fUseCache, bool& fCached, CAmount& nCached, const IsMineFilter& filter,
                                   const char* pszOperation) const
{
    if (pwallet == nullptr)
        return 0;
    if (IsCoinBase() && GetBlocksToMaturity() > 0)
        return 0;
    // Without fUseCache the sum is worked out afresh, and the cache is still refreshed below.
    if (fUseCache && fCached)
        return nCached;
    LOCK(cs_main);
    CAmount nCredit = 0;
    const uint256& hashTx = GetHash();
    for (unsigned int i = 0; i < vout.size(); i++) {
        // Outputs of 5, 3 and 2 coins, all matching the filter and the 3 spent, give 7. The cached
        // sum does not notice a later spend by itself, which is why SyncTransaction marks the
        // parents dirty.
        if (!pwallet->IsSpent(hashTx, i)) {
            CheckSum(vout[i].nValue, "CWallet::GetCredit()");
            if (OutputIsMine(i) & filter)
                nCredit += vout[i].nValue;
            CheckSum(nCredit, pszOperation);
        }
    }
    // Stored only after the whole loop, so a throw from CheckSum leaves the cached pair as it was.
    nCached = nCredit;
    fCached = true;
    return nCredit;
}

CAmount CWalletTx::GetAvailableCredit(bool fUseCache) const
{
    return AvailableCredit(fUseCache, fAvailableCreditCached, nAvailableCreditCached, ISMINE_SPENDABLE,
                           "CWalletTx::GetAvailableCredit()");
}

CAmount CWalletTx::GetAvailableWatchOnlyCredit(bool fUseCache) const
{
    return AvailableCredit(fUseCache, fAvailableWatchCreditCached, nAvailableWatchCreditCached, ISMINE_WATCH_ONLY,
                           "CWalletTx::GetAvailableWatchOnlyCredit()");
}

// With a debit of 10, an output of 6 to someone else and change of 3.9, listSent holds the 6 and
// nFee is 0.1.
void CWalletTx::GetAmounts(std::list<COutputEntry>& listReceived, std::list<COutputEntry>& listSent, CAmount& nFee,
                           std::string& strSentAccount, const IsMineFilter& filter) const
{
    nFee = 0;
    listReceived.clear();
    listSent.clear();
    strSentAccount = strFromAccount;

    const CAmount nDebit = GetDebit(filter);
    // Negative when the outputs exceed the debit, as in a coin-stake that pays out its reward.
    if (nDebit > 0)
        nFee = nDebit - GetValueOut();

    bool fSpendsZerocoin = false;
    for (const CTxIn& txin : vin)
        fSpendsZerocoin = fSpendsZerocoin || txin.IsZerocoinSpend() || txin.IsZerocoinPublicSpend();

    for (unsigned int i = 0; i < vout.size(); ++i) {
        const CTxOut& txout = vout[i];
        const IsMineType fIsMine = pwallet->IsMine(txout);
        if (nDebit > 0) {
            // Change is neither sent nor received.
            if (pwallet->IsChange(txout))
                continue;
        } else if (!(fIsMine & filter) && !fSpendsZerocoin) {
            continue;
        }

        CDestination address;
        // An unreadable destination is only logged and the output is still listed. Coinbases and
        // coin-stakes are left out of the log, as a coin-stake's marker output has no destination.
        if (!txout.IsZerocoinMint() && !ExtractDestination(txout.scriptPubKey, address) && !IsCoinStake() &&
            !IsCoinBase())
            LogFormatted("CWalletTx::GetAmounts: Unknown transaction type found, txid %s\n", GetHash().ToString());
        if (txout.IsZerocoinMint())
            address = CNoDestination();

        const COutputEntry output = {address, txout.nValue, static_cast<int>(i)};
        if (nDebit > 0)
            listSent.push_back(output);
        // Not an alternative to the test above: a payment of 4 to one's own address that is not
        // change is listed as 4 sent and 4 received.
        if (fIsMine & filter)
            listReceived.push_back(output);
    }
}

void CWalletTx::GetAccountAmounts(const std::string& strAccount, CAmount& nReceived, CAmount& nSent, CAmount& nFee,
                                  const IsMineFilter& filter) const
{
    nReceived = nSent = nFee = 0;
    CAmount allFee;
    std::string strSentAccount;
    std::list<COutputEntry> listReceived;
    std::list<COutputEntry> listSent;
    GetAmounts(listReceived, listSent, allFee, strSentAccount, filter);

    // Sent amounts and the fee belong to the account the transaction was made from, received
    // amounts to the account that the address book gives for the destination.
    if (strAccount == strSentAccount) {
        for (const COutputEntry& s : listSent)
            nSent += s.amount;
        nFee = allFee;
    }
    // Guards mapAddressBook during the lookups.
    LOCK(pwallet->cs_wallet);
    for (const COutputEntry& r : listReceived) {
        const auto mi = pwallet->mapAddressBook.find(r.destination);
        if (mi != pwallet->mapAddressBook.end()) {
            if (mi->second.name == strAccount)
                nReceived += r.amount;
        } else if (strAccount.empty()) {
            // A destination missing from the address book counts for the account with the empty
            // name.
            nReceived += r.amount;
        }
    }
}

std::set<uint256> CWalletTx::GetConflicts() const
{
    std::set<uint256> result;
    if (pwallet != nullptr) {
        const uint256 myHash = GetHash();
        result = pwallet->GetConflicts(myHash);
        // A transaction does not conflict with itself; the erase does nothing if the hash is not
        // in the set.
        result.erase(myHash);
    }
    return result;
}

bool CWalletTx::WriteToDisk(CWalletDB* pwalletdb) const
{
    // Using the caller's handle keeps the write in the caller's transaction and saves opening and
    // closing a handle per record, which matters in a rescan.
    if (pwalletdb != nullptr)
        return pwalletdb->WriteTx(GetHash(), *this);
    return CWalletDB(pwallet->strWalletFile).WriteTx(GetHash(), *this);
}
