#ifndef ZELQUENT_NETSOCKETTHREAD_H
#define ZELQUENT_NETSOCKETTHREAD_H

// The "net" thread: frees dead peers, waits on every socket, accepts inbound peers,
// receives and sends bytes and drops idle peers, one pass after another.

#include <list>

class CNode;

/**
 * Peers taken out of vNodes that still wait for their references and locks to go. Owner:
 * only the socket thread touches it (tests drive its passes from their own thread while
 * none runs); the network clean-up destroys what is left after the threads are joined.
 */
extern std::list<CNode*> vDisconnectedNodes;

/** One pass of the socket thread; nPrevNodeCount is the count it last reported. Waits
 *  at most 50 ms for socket activity. */
void NetSocketsPass(unsigned int& nPrevNodeCount);

/** The thread body: passes until the thread is interrupted. */
void ThreadNetSockets();

#endif // ZELQUENT_NETSOCKETTHREAD_H
