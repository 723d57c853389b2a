/*
 * Brings the peer-to-peer layer up and takes it down in stages. StartNode fills the address
 * manager and the ban list from disk, creates the shared semaphore and the placeholder node, and
 * only then starts the threads that use them. StopNode wakes connectors blocked on a slot and
 * saves the lists. NetCleanup frees nodes and sockets last, and may run only once those threads
 * are joined.
 */
#include "netstart.h"

#include "addrman.h"
#include "banlistfile.h"
#include "dnsseed.h"
#include "listensockets.h"
#include "localaddresses.h"
#include "logging.h"
#include "messagedispatch.h"
#include "namedthread.h"
#include "net.h"
#include "netsocketthread.h"
#include "nodelist.h"
#include "outboundconnections.h"
#include "peersfile.h"
#include "portmapping.h"
#include "scheduler.h"
#include "ui_interface.h"
#include "util.h"
#include "utiltime.h"
#include "wallet/walletinterface.h"

#include <cstdlib>

#include <unistd.h>

CNode* pnodeLocal = nullptr;

namespace {
// StartNode loaded the two files; StopNode writes them only then. Owner: StartNode sets
// it, StopNode clears it (both on start-up's or shutdown's thread).
std::atomic<bool> fAddressesLoaded{false};

const int64_t DUMP_INTERVAL_SECONDS = 15 * 60;
} // namespace

void Discover()
{
    if (!fDiscover) return;
    char pszHostName[256] = "";
    // One byte less than the buffer is offered, so the zero-filled last byte still ends the name
    // if gethostname cuts it short.
    if (gethostname(pszHostName, sizeof(pszHostName) - 1) != 0) return;
    std::vector<CNetAddr> vAddr;
    if (!LookupHost(pszHostName, vAddr, 0, true)) return;
    for (const CNetAddr& addr : vAddr) {
        if (AddLocal(addr, LOCAL_INTERFACE))
            LogFormatted("%s: %s - %s\n", "Discover", pszHostName, addr.ToString());
    }
}

void StartNode(boost::thread_group& threadGroup, CScheduler& scheduler)
{
    uiSignals.StartupProgressText(TranslateText("Loading addresses..."));
    const int64_t nStart = GetTimeMilliseconds();
    if (!CPeersFile().Read(GetAddrMan()))
        LogFormatted("Invalid or missing peers.dat; recreating\n");

    banmap_t banMap;
    if (!CBanListFile().Read(banMap))
        LogFormatted("Invalid or missing banlist.dat; recreating\n");
    CNode::SetBanned(banMap);
    // Cleared before the sweep: clearing it afterwards would also wipe out a change that the sweep
    // had marked.
    CNode::SetBannedSetDirty(false);
    CNode::SweepBanned();

    LogFormatted("Loaded %i addresses from peers.dat  %dms\n", GetAddrMan().size(), GetTimeMilliseconds() - nStart);
    fAddressesLoaded = true;

    // Must precede the threads below, because the connectors wait on this semaphore as soon as
    // they run. A connection limit of 8 gives 8 slots, one of 125 gives 16.
    if (semOutboundSlots == nullptr)
        semOutboundSlots = new CSemaphore(std::min(nMaxPeerConnections, MAX_OUTBOUND_SLOTS));
    if (pnodeLocal == nullptr)
        pnodeLocal = new CNode(INVALID_SOCKET, CAddress(CService(CNetAddr("127.0.0.1"), 0), nLocalServices), "", false);

    Discover();

    if (!GetArgBool("-dnsseed", true))
        LogFormatted("DNS seeding disabled\n");
    else
        threadGroup.create_thread([] { RunNamedThread("dnsseed", &ThreadDnsSeeding); });
    MapPort(GetArgBool("-upnp", DEFAULT_UPNP));

    threadGroup.create_thread([] { RunNamedThread("net", &ThreadNetSockets); });
    threadGroup.create_thread([] { RunNamedThread("addcon", &ThreadAddedNodes); });
    threadGroup.create_thread([] { RunNamedThread("opencon", &ThreadOpenOutbound); });
    threadGroup.create_thread([] { RunNamedThread("msghand", &ThreadMessageDispatch); });

    scheduler.ScheduleEvery(&DumpData, DUMP_INTERVAL_SECONDS);

    if (GetArgBool("-staking", true) && GetWalletInterface().IsWalletLoaded())
        threadGroup.create_thread([] { RunNamedThread("stakemint", [] { GetWalletInterface().RunStakeMinter(); }); });
}

bool StopNode()
{
    LogFormatted("StopNode()\n");
    MapPort(false);
    if (semOutboundSlots != nullptr) {
        // A connector may be blocked waiting for a slot; the posts let it run on to its next
        // interruption point.
        for (int i = 0; i < MAX_OUTBOUND_SLOTS; i++)
            semOutboundSlots->post();
    }
    // The exchange makes a second call skip the writing, and a stop before loading cannot replace
    // the files with lists that were never filled.
    if (fAddressesLoaded.exchange(false)) {
        DumpAddresses();
        DumpBanlist();
    }
    return true;
}

void DumpData()
{
    DumpAddresses();
    DumpBanlist();
}

void NetCleanup()
{
    std::vector<CNode*> vNodesLeft;
    {
        // The list is emptied under its lock; closing and deleting then work on the private copy
        // without holding it.
        LOCK(cs_vNodes);
        vNodesLeft.swap(vNodes);
    }
    for (CNode* pnode : vNodesLeft)
        pnode->CloseSocketDisconnect();
    CloseListenSockets();
    for (CNode* pnode : vNodesLeft)
        delete pnode;
    for (CNode* pnode : vDisconnectedNodes)
        delete pnode;
    vDisconnectedNodes.clear();
    // A node may still hold a slot in its grantOutbound, so the semaphore has to outlive the
    // nodes.
    delete semOutboundSlots;
    semOutboundSlots = nullptr;
    delete pnodeLocal;
    pnodeLocal = nullptr;
}
