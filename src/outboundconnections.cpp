/*
 * Opens outbound connections for two threads, one for added nodes and one for -connect, one-shot
 * and automatic peers. Both go through OpenNetworkConnection, which refuses unwanted or duplicate
 * destinations, lets ConnectNode dial and then has ClaimNetworkNode mark the node as owned. A
 * semaphore grant limits most of these connections: it moves into the node on success and
 * otherwise stays with the caller, whose scope frees it. No list lock is held by the thread loops
 * while they dial or sleep.
 */
#include "outboundconnections.h"

#include "addrman.h"
#include "chainparams.h"
#include "localaddresses.h"
#include "logging.h"
#include "net.h"
#include "netconnect.h"
#include "netproxy.h"
#include "networkclock.h"
#include "nodelist.h"
#include "relay.h"
#include "semaphore.h"
#include "util.h"
#include "utiltime.h"

#include <boost/thread/thread.hpp>

#include <algorithm>

CCriticalSection cs_vAddedNodeNames;
std::vector<std::string> vAddedNodeNames;
CCriticalSection cs_setAddedNodeServices;
std::set<CService> setAddedNodeServices;

namespace {
const int64_t CONNECT_STEP_MS = 500;
const int64_t ADDED_NODE_RETRY_MS = 2 * 60 * 1000;
const int64_t FIXED_SEEDS_AFTER_SECONDS = 60;
const int MAX_CANDIDATES = 100;
} // namespace

// Returns a node carrying one extra reference for the caller, or null. By address, a node already
// connected there is handed back instead of dialling again; by name (pszDest set), that check is
// left to the caller.
CNode* ConnectNode(CAddress addrConnect, const char* pszDest, bool fConnectToMasternode)
{
    if (pszDest == nullptr) {
        if (IsLocal(addrConnect) && !fConnectToMasternode)
            return nullptr;
        LOCK(cs_vNodes);
        CNode* pnode = FindNode(static_cast<const CService&>(addrConnect));
        if (pnode) {
            pnode->fMasternodeConnection = fConnectToMasternode;
            pnode->AddRef();
            return pnode;
        }
    }

    // The age is in hours: an address last seen 5400 seconds ago prints 1.5. A name has no such
    // time and prints 0.0.
    LogIfCategory("net", "trying connection %s lastseen=%.1fhrs\n", pszDest ? pszDest : addrConnect.ToStringIPPort(),
                  pszDest ? 0.0 : double(GetAdjustedTime() - addrConnect.nTime) / 3600.0);

    SOCKET hSocket = INVALID_SOCKET;
    bool fProxyFailed = false;
    CService addrService = addrConnect;
    const bool fConnected =
        pszDest ? ConnectSocketByName(addrService, hSocket, pszDest, Params().DefaultPort(), nConnectTimeout, &fProxyFailed)
                : ConnectSocket(addrConnect, hSocket, nConnectTimeout, &fProxyFailed);
    // After a connection by name, the address it resolved to replaces the caller's blank one, so
    // the address manager and the new node record the real peer.
    if (pszDest) static_cast<CService&>(addrConnect) = addrService;

    if (!fConnected) {
        // A proxy that could not be reached says nothing about the address.
        if (!fProxyFailed)
            GetAddrMan().Attempt(addrConnect, GetAdjustedTime());
        return nullptr;
    }
    GetAddrMan().Attempt(addrConnect, GetAdjustedTime());

    CNode* pnode = new CNode(hSocket, addrConnect, pszDest ? pszDest : "", false);
    if (fConnectToMasternode)
        pnode->fMasternodeConnection = true;
    LOCK(cs_vNodes);
    // The reference is taken under the same lock that publishes the node, so no other thread sees
    // it in the list without one.
    pnode->AddRef();
    vNodes.push_back(pnode);
    return pnode;
}

bool OpenNetworkConnection(const CAddress& addrConnect, CSemaphoreGrant* grantOutbound, const char* pszDest, bool fOneShot)
{
    boost::this_thread::interruption_point();
    // By address, a match on the host alone is enough to refuse, whatever the port. By name, only
    // the name is compared, since the address is not known yet.
    if (pszDest == nullptr) {
        if (IsLocal(addrConnect) || FindNode(static_cast<const CNetAddr&>(addrConnect)) || CNode::IsBanned(addrConnect) ||
            FindNode(addrConnect.ToStringIPPort()))
            return false;
    } else if (FindNode(std::string(pszDest))) {
        return false;
    }

    CNode* pnode = ConnectNode(addrConnect, pszDest, false);
    boost::this_thread::interruption_point();
    if (pnode == nullptr)
        return false;
    return ClaimNetworkNode(pnode, grantOutbound, fOneShot);
}

