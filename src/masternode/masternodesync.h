#ifndef ZELQUENT_MASTERNODE_MASTERNODESYNC_H
#define ZELQUENT_MASTERNODE_MASTERNODESYNC_H

// Masternode synchronisation: after start-up the node gathers, one asset after another,
// the sporks, the masternode list, the payment votes and the budgets, asking one peer at
// a time and counting what arrives, until it counts as finished (or failed, retried a
// minute later). It also answers whether the block chain is recent enough for masternode
// messages to be handled at all.
//
// Only items that the owning store has accepted stamp an asset's last-item time, and an
// asset that keeps receiving items still ends after a bounded time: re-sent or junk items
// cannot hold the sync open (payees unchecked, staking waiting).

#include "masternode/masternodesyncstate.h"
#include "masternode/seenmap.h"
#include "messagehandoff.h"
#include "sync.h"
#include "uint256.h"

#include <cstdint>
#include <string>

class CNode;

static const int MASTERNODE_SYNC_INITIAL = 0;
static const int MASTERNODE_SYNC_SPORKS = 1;
static const int MASTERNODE_SYNC_LIST = 2;
static const int MASTERNODE_SYNC_MNW = 3;
static const int MASTERNODE_SYNC_BUDGET = 4;
// Item ids of "ssc" besides the list's and the votes' (2 and 3).
static const int MASTERNODE_SYNC_BUDGET_PROP = 10;
static const int MASTERNODE_SYNC_BUDGET_FIN = 11;
static const int MASTERNODE_SYNC_FAILED = 998;
static const int MASTERNODE_SYNC_FINISHED = 999;

/** Seconds per unit of the sync's timing: quiet after 2 units, time-out after 5. */
static const int MASTERNODE_SYNC_TIMEOUT = 5;

/** The sync's fields as the "mnsync" command reports them. */
struct CMasternodeSyncStatus {
    int64_t lastMasternodeList = 0;
    int64_t lastMasternodeWinner = 0;
    int64_t lastBudgetItem = 0;
    int64_t lastFailure = 0;
    int nCountFailures = 0;
    int sumMasternodeList = 0;
    int sumMasternodeWinner = 0;
    int sumBudgetItemProp = 0;
    int sumBudgetItemFin = 0;
    int countMasternodeList = 0;
    int countMasternodeWinner = 0;
    int countBudgetItemProp = 0;
    int countBudgetItemFin = 0;
    int RequestedMasternodeAssets = MASTERNODE_SYNC_INITIAL;
    int RequestedMasternodeAttempt = 0;
    int64_t nAssetStartTime = 0;
};

class CMasternodeSync : public CMasternodeSyncState
{
public:
    /** Block-chain test: the largest tip age (3,650 days), and the largest gap between two
     *  tests before the sync starts over. */
    static constexpr int64_t MAX_TIP_AGE_SECONDS = 315360000;
    /** Requests per asset (attempts 0 to 5). */
    static constexpr int MAX_ATTEMPTS = 6;
    /** An asset that keeps receiving items ends this long after it began. */
    static constexpr int64_t MAX_ASSET_SECONDS = 300;
    /** A failed sync is retried after this long. */
    static constexpr int64_t RETRY_SECONDS = 60;
    /** How often one item hash is counted. */
    static constexpr int MAX_ITEM_COUNT = 2;
    /** Hashes held per seen map; past it the one received longest ago goes. */
    static constexpr size_t MAX_SEEN_ITEMS = 50000;
    /** A counted hash is forgotten this long after it was received. */
    static constexpr int64_t SEEN_EXPIRY_SECONDS = 15600;

    CMasternodeSync();

    /** The last asset is reached (999). */
    bool IsSynced() const override LOCKS_EXCLUDED(cs_sync);
    /** The tip is at most MAX_TIP_AGE_SECONDS old (cs_main only tried); once true it stays
     *  true until a gap of more than that between two calls starts the sync over. */
    bool IsBlockchainSynced() LOCKS_EXCLUDED(cs_sync);
    /** Back to asset 0 with every count, time and seen map cleared. */
    void Reset() LOCKS_EXCLUDED(cs_sync);
    /** To the next asset (from 0 or 998 to 1, clearing every peer's request marks). */
    void GetNextAsset() LOCKS_EXCLUDED(cs_sync);
    /** Clears the four request marks of every peer; nothing when the node list is busy. */
    static void ClearFulfilledRequest();

    /** A masternode broadcast's hash arrived: counted when the list has seen it. */
    void AddedMasternodeList(const uint256& hash) LOCKS_EXCLUDED(cs_sync);
    /** A payment vote's hash arrived; the caller reports only votes its store holds. */
    void AddedMasternodeWinner(const uint256& hash) LOCKS_EXCLUDED(cs_sync);
    /** A budget item's hash arrived; the caller reports only items its stores hold. */
    void AddedBudgetItem(const uint256& hash) LOCKS_EXCLUDED(cs_sync);
    /** The hash leaves the seen list (its broadcast left the list's seen broadcasts). */
    void EraseSeenListItem(const uint256& hash) LOCKS_EXCLUDED(cs_sync);
    /** The hash leaves the seen votes (its vote left the vote store). */
    void EraseSeenWinnerItem(const uint256& hash) LOCKS_EXCLUDED(cs_sync);

