/*
 * Keeps the node's list of masternodes and answers questions about it: lookups, counts, score
 * ranks for a block height and the next entry to pay. The entries live in one vector; a digest
 * index and a cache of rankings refer to them by position, so a change to the list has to
 * invalidate or patch both. The list, these derived structures, the seen and rejected messages and
 * the request times share one lock, cs. That lock is released while collateral is tested, so
 * results are applied to entries looked up afresh. Lookups that outlive the lock hand out copies,
 * and several queries run Check first so that they judge current states.
 */
#include "masternode/masternodeman.h"

#include "activeprotocol.h"
#include "chain.h"
#include "chainstate.h"
#include "logging.h"
#include "masternode/masternodesync.h"
#include "masternode/paymentsprotocol.h"
#include "masternode/paymentvotes.h"
#include "masternode/scoreblockhashes.h"
#include "masternode/spork.h"
#include "networkclock.h"
#include "random.h"
#include "script/standard.h"
#include "utiltime.h"
#include "validationstate.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <sstream>
#include <tuple>

CMasternodeMan masternodeMan;

namespace
{
/** Entries younger than this are not ranked while payment enforcement is on. */
const int64_t MIN_RANK_AGE_SECONDS = 8000;

/** The index's key of an outpoint: its words folded, the output index mixed in. */
uint64_t OutpointDigest(const COutPoint& outpoint)
{
    // Copying the 32 bytes into words avoids alignment and aliasing trouble. The multiplier is
    // odd, so different output indexes give different products modulo 2^64, and two outputs of one
    // transaction never share a digest. The value depends on the host's byte order and is fit for
    // use in memory only.
    uint64_t nWords[4];
    std::memcpy(nWords, outpoint.hash.begin(), sizeof(nWords));
    return nWords[0] ^ nWords[1] ^ nWords[2] ^ nWords[3] ^ (outpoint.n * 0x9e3779b97f4a7c15ULL);
}

// Resolves the -1 callers pass for "the payments minimum in force now"; any other version passes
// through.
int ProtocolOrMinimum(int nProtocolVersion)
{
    return nProtocolVersion == -1 ? GetMinPaymentsProtocol() : nProtocolVersion;
}
} // namespace

CMasternodeMan::CMasternodeMan()
    : mapSeenBroadcast(MAX_SEEN_BROADCASTS), mapSeenPing(MAX_SEEN_PINGS), setRejected(MAX_REJECTED)
{
}

// Shares the const search. Casting the constness away is valid because this overload runs on a
// non-const object, whose entries are not const either.
CMasternode* CMasternodeMan::FindLocked(const COutPoint& outpoint)
{
    return const_cast<CMasternode*>(static_cast<const CMasternodeMan*>(this)->FindLocked(outpoint));
}

// Looks an outpoint up by binary search over the digests. The caller holds cs: even this const
// call may rebuild the index. The pointer leads into vEntries and must not be used after an entry
// is added or removed.
const CMasternode* CMasternodeMan::FindLocked(const COutPoint& outpoint) const
{
    // The index is rebuilt on the first lookup after a change that did not patch it, so a run of
    // removals costs one sort, not one each.
    if (!fIndexBuilt) {
        vIndex.clear();
        vIndex.reserve(vEntries.size());
        for (size_t i = 0; i < vEntries.size(); i++)
            vIndex.emplace_back(OutpointDigest(vEntries[i].vin.prevout), i);
        std::sort(vIndex.begin(), vIndex.end());
        fIndexBuilt = true;
    }
    // Equal digests by position: the first equal outpoint is found, as a walk finds it.
    // Collateral outpoints are real transactions': crafted equal digests cost a walk of
    // their own entries only.
    const uint64_t nDigest = OutpointDigest(outpoint);
    // Position 0 makes the pair the smallest with its digest, so the search lands on the first of
    // equals. With the index (5,2), (5,7), (9,0) and digest 5, the loop compares entries 2 and 7
    // and stops at 9.
    for (auto it = std::lower_bound(vIndex.begin(), vIndex.end(), std::make_pair(nDigest, size_t{0}));
         it != vIndex.end() && it->first == nDigest; ++it)
        if (vEntries[it->second].vin.prevout == outpoint)
            return &vEntries[it->second];
    return nullptr;
}

// Only the outpoint of the input counts. The result is a copy made under the lock, so changing it
// does not change the list; Modify does that.
std::optional<CMasternode> CMasternodeMan::Find(const CTxIn& vin) const
{
    LOCK(cs);
    const CMasternode* pmn = FindLocked(vin.prevout);
    return pmn ? std::optional<CMasternode>(*pmn) : std::nullopt;
}

// Walks the list, as the index covers outpoints only; if several entries share the key, the first
// in list order is returned.
std::optional<CMasternode> CMasternodeMan::Find(const CPubKey& pubKeyMasternode) const
{
    LOCK(cs);
    for (const CMasternode& mn : vEntries)
        if (mn.pubKeyMasternode == pubKeyMasternode)
            return mn;
    return std::nullopt;
}

