#ifndef ZELQUENT_SENDMESSAGES_H
#define ZELQUENT_SENDMESSAGES_H

// The sending side of message handling: what the node does towards one peer on each pass
// of the message thread.

#include <cstdint>

class CNode;

/** Interval of the automatic pings, in microseconds. */
static const int64_t PING_INTERVAL_USEC = 120 * 1000000LL;

/**
 * Node signal: pings the peer when due, then (when cs_main is free at once) carries out
 * a pending ban, sends queued addresses (trickle passes only), block rejects and
 * inventory, starts the initial synchronisation and requests announced objects. Always
 * true.
 */
bool SendMessages(CNode* pto, bool fSendTrickle);

/** Tests: no rebroadcast yet, no trickle salt drawn. */
void ResetSendState();

#endif // ZELQUENT_SENDMESSAGES_H
