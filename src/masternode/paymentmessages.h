#ifndef ZELQUENT_MASTERNODE_PAYMENTMESSAGES_H
#define ZELQUENT_MASTERNODE_PAYMENTMESSAGES_H

// The payment votes' peer messages through the payments hand-off slot: "mnw" (a vote,
// checked and then stored, counted and relayed), "mnget" (a request for the recent votes,
// answered with inventory type 7 and "ssc" with id 3), and the data requests of inventory
// type 7, served from the store.

#include "messagehandoff.h"

class CNode;

class CPaymentVoteHandoff : public CMessageHandoff
{
public:
    void ProcessMessage(CNode* pfrom, const std::string& strCommand, CDataStream& vRecv) override;
    bool AlreadyHave(const CInv& inv) override;
    bool ProcessGetData(CNode* pfrom, const CInv& inv) override;

private:
    void ProcessVote(CNode* pfrom, CDataStream& vRecv);
    void ProcessVotesRequest(CNode* pfrom, CDataStream& vRecv);
};

/** Queues the votes of the last min(nCountNeeded, 1.25 x enabled count) heights up to the
 *  tip + 20 for the peer and sends "ssc" 3 with their number; nothing when cs_main is busy
 *  or there is no tip. */
void SyncPaymentVotes(CNode* pnode, int nCountNeeded);

/**
 * The payment votes' hand-off. Guard: none of its own (the store's locks). Owner: start-up
 * installs it in the payments slot before the network threads run; the tests reset the
 * slots between cases.
 */
extern CPaymentVoteHandoff paymentVoteHandoff;

#endif // ZELQUENT_MASTERNODE_PAYMENTMESSAGES_H