std::optional<CMasternode> CMasternodeMan::Find(const CScript& payee) const
{
    LOCK(cs);
    // The payee is compared with the pay-to-pubkey-hash script of the collateral key, so a script
    // of any other form finds nothing.
    for (const CMasternode& mn : vEntries)
        if (GetScriptForDestination(mn.pubKeyCollateralAddress.GetID()) == payee)
            return mn;
    return std::nullopt;
}

bool CMasternodeMan::Has(const CTxIn& vin) const
{
    LOCK(cs);
    return FindLocked(vin.prevout) != nullptr;
}

// Refuses an entry that is not enabled or whose collateral is listed already, which keeps one
// entry per outpoint. The duplicate test and the append happen under one lock, so two threads
// cannot both add the same collateral.
bool CMasternodeMan::Add(const CMasternode& mn)
{
    LOCK(cs);
    if (!mn.IsEnabled() || FindLocked(mn.vin.prevout) != nullptr)
        return false;
    LogIfCategory("masternode", "CMasternodeMan: Adding new Masternode %s - %i now\n",
                  mn.vin.prevout.hash.ToString(), vEntries.size() + 1);
    // Read before ListChanged, which marks the index stale: only an index that matched the list up
    // to now may be patched, and a stale one is left for FindLocked to rebuild.
    const bool fIndexed = fIndexBuilt;
    vEntries.push_back(mn);
    ListChanged();
    if (fIndexed) {
        // An appended entry joins the index in place: a list arriving one broadcast at a
        // time is not indexed anew for each.
        const std::pair<uint64_t, size_t> entry(OutpointDigest(mn.vin.prevout), vEntries.size() - 1);
        // The new entry has the highest position, so it lands behind equal digests and the order
        // by position that FindLocked relies on holds.
        vIndex.insert(std::upper_bound(vIndex.begin(), vIndex.end(), entry), entry);
        fIndexBuilt = true;
    }
    return true;
}

void CMasternodeMan::Remove(const CTxIn& vin)
{
    LOCK(cs);
    for (auto it = vEntries.begin(); it != vEntries.end(); ++it) {
        // Compares the whole input, not the outpoint alone as Has does: an input with another
        // script or sequence number removes nothing.
        if (it->vin == vin) {
            LogIfCategory("masternode", "CMasternodeMan: Removing Masternode %s - %i now\n",
                          it->vin.prevout.hash.ToString(), vEntries.size() - 1);
            vEntries.erase(it);
            // Later entries have moved down by one, so positions held by the index and the
            // rankings no longer fit.
            ListChanged();
            return;
        }
    }
}

void CMasternodeMan::Check(bool fForce)
{
    CheckEntries(nullptr, fForce);
}

void CMasternodeMan::CheckEntry(const CTxIn& vin, bool fForce)
{
    CheckEntries(&vin.prevout, fForce);
}

// Works in three stages: under cs the pings are checked and the inputs that want a collateral test
// are copied out; with cs released they are tested; then cs is taken again and the results are
// applied. Entries are looked up anew in the last stage, since the list may have changed
// meanwhile, and one that has gone is skipped. A null pOnly means the whole list.
void CMasternodeMan::CheckEntries(const COutPoint* pOnly, bool fForce)
{
    std::vector<CTxIn> vToTest;
    // One clock reading for the walk: most entries were checked less than 5 s ago.
    const int64_t nLocalNow = GetTimeOrMock();
    {
        LOCK(cs);
        bool fChanged = false;
        for (CMasternode& mn : vEntries) {
            if (pOnly != nullptr && mn.vin.prevout != *pOnly)
                continue;
            const int nStateBefore = mn.nState;
            if (mn.CheckPings(fForce, nLocalNow))
                vToTest.push_back(mn.vin);
            fChanged |= mn.nState != nStateBefore;
        }
        // Signalled only when a state really changed, so an uneventful check leaves the cached
        // rankings in use.
        if (fChanged)
            RanksChanged();
    }
    // The collateral tests wait for mempool.cs, which ranks above the list's lock.
    std::vector<std::pair<COutPoint, bool>> vResults;
    for (const CTxIn& vin : vToTest) {
        const std::optional<bool> fAccepted = TestCollateral(vin);
        if (!fAccepted)
            break; // cs_main busy: the untested entries keep their state
        vResults.emplace_back(vin.prevout, *fAccepted);
    }
    // Results gathered before a busy cs_main ended the loop are still applied below.
    if (vResults.empty())
        return;
    LOCK(cs);
    for (const auto& result : vResults) {
        if (CMasternode* pmn = FindLocked(result.first)) {
            const int nStateBefore = pmn->nState;
            pmn->ApplyCollateralTest(result.second);
            if (pmn->nState != nStateBefore)
                RanksChanged();
        }
    }
}

