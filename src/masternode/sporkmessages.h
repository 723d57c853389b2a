#ifndef ZELQUENT_MASTERNODE_SPORKMESSAGES_H
#define ZELQUENT_MASTERNODE_SPORKMESSAGES_H

// The sporks' peer messages: "spork" (one signed value) and "getsporks" (every newest
// value the connection has not been sent yet), and inventory type 6, through the sporks
// hand-off slot of message handling.

#include "messagehandoff.h"

#include <string>

class CNode;

/** Handles "spork" and "getsporks"; other commands, and every command in lite mode, are
 *  ignored. */
void ProcessSpork(CNode* pfrom, const std::string& strCommand, CDataStream& vRecv);

class CSporkHandoff : public CMessageHandoff
{
public:
    void ProcessMessage(CNode* pfrom, const std::string& strCommand, CDataStream& vRecv) override;
    bool AlreadyHave(const CInv& inv) override;
    bool ProcessGetData(CNode* pfrom, const CInv& inv) override;
};

/**
 * The sporks' hand-off. Guard: none needed (no state). Owner: start-up installs it in the
 * sporks slot before the network threads run; the tests between cases reset the slots.
 */
extern CSporkHandoff sporkHandoff;

#endif // ZELQUENT_MASTERNODE_SPORKMESSAGES_H
