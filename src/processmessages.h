#ifndef ZELQUENT_PROCESSMESSAGES_H
#define ZELQUENT_PROCESSMESSAGES_H

// The receiving side of message handling: the framing checks of each complete message a
// peer sent, and the dispatch of its command to the handler that owns it.

#include "chainlocks.h"
#include "net.h"
#include "streams.h"
#include "validationstate.h"

#include <cstdint>
#include <string>


/**
 * Node signal, on the message thread with the peer's receive lock held: serves the
 * peer's pending data requests first, then hands at most one complete message to
 * ProcessMessage (messages dropped for a bad header or checksum do not count). False only
 * for a message with another network's magic: the caller then closes the connection.
 */
bool ProcessMessages(CNode* pfrom) EXCLUSIVE_LOCKS_REQUIRED(pfrom->cs_vRecvMsg);

/** Handles one message whose framing passed: true when handled or ignored by rule, false
 *  when refused. May throw while reading the payload. */
bool ProcessMessage(CNode* pfrom, const std::string& strCommand, CDataStream& vRecv, int64_t nTimeReceived)
    EXCLUSIVE_LOCKS_REQUIRED(pfrom->cs_vRecvMsg);

/** Forgets the peer-caused log lines written and held: the lines a peer's malformed
 *  messages cause (failed handling, short or overlong payloads) are written at most once
 *  per kind every 10 s, the others only counted. For tests, which each expect their lines. */
void ResetPeerLineFilter();

#endif // ZELQUENT_PROCESSMESSAGES_H
