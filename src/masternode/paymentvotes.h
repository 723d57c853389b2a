#ifndef ZELQUENT_MASTERNODE_PAYMENTVOTES_H
#define ZELQUENT_MASTERNODE_PAYMENTVOTES_H

// What the masternode list asks of the payment votes: the payees a height's votes name
// and whether a payee is already elected for one of the next blocks. Start-up installs
// the vote store (CMasternodePayments, masternodepaymentstore.h); the default answer is
// that of a store holding no votes.

#include "script/script.h"

#include <string>
#include <vector>

class CPaymentVotes
{
public:
    virtual ~CPaymentVotes() = default;
    /** The payee scripts with at least nMinVotes votes for the height. */
    virtual std::vector<CScript> PayeesWithVotes(int nHeight, int nMinVotes) const = 0;
    /** Whether the payee leads the tally of one of the tip's next 8 heights (the tip's
     *  included), nNotBlockHeight left out. */
    virtual bool IsScheduled(const CScript& payee, int nNotBlockHeight) const = 0;
    /** The height's payee text for the commands: "Unknown" without a recorded payee, else
     *  "address:votes" items joined by ", " (at a superblock height the budget's text).
     *  Here: as a store without votes. */
    virtual std::string GetRequiredPaymentsString(int /*nBlockHeight*/) const { return "Unknown"; }
};

/** The installed votes; null restores the default. Set before other threads run. */
const CPaymentVotes& GetPaymentVotes();
void SetPaymentVotes(const CPaymentVotes* pVotes);

#endif // ZELQUENT_MASTERNODE_PAYMENTVOTES_H