// True means that the entry took the broadcast. A ping that then fails its check does not turn
// this into false; it is only kept out of the seen pings.
bool CMasternodeMan::ApplyNewerBroadcast(const CMasternodeBroadcast& mnb)
{
    bool fTaken = false;
    // The flag carries the entry's answer out of the callback and stays false if no entry took the
    // broadcast.
    Modify(mnb.vin, [&](CMasternode& mn) { fTaken = mn.ApplyNewerBroadcast(mnb); });
    if (!fTaken)
        return false;
    // Checked against the entry as it now is: the ping is signed by the new operating key.
    CValidationState state;
    // An empty ping has nothing to verify and is stored as it is, so the entry does not keep the
    // ping it had before this broadcast.
    if (mnb.lastPing.IsEmpty()) {
        Modify(mnb.vin, [&](CMasternode& mn) { mn.lastPing = mnb.lastPing; });
    } else if (!mnb.lastPing.CheckAndUpdate(state, false)) {
        return true;
    }
    AddSeenPing(mnb.lastPing);
    return true;
}

// Refreshes the states, then drops under one lock the entries that are finished, the request times
// that have passed and the messages received too long ago.
void CMasternodeMan::CheckAndRemove(bool fForceExpiredRemoval)
{
    // Has to run before cs is taken here: it lets go of the lock for the collateral tests, which
    // it could not do if its caller held it.
    Check();
    const int nMinProtocol = GetMinPaymentsProtocol();
    LOCK(cs);
    for (auto it = vEntries.begin(); it != vEntries.end();) {
        // A version below the payments minimum removes an entry whatever its state, so once the
        // minimum rises the next run clears out the older versions. An expired entry goes only
        // when the caller forces it.
        const bool fRemove = it->nState == CMasternode::MASTERNODE_REMOVE ||
                             it->nState == CMasternode::MASTERNODE_VIN_SPENT ||
                             (fForceExpiredRemoval && it->nState == CMasternode::MASTERNODE_EXPIRED) ||
                             it->nProtocolVersion < nMinProtocol;
        if (!fRemove) {
            ++it;
            continue;
        }
        LogIfCategory("masternode", "CMasternodeMan: Removing inactive Masternode %s - %i now\n",
                      it->vin.prevout.hash.ToString(), vEntries.size() - 1);
        const CTxIn vin = it->vin;
        // Each erased broadcast's hash leaves the sync's seen list too (its lock is a leaf).
        mapSeenBroadcast.EraseIf([&vin](const CMasternodeBroadcast& mnb) { return mnb.vin == vin; },
                                 [](const uint256& hash, const CMasternodeBroadcast&) {
                                     masternodeSync.EraseSeenListItem(hash);
                                 });
        // With the request time forgotten, WeAskedForEntryUntil gives none for this outpoint
        // again.
        mapWeAskedForEntry.erase(vin.prevout);
        // erase returns the position of the following entry, which is why the loop steps forward
        // only for entries it keeps.
        it = vEntries.erase(it);
        ListChanged();
    }

    const int64_t nNow = GetTimeOrMock();
    // A time is dropped once it lies strictly in the past: with the clock at 1000, 999 goes and
    // 1000 stays.
    auto eraseExpired = [nNow](auto& mapAsked) {
        for (auto it = mapAsked.begin(); it != mapAsked.end();)
            it = it->second < nNow ? mapAsked.erase(it) : std::next(it);
    };
    eraseExpired(mapAskedUsForList);
    eraseExpired(mapWeAskedForList);
    eraseExpired(mapWeAskedForEntry);

    // By our receive time: a sender's future sigTime must not keep its object here.
    mapSeenBroadcast.EraseReceivedBefore(nNow - SEEN_EXPIRY_SECONDS, [](const uint256& hash, const CMasternodeBroadcast&) {
        masternodeSync.EraseSeenListItem(hash);
    });
    mapSeenPing.EraseReceivedBefore(nNow - SEEN_EXPIRY_SECONDS, [](const uint256&, const CMasternodePing&) {});
    setRejected.EraseReceivedBefore(nNow - SEEN_EXPIRY_SECONDS, [](const uint256&, bool) {});
}

// Empties everything under one hold of the lock, so no reader finds an empty list beside old
// messages or request times. The count behind RankingsBuilt keeps running.
void CMasternodeMan::Clear()
{
    LOCK(cs);
    vEntries.clear();
    ListChanged();
    mapAskedUsForList.clear();
    mapWeAskedForList.clear();
    mapWeAskedForEntry.clear();
    mapSeenBroadcast.Clear();
    mapSeenPing.Clear();
    setRejected.Clear();
    nDsqCount = 0;
}

// Records the ping and the broadcast as seen and tells the sync about them before it touches the
// list, so they are noted even if the list then declines the broadcast. Has and the call that
// follows lock separately; Add therefore repeats the duplicate test itself.
void CMasternodeMan::UpdateMasternodeList(const CMasternodeBroadcast& mnb)
{
    AddSeenPing(mnb.lastPing);
    AddSeenBroadcast(mnb);
    masternodeSync.AddedMasternodeList(mnb.GetHash());
    LogIfCategory("masternode", "CMasternodeMan::UpdateMasternodeList() -- masternode=%s\n",
                  mnb.vin.prevout.ToString());
    if (Has(mnb.vin))
        ApplyNewerBroadcast(mnb);
    else
        Add(CMasternode(mnb));
}

