#ifndef ZELQUENT_MESSAGEHANDOFF_H
#define ZELQUENT_MESSAGEHANDOFF_H

// The hand-off of the commands message handling does not claim itself: six slots, one per
// subsystem above the peer network (masternode list, budgets, payments, instant locks,
// sporks, sync), each handed every such command in that order. A slot also answers the
// already-have test and the data requests for its inventory types. Until its subsystem
// installs itself, a slot is that of a node that knows none of those objects: it ignores
// every command, counts its types as known (so they are never requested) and serves no
// request (so they are answered "notfound").

#include "protocol.h"
#include "streams.h"

#include <string>

class CNode;

enum class HandoffSlot { MasternodeList = 0, Budgets, Payments, InstantLocks, Sporks, Sync };
static const int HANDOFF_SLOT_COUNT = 6;

class CMessageHandoff
{
public:
    virtual ~CMessageHandoff() = default;
    /** Acts on its own commands only; the stream is the message's, read in place. */
    virtual void ProcessMessage(CNode* pfrom, const std::string& strCommand, CDataStream& vRecv) = 0;
    /** For an item of one of its types: whether the object is here (cs_main held). */
    virtual bool AlreadyHave(const CInv& inv) = 0;
    /** For an item of one of its types: sends the object to the peer; false when it has
     *  none (the item is then reported "notfound"). cs_main held. */
    virtual bool ProcessGetData(CNode* pfrom, const CInv& inv) = 0;
};

/** The installed handler of a slot (the default until its subsystem installs one). Set
 *  before the network threads run; null restores the default. */
CMessageHandoff& GetMessageHandoff(HandoffSlot slot);
void SetMessageHandoff(HandoffSlot slot, CMessageHandoff* pHandoff);

/** The slot owning an inventory type, or false for a type no slot owns. */
bool HandoffSlotOfType(int nType, HandoffSlot& slot);

/** Hands the command and its payload stream to every slot in order. */
void HandOffMessage(CNode* pfrom, const std::string& strCommand, CDataStream& vRecv);

/** Every slot back to its default (tests). */
void ResetMessageHandoffs();

#endif // ZELQUENT_MESSAGEHANDOFF_H
