#ifndef ZELQUENT_MASTERNODE_MIXINGBROADCASTS_H
#define ZELQUENT_MASTERNODE_MIXINGBROADCASTS_H

// The mixing pool's table of transactions that a masternode signed and broadcast,
// mapMasternodeSignedTxs (txid -> CMasternodeSignedTx), as the layers below read it.
// Start-up installs the masternode layer's table (CMasternodeSignedTxs,
// masternodesignedtxs.h); the default table is the one of a node that has received no
// mixing broadcast: empty.

class uint256;

class CMixingBroadcasts
{
public:
    virtual ~CMixingBroadcasts() {}
    virtual bool IsMixingBroadcastTx(const uint256& txid) const = 0;
};

/** The installed table; null restores the default. Set before other threads run. */
CMixingBroadcasts& GetMixingBroadcasts();
void SetMixingBroadcasts(CMixingBroadcasts* pTable);

bool IsMixingBroadcastTx(const uint256& txid);

#endif // ZELQUENT_MASTERNODE_MIXINGBROADCASTS_H
