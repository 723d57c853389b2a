#ifndef ZELQUENT_ALERTSTORE_H
#define ZELQUENT_ALERTSTORE_H

#include <functional>
#include <string>

/**
 * The P2P layer's store of accepted alerts (mapStoredAlerts under cs_mapStoredAlerts), as
 * the warning texts read it. The P2P layer is not built yet; until it is, the installed
 * store is the one of a node that has received no alert: empty.
 */
class CAlertStore
{
public:
    virtual ~CAlertStore() {}
    /**
     * Calls fn with the priority and the status-bar text of every stored alert that
     * applies to this node (CAlert::AppliesToMe), in hash order, holding the store's lock
     * throughout.
     */
    virtual void
    ForEachAlertApplyingToMe(const std::function<void(int nPriority, const std::string& strStatusBar)>& fn) const = 0;
};

/** The installed store; null restores the default. Set before other threads run. */
CAlertStore& GetAlertStore();
void SetAlertStore(CAlertStore* pStore);

#endif // ZELQUENT_ALERTSTORE_H
