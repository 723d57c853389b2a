/*
 * Handles the two peer messages of transaction locking: "lq" brings a transaction to lock and
 * "txlvote" a masternode's vote. A request is checked, offered to the mempool and, if accepted,
 * voted on by a local masternode of sufficient rank; a vote is ranked, verified and filed. Either
 * path reports a completed lock through ActOnCompletion. Requests, votes and locks live in
 * instantLockStore, while the handoff keeps failure counts per peer, which make it ignore a peer
 * that fails too often within a minute.
 */
#include "masternode/instantlockmessages.h"

#include "chain.h"
#include "chainlocks.h"
#include "chainrules.h"
#include "chainstate.h"
#include "coinsviewmempool.h"
#include "logging.h"
#include "masternode/activemasternode.h"
#include "masternode/instantlockstore.h"
#include "masternode/masternodekey.h"
#include "masternode/masternodeman.h"
#include "masternode/masternodemessages.h"
#include "masternode/masternodesettings.h"
#include "masternode/masternodesync.h"
#include "masternode/reprocessblocks.h"
#include "masternode/spork.h"
#include "mempoolaccept.h"
#include "protocol.h"
#include "relay.h"
#include "txmempool.h"
#include "utiltime.h"
#include "validationinterface.h"
#include "validationstate.h"

#include <limits>
#include <optional>

CInstantLockHandoff instantLockHandoff;

namespace
{
/** The smallest fee of a request, in base units. */
const CAmount MIN_REQUEST_FEE = 1000000;
/** Blocks reconsidered once a refused request's lock completes. */
const int REPROCESS_BLOCKS = 15;

std::string PeerUserAgent(CNode* pfrom)
{
    // The text is copied under the lock, so callers can log it without holding cs_subVer.
    LOCK(pfrom->cs_subVer);
    return pfrom->cleanSubVer;
}

/** The spork's whole coins as base units, saturating rather than wrapping. */
CAmount MaxRequestValue()
{
    const int64_t nCoins = GetSporkValue(SPORK_5_MAX_VALUE);
    if (nCoins > std::numeric_limits<CAmount>::max() / COIN)
        return std::numeric_limits<CAmount>::max();
    // A ceiling of 0 makes IsLQTXValid refuse every request whose outputs have any value.
    if (nCoins < 0)
        return 0;
    return nCoins * COIN;
}
} // namespace

// One output of another kind, such as pay-to-script-hash, rules out the whole transaction. An
// empty output list would pass, but IsLQTXValid runs first and refuses it.
bool HasLockableOutputs(const CTransaction& tx)
{
    for (const CTxOut& out : tx.vout) {
        if (!out.scriptPubKey.IsPayToPublicKeyHash() && !out.scriptPubKey.IsUnspendable())
            return false;
    }
    return true;
}

bool IsLQTXValid(const CTransaction& tx)
{
    if (tx.vout.empty() || tx.nLockTime != 0)
        return false;
    CAmount nValueOut = 0;
    for (const CTxOut& out : tx.vout) {
        nValueOut += out.nValue;
        if (!MoneyRange(out.nValue) || !MoneyRange(nValueOut))
            return false;
    }
    CAmount nValueIn = 0;
    bool fMissingInputs = false;
    {
        // One coins lookup per input, through the pool, in place of a block read each.
        LOCK2(cs_main, mempool.cs);
        // Looking through the pool as well as the chain state finds inputs that spend unconfirmed
        // transactions.
        CCoinsViewMemPool view(pcoinsTip, mempool);
        for (const CTxIn& txin : tx.vin) {
            CCoins coins;
            if (!view.GetCoins(txin.prevout.hash, coins) || !coins.IsAvailable(txin.prevout.n)) {
                fMissingInputs = true;
                continue;
            }
            nValueIn += coins.vout[txin.prevout.n].nValue;
            if (!MoneyRange(nValueIn))
                return false;
        }
    }
    if (nValueOut > MaxRequestValue()) {
        LogIfCategory("roruro", "IsLQTXValid - Transaction value too high - %s\n", tx.ToString());
        return false;
    }
    // Has to come before the fee test: nValueIn lacks the missing inputs, so the fee would look
    // too small. True here does not settle the matter, since ProcessLockRequest still needs the
    // mempool to accept the transaction.
    if (fMissingInputs) {
        LogIfCategory("roruro", "IsLQTXValid - Unknown inputs in LQ transaction - %s\n", tx.ToString());
        return true;
    }
    // With 5000000 in and 4000000 out the fee is exactly the minimum and passes; 4000001 out
    // fails.
    if (nValueIn - nValueOut < MIN_REQUEST_FEE) {
        LogIfCategory("roruro", "IsLQTXValid - did not include enough fees in transaction %d\n%s\n",
                      nValueOut - nValueIn, tx.ToString());
        return false;
    }
    return true;
}

