/*
 * Checks a finalized budget's terms, finds the payment due at a height, tests a block's
 * transaction against it and casts the local masternode's vote. Payments are positional: entry i
 * is due at nBlockStart + i, and the lookup, the status text and the transaction check all rely on
 * that. Proposals, the payment history and the seen votes belong to budgetManager and are used
 * under csBudgets, which comes before csFinalizedBudget where both are held. Votes and fees can
 * change during a budget's life without changing its hash.
 */
#include "masternode/finalizedbudget.h"

#include "base58.h"
#include "chain.h"
#include "chainparams.h"
#include "chainrules.h"
#include "chainstate.h"
#include "hashwriter.h"
#include "logging.h"
#include "masternode/activemasternode.h"
#include "masternode/budgetcollateral.h"
#include "masternode/budgetmanager.h"
#include "masternode/masternodekey.h"
#include "masternode/masternodepaymentstore.h"
#include "protocol.h"
#include "relay.h"
#include "script/standard.h"
#include "version.h"

#include <algorithm>
#include <limits>

namespace
{
// The low 32 bits of a hash as a number, for the log lines.
uint32_t Low32(const uint256& hash)
{
    // Byte 0 is the lowest: bytes 01 02 00 00 give 513. Each byte is widened before its shift,
    // since a promoted signed int could not hold a large top byte shifted by 24.
    return static_cast<uint32_t>(hash.begin()[0]) | static_cast<uint32_t>(hash.begin()[1]) << 8 |
           static_cast<uint32_t>(hash.begin()[2]) << 16 | static_cast<uint32_t>(hash.begin()[3]) << 24;
}
} // namespace

// Written out because the lock cannot be copied. A new field has to be added here, in the move
// constructor and in the assignment, or copies lose it without notice.
CFinalizedBudget::CFinalizedBudget(const CFinalizedBudget& other)
    : strBudgetName(other.strBudgetName), nBlockStart(other.nBlockStart),
      vecBudgetPayments(other.vecBudgetPayments), mapVotes(other.mapVotes), nFeeTXHash(other.nFeeTXHash),
      nTime(other.nTime), vOtherFeeTXHashes(other.vOtherFeeTXHashes)
{
}

// The source keeps its start, fee hash and time, but its name, payments, votes and other fees are
// moved from, so it is fit only to be destroyed or assigned again.
CFinalizedBudget::CFinalizedBudget(CFinalizedBudget&& other) noexcept
    : strBudgetName(std::move(other.strBudgetName)), nBlockStart(other.nBlockStart),
      vecBudgetPayments(std::move(other.vecBudgetPayments)), mapVotes(std::move(other.mapVotes)),
      nFeeTXHash(other.nFeeTXHash), nTime(other.nTime), vOtherFeeTXHashes(std::move(other.vOtherFeeTXHashes))
{
}

CFinalizedBudget& CFinalizedBudget::operator=(const CFinalizedBudget& other)
{
    // Without this return, assigning a budget to itself would reset the two flags below.
    if (this == &other)
        return *this;
    strBudgetName = other.strBudgetName;
    nBlockStart = other.nBlockStart;
    vecBudgetPayments = other.vecBudgetPayments;
    mapVotes = other.mapVotes;
    nFeeTXHash = other.nFeeTXHash;
    nTime = other.nTime;
    vOtherFeeTXHashes = other.vOtherFeeTXHashes;
    // The constructors get these values from the member defaults. Here the target may carry flags
    // from its earlier content, so they are reset by hand.
    fValid = true;
    fAutoChecked = false;
    return *this;
}

// The field order, here and inside CBudgetPayment, is part of the budget's identity: reordering
// either would give every budget a new hash, and votes refer to a budget by this hash.
uint256 CFinalizedBudget::GetHash() const
{
    CHashWriter ss(SER_TYPE_HASH, NETWORK_PROTOCOL_VERSION);
    ss << strBudgetName << nBlockStart << vecBudgetPayments;
    return ss.GetHash();
}

bool CFinalizedBudget::GetTotalPayout(CAmount& nTotal) const
{
    nTotal = 0;
    for (const CBudgetPayment& payment : vecBudgetPayments) {
        // Each payment is tested on its own before it is added, so 3 and -1 fail although their
        // sum, 2, is in range. On false nTotal holds a partial sum that must not be used; an empty
        // list gives 0 and true.
        if (!MoneyRange(payment.nAmount) || __builtin_add_overflow(nTotal, payment.nAmount, &nTotal) ||
            !MoneyRange(nTotal))
            return false;
    }
    return true;
}

