#ifndef ZELQUENT_WALLET_COINCONTROL_H
#define ZELQUENT_WALLET_COINCONTROL_H

// The caller's choice of inputs and change for a spend. Owned by the caller; plain data.

#include "amount.h"
#include "primitives/transaction.h"
#include "script/standard.h"

#include <set>

class CCoinControl
{
public:
    /** Where change goes; none means a fresh key-pool key. */
    CDestination destChange;
    // Carried only: the wallet core does not read these four.
    bool fUseMixing;
    bool fUseInstantLock;
    bool fAllowWatchOnly;
    CAmount nMinimumTotalFee;
    /** With outputs selected, also allow unselected ones. */
    bool fAllowOtherInputs;
    std::set<COutPoint> setSelected;

    CCoinControl() { SetNull(); }

    void SetNull()
    {
        destChange = CNoDestination();
        fUseMixing = false;
        fUseInstantLock = false;
        fAllowOtherInputs = false;
        fAllowWatchOnly = true;
        nMinimumTotalFee = 0;
        setSelected.clear();
    }
    bool HasSelected() const { return !setSelected.empty(); }
    bool IsSelected(const uint256& hash, unsigned int n) const { return setSelected.count(COutPoint(hash, n)) > 0; }
    void Select(const COutPoint& output) { setSelected.insert(output); }
};

#endif // ZELQUENT_WALLET_COINCONTROL_H
