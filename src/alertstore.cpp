#include "alertstore.h"

#include "seam.h"

namespace {

class CNoAlerts : public CAlertStore
{
public:
    void ForEachAlertApplyingToMe(const std::function<void(int, const std::string&)>&) const override {}
    AlertVerdict ProcessAlert(const std::vector<unsigned char>&, const std::vector<unsigned char>&, bool) override
    {
        return AlertVerdict::Refused;
    }
    void ForEachAlertToRelay(int, const std::string&, const std::function<void(const CRelayedAlert&)>&) const override
    {
    }
};

CNoAlerts defaultStore;
CSeamSlot<CAlertStore> alertStoreSlot(defaultStore);

} // namespace

CAlertStore& GetAlertStore()
{
    return alertStoreSlot.Get();
}
void SetAlertStore(CAlertStore* pStore)
{
    alertStoreSlot.Set(pStore);
}
