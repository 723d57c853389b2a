/*
 * Keeps each transaction's unspent outputs in a record and passes records through stacked views. A
 * read the cache cannot answer goes to base, and a record found there is kept in the cache. Edits
 * go through a CCoinsModifier, one at a time per cache, and reach the view below when Flush hands
 * it the whole map. The DIRTY and FRESH flags decide whether an entry must be passed down or can
 * be dropped.
 */
#include "coins.h"

#include <tuple>
#include <utility>

void CCoins::FromTx(const CTransaction& tx, int nHeightIn)
{
    fCoinBase = tx.IsCoinBase();
    fCoinStake = tx.IsCoinStake();
    vout = tx.vout;
    nHeight = nHeightIn;
    nVersion = tx.nVersion;
    ClearUnspendable();
}

void CCoins::ClearUnspendable()
{
    // An output's index is its position in the transaction, so unspendable outputs are nulled in
    // place rather than erased. The empty test must come first, because script[0] needs at least
    // one byte.
    for (CTxOut& txout : vout) {
        const CScript& script = txout.scriptPubKey;
        if (!script.empty() && script[0] == OP_RETURN)
            txout.SetNull();
    }
    Cleanup();
}

void CCoins::Cleanup()
{
    // Only the tail is trimmed: unspent, null, unspent, null becomes unspent, null, unspent.
    // Removing the inner null would renumber the output after it.
    while (!vout.empty() && vout.back().IsNull())
        vout.pop_back();
    // Swapping with a temporary releases the capacity, which pop_back leaves allocated.
    if (vout.empty())
        std::vector<CTxOut>().swap(vout);
}

void CCoins::Clear()
{
    fCoinBase = false;
    fCoinStake = false;
    std::vector<CTxOut>().swap(vout);
    nHeight = 0;
    nVersion = 0;
}

void CCoins::CalcMaskSize(unsigned int& nBytes, unsigned int& nNonzeroBytes) const
{
    unsigned int nLastUsedByte = 0;
    // Outputs 0 and 1 have their bits in the header code, so the mask starts at output 2. With 20
    // outputs of which only 0 and 19 are unspent, bytes 0 and 1 are zero and byte 2 is not: nBytes
    // grows by 3 and nNonzeroBytes by 1.
    for (unsigned int b = 0; 2 + b * 8 < vout.size(); b++) {
        bool fZero = true;
        for (unsigned int i = 0; i < 8 && 2 + b * 8 + i < vout.size(); i++) {
            if (!vout[2 + b * 8 + i].IsNull()) {
                fZero = false;
                break;
            }
        }
        if (!fZero) {
            nLastUsedByte = b + 1;
            nNonzeroBytes++;
        }
    }
    nBytes += nLastUsedByte;
}

bool CCoins::Spend(const COutPoint& out, CTxInUndo& undo)
{
    // This also catches spent outputs that Cleanup has already trimmed from the end; the null test
    // below catches those still inside the vector.
    if (out.n >= vout.size())
        return false;
    if (vout[out.n].IsNull())
        return false;
    // The output must be saved before it is nulled. Cleanup may then shorten vout, so out.n must
    // not be used as an index after it.
    undo = CTxInUndo(vout[out.n]);
    vout[out.n].SetNull();
    Cleanup();
    // Only the spend that empties the record keeps what rebuilding it needs.
    if (vout.empty()) {
        // Cleanup changes only vout, so these fields are still intact. If outputs 0 and 1 are
        // unspent, spending 1 records no height, and spending 0 afterwards does.
        undo.nHeight = static_cast<uint32_t>(nHeight);
        undo.fCoinBase = fCoinBase;
        undo.fCoinStake = fCoinStake;
        undo.nVersion = nVersion;
    }
    return true;
}

bool CCoins::Spend(uint32_t nPos)
{
    CTxInUndo undo;
    // The null hash does no harm, since the other overload reads only the index.
    const COutPoint out(uint256(), nPos);
    return Spend(out, undo);
}

// --- the base and forwarding views -------------------------------------------------------

bool CCoinsView::GetCoins(const uint256&, CCoins&) const { return false; }
bool CCoinsView::HaveCoins(const uint256&) const { return false; }
uint256 CCoinsView::GetBestBlock() const { return uint256(); }
bool CCoinsView::BatchWrite(CCoinsMap&, const uint256&) { return false; }
bool CCoinsView::GetStats(CCoinsStats&) const { return false; }

