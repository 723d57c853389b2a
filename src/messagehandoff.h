#ifndef ZELQUENT_MESSAGEHANDOFF_H
#define ZELQUENT_MESSAGEHANDOFF_H

// The hand-off of the commands message handling does not claim itself: six slots, one per
// subsystem above the peer network (masternode list, budgets, payments, instant locks,
// sporks, sync), each handed every such command in that order. A slot also answers the
// already-have test and the data requests for its inventory types. Until its subsystem
// installs itself, a slot is that of a node that knows none of those objects: it ignores
// every command, counts its types as known (so they are never requested) and serves no
// request (so they are answered "notfound").

#include "primitives/transaction.h"
#include "protocol.h"
#include "streams.h"

#include <cstdint>
#include <string>
#include <vector>

class CNode;

/** What the masternode list makes of a masternode-signed transaction ("mxtx"). */
enum class MasternodeTxCheck {
    NotInList,      // no masternode has that collateral: the transaction is a plain "tx"
    AllowanceSpent, // its free-transaction allowance is used up: dropped
    BadSignature,   // refused
    Signed,         // enters the pool with its fees ignored
};

/** The masternode fields of an "mxtx", after its transaction. */
struct CMasternodeTxSignature {
    CTxIn vin; // the masternode's collateral input
    std::vector<unsigned char> vchSig;
    int64_t nSigTime = 0;
};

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

    // The masternode list slot's steps of an "mxtx"; the other slots never see them.
    /** Finds the masternode and verifies its signature over the transaction hash (64 hex
     *  digits) followed by the signing time in decimal; spends nothing. Without a
     *  masternode list no masternode is in it. */
    virtual MasternodeTxCheck CheckMasternodeTx(const CTransaction& /*tx*/, const CMasternodeTxSignature& /*sig*/)
    {
        return MasternodeTxCheck::NotInList;
    }
    /** A Signed transaction entered the pool: the masternode's allowance is spent and the
     *  mixing pool keeps the signed record. Called with cs_main held. */
    virtual void MasternodeTxAccepted(const CTransaction& /*tx*/, const CMasternodeTxSignature& /*sig*/) {}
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
