#include "masternode/sporkmessages.h"

#include "chainlocks.h"
#include "chainstate.h"
#include "logging.h"
#include "masternode/masternodesettings.h"
#include "masternode/sporkmanager.h"
#include "masternode/sporknames.h"
#include "misbehaviour.h"
#include "net.h"
#include "sporkdb.h"

CSporkHandoff sporkHandoff;

namespace
{
void ProcessSporkMessage(CNode* pfrom, CDataStream& vRecv)
{
    CSporkMessage spork;
    vRecv >> spork;

    const int nHeight = ActiveChainHeight();
    if (nHeight < 0)
        return;
    if (GetSporkNameByID(spork.nSporkId) == "Unknown")
        return;

    const uint256 hash = spork.GetHash();
    if (sporkManager.HaveNewerOrEqual(spork.nSporkId, spork.nSignedTime)) {
        if (fDebugCategoriesOn)
            LogFormatted("%s : seen %s block %d \n", "ProcessSpork", hash.ToString(), nHeight);
        return;
    }
    // Any held message of the id is older here: this one updates it.
    if (fDebugCategoriesOn && sporkManager.HaveNewerOrEqual(spork.nSporkId, INT64_MIN))
        LogFormatted("%s : got updated spork %s block %d \n", "ProcessSpork", hash.ToString(), nHeight);

    LogFormatted("%s : new %s ID %d Time %d bestHeight %d\n", "ProcessSpork", hash.ToString(), spork.nSporkId,
                 spork.nValue, nHeight);

    if (!sporkManager.IsValidSpork(spork)) {
        LogFormatted("%s : Invalid Signature\n", "ProcessSpork");
        ScoreMisbehaviourTakingMain(pfrom->GetId(), 100, "spork " + hash.ToString() + " with an invalid signature");
        return;
    }

    // Another peer may have handed in the same or a newer value meanwhile.
    if (!sporkManager.Accept(spork))
        return;
    CSporkManager::AnnounceSpork(spork);
    if (pSporkDB != nullptr)
        pSporkDB->WriteSpork(spork.nSporkId, spork);
}

// Each answer costs a message per spork: a link is sent each value once, so a request
// brings only the values signed since the last one. A mark per value sent, at most one
// per value signed with the spork key.
void ProcessGetSporks(CNode* pfrom)
{
    for (const CSporkMessage& spork : sporkManager.GetNewestSporks()) {
        const std::string strMark = "getsporks-answered " + spork.GetHash().ToString();
        if (pfrom->HasFulfilledRequest(strMark))
            continue;
        pfrom->FulfilledRequest(strMark);
        pfrom->PushMessage("spork", spork);
    }
}
} // namespace

void ProcessSpork(CNode* pfrom, const std::string& strCommand, CDataStream& vRecv)
{
    if (fLiteMode)
        return;
    if (strCommand == "spork")
        ProcessSporkMessage(pfrom, vRecv);
    else if (strCommand == "getsporks")
        ProcessGetSporks(pfrom);
}

void CSporkHandoff::ProcessMessage(CNode* pfrom, const std::string& strCommand, CDataStream& vRecv)
{
    ProcessSpork(pfrom, strCommand, vRecv);
}

bool CSporkHandoff::AlreadyHave(const CInv& inv)
{
    return sporkManager.HaveSpork(inv.hash);
}

bool CSporkHandoff::ProcessGetData(CNode* pfrom, const CInv& inv)
{
    CSporkMessage spork;
    if (!sporkManager.GetSporkByHash(inv.hash, spork))
        return false;
    pfrom->PushMessage("spork", spork);
    return true;
}
