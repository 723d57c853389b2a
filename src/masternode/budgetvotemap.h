#ifndef ZELQUENT_MASTERNODE_BUDGETVOTEMAP_H
#define ZELQUENT_MASTERNODE_BUDGETVOTEMAP_H

// The votes held by one budget object, keyed by masternode outpoint hash, in the order of
// the map (which budget.dat, the inventory and the commands follow), with the answers of
// the per-block upkeep kept up to date so that it looks only at what changed.

#include "masternode/budgetvote.h"
#include "primitives/transaction.h"
#include "serialize.h"
#include "uint256.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <set>
#include <type_traits>
#include <utility>
#include <vector>

/** The collateral outpoints of the listed masternodes at one moment, with the snapshot
 *  taken before it and the vote keys (outpoint hashes) of the outpoints that came or went
 *  since. The manager hands the same snapshot out again while the list holds the same
 *  outpoints, so a vote map can tell that it was checked against it, or against the one
 *  before, already. */
class CListedOutpoints
{
public:
    std::set<COutPoint> setListed;
    std::weak_ptr<const CListedOutpoints> pPrevious;
    std::vector<uint256> vChanged;

    CListedOutpoints(std::set<COutPoint> setListedIn, const std::shared_ptr<const CListedOutpoints>& pPreviousIn);

    /** Whether key is the hash of a listed outpoint. */
    bool IsListedKey(const uint256& key) const
    {
        return Probe(vByKey, SlotOfKey(key), [&](const Entry& entry) { return entry.key == key; }) != nullptr;
    }
    /** The hash of a listed outpoint; null when the outpoint is not listed. */
    const uint256* FindKey(const COutPoint& outpoint) const
    {
        const Entry* pEntry =
            Probe(vByOutpoint, SlotOfOutpoint(outpoint), [&](const Entry& entry) { return entry.outpoint == outpoint; });
        return pEntry != nullptr ? &pEntry->key : nullptr;
    }

private:
    // A vote map rechecks hundreds of thousands of votes against a few thousand outpoints:
    // two open-addressed tables of positions (0 for an empty slot) into the entries, with a
    // random salt so that no one can aim collisions at them; each outpoint hashed once.
    struct Entry {
        COutPoint outpoint;
        uint256 key;
    };
    std::vector<Entry> vEntries;
    std::vector<uint32_t> vByKey;
    std::vector<uint32_t> vByOutpoint;
    uint256 salt;

    size_t SlotOfKey(const uint256& key) const { return key.GetSaltedHash(salt) & (vByKey.size() - 1); }
    size_t SlotOfOutpoint(const COutPoint& outpoint) const
    {
        return (outpoint.hash.GetSaltedHash(salt) ^ (outpoint.n * 0x9e3779b97f4a7c15ULL)) & (vByOutpoint.size() - 1);
    }
    template <typename Match>
    const Entry* Probe(const std::vector<uint32_t>& vTable, size_t nSlot, Match match) const
    {
        for (;; nSlot = (nSlot + 1) & (vTable.size() - 1)) {
            const uint32_t nPos = vTable[nSlot];
            if (nPos == 0)
                return nullptr;
            if (match(vEntries[nPos - 1]))
                return &vEntries[nPos - 1];
        }
    }
    static void Place(std::vector<uint32_t>& vTable, size_t nSlot, uint32_t nPos)
    {
        while (vTable[nSlot] != 0)
            nSlot = (nSlot + 1) & (vTable.size() - 1);
        vTable[nSlot] = nPos;
    }
};
using ListedOutpoints = std::shared_ptr<const CListedOutpoints>;

/** A vote's direction: an approval of a finalized budget counts as a yes. */
inline int VoteDirection(const CBudgetVote& vote)
{
    return vote.nVote;
}
inline int VoteDirection(const CFinalizedBudgetVote&)
{
    return CBudgetVote::VOTE_YES;
}

/**
 * A map of votes that keeps the tallies of its valid votes by direction, and the votes put
 * since the last recheck against the list and since the last sync marking. A recheck
 * against the snapshot that follows the last one looks only at those votes and the
 * outpoints that came or went. A vote stored through Put updates these itself. Any other
 * mutable access (a non-const iterator or reference) counts as a change of every vote: the
 * next tally, recheck or marking then walks the whole map. A mutable reference is for
 * immediate use: a change made through it after a later tally, recheck or marking goes
 * unseen, and an entry's key is never to be changed through it. Copies start with nothing
 * known.
 *
 * The entries lie in one array in the order they came, so that the upkeep's walks read
 * memory in sequence; a sorted array of their positions gives the key order and the
 * lookups. Entries are never removed one by one, so a position stays valid until clear().
 * Iterators, like a vector's, are invalidated by an insertion.
 */
