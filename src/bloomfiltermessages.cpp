/*
 * Applies three peer messages to that peer's filter: one replaces it, one inserts an element, one
 * restores the default that matches everything. The filter is touched only under cs_filter, and
 * misbehaviour is scored outside that lock.
 */
#include "bloomfiltermessages.h"

#include "bloom.h"
#include "misbehaviour.h"
#include "net.h"
#include "script/script.h"
#include "sync.h"

#include <vector>

bool ProcessFilterLoadMessage(CNode* pfrom, CDataStream& vRecv)
{
    CBloomFilter filter;
    vRecv >> filter;
    if (!filter.IsWithinSizeConstraints()) {
        ScoreMisbehaviourTakingMain(pfrom->GetId(), 100, "\"filterload\" over the size limits");
    } else {
        LOCK(pfrom->cs_filter);
        pfrom->pfilter.reset(new CBloomFilter(filter));
        // The flags are not part of the message, and the copy still carries isFull from the
        // default constructor; without this call it would match everything.
        pfrom->pfilter->UpdateEmptyFull();
    }
    pfrom->fRelayTxes = true;
    pfrom->fMempoolAnswered = false;
    return true;
}

bool ProcessFilterAddMessage(CNode* pfrom, CDataStream& vRecv)
{
    std::vector<unsigned char> vData;
    vRecv >> vData;
    bool fBad = vData.size() > MAX_SCRIPT_ELEMENT_SIZE;
    if (!fBad) {
        LOCK(pfrom->cs_filter);
        if (pfrom->pfilter)
            pfrom->pfilter->Insert(vData);
        else
            fBad = true;
    }
    // Scored after the filter lock is gone: cs_main comes before it.
    if (fBad)
        ScoreMisbehaviourTakingMain(pfrom->GetId(), 100,
                                    vData.size() > MAX_SCRIPT_ELEMENT_SIZE ? "\"filteradd\" of an oversized element"
                                                                           : "\"filteradd\" without a filter");
    return true;
}

bool ProcessFilterClearMessage(CNode* pfrom)
{
    {
        LOCK(pfrom->cs_filter);
        // A default filter rather than a null pointer: a later "filteradd" then goes unpunished,
        // and Insert ignores it because the filter is full.
        pfrom->pfilter.reset(new CBloomFilter());
    }
    pfrom->fRelayTxes = true;
    return true;
}