void DoConsensusVote(const CTransaction& tx, int nBlockHeight)
{
    if (!fMasterNode)
        return;
    // Peers drop a vote for a height below 1 unranked: it is not signed.
    if (nBlockHeight < 1)
        return;
    CConsensusVote vote;
    vote.vinVoter = activeMasternode.GetVin();
    vote.txHash = tx.GetHash();
    vote.nBlockHeight = nBlockHeight;
    int nRank;
    {
        // Held for the ranking only; signing and relaying below run without taking cs_main here.
        LOCK(cs_main);
        nRank = masternodeMan.GetRank(vote.vinVoter, nBlockHeight, MIN_LOCK_VOTER_PROTOCOL, true);
    }
    // Must be tested before the limit below, since -1 is not above it and would pass as a top
    // rank.
    if (nRank == -1) {
        LogIfCategory("roruro", "RorurO::DoConsensusVote - Unknown Masternode\n");
        return;
    }
    if (nRank > LOCK_VOTER_RANKS) {
        LogIfCategory("roruro", "RorurO::DoConsensusVote - Masternode not in the top %d (%d)\n", LOCK_VOTER_RANKS,
                      nRank);
        return;
    }
    LogIfCategory("roruro", "RorurO::DoConsensusVote - In the top %d (%d)\n", LOCK_VOTER_RANKS, nRank);
    CKey keyMasternode;
    CPubKey pubKeyMasternode;
    if (!GetMasternodeKey(keyMasternode, pubKeyMasternode) || !vote.Sign(keyMasternode, pubKeyMasternode)) {
        LogFormatted("RorurO::DoConsensusVote - Failed to sign consensus vote\n");
        return;
    }
    // Sign checked against the local key pair; this checks against the key in the masternode list.
    // A node whose key differs from its list entry stops here, before sending a vote that peers
    // would refuse.
    if (!vote.SignatureValid()) {
        LogFormatted("RorurO::DoConsensusVote - Signature invalid\n");
        return;
    }
    // Stored before it is announced, because peers answer the announcement by asking for the vote
    // and ProcessGetData reads it from this store.
    instantLockStore.AddOwnVote(vote);
    RelayInv(CInv(MSG_TXLOCK_VOTE, vote.GetHash()));
}

void ActOnCompletion(const uint256& txid, const CLockCompletion& completion)
{
    if (!completion.fCompleted)
        return;
    GetMainSignals().UpdatedTransaction(txid);
    if (completion.fReprocess)
        ReprocessBlocks(REPROCESS_BLOCKS);
    // A lock can complete without its transaction at hand; then only the id is reported above.
    if (completion.txLocked)
        GetMainSignals().NotifyTransactionLock(*completion.txLocked);
}

void CInstantLockHandoff::ProcessMessage(CNode* pfrom, const std::string& strCommand, CDataStream& vRecv)
{
    if (strCommand != "lq" && strCommand != "txlvote")
        return;
    // Messages are dropped unread in these states, and the peer is not charged with a failure.
    if (fLiteMode || !IsSporkActive(SPORK_2_VEXLITX) || !masternodeSync.IsBlockchainSynced())
        return;
    if (strCommand == "lq")
        ProcessLockRequest(pfrom, vRecv);
    else
        ProcessLockVote(pfrom, vRecv);
}

