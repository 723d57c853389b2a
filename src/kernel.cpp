#include "kernel.h"

#include "chain.h"
#include "chainparams.h"
#include "chainstate.h"
#include "hashwriter.h"
#include "logging.h"
#include "primitives/block.h"
#include "script/interpreter.h"
#include "stakeinput.h"
#include "stakestorage.h"
#include "utiltime.h"
#include "validationstate.h"
#include "zzelq/zerocoinchain.h"

#include <stdexcept>

std::map<unsigned int, unsigned int> mapKernelSearchTimes;

namespace
{
/** The script checks of a coin-stake's first input: pay-to-script-hash, strict encoding
 *  and DER, null dummy, minimal pushes, upgradable no-ops refused (0xd7). */
const unsigned int STAKE_INPUT_SCRIPT_FLAGS = SCRIPT_FLAG_P2SH | SCRIPT_FLAG_STRICT_ENCODING | SCRIPT_FLAG_STRICT_DER |
                                              SCRIPT_FLAG_NULL_DUMMY | SCRIPT_FLAG_MINIMAL_DATA |
                                              SCRIPT_FLAG_DISCOURAGE_UPGRADABLE_NOPS;

/** A broken rule: score 100. */
bool StakeInvalid(CValidationState& state, const std::string& strReason)
{
    return state.DoS(100, false, REJECT_INVALID, strReason);
}

/** A failure this node's own state may cause for an honest block: no score, and the block
 *  is not marked. */
bool StakeUnavailable(CValidationState& state, const std::string& strReason)
{
    return state.Error(strReason);
}

/**
 * The stake's transaction or its block is not on the block's chain as far as this node's
 * records tell ("cs-prevtx-not-found", "cs-origin-not-found"). They tell it whole on the
 * tip, whose coins hold every output the chain leaves unspent, and off the tip when the
 * transaction index covers the chain up to the fork and every block of the branch was
 * read: then the block stakes what its chain does not hold. Otherwise (fMayMiss) an
 * honest block's stake may lie where this node cannot see it: an output spent on its own
 * chain above the fork without a transaction index, or a branch block it cannot read or
 * that lies deeper than a reorganisation may go.
 */
bool StakeNotFound(CValidationState& state, bool fMayMiss, const std::string& strReason)
{
    return fMayMiss ? StakeUnavailable(state, strReason) : StakeInvalid(state, "bad-" + strReason);
}

/** Output prevout.n of txPrev, the funding transaction of coin-stake tx. */
bool TakeStakedOutput(const CTransaction& txPrev, const COutPoint& prevout, const CTransaction& tx,
                      CTxOut& txoutStaked, CValidationState& state)
{
    if (prevout.n >= txPrev.vout.size()) {
        LogError("CheckProofOfStake() : coinstake %s spends output %u of %s, which has %u outputs",
                 tx.GetHash().GetHex(), prevout.n, prevout.hash.GetHex(),
                 static_cast<unsigned int>(txPrev.vout.size()));
        return StakeInvalid(state, "bad-cs-prevout-index");
    }
    txoutStaked = txPrev.vout[prevout.n];
    return true;
}

enum class BranchSearch {
    FOUND,
    ABSENT,
    /** Not every block of the branch was read. */
    UNREAD,
};

/**
 * The transaction with that hash in the blocks from pindexPrev down to (not including)
 * pindexFork, and the block it is in. A branch longer than a reorganisation may be is
 * not read: such a fork is refused anyway.
 */
BranchSearch FindInBranch(const uint256& hash, CBlockIndex* pindexPrev, const CBlockIndex* pindexFork,
                          CTransaction& txOut, CBlockIndex*& pindexTx) EXCLUSIVE_LOCKS_REQUIRED(cs_main)
{
    if (pindexPrev->nHeight - pindexFork->nHeight > Params().MaxReorganizationDepth())
        return BranchSearch::UNREAD;
    for (CBlockIndex* pindex = pindexPrev; pindex != pindexFork; pindex = pindex->pprev) {
        CBlock block;
        if (!GetStakeStorage().ReadBlock(pindex, block))
            return BranchSearch::UNREAD;
        for (const CTransaction& tx : block.vtx) {
            if (tx.GetHash() == hash) {
                txOut = tx;
                pindexTx = pindex;
                return BranchSearch::FOUND;
            }
        }
    }
    return BranchSearch::ABSENT;
}

/**
 * The output a coin-stake's first input stakes, and the block of its transaction on the
 * block's own chain (null for none). Every block on the active tip finds it unspent in the
 * tip's coins, which a block file never has to be read for. A block whose parent is not
 * the tip stakes what its own chain holds: the active chain up to the fork, or the blocks
 * of its branch above the fork, which neither the coins nor the transaction index cover
 * (without them a node on a branch of its own could never take a longer one that stakes
 * outputs made on it). Any other block (staking what the active chain spent since, or
 * broken) has the funding transaction looked up as a whole. fMayMiss: whether this
 * node's records may miss what the block's chain holds (StakeNotFound).
 */
bool ReadStakedOutput(const CBlock& block, CBlockIndex* pindexPrev, const CTransaction& tx, CTxOut& txoutStaked,
                      CBlockIndex*& pindexFrom, bool& fMayMiss, CValidationState& state)
    EXCLUSIVE_LOCKS_REQUIRED(cs_main)
{
    const COutPoint& prevout = tx.vin[0].prevout;
    const CBlockIndex* pindexFork =
        pindexPrev != nullptr && pindexPrev != chainActive.Tip() ? chainActive.FindFork(pindexPrev) : nullptr;
    // The highest active-chain block the block's chain holds.
    const int nHeightShared = pindexFork != nullptr ? pindexFork->nHeight : chainActive.Height();
    fMayMiss = false;

    int nHeightFrom = 0;
    if (GetStakeStorage().GetUnspentOutput(prevout, txoutStaked, nHeightFrom) && nHeightFrom <= nHeightShared) {
        pindexFrom = chainActive[nHeightFrom];
        return true;
    }
    CTransaction txPrev;
    if (pindexFork != nullptr) {
        const BranchSearch search = FindInBranch(prevout.hash, pindexPrev, pindexFork, txPrev, pindexFrom);
        if (search == BranchSearch::FOUND)
            return TakeStakedOutput(txPrev, prevout, tx, txoutStaked, state);
        fMayMiss = search == BranchSearch::UNREAD || !GetStakeStorage().FindsEveryChainTransaction();
    }

    uint256 hashBlockPrev; // stays zero for a memory-pool hit, which has no block
    if (!GetStakeStorage().GetTransaction(prevout.hash, txPrev, hashBlockPrev)) {
        LogError("CheckProofOfStake() : INFO: read txPrev failed, tx id prev: %s, block id %s", prevout.hash.GetHex(),
                 block.GetHash().GetHex());
        return StakeNotFound(state, fMayMiss, "cs-prevtx-not-found");
    }
    if (!TakeStakedOutput(txPrev, prevout, tx, txoutStaked, state))
        return false;
    CBlockIndex* pindex = LookupBlockIndex(hashBlockPrev);
    const bool fShared = pindex != nullptr && chainActive.Contains(pindex) && pindex->nHeight <= nHeightShared;
    pindexFrom = fShared ? pindex : nullptr;
    return true;
}
} // namespace

