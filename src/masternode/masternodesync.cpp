/*
 * Fetches the masternode data from the peers, one asset after another: sporks, list, winners,
 * budgets. Process is the tick: StepPeer or StepRegtest decides under cs_sync what to ask of a
 * peer, and SendRequest sends it once the lock is released. Arriving items stamp the current state
 * through CountItem, and EndAssetLocked reads those stamps to tell when an asset is over. After
 * the sync has finished, ticks ask peers not yet asked for their views, or start over when no
 * enabled masternode is left. The locks of the node list and the masternode list come before
 * cs_sync, so neither is taken under it.
 */
#include "masternode/masternodesync.h"

#include "activeprotocol.h"
#include "chainlocks.h"
#include "chainparams.h"
#include "chainstate.h"
#include "logging.h"
#include "masternode/activemasternode.h"
#include "masternode/budgetmanager.h"
#include "masternode/masternodeman.h"
#include "masternode/masternodemessages.h"
#include "masternode/paymentsprotocol.h"
#include "masternode/spork.h"
#include "net.h"
#include "nodelist.h"
#include "payeerefusals.h"
#include "utiltime.h"

#include <limits>
#include <optional>
#include <vector>

CMasternodeSync masternodeSync;
CMasternodeSyncHandoff masternodeSyncHandoff;

