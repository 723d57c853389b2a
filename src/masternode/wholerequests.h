#ifndef ZELQUENT_MASTERNODE_WHOLEREQUESTS_H
#define ZELQUENT_MASTERNODE_WHOLEREQUESTS_H

// Requests for a whole store ("getsporks", "mxeg" for the whole list, "mnvs" for every
// budget item): each answer costs a message or an announcement per item. The main network
// answers one per connection; the test networks answer every one, as their masternode
// synchronisation asks more than once ("getsporks" three times, "mnvs" twice).

class CNode;

/** Whether the request is answered: on the main network only the first per connection,
 *  remembered under the mark among the peer's fulfilled requests. */
bool TakeWholeRequest(CNode* pfrom, const char* pszMark);

#endif // ZELQUENT_MASTERNODE_WHOLEREQUESTS_H