CAmount CFinalizedBudget::GetTotalPayout() const
{
    CAmount nTotal = 0;
    // Out of range shows as the largest amount, which no ceiling admits.
    return GetTotalPayout(nTotal) ? nTotal : std::numeric_limits<CAmount>::max();
}

bool CFinalizedBudget::GetBudgetPaymentByBlock(int64_t nBlockHeight, CBudgetPayment& payment) const
{
    LOCK(csFinalizedBudget);
    const int64_t i = nBlockHeight - nBlockStart;
    // With start 1000 and three payments, heights 1000 to 1002 give 0 to 2, and 1003 gives 3 and
    // fails. The size is made signed before the subtraction: for an empty list the bound is then
    // -1 and every height fails, where an unsigned 0 - 1 would wrap to a huge bound. On false the
    // caller's payment is left untouched.
    if (i < 0 || i > static_cast<int64_t>(vecBudgetPayments.size()) - 1)
        return false;
    payment = vecBudgetPayments[i];
    return true;
}

std::string CFinalizedBudget::GetProposals() const
{
    LOCK2(budgetManager.csBudgets, csFinalizedBudget);
    std::string ret;
    for (const CBudgetPayment& payment : vecBudgetPayments) {
        const CBudgetProposal* pProposal = budgetManager.FindProposal(payment.nProposalHash);
        if (!ret.empty())
            ret += ",";
        ret += pProposal != nullptr ? pProposal->strProposalName : payment.nProposalHash.ToString();
    }
    return ret;
}

// Collects all problems instead of stopping at the first: unknown proposals come first in the
// text, then mismatches. A budget without payments ends one block before its start, so the loop
// does not run and the result is "OK".
std::string CFinalizedBudget::GetStatus() const
{
    std::string strUnknown;
    std::string strMismatch;
    for (int64_t nHeight = GetBlockStart(); nHeight <= GetBlockEnd(); nHeight++) {
        CBudgetPayment payment;
        if (!GetBudgetPaymentByBlock(nHeight, payment)) {
            LogIfCategory("mnbudget", "CFinalizedBudget::GetStatus - Couldn't find budget payment for block %lld\n",
                          nHeight);
            continue;
        }
        // Taken only after GetBudgetPaymentByBlock has released the budget's own lock. Holding
        // that one while waiting for csBudgets would reverse the order GetProposals uses and could
        // deadlock.
        LOCK(budgetManager.csBudgets);
        const CBudgetProposal* pProposal = budgetManager.FindProposal(payment.nProposalHash);
        const std::string strHash = payment.nProposalHash.ToString();
        if (pProposal == nullptr) {
            // The sentence is written once, for the first hash; later hashes follow it after a
            // comma.
            strUnknown += strUnknown.empty() ? "Unknown proposal hash! Check this proposal before voting: " + strHash
                                             : "," + strHash;
        } else if (pProposal->payee != payment.payee || pProposal->nAmount != payment.nAmount) {
            strMismatch += strMismatch.empty() ? "Budget payee/nAmount doesn't match our proposal! " + strHash
                                               : "," + strHash;
        }
    }
    return strUnknown.empty() && strMismatch.empty() ? "OK" : strUnknown + strMismatch;
}

