#ifndef ZELQUENT_MASTERNODE_MASTERNODEPAYMENTS_H
#define ZELQUENT_MASTERNODE_MASTERNODEPAYMENTS_H

#include "amount.h"

class CBlock;

/**
 * The masternode payment rules that block checks and block connection ask: how much a
 * block may create and whether it pays the elected masternode or budget payee. Start-up
 * installs the masternode layer's rules (CMasternodeBlockPayeeRules, blockpayeerules.h);
 * the default rules are those of a node whose masternode list is not synchronised
 * (CMasternodeSync::IsSynced false):
 * every payee is accepted, and a block may create more than its value only in the first
 * 100 blocks of a budget cycle, and then by no more than the cycle's whole budget.
 */
class CMasternodePaymentRules
{
public:
    virtual ~CMasternodePaymentRules() {}
    /**
     * Whether the block may create nMinted where nExpectedValue is allowed; its height is
     * its predecessor's + 1 (0 when the predecessor is unknown). True without a chain tip.
     * Takes cs_main itself.
     */
    virtual bool IsBlockValueValid(const CBlock& block, CAmount nExpectedValue, CAmount nMinted) = 0;
    /** Whether the block's reward transaction pays the payee elected for nBlockHeight. */
    virtual bool IsBlockPayeeValid(const CBlock& block, int nBlockHeight) = 0;
    /** Whether these are the rules of a synchronised node, whose payee and value checks
     *  judge by its budget and masternode view (false for the default rules). */
    virtual bool IsSynchronised() = 0;
};

/** Installs the rules; null restores the default. Set before other threads run. */
void SetMasternodePaymentRules(CMasternodePaymentRules* pRules);

/**
 * The value rule of a node whose masternode list is not synchronised, for a block of
 * nHeight: in the first 100 blocks of a budget cycle (where it cannot tell a budget payment
 * from an overpayment) the excess over nExpectedValue may reach the most a budget of that
 * cycle pays (GetTotalBudget; the genesis block starts no budget, so the first cycle takes
 * the band of height 1); elsewhere nothing above nExpectedValue.
 */
bool IsUnsyncedBlockValueValid(int nHeight, CAmount nExpectedValue, CAmount nMinted);

bool IsBlockValueValid(const CBlock& block, CAmount nExpectedValue, CAmount nMinted);
bool IsBlockPayeeValid(const CBlock& block, int nBlockHeight);
bool ArePaymentRulesSynchronised();

#endif // ZELQUENT_MASTERNODE_MASTERNODEPAYMENTS_H
