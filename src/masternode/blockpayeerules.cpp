/*
 * Judges whether a received block pays the right masternode or budget, fills that payment into a
 * new block's reward transaction, and casts the local masternode's vote for a coming payee. The
 * three meet in masternodePayments: ProcessBlockVote adds a winner for a height,
 * FillMasternodePayee asks for the payee of the next height, and IsBlockPayeeValid tests a reward
 * transaction against it. Budget blocks are recognised first and handed to GetBudgetPayments().
 * The strict checks run only once synchronised, and the sporks decide whether a wrong payee is
 * refused or merely logged.
 */
#include "masternode/blockpayeerules.h"

#include "activeprotocol.h"
#include "blockreward.h"
#include "blocktree.h"
#include "chainparams.h"
#include "chainstate.h"
#include "key.h"
#include "logging.h"
#include "masternode/activemasternode.h"
#include "masternode/budgetpayments.h"
#include "masternode/masternodekey.h"
#include "masternode/masternodeman.h"
#include "masternode/masternodepaymentstore.h"
#include "masternode/masternodesettings.h"
#include "masternode/masternodesyncstate.h"
#include "masternode/paymentwinner.h"
#include "masternode/refusedbranches.h"
#include "masternode/spork.h"
#include "primitives/block.h"
#include "script/standard.h"
#include "utilmoneystr.h"

#include <algorithm>
#include <optional>

CMasternodeBlockPayeeRules masternodeBlockPayeeRules;

namespace
{
bool IsSynced()
{
    return GetMasternodeSyncState().IsSynced();
}

/** Whether a block of nHeight whose parent is pindexPrev pays a budget payment: judged by
 *  the budgets that count on its own branch. */
bool IsSuperblock(int nHeight, const CBlockIndex* pindexPrev)
{
    return IsSporkActive(SPORK_13_ENABLE_SUPERBLOCKS) &&
           GetBudgetPayments().IsBudgetPaymentBlockOnBranch(nHeight, pindexPrev);
}

const CBlockIndex* ParentOf(const CBlock& block)
{
    // The lock covers just the lookup, so it is not carried into the budget calls that follow in
    // the checks.
    LOCK(cs_main);
    return LookupBlockIndex(block.hashPrevBlock);
}

/** A refusal under the synchronised rules: the fees of the block's branch count for the
 *  budgets this node takes in, so that the branch can be judged again with them. */
bool Refuse(const CBlockIndex* pindexPrev)
{
    LOCK(cs_main);
    refusedBranches.Note(pindexPrev);
    // The constant result lets a check note the branch and reject the block in one return
    // statement.
    return false;
}
} // namespace

bool CMasternodeBlockPayeeRules::IsBlockValueValid(const CBlock& block, CAmount nExpectedValue, CAmount nMinted)
{
    int nHeight;
    {
        // Tip and height are read under one lock, which ends with this scope, before the budgets
        // are asked anything.
        LOCK(cs_main);
        if (chainActive.Tip() == nullptr)
            return true;
        nHeight = GetHeightAfter(block.hashPrevBlock);
    }
    // An unknown parent is only logged; the value checks below still run, with height 0.
    if (nHeight == 0)
        LogIfCategory("masternode", "IsBlockValueValid() : WARNING: Couldn't find previous block\n");
    if (!IsSynced())
        return IsUnsyncedBlockValueValid(nHeight, nExpectedValue, nMinted);
    if (nMinted <= nExpectedValue)
        return true;
    // The payee check verifies the budget payment itself; the value may add no more.
    const CBlockIndex* pindexPrev = ParentOf(block);
    // The excess over the expected value is measured against the largest single payment due on
    // this branch. With 100 expected and 30 due, a superblock minting 130 passes and one minting
    // 131 is refused; outside a superblock anything above 100 is refused.
    if (IsSuperblock(nHeight, pindexPrev) &&
        nMinted - nExpectedValue <= GetBudgetPayments().GetLargestDuePaymentOnBranch(nHeight, pindexPrev))
        return true;
    return Refuse(pindexPrev);
}