// Stops at the first failed rule and puts its reason in strError. The rules on the budget's own
// fields run before the collateral lookups. It is not a pure check: the collateral step can
// replace nFeeTXHash.
bool CFinalizedBudget::IsValid(std::string& strError, bool fCheckCollateral)
{
    const std::string strProposals = GetProposals();
    const int nCycle = Params().BudgetCycleBlocks();
    // With a cycle of 100 blocks, 200 passes and 250 fails. 0 passes too, which is why it has a
    // test of its own further down.
    if (nBlockStart % nCycle != 0) {
        strError = "Invalid BlockStart";
        return false;
    }
    // The difference is one less than the number of payments: 102 payments give 101 and fail here,
    // while 101 give 100 and are left to the count check below.
    if (GetBlockEnd() - nBlockStart > MAX_FINALIZED_BUDGET_PAYMENTS) {
        strError = "Invalid BlockEnd";
        return false;
    }
    if (static_cast<int>(vecBudgetPayments.size()) > MAX_FINALIZED_BUDGET_PAYMENTS) {
        strError = "Invalid budget payments count (too many)";
        return false;
    }
    if (strBudgetName.empty()) {
        strError = "Invalid Budget Name";
        return false;
    }
    const std::string strName = "Budget " + strBudgetName + " (" + strProposals + ")";
    if (nBlockStart == 0) {
        strError = strName + " Invalid BlockStart == 0";
        return false;
    }
    if (nFeeTXHash == uint256()) {
        strError = strName + " Invalid FeeTx == 0";
        return false;
    }
    // Peer-chosen amounts could wrap the sum below the ceiling.
    CAmount nTotal = 0;
    if (!GetTotalPayout(nTotal) || nTotal > GetTotalBudget(nBlockStart)) {
        strError = strName + " Invalid Payout (more than max)";
        return false;
    }
    // Callers that pass false get a verdict on the terms alone, and the fee hash stays as it is.
    if (fCheckCollateral) {
        std::string strCollateralError;
        int nConf = 0;
        if (!IsBudgetCollateralValid(nFeeTXHash, GetHash(), strCollateralError, nTime, nConf, true)) {
            // After a reorganisation the fee the other side paid may be the one confirmed.
            const auto itOther = std::find_if(vOtherFeeTXHashes.begin(), vOtherFeeTXHashes.end(), [&](const uint256& h) EXCLUSIVE_LOCKS_REQUIRED(cs_main) {
                std::string strOtherError;
                int nOtherConf = 0;
                return IsBudgetCollateralValid(h, GetHash(), strOtherError, nTime, nOtherConf, true);
            });
            if (itOther == vOtherFeeTXHashes.end()) {
                strError = strName + " Invalid Collateral : " + strCollateralError;
                return false;
            }
            // A swap keeps the former fee in the list, so a later reorganisation can bring it
            // back. The budget's hash and votes are unaffected, but FinalizedBudgetRanksBefore
            // breaks ties by this field, so the rank among budgets with equal votes can change.
            std::swap(nFeeTXHash, *itOther);
        }
    }
    if (chainActive.Tip() != nullptr) {
        const int64_t nHeight = chainActive.Height();
        // With a cycle of 100 and the tip at 250, the next cycle starts at 250 - 50 + 100 = 300
        // and the limit is 300 - 200 = 100. A budget ending at 99 is refused, and one that started
        // at 100 is kept, so the cycle before the next and later ones survive. Without a tip the
        // age is not tested.
        const int64_t nNextCycle = nHeight - nHeight % nCycle + nCycle;
        if (GetBlockEnd() < nNextCycle - 2 * nCycle) {
            strError = strName + " (ends at block " + std::to_string(GetBlockEnd()) + ") too old and obsolete";
            return false;
        }
    }
    return true;
}

std::vector<uint256> CFinalizedBudget::FeeTXHashes() const
{
    std::vector<uint256> vFees{nFeeTXHash};
    vFees.insert(vFees.end(), vOtherFeeTXHashes.begin(), vOtherFeeTXHashes.end());
    return vFees;
}

bool CFinalizedBudget::TakesOtherFee(const uint256& nFeeTXHashIn) const
{
    // The list thus never holds nFeeTXHash or a duplicate, and the cap limits IsValid to five
    // collateral checks: the budget's own fee and four others.
    return nFeeTXHashIn != nFeeTXHash && vOtherFeeTXHashes.size() < MAX_OTHER_FEES &&
           std::find(vOtherFeeTXHashes.begin(), vOtherFeeTXHashes.end(), nFeeTXHashIn) == vOtherFeeTXHashes.end();
}

void CFinalizedBudget::AddOtherFee(const uint256& nFeeTXHashIn)
{
    // Tested again here, so a caller that did not ask first cannot break the list's rules; a fee
    // that does not qualify is dropped silently.
    if (TakesOtherFee(nFeeTXHashIn))
        vOtherFeeTXHashes.push_back(nFeeTXHashIn);
}