// The caller holds cs and has resolved -1 already: here it would be taken as a version and let
// every entry through.
int CMasternodeMan::CountEnabledLocked(int nProtocolVersion) const
{
    int nCount = 0;
    for (const CMasternode& mn : vEntries)
        if (mn.IsEnabled() && mn.nProtocolVersion >= nProtocolVersion)
            nCount++;
    return nCount;
}

// Check runs before the lock is taken and may test collateral, so this can cost far more than a
// count and must not be called with cs held.
int CMasternodeMan::CountEnabled(int nProtocolVersion)
{
    nProtocolVersion = ProtocolOrMinimum(nProtocolVersion);
    Check();
    LOCK(cs);
    return CountEnabledLocked(nProtocolVersion);
}

// Uses the active protocol, not the payments minimum, as its lower bound. While enforcement is on,
// entries signed less than 8000 s ago are left out: at time 100000 a sigTime of 92000 counts and
// 92001 does not.
int CMasternodeMan::CountMatureEnabled()
{
    const int nProtocol = ActiveProtocol();
    const bool fEnforcement = IsSporkActive(SPORK_8_MASTERNODE_PAYMENT_ENFORCEMENT);
    Check();
    const int64_t nNow = GetAdjustedTime();
    LOCK(cs);
    int nCount = 0;
    for (const CMasternode& mn : vEntries) {
        if (mn.nProtocolVersion < nProtocol || (fEnforcement && nNow - mn.sigTime < MIN_RANK_AGE_SECONDS))
            continue;
        if (mn.IsEnabled())
            nCount++;
    }
    return nCount;
}

// Adds to the caller's counters without resetting them, so they have to be set beforehand. Entries
// count whatever their state; addresses of other networks are counted nowhere.
void CMasternodeMan::CountByNetwork(int& nIPv4, int& nIPv6, int& nOnion)
{
    Check();
    LOCK(cs);
    for (const CMasternode& mn : vEntries) {
        switch (AddressNetwork(mn.addr)) {
        case NET_IPV4: nIPv4++; break;
        case NET_IPV6: nIPv6++; break;
        case NET_ONION: nOnion++; break;
        default: break;
        }
    }
}

size_t CMasternodeMan::size() const
{
    LOCK(cs);
    return vEntries.size();
}

// Runs Check first, so the states in the copies are fresh, at the price of possible collateral
// tests.
std::vector<CMasternode> CMasternodeMan::GetAllEntries()
{
    Check();
    LOCK(cs);
    return vEntries;
}

// Takes no lock but cs and refreshes nothing: the states are those the last check left.
std::vector<CMasternode> CMasternodeMan::GetEntries() const
{
    LOCK(cs);
    return vEntries;
}

// True when a ranks before b, higher scores first. As outpoints are unique in the list no two
// entries tie, so counting, partial sorting and full sorting all arrive at the same ranks.
bool CMasternodeMan::ScoresBefore(const ScoredEntry& a, const ScoredEntry& b)
{
    // The compact key alone leaves ties among thousands of entries; the full score and
    // then the outpoint make the order total.
    if (a.nKey != b.nKey)
        return a.nKey > b.nKey;
    if (a.score != b.score)
        return a.score > b.score;
    return a.pmn->vin.prevout < b.pmn->vin.prevout;
}

void CMasternodeMan::SortByScore(std::vector<ScoredEntry>& vScored)
{
    std::sort(vScored.begin(), vScored.end(), ScoresBefore);
}

std::optional<CMasternode> CMasternodeMan::FindTopScoring(int64_t nBlockHeight, int minProtocol)
{
    Check();
    const CMasternodeScoreBase base(nBlockHeight);
    LOCK(cs);
    std::vector<ScoredEntry> vScored;
    for (const CMasternode& mn : vEntries) {
        if (mn.nProtocolVersion < minProtocol || !mn.IsEnabled())
            continue;
        const uint256 score = base.ScoreOf(mn.vin.prevout);
        // A zero score is no candidate: if all scores are zero the answer is none, not the entry
        // with the lowest outpoint.
        if (score.GetCompact() == 0)
            continue;
        vScored.push_back({score, score.GetCompact(), &mn});
    }
    if (vScored.empty())
        return std::nullopt;
    SortByScore(vScored);
    // The copy is made while cs is still held, since the pointer leads into the list.
    return *vScored.front().pmn;
}

// Every field takes part: with one left out, rankings made from different inputs would share a
// place in the cache.
bool CMasternodeMan::RankingKey::operator<(const RankingKey& other) const
{
    return std::tie(nBlockHeight, minProtocol, fOnlyActive, fAgeFilter, hashScoreBlock, hashTip) <
           std::tie(other.nBlockHeight, other.minProtocol, other.fOnlyActive, other.fAgeFilter, other.hashScoreBlock,
                    other.hashTip);
}

// Gathers what a ranking depends on apart from the list and the time. It fails only if the caller
// needs the score block and the height has none; otherwise the key is filled in regardless.
bool CMasternodeMan::MakeRankingKey(RankingKey& key, int64_t nBlockHeight, int minProtocol, bool fOnlyActive,
                                    bool fAgeFilter, bool fNeedScoreBlock)
{
    uint256 hashScoreBlock;
    // The lookup stands first in the condition so that the hash is fetched even when it is not
    // required.
    if (!GetBlockHashForScore(hashScoreBlock, nBlockHeight) && fNeedScoreBlock)
        return false;
    const CBlockIndex* pindexTip = chainActive.Tip();
    key = {nBlockHeight, minProtocol, fOnlyActive, fAgeFilter, hashScoreBlock,
           pindexTip ? pindexTip->GetBlockHash() : uint256()};
    return true;
}

