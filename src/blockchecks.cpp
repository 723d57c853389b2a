/*
 * Judges headers and blocks, first by rules that need no parent entry, then by rules measured
 * against the parent. CheckBlock runs the header step and the cheap structural steps without a
 * lock, takes cs_main for the steps that read chain state, and counts signature operations last.
 * The contextual checks and CheckWork leave locking and finding the parent to the caller. Verdicts
 * travel in CValidationState, except that CheckWork only logs and its caller picks the score. Lock
 * and payee refusals are also noted in mapRejectedBlocks, and the signature counts are left in the
 * block for ConnectBlock to reuse.
 */
#include "blockchecks.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "blocktree.h"
#include "chain.h"
#include "chainparams.h"
#include "chainrules.h"
#include "chainstate.h"
#include "checkpoints.h"
#include "initialblockdownload.h"
#include "logging.h"
#include "masternode/instantlocks.h"
#include "masternode/masternodepayments.h"
#include "masternode/spork.h"
#include "networkclock.h"
#include "payeerefusals.h"
#include "pow.h"
#include "primitives/block.h"
#include "script/script.h"
#include "textformat.h"
#include "txchecks.h"
#include "util.h"
#include "utiltime.h"
#include "validationstate.h"
#include "version.h"
#include "zerocoin/bignum.h"
#include "zzelq/zerocoinchecks.h"

namespace {

// Remembers a block refused for a lock conflict or a missing payee, so that a later
// spork change can have it reconsidered; a block refused again keeps its first time.
void RecordRejectedBlock(const uint256& hashBlock) EXCLUSIVE_LOCKS_REQUIRED(cs_main)
{
    AssertLockHeld(cs_main);
    mapRejectedBlocks.insert(hashBlock, GetTimeOrMock());
}

int64_t MaxReorganizationDepthOption()
{
    // The network's own depth is the fallback when the option is not given.
    return GetArgInt64("-maxreorg", Params().MaxReorganizationDepth());
}

// Step 9: another transaction holds an instant lock on an input this block spends.
bool CheckTransactionLocks(const CBlock& block, CValidationState& state) EXCLUSIVE_LOCKS_REQUIRED(cs_main)
{
    // With the spork off no lock is looked up, so a conflicting block passes this step.
    if (!IsSporkActive(SPORK_3_VEXLITX_BLOCK_FILTERING)) {
        LogFormatted("CheckBlock() : skipping transaction locking checks\n");
        return true;
    }
    for (const CTransaction& tx : block.vtx) {
        if (tx.IsCoinBase())
            continue;
        for (const CTxIn& txin : tx.vin) {
            uint256 txidLocking;
            // A lock held by the very transaction in the block is no conflict. If A holds the lock
            // on an input, a block containing A passes, while a block containing B, which spends
            // the same input, is refused.
            if (FindLockedOutpoint(txin.prevout, txidLocking) && txidLocking != tx.GetHash()) {
                RecordRejectedBlock(block.GetHash());
                GetLockedOutpoints().BlockRefusedForLock();
                LogFormatted("CheckBlock() : found conflicting transaction with transaction lock %s %s\n",
                             txidLocking.ToString(), tx.GetHash().ToString());
                // Refused without a score: the lock table is this node's own view, which an honest
                // sender need not share.
                return state.Invalid(LogError("CheckBlock() : found conflicting transaction with transaction lock"),
                                     REJECT_INVALID, "conflicting-tx-lq");
            }
        }
    }
    return true;
}

// Step 11: each transaction's own rules, and no zerocoin serial spent twice in the block.
bool CheckBlockTransactions(const CBlock& block, CValidationState& state, bool fZerocoinActive)
    EXCLUSIVE_LOCKS_REQUIRED(cs_main)
{
    // The height is the one after the active tip, whatever parent the block names, and one answer
    // serves all its transactions.
    const bool fSerialExempt = IsBlockInSerialExemptRange(chainActive.Height() + 1);
    std::set<CBigNum> setSerials;
    for (const CTransaction& tx : block.vtx) {
        if (!CheckTransaction(tx, fZerocoinActive, state, fSerialExempt))
            return LogError("CheckBlock() : CheckTransaction failed");
        if (!tx.HasZerocoinSpendInputs())
            continue;
        for (const CTxIn& txin : tx.vin) {
            // Ordinary inputs carry no serial, so they are passed over.
            if (!txin.IsZerocoinPublicSpend() && !txin.IsZerocoinSpend())
                continue;
            CBigNum bnSerial;
            if (!GetZerocoinSpendSerial(tx, txin, state, bnSerial))
                return false;
            // The set spans the whole block, so a repeat is caught between two transactions as
            // well as between two inputs of one. With serials 7, 9, 7 the third insertion reports
            // false and the block scores 100.
            if (!setSerials.insert(bnSerial).second)
                return state.DoSUntold(100,
                                       LogError("%s : Double spending of zZELQ serial %s in block\n Block: %s",
                                                "CheckBlock", bnSerial.GetHex(), block.ToString()),
                                       "zZELQ serial spent twice in the block");
        }
    }
    return true;
}

} // namespace

