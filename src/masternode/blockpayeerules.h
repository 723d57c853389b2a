#ifndef ZELQUENT_MASTERNODE_BLOCKPAYEERULES_H
#define ZELQUENT_MASTERNODE_BLOCKPAYEERULES_H

// The block payee rules of the masternode network: how much a block may create, whether
// it pays the elected masternode (or, at a superblock, the budget), the filling of the
// payee into a new block, and the local masternode's vote for a coming block.
//
// The per-block checks read the vote store's tallies only: they take no list lock.

#include "amount.h"
#include "chainlocks.h"
#include "masternode/blockpayee.h"
#include "masternode/masternodepayments.h"

#include <string>

class CKey;
class CPubKey;
class CTxIn;
struct CMutableTransaction;

class CMasternodeBlockPayeeRules : public CMasternodePaymentRules, public CBlockPayeeFiller
{
public:
    /**
     * Unsynchronised: the rule of IsUnsyncedBlockValueValid. Synchronised: nothing above
     * nExpectedValue, except at a budget payment block while superblocks are on, which may
     * add the largest payment due among the finalized budgets the payee check accepts.
     */
    bool IsBlockValueValid(const CBlock& block, CAmount nExpectedValue, CAmount nMinted) override;
    /** The reward transaction (the coin-stake above the last proof-of-work height, which a
     *  block of one transaction lacks: refused) pays the budget at a budget payment block,
     *  else the payee of 6 votes; each enforced only while its spork is active. */
    bool IsBlockPayeeValid(const CBlock& block, int nBlockHeight) override;
    /** The masternode synchronisation has finished. */
    bool IsSynchronised() override;
    void FillBlockPayee(CMutableTransaction& tx, CAmount nFees, bool fProofOfStake) override;
};

/**
 * The masternode payment of the tip height + 1: the leading voted payee, else the
 * top-scoring enabled masternode, paid the masternode share of the tip height. A
 * proof-of-stake reward gets the payment as a new last output, taken from the output
 * before it (unless output 1 is a zerocoin mint); when that output is smaller than the
 * payment nothing is filled. A proof-of-work reward ends with two outputs, the payee in
 * the second.
 */
void FillMasternodePayee(CMutableTransaction& tx, bool fProofOfStake) EXCLUSIVE_LOCKS_REQUIRED(cs_main);

/** The payees a block of the height must pay: the budget's at a budget payment block
 *  while superblocks are on, else the voted masternode payees. */
std::string GetRequiredPaymentsString(int nBlockHeight);

/**
 * The local masternode's vote for nBlockHeight, made with its collateral input and its
 * masternode key: when ranked 1 to 10 at the height - 100, above every height it voted
 * for (in this run or in the stored votes), at a height that is no budget payment block
 * and with a next payee in the list. Stored, relayed; false when no vote was made.
 */
bool ProcessBlockVote(int nBlockHeight, const CTxIn& vinLocal, const CKey& keyMasternode,
                      const CPubKey& pubKeyMasternode) LOCKS_EXCLUDED(cs_main);

/** The per-block hook: the local masternode's vote for nBlockHeight (the tip + 10). */
bool PaymentsProcessBlock(int nBlockHeight);

/**
 * The rules and filler. Guard: no state of its own. Owner: start-up installs it behind
 * the payment-rules and payee-filler seams.
 */
extern CMasternodeBlockPayeeRules masternodeBlockPayeeRules;

#endif // ZELQUENT_MASTERNODE_BLOCKPAYEERULES_H
