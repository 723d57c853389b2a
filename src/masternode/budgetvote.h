#ifndef ZELQUENT_MASTERNODE_BUDGETVOTE_H
#define ZELQUENT_MASTERNODE_BUDGETVOTE_H

// A masternode's signed vote on a budget proposal ("mvote", inventory type 9) or its
// approval of a finalized budget ("fbvote", inventory type 12).
//
// Wire and stored form: vin (outpoint hash, index, signature script, sequence), the voted
// object's hash (32 bytes), for a proposal vote nVote (int32 LE), nTime (int64 LE), vchSig
// (compact size and bytes). Hash: double SHA-256 (hashing type 4, protocol 70916) of every
// field but vchSig. Signed text: the outpoint's short text, the object's hash in hex, for
// a proposal vote nVote in decimal, nTime in decimal, joined without separators.
//
// fValid and fSynced are never serialized. A vote's collateral input is signed only
// through its outpoint: the script and sequence enter the hash unsigned, so a vote whose
// input is not the canonical one (empty script, final sequence) is a re-wrapped copy and
// is dropped before it is hashed into any seen map.

#include "key.h"
#include "logging.h"
#include "textformat.h"
#include "primitives/transaction.h"
#include "pubkey.h"
#include "serialize.h"
#include "uint256.h"
#include "utiltime.h"

#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <vector>

/** A masternode's later vote replaces its earlier one only when this much newer; a vote
 *  may lie at most this far ahead of the local clock. */
static constexpr int64_t BUDGET_VOTE_UPDATE_MIN = 3600;

/** a - b, clamped to the 64-bit range. */
inline int64_t SaturatingTimeDifference(int64_t a, int64_t b)
{
    int64_t nDiff;
    if (__builtin_sub_overflow(a, b, &nDiff))
        return b < 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    return nDiff;
}

class CBudgetVote
{
public:
    bool fValid = true;
    bool fSynced = false;
    CTxIn vin;
    uint256 nProposalHash;
    int nVote = 0; // 0 abstain, 1 yes, 2 no
    int64_t nTime = 0;
    std::vector<unsigned char> vchSig;

    static constexpr int VOTE_ABSTAIN = 0;
    static constexpr int VOTE_YES = 1;
    static constexpr int VOTE_NO = 2;

    CBudgetVote() = default;
    /** Dated now (adjusted time), unsigned. */
    CBudgetVote(const CTxIn& vinIn, const uint256& nProposalHashIn, int nVoteIn);

    ADD_SERIALIZE_METHODS
    template <typename Stream, typename Operation>
    inline void SerializationOp(Stream& s, Operation ser_action)
    {
        READWRITE(vin, nProposalHash, nVote, nTime, vchSig);
    }

    uint256 GetHash() const;
    std::string GetSignedText() const;
    bool Sign(const CKey& keyMasternode, const CPubKey& pubKeyMasternode);
    /** The voter is listed and, with fSignatureCheck, signed it. */
    bool SignatureValid(bool fSignatureCheck) const;
    /** The collateral input as a masternode signs it: empty script, final sequence. */
    bool HasCanonicalInput() const { return vin.scriptSig.empty() && vin.nSequence == 0xffffffff; }
    void Relay() const;
};

class CFinalizedBudgetVote
{
public:
    bool fValid = true;
    bool fSynced = false;
    CTxIn vin;
    uint256 nBudgetHash;
    int64_t nTime = 0;
    std::vector<unsigned char> vchSig;

    CFinalizedBudgetVote() = default;
    /** Dated now (adjusted time), unsigned. */
    CFinalizedBudgetVote(const CTxIn& vinIn, const uint256& nBudgetHashIn);

    ADD_SERIALIZE_METHODS
    template <typename Stream, typename Operation>
    inline void SerializationOp(Stream& s, Operation ser_action)
    {
        READWRITE(vin, nBudgetHash, nTime, vchSig);
    }

    uint256 GetHash() const;
    std::string GetSignedText() const;
    bool Sign(const CKey& keyMasternode, const CPubKey& pubKeyMasternode);
    bool SignatureValid(bool fSignatureCheck) const;
    bool HasCanonicalInput() const { return vin.scriptSig.empty() && vin.nSequence == 0xffffffff; }
    void Relay() const;
};

/**
 * The holders' vote-map rule: one vote per masternode outpoint; a stored vote is replaced
 * only by one at least an hour newer; no vote more than an hour ahead of the clock. The
 * caller holds the holder's lock. pszPrefix is the holder's log prefix.
 */
template <typename VoteMap, typename Vote>
bool AddOrUpdateBudgetVote(VoteMap& mapVotes, const Vote& vote, const char* pszPrefix, std::string& strError)
{
    const char* pszAction = "New vote inserted:";
    const VoteMap& votes = mapVotes; // looking does not change the map
    const auto it = votes.find(vote.vin.prevout.GetHash());
    if (it != votes.end()) {
        if (it->second.nTime > vote.nTime) {
            strError = FormatToString("new vote older than existing vote - %s\n", vote.GetHash().ToString());
            LogIfCategory("mnbudget", "%s%s\n", pszPrefix, strError);
            return false;
        }
        const int64_t nDiff = SaturatingTimeDifference(vote.nTime, it->second.nTime);
        if (nDiff < BUDGET_VOTE_UPDATE_MIN) {
            strError = FormatToString("time between votes is too soon - %s - %lli sec < %lli sec\n",
                                 vote.GetHash().ToString(), nDiff, BUDGET_VOTE_UPDATE_MIN);
            LogIfCategory("mnbudget", "%s%s\n", pszPrefix, strError);
            return false;
        }
        pszAction = "Existing vote updated:";
    }
    const int64_t nMaxTime = GetTimeOrMock() + BUDGET_VOTE_UPDATE_MIN;
    if (vote.nTime > nMaxTime) {
        strError = FormatToString("new vote is too far ahead of current time - %s - nTime %lli - Max Time %lli\n",
                             vote.GetHash().ToString(), vote.nTime, nMaxTime);
        LogIfCategory("mnbudget", "%s%s\n", pszPrefix, strError);
        return false;
    }
    mapVotes.Put(vote);
    LogIfCategory("mnbudget", "%s%s %s\n", pszPrefix, pszAction, vote.GetHash().ToString());
    return true;
}

#endif // ZELQUENT_MASTERNODE_BUDGETVOTE_H
