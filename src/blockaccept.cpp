#include "blockaccept.h"

#include <algorithm>

#include "abortnode.h"
#include "blockchecks.h"
#include "blockconnect.h"
#include "blockfiles.h"
#include "blockrefusals.h"
#include "blockrecords.h"
#include "blocksignature.h"
#include "blockspamfilter.h"
#include "blockstakechecks.h"
#include "blocktree.h"
#include "chainactivation.h"
#include "chainparams.h"
#include "chainstate.h"
#include "checkpoints.h"
#include "clientversion.h"
#include "headeraccept.h"
#include "kernel.h"
#include "logging.h"
#include "masternode/blockhooks.h"
#include "payeerefusals.h"
#include "peernetwork.h"
#include "peerstate.h"
#include "primitives/block.h"
#include "reorg.h"
#include "serialize.h"
#include "stakeinput.h"
#include "refusalmemory.h"
#include "unjudgedblocks.h"
#include "util.h"
#include "utiltime.h"
#include "validationstate.h"
#include "wallet/walletinterface.h"

#include <memory>
#include <stdexcept>

namespace {

/** The masternode payments vote this many blocks ahead of the tip. */
const int PAYMENT_VOTE_AHEAD = 10;

/** The fork of the last side branch whose stakes were refused unchecked for its length: one
 *  log line per branch, not per block. Guard: cs_main. Owner: block acceptance; only its log
 *  line reads it, so the tests between cases leave it. */
uint256 hashLongBranchLogged GUARDED_BY(cs_main);

/**
 * The parent of a new block is marked failed. It is reconsidered on a peer's behalf only
 * when it is exactly a checkpoint (with checkpoints on and one at its height), and never
 * when that would clear a failure the operator set with InvalidateBlock; otherwise any peer
 * could clear the failure of any block.
 */
bool MayReconsiderFailedParent(const CBlockIndex* pindexPrev) EXCLUSIVE_LOCKS_REQUIRED(cs_main)
{
    return fCheckpointsEnabled && CheckBlockAgainstCheckpoints(pindexPrev->nHeight, pindexPrev->GetBlockHash(), true) &&
           !WouldUndoOperatorInvalidation(pindexPrev);
}

/** The zerocoin mints and spends of a block, for the log. */
void LogZerocoinContent(const CBlock& block)
{
    int nMints = 0;
    int nSpends = 0;
    for (const CTransaction& tx : block.vtx) {
        if (!tx.HasZerocoinSpendInputs() && !tx.HasZerocoinPublicSpendInputs() && !tx.HasZerocoinMintOutputs())
            continue;
        for (const CTxIn& txin : tx.vin) {
            if (txin.IsZerocoinSpend() || txin.IsZerocoinPublicSpend())
                nSpends++;
        }
        for (const CTxOut& txout : tx.vout) {
            if (txout.IsZerocoinMint())
                nMints++;
        }
    }
    if (nMints != 0 || nSpends != 0)
        LogFormatted("%s : block contains %d zZELQ mints and %d zZELQ spends\n", "ProcessNewBlock", nMints, nSpends);
}

/**
 * Block acceptance failed for a block from peer idFrom that has an entry: the peer's spam
 * filter counts it, and a ban scores the state. The caller that passed the block in
 * answers the peer and scores it from the state, once. True when the peer was found to
 * blame.
 */
bool CountFailedBlock(CValidationState& state, NodeId idFrom, const CBlockIndex* pindex)
    EXCLUSIVE_LOCKS_REQUIRED(cs_main)
{
    CBlockSpamFilter* pfilter = GetPeerStates().GetBlockSpamFilter(idFrom);
    if (pfilter == nullptr)
        return false; // the peer is gone
    pfilter->RecordHeight(pindex->nHeight);
    const bool fBanned = !pfilter->CheckForSpam(state, true);
    return state.IsInvalid() || fBanned;
}

/** The hash of the active tip; zero for none. */
uint256 ActiveTipHash() EXCLUSIVE_LOCKS_REQUIRED(cs_main)
{
    return chainActive.Tip() != nullptr ? chainActive.Tip()->GetBlockHash() : uint256();
}

/**
 * Refusals made without a check or a log line, or a peer could have the same work done
 * over and over for free: the block's stake could not be judged on this tip before
 * (unjudgedblocks.h), its refusal stands (blockrefusals.h; the state then says why, as the
 * first time), or it is a proof of stake on a side branch that reaches the reorganisation
 * limit. The stake checks would refuse that one only after reading the branch, and nothing
 * can make it this node's chain: it is remembered, and the first of a branch is logged.
 */
bool IsRefusedUnchecked(const CBlock& block, const uint256& hash, CValidationState& state)
{
    LOCK(cs_main);
    if (!unjudgedBlocks.Contains(hash, ActiveTipHash()) && !RefuseAgainIfStanding(hash, state)) {
        const CBlockIndex* pindexPrev = block.IsProofOfStake() ? LookupBlockIndex(block.hashPrevBlock) : nullptr;
        if (pindexPrev == nullptr || !IsStakeBranchTooLong(pindexPrev))
            return false;
        const CBlockIndex* pindexFork = chainActive.FindFork(pindexPrev);
        const uint256 hashFork = pindexFork != nullptr ? pindexFork->GetBlockHash() : uint256();
        if (hashFork != hashLongBranchLogged) {
            LogFormatted("%s : block %s builds on %s, on a side branch that forks at %s at least as far back as a "
                         "reorganisation may go: refused unchecked, as are the further blocks on that branch\n",
                         "ProcessNewBlock", hash.ToString(), block.hashPrevBlock.ToString(), hashFork.ToString());
            hashLongBranchLogged = hashFork;
        }
        CRefusedBlock refusal;
        refusal.reason = BlockRefusal::LONG_BRANCH;
        RememberRefusal(hash, refusal);
    }
    MarkBlockAsReceived(hash);
    return true;
}

} // namespace

