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
#include <iterator>
#include <map>
#include <memory>
#include <set>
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

    CListedOutpoints(std::set<COutPoint> setListedIn, const std::shared_ptr<const CListedOutpoints>& pPreviousIn)
        : setListed(std::move(setListedIn)), pPrevious(pPreviousIn)
    {
        if (pPreviousIn == nullptr)
            return;
        std::vector<COutPoint> vDiff;
        std::set_symmetric_difference(setListed.begin(), setListed.end(), pPreviousIn->setListed.begin(),
                                      pPreviousIn->setListed.end(), std::back_inserter(vDiff));
        for (const COutPoint& outpoint : vDiff)
            vChanged.push_back(outpoint.GetHash());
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
 * A map of votes that keeps the tallies of its valid votes by direction, and the keys put
 * since the last recheck against the list and since the last sync marking. A recheck
 * against the snapshot that follows the last one looks only at those keys and the
 * outpoints that came or went. A vote stored through Put updates these itself. Any other
 * mutable access (a non-const iterator or reference) counts as a change of every vote: the
 * next tally, recheck or marking then walks the whole map. A mutable reference is for
 * immediate use: a change made through it after a later tally, recheck or marking goes
 * unseen. Copies start with nothing known.
 */
template <typename Vote>
class CBudgetVoteMap
{
public:
    using Map = std::map<uint256, Vote>;
    using iterator = typename Map::iterator;
    using const_iterator = typename Map::const_iterator;
    using value_type = typename Map::value_type;

    CBudgetVoteMap() = default;
    CBudgetVoteMap(const CBudgetVoteMap& other) : mapVotes(other.mapVotes), nKeys(other.nKeys) {}
    CBudgetVoteMap(CBudgetVoteMap&& other) noexcept
        : mapVotes(std::move(other.mapVotes)), nTally(other.nTally), fTallyStale(other.fTallyStale),
          pChecked(std::move(other.pChecked)), fRecheckAll(other.fRecheckAll), nKeys(other.nKeys),
          vRecheck(std::move(other.vRecheck)),
          fMarkAll(other.fMarkAll), vMark(std::move(other.vMark))
    {
        other.mapVotes.clear();
        other.Touch();
    }
    CBudgetVoteMap& operator=(const CBudgetVoteMap& other)
    {
        if (this != &other) {
            mapVotes = other.mapVotes;
            Touch();
            nKeys = other.nKeys;
        }
        return *this;
    }

    const_iterator begin() const { return mapVotes.begin(); }
    const_iterator end() const { return mapVotes.end(); }
    const_iterator find(const uint256& key) const { return mapVotes.find(key); }
    size_t count(const uint256& key) const { return mapVotes.count(key); }
    size_t size() const { return mapVotes.size(); }
    bool empty() const { return mapVotes.empty(); }

    iterator begin() { return Touch(), mapVotes.begin(); }
    iterator end() { return Touch(), mapVotes.end(); }
    iterator find(const uint256& key) { return Touch(), mapVotes.find(key); }
    Vote& operator[](const uint256& key) { return Touch(), mapVotes[key]; }
    template <typename... Args>
    std::pair<iterator, bool> emplace(Args&&... args)
    {
        Touch();
        return mapVotes.emplace(std::forward<Args>(args)...);
    }
    void clear()
    {
        mapVotes.clear();
        Touch();
        nKeys = KEYS_MATCH;
    }

    /** Stores the vote under its masternode's key, replacing the one held. */
    void Put(const Vote& vote)
    {
        const uint256 key = vote.vin.prevout.GetHash();
        auto it = mapVotes.find(key);
        if (it != mapVotes.end()) {
            Count(it->second, -1);
            it->second = vote;
        } else {
            it = mapVotes.emplace(key, vote).first;
        }
        Count(it->second, 1);
        Pend(fRecheckAll, vRecheck, key);
        Pend(fMarkAll, vMark, key);
    }

    /** The valid votes of one direction. */
    int CountValid(int nDirection) const
    {
        if (fTallyStale) {
            nTally = {};
            for (const auto& entry : mapVotes)
                Count(entry.second, 1, true);
            fTallyStale = false;
        }
        return nDirection >= 0 && nDirection < static_cast<int>(nTally.size()) ? nTally[nDirection] : 0;
    }

    /** Each vote valid exactly when its masternode is listed; only the votes put since the
     *  last recheck when that was against the same list. */
    void Recheck(const ListedOutpoints& pListed)
    {
        const auto recheck = [&](const uint256& key, Vote& vote) {
            const bool fValid = pListed->setListed.count(vote.vin.prevout) != 0;
            if (vote.fValid == fValid)
                return;
            Count(vote, -1);
            vote.fValid = fValid;
            Count(vote, 1);
            Pend(fMarkAll, vMark, key);
        };
        const auto recheckKeys = [&](const std::vector<uint256>& vKeys) {
            for (const uint256& key : vKeys) {
                const auto it = mapVotes.find(key);
                if (it != mapVotes.end())
                    recheck(it->first, it->second);
            }
        };
        // A changed outpoint's vote is found by its key only while every vote is held
        // under its own outpoint's hash.
        const bool fListChanged = pListed != pChecked && pChecked != nullptr;
        const bool fFollows = fListChanged && pListed->pPrevious.lock() == pChecked && nKeys == KEYS_MATCH &&
                              pListed->vChanged.size() < mapVotes.size() / 4;
        if (!fRecheckAll && (pListed == pChecked || fFollows)) {
            recheckKeys(vRecheck);
            if (fFollows)
                recheckKeys(pListed->vChanged);
        } else {
            // The whole walk also recounts a stale tally.
            const bool fRecount = fTallyStale;
            if (fRecount)
                nTally = {};
            // Learning the keys costs a hash per vote: worth it once the list changes, not
            // at the first check.
            const bool fLearnKeys = nKeys == KEYS_UNKNOWN && fListChanged;
            if (fLearnKeys)
                nKeys = KEYS_MATCH;
            for (auto& entry : mapVotes) {
                recheck(entry.first, entry.second);
                if (fRecount)
                    Count(entry.second, 1, true);
                if (fLearnKeys && nKeys == KEYS_MATCH && entry.first != entry.second.vin.prevout.GetHash())
                    nKeys = KEYS_MISMATCH;
            }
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
            for (auto& entry : mapVotes) {
                mark(entry.second);
                if (fRecount)
                    Count(entry.second, 1, true);
            }
            fTallyStale = false;
        } else {
            for (const uint256& key : vMark) {
                const auto it = mapVotes.find(key);
                if (it != mapVotes.end())
                    mark(it->second);
            }
        }
        fMarkAll = false;
        vMark.clear();
    }

    /** Marks every vote unsynced. */
    void ResetSynced()
    {
        for (auto& entry : mapVotes)
            entry.second.fSynced = false;
        fMarkAll = true;
        vMark.clear();
    }

    template <typename Stream>
    void Serialize(Stream& s) const
    {
        ::Serialize(s, mapVotes);
    }
    template <typename Stream>
    void Unserialize(Stream& s)
    {
        Touch();
        ::Unserialize(s, mapVotes);
    }

private:
    Map mapVotes;
    mutable std::array<int, 3> nTally{};
    mutable bool fTallyStale = true;
    ListedOutpoints pChecked;
    bool fRecheckAll = true;
    /** Whether every vote is held under its outpoint's hash (Put keeps it so). */
    enum { KEYS_UNKNOWN, KEYS_MATCH, KEYS_MISMATCH } nKeys = KEYS_MATCH;
    std::vector<uint256> vRecheck;
    bool fMarkAll = true;
    std::vector<uint256> vMark;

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

    /** A key to look at again; past a quarter of the map a whole walk is cheaper. */
    void Pend(bool& fAll, std::vector<uint256>& vKeys, const uint256& key)
    {
        if (fAll)
            return;
        if (vKeys.size() >= mapVotes.size() / 4) {
            fAll = true;
            vKeys.clear();
            return;
        }
        vKeys.push_back(key);
    }
};

#endif // ZELQUENT_MASTERNODE_BUDGETVOTEMAP_H