// Scores the entries that pass the key's filters, in list order and unsorted. The results point
// into vEntries, so the caller holds cs and leaves the list alone while using them. nValidUntil is
// only ever lowered, to the moment the first entry now too young comes of age, because a ranking
// made now lacks that entry from then on.
std::vector<CMasternodeMan::ScoredEntry> CMasternodeMan::ScoreEntries(const RankingKey& key, int64_t nNow,
                                                                       int64_t& nValidUntil) const
{
    const CMasternodeScoreBase base(key.nBlockHeight);
    std::vector<ScoredEntry> vScored;
    vScored.reserve(vEntries.size());
    for (const CMasternode& mn : vEntries) {
        if (mn.nProtocolVersion < key.minProtocol) {
            if (key.fAgeFilter)
                LogIfCategory("masternode", "Skipping Masternode with obsolete version %d\n", mn.nProtocolVersion);
            continue;
        }
        if (key.fAgeFilter && nNow - mn.sigTime < MIN_RANK_AGE_SECONDS) {
            LogIfCategory("masternode", "Skipping just activated Masternode. Age: %ld\n", nNow - mn.sigTime);
            // A sigTime of 5000 gives 13000, the first second at which the age test above lets the
            // entry pass.
            nValidUntil = std::min(nValidUntil, mn.sigTime + MIN_RANK_AGE_SECONDS);
            continue;
        }
        if (key.fOnlyActive && !mn.IsEnabled())
            continue;
        const uint256 score = base.ScoreOf(mn.vin.prevout);
        vScored.push_back({score, score.GetCompact(), &mn});
    }
    return vScored;
}

// Returns the cached ranking for the key or builds it. The caller holds cs; the reference leads
// into the cache and must not be kept beyond the lock.
const CMasternodeMan::Ranking& CMasternodeMan::GetRanking(const RankingKey& key, int64_t nNow)
{
    auto it = rankCache.find(key);
    // A ranking holds from its build time up to, but not including, nValidUntil. A clock now
    // behind the build time also forces a rebuild, as an entry old enough then may be too young
    // now.
    if (it != rankCache.end() && it->second.nBuiltTime <= nNow && nNow < it->second.nValidUntil)
        return it->second;
    // No ranking of another tip is asked for again.
    if (key.hashTip != hashRankCacheTip || (it == rankCache.end() && rankCache.size() >= MAX_CACHED_RANKINGS)) {
        // The iterator is dead after this and is not used again. An outdated ranking under the
        // same key needs no extra room, as it is overwritten below.
        rankCache.clear();
        hashRankCacheTip = key.hashTip;
    }

    Ranking ranking;
    ranking.nBuiltTime = nNow;
    ranking.nValidUntil = std::numeric_limits<int64_t>::max();
    std::vector<ScoredEntry> vScored = ScoreEntries(key, nNow, ranking.nValidUntil);
    const size_t nHead = std::min(RANKS_KEPT, vScored.size());
    // Only the head is put in order; GetRank and GetByRank work out lower ranks when asked.
    std::partial_sort(vScored.begin(), vScored.begin() + nHead, vScored.end(), ScoresBefore);
    ranking.nRanked = vScored.size();
    ranking.vRanked.assign(vEntries.size(), false);
    for (size_t i = 0; i < vScored.size(); i++) {
        // The distance from the start of the vector is the entry's position. Every ranked entry is
        // marked, also below the head, so that GetRank can tell a low rank from none.
        const uint32_t nPos = static_cast<uint32_t>(vScored[i].pmn - vEntries.data());
        ranking.vRanked[nPos] = true;
        if (i < nHead)
            ranking.vHead.push_back(nPos);
    }
    nRankingsBuilt++;
    Ranking& stored = rankCache[key];
    stored = std::move(ranking);
    return stored;
}

