#include "lightclientservice.h"

#include "seam.h"

#include <stdexcept>

namespace
{
class CNoLightClientService : public CLightClientService
{
public:
    bool GetAccumulatorValue(int, ZerocoinDenomination, CBigNum&) override { Fail(); }
    LightRequestOutcome QueueWitnessRequest(CNode*, CDataStream&, int&) override { Fail(); }
    std::vector<unsigned char> BlockCoinsPayload(const CBlockIndex*) override { Fail(); }

private:
    [[noreturn]] static void Fail() { throw std::runtime_error("the light-client service is not available"); }
};

CNoLightClientService defaultService;
// Guard: the slot's atomic. Owner: start-up installs the chain state's service, tests
// theirs; the tests between cases restore the default.
CSeamSlot<CLightClientService> slot(defaultService);
} // namespace

CLightClientService& GetLightClientService()
{
    return slot.Get();
}

void SetLightClientService(CLightClientService* pService)
{
    slot.Set(pService);
}
