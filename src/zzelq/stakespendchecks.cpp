/*
 * Holds the slot through which staking code reaches the zerocoin spend checks, together with a
 * fallback that refuses everything. The fallback logs an error on each call and gives the answer
 * that blocks a spend, so absent chain state cannot let one through.
 */
#include "zzelq/stakespendchecks.h"

#include "logging.h"
#include "seam.h"

namespace {

// No zerocoin chain state: a serial counts as spent, and no spend passes a check.
class CStakeSpendChecksUnavailable : public CStakeSpendChecks
{
public:
    // Here true is the refusing answer, unlike in the other methods; the height is still set, so
    // the caller reads no uninitialized value.
    bool IsSerialInBlockchain(const CBigNum&, int& nHeightTx) override
    {
        nHeightTx = 0;
        LogError("IsSerialInBlockchain() : zerocoin chain state is not available");
        return true;
    }
    bool ContextualCheckZerocoinSpend(const CTransaction&, const CTxIn&, const CBlockIndex*, bool) override
    {
        return LogError("ContextualCheckZerocoinSpend() : zerocoin chain state is not available");
    }
    bool GetSpendAccumulatorChecksum(const CTxIn&, uint32_t&) override
    {
        return LogError("GetSpendAccumulatorChecksum() : zerocoin chain state is not available");
    }
    bool VerifySpend(const CTxIn&, const CBigNum&, bool, bool) override
    {
        return LogError("VerifySpend() : zerocoin chain state is not available");
    }
};

CStakeSpendChecksUnavailable stakeSpendChecksUnavailable;
// Must stay below the fallback object, which is then constructed before the slot that receives it.
CSeamSlot<CStakeSpendChecks> stakeSpendChecksSlot(stakeSpendChecksUnavailable);

} // namespace

CStakeSpendChecks& GetStakeSpendChecks() { return stakeSpendChecksSlot.Get(); }
void SetStakeSpendChecks(CStakeSpendChecks* pChecks) { stakeSpendChecksSlot.Set(pChecks); }
