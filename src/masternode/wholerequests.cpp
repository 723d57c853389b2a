/*
 * Rations whole-store answers by marks kept on the peer.
 */
#include "masternode/wholerequests.h"

#include "chainparams.h"
#include "net.h"

bool TakeWholeRequest(CNode* pfrom, const char* pszMark)
{
    if (Params().NetworkID() != CBaseChainParams::MAIN)
        return true;
    if (pfrom->HasFulfilledRequest(pszMark))
        return false;
    // Recorded before the caller answers, so a repeat gets false.
    pfrom->FulfilledRequest(pszMark);
    return true;
}
