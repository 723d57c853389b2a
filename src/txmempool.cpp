#include "txmempool.h"

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <exception>

#include "blockrecords.h"
#include "blocktree.h"
#include "chainparams.h"
#include "clientversion.h"
#include "coins.h"
#include "inputchecks.h"
#include "logging.h"
#include "policyestimator.h"
#include "streams.h"
#include "textformat.h"
#include "undo.h"
#include "utilmoneystr.h"
#include "validationstate.h"

CTxMemPool mempool{CFeeRate(DEFAULT_MIN_RELAY_TX_FEE)};

void AddMemPoolUnloadStep()
{
    AddUnloadBlockIndexStep([] { mempool.Clear(); });
}

namespace {

class CProcessMemPoolTxSource : public CMempoolTxSource
{
public:
    bool Lookup(const uint256& hash, CTransaction& tx) const override { return mempool.Lookup(hash, tx); }
};

CProcessMemPoolTxSource processMemPoolTxSource;

} // namespace

CMempoolTxSource& ProcessMemPoolTxSource()
{
    return processMemPoolTxSource;
}

namespace {

// The version a reader needs for the files this code writes.
const int32_t FEE_ESTIMATES_VERSION_NEEDED = 120000;

// Every broken pool invariant ends here: the condition goes to debug.log and to standard
// error, then the process stops, since the pool (and what was built from it) is wrong.
[[noreturn]] void PoolInvariantBroken(const char* pszCondition, const char* pszFile, int nLine)
{
    const std::string strReport =
        FormatToString("Memory pool invariant broken: %s (%s:%d)\n", pszCondition, pszFile, nLine);
    LogFormatted("%s", strReport);
    fputs(strReport.c_str(), stderr);
    fflush(stderr);
    std::abort();
}

#define POOL_INVARIANT(cond, text)                                  \
    do {                                                            \
        if (!(cond)) PoolInvariantBroken(text, __FILE__, __LINE__); \
    } while (0)

} // namespace