bool CMasternodeBlockPayeeRules::IsBlockPayeeValid(const CBlock& block, int nBlockHeight)
{
    if (!IsSynced()) {
        LogIfCategory("mnpayments", "Client not synced, skipping block payee checks\n");
        return true;
    }
    // Proof-of-stake blocks carry the reward in their second transaction, after the coinbase. If
    // the last proof-of-work height were 200, block 200 would be judged by vtx[0] and block 201 by
    // vtx[1].
    const size_t nReward = nBlockHeight > Params().LastProofOfWorkHeight() ? 1 : 0;
    // Guards the index below: a proof-of-stake block with a single transaction has 1 <= 1 and
    // fails. It is not noted through Refuse, since further budget data could not supply the
    // missing transaction.
    if (block.vtx.size() <= nReward) {
        LogIfCategory("masternode", "IsBlockPayeeValid : block has no reward transaction\n");
        return false;
    }
    const CTransaction& txNew = block.vtx[nReward];

    const CBlockIndex* pindexPrev = ParentOf(block);
    if (IsSuperblock(nBlockHeight, pindexPrev)) {
        switch (GetBudgetPayments().IsTransactionValidOnBranch(txNew, nBlockHeight, pindexPrev)) {
        case BudgetPaymentStatus::Valid:
            return true;
        case BudgetPaymentStatus::Invalid:
            LogIfCategory("masternode", "Invalid budget payment detected %s\n", txNew.ToString());
            if (IsSporkActive(SPORK_9_MASTERNODE_BUDGET_ENFORCEMENT))
                return Refuse(pindexPrev);
            LogIfCategory("masternode", "Budget enforcement is disabled, accepting block\n");
            // Leaving the switch does not end the check: the transaction must still pass the
            // masternode payment test below.
            break;
        // Neither result decides the block by itself; a superblock without an accepted budget
        // payment is judged like an ordinary one, by its masternode payee.
        case BudgetPaymentStatus::DoublePayment:
        case BudgetPaymentStatus::VoteThreshold:
            break;
        }
    }
    if (masternodePayments.IsTransactionValid(txNew, nBlockHeight))
        return true;
    LogIfCategory("masternode", "Invalid mn payment detected %s\n", txNew.ToString());
    if (IsSporkActive(SPORK_8_MASTERNODE_PAYMENT_ENFORCEMENT))
        return Refuse(pindexPrev);
    LogIfCategory("masternode", "Masternode payment enforcement is disabled, accepting block\n");
    return true;
}

bool CMasternodeBlockPayeeRules::IsSynchronised()
{
    return IsSynced();
}

void CMasternodeBlockPayeeRules::FillBlockPayee(CMutableTransaction& tx, CAmount nFees, bool fProofOfStake)
{
    // Held across the whole fill, because FillMasternodePayee reads chainActive without locking
    // and the tip must stay the one the superblock test used.
    LOCK(cs_main);
    if (chainActive.Tip() == nullptr)
        return;
    if (IsSuperblock(chainActive.Height() + 1, chainActive.Tip()))
        GetBudgetPayments().FillBlockPayee(tx, nFees, fProofOfStake);
    else
        FillMasternodePayee(tx, fProofOfStake);
}

void FillMasternodePayee(CMutableTransaction& tx, bool fProofOfStake)
{
    const CBlockIndex* pindexTip = chainActive.Tip();
    if (pindexTip == nullptr)
        return;
    const int nTip = pindexTip->nHeight;
    CScript payee;
    // The voted payee comes first; without one, the top scoring masternode is paid. If there is
    // none either, tx is left as it came.
    if (!masternodePayments.GetBlockPayee(nTip + 1, payee)) {
        const std::optional<CMasternode> winner = masternodeMan.FindTopScoring(0, 0);
        if (!winner) {
            LogIfCategory("masternode", "CreateNewBlock: Failed to detect masternode to pay\n");
            return;
        }
        payee = GetScriptForDestination(winner->pubKeyCollateralAddress.GetID());
    }
    // Amounts derive from the tip's height, the payee from the next one: with the tip at 999, the
    // payee is that of 1000 while GetBlockValue receives 999.
    const CAmount nBlockValue = GetBlockValue(nTip);
    const CAmount nPayment = GetMasternodeShare(nTip, nBlockValue);

    if (fProofOfStake) {
        if (tx.vout.size() < 2)
            return;
        const bool fZerocoinStake = tx.vout[1].IsZerocoinMint();
        // This reference dies when emplace_back below reallocates the outputs, so the deduction
        // has to come first.
        CTxOut& stake = tx.vout.back();
        if (!fZerocoinStake) {
            // The stake pays the masternode; never below nothing.
            if (stake.nValue < nPayment) {
                LogIfCategory("masternode", "Masternode payment of %s exceeds the stake output of %s\n",
                              FormatAmount(nPayment), FormatAmount(stake.nValue));
                return;
            }
            // Only the last output is reduced, which keeps the total unchanged: outputs 0, 500,
            // 500 and a payment of 30 become 0, 500, 470, 30. A zerocoin mint is left whole, and
            // its payment comes on top.
            stake.nValue -= nPayment;
        }
        tx.vout.emplace_back(nPayment, payee);
    } else {
        // Further outputs are dropped and a missing second one is created. Output 0 is then
        // overwritten, so a block value of 50 with a payment of 20 gives 30 and 20.
        tx.vout.resize(2);
        tx.vout[1].scriptPubKey = payee;
        tx.vout[1].nValue = nPayment;
        tx.vout[0].nValue = nBlockValue - nPayment;
    }
    LogIfCategory("masternode", "Masternode payment of %s to %s\n", FormatAmount(nPayment), PayeeAddressText(payee));
}

