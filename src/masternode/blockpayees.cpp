/*
 * Linear scans over one height's payee list: AddPayee adds votes to the entry that has the same
 * script, and both lookups read the counts.
 */
#include "masternode/blockpayees.h"

void CMasternodeBlockPayees::AddPayee(const CScript& payee, int nIncrement)
{
    for (CMasternodePayee& p : vecPayees) {
        if (p.scriptPubKey == payee) {
            p.nVotes += nIncrement;
            return;
        }
    }
    vecPayees.emplace_back(payee, nIncrement);
}

bool CMasternodeBlockPayees::GetPayee(CScript& payee) const
{
    // Below zero, so a payee with 0 votes still wins; counts 3, 5, 5 give the second.
    int nBest = -1;
    for (const CMasternodePayee& p : vecPayees) {
        if (p.nVotes > nBest) {
            payee = p.scriptPubKey;
            nBest = p.nVotes;
        }
    }
    return nBest > -1;
}

bool CMasternodeBlockPayees::HasPayeeWithVotes(const CScript& payee, int nVotesReq) const
{
    for (const CMasternodePayee& p : vecPayees)
        if (p.nVotes >= nVotesReq && p.scriptPubKey == payee)
            return true;
    return false;
}