bool CCoinsViewBacked::GetCoins(const uint256& txid, CCoins& coins) const { return base->GetCoins(txid, coins); }
bool CCoinsViewBacked::HaveCoins(const uint256& txid) const { return base->HaveCoins(txid); }
uint256 CCoinsViewBacked::GetBestBlock() const { return base->GetBestBlock(); }
bool CCoinsViewBacked::BatchWrite(CCoinsMap& mapCoins, const uint256& hashBlock) { return base->BatchWrite(mapCoins, hashBlock); }
bool CCoinsViewBacked::GetStats(CCoinsStats& stats) const { return base->GetStats(stats); }

// --- the cache ---------------------------------------------------------------------------

CCoinsViewCache::CCoinsViewCache(CCoinsView* baseIn) : CCoinsViewBacked(baseIn), hasModifier(false) {}

CCoinsViewCache::~CCoinsViewCache()
{
    // A living modifier would reach back into this cache from its own destructor. Entries not
    // flushed by now are lost, as nothing is written here.
    assert(!hasModifier);
}

CCoinsMap::iterator CCoinsViewCache::FetchCoins(const uint256& txid) const
{
    CCoinsMap::iterator it = cacheCoins.find(txid);
    if (it != cacheCoins.end())
        return it;
    // The record is read into a temporary first, so a failed read inserts nothing. A miss is
    // therefore not remembered, and the next request asks base again.
    CCoins tmp;
    if (!base->GetCoins(txid, tmp))
        return cacheCoins.end();
    CCoinsMap::iterator ret =
        cacheCoins.emplace(std::piecewise_construct, std::forward_as_tuple(txid), std::forward_as_tuple()).first;
    ret->second.coins.swap(tmp);
    if (ret->second.coins.IsPruned()) {
        // The view below only has a pruned version: nothing needs to reach it if this
        // entry is ever dropped.
        ret->second.flags = CCoinsCacheEntry::FRESH;
    }
    return ret;
}

bool CCoinsViewCache::GetCoins(const uint256& txid, CCoins& coins) const
{
    CCoinsMap::const_iterator it = FetchCoins(txid);
    if (it == cacheCoins.end())
        return false;
    coins = it->second.coins;
    return true;
}

bool CCoinsViewCache::HaveCoins(const uint256& txid) const
{
    CCoinsMap::const_iterator it = FetchCoins(txid);
    // Testing for an empty vout is enough only because Cleanup trims trailing nulls; a vector
    // holding nothing but nulls would count as present.
    return it != cacheCoins.end() && !it->second.coins.vout.empty();
}

uint256 CCoinsViewCache::GetBestBlock() const
{
    // If base also answers null, the question is repeated on the next call.
    if (hashBlock == 0)
        hashBlock = base->GetBestBlock();
    return hashBlock;
}

bool CCoinsViewCache::BatchWrite(CCoinsMap& mapCoins, const uint256& hashBlockIn)
{
    assert(!hasModifier);
    for (CCoinsMap::iterator it = mapCoins.begin(); it != mapCoins.end();) {
        // Entries without DIRTY hold nothing new and are skipped, but they are erased from the
        // child's map like the rest.
        if (it->second.flags & CCoinsCacheEntry::DIRTY) {
            CCoinsMap::iterator itUs = cacheCoins.find(it->first);
            if (itUs == cacheCoins.end()) {
                if (!it->second.coins.IsPruned()) {
                    // Not here, so the child found nothing below either when it made the
                    // entry: it must be FRESH, and stays so here.
                    assert(it->second.flags & CCoinsCacheEntry::FRESH);
                    CCoinsCacheEntry& entry = cacheCoins[it->first];
                    entry.coins.swap(it->second.coins);
                    entry.flags = CCoinsCacheEntry::DIRTY | CCoinsCacheEntry::FRESH;
                }
            } else if ((itUs->second.flags & CCoinsCacheEntry::FRESH) && it->second.coins.IsPruned()) {
                // Nothing below knows this record: it can vanish here too.
                cacheCoins.erase(itUs);
            } else {
                // Only DIRTY is added, so a FRESH mark already here survives and a later full
                // spend can still drop the entry. The child's own FRESH is not copied, since it
                // describes this cache and not the view below it.
                itUs->second.coins.swap(it->second.coins);
                itUs->second.flags |= CCoinsCacheEntry::DIRTY;
            }
        }
        it = mapCoins.erase(it);
    }
    hashBlock = hashBlockIn;
    return true;
}

const CCoins* CCoinsViewCache::AccessCoins(const uint256& txid) const
{
    CCoinsMap::const_iterator it = FetchCoins(txid);
    if (it == cacheCoins.end())
        return nullptr;
    return &it->second.coins;
}

