#ifndef ZELQUENT_LIGHTCLIENTMESSAGES_H
#define ZELQUENT_LIGHTCLIENTMESSAGES_H

// The light-client requests: "accvalue" (a denomination's accumulator value at a height,
// answered at once with "accvalueresponse", whose first 12 letters are all the header
// carries), "genwit" (a witness computation queued for the chain state's light worker,
// which answers with "pubcoins") and getdata items of type 17 (a block's minted coins,
// answered with "pubcoins" by the getdata service). Served only while the local services
// hold NODE_BLOOM_LIGHT_ZC (-peerbloomfilterszc).

#include <string>

#include "streams.h"

class CNode;

/** Handles "accvalue" or "genwit"; does nothing without the service. A malformed payload
 *  or a failure of the service is reported, not answered with "reject" or scored. */
void ProcessLightClientMessage(CNode* pfrom, const std::string& strCommand, CDataStream& vRecv);

#endif // ZELQUENT_LIGHTCLIENTMESSAGES_H
