/*
 * Keeps the payment votes and works out from them who is to be paid at a height.
 * AddWinningMasternode enters a vote in the vote map, the voted pairs and the tally of its height,
 * and pruning or eviction takes a height out of all three. CanVote can claim a pair before its
 * vote is stored. Questions about payees are answered from the tallies, questions about single
 * votes from the vote map.
 */
#include "masternode/masternodepaymentstore.h"

#include "base58.h"
#include "blockreward.h"
#include "chainstate.h"
#include "logging.h"
#include "masternode/masternodeman.h"
#include "masternode/masternodesync.h"
#include "masternode/scoreblockhashes.h"
#include "payeerefusals.h"
#include "script/standard.h"
#include "utilmoneystr.h"

#include <algorithm>
#include <limits>

CMasternodePayments masternodePayments;

namespace
{
/** How many blocks above the tip are checked for a scheduled payee (the tip's included). */
const int SCHEDULE_BLOCKS = 8;

/** The tip's height, or nothing when cs_main is busy or there is no tip. */
std::optional<int> TryTipHeight() LOCKS_EXCLUDED(cs_main)
{
    // Tries the lock instead of waiting, so a busy cs_main costs the callers just this one answer:
    // CleanPaymentList skips its pass and IsScheduled says false.
    TRY_LOCK(cs_main, lockMain);
    if (!lockMain || chainActive.Tip() == nullptr)
        return std::nullopt;
    return chainActive.Height();
}
} // namespace

std::string PayeeAddressText(const CScript& script)
{
    CDestination dest;
    return ExtractDestination(script, dest) ? CBase58Address(dest).ToString() : std::string();
}

bool CMasternodePayments::AddWinningMasternode(const CMasternodePaymentWinner& winner)
{
    uint256 hashScore;
    // A vote for height 1200 needs the score hash of block 1100. The lookup comes before the
    // store's locks are taken.
    if (!GetBlockHashForScore(hashScore, winner.nBlockHeight - 100))
        return false;
    const uint256 hash = winner.GetHash();
    LOCK2(cs_mapPaymentVotes, cs_mapBlockPayees);
    if (mapPaymentVotes.count(hash))
        return false;
    // A height that has a tally already skips this step, so a full set of tallies does not hold
    // back its further votes. When full with 500 as the lowest tallied height, a vote for 499 is
    // refused, and one for a new height 700 drops everything held for 500.
    if (!mapBlockPayees.count(winner.nBlockHeight) &&
        (mapPaymentVotes.size() >= MAX_PAYMENT_VOTES || mapBlockPayees.size() >= MAX_BLOCK_PAYEES)) {
        // Full: room is made at the lowest height, never for a height below it.
        if (mapBlockPayees.empty() || winner.nBlockHeight < mapBlockPayees.begin()->first)
            return false;
        EraseHeightLocked(mapBlockPayees.begin()->first);
    }
    // Dropping one height may free no votes, since a tally can be there without them, so this goes
    // on until there is room. It stops at the vote's own height: the tally about to be added to is
    // never dropped for it, and the vote is refused below instead.
    while (mapPaymentVotes.size() >= MAX_PAYMENT_VOTES && !mapBlockPayees.empty() &&
           mapBlockPayees.begin()->first < winner.nBlockHeight)
        EraseHeightLocked(mapBlockPayees.begin()->first);
    if (mapPaymentVotes.size() >= MAX_PAYMENT_VOTES)
        return false;
    mapPaymentVotes.emplace(hash, winner);
    setVoted.emplace(winner.vin.prevout, winner.nBlockHeight);
    // emplace leaves an existing tally untouched and returns it, so the first vote of a height
    // creates the tally and later ones add to it.
    auto it = mapBlockPayees.emplace(winner.nBlockHeight, CMasternodeBlockPayees(winner.nBlockHeight)).first;
    LOCK(cs_vecPayees);
    it->second.AddPayee(winner.payee, 1);
    NotePayeeViewChange();
    return true;
}

bool CMasternodePayments::CanVote(const COutPoint& outpoint, int nBlockHeight)
{
    LOCK(cs_mapPaymentVotes);
    // Test and record are one step under the lock, so of two threads asking for the same pair just
    // one gets true.
    return setVoted.emplace(outpoint, nBlockHeight).second;
}

bool CMasternodePayments::GetBlockPayee(int nBlockHeight, CScript& payee) const
{
    LOCK2(cs_mapBlockPayees, cs_vecPayees);
    const auto it = mapBlockPayees.find(nBlockHeight);
    return it != mapBlockPayees.end() && it->second.GetPayee(payee);
}

std::optional<CMasternodeBlockPayees> CMasternodePayments::GetTally(int nBlockHeight) const
{
    LOCK2(cs_mapBlockPayees, cs_vecPayees);
    const auto it = mapBlockPayees.find(nBlockHeight);
    if (it == mapBlockPayees.end())
        return std::nullopt;
    return it->second;
}