bool StakeTimeRulesApply(int nPrevHeight)
{
    return nPrevHeight >= Params().ZerocoinPublicSpendHeight() - 1;
}

bool IsStakeTargetHit(const uint256& hashKernel, CAmount nValueIn, const uint256& bnTarget)
{
    uint256 bnWeightedTarget(static_cast<uint64_t>(nValueIn) / 100);
    bnWeightedTarget *= bnTarget;
    return hashKernel < bnWeightedTarget;
}

bool CheckKernelHash(const CDataStream& ssUniqueness, CAmount nValueIn, uint64_t nStakeModifier,
                     const uint256& bnTarget, uint32_t nTimeBlockFrom, uint32_t nTimeTx, uint256& hashProofOfStake)
{
    CHashWriter ss(SER_TYPE_HASH, 0);
    ss << nStakeModifier << nTimeBlockFrom << ssUniqueness << nTimeTx;
    hashProofOfStake = ss.GetHash();
    return IsStakeTargetHit(hashProofOfStake, nValueIn, bnTarget);
}

bool CheckStakeKernelHash(CStakeInput* stakeInput, uint32_t nBits, uint32_t nTimeBlockFrom, uint32_t& nTimeTx,
                          uint256& hashProofOfStake)
{
    AssertLockHeld(cs_main);
    if (StakeTimeRulesApply(chainActive.Height())) {
        if (nTimeTx < nTimeBlockFrom)
            return LogError("CheckStakeKernelHash() : nTime violation");
        if (nTimeBlockFrom + nStakeMinAge > nTimeTx)
            return LogError("CheckStakeKernelHash() : min age violation - nTimeBlockFrom=%d nStakeMinAge=%d nTimeTx=%d",
                            nTimeBlockFrom, nStakeMinAge, nTimeTx);
    }

    uint256 bnTarget;
    bnTarget.SetCompact(nBits);

    uint64_t nStakeModifier = 0;
    if (!stakeInput->GetModifier(nStakeModifier))
        return LogError("failed to get kernel stake modifier");

    const int nHeightStart = chainActive.Height();
    const CDataStream ssUniqueness = stakeInput->GetUniqueness();
    const CAmount nValueIn = stakeInput->GetValue();
    bool fSuccess = false;
    for (int i = 0; i < KERNEL_SEARCH_TIMESTAMPS; i++) {
        // A new tip makes every result of this search stale.
        if (chainActive.Height() != nHeightStart)
            break;
        const uint32_t nTryTime = nTimeTx + KERNEL_SEARCH_TIMESTAMPS - i;
        if (CheckKernelHash(ssUniqueness, nValueIn, nStakeModifier, bnTarget, nTimeBlockFrom, nTryTime,
                            hashProofOfStake)) {
            fSuccess = true;
            nTimeTx = nTryTime;
            break;
        }
    }

    mapKernelSearchTimes.clear();
    if (chainActive.Tip())
        mapKernelSearchTimes[chainActive.Tip()->nHeight] = static_cast<unsigned int>(GetTimeOrMock());
    return fSuccess;
}