bool AcceptBlock(const CBlock& block, CValidationState& state, CBlockIndex** ppindex, CDiskBlockPos* dbp,
                 bool fAlreadyCheckedBlock, NodeId idFrom)
{
    AssertLockHeld(cs_main);
    const uint256 hash = block.GetHash();
    const bool fGenesis = hash == Params().HashGenesisBlock();

    CBlockIndex* pindexPrev = nullptr;
    if (!fGenesis) {
        pindexPrev = LookupBlockIndex(block.hashPrevBlock);
        if (pindexPrev == nullptr)
            return state.DoS(0, LogError("%s : prev block %s not found", "AcceptBlock", block.hashPrevBlock.ToString()),
                             0, "bad-prevblk");
        if (pindexPrev->nStatus & BLOCK_FAILED_MASK) {
            if (!MayReconsiderFailedParent(pindexPrev)) {
                // A payee refusal rests on this node's budget and masternode view: scoring the
                // next block of that branch would ban honest peers that heard otherwise.
                const bool fOnPayeeRefusal = RememberIfOnPayeeRefusedBranch(hash, pindexPrev);
                if (fOnPayeeRefusal)
                    LogFormatted("%s : block %s builds on a branch refused for its payee or value under this node's "
                                 "budget or masternode view: refused without a score\n",
                                 "AcceptBlock", hash.ToString());
                return state.DoS(fOnPayeeRefusal ? 0 : 100,
                                 LogError("%s : prev block %s is invalid, unable to add block %s", "AcceptBlock",
                                          block.hashPrevBlock.ToString(), hash.ToString()),
                                 REJECT_INVALID, "bad-prevblk");
            }
            LogFormatted("%s : Reconsidering block %s height %d\n", "AcceptBlock", block.hashPrevBlock.ToString(),
                         pindexPrev->nHeight);
            CValidationState stateReconsider;
            ReconsiderBlock(stateReconsider, pindexPrev);
            if (stateReconsider.IsValid())
                ActivateBestChain(stateReconsider);
            // The block itself goes on to be checked and stored like any other.
        }

        if (!CheckWork(block, pindexPrev)) {
            // The target follows from the parent's chain, so no honest peer misses it; unscored
            // (and unseen by the spam filter) such blocks would cost their sender nothing.
            if (idFrom >= 0)
                return state.DoS(100, false, REJECT_INVALID, "bad-diffbits");
            return false;
        }
    }

    if (block.IsProofOfStake()) {
        uint256 hashProofOfStake;
        std::unique_ptr<CStakeInput> stake;
        CValidationState stateStake;
        if (!CheckProofOfStake(block, hashProofOfStake, stake, pindexPrev != nullptr ? pindexPrev->nHeight : -1,
                               stateStake)) {
            LogError("%s: proof of stake check failed", "AcceptBlock");
            if (stateStake.IsError()) {
                unjudgedBlocks.Remember(hash, ActiveTipHash());
                return state.Error(stateStake.GetRejectReason());
            }
            // The sender learns only that the check failed; the log says why.
            return state.DoSUntold(100, false, "proof of stake check failed: " + stateStake.GetRejectReason());
        }
        if (!stake)
            return LogError("%s: null stake ptr", "AcceptBlock");
        mapProofOfStake.insert(std::make_pair(hash, hashProofOfStake));
    }

    // The payee rests on this node's budget and masternode view, the checks above on the block
    // alone: judged first, the payee would leave a block that breaks them unscored. A block
    // stored already was judged when it came.
    const CBlockIndex* pindexKnown = LookupBlockIndex(hash);
    if (pindexPrev != nullptr && (pindexKnown == nullptr || !(pindexKnown->nStatus & BLOCK_HAVE_DATA))) {
        // Connection would refuse the kind of proof first; unchecked here it would let proof
        // of work past its height, made for nothing, be remembered as refused for its payee.
        if (!CheckProofKind(block, pindexPrev->nHeight + 1, state, "AcceptBlock()"))
            return false;
        const std::optional<CBlockVariantKey> variant = MakerOf(block, pindexPrev->nHeight + 1, idFrom);
        if (variant && IsVariantOfPayeeRefusal(hash, *variant))
            return state.Invalid(LogError("%s : block %s is another block of the maker of a block refused for its "
                                          "payee or value: not judged or stored while that one waits",
                                          "AcceptBlock", hash.ToString()),
                                 REJECT_DUPLICATE, "refused-variant");
        if (!CheckBlockPayee(block, state, PayeeStep::REMEMBER, variant ? &*variant : nullptr))
            return false;
    }

    CBlockIndex* pindexUnused = nullptr;
    CBlockIndex*& pindex = ppindex != nullptr ? *ppindex : pindexUnused;
    if (!AcceptBlockHeader(block, state, &pindex)) {
        // Refused again at every arrival, such a block would score its sender over and over.
        if (pindexPrev != nullptr && IsForkBeyondReorganizationLimit(pindexPrev->nHeight + 1)) {
            CRefusedBlock refusal;
            refusal.reason = BlockRefusal::DEEP_FORK;
            refusal.fChecked = true;
            RememberRefusal(hash, refusal);
        }
        return false;
    }

    if (pindex->nStatus & BLOCK_HAVE_DATA) {
        LogFormatted("AcceptBlock() : already have block %d %s\n", pindex->nHeight, hash.ToString());
        return true;
    }

    if ((!fAlreadyCheckedBlock && !CheckBlock(block, state, true, true, PayeeStep::SKIP)) ||
        !ContextualCheckBlock(block, state, pindex->pprev)) {
        if (state.IsInvalid() && !state.CorruptionPossible()) {
            pindex->nStatus |= BLOCK_FAILED_VALID;
            setDirtyBlockIndex.insert(pindex);
        }
        return false;
    }

    if (block.IsProofOfStake() && !CheckBlockStakeSpends(block, state, pindex))
        return false;

    const int nHeight = pindex->nHeight;
    try {
        const unsigned int nBlockSize =
            static_cast<unsigned int>(block.GetSerializeSize(SER_TYPE_DISK, nClientVersionNumber));
        CDiskBlockPos blockPos;
        if (dbp != nullptr)
            blockPos = *dbp;
        if (!FindBlockPos(state, blockPos, nBlockSize + 8, static_cast<unsigned int>(nHeight), block.nTime,
                          dbp != nullptr))
            return LogError("AcceptBlock() : FindBlockPos failed");
        if (dbp == nullptr && !WriteBlockToDisk(block, blockPos))
            return AbortNode(state, "Failed to write block");
        if (!ReceivedBlockTransactions(block, state, pindex, blockPos))
            return LogError("AcceptBlock() : ReceivedBlockTransactions failed");
        // It passed its payee check: a refusal of an older view no longer holds it.
        ForgetPayeeRefusal(hash);
    } catch (const std::runtime_error& e) {
        return AbortNode(state, std::string("System error: ") + e.what());
    }
    return true;
}