// Asks for a remembered refusal first, then whether the node has caught up, and only then judges
// the payee. CheckBlock calls it without a maker; block acceptance can call it later, after its
// own checks, and name one.
bool CheckBlockPayee(const CBlock& block, CValidationState& state, PayeeStep payee, const CBlockVariantKey* pvariant)
{
    AssertLockHeld(cs_main);
    if (payee == PayeeStep::SKIP || chainActive.Tip() == nullptr)
        return true;
    const uint256 hash = block.GetHash();
    // Comes before the skip below, so an earlier refusal can still hold when the payee would not
    // be judged at all. JUDGE does not consult it.
    if (payee == PayeeStep::REMEMBER && RefuseWhileUnsynchronised(hash, state))
        return false;
    const int nHeight = GetHeightAfter(block.hashPrevBlock);
    // Height 0 means that the parent is not known here, so there is no height to elect a payee
    // for.
    if (nHeight == 0 || IsInitialBlockDownload()) {
        if (fDebugCategoriesOn)
            LogFormatted("CheckBlock(): Masternode payment check skipped on sync - skipping IsBlockPayeeValid()\n");
        return true;
    }
    // Read before judging: if the view changes meanwhile, the refusal is filed under the older
    // number and does not pass for a verdict of the newer view.
    const uint64_t nView = nPayeeView.load();
    if (!IsBlockPayeeValid(block, nHeight)) {
        // Done for JUDGE as well; only the payee refusal below is reserved for REMEMBER.
        RecordRejectedBlock(hash);
        if (payee == PayeeStep::REMEMBER) {
            // The empty third argument says that no amount was refused; ConnectBlock passes the
            // two amounts there when it refuses a block's value.
            RememberPayeeRefusal(hash, nView, std::nullopt,
                                 pvariant != nullptr ? std::optional<CBlockVariantKey>(*pvariant) : std::nullopt);
            LogFormatted("CheckBlock() : block %s at height %d refused for its payee; it is not fetched again until "
                         "this node's budget or masternode view changes\n",
                         hash.ToString(), nHeight);
        }
        return state.Invalid(LogError("CheckBlock() : Couldn't find masternode/budget payment"), REJECT_INVALID,
                             "bad-cb-payee");
    }
    return true;
}

bool IsForkBeyondReorganizationLimit(int nHeight)
{
    AssertLockHeld(cs_main);
    // With the tip at 1000 and a limit of 100, height 900 gives 100 and is refused, while 901
    // gives 99 and passes. A block extending the tip gives -1, so it passes even with a limit of
    // 0.
    return chainActive.Height() - nHeight >= MaxReorganizationDepthOption();
}