template <typename Vote>
class CBudgetVoteMap
{
public:
    using Entry = std::pair<uint256, Vote>;
    using value_type = Entry;

    /** Walks the entries in key order. */
    template <bool fConst>
    class Iterator
    {
    public:
        using Entries = std::conditional_t<fConst, const std::vector<Entry>, std::vector<Entry>>;
        using iterator_category = std::bidirectional_iterator_tag;
        using value_type = Entry;
        using difference_type = std::ptrdiff_t;
        using reference = std::conditional_t<fConst, const Entry&, Entry&>;
        using pointer = std::conditional_t<fConst, const Entry*, Entry*>;

        Iterator() = default;
        Iterator(Entries* pEntriesIn, std::vector<uint32_t>::const_iterator itIn) : pEntries(pEntriesIn), it(itIn) {}
        operator Iterator<true>() const { return Iterator<true>(pEntries, it); }

        reference operator*() const { return (*pEntries)[*it]; }
        pointer operator->() const { return &(*pEntries)[*it]; }
        Iterator& operator++() { return ++it, *this; }
        Iterator operator++(int) { return Iterator(pEntries, it++); }
        Iterator& operator--() { return --it, *this; }
        Iterator operator--(int) { return Iterator(pEntries, it--); }
        friend bool operator==(const Iterator& a, const Iterator& b) { return a.it == b.it; }
        friend bool operator!=(const Iterator& a, const Iterator& b) { return a.it != b.it; }

    private:
        Entries* pEntries = nullptr;
        std::vector<uint32_t>::const_iterator it;
    };
    using iterator = Iterator<false>;
    using const_iterator = Iterator<true>;

    CBudgetVoteMap() = default;
    CBudgetVoteMap(const CBudgetVoteMap& other) : vEntries(other.vEntries), vOrder(other.vOrder), nKeys(other.nKeys) {}
    CBudgetVoteMap(CBudgetVoteMap&& other) noexcept
        : vEntries(std::move(other.vEntries)), vOrder(std::move(other.vOrder)), nTally(other.nTally),
          fTallyStale(other.fTallyStale), pChecked(std::move(other.pChecked)), fRecheckAll(other.fRecheckAll),
          nKeys(other.nKeys), vRecheck(std::move(other.vRecheck)), fMarkAll(other.fMarkAll), vMark(std::move(other.vMark))
    {
        other.clear();
    }
    CBudgetVoteMap& operator=(const CBudgetVoteMap& other)
    {
        if (this != &other) {
            vEntries = other.vEntries;
            vOrder = other.vOrder;
            Touch();
            nKeys = other.nKeys;
        }
        return *this;
    }

    const_iterator begin() const { return const_iterator(&vEntries, vOrder.begin()); }
    const_iterator end() const { return const_iterator(&vEntries, vOrder.end()); }
    const_iterator find(const uint256& key) const { return const_iterator(&vEntries, Find(key)); }
    size_t count(const uint256& key) const { return find(key) != end(); }
    size_t size() const { return vOrder.size(); }
    bool empty() const { return vOrder.empty(); }

    iterator begin() { return Touch(), iterator(&vEntries, vOrder.begin()); }
    iterator end() { return Touch(), iterator(&vEntries, vOrder.end()); }
    iterator find(const uint256& key) { return Touch(), iterator(&vEntries, Find(key)); }
    Vote& operator[](const uint256& key) { return emplace(key, Vote()).first->second; }
    std::pair<iterator, bool> emplace(const uint256& key, const Vote& vote)
    {
        Touch();
        const auto it = LowerBound(key);
        if (it != vOrder.end() && vEntries[*it].first == key)
            return {iterator(&vEntries, it), false};
        return {iterator(&vEntries, Insert(it, key, vote)), true};
    }
    void clear()
    {
        vEntries.clear();
        vOrder.clear();
        Touch();
        nKeys = KEYS_MATCH;
    }

    /** Stores the vote under its masternode's key, replacing the one held. */
    void Put(const Vote& vote)
    {
        const uint256 key = vote.vin.prevout.GetHash();
        auto it = LowerBound(key);
        if (it != vOrder.end() && vEntries[*it].first == key) {
            Count(vEntries[*it].second, -1);
            vEntries[*it].second = vote;
        } else {
            it = Insert(it, key, vote);
        }
        Count(vEntries[*it].second, 1);
        Pend(fRecheckAll, vRecheck, *it);
        Pend(fMarkAll, vMark, *it);
    }

    /** The valid votes of one direction. */
    int CountValid(int nDirection) const
    {
        if (fTallyStale) {
            nTally = {};
            for (const value_type& entry : vEntries)
                Count(entry.second, 1, true);
            fTallyStale = false;
        }
        return nDirection >= 0 && nDirection < static_cast<int>(nTally.size()) ? nTally[nDirection] : 0;
    }