void CMasternodePayments::CleanPaymentList()
{
    // The list's size and the tip are read before the vote locks are taken.
    const int nLimit = std::max(1000, static_cast<int>(masternodeMan.size() * 1.25));
    const std::optional<int> nHeight = TryTipHeight();
    if (nHeight)
        CleanPaymentList(*nHeight, nLimit);
}

void CMasternodePayments::CleanPaymentList(int nTipHeight, int nLimit)
{
    LOCK2(cs_mapPaymentVotes, cs_mapBlockPayees);
    for (auto it = mapPaymentVotes.begin(); it != mapPaymentVotes.end();) {
        // The limit itself is still kept: at tip 5000 with limit 1000, height 4000 stays and 3999
        // goes.
        if (nTipHeight - it->second.nBlockHeight > nLimit) {
            LogIfCategory("mnpayments", "CMasternodePayments::CleanPaymentList - Removing old Masternode payment - block %d\n",
                          it->second.nBlockHeight);
            // Has to come before the erase below, which destroys the hash that it->first refers
            // to.
            masternodeSync.EraseSeenWinnerItem(it->first);
            // The first old vote of a height takes the whole tally with it. That leaves no
            // half-counted tally, because the other votes of that height are just as old and go in
            // the same pass.
            mapBlockPayees.erase(it->second.nBlockHeight);
            it = mapPaymentVotes.erase(it);
        } else {
            ++it;
        }
    }
    // Tallies and voted pairs without a vote left (loaded, or from a refused vote) go too.
    for (auto it = mapBlockPayees.begin(); it != mapBlockPayees.end() && nTipHeight - it->first > nLimit;)
        it = mapBlockPayees.erase(it);
    for (auto it = setVoted.begin(); it != setVoted.end();)
        it = nTipHeight - it->second > nLimit ? setVoted.erase(it) : std::next(it);
}

void CMasternodePayments::EraseHeightLocked(int nHeight)
{
    // Votes are keyed by hash and pairs by collateral, so finding those of one height means a walk
    // through both. Taking the pairs along lets the same collaterals vote for the height again.
    for (auto it = mapPaymentVotes.begin(); it != mapPaymentVotes.end();)
        it = it->second.nBlockHeight == nHeight ? mapPaymentVotes.erase(it) : std::next(it);
    for (auto it = setVoted.begin(); it != setVoted.end();)
        it = it->second == nHeight ? setVoted.erase(it) : std::next(it);
    mapBlockPayees.erase(nHeight);
}

void CMasternodePayments::Clear()
{
    LOCK2(cs_mapPaymentVotes, cs_mapBlockPayees);
    mapPaymentVotes.clear();
    setVoted.clear();
    mapBlockPayees.clear();
    nLastVotedHeight = 0;
}

void CMasternodePayments::Replace(std::map<uint256, CMasternodePaymentWinner>&& mapVotes,
                                  std::map<int, CMasternodeBlockPayees>&& mapPayees)
{
    LOCK2(cs_mapPaymentVotes, cs_mapBlockPayees);
    mapPaymentVotes = std::move(mapVotes);
    mapBlockPayees = std::move(mapPayees);
    // The cache form holds no voted pairs, so they are rebuilt from the votes. Pairs claimed
    // through CanVote without a stored vote are gone afterwards.
    setVoted.clear();
    for (const auto& entry : mapPaymentVotes)
        setVoted.emplace(entry.second.vin.prevout, entry.second.nBlockHeight);
}

bool CMasternodePayments::HasVote(const uint256& hash) const
{
    LOCK(cs_mapPaymentVotes);
    return mapPaymentVotes.count(hash) != 0;
}

std::optional<CMasternodePaymentWinner> CMasternodePayments::GetVote(const uint256& hash) const
{
    LOCK(cs_mapPaymentVotes);
    const auto it = mapPaymentVotes.find(hash);
    if (it == mapPaymentVotes.end())
        return std::nullopt;
    return it->second;
}

std::vector<uint256> CMasternodePayments::VotesBetween(int nFrom, int nTo) const
{
    std::vector<uint256> vHashes;
    LOCK(cs_mapPaymentVotes);
    // The result comes in hash order, not by height, and both ends count: 100 to 110 covers 11
    // heights.
    for (const auto& entry : mapPaymentVotes)
        if (entry.second.nBlockHeight >= nFrom && entry.second.nBlockHeight <= nTo)
            vHashes.push_back(entry.first);
    return vHashes;
}

int CMasternodePayments::HighestVoteOf(const COutPoint& outpoint) const
{
    LOCK(cs_mapPaymentVotes);
    int nHighest = 0;
    for (const auto& entry : mapPaymentVotes)
        if (entry.second.vin.prevout == outpoint)
            nHighest = std::max(nHighest, static_cast<int>(entry.second.nBlockHeight));
    return nHighest;
}