bool CheckBlockHeader(const CBlockHeader& block, CValidationState& state, bool fCheckPOW)
{
    // Proves only that the hash meets the target the header itself states; whether that is the
    // right target is for CheckWork or the contextual check.
    if (fCheckPOW && !CheckProofOfWork(block.GetHash(), block.nBits))
        return state.DoS(50, LogError("CheckBlockHeader() : proof of work failed"), REJECT_INVALID, "high-hash");

    const CChainParams& params = Params();
    // The comparison is strict: with a start time of 1000, a header timed 1000 still counts as
    // before the start and 1001 as after it.
    const bool fAfterZerocoinStart =
        static_cast<int64_t>(block.nTime) > static_cast<int64_t>(params.ZerocoinStartTime());
    if (fAfterZerocoinStart && block.nVersion < params.ZerocoinHeaderVersion() &&
        params.NetworkID() != CBaseChainParams::REGTEST)
        return state.DoS(50, LogError("CheckBlockHeader() : block version must be above 4 after ZerocoinStartHeight"),
                         REJECT_INVALID, "block-version");
    // Has no regression-test exception, unlike the rule above: a new version before the start time
    // is refused on every network.
    if (!fAfterZerocoinStart && block.nVersion >= params.ZerocoinHeaderVersion())
        return state.DoS(50, LogError("CheckBlockHeader() : block version must be below 4 before ZerocoinStartHeight"),
                         REJECT_INVALID, "block-version");
    return true;
}

