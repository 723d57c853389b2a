#include "zzelq/zerocoinstartup.h"

#include "chainparams.h"
#include "logging.h"
#include "seam.h"

namespace {

const char* const NOT_AVAILABLE = "zerocoin chain state is not available";

// A chain state that holds no zerocoin (see the header).
class CZerocoinStartupUnavailable : public CZerocoinStartup
{
public:
    bool LoadAccumulatorCheckpoints(const std::string& strNetwork) override
    {
        // Nothing computes accumulators here (the accumulator seam answers as a chain state
        // without them), so there is no checkpoint to hold: only the name is checked.
        return strNetwork == "main" || strNetwork == "test" || strNetwork == "regtest";
    }

    std::string ReindexZerocoinDB() override
    {
        LogError("ReindexZerocoinDB() : %s", NOT_AVAILABLE);
        return NOT_AVAILABLE;
    }

    void AddWrappedSerialsInflation() override
    {
        // Leaves the entries as they are, so start-up's recheck of the supply refuses them.
        LogError("AddWrappedSerialsInflation() : %s", NOT_AVAILABLE);
    }

    CAmount GetWrapSerialInflationTotal() override
    {
        // The value of the main network's built-in list of wrapped serials, which the
        // installed chain state derives from the list itself.
        return Params().NetworkID() == CBaseChainParams::MAIN ? 56889700000000LL : 0;
    }

    bool ReindexAccumulators(std::list<uint256>&, std::string& strError) override
    {
        strError = NOT_AVAILABLE;
        return LogError("ReindexAccumulators() : %s", NOT_AVAILABLE);
    }
};

CZerocoinStartupUnavailable defaultStartup;
CSeamSlot<CZerocoinStartup> zerocoinStartupSlot(defaultStartup);

} // namespace

CZerocoinStartup& GetZerocoinStartup() { return zerocoinStartupSlot.Get(); }
void SetZerocoinStartup(CZerocoinStartup* pStartup) { zerocoinStartupSlot.Set(pStartup); }

bool AccumulatorCheckpoints::LoadCheckpoints(const std::string& strNetwork)
{
    return GetZerocoinStartup().LoadAccumulatorCheckpoints(strNetwork);
}

std::string ReindexZerocoinDB() { return GetZerocoinStartup().ReindexZerocoinDB(); }
void AddWrappedSerialsInflation() { GetZerocoinStartup().AddWrappedSerialsInflation(); }
CAmount GetWrapSerialInflationTotal() { return GetZerocoinStartup().GetWrapSerialInflationTotal(); }

bool ReindexAccumulators(std::list<uint256>& listCheckpoints, std::string& strError)
{
    return GetZerocoinStartup().ReindexAccumulators(listCheckpoints, strError);
}