    /** A peer's "ssc": the count of items of one kind it has sent. */
    void ProcessSyncStatusCount(int nItemId, int nCount) LOCKS_EXCLUDED(cs_sync);

    /** The tick, called once a second; it works every fifth call. */
    void Process() LOCKS_EXCLUDED(cs_sync);

    std::string GetSyncStatus() const LOCKS_EXCLUDED(cs_sync);
    bool IsBudgetPropEmpty() const LOCKS_EXCLUDED(cs_sync);
    bool IsBudgetFinEmpty() const LOCKS_EXCLUDED(cs_sync);
    int GetAsset() const LOCKS_EXCLUDED(cs_sync);
    CMasternodeSyncStatus GetStatus() const LOCKS_EXCLUDED(cs_sync);

    /** As built: Reset, the tick counter and the block-chain latch too (tests). */
    void Clear() LOCKS_EXCLUDED(cs_sync);

private:
    /** What a peer is sent after the state changed, outside the lock. */
    enum class Request { None, Sporks, List, Winners, Budgets, WinnersAndBudgets };
    struct PeerStep {
        bool fEndTick = false;
        Request request = Request::None;
        bool fFinished = false; // the budgets ended the sync
    };
    struct TickContext {
        int64_t nNow;
        int nAsset;
        int nEnabled;
        int nMinPaymentsProtocol;
        bool fPaymentEnforcement;
        bool fHasTip; // cs_main tried only: false while it is busy
    };

    void ResetLocked(int64_t nNow) EXCLUSIVE_LOCKS_REQUIRED(cs_sync);
    /** True when the marks of every peer are to be cleared. */
    bool NextAssetLocked(int64_t nNow) EXCLUSIVE_LOCKS_REQUIRED(cs_sync);
    void CountItem(CSeenMap<int>& mapSeen, int64_t& nLastItem, const uint256& hash) EXCLUSIVE_LOCKS_REQUIRED(cs_sync);
    /** Ends the asset when quiet, too long or timed out; nLastItem is the asset's time. */
    bool EndAssetLocked(const TickContext& ctx, int64_t nLastItem, bool fFailOnTimeout)
        EXCLUSIVE_LOCKS_REQUIRED(cs_sync);
    PeerStep StepPeer(CNode* pnode, const TickContext& ctx) LOCKS_EXCLUDED(cs_sync);
    PeerStep StepRegtest(const TickContext& ctx) LOCKS_EXCLUDED(cs_sync);
    static void SendRequest(CNode* pnode, Request request, int nEnabled);
    static void SendWinnersRequest(CNode* pnode, int nEnabled);
    static void SendBudgetsRequest(CNode* pnode);
    /** Once the sync has finished: each peer not yet asked on its connection is asked for the
     *  list, the payment votes and the budgets (the requests the sync makes), and the budgets
     *  waiting for a refused block's branch are tried again. */
    void ReconvergeViews(const TickContext& ctx) LOCKS_EXCLUDED(cs_sync);
    static void AskForViews(CNode* pnode, const TickContext& ctx);

    /** A leaf, see doc/lockorder.md. */
    mutable CMutex cs_sync;
    CSeenMap<int> mapSeenSyncList GUARDED_BY(cs_sync){MAX_SEEN_ITEMS};
    CSeenMap<int> mapSeenSyncWinner GUARDED_BY(cs_sync){MAX_SEEN_ITEMS};
    CSeenMap<int> mapSeenSyncBudget GUARDED_BY(cs_sync){MAX_SEEN_ITEMS};
    CMasternodeSyncStatus state GUARDED_BY(cs_sync);
    int nTick GUARDED_BY(cs_sync) = 0;
    bool fBlockchainSynced GUARDED_BY(cs_sync) = false;
    bool fBlockchainChecked GUARDED_BY(cs_sync) = false;
    int64_t nLastBlockchainCheck GUARDED_BY(cs_sync) = 0;
};

/** Answers "ssc" through the sync hand-off slot; it owns no inventory type. */
class CMasternodeSyncHandoff : public CMessageHandoff
{
public:
    void ProcessMessage(CNode* pfrom, const std::string& strCommand, CDataStream& vRecv) override;
    bool AlreadyHave(const CInv&) override { return true; }
    bool ProcessGetData(CNode*, const CInv&) override { return false; }
};

/**
 * The synchronisation state. Guard: its own cs_sync. Owner: start-up installs it behind
 * the sync-state seam; the maintenance thread ticks it, message handling counts items,
 * the "mnsync" command reads and resets it; the tests between cases clear it.
 */
extern CMasternodeSync masternodeSync;

/**
 * The sync's "ssc" hand-off (stateless). Owner: start-up installs it in the sync slot
 * before the network threads run.
 */
extern CMasternodeSyncHandoff masternodeSyncHandoff;

#endif // ZELQUENT_MASTERNODE_MASTERNODESYNC_H
