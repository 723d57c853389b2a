#ifndef ZELQUENT_ALERTMESSAGE_H
#define ZELQUENT_ALERTMESSAGE_H

// "alert": a signed notice from a peer. The store (alertstore.h) judges it; an accepted
// one is offered to every peer (alertrelay.h).

#include "streams.h"

class CNode;

/** Handles the alert as the dispatcher calls it: always true; a forged signature scores
 *  the sender 10. Throws on a payload that cannot be read. */
bool ProcessAlertMessage(CNode* pfrom, CDataStream& vRecv);

#endif // ZELQUENT_ALERTMESSAGE_H
