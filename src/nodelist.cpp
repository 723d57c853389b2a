/*
 * Defines the shared networking state; the list and the queue each have their own lock, which
 * users must hold.
 */
#include "nodelist.h"

CCriticalSection cs_vNodes;
std::vector<CNode*> vNodes;

boost::condition_variable_any messageHandlerCondition;

CCriticalSection cs_dequeOneShots;
std::deque<std::string> dequeOneShots;

CSemaphore* semOutboundSlots = nullptr;

int nMaxPeerConnections = DEFAULT_MAX_PEER_CONNECTIONS;

void AddOneShot(const std::string& strDest)
{
    LOCK(cs_dequeOneShots);
    dequeOneShots.push_back(strDest);
}
