#ifndef ZELQUENT_MASTERNODE_BLOCKPAYEES_H
#define ZELQUENT_MASTERNODE_BLOCKPAYEES_H

// The tally of one height's payment votes: the payee scripts in the order of their first
// vote, each with its count. Cache form: nBlockHeight (int32), then the payees (compact
// size count; per payee its script and nVotes, int32). The vote store guards every tally
// with its cs_vecPayees.

#include "script/script.h"
#include "serialize.h"

#include <cstdint>
#include <vector>

class CMasternodePayee
{
public:
    CScript scriptPubKey;
    int32_t nVotes = 0;

    CMasternodePayee() = default;
    CMasternodePayee(const CScript& script, int nVotesIn) : scriptPubKey(script), nVotes(nVotesIn) {}

    ADD_SERIALIZE_METHODS;
    template <typename Stream, typename Operation>
    inline void SerializationOp(Stream& s, Operation ser_action)
    {
        READWRITE(scriptPubKey, nVotes);
    }
};

class CMasternodeBlockPayees
{
public:
    int32_t nBlockHeight = 0;
    std::vector<CMasternodePayee> vecPayees;

    CMasternodeBlockPayees() = default;
    explicit CMasternodeBlockPayees(int nHeight) : nBlockHeight(nHeight) {}

    ADD_SERIALIZE_METHODS;
    template <typename Stream, typename Operation>
    inline void SerializationOp(Stream& s, Operation ser_action)
    {
        READWRITE(nBlockHeight, vecPayees);
    }

    /** nIncrement more votes for the script (a new payee at the end when it has none). */
    void AddPayee(const CScript& payee, int nIncrement);
    /** The payee with the most votes, the earlier on a tie; false without payees. */
    bool GetPayee(CScript& payee) const;
    /** Whether that exact script has at least nVotesReq votes. */
    bool HasPayeeWithVotes(const CScript& payee, int nVotesReq) const;
};

#endif // ZELQUENT_MASTERNODE_BLOCKPAYEES_H
