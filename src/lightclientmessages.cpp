/*
 * Answers the two light-client requests through the installed light-client service: an accumulator
 * value goes back at once, while a queued witness request gets no reply here. The handlers catch
 * nothing themselves; what parsing or the service throws ends at the dispatcher, which reports it.
 */
#include "lightclientmessages.h"

#include "exceptionreport.h"
#include "lightclientservice.h"
#include "localaddresses.h"
#include "logging.h"
#include "misbehaviour.h"
#include "net.h"
#include "protocol.h"

#include <exception>

namespace
{
void ProcessAccValue(CNode* pfrom, CDataStream& vRecv)
{
    int32_t nHeight = 0;
    int32_t nDenomination = 0;
    // The height comes first, then the denomination. A payload too short for both throws here,
    // before the service is asked, so it is not scored.
    vRecv >> nHeight >> nDenomination;
    CBigNum bnValue(0);
    if (GetLightClientService().GetAccumulatorValue(nHeight, ZerocoinDenominationFromInt(nDenomination), bnValue)) {
        pfrom->PushMessage("accvalueresponse", bnValue, nHeight);
        return;
    }
    LogIfCategory("zzelq", "peer misbehaving for request an invalid acc checkpoint \n");
    ScoreMisbehaviourTakingMain(pfrom->GetId(), 50, "\"accvalue\" for an accumulator checkpoint this node lacks");
}

void ProcessGenwit(CNode* pfrom, CDataStream& vRecv)
{
    int nRequestNum = 0;
    const LightRequestOutcome outcome = GetLightClientService().QueueWitnessRequest(pfrom, vRecv, nRequestNum);
    if (outcome == LightRequestOutcome::QUEUED)
        return;
    // INVALID and NOT_QUEUED both get the reply below, but only the second is logged.
    if (outcome == LightRequestOutcome::NOT_QUEUED)
        LogIfCategory("zzelq", "%s : add genwit request failed \n", "ProcessMessage");
    // The request number alone.
    pfrom->PushMessage("pubcoins", static_cast<int32_t>(nRequestNum));
}
} // namespace

void ProcessLightClientMessage(CNode* pfrom, const std::string& strCommand, CDataStream& vRecv)
{
    if (!(nLocalServices & NODE_BLOOM_LIGHT_ZC))
        return;
    try {
        if (strCommand == "accvalue")
            ProcessAccValue(pfrom, vRecv);
        else if (strCommand == "genwit")
            ProcessGenwit(pfrom, vRecv);
    } catch (const std::exception& e) {
        ReportExceptionAndContinue(&e, "ProcessMessages()");
    }
}