bool ContextualCheckZerocoinStake(int nPreviousBlockHeight, CStakeInput* stake)
{
    AssertLockHeld(cs_main);
    const char* const pszFunction = "ContextualCheckZerocoinStake";
    if (nPreviousBlockHeight < Params().ZerocoinV2Height())
        return LogError("%s: zZELQ stake block is less than allowed start height", pszFunction);

    CZKovStake* zStake = dynamic_cast<CZKovStake*>(stake);
    if (!zStake)
        return LogError("%s: dynamic_cast of stake ptr failed", pszFunction);

    const CBlockIndex* pindexFrom = zStake->GetIndexFrom();
    if (!pindexFrom)
        return LogError("%s: failed to get index associated with zZELQ stake checksum", pszFunction);

    // Depth and checkpoint on the stake's own chain (the active one for the wallet).
    const CBlockIndex* pindexTip = zStake->ChainTip();
    const int nStakeDepth = Params().ZerocoinRequiredStakeDepth();
    if (pindexTip->nHeight - pindexFrom->nHeight < nStakeDepth)
        return LogError("%s: zZELQ stake does not have required confirmation depth. Current height %d,  stakeInput "
                        "height %d.",
                        pszFunction, pindexTip->nHeight, pindexFrom->nHeight);

    // The stake must carry the checksum of the checkpoint nStakeDepth blocks back.
    const CBlockIndex* pindexCheckpoint = pindexTip->GetAncestor(nPreviousBlockHeight - nStakeDepth);
    if (!pindexCheckpoint)
        return LogError("%s: no block at height %d on the stake's chain", pszFunction,
                        nPreviousBlockHeight - nStakeDepth);
    uint32_t nChecksumCheckpoint = 0;
    if (!ParseChecksum(pindexCheckpoint->nAccumulatorCheckpoint, ZerocoinDenominationFromAmount(zStake->GetValue()),
                       nChecksumCheckpoint))
        return false;
    if (nChecksumCheckpoint != zStake->GetAccumulatorChecksum())
        return LogError("%s: accumulator checksum is different than the block 200 blocks previous. stake=%d "
                        "block200=%d",
                        pszFunction, zStake->GetAccumulatorChecksum(), nChecksumCheckpoint);
    return true;
}