bool CheckBlock(const CBlock& block, CValidationState& state, bool fCheckPOW, bool fCheckMerkleRoot, PayeeStep payee)
{
    const bool fProofOfStake = block.IsProofOfStake();
    // Cleared first and refilled only at the very end, so a block that fails any step carries no
    // counts from an earlier run.
    block.vLegacySigOps.clear();

    // A proof-of-stake block has no proof of work to check; its kernel is checked elsewhere.
    if (!CheckBlockHeader(block, state, fCheckPOW && !fProofOfStake))
        return state.DoS(100, LogError("CheckBlock() : CheckBlockHeader failed"), REJECT_INVALID, "bad-header", true);

    LogIfCategory("debug", "%s: block=%s  is proof of stake=%d\n", "CheckBlock", block.GetHash().ToString(),
                  fProofOfStake ? 1 : 0);

    const int64_t nBlockTime = static_cast<int64_t>(block.nTime);
    // A stake block gets the shorter allowance. At adjusted time 1000000 it may be dated up to
    // 1000180, a proof-of-work block up to 1007200. The refusal has no score, as the same block
    // can pass once the clock has moved on.
    const int64_t nMaxAhead = fProofOfStake ? MAX_FUTURE_BLOCK_TIME_POS : MAX_FUTURE_BLOCK_TIME_POW;
    if (Params().NetworkID() != CBaseChainParams::REGTEST && nBlockTime > GetAdjustedTime() + nMaxAhead)
        return state.Invalid(LogError("CheckBlock() : block timestamp too far in the future"), REJECT_INVALID,
                             "time-too-new");

    if (fCheckMerkleRoot) {
        // A matching root alone does not settle the transaction list: A, B, C and A, B, C, C give
        // the same one. The block hash covers only the header, so both failures below set the
        // corruption flag, lest a damaged copy condemn the hash of a good block.
        bool fMutated = false;
        if (block.hashMerkleRoot != block.BuildMerkleTree(&fMutated))
            return state.DoS(100, LogError("CheckBlock() : hashMerkleRoot mismatch"), REJECT_INVALID, "bad-txnmrklroot",
                             true);
        // A duplicated last pair gives the same root as the list without it.
        if (fMutated)
            return state.DoS(100, LogError("CheckBlock() : duplicate transaction"), REJECT_INVALID,
                             "bad-txns-duplicate", true);
    }

    // The count first: it bounds the work of measuring the size.
    if (block.vtx.empty() || block.vtx.size() > MAX_BLOCK_SIZE ||
        block.GetSerializeSize(SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION) > MAX_BLOCK_SIZE)
        return state.DoS(100, LogError("CheckBlock() : size limits failed"), REJECT_INVALID, "bad-blk-length");

    // The size step has refused an empty list, so the first element exists here and in the steps
    // below.
    if (!block.vtx[0].IsCoinBase())
        return state.DoS(100, LogError("CheckBlock() : first tx is not coinbase"), REJECT_INVALID, "bad-cb-missing");
    for (size_t i = 1; i < block.vtx.size(); i++) {
        if (block.vtx[i].IsCoinBase())
            return state.DoS(100, LogError("CheckBlock() : more than one coinbase"), REJECT_INVALID, "bad-cb-multiple");
    }

    // The coinbase of a stake block must be a single empty output, so it can pay nobody; the
    // reward belongs in the coinstake.
    if (fProofOfStake) {
        const std::vector<CTxOut>& vout = block.vtx[0].vout;
        if (vout.size() != 1 || !vout[0].IsEmpty())
            return state.DoSUntold(100, LogError("CheckBlock() : coinbase output not empty for proof-of-stake block"),
                                   "coinbase output not empty for proof-of-stake block");
        // Starts at 2 because index 1 is the place of the one coinstake allowed.
        for (size_t i = 2; i < block.vtx.size(); i++) {
            if (block.vtx[i].IsCoinStake())
                return state.DoSUntold(100, LogError("CheckBlock() : more than one coinstake"),
                                       "more than one coinstake");
        }
    }

    // Decided by the block's time, with the same strict comparison as in CheckBlockHeader, so the
    // version rule and the limits below switch together.
    const bool fZerocoinActive = nBlockTime > static_cast<int64_t>(Params().ZerocoinStartTime());
    {
        // These steps read the chain, the block index and the lock table and write
        // mapRejectedBlocks; callers may run CheckBlock before they take the lock.
        LOCK(cs_main);
        // One lock scope lets all three steps see the same chain, and the first to fail decides
        // the state. ConnectBlock arrives with cs_main already held, so the lock has to stay
        // recursive.
        if (!CheckTransactionLocks(block, state) || !CheckBlockPayee(block, state, payee) ||
            !CheckBlockTransactions(block, state, fZerocoinActive))
            return false;
    }

    std::vector<unsigned int> vSigOps;
    vSigOps.reserve(block.vtx.size());
    unsigned int nSigOps = 0;
    for (const CTransaction& tx : block.vtx) {
        vSigOps.push_back(GetLegacySigOpCount(tx));
        nSigOps += vSigOps.back();
    }
    // Only legacy counts are summed here; ConnectBlock adds the P2SH ones and tests the total
    // again. Exactly 40000 passes after the start time, 40001 does not.
    if (nSigOps > (fZerocoinActive ? MAX_BLOCK_SIGOPS : MAX_BLOCK_SIGOPS_LEGACY))
        return state.DoS(100, LogError("CheckBlock() : out-of-bounds SigOpCount"), REJECT_INVALID, "bad-blk-sigops",
                         true);
    // One entry per transaction, in block order. ConnectBlock takes them over when their number
    // equals that of the transactions, so they hold only as long as the list is left unchanged.
    block.vLegacySigOps = std::move(vSigOps);

    return true;
}

double ConvertBitsToDifficulty(unsigned int nBits)
{
    const unsigned int nMantissa = nBits & 0x00ffffff;
    // A zero mantissa is no target at all; it must not compare as infinitely hard.
    if (nMantissa == 0)
        return 0.0;
    int nShift = (nBits >> 24) & 0xff;
    double dDiff = 65535.0 / static_cast<double>(nMantissa);
    // Each exponent step is one byte of target, a factor of 256. For 0x1b00ffff the mantissa gives
    // 1.0 and two steps from 27 to 29 make it 65536; 0x1e00ffff goes the other way, to 1/256.
    while (nShift < 29) {
        dDiff *= 256.0;
        nShift++;
    }
    while (nShift > 29) {
        dDiff /= 256.0;
        nShift--;
    }
    return dDiff;
}

