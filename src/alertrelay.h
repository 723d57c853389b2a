#ifndef ZELQUENT_ALERTRELAY_H
#define ZELQUENT_ALERTRELAY_H

// Sending stored alerts to peers: each alert at most once per peer, and only to peers the
// store says should get it.

class CNode;
class uint256;

/** Sends the peer every stored alert it should get and does not know yet; with phashOnly,
 *  only that alert. */
void OfferStoredAlerts(CNode* pnode, const uint256* phashOnly = nullptr);

#endif // ZELQUENT_ALERTRELAY_H
