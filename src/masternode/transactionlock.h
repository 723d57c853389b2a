#ifndef ZELQUENT_MASTERNODE_TRANSACTIONLOCK_H
#define ZELQUENT_MASTERNODE_TRANSACTIONLOCK_H

// The instant lock of one transaction: the votes collected for it and its times. Only the
// votes made at the lock height count; the height is 0 until a request for the
// transaction has set it.

#include "masternode/consensusvote.h"
#include "uint256.h"

#include <vector>

class CTransactionLock
{
public:
    int nBlockHeight = 0;
    uint256 txHash;
    std::vector<CConsensusVote> vecVotes;
    int nExpireTime = 0;
    int nDeadline = 0;
    /** Its completion was handled (outpoints locked or a conflict found): once per lock. */
    bool fCompletionHandled = false;

    /** -1 while no request has set the height, else the votes at the lock height. */
    int CountSignatures() const
    {
        if (nBlockHeight == 0)
            return -1;
        int n = 0;
        for (const CConsensusVote& vote : vecVotes)
            if (vote.nBlockHeight == nBlockHeight)
                ++n;
        return n;
    }

    /** Appends the vote; false, nothing changed, when its masternode voted already (a
     *  vote dropped from the vote map and sent again must not count twice). */
    bool AddVote(const CConsensusVote& vote)
    {
        for (const CConsensusVote& other : vecVotes)
            if (other.vinVoter.prevout == vote.vinVoter.prevout)
                return false;
        vecVotes.push_back(vote);
        return true;
    }
};

#endif // ZELQUENT_MASTERNODE_TRANSACTIONLOCK_H
