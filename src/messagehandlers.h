#ifndef ZELQUENT_MESSAGEHANDLERS_H
#define ZELQUENT_MESSAGEHANDLERS_H

// The handshake and keep-alive handlers (handshakehandlers.cpp, keepalivehandlers.cpp), as
// the dispatcher calls them: each returns the dispatcher's result (true: handled or
// ignored by rule; false: refused) and may throw while reading the payload. The other
// handlers are declared beside their own files.

#include "net.h"
#include "streams.h"

#include <cstdint>

bool ProcessVersionMessage(CNode* pfrom, CDataStream& vRecv);
/** Gives the peer's queued messages its version: the caller holds its receive lock. */
bool ProcessVerackMessage(CNode* pfrom) EXCLUSIVE_LOCKS_REQUIRED(pfrom->cs_vRecvMsg);
bool ProcessAddrMessage(CNode* pfrom, CDataStream& vRecv);
bool ProcessGetAddrMessage(CNode* pfrom);

bool ProcessPingMessage(CNode* pfrom, CDataStream& vRecv);
bool ProcessPongMessage(CNode* pfrom, CDataStream& vRecv, int64_t nTimeReceived);

#endif // ZELQUENT_MESSAGEHANDLERS_H
