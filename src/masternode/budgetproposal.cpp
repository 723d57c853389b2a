/*
 * Turns a proposal's block range into payment cycles, counts its votes, and decides whether it is
 * valid, passing and ahead of others. The broadcast constructor derives nBlockEnd from a payment
 * count, and the payment-count methods recover that number by dividing by the cycle length. Votes
 * enter through AddOrUpdateVote, RecheckVotes refreshes their validity, and the yes and no counts
 * then feed both IsValid and IsPassing. The hash is computed afresh from the fields on each call,
 * so changing a hashed field changes the proposal's identity.
 */
#include "masternode/budgetproposal.h"

#include "activeprotocol.h"
#include "chain.h"
#include "chainparams.h"
#include "chainrules.h"
#include "chainstate.h"
#include "hashwriter.h"
#include "masternode/budgetcollateral.h"
#include "masternode/budgetpayments.h"
#include "masternode/masternodeman.h"
#include "networkclock.h"
#include "protocol.h"
#include "relay.h"
#include "version.h"

#include <algorithm>
#include <limits>

namespace
{
// The 64-bit result makes the sums and products built on it 64-bit too; ClampToInt brings them
// back to int at the end.
int64_t CycleLength()
{
    return Params().BudgetCycleBlocks();
}

int ClampToInt(int64_t n)
{
    return static_cast<int>(std::clamp<int64_t>(n, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}
} // namespace

CBudgetProposal::CBudgetProposal(const CBudgetProposal& other)
    : strProposalName(other.strProposalName), strURL(other.strURL), nBlockStart(other.nBlockStart),
      nBlockEnd(other.nBlockEnd), nAmount(other.nAmount), payee(other.payee), nTime(other.nTime),
      nFeeTXHash(other.nFeeTXHash), mapVotes(other.mapVotes)
{
}

// Being noexcept lets a standard vector move proposals when it grows instead of copying every
// vote.
CBudgetProposal::CBudgetProposal(CBudgetProposal&& other) noexcept
    : strProposalName(std::move(other.strProposalName)), strURL(std::move(other.strURL)),
      nBlockStart(other.nBlockStart), nBlockEnd(other.nBlockEnd), nAmount(other.nAmount),
      payee(std::move(other.payee)), nTime(other.nTime), nFeeTXHash(other.nFeeTXHash),
      mapVotes(std::move(other.mapVotes))
{
}

CBudgetProposal& CBudgetProposal::operator=(const CBudgetProposal& other)
{
    if (this == &other)
        return *this;
    strProposalName = other.strProposalName;
    strURL = other.strURL;
    nBlockStart = other.nBlockStart;
    nBlockEnd = other.nBlockEnd;
    nAmount = other.nAmount;
    payee = other.payee;
    nTime = other.nTime;
    nFeeTXHash = other.nFeeTXHash;
    mapVotes = other.mapVotes;
    // The votes are now those of other, so an earlier verdict on this object no longer applies.
    // nAlloted keeps the value this object had before the assignment.
    fValid = true;
    return *this;
}

uint256 CBudgetProposal::GetHash() const
{
    CHashWriter ss(SER_TYPE_HASH, NETWORK_PROTOCOL_VERSION);
    ss << strProposalName << strURL << nBlockStart << nBlockEnd << nAmount << payee;
    return ss.GetHash();
}

int CBudgetProposal::GetBlockStartCycle() const
{
    // Rounds down to a cycle boundary: with a cycle of 144 blocks, a start of 300 gives 300 - 12 =
    // 288.
    return nBlockStart - nBlockStart % static_cast<int>(CycleLength());
}

int CBudgetProposal::GetBlockCurrentCycle() const
{
    const int nHeight = ActiveChainHeight();
    if (nHeight < 0 || nHeight >= nBlockEnd)
        return -1;
    return nHeight - nHeight % static_cast<int>(CycleLength());
}

int CBudgetProposal::GetTotalPaymentCount() const
{
    // With a cycle of 144, cycle start 288 and end 723, this is 435 / 144 = 3. The division drops
    // the one extra block per payment that the broadcast constructor adds.
    return ClampToInt((static_cast<int64_t>(nBlockEnd) - GetBlockStartCycle()) / CycleLength());
}

int CBudgetProposal::GetRemainingPaymentCount() const
{
    // The 1 taken off is the cycle the tip is in. For the range 288 to 723 and a tip at 500, the
    // current cycle starts at 432, so 291 / 144 - 1 = 1 payment is left, the one at 576. At tip
    // 100 the same sum gives 4, and the minimum holds it to the total of 3.
    const int64_t nLeft = (static_cast<int64_t>(nBlockEnd) - GetBlockCurrentCycle()) / CycleLength() - 1;
    return ClampToInt(std::min<int64_t>(GetTotalPaymentCount(), nLeft));
}

int CBudgetProposal::CountVotes(int nDirection) const
{
    return mapVotes.CountValid(nDirection);
}

int CBudgetProposal::GetYeas() const
{
    return CountVotes(CBudgetVote::VOTE_YES);
}

int CBudgetProposal::GetNays() const
{
    return CountVotes(CBudgetVote::VOTE_NO);
}

int CBudgetProposal::GetAbstains() const
{
    return CountVotes(CBudgetVote::VOTE_ABSTAIN);
}

// Abstentions enter neither side: 3 yes, 1 no and 5 abstaining give 0.75.
double CBudgetProposal::GetRatio() const
{
    int nYes = 0;
    int nNo = 0;
    for (const auto& entry : mapVotes) {
        if (entry.second.nVote == CBudgetVote::VOTE_YES)
            nYes++;
        else if (entry.second.nVote == CBudgetVote::VOTE_NO)
            nNo++;
    }
    return nYes + nNo == 0 ? 0.0 : static_cast<double>(nYes) / (nYes + nNo);
}

bool CBudgetProposal::IsEstablished() const
{
    // The comparison is strict, so a proposal exactly as old as the establishment time is not yet
    // established.
    return nTime < SaturatingTimeDifference(GetAdjustedTime(), Params().ProposalEstablishmentTime());
}

// The proposal must span the whole budget range, not just overlap it. The threshold uses integer
// division and must be exceeded: with 1,999 masternodes it is 199, so 200 net yes votes are
// needed. pindexPrev is only tested for null.
bool CBudgetProposal::IsPassing(const CBlockIndex* pindexPrev, int nBlockStartBudget, int nBlockEndBudget,
                                int mnCount) const
{
    return fValid && pindexPrev != nullptr && nBlockStart <= nBlockStartBudget && nBlockEnd >= nBlockEndBudget &&
           GetYeas() - GetNays() > mnCount / 10 && IsEstablished();
}

bool CBudgetProposal::IsValid(std::string& strError, bool fCheckCollateral)
{
    const std::string strName = "Proposal " + strProposalName;
    const int nMasternodes = masternodeMan.CountEnabled(ActiveProtocol());
    // The mirror image of the passing threshold: with 25 enabled masternodes more than 2 net no
    // votes are needed, and with fewer than 10 a single one is enough.
    if (GetNays() - GetYeas() > nMasternodes / 10) {
        strError = strName + ": Active removal";
        return false;
    }
    if (nBlockStart < 0) {
        strError = "Invalid Proposal";
        return false;
    }
    if (nBlockEnd < nBlockStart) {
        strError = strName + ": Invalid nBlockEnd (end before start)";
        return false;
    }
    // Above the money range an amount is no amount: sums of such would wrap.
    if (nAmount < BUDGET_PROPOSAL_MIN_AMOUNT || !MoneyRange(nAmount)) {
        strError = strName + ": Invalid nAmount";
        return false;
    }
    if (payee.empty()) {
        strError = strName + ": Invalid Payment Address";
        return false;
    }
    if (fCheckCollateral) {
        int nConf = 0;
        // nTime is handed over by reference, so the check can change this proposal's time, which
        // is why IsValid is not const. Whatever text the check leaves in strError is replaced by
        // the general one below.
        if (!IsBudgetCollateralValid(nFeeTXHash, GetHash(), strError, nTime, nConf, false)) {
            strError = strName + ": Invalid collateral";
            return false;
        }
    }
    if (payee.IsPayToScriptHash()) {
        strError = strName + ": Multisig is not currently supported.";
        return false;
    }
    // Without a chain tip the cap is 0, so any amount that got past the minimum above is refused
    // here.
    if (nAmount > GetTotalBudget(nBlockStart)) {
        strError = strName + ": Payment more than max";
        return false;
    }
    // Counted from nBlockStart itself, not from its cycle start: for start 300 and 3 payments of
    // cycle 144 this is 300 + 432 = 732, so a tip at 732 is still accepted and 733 is not.
    const int64_t nLast = nBlockStart + CycleLength() * GetTotalPaymentCount();
    const int nHeight = chainActive.Tip() == nullptr ? -1 : chainActive.Height();
    if (nHeight > nLast) {
        strError = strName + ": Invalid nBlockEnd (" + std::to_string(nLast) + ") < current height (" +
                   std::to_string(nHeight) + ")";
        return false;
    }
    return true;
}

bool CBudgetProposal::AddOrUpdateVote(const CBudgetVote& vote, std::string& strError)
{
    LOCK(csProposal);
    return AddOrUpdateBudgetVote(mapVotes, vote, "CBudgetProposal::AddOrUpdateVote - ", strError);
}

// Votes are re-marked, never erased, so a vote whose masternode drops off the list can count again
// once it is listed. With false, only the listing is tested.
void CBudgetProposal::RecheckVotes(bool fSignatureCheck)
{
    for (auto& entry : mapVotes)
        entry.second.fValid = entry.second.SignatureValid(fSignatureCheck);
}

void CBudgetProposal::RecheckVotes(const ListedOutpoints& pListed)
{
    mapVotes.Recheck(pListed);
}

void CBudgetProposal::Relay() const
{
    RelayInv(CInv(MSG_BUDGET_PROPOSAL, GetHash()));
}

CBudgetProposalBroadcast::CBudgetProposalBroadcast(const std::string& strName, const std::string& strURLIn,
                                                   int paymentCount, const CScript& payeeIn, CAmount amount,
                                                   int blockStart, const uint256& feeTxHash)
{
    strProposalName = strName;
    strURL = strURLIn;
    payee = payeeIn;
    nAmount = amount;
    nFeeTXHash = feeTxHash;
    nBlockStart = blockStart;
    // For blockStart 300, 3 payments and a cycle of 144, the cycle starts at 288 and the end is
    // 288 + 3 x 145 = 723. nTime is not set here and stays 0.
    const int64_t nCycleStart = blockStart - blockStart % CycleLength();
    nBlockEnd = ClampToInt(nCycleStart + static_cast<int64_t>(paymentCount) * (CycleLength() + 1));
}

bool CBudgetProposalBroadcast::IsBudgetCollateralValid(const uint256& nTxCollateralHash, const uint256& nExpectedHash,
                                                       std::string& strError, int64_t& nTime, int& nConf,
                                                       bool fBudgetFinalization)
{
    // The leading :: picks the free function; without it the call would find this member and
    // recurse without end.
    return ::IsBudgetCollateralValid(nTxCollateralHash, nExpectedHash, strError, nTime, nConf, fBudgetFinalization);
}

bool ProposalRanksBefore(const std::pair<const CBudgetProposal*, int>& a,
                         const std::pair<const CBudgetProposal*, int>& b)
{
    // Equal counts fall through to the fee hash, so the order does not depend on how the proposals
    // were stored. Two entries equal in both compare false either way, as a standard sort
    // requires.
    if (a.second != b.second)
        return a.second > b.second;
    return a.first->nFeeTXHash > b.first->nFeeTXHash;
}
