#ifndef ZELQUENT_MASTERNODE_INSTANTLOCKMESSAGES_H
#define ZELQUENT_MASTERNODE_INSTANTLOCKMESSAGES_H

// The instant locks' peer messages through the instant-lock hand-off slot: "lq" (a lock
// request: checked, offered to the pool, voted on by the local masternode, stored and
// relayed) and "txlvote" (a vote: checked, then stored, filed in its lock and relayed),
// and the data requests of inventory types 4 and 5, served from the lock store. No peer
// is scored; a peer whose lock messages keep failing their checks is not heard for the
// rest of the minute.

#include "messagehandoff.h"
#include "net.h"
#include "sync.h"

#include <cstdint>
#include <map>

class CTransaction;
struct CLockCompletion;

/** The masternodes ranked 1 to 10 at the lock height vote. */
static const int LOCK_VOTER_RANKS = 10;
/** The oldest protocol a voting masternode may run. */
static const int MIN_LOCK_VOTER_PROTOCOL = 70103;

class CInstantLockHandoff : public CMessageHandoff
{
public:
    /** Failed lock messages a peer may send in a minute before it is not heard. */
    static constexpr int MAX_FAILURES_PER_MINUTE = 100;
    static constexpr size_t MAX_PEER_WINDOWS = 2000;

    void ProcessMessage(CNode* pfrom, const std::string& strCommand, CDataStream& vRecv) override;
    bool AlreadyHave(const CInv& inv) override;
    bool ProcessGetData(CNode* pfrom, const CInv& inv) override;

    void Clear() LOCKS_EXCLUDED(cs_failures);

private:
    void ProcessLockRequest(CNode* pfrom, CDataStream& vRecv);
    void ProcessLockVote(CNode* pfrom, CDataStream& vRecv);
    /** Whether the peer is heard now. */
    bool Heard(NodeId id) LOCKS_EXCLUDED(cs_failures);
    void CountFailure(NodeId id) LOCKS_EXCLUDED(cs_failures);

    struct FailureWindow {
        int64_t nStart = 0;
        int nCount = 0;
    };
    /** A leaf lock, see doc/lockorder.md. */
    CMutex cs_failures;
    std::map<NodeId, FailureWindow> mapFailures GUARDED_BY(cs_failures);
};

/** The value, input and fee rules of a lock request; the inputs are read from the tip's
 *  coins and the pool. Takes cs_main. */
bool IsLQTXValid(const CTransaction& tx);

/** Every output pays a public-key hash or is unspendable. */
bool HasLockableOutputs(const CTransaction& tx);

/** The local masternode's vote for tx at the lock height, signed with the masternode key,
 *  kept and relayed when it is ranked 1 to 10 there. Takes cs_main. */
void DoConsensusVote(const CTransaction& tx, int nBlockHeight);

/** What a completed lock leaves to do, with no store lock held: the wallet hears of the
 *  transaction, refused blocks are reprocessed when due, the lock is notified. */
void ActOnCompletion(const uint256& txid, const CLockCompletion& completion);

/**
 * The instant locks' hand-off. Guard: cs_failures (the store has its own). Owner: start-up
 * installs it in the instant-lock slot before the network threads run; the tests reset the
 * slots and clear it between cases.
 */
extern CInstantLockHandoff instantLockHandoff;

#endif // ZELQUENT_MASTERNODE_INSTANTLOCKMESSAGES_H
