/*
 * Collects the blocks to ask for under cs_main, then spreads them over the connected peers and
 * sends the requests with that lock released. The recheck names its sources by id, so the ids are
 * matched against vPeers first. Activation comes last, after the requests are out.
 */
#include "payeerecheck.h"

#include "chainactivation.h"
#include "chainlocks.h"
#include "logging.h"
#include "netnode.h"
#include "payeerefusals.h"
#include "peernetwork.h"
#include "protocol.h"
#include "sync.h"
#include "validationstate.h"

#include <map>

void RecheckPayeeRefusals(const std::vector<CNode*>& vPeers, int64_t nNowMicros)
{
    CPayeeRecheck recheck;
    {
        LOCK(cs_main);
        if (!StartPayeeRecheck(nNowMicros, recheck))
            return;
    }
    std::map<NodeId, CNode*> mapConnected;
    for (CNode* pnode : vPeers) {
        if (!pnode->fDisconnect && pnode->fSuccessfullyConnected)
            mapConnected.emplace(pnode->GetId(), pnode);
    }
    // A peer that filled the memory with blocks is asked for no more than its share; the
    // rest are asked again by a later recheck.
    std::map<NodeId, std::vector<CInv>> mapAsk;
    // The lookup by find leaves no empty entry in mapAsk, which would go out below as an empty
    // getdata.
    const auto hasRoom = [&mapAsk](NodeId id) {
        const auto it = mapAsk.find(id);
        return it == mapAsk.end() || it->second.size() < MAX_RECHECK_BLOCKS_PER_PEER;
    };
    for (const auto& entry : recheck.vFetch) {
        const std::vector<NodeId>& vSources = entry.second;
        // Newest source first: with sources 3, 7, 9 and peer 9 gone, peer 7 is asked.
        for (auto it = vSources.rbegin(); it != vSources.rend(); ++it) {
            if (mapConnected.count(*it) && hasRoom(*it)) {
                mapAsk[*it].emplace_back(MSG_BLOCK, entry.first);
                break;
            }
        }
    }
    for (const auto& ask : mapAsk) {
        LogIfCategory("net", "asking peer=%d again for %u blocks refused for their payee under an older view\n",
                      ask.first, ask.second.size());
        // at() cannot throw here: mapAsk holds only ids found in mapConnected.
        mapConnected.at(ask.first)->PushMessage("getdata", ask.second);
    }
    if (recheck.fReconsidered) {
        CValidationState state;
        ActivateBestChain(state);
    }
}
