#ifndef ZELQUENT_NODESIGNALS_H
#define ZELQUENT_NODESIGNALS_H

// The hub through which the P2P layer hands every peer to message handling. Message
// handling connects its handlers at start-up, before the network threads run, and
// disconnects them at shutdown, after they stop; the handlers do their own locking.

#include "peernetwork.h"

#include <boost/signals2/last_value.hpp>
#include <boost/signals2/signal.hpp>

class CNode;

struct CNodeSignals {
    /** Our best height for the "version" message; no result without a handler (then 0). */
    boost::signals2::signal<int()> GetHeight;
    /** Handles the node's complete received messages; false or no result disconnects it. */
    boost::signals2::signal<bool(CNode*)> ProcessMessages;
    /** Sends the node its pings, addresses, inventory and requests; the result is unused. */
    boost::signals2::signal<bool(CNode*, bool)> SendMessages;
    /** A node was created: message handling makes its state. */
    boost::signals2::signal<void(NodeId, const CNode*)> InitializeNode;
    /** A node is being destroyed: message handling drops its state. */
    boost::signals2::signal<void(NodeId)> FinalizeNode;
};

/**
 * The process-wide hub, built on first use with every signal empty; each signal locks
 * itself. Owner: message handling connects and disconnects its handlers (start-up and
 * shutdown); tests connect their own and disconnect them before the case ends.
 */
CNodeSignals& GetNodeSignals();

#endif // ZELQUENT_NODESIGNALS_H