    /** Each vote valid exactly when its masternode is listed; only the votes put since the
     *  last recheck when that was against the same list. */
    void Recheck(const ListedOutpoints& pListed)
    {
        const auto recheck = [&](uint32_t nPos, bool fValid) {
            Vote& vote = vEntries[nPos].second;
            if (vote.fValid == fValid)
                return;
            Count(vote, -1);
            vote.fValid = fValid;
            Count(vote, 1);
            Pend(fMarkAll, vMark, nPos);
        };
        const auto listed = [&](uint32_t nPos) {
            const value_type& entry = vEntries[nPos];
            return nKeys == KEYS_MATCH ? pListed->IsListedKey(entry.first)
                                       : pListed->FindKey(entry.second.vin.prevout) != nullptr;
        };
        // A changed outpoint's vote is found by its key only while every vote is held
        // under its own outpoint's hash.
        const bool fListChanged = pListed != pChecked && pChecked != nullptr;
        const bool fFollows = fListChanged && pListed->pPrevious.lock() == pChecked && nKeys == KEYS_MATCH &&
                              pListed->vChanged.size() < vEntries.size() / 4;
        if (!fRecheckAll && (pListed == pChecked || fFollows)) {
            for (const uint32_t nPos : vRecheck)
                recheck(nPos, listed(nPos));
            if (fFollows) {
                for (const uint256& key : pListed->vChanged) {
                    const auto it = Find(key);
                    if (it != vOrder.end())
                        recheck(*it, listed(*it));
                }
            }
        } else {
            // The whole walk also recounts a stale tally.
            const bool fRecount = fTallyStale;
            if (fRecount)
                nTally = {};
            // Learning the keys costs a hash only for each vote whose masternode is not
            // listed; it lets the rechecks after a change of the list look at that change.
            const bool fLearnKeys = nKeys == KEYS_UNKNOWN;
            bool fKeysMatch = true;
            for (uint32_t nPos = 0; nPos < vEntries.size(); nPos++) {
                const value_type& entry = vEntries[nPos];
                if (fLearnKeys) {
                    const uint256* pKey = pListed->FindKey(entry.second.vin.prevout);
                    if (fKeysMatch)
                        fKeysMatch = entry.first == (pKey != nullptr ? *pKey : entry.second.vin.prevout.GetHash());
                    recheck(nPos, pKey != nullptr);
                } else {
                    recheck(nPos, listed(nPos));
                }
                if (fRecount)
                    Count(entry.second, 1, true);
            }
            if (fLearnKeys)
                nKeys = fKeysMatch ? KEYS_MATCH : KEYS_MISMATCH;
            fTallyStale = false;
        }
        pChecked = pListed;
        fRecheckAll = false;
        vRecheck.clear();
    }

    /** Marks every valid vote synced; only those put or turned valid since the last
     *  marking when nothing else changed. */
    void MarkSynced()
    {
        const auto mark = [](Vote& vote) {
            if (vote.fValid)
                vote.fSynced = true;
        };
        if (fMarkAll) {
            // The whole walk also recounts a stale tally.
            const bool fRecount = fTallyStale;
            if (fRecount)
                nTally = {};
            for (value_type& entry : vEntries) {
                mark(entry.second);
                if (fRecount)
                    Count(entry.second, 1, true);
            }
            fTallyStale = false;
        } else {
            for (const uint32_t nPos : vMark)
                mark(vEntries[nPos].second);
        }
        fMarkAll = false;
        vMark.clear();
    }

    /** Marks every vote unsynced. */
    void ResetSynced()
    {
        for (value_type& entry : vEntries)
            entry.second.fSynced = false;
        fMarkAll = true;
        vMark.clear();
    }

    /** Calls fn with each valid vote not marked synced, in key order; when the map knows
     *  which votes came or turned valid since the last marking, only those are looked at. */
    template <typename Fn>
    void ForEachUnsynced(Fn fn) const
    {
        const auto unsynced = [&](uint32_t nPos) {
            return vEntries[nPos].second.fValid && !vEntries[nPos].second.fSynced;
        };
        std::vector<uint32_t> vPending;
        if (fMarkAll) {
            // In the order they lie, then sorted: one pass through memory. What it found is
            // all that the next marking, and the next peer's sync, need to look at.
            for (uint32_t nPos = 0; nPos < vEntries.size(); nPos++)
                if (unsynced(nPos))
                    vPending.push_back(nPos);
            if (vPending.size() < vEntries.size() / 4) {
                fMarkAll = false;
                vMark = vPending;
            }
        } else {
            vPending = vMark;
        }
        std::sort(vPending.begin(), vPending.end(), [&](uint32_t a, uint32_t b) { return KeyLess(a, b); });
        vPending.erase(std::unique(vPending.begin(), vPending.end()), vPending.end());
        for (const uint32_t nPos : vPending)
            if (unsynced(nPos))
                fn(vEntries[nPos]);
    }