// Asking has side effects. The shared history is first cleared of heights outside this budget's
// blocks, and an unpaid proposal is then recorded, so a second call for it returns true.
bool CFinalizedBudget::IsPaidAlready(const uint256& nProposalHash, int nBlockHeight)
{
    AssertLockHeld(budgetManager.csBudgets);
    std::map<uint256, int>& mapHeights = budgetManager.mapBudgetPaymentHeights;
    for (auto it = mapHeights.begin(); it != mapHeights.end();) {
        // For a budget over blocks 200 to 204, an entry at 104 is removed, which lets a proposal
        // paid in an earlier cycle be paid again in this one.
        if (it->second < GetBlockStart() || it->second > GetBlockEnd()) {
            LogIfCategory("mnbudget",
                          "CFinalizedBudget::IsPaidAlready - Budget Proposal %s, Block %d from old cycle deleted\n",
                          it->first.ToString(), it->second);
            // Erasing invalidates the iterator, so the loop goes on from the one erase returns.
            it = mapHeights.erase(it);
        } else {
            ++it;
        }
    }
    if (mapHeights.count(nProposalHash) == 0) {
        mapHeights.emplace(nProposalHash, nBlockHeight);
        LogIfCategory("mnbudget",
                      "CFinalizedBudget::IsPaidAlready - Budget Proposal %s, Block %d added to payment history\n",
                      nProposalHash.ToString(), nBlockHeight);
        return false;
    }
    return true;
}

// Looks for an output that pays exactly what is due at this height. Without a match the result is
// Invalid and the payment history is not touched, because IsPaidAlready runs only for a matching
// output.
BudgetPaymentStatus CFinalizedBudget::IsTransactionValid(const CTransaction& txNew, int nBlockHeight)
{
    AssertLockHeld(budgetManager.csBudgets);
    // Widened before the subtraction, so a far-off start cannot overflow an int.
    const int64_t n = static_cast<int64_t>(nBlockHeight) - nBlockStart;
    if (n < 0) {
        LogIfCategory("mnbudget", "CFinalizedBudget::IsTransactionValid - Invalid block - height: %d start: %d\n",
                      nBlockHeight, nBlockStart);
        return BudgetPaymentStatus::Invalid;
    }
    if (n > static_cast<int64_t>(vecBudgetPayments.size()) - 1) {
        LogIfCategory("mnbudget",
                      "CFinalizedBudget::IsTransactionValid - Invalid last block - current budget payment: %d of %d\n",
                      n + 1, vecBudgetPayments.size());
        return BudgetPaymentStatus::Invalid;
    }
    // The two tests above keep n within the list.
    const CBudgetPayment& due = vecBudgetPayments[n];
    BudgetPaymentStatus status = BudgetPaymentStatus::Invalid;
    for (const CTxOut& out : txNew.vout) {
        LogIfCategory("mnbudget",
                      "CFinalizedBudget::IsTransactionValid - nCurrentBudgetPayment=%d, payee=%s == "
                      "out.scriptPubKey=%s, amount=%ld == out.nValue=%ld\n",
                      n, due.payee.ToString(), out.scriptPubKey.ToString(), due.nAmount, out.nValue);
        // Script and amount must both be equal; a larger amount does not count. Other outputs of
        // the transaction are simply passed over.
        if (out.scriptPubKey != due.payee || out.nValue != due.nAmount)
            continue;
        // A history entry at this very height is this block checked again (a template, a
        // repeated check, a reorganisation), not an earlier payment; a second match inside
        // one transaction still is.
        const bool fPaid = IsPaidAlready(due.nProposalHash, nBlockHeight);
        // If the first check at 201 records 201, checking that block again finds 201 and is Valid.
        // A proposal recorded at 200 and met at 201 is a double payment, as is a second matching
        // output, since status is Valid by then. The at() cannot throw: fPaid means that the entry
        // exists.
        const bool fRecheck = fPaid && status != BudgetPaymentStatus::Valid &&
                              budgetManager.mapBudgetPaymentHeights.at(due.nProposalHash) == nBlockHeight;
        if (fPaid && !fRecheck) {
            LogIfCategory("mnbudget",
                          "CFinalizedBudget::IsTransactionValid - Double Budget Payment of %d for proposal %d "
                          "detected. Paying a masternode instead.\n",
                          due.nAmount, Low32(due.nProposalHash));
            // Ends the search at once, even if an earlier output had already made the status
            // Valid.
            return BudgetPaymentStatus::DoublePayment;
        }
        status = BudgetPaymentStatus::Valid;
        LogIfCategory("mnbudget", "CFinalizedBudget::IsTransactionValid - Found valid Budget Payment of %d for proposal %d\n",
                      due.nAmount, Low32(due.nProposalHash));
    }
    if (status == BudgetPaymentStatus::Invalid)
        LogIfCategory("mnbudget", "CFinalizedBudget::IsTransactionValid - Missing required payment - %s: %d c: %d\n",
                      PayeeAddressText(due.payee), due.nAmount, n);
    return status;
}

