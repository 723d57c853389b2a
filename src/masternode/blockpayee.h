#ifndef ZELQUENT_MASTERNODE_BLOCKPAYEE_H
#define ZELQUENT_MASTERNODE_BLOCKPAYEE_H

#include "amount.h"

struct CMutableTransaction;

/**
 * The filling of the masternode or budget payee into the reward transaction of a new
 * block, which the block assembler calls up through this seam. Start-up installs the
 * masternode layer's rules (CMasternodeBlockPayeeRules, blockpayeerules.h); the default
 * filler answers as a node with an empty masternode list and no budget: no payee is
 * known, so nothing is added ("CreateNewBlock: Failed to detect masternode to pay\n"
 * under "masternode" when the chain has a tip).
 */
class CBlockPayeeFiller
{
public:
    virtual ~CBlockPayeeFiller() = default;
    /**
     * Adds the payment of the next height to tx: the budget payee's when superblocks are
     * on and the next height is a budget payment block, else the masternode payee's. A
     * proof-of-work reward (fProofOfStake false) ends with exactly two outputs when a
     * payee was filled in, the payee in the second. nFees is not read by the masternode
     * path. A zerocoin stake is told from the coin-stake itself (a mint at output 1).
     * Takes cs_main itself.
     */
    virtual void FillBlockPayee(CMutableTransaction& tx, CAmount nFees, bool fProofOfStake) = 0;
};

/**
 * Installs the filler. Owner: start-up installs the masternode layer's once it exists;
 * tests install fakes. The pointer is atomic; the object must outlive its installation.
 * Null reinstalls the default.
 */
void SetBlockPayeeFiller(CBlockPayeeFiller* pFiller);

/** The installed filler's FillBlockPayee. */
void FillBlockPayee(CMutableTransaction& tx, CAmount nFees, bool fProofOfStake);

#endif // ZELQUENT_MASTERNODE_BLOCKPAYEE_H
