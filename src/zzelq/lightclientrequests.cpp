/*
 * Answers light-client requests from the chain state: it reads accumulator values, puts witness
 * requests into the light worker's queue and packs a block's coins into a payload. A witness
 * request is only read, checked and queued here; its witness is computed later on the worker's
 * thread.
 */
#include "zzelq/lightclientrequests.h"

#include "chain.h"
#include "chainstate.h"
#include "lightpeer.h"
#include "zzelq/accumulatorwitnesses.h"
#include "zzelq/checkpointcalculation.h"
#include "zzelq/lightwitnessrequest.h"
#include "zzelq/lightworker.h"

namespace zzelq
{
bool CZerocoinLightClientService::GetAccumulatorValue(int nHeight, ZerocoinDenomination denomination,
                                                      CBigNum& bnValue)
{
    LOCK(cs_main);
    // The qualifier matters: the bare name would find this member first and call itself without
    // end.
    return zzelq::GetAccumulatorValue(nHeight, denomination, bnValue);
}

LightRequestOutcome CZerocoinLightClientService::QueueWitnessRequest(CNode* pfrom, CDataStream& vRecv,
                                                                     int& nRequestNum)
{
    CLightWitnessRequest request;
    vRecv >> request;
    // Set before the checks, so a caller told INVALID or NOT_QUEUED still has the number for its
    // reply.
    nRequestNum = request.GetRequestNum();
    int nHeight;
    {
        // cs_main covers the height read alone and is released before the worker's own lock is
        // taken in AddRequest.
        LOCK(cs_main);
        nHeight = chainActive.Height();
    }
    if (!request.isValid(nHeight))
        return LightRequestOutcome::INVALID;
    request.SetPeer(HoldLightPeer(pfrom));
    return lightWitnessWorker.AddRequest(request) ? LightRequestOutcome::QUEUED : LightRequestOutcome::NOT_QUEUED;
}

std::vector<unsigned char> CZerocoinLightClientService::BlockCoinsPayload(const CBlockIndex* pindex)
{
    return LightReplyBlockCoins(pindex->GetBlockHash(), GetPubcoinFromBlock(pindex));
}

CZerocoinLightClientService& ZerocoinLightClientService()
{
    // Stateless; built on first use.
    static CZerocoinLightClientService service;
    return service;
}
} // namespace zzelq