bool CheckWork(const CBlock& block, const CBlockIndex* pindexPrev)
{
    if (pindexPrev == nullptr)
        return LogError("%s : null pindexPrev for block %s", "CheckWork", block.GetHash().ToString());

    const unsigned int nBitsRequired = GetNextWorkRequired(pindexPrev, &block);
    const int nHeight = pindexPrev->nHeight + 1;

    // Height 68589 itself is still judged with tolerance; 68590 is the first proof-of-work height
    // that needs the exact target.
    if (Params().NetworkID() == CBaseChainParams::REGTEST || block.IsProofOfStake() || nHeight > DGW_TOLERANT_HEIGHT) {
        if (block.nBits != nBitsRequired)
            return LogError("%s : incorrect proof of work at %d", "CheckWork", nHeight);
        return true;
    }

    // The early proof-of-work blocks were made under an older retarget: near enough will do.
    const double dBlockDifficulty = ConvertBitsToDifficulty(block.nBits);
    const double dRequiredDifficulty = ConvertBitsToDifficulty(nBitsRequired);
    const double dDifference = std::fabs(dBlockDifficulty - dRequiredDifficulty);
    // The yardstick is the block's own difficulty, so the range is lopsided: from two thirds of
    // the required value up to twice it. With 90 required, 60 passes (30 against 30), 59 fails (31
    // against 29.5) and 180 passes. A zero mantissa gives 0 and fails against any real
    // requirement.
    if (dDifference > 0.5 * dBlockDifficulty)
        return LogError("%s : incorrect proof of work (DGW pre-fork) - %f %f %f at %d", "CheckWork", dDifference,
                        dBlockDifficulty, dRequiredDifficulty, nHeight);
    return true;
}