bool ClaimNetworkNode(CNode* pnode, CSemaphoreGrant* grantOutbound, bool fOneShot)
{
    // The test and the marking share one lock, so two threads given the same node cannot both
    // claim it.
    LOCK(cs_vNodes);
    // Another thread connected to the same address between our checks and the connection:
    // ConnectNode handed back its node, which already has an owner.
    if (pnode->fNetworkNode || pnode->fInbound) {
        pnode->Release();
        return false;
    }
    // The slot now belongs to the node and stays taken while it is connected. The caller's grant
    // is left empty, so its destructor frees nothing.
    if (grantOutbound)
        grantOutbound->MoveTo(pnode->grantOutbound);
    // The caller's reference becomes the node list's, released when the node disconnects.
    pnode->fNetworkNode = true;
    if (fOneShot)
        pnode->fOneShot = true;
    return true;
}

void OpenOneShotConnection()
{
    std::string strDest;
    {
        // Only the removal is locked; dialling can take long, and other threads must be able to
        // queue destinations meanwhile.
        LOCK(cs_dequeOneShots);
        if (dequeOneShots.empty()) return;
        strDest = dequeOneShots.front();
        dequeOneShots.pop_front();
    }
    if (semOutboundSlots == nullptr) return;
    // Tries for a slot without waiting, so a one-shot never holds up the rest of the connector's
    // pass.
    CSemaphoreGrant grant(*semOutboundSlots, true);
    if (!grant) return; // every slot is in use: the destination is dropped
    // A failed destination goes to the back of the queue, so the others get their turn before it
    // is tried again.
    if (!OpenNetworkConnection(CAddress(), &grant, strDest.c_str(), true))
        AddOneShot(strDest);
}

void OpenConnectDestinations(const std::vector<std::string>& vConnect, int nPass)
{
    OpenOneShotConnection();
    for (const std::string& strAddr : vConnect) {
        // "0" (-connect=0, -noconnect) names no destination: the node keeps to the
        // one-shots and added nodes it is given and never dials what it learns.
        if (strAddr == "0")
            continue;
        // No grant is passed: peers named by -connect do not use up outbound slots.
        OpenNetworkConnection(CAddress(), nullptr, strAddr.c_str());
        // The pause after each destination grows with the passes: none in pass 0, 1.5 seconds in
        // pass 3, and 5 seconds from pass 10 on.
        for (int i = 0; i < std::min(nPass, 10); i++)
            SleepMillis(CONNECT_STEP_MS);
    }
}

void OpenAutomaticOutbound(int64_t nStart, bool& fFixedSeedsAdded)
{
    // Blocks until a slot is free. Shutdown posts the slots to end this wait, and the interruption
    // point that follows then lets the thread leave.
    CSemaphoreGrant grant(*semOutboundSlots);
    boost::this_thread::interruption_point();

    CAddrMan& addrman = GetAddrMan();
    // Happens at most once per thread run, and only if the address manager is still empty more
    // than 60 seconds after the start.
    if (addrman.size() == 0 && GetTimeOrMock() - nStart > FIXED_SEEDS_AFTER_SECONDS && !fFixedSeedsAdded) {
        LogFormatted("Adding fixed seed nodes as DNS doesn't seem to be available.\n");
        addrman.Add(Params().FixedSeeds(), CNetAddr("127.0.0.1"));
        fFixedSeedsAdded = true;
    }

    // One outbound peer per address group, so that one operator cannot hold them all.
    std::set<std::vector<unsigned char>> setConnected;
    {
        LOCK(cs_vNodes);
        for (const CNode* pnode : vNodes) {
            if (!pnode->fInbound)
                setConnected.insert(pnode->addr.GetGroup());
        }
    }

    const int64_t nANow = GetAdjustedTime();
    CAddress addrConnect;
    int nTries = 0;
    // A break before addrConnect is set gives up the round without dialling, and the caller starts
    // a new one after its pause. A continue only moves on to another candidate, and the filters
    // below loosen as the tries add up.
    while (true) {
        const CAddrInfo addr = addrman.Select();
        if (!addr.IsValid() || setConnected.count(addr.GetGroup()) || IsLocal(addr))
            break;
        // At most 100 candidates weighed per round.
        if (++nTries > MAX_CANDIDATES)
            break;
        if (IsLimited(addr))
            continue;
        // An address tried within the last 10 minutes is passed over during tries 1 to 29 and
        // accepted from try 30.
        if (nANow - addr.nLastTry < 600 && nTries < 30)
            continue;
        // Likewise, a port other than the default is accepted only from try 50, when usual
        // candidates seem scarce.
        if (addr.GetPort() != Params().DefaultPort() && nTries < 50)
            continue;
        addrConnect = addr;
        break;
    }
    if (addrConnect.IsValid())
        OpenNetworkConnection(addrConnect, &grant);
}