// Ranks count from 1. The answer is -1 if the height has no score block, the input is not listed,
// or the entry fails the version, age or activity filter.
int CMasternodeMan::GetRank(const CTxIn& vin, int64_t nBlockHeight, int minProtocol, bool fOnlyActive)
{
    const bool fEnforcement = IsSporkActive(SPORK_8_MASTERNODE_PAYMENT_ENFORCEMENT);
    RankingKey key;
    if (!MakeRankingKey(key, nBlockHeight, minProtocol, fOnlyActive, fEnforcement, true))
        return -1;
    // States matter only when inactive entries are filtered out, so the check is spared otherwise.
    if (fOnlyActive)
        Check();
    const int64_t nNow = GetAdjustedTime();
    LOCK(cs);
    const Ranking& ranking = GetRanking(key, nNow);
    const CMasternode* pmn = FindLocked(vin.prevout);
    if (pmn == nullptr)
        return -1;
    const uint32_t nPos = static_cast<uint32_t>(pmn - vEntries.data());
    if (!ranking.vRanked[nPos])
        return -1;
    // The index in the head gives the rank: with a head of 4, 0, 7 the entry at position 0 has
    // rank 2.
    const auto itHead = std::find(ranking.vHead.begin(), ranking.vHead.end(), nPos);
    if (itHead != ranking.vHead.end())
        return static_cast<int>(itHead - ranking.vHead.begin()) + 1;
    // Below the kept head: one plus the entries ranked before it.
    int64_t nUnused = 0;
    // Scored again with the same key and time. The validity limit is of no use here, as the result
    // is not cached.
    const std::vector<ScoredEntry> vScored = ScoreEntries(key, nNow, nUnused);
    const auto itSelf = std::find_if(vScored.begin(), vScored.end(), [pmn](const ScoredEntry& e) { return e.pmn == pmn; });
    if (itSelf == vScored.end())
        return -1;
    // One pass suffices where a sort would order everything: twelve entries ahead make rank 13.
    return 1 + static_cast<int>(std::count_if(vScored.begin(), vScored.end(),
                                              [&itSelf](const ScoredEntry& e) { return ScoresBefore(e, *itSelf); }));
}

// The reverse of GetRank, but without the age filter, so while enforcement is on the two can
// number the same entries differently.
std::optional<CMasternode> CMasternodeMan::GetByRank(int nRank, int64_t nBlockHeight, int minProtocol,
                                                     bool fOnlyActive)
{
    RankingKey key;
    // The result can be ignored: without the need for a score block the key is always made.
    MakeRankingKey(key, nBlockHeight, minProtocol, fOnlyActive, false, false);
    if (fOnlyActive)
        Check();
    const int64_t nNow = GetAdjustedTime();
    LOCK(cs);
    const Ranking& ranking = GetRanking(key, nNow);
    // The test for less than 1 comes first, as a negative rank would turn into a huge number in
    // the cast.
    if (nRank < 1 || static_cast<size_t>(nRank) > ranking.nRanked)
        return std::nullopt;
    if (static_cast<size_t>(nRank) <= ranking.vHead.size())
        return vEntries[ranking.vHead[nRank - 1]];
    int64_t nUnused = 0;
    std::vector<ScoredEntry> vScored = ScoreEntries(key, nNow, nUnused);
    if (static_cast<size_t>(nRank) > vScored.size())
        return std::nullopt;
    // Puts at this index the entry a full sort would put there and leaves the others unordered;
    // rank 15 is read from index 14.
    std::nth_element(vScored.begin(), vScored.begin() + (nRank - 1), vScored.end(), ScoresBefore);
    return *vScored[nRank - 1].pmn;
}

uint64_t CMasternodeMan::RankingsBuilt() const
{
    LOCK(cs);
    return nRankingsBuilt;
}

// Ranks all entries of sufficient version afresh, without the cache, and returns copies in rank
// order; the result is empty if the height has no score block.
std::vector<std::pair<int, CMasternode>> CMasternodeMan::GetRanks(int64_t nBlockHeight, int minProtocol)
{
    std::vector<std::pair<int, CMasternode>> vRanks;
    uint256 hash;
    if (!GetBlockHashForScore(hash, nBlockHeight))
        return vRanks;
    Check();
    const CMasternodeScoreBase base(nBlockHeight);
    LOCK(cs);
    std::vector<ScoredEntry> vScored;
    for (const CMasternode& mn : vEntries) {
        if (mn.nProtocolVersion < minProtocol)
            continue;
        if (mn.IsEnabled()) {
            const uint256 score = base.ScoreOf(mn.vin.prevout);
            vScored.push_back({score, score.GetCompact(), &mn});
        } else {
            // Entries that are not enabled are listed too, with a fixed low key. The compact form
            // of a nonzero score carries its size in the top byte and is at least 0x01010000, so
            // these entries come after every enabled one with such a score, ordered among
            // themselves by outpoint.
            vScored.push_back({uint256(), 9999, &mn});
        }
    }
    SortByScore(vScored);
    for (size_t i = 0; i < vScored.size(); i++)
        vRanks.emplace_back(static_cast<int>(i + 1), *vScored[i].pmn);
    return vRanks;
}