bool ContextualCheckBlockHeader(const CBlockHeader& block, CValidationState& state, const CBlockIndex* pindexPrev)
{
    AssertLockHeld(cs_main);
    const CChainParams& params = Params();
    const uint256 hash = block.GetHash();
    // Must come before the assertion, since genesis is the one header that may arrive without a
    // parent.
    if (hash == params.HashGenesisBlock())
        return true;

    assert(pindexPrev);
    const int nHeight = pindexPrev->nHeight + 1;
    const bool fRegTest = params.NetworkIDString() == "regtest";

    // Elsewhere CheckWork judges the target, with its tolerance for early blocks.
    if (fRegTest && block.nBits != GetNextWorkRequired(pindexPrev, &block))
        return state.DoS(100, LogError("%s : incorrect proof of work", "ContextualCheckBlockHeader"), REJECT_INVALID,
                         "bad-diffbits");

    // Scores only 1, as the verdict rests on this node's own tip and option rather than on the
    // header alone.
    if (IsForkBeyondReorganizationLimit(nHeight)) {
        const int64_t nMaxReorgDepth = MaxReorganizationDepthOption();
        const int nForkDepth = chainActive.Height() - nHeight;
        state.DoS(1, LogError("%s: forked chain older than max reorganization depth (height %d)",
                              "ContextualCheckBlockHeader", nForkDepth));
        // The peer is told no reason; the score's log line needs one.
        return state.SetLogReason(FormatToString(
            "forked chain older than max reorganization depth: %d blocks below the tip (limit %d)", nForkDepth,
            nMaxReorgDepth));
    }

    // A time equal to the median is refused too; the block must be strictly later. No score is
    // given.
    if (!fRegTest && static_cast<int64_t>(block.nTime) <= pindexPrev->GetPastMedianTime()) {
        LogFormatted("Block time = %d , GetMedianTimePast = %d \n", static_cast<int64_t>(block.nTime),
                     pindexPrev->GetPastMedianTime());
        return state.Invalid(LogError("%s : block's timestamp is too early", "ContextualCheckBlockHeader"),
                             REJECT_INVALID, "time-too-old");
    }

    // A wrong hash at a checkpointed height scores 100, while the rule after it, for forks below
    // the last checkpoint, gives no score.
    if (!CheckBlockAgainstCheckpoints(nHeight, hash, false))
        return state.DoS(100,
                         LogError("%s : rejected by checkpoint lock-in at %d", "ContextualCheckBlockHeader", nHeight),
                         REJECT_CHECKPOINT, "checkpoint mismatch");

    const CBlockIndex* pcheckpoint = GetLastCheckpointIndex();
    // Without a known checkpoint entry the rule lapses. A block at exactly the checkpoint's height
    // is left to the hash comparison above.
    if (pcheckpoint != nullptr && nHeight < pcheckpoint->nHeight)
        return state.Invalid(LogError("%s : forked chain older than last checkpoint (height %d)",
                                      "ContextualCheckBlockHeader", nHeight));

    const unsigned int nRejectMajority = static_cast<unsigned int>(params.RejectBlockOutdatedMajority());
    // Each number serves twice, as the lowest version accepted and as the version whose majority
    // is sought. For the row with 3, a version 2 block is refused once enough recent ancestors
    // carry version 3 or higher, and is accepted by that row until then.
    static const struct {
        int nMinVersion;
        const char* pszMessage;
    } obsolete[] = {
        {2, "%s : rejected nVersion=1 block"},
        {3, "%s : rejected nVersion=2 block"},
        {5, "%s : rejected nVersion=4 block"},
    };
    for (const auto& rule : obsolete) {
        if (block.nVersion < rule.nMinVersion &&
            CBlockIndex::IsSuperMajority(rule.nMinVersion, pindexPrev, nRejectMajority))
            return state.Invalid(LogError(rule.pszMessage, "ContextualCheckBlockHeader"), REJECT_OBSOLETE,
                                 "bad-version");
    }
    return true;
}

bool ContextualCheckBlock(const CBlock& block, CValidationState& state, const CBlockIndex* pindexPrev)
{
    AssertLockHeld(cs_main);
    // A missing parent means genesis, at height 0.
    const int nHeight = pindexPrev == nullptr ? 0 : pindexPrev->nHeight + 1;

    for (const CTransaction& tx : block.vtx) {
        // Finality is judged at the block's own height and time, so the verdict is the same
        // whenever the block is checked.
        if (!IsFinalTx(tx, nHeight, static_cast<int64_t>(block.nTime)))
            return state.DoS(10, LogError("%s : contains a non-final transaction", "ContextualCheckBlock"),
                             REJECT_INVALID, "bad-txns-nonfinal");
    }

    const unsigned int nEnforceMajority = static_cast<unsigned int>(Params().EnforceBlockUpgradeMajority());
    if (block.nVersion >= 2 && CBlockIndex::IsSuperMajority(2, pindexPrev, nEnforceMajority)) {
        CScript expect;
        // Builds the push a coinbase script must begin with; height 1000 becomes the bytes 02 e8
        // 03.
        expect.PushInt64(nHeight);
        // Indexes without a test, so CheckBlock must have passed first: it guarantees a leading
        // coinbase, which has an input.
        const CScript& scriptSig = block.vtx[0].vin[0].scriptSig;
        // Only the beginning is compared, so other data may follow the height. The length test
        // comes first to keep the comparison from running past the end of a short script.
        if (scriptSig.size() < expect.size() || !std::equal(expect.begin(), expect.end(), scriptSig.begin()))
            return state.DoS(100, LogError("%s : block height mismatch in coinbase", "ContextualCheckBlock"),
                             REJECT_INVALID, "bad-cb-height");
    }
    return true;
}