bool CMasternodePayments::IsTransactionValid(const CTransaction& txNew, int nBlockHeight) const
{
    // The share is worked out before the store's locks are taken, so they are held just for the
    // tally.
    const CAmount nRequired = GetMasternodeShare(nBlockHeight, GetBlockValue(nBlockHeight));
    LOCK2(cs_mapBlockPayees, cs_vecPayees);
    const auto it = mapBlockPayees.find(nBlockHeight);
    if (it == mapBlockPayees.end())
        return true;
    const std::vector<CMasternodePayee>& vecPayees = it->second.vecPayees;
    // Used below just to tell whether some payee reached the required votes, not to prefer the one
    // with the most. With payees at 7, 6 and 3 votes, paying the share to the first or the second
    // is enough, while paying only the third fails.
    int nMaxSignatures = 0;
    for (const CMasternodePayee& payee : vecPayees)
        if (payee.nVotes >= MNPAYMENTS_SIGNATURES_REQUIRED && payee.nVotes > nMaxSignatures)
            nMaxSignatures = payee.nVotes;
    if (nMaxSignatures == 0)
        return true; // too few votes to require anything

    std::string strPayeesPossible;
    for (const CMasternodePayee& payee : vecPayees) {
        bool fFound = false;
        for (const CTxOut& out : txNew.vout) {
            if (out.scriptPubKey != payee.scriptPubKey)
                continue;
            // One output must carry the whole share by itself; two outputs of half the share to
            // the same script are not added up.
            if (out.nValue >= nRequired)
                fFound = true;
            else
                LogIfCategory("masternode", "Masternode payment is out of drift range. Paid=%s Min=%s\n",
                              FormatAmount(out.nValue), FormatAmount(nRequired));
        }
        // Stands after the output scan, so an amount that is too low is logged for payees with few
        // votes too, but paying them does not satisfy the rule.
        if (payee.nVotes < MNPAYMENTS_SIGNATURES_REQUIRED)
            continue;
        if (fFound)
            return true;
        if (!strPayeesPossible.empty())
            strPayeesPossible += ",";
        strPayeesPossible += PayeeAddressText(payee.scriptPubKey);
    }
    LogIfCategory("masternode", "CMasternodePayments::IsTransactionValid - Missing required payment of %s to %s\n",
                  FormatAmount(nRequired), strPayeesPossible);
    return false;
}

std::string CMasternodePayments::GetRequiredPaymentsString(int nBlockHeight) const
{
    LOCK2(cs_mapBlockPayees, cs_vecPayees);
    const auto it = mapBlockPayees.find(nBlockHeight);
    if (it == mapBlockPayees.end() || it->second.vecPayees.empty())
        return "Unknown";
    std::string strPayees;
    for (const CMasternodePayee& payee : it->second.vecPayees) {
        if (!strPayees.empty())
            strPayees += ", ";
        strPayees += PayeeAddressText(payee.scriptPubKey) + ":" + std::to_string(payee.nVotes);
    }
    return strPayees;
}

std::vector<CScript> CMasternodePayments::PayeesWithVotes(int nHeight, int nMinVotes) const
{
    std::vector<CScript> vPayees;
    LOCK2(cs_mapBlockPayees, cs_vecPayees);
    const auto it = mapBlockPayees.find(nHeight);
    if (it != mapBlockPayees.end())
        for (const CMasternodePayee& payee : it->second.vecPayees)
            if (payee.nVotes >= nMinVotes)
                vPayees.push_back(payee.scriptPubKey);
    return vPayees;
}

bool CMasternodePayments::IsScheduled(const CScript& payee, int nNotBlockHeight) const
{
    const std::optional<int> nHeight = TryTipHeight();
    if (!nHeight)
        return false;
    LOCK2(cs_mapBlockPayees, cs_vecPayees);
    // At tip 1000 this looks at heights 1000 to 1008, leaving out nNotBlockHeight. Only the leader
    // of each tally counts, so a payee with votes but behind another is not scheduled.
    for (int h = *nHeight; h <= *nHeight + SCHEDULE_BLOCKS; h++) {
        if (h == nNotBlockHeight)
            continue;
        const auto it = mapBlockPayees.find(h);
        CScript leader;
        if (it != mapBlockPayees.end() && it->second.GetPayee(leader) && leader == payee)
            return true;
    }
    return false;
}

int CMasternodePayments::GetOldestBlock() const
{
    LOCK(cs_mapBlockPayees);
    // Without tallies the oldest height lies above the newest, which is 0, so a loop from oldest
    // to newest does nothing.
    return mapBlockPayees.empty() ? std::numeric_limits<int>::max() : mapBlockPayees.begin()->first;
}

int CMasternodePayments::GetNewestBlock() const
{
    LOCK(cs_mapBlockPayees);
    return mapBlockPayees.empty() ? 0 : mapBlockPayees.rbegin()->first;
}

size_t CMasternodePayments::VoteCount() const
{
    LOCK(cs_mapPaymentVotes);
    return mapPaymentVotes.size();
}

size_t CMasternodePayments::BlockCount() const
{
    LOCK(cs_mapBlockPayees);
    return mapBlockPayees.size();
}

std::string CMasternodePayments::ToString() const
{
    // Both locks are held together so that the two counts belong to the same moment.
    LOCK2(cs_mapPaymentVotes, cs_mapBlockPayees);
    return "Votes: " + std::to_string(mapPaymentVotes.size()) + ", Blocks: " + std::to_string(mapBlockPayees.size());
}