std::string GetRequiredPaymentsString(int nBlockHeight)
{
    if (IsSporkActive(SPORK_13_ENABLE_SUPERBLOCKS) && GetBudgetPayments().IsBudgetPaymentBlock(nBlockHeight))
        return GetBudgetPayments().GetRequiredPaymentsString(nBlockHeight);
    return GetPaymentVotes().GetRequiredPaymentsString(nBlockHeight);
}

bool ProcessBlockVote(int nBlockHeight, const CTxIn& vinLocal, const CKey& keyMasternode, const CPubKey& pubKeyMasternode)
{
    if (!fMasterNode)
        return false;
    // Held to the end, so two threads cannot both pass the last-voted test for one height and vote
    // twice.
    LOCK(cs_main);
    // The rank is taken for a height 100 below the one voted on: a vote for 1500 uses the ranking
    // of 1400. A rank equal to PAYMENT_VOTING_RANKS still votes.
    const int nRank = masternodeMan.GetRank(vinLocal, nBlockHeight - 100, ActiveProtocol(), true);
    if (nRank == -1) {
        LogIfCategory("mnpayments", "CMasternodePayments::ProcessBlock - Unknown Masternode\n");
        return false;
    }
    if (nRank > PAYMENT_VOTING_RANKS) {
        LogIfCategory("mnpayments", "CMasternodePayments::ProcessBlock - Masternode not in the top %d (%d)\n",
                      PAYMENT_VOTING_RANKS, nRank);
        return false;
    }
    // After a restart the stored votes say what was voted for already.
    const int nLastVoted = std::max(masternodePayments.nLastVotedHeight.load(), masternodePayments.HighestVoteOf(vinLocal.prevout));
    // If the counter is 0 after a restart and the highest stored vote is for 1200, heights up to
    // 1200 are skipped and 1201 is the first to get a vote.
    if (nBlockHeight <= nLastVoted)
        return false;
    // A budget payment block, or no payee: no vote (an empty one would only clutter height 0).
    if (GetBudgetPayments().IsBudgetPaymentBlock(nBlockHeight))
        return false;

    LogIfCategory("masternode", "CMasternodePayments::ProcessBlock() Start nHeight %d - vin %s. \n", nBlockHeight,
                  vinLocal.prevout.hash.ToString());
    int nCount = 0;
    const std::optional<CMasternode> next = masternodeMan.SelectNextPayee(nBlockHeight, true, nCount);
    if (!next) {
        LogIfCategory("masternode", "CMasternodePayments::ProcessBlock() Failed to find masternode to pay\n");
        return false;
    }
    LogIfCategory("masternode", "CMasternodePayments::ProcessBlock() Found by FindOldestNotInVec \n");
    CMasternodePaymentWinner winner(vinLocal);
    winner.nBlockHeight = nBlockHeight;
    winner.payee = GetScriptForDestination(next->pubKeyCollateralAddress.GetID());
    LogIfCategory("masternode", "CMasternodePayments::ProcessBlock() Winner payee %s nHeight %d. \n",
                  PayeeAddressText(winner.payee), nBlockHeight);

    LogIfCategory("masternode", "CMasternodePayments::ProcessBlock() - Signing Winner\n");
    // Height and payee are set before signing, so the signed vote is the one stored and relayed.
    if (!winner.Sign(keyMasternode, pubKeyMasternode))
        return false;
    LogIfCategory("masternode", "CMasternodePayments::ProcessBlock() - AddWinningMasternode\n");
    // A vote that is not accepted locally is neither relayed nor counted, so a later call for the
    // same height may try again.
    if (!masternodePayments.AddWinningMasternode(winner))
        return false;
    winner.Relay();
    masternodePayments.nLastVotedHeight = nBlockHeight;
    return true;
}

bool PaymentsProcessBlock(int nBlockHeight)
{
    if (!fMasterNode)
        return false;
    CKey keyMasternode;
    CPubKey pubKeyMasternode;
    if (!GetMasternodeKey(keyMasternode, pubKeyMasternode))
        return false;
    // The input is copied out under activeMasternode's own lock before ProcessBlockVote takes
    // cs_main.
    return ProcessBlockVote(nBlockHeight, activeMasternode.GetVin(), keyMasternode, pubKeyMasternode);
}