bool CheckProofOfStake(const CBlock& block, uint256& hashProofOfStake, std::unique_ptr<CStakeInput>& stake,
                       int nPreviousBlockHeight, CValidationState& state)
{
    AssertLockHeld(cs_main);
    const char* const pszFunction = "CheckProofOfStake";
    const CTransaction tx = block.vtx.size() > 1 ? block.vtx[1] : CTransaction();
    if (!tx.IsCoinStake()) {
        LogError("CheckProofOfStake() : called on non-coinstake %s", tx.GetHash().GetHex());
        return StakeInvalid(state, "bad-cs-not-coinstake");
    }

    // Every input of the check comes from the block's own chain, the one that ends at its
    // parent, whatever this node's tip. (A block whose parent is not indexed, which only a
    // check of a block on its own can pass here, is read on the active tip.)
    CBlockIndex* pindexPrev = LookupBlockIndex(block.hashPrevBlock);
    const CTxIn& txin = tx.vin[0];
    bool fMayMiss = false;
    if (txin.IsZerocoinSpend()) {
        CParsedCoinSpend spend;
        std::string strError;
        switch (ParseStakeSpend(txin, nPreviousBlockHeight, spend, strError)) {
        case StakeSpendParse::OK:
            break;
        case StakeSpendParse::MALFORMED:
            LogError("%s: failed to parse zerocoin spend: %s", pszFunction, strError);
            return StakeInvalid(state, "bad-cs-zerocoin-spend");
        case StakeSpendParse::UNAVAILABLE:
            // Only a node without a zerocoin chain state gets here, whatever the block.
            LogError("%s: %s", pszFunction, strError);
            return StakeUnavailable(state, "cs-zerocoin-unavailable");
        }
        if (spend.nSpendType != ZEROCOIN_SPEND_TYPE_STAKE) {
            LogError("%s: spend is using the wrong SpendType (%d)", pszFunction, static_cast<int>(spend.nSpendType));
            return StakeInvalid(state, "bad-cs-spendtype");
        }
        try {
            stake.reset(new CZKovStake(spend));
        } catch (const std::range_error& e) {
            LogError("%s: %s", pszFunction, e.what());
            return StakeInvalid(state, "bad-cs-zerocoin-spend");
        }
        stake->SetChainTip(pindexPrev);
        if (!ContextualCheckZerocoinStake(nPreviousBlockHeight, stake.get())) {
            LogError("%s: staked zZELQ fails context checks", pszFunction);
            return StakeInvalid(state, "bad-cs-zerocoin-stake");
        }
    } else {
        CTxOut txoutStaked;
        CBlockIndex* pindexFrom = nullptr;
        if (!ReadStakedOutput(block, pindexPrev, tx, txoutStaked, pindexFrom, fMayMiss, state))
            return false;
        if (!VerifyScript(txin.scriptSig, txoutStaked.scriptPubKey, STAKE_INPUT_SCRIPT_FLAGS,
                          TransactionSignatureChecker(&tx, 0), nullptr)) {
            LogError("CheckProofOfStake() : VerifySignature failed on coinstake %s", tx.GetHash().GetHex());
            return StakeInvalid(state, "bad-cs-signature");
        }
        std::unique_ptr<CKovStake> kovStake(new CKovStake());
        kovStake->SetStakedOutput(txin.prevout, txoutStaked, pindexFrom);
        kovStake->SetChainTip(pindexPrev);
        stake = std::move(kovStake);
    }

    const CBlockIndex* pindexFrom = stake->GetIndexFrom();
    if (!pindexFrom) {
        LogError("%s: Failed to find the block index for stake origin", pszFunction);
        return StakeNotFound(state, fMayMiss, "cs-origin-not-found");
    }
    // The entry carries the header's time; only a block without stored data fails here,
    // which is this node's own loss (the origin lies on a chain it holds).
    if (!(pindexFrom->nStatus & BLOCK_HAVE_DATA)) {
        LogError("CheckProofOfStake(): INFO: failed to find block");
        return StakeUnavailable(state, "cs-origin-unreadable");
    }

    uint256 bnTarget;
    bnTarget.SetCompact(block.nBits);

    // Read on the block's own chain: without the modifier there, the block is broken.
    uint64_t nStakeModifier = 0;
    if (!stake->GetModifier(nStakeModifier)) {
        LogError("%s failed to get modifier for stake input\n", pszFunction);
        return StakeInvalid(state, "bad-cs-modifier");
    }

    const uint32_t nBlockFromTime = pindexFrom->nTime;
    const uint32_t nTxTime = block.nTime;
    // A zerocoin stake's depth rule stands in for the time rules.
    if (!stake->IsZerocoin() && StakeTimeRulesApply(nPreviousBlockHeight)) {
        if (nTxTime < nBlockFromTime) {
            LogError("CheckStakeKernelHash() : nTime violation - nBlockFromTime=%d nTimeTx=%d", nBlockFromTime,
                     nTxTime);
            return StakeInvalid(state, "bad-cs-time");
        }
        if (nBlockFromTime + nStakeMinAge > nTxTime) {
            LogError("CheckStakeKernelHash() : min age violation - nBlockFromTime=%d nStakeMinAge=%d nTimeTx=%d",
                     nBlockFromTime, nStakeMinAge, nTxTime);
            return StakeInvalid(state, "bad-cs-min-age");
        }
    }

    if (!CheckKernelHash(stake->GetUniqueness(), stake->GetValue(), nStakeModifier, bnTarget, nBlockFromTime, nTxTime,
                         hashProofOfStake)) {
        LogError("CheckProofOfStake() : INFO: check kernel failed on coinstake %s, hashProof=%s \n",
                 tx.GetHash().GetHex(), hashProofOfStake.GetHex());
        return StakeInvalid(state, "bad-cs-kernel");
    }
    return true;
}
