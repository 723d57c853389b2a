#ifndef ZELQUENT_NETSTART_H
#define ZELQUENT_NETSTART_H

// Start and stop of the P2P layer: the two files, the outbound slots, the host's own
// addresses and the network threads; and the clean-up once the threads are joined.

#include <boost/thread/thread.hpp>

class CNode;
class CScheduler;

/**
 * The placeholder node of the local host; never in vNodes. Owner: StartNode creates it,
 * the network clean-up deletes it; constant between.
 */
extern CNode* pnodeLocal;

/** Loads peers.dat and banlist.dat, creates the outbound slots, discovers the host's
 *  addresses, starts the network threads, schedules DumpData every 900 s and, with
 *  -staking (default on) and a loaded wallet, starts the staking thread. */
void StartNode(boost::thread_group& threadGroup, CScheduler& scheduler);
/** Posts every outbound slot and writes both files when StartNode loaded them; true. */
bool StopNode();
/** Writes peers.dat, then banlist.dat. */
void DumpData();
/** With -discover: the host name's addresses become local addresses. */
void Discover();
/**
 * A step of shutdown after the network threads are joined (not a static destructor: a
 * node's destructor fires message handling's FinalizeNode): closes every socket, destroys
 * every node, deletes the outbound slots and the placeholder node.
 */
void NetCleanup();

#endif // ZELQUENT_NETSTART_H