bool CFinalizedBudget::AddOrUpdateVote(const CFinalizedBudgetVote& vote, std::string& strError)
{
    LOCK(csFinalizedBudget);
    return AddOrUpdateBudgetVote(mapVotes, vote, "CFinalizedBudget::AddOrUpdateVote - ", strError);
}

void CFinalizedBudget::RecheckVotes(bool fSignatureCheck)
{
    // Votes are marked, not removed, so one that fails now can become valid again at a later
    // recheck.
    for (auto& entry : mapVotes)
        entry.second.fValid = entry.second.SignatureValid(fSignatureCheck);
}

void CFinalizedBudget::RecheckVotes(const ListedOutpoints& pListed)
{
    mapVotes.Recheck(pListed);
}

// The order matters: sign, apply to the local budget, record as seen, then relay. A failure at any
// step before the relay returns early, so a vote the local manager refuses is not sent to peers.
void CFinalizedBudget::SubmitVote()
{
    // The key start-up decoded from -masternodeprivkey; none kept is the failed decode.
    CKey keyMasternode;
    CPubKey pubKeyMasternode;
    std::string strError;
    if (!GetMasternodeKey(keyMasternode, pubKeyMasternode)) {
        LogIfCategory("mnbudget", "CFinalizedBudget::SubmitVote - Error upon calling SetKey\n");
        return;
    }
    CFinalizedBudgetVote vote(activeMasternode.GetVin(), GetHash());
    if (!vote.Sign(keyMasternode, pubKeyMasternode)) {
        LogIfCategory("mnbudget", "CFinalizedBudget::SubmitVote - Failure to sign.");
        return;
    }
    strError.clear();
    if (!budgetManager.UpdateFinalizedBudget(vote, nullptr, strError)) {
        LogIfCategory("mnbudget", "CFinalizedBudget::SubmitVote : Error submitting vote - %s\n", strError);
        return;
    }
    LogIfCategory("mnbudget", "CFinalizedBudget::SubmitVote  - new finalized budget vote - %s\n",
                  vote.GetHash().ToString());
    {
        LOCK(budgetManager.csBudgets);
        // Recorded under the manager's lock before the vote is announced. An entry already present
        // under this hash is kept.
        budgetManager.mapSeenFinalizedVotes.emplace(vote.GetHash(), vote);
    }
    vote.Relay();
}

void CFinalizedBudget::Relay() const
{
    // Sends only the inventory entry with the hash, not the budget itself.
    RelayInv(CInv(MSG_BUDGET_FINALIZED, GetHash()));
}

CFinalizedBudgetBroadcast::CFinalizedBudgetBroadcast(const std::string& strName, int nBlockStartIn,
                                                     const std::vector<CBudgetPayment>& vecPayments,
                                                     const uint256& nFeeTXHashIn)
{
    // Assigned in the body because a constructor cannot initialise its base class's members
    // directly. Nothing is checked here: that is left to IsValid. nTime stays 0 and there are no
    // votes yet.
    strBudgetName = strName;
    nBlockStart = nBlockStartIn;
    vecBudgetPayments = vecPayments;
    nFeeTXHash = nFeeTXHashIn;
}

// The vote count comes with the pair and is not read from the budget, so a sort works on fixed
// numbers. With 5 votes against 3 the first ranks before; with equal counts the fee hash decides.
// Equal count and fee rank neither before the other, as a sort requires.
bool FinalizedBudgetRanksBefore(const std::pair<const CFinalizedBudget*, int>& a,
                                const std::pair<const CFinalizedBudget*, int>& b)
{
    if (a.second != b.second)
        return a.second > b.second;
    return a.first->nFeeTXHash > b.first->nFeeTXHash;
}