void ThreadOpenOutbound()
{
    const std::vector<std::string> vConnect = GetArgValueList("-connect");
    // With -connect given, this loop never falls through, so the automatic selection below does
    // not run at all.
    if (!vConnect.empty()) {
        for (int nPass = 0;; nPass++) {
            OpenConnectDestinations(vConnect, nPass);
            SleepMillis(CONNECT_STEP_MS);
        }
    }
    const int64_t nStart = GetTimeOrMock();
    bool fFixedSeedsAdded = false;
    while (true) {
        OpenOneShotConnection();
        SleepMillis(CONNECT_STEP_MS);
        OpenAutomaticOutbound(nStart, fFixedSeedsAdded);
    }
}

void ThreadAddedNodes()
{
    {
        LOCK(cs_vAddedNodeNames);
        vAddedNodeNames = GetArgValueList("-addnode");
    }

    // With a name proxy, names are passed on unresolved, so this thread makes no DNS lookups of
    // its own for them.
    if (HaveNameProxy()) {
        while (true) {
            std::vector<std::string> vNames;
            {
                // Works on a copy, so the lock is free during the dialling and sleeping, and
                // changes to the list take effect in the next pass.
                LOCK(cs_vAddedNodeNames);
                vNames = vAddedNodeNames;
            }
            for (const std::string& strName : vNames) {
                CSemaphoreGrant grant(*semOutboundSlots);
                OpenNetworkConnection(CAddress(), &grant, strName.c_str());
                SleepMillis(CONNECT_STEP_MS);
            }
            SleepMillis(ADDED_NODE_RETRY_MS);
        }
    }

    for (unsigned int nPass = 0;; nPass++) {
        std::vector<std::string> vNames;
        {
            LOCK(cs_vAddedNodeNames);
            vNames = vAddedNodeNames;
        }
        std::vector<std::vector<CService>> vservAddressesToAdd;
        for (const std::string& strName : vNames) {
            std::vector<CService> vservNode;
            // A name that does not resolve is left out of this pass and looked up again in the
            // next one.
            if (LookupServices(strName, vservNode, Params().DefaultPort(), fNameLookup, 0)) {
                vservAddressesToAdd.push_back(vservNode);
                LOCK(cs_setAddedNodeServices);
                setAddedNodeServices.insert(vservNode.begin(), vservNode.end());
            }
        }
        // Entries with a service already connected need nothing.
        {
            LOCK(cs_vNodes);
            for (const CNode* pnode : vNodes) {
                // Drops a whole entry if any one of its addresses matches this peer, so a host
                // with several addresses is connected only once.
                vservAddressesToAdd.erase(
                    std::remove_if(vservAddressesToAdd.begin(), vservAddressesToAdd.end(),
                                   [&](const std::vector<CService>& v) {
                                       return std::find(v.begin(), v.end(), static_cast<const CService&>(pnode->addr)) != v.end();
                                   }),
                    vservAddressesToAdd.end());
            }
        }
        for (const std::vector<CService>& vserv : vservAddressesToAdd) {
            CSemaphoreGrant grant(*semOutboundSlots);
            // Rotates through a host's addresses: with three of them, passes 0, 1, 2 and 3 dial
            // entries 0, 1, 2 and 0, so one dead address does not block the others.
            OpenNetworkConnection(CAddress(vserv[nPass % vserv.size()], NODE_NETWORK), &grant);
            SleepMillis(CONNECT_STEP_MS);
        }
        SleepMillis(ADDED_NODE_RETRY_MS);
    }
}