CTxMemPoolEntry::CTxMemPoolEntry(const CTransaction& txIn, const CAmount& nFeeIn, int64_t nTimeIn,
                                 double dPriorityIn, unsigned int nHeightIn)
    : tx(txIn), nFee(nFeeIn), nTime(nTimeIn), dPriority(dPriorityIn), nHeight(nHeightIn)
{
    nTxSize = ::GetSerializeSize(tx, SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
    nModSize = tx.GetModifiedSize(static_cast<unsigned int>(nTxSize));
}

CTxMemPoolEntry::CTxMemPoolEntry()
    : nFee(0), nTxSize(0), nModSize(0), nTime(0), dPriority(0.0), nHeight(MEMPOOL_HEIGHT)
{
}

double CTxMemPoolEntry::GetPriority(unsigned int currentHeight) const
{
    const unsigned int nAge = currentHeight - nHeight;
    const double dValue = static_cast<double>(tx.GetValueOut() + nFee);
    return dPriority + static_cast<double>(nAge) * dValue / static_cast<double>(nModSize);
}

CTxMemPool::CTxMemPool(const CFeeRate& minRelayFee)
    : fCheckPool(false), minRelayFeeRate(minRelayFee), nTransactionsUpdated(0),
      pEstimator(new CPolicyEstimator(CPolicyEstimator::DEFAULT_BUCKETS)), totalTxSize(0)
{
}

// Runs at process exit, when no other thread touches the pool.
CTxMemPool::~CTxMemPool() = default;

bool CTxMemPool::AddUnchecked(const uint256& hash, const CTxMemPoolEntry& entry,
                              const std::vector<CBigNum>& vSerials, const std::vector<CBigNum>& vMints)
{
    LOCK(cs);
    serials.Add(hash, vSerials);
    mints.Add(hash, vMints);
    auto inserted = mapTx.emplace(hash, entry);
    const CTransaction& tx = inserted.first->second.GetTx();
    if (!tx.HasZerocoinSpendInputs()) {
        for (uint32_t i = 0; i < tx.vin.size(); i++)
            mapNextTx[tx.vin[i].prevout] = CSpendingInput(&tx, i);
    }
    nTransactionsUpdated++;
    totalTxSize += entry.GetTxSize();
    return true;
}

void CTxMemPool::Remove(const CTransaction& origTx, std::list<CTransaction>& removed, bool fRecursive)
{
    LOCK(cs);
    const uint256 origHash = origTx.GetHash();
    std::deque<uint256> txToRemove;
    txToRemove.push_back(origHash);
    if (fRecursive && !mapTx.count(origHash)) {
        // Not in the pool (a block transaction): its pool children still have to go.
        for (uint32_t i = 0; i < origTx.vout.size(); i++) {
            auto it = mapNextTx.find(COutPoint(origHash, i));
            if (it != mapNextTx.end())
                txToRemove.push_back(it->second.ptx->GetHash());
        }
    }
    while (!txToRemove.empty()) {
        const uint256 hash = txToRemove.front();
        txToRemove.pop_front();
        auto itTx = mapTx.find(hash);
        if (itTx == mapTx.end())
            continue;
        const CTransaction& tx = itTx->second.GetTx();
        if (fRecursive) {
            for (uint32_t i = 0; i < tx.vout.size(); i++) {
                auto it = mapNextTx.find(COutPoint(hash, i));
                if (it != mapNextTx.end())
                    txToRemove.push_back(it->second.ptx->GetHash());
            }
        }
        for (const CTxIn& txin : tx.vin) {
            auto it = mapNextTx.find(txin.prevout);
            if (it != mapNextTx.end() && it->second.ptx == &tx)
                mapNextTx.erase(it);
        }
        serials.Erase(hash);
        mints.Erase(hash);
        removed.push_back(tx);
        totalTxSize -= itTx->second.GetTxSize();
        mapTx.erase(itTx);
        nTransactionsUpdated++;
    }
}

void CTxMemPool::RemoveConflicts(const CTransaction& tx, std::list<CTransaction>& removed)
{
    LOCK(cs);
    for (const CTxIn& txin : tx.vin) {
        auto it = mapNextTx.find(txin.prevout);
        if (it == mapNextTx.end())
            continue;
        // A copy: the removal erases the entry that holds the original.
        const CTransaction txConflict = *it->second.ptx;
        if (txConflict.GetHash() != tx.GetHash())
            Remove(txConflict, removed, true);
    }
}

void CTxMemPool::RemoveForBlock(const std::vector<CTransaction>& vtx, unsigned int nBlockHeight,
                                std::list<CTransaction>& conflicts)
{
    LOCK(cs);
    std::vector<CTxMemPoolEntry> entries;
    for (const CTransaction& tx : vtx) {
        auto it = mapTx.find(tx.GetHash());
        if (it != mapTx.end())
            entries.push_back(it->second);
    }
    pEstimator->SeenBlock(entries, static_cast<int>(nBlockHeight), minRelayFeeRate);
    for (const CTransaction& tx : vtx) {
        std::list<CTransaction> dummy;
        Remove(tx, dummy, false);
        RemoveConflicts(tx, conflicts);
        ClearPrioritisation(tx.GetHash());
    }
}

bool CTxMemPool::LookupSerial(const CBigNum& bnSerial, uint256& hashTx) const
{
    LOCK(cs);
    return serials.Lookup(bnSerial, hashTx);
}

bool CTxMemPool::LookupMint(const CBigNum& bnValue, uint256& hashTx) const
{
    LOCK(cs);
    return mints.Lookup(bnValue, hashTx);
}

void CTxMemPool::RemoveHolders(const CPoolZerocoinIndex& index, const std::vector<CBigNum>& vValues,
                               std::list<CTransaction>& removed)
{
    for (const CBigNum& bnValue : vValues) {
        uint256 hashHolder;
        if (!index.Lookup(bnValue, hashHolder))
            continue;
        // A copy: the removal erases the entry that holds the original.
        const CTransaction* ptx = Find(hashHolder);
        if (ptx != nullptr) {
            const CTransaction tx = *ptx;
            Remove(tx, removed, true);
        }
    }
}

void CTxMemPool::RemoveSerials(const std::vector<CBigNum>& vSerials, std::list<CTransaction>& removed)
{
    LOCK(cs);
    RemoveHolders(serials, vSerials, removed);
}

void CTxMemPool::RemoveMints(const std::vector<CBigNum>& vMints, std::list<CTransaction>& removed)
{
    LOCK(cs);
    RemoveHolders(mints, vMints, removed);
}

void CTxMemPool::RemoveCoinbaseSpends(const CCoinsViewCache* pcoins, unsigned int nMemPoolHeight,
                                      std::list<CTransaction>& removed)
{
    LOCK(cs);
    const unsigned int nMaturity = static_cast<unsigned int>(Params().CoinbaseMaturity());
    std::list<CTransaction> transactionsToRemove;
    for (const auto& item : mapTx) {
        const CTransaction& tx = item.second.GetTx();
        for (const CTxIn& txin : tx.vin) {
            // Zerocoin spends name no plain coin; Check skips them the same way.
            if (txin.IsZerocoinSpend() || txin.IsZerocoinPublicSpend())
                continue;
            if (mapTx.count(txin.prevout.hash))
                continue;
            const CCoins* coins = pcoins->AccessCoins(txin.prevout.hash);
            if (fCheckPool)
                POOL_INVARIANT(coins, "coins");
            if (!coins || ((coins->IsCoinBase() || coins->IsCoinStake()) &&
                           nMemPoolHeight - static_cast<unsigned int>(coins->nHeight) < nMaturity)) {
                transactionsToRemove.push_back(tx);
                break;
            }
        }
    }
    for (const CTransaction& tx : transactionsToRemove)
        Remove(tx, removed, true);
}

void CTxMemPool::Clear()
{
    LOCK(cs);
    mapTx.clear();
    mapNextTx.clear();
    serials.Clear();
    mints.Clear();
    totalTxSize = 0;
    ++nTransactionsUpdated;
}

void CTxMemPool::Reset()
{
    Clear();
    LOCK(cs);
    mapDeltas.clear();
    pEstimator.reset(new CPolicyEstimator(CPolicyEstimator::DEFAULT_BUCKETS));
    fCheckPool = false;
}

void CTxMemPool::Check(const CCoinsViewCache* pcoins) const
{
    if (!fCheckPool)
        return;

    LOCK(cs);
    LogIfCategory("mempool", "Checking mempool with %u transactions and %u inputs\n",
                  static_cast<unsigned int>(mapTx.size()), static_cast<unsigned int>(mapNextTx.size()));

    // The pool's transactions applied on top of the caller's coins; dropped unflushed.
    CCoinsViewCache mempoolDuplicate(const_cast<CCoinsViewCache*>(pcoins));
    uint64_t checkTotal = 0;
    std::list<const CTxMemPoolEntry*> waitingOnDependants;

    for (const auto& item : mapTx) {
        checkTotal += item.second.GetTxSize();
        const CTransaction& tx = item.second.GetTx();
        bool fDependsWait = false;
        for (uint32_t i = 0; i < tx.vin.size(); i++) {
            const CTxIn& txin = tx.vin[i];
            const bool fZerocoinInput = txin.IsZerocoinSpend() || txin.IsZerocoinPublicSpend();
            auto itParent = mapTx.find(txin.prevout.hash);
            if (itParent != mapTx.end()) {
                const CTransaction& tx2 = itParent->second.GetTx();
                POOL_INVARIANT(tx2.vout.size() > txin.prevout.n && !tx2.vout[txin.prevout.n].IsNull(),
                               "tx2.vout.size() > txin.prevout.n && !tx2.vout[txin.prevout.n].IsNull()");
                fDependsWait = true;
            } else if (!fZerocoinInput) {
                const CCoins* coins = pcoins->AccessCoins(txin.prevout.hash);
                POOL_INVARIANT(coins && coins->IsAvailable(txin.prevout.n),
                               "coins && coins->IsAvailable(txin.prevout.n)");
            }
            if (fZerocoinInput) {
                fDependsWait = false;
                continue;
            }
            auto itSpend = mapNextTx.find(txin.prevout);
            POOL_INVARIANT(itSpend != mapNextTx.end(), "it3 != mapNextTx.end()");
            POOL_INVARIANT(itSpend->second.ptx == &tx, "it3->second.ptx == &tx");
            POOL_INVARIANT(itSpend->second.n == i, "it3->second.n == i");
        }
        if (fDependsWait) {
            waitingOnDependants.push_back(&item.second);
        } else {
            CValidationState state;
            POOL_INVARIANT(CheckInputs(tx, state, mempoolDuplicate, false, 0, false, nullptr),
                           "CheckInputs(tx, state, mempoolDuplicate, false, 0, false, NULL)");
            CTxUndo undo;
            UpdateCoins(tx, mempoolDuplicate, undo, 1000000);
        }
    }

    unsigned int stepsSinceLastRemove = 0;
    while (!waitingOnDependants.empty()) {
        const CTxMemPoolEntry* entry = waitingOnDependants.front();
        waitingOnDependants.pop_front();
        if (!mempoolDuplicate.HaveInputs(entry->GetTx())) {
            waitingOnDependants.push_back(entry);
            stepsSinceLastRemove++;
            POOL_INVARIANT(stepsSinceLastRemove < waitingOnDependants.size(),
                           "stepsSinceLastRemove < waitingOnDependants.size()");
        } else {
            CValidationState state;
            POOL_INVARIANT(CheckInputs(entry->GetTx(), state, mempoolDuplicate, false, 0, false, nullptr),
                           "CheckInputs(entry->GetTx(), state, mempoolDuplicate, false, 0, false, NULL)");
            CTxUndo undo;
            UpdateCoins(entry->GetTx(), mempoolDuplicate, undo, 1000000);
            stepsSinceLastRemove = 0;
        }
    }

    for (const auto& spend : mapNextTx) {
        auto itTx = mapTx.find(spend.second.ptx->GetHash());
        POOL_INVARIANT(itTx != mapTx.end(), "it2 != mapTx.end()");
        const CTransaction& tx = itTx->second.GetTx();
        POOL_INVARIANT(&tx == spend.second.ptx, "&tx == it->second.ptx");
        POOL_INVARIANT(tx.vin.size() > spend.second.n, "tx.vin.size() > it->second.n");
        POOL_INVARIANT(spend.first == spend.second.ptx->vin[spend.second.n].prevout,
                       "it->first == it->second.ptx->vin[it->second.n].prevout");
    }

    POOL_INVARIANT(totalTxSize == checkTotal, "totalTxSize == checkTotal");
    for (const auto& serial : serials.Holders()) {
        const auto it = mapTx.find(serial.second);
        POOL_INVARIANT(it != mapTx.end(), "mapTx.count(serial spender)");
        POOL_INVARIANT(it->second.GetTx().HasZerocoinSpendInputs(), "serial spender has zerocoin spends");
        POOL_INVARIANT(serials.Lists(serial.second, serial.first), "serial listed for its spender");
    }
    for (const auto& mint : mints.Holders()) {
        const auto it = mapTx.find(mint.second);
        POOL_INVARIANT(it != mapTx.end(), "mapTx.count(minter)");
        POOL_INVARIANT(it->second.GetTx().HasZerocoinMintOutputs(), "minter has zerocoin mint outputs");
        POOL_INVARIANT(mints.Lists(mint.second, mint.first), "coin value listed for its minter");
    }
}

bool CTxMemPool::Exists(const uint256& hash) const
{
    LOCK(cs);
    return mapTx.count(hash) != 0;
}

bool CTxMemPool::Lookup(const uint256& hash, CTransaction& result) const
{
    LOCK(cs);
    const CTransaction* ptx = Find(hash);
    if (ptx == nullptr)
        return false;
    result = *ptx;
    return true;
}

const CTransaction* CTxMemPool::Find(const uint256& hash) const
{
    AssertLockHeld(cs);
    const auto it = mapTx.find(hash);
    return it == mapTx.end() ? nullptr : &it->second.GetTx();
}

void CTxMemPool::QueryHashes(std::vector<uint256>& vtxid) const
{
    vtxid.clear();
    LOCK(cs);
    vtxid.reserve(mapTx.size());
    for (const auto& item : mapTx)
        vtxid.push_back(item.first);
}

void CTxMemPool::GetTransactions(std::set<uint256>& setTxid) const
{
    setTxid.clear();
    LOCK(cs);
    for (const auto& item : mapTx)
        setTxid.insert(item.first);
}

void CTxMemPool::PruneSpent(const uint256& hash, CCoins& coins) const
{
    LOCK(cs);
    for (auto it = mapNextTx.lower_bound(COutPoint(hash, 0)); it != mapNextTx.end() && it->first.hash == hash;
         ++it)
        coins.Spend(it->first.n);
}

unsigned int CTxMemPool::GetTransactionsUpdated() const
{
    LOCK(cs);
    return nTransactionsUpdated;
}

void CTxMemPool::AddTransactionsUpdated(unsigned int n)
{
    LOCK(cs);
    nTransactionsUpdated += n;
}

unsigned long CTxMemPool::Size() const
{
    LOCK(cs);
    return static_cast<unsigned long>(mapTx.size());
}

uint64_t CTxMemPool::GetTotalTxSize() const
{
    LOCK(cs);
    return totalTxSize;
}

CFeeRate CTxMemPool::EstimateFee(int nBlocks) const
{
    LOCK(cs);
    return pEstimator->EstimateFee(nBlocks);
}

double CTxMemPool::EstimatePriority(int nBlocks) const
{
    LOCK(cs);
    return pEstimator->EstimatePriority(nBlocks);
}

bool CTxMemPool::WriteFeeEstimates(CAutoFile& fileout) const
{
    try {
        LOCK(cs);
        const int32_t nClientVersion = nClientVersionNumber;
        fileout << FEE_ESTIMATES_VERSION_NEEDED << nClientVersion;
        pEstimator->Write(fileout);
    } catch (const std::exception&) {
        LogFormatted("CTxMemPool::WriteFeeEstimates() : unable to write policy estimator data (non-fatal)\n");
        return false;
    }
    return true;
}

bool CTxMemPool::ReadFeeEstimates(CAutoFile& filein)
{
    try {
        int32_t nVersionRequired = 0, nVersionThatWrote = 0;
        filein >> nVersionRequired >> nVersionThatWrote;
        if (nVersionRequired > nClientVersionNumber)
            return LogError("CTxMemPool::ReadFeeEstimates() : up-version (%d) fee estimate file", nVersionRequired);
        LOCK(cs);
        pEstimator->Read(filein, minRelayFeeRate);
    } catch (const std::exception&) {
        LogFormatted("CTxMemPool::ReadFeeEstimates() : unable to read policy estimator data (non-fatal)\n");
        return false;
    }
    return true;
}

void CTxMemPool::PrioritiseTransaction(const uint256& hash, const std::string& strHash, double dPriorityDelta,
                                       const CAmount& nFeeDelta)
{
    {
        LOCK(cs);
        std::pair<double, CAmount>& deltas = mapDeltas[hash];
        deltas.first += dPriorityDelta;
        deltas.second += nFeeDelta;
    }
    LogFormatted("PrioritiseTransaction: %s priority += %f, fee += %d\n", strHash, dPriorityDelta,
                 FormatAmount(nFeeDelta));
}

void CTxMemPool::ApplyDeltas(const uint256& hash, double& dPriorityDelta, CAmount& nFeeDelta) const
{
    LOCK(cs);
    auto it = mapDeltas.find(hash);
    if (it == mapDeltas.end())
        return;
    dPriorityDelta += it->second.first;
    nFeeDelta += it->second.second;
}

void CTxMemPool::ClearPrioritisation(const uint256& hash)
{
    LOCK(cs);
    mapDeltas.erase(hash);
}