CCoinsModifier CCoinsViewCache::ModifyCoins(const uint256& txid)
{
    assert(!hasModifier);
    CCoinsMap::iterator it = cacheCoins.find(txid);
    if (it == cacheCoins.end()) {
        // Read below before inserting, so a failing read leaves no half-made entry.
        CCoins tmp;
        unsigned char flags = 0;
        if (!base->GetCoins(txid, tmp)) {
            // Clear makes the new record start empty, whatever the failed call left in tmp.
            tmp.Clear();
            flags = CCoinsCacheEntry::FRESH;
        } else if (tmp.IsPruned()) {
            flags = CCoinsCacheEntry::FRESH;
        }
        it = cacheCoins.emplace(std::piecewise_construct, std::forward_as_tuple(txid), std::forward_as_tuple()).first;
        it->second.coins.swap(tmp);
        it->second.flags = flags;
    }
    // Every modify is taken to change the entry.
    it->second.flags |= CCoinsCacheEntry::DIRTY;
    // The modifier can be neither copied nor moved, so this return relies on C++17 building it
    // directly in the caller. Its constructor and destructor thus run once for each call.
    return CCoinsModifier(*this, &*it);
}

bool CCoinsViewCache::Flush()
{
    // hashBlock goes down as stored, without asking base, so it must have been set or fetched
    // before.
    const bool fOk = base->BatchWrite(cacheCoins, hashBlock);
    // The clear is needed because a view need not empty the map: CCoinsView's own BatchWrite
    // leaves it untouched.
    cacheCoins.clear();
    return fOk;
}

const CTxOut& CCoinsViewCache::GetOutputFor(const CTxIn& input) const
{
    const CCoins* coins = AccessCoins(input.prevout.hash);
    assert(coins && coins->IsAvailable(input.prevout.n));
    return coins->vout[input.prevout.n];
}

CAmount CCoinsViewCache::GetValueIn(const CTransaction& tx) const
{
    if (tx.IsCoinBase())
        return 0;
    // Zerocoin spends bring their denominations, not outputs of the coins set.
    if (tx.HasZerocoinSpendInputs())
        return tx.GetZerocoinSpent();
    CAmount nResult = 0;
    for (const CTxIn& txin : tx.vin)
        nResult += GetOutputFor(txin).nValue;
    return nResult;
}

bool CCoinsViewCache::HaveInputs(const CTransaction& tx) const
{
    if (tx.IsCoinBase() || tx.HasZerocoinSpendInputs())
        return true;
    // A coinstake's inputs are checked here like ordinary ones. The lookups also load the records
    // into the cache, where GetValueIn then finds them.
    for (const CTxIn& txin : tx.vin) {
        const CCoins* coins = AccessCoins(txin.prevout.hash);
        if (!coins || !coins->IsAvailable(txin.prevout.n))
            return false;
    }
    return true;
}

double CCoinsViewCache::GetPriority(const CTransaction& tx, int nHeight) const
{
    if (tx.IsCoinBase() || tx.IsCoinStake())
        return 0.0;
    double dResult = 0.0;
    for (const CTxIn& txin : tx.vin) {
        const CCoins* coins = AccessCoins(txin.prevout.hash);
        assert(coins);
        if (!coins->IsAvailable(txin.prevout.n))
            continue;
        // A coin from height 90 seen at height 100 adds ten times its value; one from the same
        // height or above adds nothing.
        if (coins->nHeight < nHeight) {
            // In double: value times age of a large old output does not fit 64 bits.
            dResult += static_cast<double>(coins->vout[txin.prevout.n].nValue) *
                       static_cast<double>(nHeight - coins->nHeight);
        }
    }
    return tx.ComputePriority(dResult);
}

// --- the modifier ------------------------------------------------------------------------

CCoinsModifier::CCoinsModifier(CCoinsViewCache& cacheIn, CCoinsMap::value_type* pEntryIn)
    : cache(cacheIn), pEntry(pEntryIn)
{
    assert(!cache.hasModifier);
    cache.hasModifier = true;
}

CCoinsModifier::~CCoinsModifier()
{
    assert(cache.hasModifier);
    cache.hasModifier = false;
    // Edits made through the modifier may leave nulls at the end, and HaveCoins depends on their
    // being trimmed.
    pEntry->second.coins.Cleanup();
    // A record that base lacked, created and fully spent under modifiers, is erased here. Without
    // FRESH the pruned entry stays DIRTY, so that BatchWrite can tell the view below about the
    // spend.
    if ((pEntry->second.flags & CCoinsCacheEntry::FRESH) && pEntry->second.coins.IsPruned()) {
        // Created and emptied within this cache's life: nothing below needs to hear of it.
        cache.cacheCoins.erase(cache.cacheCoins.find(pEntry->first));
    }
}
