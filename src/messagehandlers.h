#ifndef ZELQUENT_MESSAGEHANDLERS_H
#define ZELQUENT_MESSAGEHANDLERS_H

// The handlers of the commands message handling owns, as the dispatcher calls them: each
// returns the dispatcher's result (true: handled or ignored by rule; false: refused) and
// may throw while reading the payload.

#include "streams.h"

#include <cstdint>

class CNode;

bool ProcessVersionMessage(CNode* pfrom, CDataStream& vRecv);
bool ProcessVerackMessage(CNode* pfrom);
bool ProcessAddrMessage(CNode* pfrom, CDataStream& vRecv);
bool ProcessGetAddrMessage(CNode* pfrom);

bool ProcessPingMessage(CNode* pfrom, CDataStream& vRecv);
bool ProcessPongMessage(CNode* pfrom, CDataStream& vRecv, int64_t nTimeReceived);
bool ProcessAlertMessage(CNode* pfrom, CDataStream& vRecv);
bool ProcessFilterLoadMessage(CNode* pfrom, CDataStream& vRecv);
bool ProcessFilterAddMessage(CNode* pfrom, CDataStream& vRecv);
bool ProcessFilterClearMessage(CNode* pfrom);
bool ProcessRejectMessage(CNode* pfrom, CDataStream& vRecv);

#endif // ZELQUENT_MESSAGEHANDLERS_H
