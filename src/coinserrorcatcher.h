#ifndef ZELQUENT_COINSERRORCATCHER_H
#define ZELQUENT_COINSERRORCATCHER_H

#include "coins.h"

// Sits over the coins database view (coinsviewdb.h): a read error there cannot be
// recovered from, so it tells the user through the UI hub and stops the process at once
// instead of letting a half-read chain state be used. Storage's failure policy, so it
// lives in the storage layer, not in the data model.
class CCoinsViewErrorCatcher : public CCoinsViewBacked
{
public:
    explicit CCoinsViewErrorCatcher(CCoinsView* viewIn) : CCoinsViewBacked(viewIn) {}
    bool GetCoins(const uint256& txid, CCoins& coins) const override;
};

#endif // ZELQUENT_COINSERRORCATCHER_H
