#ifndef ZELQUENT_ZZELQ_LIGHTCLIENTREQUESTS_H
#define ZELQUENT_ZZELQ_LIGHTCLIENTREQUESTS_H

// The chain state's answers to the light-client requests that message handling receives
// (lightclientservice.h): accumulator values, "genwit" requests checked and queued for
// the light worker, and the coins minted in a block.

#include "lightclientservice.h"

namespace zzelq
{
class CZerocoinLightClientService : public CLightClientService
{
public:
    bool GetAccumulatorValue(int nHeight, ZerocoinDenomination denomination, CBigNum& bnValue) override;
    LightRequestOutcome QueueWitnessRequest(CNode* pfrom, CDataStream& vRecv, int& nRequestNum) override;
    std::vector<unsigned char> BlockCoinsPayload(const CBlockIndex* pindex) override
        EXCLUSIVE_LOCKS_REQUIRED(cs_main);
};

/** The one service the chain state installs. */
CZerocoinLightClientService& ZerocoinLightClientService();
} // namespace zzelq

#endif // ZELQUENT_ZZELQ_LIGHTCLIENTREQUESTS_H
