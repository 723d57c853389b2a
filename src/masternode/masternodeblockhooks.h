#ifndef ZELQUENT_MASTERNODE_MASTERNODEBLOCKHOOKS_H
#define ZELQUENT_MASTERNODE_MASTERNODEBLOCKHOOKS_H

// The masternode layer's per-block turn after a new block was accepted: run outside lite
// mode once the synchronisation is past the masternode list.

#include "masternode/blockhooks.h"

class CMasternodeLayerBlockHooks : public CMasternodeBlockHooks
{
public:
    bool ShouldRunBlockHooks() const override;
    void MixingPoolNewBlock() override;
    void PaymentsProcessBlock(int nHeight) override;
    void BudgetNewBlock() override;
};

/** The hooks start-up installs (stateless, built on first use). */
CMasternodeLayerBlockHooks& MasternodeLayerBlockHooks();

#endif // ZELQUENT_MASTERNODE_MASTERNODEBLOCKHOOKS_H
