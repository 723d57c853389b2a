/*
 * Runs CBudgetVoteMap and a plain std::map through the same random operations, compares their
 * answers after each step, and then checks that both serialize to the same bytes. VoteMapMirror
 * holds the pair: its methods change both sides, and ExpectSame recomputes the answers by walking
 * the plain map. The random test also reaches into the two maps directly, so a branch that changes
 * a vote there has to repeat the change on the plain side. Lists of outpoints are passed as shared
 * snapshots, each built with its predecessor.
 */
#include "masternode/budgetvotemap.h"

#include "streams.h"
#include "version.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace
{
// Gives distinct outpoints, two per transaction hash: 0 and 1 are outputs 0 and 1 of hash 1, and 5
// is output 1 of hash 5 / 2 + 1 = 3.
COutPoint Outpoint(int n)
{
    return COutPoint(uint256(static_cast<uint64_t>(n / 2 + 1)), static_cast<uint32_t>(n % 2));
}

/** The map's answers against the same operations on a plain map, each walked in full. */
class VoteMapMirror
{
public:
    CBudgetVoteMap<CBudgetVote> votes;
    std::map<uint256, CBudgetVote> plain;

    void Put(const CBudgetVote& vote)
    {
        votes.Put(vote);
        plain[vote.vin.prevout.GetHash()] = vote;
    }
    // Validity follows the vote's own outpoint and not its key, which matters for the entries the
    // test stores under another key.
    void Recheck(const ListedOutpoints& pListed)
    {
        votes.Recheck(pListed);
        for (auto& entry : plain)
            entry.second.fValid = pListed->setListed.count(entry.second.vin.prevout) != 0;
    }
    // Only valid votes take the mark; an invalid one keeps the flag it had. ResetSynced clears the
    // flag on invalid votes too.
    void MarkSynced()
    {
        votes.MarkSynced();
        for (auto& entry : plain)
            if (entry.second.fValid)
                entry.second.fSynced = true;
    }
    void ResetSynced()
    {
        votes.ResetSynced();
        for (auto& entry : plain)
            entry.second.fSynced = false;
    }

    void ExpectSame(const std::string& strStep) const
    {
        // Has to be an ASSERT: the loop below advances the second iterator once per plain entry
        // and would run past the end of a shorter map.
        ASSERT_EQ(plain.size(), votes.size()) << strStep;
        int nTally[3] = {};
        auto it = votes.begin();
        for (const auto& entry : plain) {
            EXPECT_EQ(entry.first, it->first) << strStep;
            EXPECT_EQ(entry.second.vin.prevout, it->second.vin.prevout) << strStep;
            EXPECT_EQ(entry.second.nVote, it->second.nVote) << strStep;
            EXPECT_EQ(entry.second.fValid, it->second.fValid) << strStep;
            EXPECT_EQ(entry.second.fSynced, it->second.fSynced) << strStep;
            if (entry.second.fValid && entry.second.nVote >= 0 && entry.second.nVote < 3)
                nTally[entry.second.nVote]++;
            ++it;
        }
        for (int nDirection = 0; nDirection < 3; nDirection++)
            EXPECT_EQ(nTally[nDirection], votes.CountValid(nDirection)) << strStep << " direction " << nDirection;
        // Votes with nVote 3 do get stored, since the put step draws 0 to 3, but no direction may
        // count them.
        EXPECT_EQ(0, votes.CountValid(3)) << strStep;

        // What a partial sync announces: the valid unsynced votes, in key order.
        std::vector<uint256> vExpected, vUnsynced;
        for (const auto& entry : plain)
            if (entry.second.fValid && !entry.second.fSynced)
                vExpected.push_back(entry.first);
        votes.ForEachUnsynced([&](const auto& entry) { vUnsynced.push_back(entry.first); });
        EXPECT_EQ(vExpected, vUnsynced) << strStep;
    }
};
} // namespace