void CInstantLockHandoff::ProcessLockRequest(CNode* pfrom, CDataStream& vRecv)
{
    CTransaction tx;
    vRecv >> tx;
    const uint256 txid = tx.GetHash();
    const CInv inv(MSG_TXLOCK_REQUEST, txid);
    pfrom->AddInventoryKnown(inv);
    GetMainSignals().Inventory(txid);

    // A repeated request costs one lookup and is not a failure. Refusals by the mempool are stored
    // too and stop here next time, but a request that fails the checks below is not stored and is
    // charged each time it is sent.
    if (instantLockStore.HasRequest(txid) || !Heard(pfrom->GetId()))
        return;
    if (!IsLQTXValid(tx)) {
        CountFailure(pfrom->GetId());
        return;
    }
    if (!HasLockableOutputs(tx)) {
        LogFormatted("ProcessMessageVexliTX::lq - Invalid Script %s\n", tx.ToString());
        CountFailure(pfrom->GetId());
        return;
    }
    // The lock is created before the mempool has decided, and the height it returns is the one the
    // local vote signs.
    const int nBlockHeight = instantLockStore.CreateNewLock(tx);

    bool fAccepted;
    {
        LOCK(cs_main);
        CValidationState state;
        bool fMissingInputs = false;
        fAccepted = AcceptToMemoryPool(mempool, state, tx, true, &fMissingInputs, false, false);
    }
    if (fAccepted) {
        RelayInv(inv);
        // Runs before CheckCompletion so that the local vote is already in the store when
        // completion is judged.
        DoConsensusVote(tx, nBlockHeight);
        instantLockStore.AddLockRequest(tx);
        LogFormatted("ProcessMessageVexliTX::lq - Transaction Lock Request: %s %s : accepted %s\n",
                     pfrom->addr.ToString(), PeerUserAgent(pfrom), txid.ToString());
        ActOnCompletion(txid, instantLockStore.CheckCompletion(txid));
        return;
    }
    // Refused: remembered so that it is not examined again, and it locks nothing.
    instantLockStore.AddRejectedRequest(tx);
    LogFormatted("ProcessMessageVexliTX::lq - Transaction Lock Request: %s %s : rejected %s\n",
                 pfrom->addr.ToString(), PeerUserAgent(pfrom), txid.ToString());
    CountFailure(pfrom->GetId());
    // Votes can arrive before their request, so the lock may be complete although the transaction
    // was refused. Blocks are then reconsidered if the completion asks for it.
    const CLockCompletion completion = instantLockStore.CheckCompletion(txid);
    if (completion.fCompleted)
        LogFormatted("ProcessMessageVexliTX::lq - Found Existing Complete LQ Lock\n");
    ActOnCompletion(txid, completion);
}

void CInstantLockHandoff::ProcessLockVote(CNode* pfrom, CDataStream& vRecv)
{
    CConsensusVote vote;
    vRecv >> vote;
    const uint256 hash = vote.GetHash();
    const CInv inv(MSG_TXLOCK_VOTE, hash);
    pfrom->AddInventoryKnown(inv);

    // The hash leaves out the height, so a masternode's votes for one transaction at heights 100
    // and 101 count as the same vote here.
    if (instantLockStore.HasVote(hash) || !Heard(pfrom->GetId()))
        return;
    int nRank;
    {
        LOCK(cs_main);
        if (chainActive.Tip() == nullptr)
            return;
        // No rank is worked out for a height that cannot have one.
        if (vote.nBlockHeight < 1 || vote.nBlockHeight > chainActive.Height() + 1) {
            CountFailure(pfrom->GetId());
            return;
        }
        // With the tip at 500, only heights 1 to 501 get this far.
        nRank = masternodeMan.GetRank(vote.vinVoter, vote.nBlockHeight, MIN_LOCK_VOTER_PROTOCOL, true);
    }
    // The list is looked up only for the line.
    if (LogCategoryEnabled("roruro")) {
        if (const std::optional<CMasternode> mn = masternodeMan.Find(vote.vinVoter))
            LogIfCategory("roruro", "RorurO::ProcessConsensusVote - Masternode ADDR %s %d\n", mn->addr.ToString(), nRank);
    }
    if (nRank == -1) {
        LogIfCategory("roruro", "RorurO::ProcessConsensusVote - Unknown Masternode\n");
        // The vote itself is dropped; asking the sender for the entry lets a later vote from this
        // masternode be ranked.
        AskForMN(pfrom, vote.vinVoter);
        CountFailure(pfrom->GetId());
        return;
    }
    if (nRank > LOCK_VOTER_RANKS) {
        LogIfCategory("roruro", "RorurO::ProcessConsensusVote - Masternode not in the top %d (%d) - %s\n",
                      LOCK_VOTER_RANKS, nRank, hash.ToString());
        CountFailure(pfrom->GetId());
        return;
    }
    // Verified after the rank, so signatures are checked only for masternodes entitled to vote.
    // The list entry is asked for again, since the key it holds may be out of date.
    if (!vote.SignatureValid()) {
        LogFormatted("RorurO::ProcessConsensusVote - Signature invalid\n");
        AskForMN(pfrom, vote.vinVoter);
        CountFailure(pfrom->GetId());
        return;
    }

    const CVoteFiling filing = instantLockStore.FileVote(vote);
    if (!filing.fFiled)
        return;
    // The wallet counts the vote as a request for its transaction.
    GetMainSignals().Inventory(vote.txHash);
    // A vote held back from relay stays filed, and the completion it may have brought about is
    // still acted on below.
    if (!filing.fRequested && !instantLockStore.UnrequestedVoteAllowed(vote.vinVoter.prevout.hash)) {
        LogFormatted("ProcessMessageVexliTX::lq - masternode is spamming transaction votes: %s %s\n",
                     vote.vinVoter.ToString(), vote.txHash.ToString());
    } else {
        RelayInv(inv);
    }
    ActOnCompletion(vote.txHash, filing.completion);
}