// Filters the entries down to those due for payment, orders them by the time since their last one
// and picks the best score among the longest waiting. nCount receives the number of candidates,
// also when the result is none.
std::optional<CMasternode> CMasternodeMan::SelectNextPayee(int nBlockHeight, bool fFilterSigTime, int& nCount)
{
    // This count also runs Check, so the copies taken below carry fresh states.
    const int nMnCount = CountEnabled(-1);
    const int nMinProtocol = GetMinPaymentsProtocol();
    const CPaymentVotes& votes = GetPaymentVotes();
    // One walk of the chain for every entry's last payment.
    const std::map<CScript, int64_t> mapLastPaid = LastPaidBlockTimes(static_cast<int>(nMnCount * 1.25));
    const int64_t nNow = GetAdjustedTime();

    // Working on copies allows the vote and collateral lookups to run without the list's lock. The
    // candidates point into this vector, which therefore must not grow or shrink until the end.
    std::vector<CMasternode> vCopies = GetEntries();
    std::vector<std::pair<int64_t, const CMasternode*>> vCandidates;
    for (CMasternode& mn : vCopies) {
        if (!mn.IsEnabled() || mn.nProtocolVersion < nMinProtocol)
            continue;
        if (votes.IsScheduled(GetScriptForDestination(mn.pubKeyCollateralAddress.GetID()), nBlockHeight))
            continue;
        // Keeps back recently signed entries, for longer the larger the list: with 1000 enabled
        // entries the signature has to be at least 1000 * 2.6 * 60 = 156000 s old.
        if (fFilterSigTime && (nMnCount * 2.6) * 60.0 + mn.sigTime > nNow)
            continue;
        const int nCachedBefore = mn.nCachedAge;
        const int nAge = mn.CollateralAge(); // mempool.cs, with the list lock released
        // The age was cached in the copy only, so a fresh value is carried back to the list for
        // later calls, unless another thread has filled it in meanwhile.
        if (nCachedBefore == 0 && mn.nCachedAge != 0)
            Modify(mn.vin, [&mn](CMasternode& entry) {
                if (entry.nCachedAge == 0) {
                    entry.nCachedAge = mn.nCachedAge;
                    entry.nCachedAgeHeight = mn.nCachedAgeHeight;
                }
            });
        // The collateral's age must reach the number of enabled entries: with 1000 of them, 999 is
        // too little.
        if (nAge < nMnCount)
            continue;
        vCandidates.emplace_back(mn.TimeSincePaid(mapLastPaid), &mn);
    }
    nCount = static_cast<int>(vCandidates.size());
    // If the signing-time filter leaves under a third, selection starts over without it; with 1000
    // enabled entries that means fewer than 333 candidates. The second call passes false, so it
    // cannot recurse again, and it sets nCount anew.
    if (fFilterSigTime && nCount < nMnCount / 3)
        return SelectNextPayee(nBlockHeight, false, nCount);

    // Longest unpaid first; equal times by the outpoint, so that every node agrees.
    std::sort(vCandidates.begin(), vCandidates.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first > b.first : a.second->vin.prevout < b.second->vin.prevout;
    });
    const int nTenth = nMnCount / 10;
    uint256 bestScore;
    std::optional<CMasternode> result;
    int nExamined = 0;
    const CMasternodeScoreBase base(nBlockHeight - 100);
    for (const auto& candidate : vCandidates) {
        // The list may have changed since the copies were made; a candidate that has gone ends the
        // search with the best found so far.
        if (!Has(candidate.second->vin))
            break;
        const uint256 score = base.ScoreOf(candidate.second->vin.prevout);
        // Starting from zero, a zero score never wins; of equal scores the first stays, the one
        // unpaid for longer.
        if (score > bestScore) {
            bestScore = score;
            result = *candidate.second;
        }
        // Tested after the candidate has been weighed, so at least one is considered even when
        // fewer than ten entries make the tenth 0. With 1000 enabled entries the first 100
        // compete.
        if (++nExamined >= nTenth)
            break;
    }
    return result;
}

std::optional<CMasternode> CMasternodeMan::FindRandomNotInVec(const std::vector<CTxIn>& vecToExclude,
                                                              int nProtocolVersion)
{
    const int nLeft = CountEnabled(nProtocolVersion) - static_cast<int>(vecToExclude.size());
    LogIfCategory("masternode", "CMasternodeMan::FindRandomNotInVec - nCountEnabled - vecToExclude.size() %d\n", nLeft);
    // With nobody left to choose from, the random draw below is never asked for an empty range.
    if (nLeft < 1)
        return std::nullopt;
    const int nDraw = RandUniformInt(nLeft);
    LogIfCategory("masternode", "CMasternodeMan::FindRandomNotInVec - rand %d\n", nDraw);
    return FindNotInVec(vecToExclude, nProtocolVersion, nDraw);
}

// Does not refresh states itself; FindRandomNotInVec has just done so through CountEnabled. The
// version is resolved here as well, because -1 reaches this method unchanged.
std::optional<CMasternode> CMasternodeMan::FindNotInVec(const std::vector<CTxIn>& vecToExclude, int nProtocolVersion,
                                                        int nDraw)
{
    nProtocolVersion = ProtocolOrMinimum(nProtocolVersion);
    LOCK(cs);
    for (const CMasternode& mn : vEntries) {
        if (mn.nProtocolVersion < nProtocolVersion || !mn.IsEnabled())
            continue;
        // Exclusion goes by outpoint alone; the script and sequence number of the inputs passed in
        // do not matter.
        const bool fExcluded = std::any_of(vecToExclude.begin(), vecToExclude.end(),
                                           [&mn](const CTxIn& vin) { return vin.prevout == mn.vin.prevout; });
        if (fExcluded)
            continue;
        if (--nDraw < 1)
            return mn;
    }
    return std::nullopt;
}