    template <typename Stream>
    void Serialize(Stream& s) const
    {
        WriteCompactSize(s, vOrder.size());
        for (const value_type& entry : *this) {
            ::Serialize(s, entry.first);
            ::Serialize(s, entry.second);
        }
    }
    /** As a map is read: a key that comes twice keeps its first vote. */
    template <typename Stream>
    void Unserialize(Stream& s)
    {
        clear();
        nKeys = KEYS_UNKNOWN;
        const uint64_t nCount = ReadCompactSize(s);
        // The count is not trusted for more than a modest reservation.
        vEntries.reserve(static_cast<size_t>(std::min<uint64_t>(nCount, 10000)));
        bool fAscending = true;
        for (uint64_t i = 0; i < nCount; i++) {
            vEntries.emplace_back();
            ::Unserialize(s, vEntries.back().first);
            ::Unserialize(s, vEntries.back().second);
            if (fAscending && vEntries.size() > 1)
                fAscending = vEntries[vEntries.size() - 2].first < vEntries.back().first;
        }
        if (!fAscending) {
            std::vector<value_type> vRead;
            vRead.swap(vEntries);
            std::stable_sort(vRead.begin(), vRead.end(),
                             [](const value_type& a, const value_type& b) { return a.first < b.first; });
            for (value_type& entry : vRead)
                if (vEntries.empty() || vEntries.back().first != entry.first)
                    vEntries.push_back(std::move(entry));
        }
        vOrder.resize(vEntries.size());
        for (uint32_t nPos = 0; nPos < vOrder.size(); nPos++)
            vOrder[nPos] = nPos;
    }

private:
    std::vector<value_type> vEntries;
    /** Positions in vEntries, in key order. */
    std::vector<uint32_t> vOrder;
    mutable std::array<int, 3> nTally{};
    mutable bool fTallyStale = true;
    ListedOutpoints pChecked;
    bool fRecheckAll = true;
    /** Whether every vote is held under its outpoint's hash (Put keeps it so). */
    enum { KEYS_UNKNOWN, KEYS_MATCH, KEYS_MISMATCH } nKeys = KEYS_MATCH;
    /** Positions to look at again. */
    std::vector<uint32_t> vRecheck;
    mutable bool fMarkAll = true;
    mutable std::vector<uint32_t> vMark;

    bool KeyLess(uint32_t a, uint32_t b) const { return vEntries[a].first < vEntries[b].first; }

    std::vector<uint32_t>::const_iterator LowerBound(const uint256& key) const
    {
        return std::lower_bound(vOrder.begin(), vOrder.end(), key,
                                [&](uint32_t nPos, const uint256& k) { return vEntries[nPos].first < k; });
    }
    /** The key's place in vOrder, or its end. */
    std::vector<uint32_t>::const_iterator Find(const uint256& key) const
    {
        const auto it = LowerBound(key);
        return it != vOrder.end() && vEntries[*it].first == key ? it : vOrder.end();
    }

    /** A new entry placed before it in the key order. */
    std::vector<uint32_t>::const_iterator Insert(std::vector<uint32_t>::const_iterator it, const uint256& key,
                                                 const Vote& vote)
    {
        vEntries.emplace_back(key, vote);
        return vOrder.insert(it, static_cast<uint32_t>(vEntries.size() - 1));
    }

    void Touch()
    {
        nKeys = KEYS_UNKNOWN;
        fTallyStale = fRecheckAll = fMarkAll = true;
        vRecheck.clear();
        vMark.clear();
    }

    void Count(const Vote& vote, int nDelta, bool fRecount = false) const
    {
        const int nDirection = VoteDirection(vote);
        if ((fTallyStale && !fRecount) || !vote.fValid || nDirection < 0 || nDirection >= static_cast<int>(nTally.size()))
            return;
        nTally[nDirection] += nDelta;
    }

    /** A position to look at again; past a quarter of the map a whole walk is cheaper. */
    void Pend(bool& fAll, std::vector<uint32_t>& vPositions, uint32_t nPos)
    {
        if (fAll)
            return;
        if (vPositions.size() >= vEntries.size() / 4) {
            fAll = true;
            vPositions.clear();
            return;
        }
        vPositions.push_back(nPos);
    }
};

#endif // ZELQUENT_MASTERNODE_BUDGETVOTEMAP_H