bool CInstantLockHandoff::AlreadyHave(const CInv& inv)
{
    // Without the feature nothing of it is asked for.
    if (fLiteMode)
        return true;
    if (inv.type == MSG_TXLOCK_REQUEST)
        return instantLockStore.HasRequest(inv.hash);
    // Any type other than a request is looked up as a vote, here and in ProcessGetData, so callers
    // must pass only these two types.
    return instantLockStore.HasVote(inv.hash);
}

bool CInstantLockHandoff::ProcessGetData(CNode* pfrom, const CInv& inv)
{
    if (inv.type == MSG_TXLOCK_REQUEST) {
        const std::optional<CTransaction> tx = instantLockStore.GetRequest(inv.hash);
        if (!tx)
            return false;
        pfrom->PushMessage("lq", *tx);
        return true;
    }
    const std::optional<CConsensusVote> vote = instantLockStore.GetVote(inv.hash);
    if (!vote)
        return false;
    pfrom->PushMessage("txlvote", *vote);
    return true;
}

// Only reads: an expired window counts as no failures, and CountFailure restarts it. A peer that
// reaches the limit in a window begun at 1000 is ignored until 1060.
bool CInstantLockHandoff::Heard(NodeId id)
{
    const int64_t nNow = GetTimeOrMock();
    LOCK(cs_failures);
    const auto it = mapFailures.find(id);
    if (it == mapFailures.end() || nNow - it->second.nStart >= 60)
        return true;
    return it->second.nCount < MAX_FAILURES_PER_MINUTE;
}

void CInstantLockHandoff::CountFailure(NodeId id)
{
    const int64_t nNow = GetTimeOrMock();
    LOCK(cs_failures);
    // Bounds the map. A new peer arriving at a full map first clears out expired windows; if none
    // had expired, the window with the smallest id gives way, and that peer's count starts afresh.
    // Peers already in the map never cause this.
    if (mapFailures.size() >= MAX_PEER_WINDOWS && !mapFailures.count(id)) {
        for (auto it = mapFailures.begin(); it != mapFailures.end();)
            it = nNow - it->second.nStart >= 60 ? mapFailures.erase(it) : std::next(it);
        if (mapFailures.size() >= MAX_PEER_WINDOWS)
            mapFailures.erase(mapFailures.begin());
    }
    FailureWindow& window = mapFailures[id];
    // The window is fixed, not sliding: begun at 1000, it takes failures up to 1059, and one at
    // 1060 begins a new window with a count of 1.
    if (nNow - window.nStart >= 60) {
        window.nStart = nNow;
        window.nCount = 0;
    }
    ++window.nCount;
}

void CInstantLockHandoff::Clear()
{
    LOCK(cs_failures);
    // Every peer is heard again afterwards; the requests and votes in instantLockStore are not
    // touched.
    mapFailures.clear();
}