namespace
{
// These four marks keep one peer from being asked twice for the same asset in a round.
// ClearFulfilledRequest removes them when a new round starts.
const char* const MARK_SPORKS = "getspork";
const char* const MARK_LIST = "mnsync";
const char* const MARK_WINNERS = "mnwsync";
const char* const MARK_BUDGETS = "busync";
// Kept for the whole connection, unlike the sync's marks: the peer was asked for the views
// once the sync had finished; it was sent a full request for the votes, for the budgets.
const char* const MARK_VIEWS = "mnviews";
const char* const SENT_WINNERS = "mnget-sent";
const char* const SENT_BUDGETS = "mnvs-sent";

/** a + b, held to the int32 range: a peer's counts must not wrap the sums. */
int SaturatingAdd(int a, int b)
{
    // Two ints always fit into the 64-bit sum, so 2147483647 + 1 is seen as too large and gives
    // 2147483647.
    const int64_t nSum = int64_t(a) + b;
    if (nSum > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (nSum < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return int(nSum);
}

/** The tip is recent enough; false while cs_main is busy or there is no tip. Tries cs_main
 *  above the caller's locks by design, see doc/lockorder.md. */
bool TipIsRecent(int64_t nNow) NO_THREAD_SAFETY_ANALYSIS
{
    TRY_LOCK(cs_main, lockMain);
    if (!lockMain)
        return false;
    const CBlockIndex* pindexTip = chainActive.Tip();
    // In 64 bits: a 32-bit sum overflows for tips from 2028 on.
    return pindexTip != nullptr && int64_t(pindexTip->GetBlockTime()) + CMasternodeSync::MAX_TIP_AGE_SECONDS >= nNow;
}

// A busy cs_main gives false just as an empty chain does, so the caller cannot tell the two apart.
bool ChainHasTipTried() NO_THREAD_SAFETY_ANALYSIS
{
    TRY_LOCK(cs_main, lockMain);
    return lockMain && chainActive.Tip() != nullptr;
}

/** Counted references to the connected peers, or nothing when the node list is busy
 *  (tried only). The references keep the nodes while the tick works without the list's
 *  lock, which precedes the masternode list's. */
std::optional<std::vector<CNode*>> TryHoldPeers() NO_THREAD_SAFETY_ANALYSIS
{
    // No value means the list was busy, an empty vector that there are no peers. Whoever gets a
    // vector must hand it to ReleasePeers exactly once.
    TRY_LOCK(cs_vNodes, lockNodes);
    if (!lockNodes)
        return std::nullopt;
    std::vector<CNode*> vPeers;
    vPeers.reserve(vNodes.size());
    for (CNode* pnode : vNodes)
        vPeers.push_back(pnode->AddRef());
    return vPeers;
}

void ReleasePeers(const std::vector<CNode*>& vPeers)
{
    if (vPeers.empty())
        return;
    // Waits for the lock instead of trying it: a skipped release would keep the nodes referenced
    // for ever. The caller must not hold cs_sync here.
    LOCK(cs_vNodes);
    for (CNode* pnode : vPeers)
        pnode->Release();
}
} // namespace

CMasternodeSync::CMasternodeSync() = default;

bool CMasternodeSync::IsSynced() const
{
    LOCK(cs_sync);
    return state.RequestedMasternodeAssets == MASTERNODE_SYNC_FINISHED;
}

// Once true, the answer is kept and the tip is not looked at again. Only a reset of the flag ends
// this: by Clear, or by a gap between two calls longer than MAX_TIP_AGE_SECONDS, for instance
// while the process was suspended. Such a gap also starts the whole sync over, because the data
// may be out of date.
bool CMasternodeSync::IsBlockchainSynced()
{
    const int64_t nNow = GetTimeOrMock();
    {
        LOCK(cs_sync);
        if (fBlockchainChecked && nNow - nLastBlockchainCheck > MAX_TIP_AGE_SECONDS) {
            ResetLocked(nNow);
            fBlockchainSynced = false;
        }
        // Each call renews the time stamp, whatever its result, so the gap is measured from call
        // to call. The flag exempts the first call, which has no earlier one to measure from.
        fBlockchainChecked = true;
        nLastBlockchainCheck = nNow;
        if (fBlockchainSynced)
            return true;
    }
    if (fImporting || fReindex)
        return false;
    if (!TipIsRecent(nNow))
        return false;
    LOCK(cs_sync);
    fBlockchainSynced = true;
    return true;
}

// Needs cs_sync. Puts the status back to its defaults and forgets the counted hashes, but leaves
// the tick counter and the blockchain flags alone, which is why Clear resets those itself.
void CMasternodeSync::ResetLocked(int64_t nNow)
{
    mapSeenSyncList.Clear();
    mapSeenSyncWinner.Clear();
    mapSeenSyncBudget.Clear();
    state = CMasternodeSyncStatus();
    state.nAssetStartTime = nNow;
    // IsSynced can turn false here. It turns true in NextAssetLocked and StepRegtest, which report
    // the change in the same way.
    NotePayeeViewChange();
}

void CMasternodeSync::Reset()
{
    const int64_t nNow = GetTimeOrMock();
    LOCK(cs_sync);
    ResetLocked(nNow);
}

void CMasternodeSync::Clear()
{
    LOCK(cs_sync);
    ResetLocked(0);
    nTick = 0;
    fBlockchainSynced = false;
    fBlockchainChecked = false;
    nLastBlockchainCheck = 0;
}

// Needs cs_sync. Moves one asset on and restarts its attempt count and clock. True means a new
// round has begun and the peers' marks must go. EndAssetLocked and StepPeer can ignore the result,
// because they call this only from the sporks, list, winners or budget stage.
bool CMasternodeSync::NextAssetLocked(int64_t nNow)
{
    bool fClearMarks = false;
    switch (state.RequestedMasternodeAssets) {
    case MASTERNODE_SYNC_INITIAL:
    case MASTERNODE_SYNC_FAILED:
        fClearMarks = true;
        state.RequestedMasternodeAssets = MASTERNODE_SYNC_SPORKS;
        break;
    case MASTERNODE_SYNC_SPORKS:
        state.RequestedMasternodeAssets = MASTERNODE_SYNC_LIST;
        break;
    case MASTERNODE_SYNC_LIST:
        state.RequestedMasternodeAssets = MASTERNODE_SYNC_MNW;
        break;
    case MASTERNODE_SYNC_MNW:
        state.RequestedMasternodeAssets = MASTERNODE_SYNC_BUDGET;
        break;
    case MASTERNODE_SYNC_BUDGET:
        LogFormatted("CMasternodeSync::GetNextAsset - Sync has finished\n");
        state.RequestedMasternodeAssets = MASTERNODE_SYNC_FINISHED;
        NotePayeeViewChange();
        break;
    }
    state.RequestedMasternodeAttempt = 0;
    state.nAssetStartTime = nNow;
    return fClearMarks;
}

void CMasternodeSync::GetNextAsset()
{
    const int64_t nNow = GetTimeOrMock();
    bool fClearMarks;
    {
        LOCK(cs_sync);
        fClearMarks = NextAssetLocked(nNow);
    }
    // The node list precedes the sync's lock: cleared after it is released.
    if (fClearMarks)
        ClearFulfilledRequest();
}

void CMasternodeSync::ClearFulfilledRequest() NO_THREAD_SAFETY_ANALYSIS
{
    TRY_LOCK(cs_vNodes, lockNodes);
    if (!lockNodes)
        return;
    for (CNode* pnode : vNodes) {
        pnode->ClearFulfilledRequest(MARK_SPORKS);
        pnode->ClearFulfilledRequest(MARK_LIST);
        pnode->ClearFulfilledRequest(MARK_WINNERS);
        pnode->ClearFulfilledRequest(MARK_BUDGETS);
    }
}

// Needs cs_sync. nLastItem is the stamp EndAssetLocked uses to judge whether the asset has gone
// quiet; zero means nothing has come yet.
void CMasternodeSync::CountItem(CSeenMap<int>& mapSeen, int64_t& nLastItem, const uint256& hash)
{
    const int64_t nNow = GetTimeOrMock();
    // By our receive time, so the map holds only recent hashes whatever the peers send.
    mapSeen.EraseReceivedBefore(nNow - SEEN_EXPIRY_SECONDS, [](const uint256&, int) {});
    int* pnCount = mapSeen.Get(hash);
    if (pnCount == nullptr) {
        // Only an item counted for the first time stamps the asset: repeats of items
        // already held must not keep it open.
        mapSeen.Insert(hash, 1, nNow);
        nLastItem = nNow;
    } else if (*pnCount < MAX_ITEM_COUNT) {
        // The count stops at MAX_ITEM_COUNT, so repeats cannot overflow it.
        ++*pnCount;
    }
}

// Counts a hash only if the list already knows it as a seen broadcast, so the list must record the
// broadcast before this is called. The winner and budget versions have no such test.
void CMasternodeSync::AddedMasternodeList(const uint256& hash)
{
    // Read before the sync's lock: the list's lock precedes it.
    if (!masternodeMan.HasSeenBroadcast(hash))
        return;
    LOCK(cs_sync);
    CountItem(mapSeenSyncList, state.lastMasternodeList, hash);
}

void CMasternodeSync::AddedMasternodeWinner(const uint256& hash)
{
    LOCK(cs_sync);
    CountItem(mapSeenSyncWinner, state.lastMasternodeWinner, hash);
}

void CMasternodeSync::AddedBudgetItem(const uint256& hash)
{
    LOCK(cs_sync);
    CountItem(mapSeenSyncBudget, state.lastBudgetItem, hash);
}

// Once erased, the same hash counts as new when it comes again, and stamps the list asset again.
void CMasternodeSync::EraseSeenListItem(const uint256& hash)
{
    LOCK(cs_sync);
    mapSeenSyncList.Erase(hash);
}

void CMasternodeSync::EraseSeenWinnerItem(const uint256& hash)
{
    LOCK(cs_sync);
    mapSeenSyncWinner.Erase(hash);
}

// Adds up what peers say they hold. A report counts only while its own asset is being fetched, so
// one that arrives late, after the sync has moved on, is dropped and not logged.
void CMasternodeSync::ProcessSyncStatusCount(int nItemId, int nCount)
{
    {
        LOCK(cs_sync);
        const int nAsset = state.RequestedMasternodeAssets;
        if (nAsset >= MASTERNODE_SYNC_FINISHED)
            return;
        // Keeps the sum and the number of reports together: a sum of zero means something only
        // when at least one peer has reported.
        auto add = [&](int nWhileAsset, int& nSum, int& nReports) {
            if (nAsset != nWhileAsset)
                return false;
            nSum = SaturatingAdd(nSum, nCount);
            nReports = SaturatingAdd(nReports, 1);
            return true;
        };
        // An item id that matches no case leaves this true: the report is logged but changes no
        // sum.
        bool fCounted = true;
        switch (nItemId) {
        case MASTERNODE_SYNC_LIST:
            fCounted = add(MASTERNODE_SYNC_LIST, state.sumMasternodeList, state.countMasternodeList);
            break;
        case MASTERNODE_SYNC_MNW:
            fCounted = add(MASTERNODE_SYNC_MNW, state.sumMasternodeWinner, state.countMasternodeWinner);
            break;
        case MASTERNODE_SYNC_BUDGET_PROP:
            fCounted = add(MASTERNODE_SYNC_BUDGET, state.sumBudgetItemProp, state.countBudgetItemProp);
            break;
        case MASTERNODE_SYNC_BUDGET_FIN:
            fCounted = add(MASTERNODE_SYNC_BUDGET, state.sumBudgetItemFin, state.countBudgetItemFin);
            break;
        }
        if (!fCounted)
            return;
    }
    LogIfCategory("masternode", "CMasternodeSync:ProcessMessage - ssc - got inventory count %d %d\n", nItemId, nCount);
}

void CMasternodeSyncHandoff::ProcessMessage(CNode* /*pfrom*/, const std::string& strCommand, CDataStream& vRecv)
{
    if (strCommand != "ssc")
        return;
    int32_t nItemId;
    int32_t nCount;
    vRecv >> nItemId >> nCount;
    masternodeSync.ProcessSyncStatusCount(nItemId, nCount);
}

std::string CMasternodeSync::GetSyncStatus() const
{
    switch (GetAsset()) {
    case MASTERNODE_SYNC_INITIAL:
        return "Synchronization pending...";
    case MASTERNODE_SYNC_SPORKS:
        return "Synchronizing sporks...";
    case MASTERNODE_SYNC_LIST:
        return "Synchronizing masternodes...";
    case MASTERNODE_SYNC_MNW:
        return "Synchronizing masternode winners...";
    case MASTERNODE_SYNC_BUDGET:
        return "Synchronizing budgets...";
    case MASTERNODE_SYNC_FAILED:
        return "Synchronization failed";
    case MASTERNODE_SYNC_FINISHED:
        return "Synchronization finished";
    }
    // Reached only for a value outside the cases above.
    return "";
}

// Needs at least one report. After one report of 0 the sum is 0 with 1 report, so this is true; a
// second report of 7 makes the sum 7 and this false. With no report at all it is false as well.
bool CMasternodeSync::IsBudgetPropEmpty() const
{
    LOCK(cs_sync);
    return state.sumBudgetItemProp == 0 && state.countBudgetItemProp > 0;
}

bool CMasternodeSync::IsBudgetFinEmpty() const
{
    LOCK(cs_sync);
    return state.sumBudgetItemFin == 0 && state.countBudgetItemFin > 0;
}

int CMasternodeSync::GetAsset() const
{
    LOCK(cs_sync);
    return state.RequestedMasternodeAssets;
}

CMasternodeSyncStatus CMasternodeSync::GetStatus() const
{
    LOCK(cs_sync);
    return state;
}

// Needs cs_sync, with the asset in ctx still the current one. True means the state has changed, to
// the next asset or to FAILED, and the caller must end its tick. False means the asset stays open.
bool CMasternodeSync::EndAssetLocked(const TickContext& ctx, int64_t nLastItem, bool fFailOnTimeout)
{
    const int nAttempt = state.RequestedMasternodeAttempt;
    const int64_t nElapsed = ctx.nNow - state.nAssetStartTime;
    if (nLastItem > 0) {
        // Quiet takes both a last new item more than two time-outs old and at least two counted
        // attempts. With a single attempt, only MAX_ASSET_SECONDS closes an asset that has
        // received something.
        const bool fQuiet = nLastItem < ctx.nNow - 2 * MASTERNODE_SYNC_TIMEOUT && nAttempt >= 2;
        if (!fQuiet && nElapsed <= MAX_ASSET_SECONDS)
            return false;
        NextAssetLocked(ctx.nNow);
        return true;
    }
    // With nothing received, the asset waits until the attempts are used up or more than five
    // time-outs have passed, whichever comes first.
    if (nAttempt < MAX_ATTEMPTS && nElapsed <= 5 * MASTERNODE_SYNC_TIMEOUT)
        return false;
    // Without payment enforcement, or for an asset that may not fail, a time-out simply moves on
    // to the next asset.
    if (fFailOnTimeout && ctx.fPaymentEnforcement) {
        LogFormatted("CMasternodeSync::Process - ERROR - Sync has failed, will retry later\n");
        state.RequestedMasternodeAssets = MASTERNODE_SYNC_FAILED;
        state.RequestedMasternodeAttempt = 0;
        // Process reads this stamp to hold off the next round for RETRY_SECONDS.
        state.lastFailure = ctx.nNow;
        state.nCountFailures = SaturatingAdd(state.nCountFailures, 1);
    } else {
        NextAssetLocked(ctx.nNow);
    }
    return true;
}

// Runs the whole sync on the attempt count alone while the asset stays at sporks: attempts 0 to 2
// ask for sporks, 3 for the list, 4 and 5 for winners and budgets, and 6 finishes. Each call is
// one attempt and ends the tick.
CMasternodeSync::PeerStep CMasternodeSync::StepRegtest(const TickContext& ctx)
{
    PeerStep step;
    step.fEndTick = true;
    LOCK(cs_sync);
    // The asset in ctx was read under an earlier hold of the lock. If the sync was reset since,
    // nothing is asked.
    if (state.RequestedMasternodeAssets != ctx.nAsset)
        return step;
    const int nAttempt = state.RequestedMasternodeAttempt;
    if (nAttempt <= 2)
        step.request = Request::Sporks;
    else if (nAttempt == 3)
        step.request = Request::List;
    else if (nAttempt <= 5)
        step.request = Request::WinnersAndBudgets;
    else {
        state.RequestedMasternodeAssets = MASTERNODE_SYNC_FINISHED;
        NotePayeeViewChange();
    }
    state.RequestedMasternodeAttempt = nAttempt + 1;
    return step;
}

// Decides what to ask one peer. Without fEndTick Process goes on to the next peer; every request
// sets it, so a tick asks one peer at most. cs_sync is taken twice and not held while the peer's
// marks are read and set.
CMasternodeSync::PeerStep CMasternodeSync::StepPeer(CNode* pnode, const TickContext& ctx)
{
    PeerStep step;
    const int nVersion = pnode->nVersion;
    const char* pszMark = nullptr;
    switch (ctx.nAsset) {
    case MASTERNODE_SYNC_SPORKS:
        pszMark = MARK_SPORKS;
        break;
    case MASTERNODE_SYNC_LIST:
    case MASTERNODE_SYNC_MNW:
        // A peer with too old a version is passed over without a mark.
        if (nVersion < ctx.nMinPaymentsProtocol)
            return step;
        pszMark = ctx.nAsset == MASTERNODE_SYNC_LIST ? MARK_LIST : MARK_WINNERS;
        break;
    case MASTERNODE_SYNC_BUDGET:
        if (nVersion < ActiveProtocol())
            return step;
        pszMark = MARK_BUDGETS;
        break;
    default:
        return step;
    }

    // Before the peer's mark: a quiet, overlong or timed-out asset ends on any peer.
    if (ctx.nAsset != MASTERNODE_SYNC_SPORKS) {
        LOCK(cs_sync);
        if (state.RequestedMasternodeAssets != ctx.nAsset) {
            step.fEndTick = true;
            return step;
        }
        if (ctx.nAsset == MASTERNODE_SYNC_LIST) {
            LogIfCategory("masternode",
                          "CMasternodeSync::Process() - lastMasternodeList %lld (GetTime() - MASTERNODE_SYNC_TIMEOUT) %lld\n",
                          state.lastMasternodeList, ctx.nNow - MASTERNODE_SYNC_TIMEOUT);
        }
        // The budgets' quiet and time-out both end the sync; the list's and the votes'
        // quiet moves on, their time-out fails under payment enforcement.
        const int64_t nLastItem = ctx.nAsset == MASTERNODE_SYNC_LIST  ? state.lastMasternodeList
                                  : ctx.nAsset == MASTERNODE_SYNC_MNW ? state.lastMasternodeWinner
                                                                      : state.lastBudgetItem;
        if (ctx.nAsset == MASTERNODE_SYNC_BUDGET) {
            // The asset after the budgets is FINISHED and failing is switched off here, so true
            // means that the sync has just finished.
            if (EndAssetLocked(ctx, nLastItem, false)) {
                step.fEndTick = true;
                step.fFinished = true;
                return step;
            }
        } else if (nLastItem > 0 && EndAssetLocked(ctx, nLastItem, true)) {
            step.fEndTick = true;
            return step;
        }
    }

    if (pnode->HasFulfilledRequest(pszMark))
        return step;
    pnode->FulfilledRequest(pszMark);

    step.fEndTick = true;
    LOCK(cs_sync);
    // The lock was released since the first comparison, so another thread may have moved or reset
    // the sync. The peer then keeps its mark and gets no request.
    if (state.RequestedMasternodeAssets != ctx.nAsset)
        return step;
    switch (ctx.nAsset) {
    case MASTERNODE_SYNC_SPORKS:
        step.request = Request::Sporks;
        // Each connection is asked once per round, so leaving the sporks takes three of them, at
        // attempts 0, 1 and 2. The move sets the count to 0 and the increment below makes it 1, so
        // the list starts with one attempt counted.
        if (state.RequestedMasternodeAttempt >= 2)
            NextAssetLocked(ctx.nNow);
        break;
    case MASTERNODE_SYNC_LIST:
    case MASTERNODE_SYNC_MNW: {
        const int64_t nLastItem =
            ctx.nAsset == MASTERNODE_SYNC_LIST ? state.lastMasternodeList : state.lastMasternodeWinner;
        // While nothing has been received, the list and the votes time out only here, on a peer
        // not yet asked in this round.
        if (nLastItem == 0 && EndAssetLocked(ctx, nLastItem, true))
            return step;
        // Reached with the attempts used up only when items have come in, as EndAssetLocked ends
        // the asset otherwise. The sync then waits for quiet without asking more peers.
        if (state.RequestedMasternodeAttempt >= MAX_ATTEMPTS)
            return step;
        if (ctx.nAsset == MASTERNODE_SYNC_MNW && !ctx.fHasTip)
            return step;
        step.request = ctx.nAsset == MASTERNODE_SYNC_LIST ? Request::List : Request::Winners;
        break;
    }
    case MASTERNODE_SYNC_BUDGET:
        if (state.RequestedMasternodeAttempt >= MAX_ATTEMPTS)
            return step;
        step.request = Request::Budgets;
        break;
    }
    state.RequestedMasternodeAttempt++;
    return step;
}

// Called without cs_sync, so nothing is sent under that lock.
void CMasternodeSync::SendRequest(CNode* pnode, Request request, int nEnabled)
{
    switch (request) {
    case Request::None:
        break;
    case Request::Sporks:
        pnode->PushMessage("getsporks");
        break;
    case Request::List:
        RequestList(pnode);
        break;
    case Request::Winners:
        SendWinnersRequest(pnode, nEnabled);
        break;
    case Request::Budgets:
        SendBudgetsRequest(pnode);
        break;
    case Request::WinnersAndBudgets:
        SendWinnersRequest(pnode, nEnabled);
        SendBudgetsRequest(pnode);
        break;
    }
}

void CMasternodeSync::SendWinnersRequest(CNode* pnode, int nEnabled)
{
    // AskForViews reads this mark and leaves the peer alone for the rest of the connection.
    // SendBudgetsRequest sets its own for the same purpose.
    pnode->FulfilledRequest(SENT_WINNERS);
    pnode->PushMessage("mnget", int32_t(nEnabled));
}

void CMasternodeSync::SendBudgetsRequest(CNode* pnode)
{
    pnode->FulfilledRequest(SENT_BUDGETS);
    pnode->PushMessage("mnvs", uint256());
}

void CMasternodeSync::AskForViews(CNode* pnode, const TickContext& ctx)
{
    // A peer the sync asked for its votes or budgets on this connection has told them; a
    // second full request of one connection would score this node on the main network.
    if (pnode->HasFulfilledRequest(MARK_VIEWS) || pnode->HasFulfilledRequest(SENT_WINNERS) ||
        pnode->HasFulfilledRequest(SENT_BUDGETS))
        return;
    // Set whatever the peer's version: one too old for votes or budgets is asked for the list
    // alone, and not again on this connection.
    pnode->FulfilledRequest(MARK_VIEWS);
    LogIfCategory("masternode", "CMasternodeSync - asking peer=%d for its masternode list, payment votes and budgets\n",
                  pnode->GetId());
    RequestList(pnode);
    if (pnode->nVersion >= ctx.nMinPaymentsProtocol)
        SendWinnersRequest(pnode, ctx.nEnabled);
    if (pnode->nVersion >= ActiveProtocol())
        SendBudgetsRequest(pnode);
}

void CMasternodeSync::ReconvergeViews(const TickContext& ctx)
{
    // Peers that come back after a cut, or were connected but not asked during the sync,
    // hold what this node missed meanwhile: each is asked once per connection.
    const std::optional<std::vector<CNode*>> vPeers = TryHoldPeers();
    if (vPeers) {
        for (CNode* pnode : *vPeers)
            if (pnode->fSuccessfullyConnected && !pnode->fDisconnect)
                AskForViews(pnode, ctx);
        ReleasePeers(*vPeers);
    }
    // Runs on each such tick, even when the node list was busy and no peer could be asked.
    budgetManager.RetryOnRefusedBranches();
}

void CMasternodeSync::Process()
{
    int nTickNow;
    {
        LOCK(cs_sync);
        // The value before the increment is tested: counting from 0, calls 1, 6 and 11 do the work
        // and the four between return at once.
        const int nBefore = nTick;
        nTick = nTick == std::numeric_limits<int>::max() ? 0 : nTick + 1;
        if (nBefore % 5 != 0)
            return;
        nTickNow = nTick;
    }

    // One snapshot serves all peers of the tick, so they are judged by the same time, count and
    // spork. It is filled before cs_sync is taken.
    TickContext ctx;
    ctx.nNow = GetTimeOrMock();
    ctx.nMinPaymentsProtocol = GetMinPaymentsProtocol();
    // Counted before the sync's lock: the list's lock precedes it.
    ctx.nEnabled = masternodeMan.CountEnabled(ctx.nMinPaymentsProtocol);
    ctx.fPaymentEnforcement = IsSporkActive(SPORK_8_MASTERNODE_PAYMENT_ENFORCEMENT);
    ctx.fHasTip = ChainHasTipTried();

    bool fFinished = false;
    {
        LOCK(cs_sync);
        if (state.RequestedMasternodeAssets == MASTERNODE_SYNC_FINISHED) {
            // A finished sync with no enabled masternode left is reset and begins again.
            fFinished = ctx.nEnabled > 0;
            if (!fFinished)
                ResetLocked(ctx.nNow);
        } else if (state.RequestedMasternodeAssets == MASTERNODE_SYNC_FAILED) {
            // The comparison is strict: after a failure at 1000 the retry starts once the time
            // exceeds 1000 + RETRY_SECONDS.
            if (!(state.lastFailure + RETRY_SECONDS < ctx.nNow))
                return;
            ResetLocked(ctx.nNow);
        }
        if (!fFinished)
            LogIfCategory("masternode", "CMasternodeSync::Process() - tick %d RequestedMasternodeAssets %d\n", nTickNow,
                          state.RequestedMasternodeAssets);
    }
    if (fFinished) {
        ReconvergeViews(ctx);
        return;
    }
    if (GetAsset() == MASTERNODE_SYNC_INITIAL)
        GetNextAsset();

    // Read after the step out of INITIAL, so that the first sporks request can go out in this same
    // tick.
    ctx.nAsset = GetAsset();
    const bool fRegtest = Params().NetworkID() == CBaseChainParams::REGTEST;
    // Sporks are fetched while the chain is still catching up, the later assets only after it.
    // IsBlockchainSynced may reset the sync and leave ctx.nAsset out of date; StepPeer notices
    // this under the lock and ends the tick.
    if (!fRegtest && ctx.nAsset >= MASTERNODE_SYNC_LIST && !IsBlockchainSynced())
        return;

    const std::optional<std::vector<CNode*>> vPeers = TryHoldPeers();
    if (!vPeers)
        return;
    for (CNode* pnode : *vPeers) {
        // A peer whose "version" we have not handled yet scores whatever comes before it.
        if (!pnode->fSuccessfullyConnected)
            continue;
        const PeerStep step = fRegtest ? StepRegtest(ctx) : StepPeer(pnode, ctx);
        SendRequest(pnode, step.request, ctx.nEnabled);
        // Called with cs_sync released, so the masternode's own code can query the sync's state
        // from here.
        if (step.fFinished)
            activeMasternode.ManageStatus();
        if (step.fEndTick || fRegtest)
            break;
    }
    // The loop is left by break, never by return, since a return would skip this and leak the
    // references.
    ReleasePeers(*vPeers);
}