// Every answer the upkeep reads (tallies, validity against the list, sync marks) equals a
// whole walk of a plain map, through votes put, changed through mutable access (also under
// a key not their outpoint's), lists that follow one another or skip one, copies and moves.
TEST(BudgetVoteMapTest, AnswersAsAWholeWalkThroughEveryChange)
{
    const int nOutpoints = 40;
    // The fixed seed makes a failing step number come up again in the next run.
    std::mt19937 rng(42);
    const auto draw = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };

    std::set<COutPoint> setListed;
    for (int i = 0; i < nOutpoints; i += 2)
        setListed.insert(Outpoint(i));
    ListedOutpoints pLast = std::make_shared<const CListedOutpoints>(setListed, nullptr);
    // With fChange one random outpoint is toggled, so the set always differs and a new snapshot
    // follows. Without it the same pointer comes back and the map is rechecked against the list it
    // already had.
    const auto nextList = [&](bool fChange) {
        if (fChange) {
            const COutPoint outpoint = Outpoint(draw(nOutpoints));
            if (!setListed.erase(outpoint))
                setListed.insert(outpoint);
        }
        if (pLast->setListed != setListed)
            pLast = std::make_shared<const CListedOutpoints>(setListed, pLast);
        return pLast;
    };

    VoteMapMirror mirror;
    for (int nStep = 0; nStep < 4000; nStep++) {
        // Drawn from 0 to 99, so the bounds below read as percentages: 40 put, 8 mutable change, 2
        // other key, 25 recheck, and so on down to 1 clear.
        const int nOp = draw(100);
        std::string strStep = "step " + std::to_string(nStep) + " op ";
        if (nOp < 40) {
            strStep += "put";
            CBudgetVote vote(CTxIn(Outpoint(draw(nOutpoints))), uint256(7), draw(4));
            vote.fValid = draw(2) == 0;
            vote.fSynced = draw(2) == 0;
            mirror.Put(vote);
        } else if (nOp < 48) {
            strStep += "mutable change";
            if (!mirror.plain.empty()) {
                const auto itPlain = std::next(mirror.plain.begin(), draw(static_cast<int>(mirror.plain.size())));
                // The fields are written through a reference after find has returned, so no later
                // call hands the map the new values, yet its tallies must follow them.
                CBudgetVote& vote = mirror.votes.find(itPlain->first)->second;
                vote.fValid = !vote.fValid;
                vote.nVote = draw(3);
                itPlain->second.fValid = vote.fValid;
                itPlain->second.nVote = vote.nVote;
            }
        } else if (nOp < 50) {
            strStep += "under another key";
            CBudgetVote vote(CTxIn(Outpoint(draw(nOutpoints))), uint256(7), draw(3));
            // Keys 1000 to 1004 are not outpoint hashes, so one outpoint can be present twice,
            // here and under its own hash.
            const uint256 key(static_cast<uint64_t>(1000 + draw(5)));
            mirror.votes[key] = vote;
            mirror.plain[key] = vote;
        } else if (nOp < 75) {
            strStep += "recheck";
            mirror.Recheck(nextList(draw(3) != 0));
        } else if (nOp < 78) {
            strStep += "recheck after a skipped list";
            // This snapshot is given to neither side, so the next Recheck gets a list whose
            // predecessor the map was never shown.
            nextList(true);
            mirror.Recheck(nextList(true));
        } else if (nOp < 93) {
            strStep += "mark";
            mirror.MarkSynced();
        } else if (nOp < 95) {
            strStep += "reset";
            mirror.ResetSynced();
        } else if (nOp < 97) {
            strStep += "copy";
            CBudgetVoteMap<CBudgetVote> copy(mirror.votes);
            mirror.votes = copy;
        } else if (nOp < 99) {
            strStep += "move";
            CBudgetVoteMap<CBudgetVote> moved(std::move(mirror.votes));
            EXPECT_EQ(0, mirror.votes.CountValid(CBudgetVote::VOTE_YES)) << "the moved-from map is empty";
            mirror.votes = moved;
        } else {
            strStep += "clear";
            mirror.votes.clear();
            mirror.plain.clear();
        }
        mirror.ExpectSame(strStep);
        // Failed expectations do not leave the loop by themselves; without this the remaining
        // steps would repeat the same mismatch.
        if (::testing::Test::HasFailure())
            return;
    }
}

// budget.dat and the inventory read the votes as the map they were.
TEST(BudgetVoteMapTest, SerializesAsTheMap)
{
    std::map<uint256, CBudgetVote> plain;
    CBudgetVoteMap<CBudgetVote> votes;
    for (int i = 0; i < 3; i++) {
        CBudgetVote vote(CTxIn(Outpoint(i)), uint256(9), CBudgetVote::VOTE_NO);
        vote.vchSig.assign(3, static_cast<unsigned char>(i));
        plain[vote.vin.prevout.GetHash()] = vote;
        votes.Put(vote);
    }
    CDataStream ssPlain(SER_TYPE_DISK, NETWORK_PROTOCOL_VERSION);
    ssPlain << plain;
    CDataStream ssVotes(SER_TYPE_DISK, NETWORK_PROTOCOL_VERSION);
    ssVotes << votes;
    EXPECT_EQ(ssPlain.str(), ssVotes.str());

    CBudgetVoteMap<CBudgetVote> read;
    // Reading consumes the stream, so the byte comparison has to come before it.
    ssVotes >> read;
    ASSERT_EQ(3u, read.size());
    // The stream holds just what a plain map writes, so the tallies have to be rebuilt while
    // reading.
    EXPECT_EQ(3, read.CountValid(CBudgetVote::VOTE_NO));
    EXPECT_EQ(plain.begin()->first, read.begin()->first);

    // Entries out of key order, one key twice: read as a map reads them, the first kept.
    const auto first = plain.begin(), second = std::next(first), third = std::next(second);
    CDataStream ssShuffled(SER_TYPE_DISK, NETWORK_PROTOCOL_VERSION);
    // Writes a map by hand: the entry count, then the pairs. The count is 4 although there are
    // only three distinct keys.
    WriteCompactSize(ssShuffled, 4);
    CBudgetVote later = third->second;
    // The different signature shows which of the two entries with the third key was kept.
    later.vchSig.assign(3, 0xff);
    ssShuffled << *third << *first << std::make_pair(third->first, later) << *second;
    std::map<uint256, CBudgetVote> plainRead;
    CDataStream ssCopy = ssShuffled;
    ssCopy >> plainRead;
    ssShuffled >> read;
    CDataStream ssPlainRead(SER_TYPE_DISK, NETWORK_PROTOCOL_VERSION), ssRead(SER_TYPE_DISK, NETWORK_PROTOCOL_VERSION);
    ssPlainRead << plainRead;
    ssRead << read;
    EXPECT_EQ(ssPlainRead.str(), ssRead.str());
    EXPECT_EQ(third->second.vchSig, read.find(third->first)->second.vchSig);
    EXPECT_EQ(3, read.CountValid(CBudgetVote::VOTE_NO));
}