// Stored with our own clock's time, which CheckAndRemove later measures the expiry by.
bool CMasternodeMan::AddSeenBroadcast(const CMasternodeBroadcast& mnb)
{
    const int64_t nNow = GetTimeOrMock();
    LOCK(cs);
    return mapSeenBroadcast.Insert(mnb.GetHash(), mnb, nNow);
}

bool CMasternodeMan::AddSeenPing(const CMasternodePing& mnp)
{
    const int64_t nNow = GetTimeOrMock();
    LOCK(cs);
    return mapSeenPing.Insert(mnp.GetHash(), mnp, nNow);
}

bool CMasternodeMan::HasSeenBroadcast(const uint256& hash) const
{
    LOCK(cs);
    return mapSeenBroadcast.Has(hash);
}

bool CMasternodeMan::HasSeenPing(const uint256& hash) const
{
    LOCK(cs);
    return mapSeenPing.Has(hash);
}

// The store's pointer is good only under cs, hence the copy; an unknown hash gives none.
std::optional<CMasternodeBroadcast> CMasternodeMan::GetSeenBroadcast(const uint256& hash) const
{
    LOCK(cs);
    const CMasternodeBroadcast* pmnb = mapSeenBroadcast.Get(hash);
    return pmnb ? std::optional<CMasternodeBroadcast>(*pmnb) : std::nullopt;
}

std::optional<CMasternodePing> CMasternodeMan::GetSeenPing(const uint256& hash) const
{
    LOCK(cs);
    const CMasternodePing* pmnp = mapSeenPing.Get(hash);
    return pmnp ? std::optional<CMasternodePing>(*pmnp) : std::nullopt;
}

void CMasternodeMan::EraseSeenBroadcast(const uint256& hash)
{
    LOCK(cs);
    mapSeenBroadcast.Erase(hash);
}

// Changes the stored broadcast in place, under the key it already has, so GetSeenBroadcast hands
// out the newer ping from then on. An unknown hash is ignored.
void CMasternodeMan::UpdateSeenBroadcastPing(const uint256& hash, const CMasternodePing& mnp)
{
    LOCK(cs);
    if (CMasternodeBroadcast* pmnb = mapSeenBroadcast.Get(hash))
        pmnb->lastPing = mnp;
}

void CMasternodeMan::AddRejected(const uint256& hashMessage)
{
    const int64_t nNow = GetTimeOrMock();
    LOCK(cs);
    // Only the hash matters; the stored true is a filler the container's value needs.
    setRejected.Insert(hashMessage, true, nNow);
}

// Can turn false again for the same message once CheckAndRemove has expired its hash.
bool CMasternodeMan::IsRejected(const uint256& hashMessage) const
{
    LOCK(cs);
    return setRejected.Has(hashMessage);
}

size_t CMasternodeMan::SeenPingCount() const
{
    LOCK(cs);
    return mapSeenPing.size();
}

namespace
{
// Uses find, since the index operator would insert a record for every key asked about. A time
// already past is returned as it is until CheckAndRemove drops it, so the caller compares it with
// the clock.
template <typename K>
std::optional<int64_t> Until(const std::map<K, int64_t>& map, const K& key)
{
    auto it = map.find(key);
    return it == map.end() ? std::nullopt : std::optional<int64_t>(it->second);
}
} // namespace

void CMasternodeMan::SetAskedUsForList(const CNetAddr& addr, int64_t nUntil)
{
    LOCK(cs);
    mapAskedUsForList[addr] = nUntil;
}

std::optional<int64_t> CMasternodeMan::AskedUsForListUntil(const CNetAddr& addr) const
{
    LOCK(cs);
    return Until(mapAskedUsForList, addr);
}

void CMasternodeMan::SetWeAskedForList(const CNetAddr& addr, int64_t nUntil)
{
    LOCK(cs);
    mapWeAskedForList[addr] = nUntil;
}

std::optional<int64_t> CMasternodeMan::WeAskedForListUntil(const CNetAddr& addr) const
{
    LOCK(cs);
    return Until(mapWeAskedForList, addr);
}

// A full map turns new outpoints away but still renews one it holds, so its size stays within the
// limit. False means that nothing was noted.
bool CMasternodeMan::SetWeAskedForEntry(const COutPoint& outpoint, int64_t nUntil)
{
    LOCK(cs);
    if (mapWeAskedForEntry.size() >= MAX_ASKED_FOR_ENTRIES && !mapWeAskedForEntry.count(outpoint))
        return false;
    mapWeAskedForEntry[outpoint] = nUntil;
    return true;
}

std::optional<int64_t> CMasternodeMan::WeAskedForEntryUntil(const COutPoint& outpoint) const
{
    LOCK(cs);
    return Until(mapWeAskedForEntry, outpoint);
}

// All figures are read under one hold of the lock and so belong to the same moment.
std::string CMasternodeMan::ToString() const
{
    LOCK(cs);
    std::ostringstream info;
    info << "Masternodes: " << vEntries.size()
         << ", peers who asked us for Masternode list: " << mapAskedUsForList.size()
         << ", peers we asked for Masternode list: " << mapWeAskedForList.size()
         << ", entries in Masternode list we asked for: " << mapWeAskedForEntry.size()
         << ", nDsqCount: " << nDsqCount;
    return info.str();
}
