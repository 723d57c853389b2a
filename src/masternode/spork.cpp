#include "masternode/spork.h"

#include "logging.h"
#include "seam.h"
#include "utiltime.h"

namespace
{
const int64_t SPORK_OFF = 4070908800LL; // 2099-01-01 00:00:00 UTC

struct SporkDefault {
    int nSporkId;
    int64_t nValue;
};

const SporkDefault SPORK_DEFAULTS[] = {
    {SPORK_2_VEXLITX, 978307200},
    {SPORK_3_VEXLITX_BLOCK_FILTERING, 1424217600},
    {SPORK_5_MAX_VALUE, 1000},
    {SPORK_7_MASTERNODE_SCANNING, 978307200},
    {SPORK_8_MASTERNODE_PAYMENT_ENFORCEMENT, SPORK_OFF},
    {SPORK_9_MASTERNODE_BUDGET_ENFORCEMENT, SPORK_OFF},
    {SPORK_10_MASTERNODE_PAY_UPDATED_NODES, SPORK_OFF},
    {SPORK_13_ENABLE_SUPERBLOCKS, SPORK_OFF},
    {SPORK_14_NEW_PROTOCOL_ENFORCEMENT, SPORK_OFF},
    {SPORK_15_NEW_PROTOCOL_ENFORCEMENT_2, SPORK_OFF},
    {SPORK_16_ZEROCOIN_MAINTENANCE_MODE, SPORK_OFF},
};

CDefaultSporkSource defaultSporkSource;
CSeamSlot<CSporkSource> sporkSourceSlot(defaultSporkSource);
} // namespace

int64_t GetSporkDefaultValue(int nSporkId)
{
    for (const SporkDefault& spork : SPORK_DEFAULTS) {
        if (spork.nSporkId == nSporkId)
            return spork.nValue;
    }
    return -1;
}

int64_t CDefaultSporkSource::GetSporkValue(int nSporkId) const
{
    const int64_t nValue = GetSporkDefaultValue(nSporkId);
    if (nValue == -1)
        LogFormatted("%s : Unknown Spork %d\n", "GetSporkValue", nSporkId);
    return nValue;
}

CSporkSource& GetSporkSource()
{
    return sporkSourceSlot.Get();
}

void SetSporkSource(CSporkSource* pSource)
{
    sporkSourceSlot.Set(pSource);
}

int64_t GetSporkValue(int nSporkId)
{
    return GetSporkSource().GetSporkValue(nSporkId);
}

bool IsSporkActive(int nSporkId)
{
    const int64_t nValue = GetSporkValue(nSporkId);
    if (nValue == -1)
        return false;
    return nValue < GetTimeOrMock();
}