bool ProcessNewBlock(CValidationState& state, CNode* pfrom, const CBlock* pblock, CDiskBlockPos* dbp)
{
    const int64_t nStartTime = GetTimeMilliseconds();
    const uint256 hash = pblock->GetHash();
    if (IsRefusedUnchecked(*pblock, hash, state))
        return false;

    // From the public-spend height on every mint is invalid: with the parent known, that
    // is said before the context-free checks test each coin value for primality.
    const bool fHasMints = std::any_of(pblock->vtx.begin(), pblock->vtx.end(),
                                       [](const CTransaction& tx) { return tx.HasZerocoinMintOutputs(); });
    if (fHasMints) {
        LOCK(cs_main);
        const CBlockIndex* pindexPrev = LookupBlockIndex(pblock->hashPrevBlock);
        if (pindexPrev != nullptr && pindexPrev->nHeight + 1 >= Params().ZerocoinPublicSpendHeight()) {
            MarkBlockAsReceived(hash);
            return state.DoS(100,
                             LogError("%s : zerocoin mints are disabled at height %d, block %s", "ProcessNewBlock",
                                      pindexPrev->nHeight + 1, hash.ToString()),
                             REJECT_INVALID, "bad-txns-invalid-zzelq");
        }
    }

    // The context-free checks run first, without the lock; their result is used below.
    // The payee waits for acceptance, after the signature, the target and the stake.
    const bool fCheckBlock = CheckBlock(*pblock, state, true, true, PayeeStep::SKIP);

    LogZerocoinContent(*pblock);

    if (!CheckBlockSignature(*pblock)) {
        // Only the sender can have made the signature: blame it, unless the context-free
        // checks already did.
        if (state.IsValid())
            state.DoS(100, false, REJECT_INVALID, "bad-block-signature");
        return LogError("ProcessNewBlock() : bad proof-of-stake block signature");
    }

    if (hash != Params().HashGenesisBlock() && pfrom != nullptr) {
        LOCK(cs_main);
        if (LookupBlockIndex(pblock->hashPrevBlock) == nullptr) {
            // Ask the sender for everything after our tip, as the block handler does for
            // an orphan (AskPeerForBlocksAfterTip).
            GetPeerNetwork().PushGetBlocks(*pfrom, chainActive.GetLocator(), uint256());
            return false;
        }
    }

    {
        LOCK(cs_main);
        MarkBlockAsReceived(hash);
        if (!fCheckBlock)
            return LogError("%s : CheckBlock FAILED for block %s", "ProcessNewBlock", hash.ToString());

        CBlockIndex* pindex = nullptr;
        const NodeId idFrom = pfrom != nullptr ? GetPeerNetwork().GetNodeId(*pfrom) : -1;
        const bool fAccepted = AcceptBlock(*pblock, state, &pindex, dbp, true, idFrom);
        // The source is kept only for a stored block, until it is connected or refused:
        // refused blocks would let a peer fill the map at will.
        if (pindex != nullptr && pfrom != nullptr) {
            if (fAccepted)
                mapBlockSource[pindex->GetBlockHash()] = idFrom;
            else
                mapBlockSource.erase(pindex->GetBlockHash());
        }
        CheckBlockIndex();
        if (!fAccepted) {
            if (pindex != nullptr && pfrom != nullptr && GetArgBool("-blockspamfilter", DEFAULT_BLOCK_SPAM_FILTER) &&
                CountFailedBlock(state, idFrom, pindex))
                return LogError("%s : AcceptBlock FAILED - block spam protection", "ProcessNewBlock");
            return LogError("%s : AcceptBlock FAILED", "ProcessNewBlock");
        }
    }

    // A peer's block that breaks a rule while being connected comes back in stateBlock,
    // for the caller to answer the peer once; blocks of other sources that fail on the way
    // are answered by the activation.
    CValidationState stateBlock;
    if (!ActivateBestChain(state, pblock, true, pfrom != nullptr ? &stateBlock : nullptr))
        return LogError("%s : ActivateBestChain failed", "ProcessNewBlock");
    if (stateBlock.IsInvalid()) {
        state = stateBlock;
        return LogError("%s : ConnectBlock FAILED for block %s", "ProcessNewBlock", hash.ToString());
    }

    CMasternodeBlockHooks& masternodeHooks = GetMasternodeBlockHooks();
    if (masternodeHooks.ShouldRunBlockHooks()) {
        int nHeight;
        {
            LOCK(cs_main);
            nHeight = chainActive.Height();
        }
        masternodeHooks.MixingPoolNewBlock();
        masternodeHooks.PaymentsProcessBlock(nHeight + PAYMENT_VOTE_AHEAD);
        masternodeHooks.BudgetNewBlock();
    }

    CWalletInterface& wallet = GetWalletInterface();
    if (wallet.IsWalletLoaded()) {
        if (wallet.IsMultiSendEnabled())
            wallet.MultiSend();
        if (wallet.IsAutoCombineDustEnabled())
            wallet.AutoCombineDust();
    }

    int nActiveHeight;
    {
        LOCK(cs_main);
        nActiveHeight = chainActive.Height();
    }
    LogFormatted("%s : ACCEPTED Block %ld in %ld milliseconds with size=%d\n", "ProcessNewBlock", nActiveHeight,
                 GetTimeMilliseconds() - nStartTime,
                 static_cast<unsigned int>(pblock->GetSerializeSize(SER_TYPE_DISK, nClientVersionNumber)));
    return true;
}
