#include "alertstore.h"

#include "seam.h"

namespace {

class CNoAlerts : public CAlertStore
{
public:
    void ForEachAlertApplyingToMe(const std::function<void(int, const std::string&)>&) const override {}
};

CNoAlerts defaultStore;
CSeamSlot<CAlertStore> slot(defaultStore);

} // namespace

CAlertStore& GetAlertStore()
{
    return slot.Get();
}
void SetAlertStore(CAlertStore* pStore)
{
    slot.Set(pStore);
}
