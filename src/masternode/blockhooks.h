#ifndef ZELQUENT_MASTERNODE_BLOCKHOOKS_H
#define ZELQUENT_MASTERNODE_BLOCKHOOKS_H

// The per-block turn of the mixing pool, the masternode payments and the budgets after a
// new block was accepted, which block processing calls up through this seam. Start-up
// installs the masternode layer's hooks (CMasternodeLayerBlockHooks,
// masternodeblockhooks.h); the default hooks are those of a node whose masternode
// synchronisation has not started: they never run.

class CMasternodeBlockHooks
{
public:
    virtual ~CMasternodeBlockHooks() = default;

    /** Outside lite mode (-litemode) and past the synchronisation's masternode-list stage
     *  (its asset counter above 2): the hooks below run. */
    virtual bool ShouldRunBlockHooks() const = 0;
    /** CObfuscationPool::NewBlock: the mixing pool's per-block upkeep. */
    virtual void MixingPoolNewBlock() = 0;
    /** CMasternodePayments::ProcessBlock: the local masternode votes for the payee at nHeight. */
    virtual void PaymentsProcessBlock(int nHeight) = 0;
    /** CBudgetManager::NewBlock: the budgets' per-block upkeep. */
    virtual void BudgetNewBlock() = 0;
};

/**
 * The installed hooks. Owner: start-up installs the masternode layer once it exists;
 * tests install fakes. The pointer is atomic; the object must outlive its installation.
 * Null reinstalls the default.
 */
CMasternodeBlockHooks& GetMasternodeBlockHooks();
void SetMasternodeBlockHooks(CMasternodeBlockHooks* pHooks);

#endif // ZELQUENT_MASTERNODE_BLOCKHOOKS_H
