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

CNoLightClientService noLightClientService;
// Guard: the lightClientServiceSlot's atomic. Owner: start-up installs the chain state's service, tests
// theirs; the tests between cases restore the default.
CSeamSlot<CLightClientService> lightClientServiceSlot(noLightClientService);
} // namespace

CLightClientService& GetLightClientService()
{
    return lightClientServiceSlot.Get();
}

void SetLightClientService(CLightClientService* pService)
{
    lightClientServiceSlot.Set(pService);
}
