#ifndef ZELQUENT_MASTERNODE_BUDGETMESSAGES_H
#define ZELQUENT_MASTERNODE_BUDGETMESSAGES_H

// The budgets' peer messages through the budgets hand-off slot: "mprop", "mvote", "fbs",
// "fbvote" and "mnvs" (a request for every item, or one object and its votes, answered
// with inventory types 9 to 12 and "ssc" with ids 10 and 11), and the data requests of
// inventory types 9 to 12, served from the manager's seen maps.
//
// Cheap checks come first: a broadcast's structure before its fee look-up, a vote's input
// before its hash enters any map; a vote is held as seen only once its signature
// verifies. Refused votes and broadcasts whose fee is missing are remembered by hash in a
// bounded set, so a repeat costs nothing.

#include "messagehandoff.h"

class CBudgetHandoff : public CMessageHandoff
{
public:
    void ProcessMessage(CNode* pfrom, const std::string& strCommand, CDataStream& vRecv) override;
    bool AlreadyHave(const CInv& inv) override;
    bool ProcessGetData(CNode* pfrom, const CInv& inv) override;
};

/**
 * The budgets' hand-off. Stateless, so constant: the manager holds the state under its lock. Owner: start-up installs
 * it in the budgets slot before the network threads run; the tests reset the slots.
 */
extern CBudgetHandoff budgetHandoff;

#endif // ZELQUENT_MASTERNODE_BUDGETMESSAGES_H
