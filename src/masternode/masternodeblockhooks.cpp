#include "masternode/masternodeblockhooks.h"

#include "masternode/blockpayeerules.h"
#include "masternode/budgetmanager.h"
#include "masternode/masternodesettings.h"
#include "masternode/masternodesync.h"
#include "masternode/obfuscationpool.h"

bool CMasternodeLayerBlockHooks::ShouldRunBlockHooks() const
{
    return !fLiteMode && masternodeSync.GetAsset() > MASTERNODE_SYNC_LIST;
}

void CMasternodeLayerBlockHooks::MixingPoolNewBlock()
{
    mixingPool.NewBlock();
}

void CMasternodeLayerBlockHooks::PaymentsProcessBlock(int nHeight)
{
    // The free function: unqualified, the name finds this member, which then never returns.
    ::PaymentsProcessBlock(nHeight);
}

void CMasternodeLayerBlockHooks::BudgetNewBlock()
{
    budgetManager.NewBlock();
}

CMasternodeLayerBlockHooks& MasternodeLayerBlockHooks()
{
    // Stateless; built on first use.
    static CMasternodeLayerBlockHooks hooks;
    return hooks;
}
