/*
 * Refuses a proof-of-stake block whose stake conflicts with other spends around it.
 * CheckBlockStakeSpends sorts the coinstake's inputs into zerocoin and plain ones and compares
 * them with the rest of the block. A block on the active tip is then tested against the active
 * chain, while a block on another parent first goes through the walk down its branch. cs_main has
 * to stay held throughout, because the tip, the coins and the split point must all describe the
 * same chain.
 */
#include "blockstakechecks.h"

#include "blockrecords.h"
#include "chainparams.h"
#include "chainrules.h"
#include "chainstate.h"
#include "coins.h"
#include "logging.h"
#include "primitives/block.h"
#include "validationstate.h"
#include "zerocoin/bignum.h"
#include "zerocoindb.h"
#include "zzelq/stakespendchecks.h"
#include "zzelq/zerocoinchecks.h"

#include <algorithm>
#include <vector>

namespace {

const char* const FUNC = "AcceptBlock";

bool IsZerocoinSpendInput(const CTxIn& txin)
{
    return txin.IsZerocoinSpend() || txin.IsZerocoinPublicSpend();
}

bool Contains(const std::vector<CBigNum>& vSerials, const CBigNum& bnSerial)
{
    return std::find(vSerials.begin(), vSerials.end(), bnSerial) != vSerials.end();
}

/**
 * The walk of a fork block's branch down to the active chain: nothing along it spends a
 * plain stake input, and the zerocoin stake spends are unspent along it and in the active
 * chain up to the split, pass their contextual checks and verify against their stored
 * accumulator.
 */
bool CheckForkStakeSpends(const CBlock& block, CValidationState& state, const CBlockIndex* pindex,
                          const std::vector<CTxIn>& vZerocoinInputs, const std::vector<CTxIn>& vPlainInputs)
    EXCLUSIVE_LOCKS_REQUIRED(cs_main)
{
    const CTransaction& coinstake = block.vtx[1];
    const CBlockIndex* pindexWalk = pindex->pprev;
    // Tested before the first disk read, so the limit also bounds how many blocks the walk below
    // can load.
    if (IsStakeBranchTooLong(pindexWalk))
        return LogError("%s: forked chain longer than maximum reorg limit", FUNC);
    CBlock blockWalk;
    if (!ReadBlockFromDisk(blockWalk, pindexWalk))
        return LogError("%s: previous block %s not on disk", FUNC, pindexWalk->GetBlockHash().ToString());

    std::vector<CBigNum> vForkSerials;
    // When the parent is itself in the active chain, just below the tip for instance, the loop
    // body never runs and the split is at the parent.
    while (!chainActive.Contains(pindexWalk)) {
        // The coins behind pcoinsTip follow the active chain and know nothing of spends made on
        // this branch, so the stored blocks have to be searched input by input.
        for (const CTransaction& tx : blockWalk.vtx) {
            for (const CTxIn& txin : tx.vin) {
                for (const CTxIn& stakeIn : vPlainInputs) {
                    if (stakeIn.prevout == txin.prevout)
                        return state.DoSUntold(100, LogError("%s: input already spent on a previous block", FUNC),
                                               "stake input already spent on a previous block of the fork");
                    if (IsZerocoinSpendInput(txin)) {
                        CValidationState stateSerial;
                        CBigNum bnSerial;
                        if (!GetZerocoinSpendSerial(tx, txin, stateSerial, bnSerial))
                            return LogError("%s: unreadable zerocoin spend in fork block %s", FUNC,
                                            pindexWalk->GetBlockHash().ToString());
                        vForkSerials.push_back(bnSerial);
                    }
                }
            }
        }

        pindexWalk = pindexWalk->pprev;
        if (pindexWalk == nullptr)
            return LogError("%s: forked chain does not meet the active chain", FUNC);
        // The block at the split is loaded too, although the loop ends before looking into it, so
        // it must also be on disk.
        if (!ReadBlockFromDisk(blockWalk, pindexWalk))
            return LogError("%s: previous block %s not on disk", FUNC, pindexWalk->GetBlockHash().ToString());
    }
    const int nSplitHeight = pindexWalk->nHeight;

    CStakeSpendChecks& checks = GetStakeSpendChecks();
    for (const CTxIn& zcIn : vZerocoinInputs) {
        CBigNum bnSerial;
        if (!GetZerocoinSpendSerial(coinstake, zcIn, state, bnSerial))
            return false;
        if (Contains(vForkSerials, bnSerial))
            return state.DoSUntold(100, LogError("%s: serial double spent on fork", FUNC),
                                   "stake serial double spent on fork");
        int nHeightTx = 0;
        // A serial spent in the active chain above the split belongs to the competing branch and
        // is no conflict here. With the split at height 900, a spend at 900 is refused and one at
        // 901 is passed over.
        if (checks.IsSerialInBlockchain(bnSerial, nHeightTx) && nHeightTx <= nSplitHeight)
            return state.DoSUntold(100, LogError("%s: serial double spent on main chain", FUNC),
                                   "stake serial double spent on main chain");
        if (!checks.ContextualCheckZerocoinSpend(coinstake, zcIn, pindex, false))
            return state.DoS(100,
                             LogError("%s: forked chain ContextualCheckZerocoinSpend failed for tx %s", FUNC,
                                      coinstake.GetHash().ToString()),
                             REJECT_INVALID, "bad-txns-invalid-zzelq");

        uint32_t nChecksum = 0;
        CBigNum bnAccumulatorValue;
        // The order matters: the checksum must be filled in before it serves as the lookup key,
        // and the database pointer is tested before it is used. A failure of any of the three
        // scores the same 100.
        if (!checks.GetSpendAccumulatorChecksum(zcIn, nChecksum) || zerocoinDB == nullptr ||
            !zerocoinDB->ReadAccumulatorValue(nChecksum, bnAccumulatorValue))
            return state.DoSUntold(100, LogError("%s: stake zerocoinspend not ready to be spent", FUNC),
                                   "stake zerocoinspend not ready to be spent");

        // The parameter set follows the height of the active tip, and a tip exactly at
        // ZerocoinV2Height already gives false. The exempt range in the next call goes by the
        // height of the block being checked.
        const bool fFirstParams = chainActive.Height() < Params().ZerocoinV2Height();
        if (!checks.VerifySpend(zcIn, bnAccumulatorValue, fFirstParams, !IsBlockInSerialExemptRange(pindex->nHeight)))
            return state.DoSUntold(100, LogError("%s: zerocoin spend did not verify", FUNC),
                                   "stake zerocoin spend did not verify");
    }
    return true;
}

} // namespace

bool IsStakeBranchTooLong(const CBlockIndex* pindexPrev)
{
    AssertLockHeld(cs_main);
    if (chainActive.Contains(pindexPrev))
        return false;
    const CBlockIndex* pindexFork = chainActive.FindFork(pindexPrev);
    // The null test must come first, as the height of the fork point is read next. With a limit of
    // 100 and the fork point at 900, a parent at 999 is accepted (99) and one at 1000 is too far
    // (100).
    return pindexFork == nullptr || pindexPrev->nHeight - pindexFork->nHeight >= Params().MaxReorganizationDepth();
}

bool CheckBlockStakeSpends(const CBlock& block, CValidationState& state, const CBlockIndex* pindex)
{
    AssertLockHeld(cs_main);
    const int nHeight = pindex->nHeight;
    // Fork here means any parent other than the active tip, even one inside the active chain. An
    // entry without a parent is not a fork, so the branch walk can use pprev without testing it.
    const bool fFork = pindex->pprev != nullptr && pindex->pprev != chainActive.Tip();
    const CTransaction& coinstake = block.vtx[1];

    std::vector<CTxIn> vZerocoinInputs;
    std::vector<CTxIn> vPlainInputs;
    for (const CTxIn& txin : coinstake.vin) {
        if (IsZerocoinSpendInput(txin))
            vZerocoinInputs.push_back(txin);
        else
            vPlainInputs.push_back(txin);
    }

    // Within the block: serials spent once, and the plain stake spent by nothing else.
    std::vector<CBigNum> vBlockSerials;
    // The coinstake is scanned along with the other transactions, so a serial it shares with one
    // of them is found whichever comes first.
    for (const CTransaction& tx : block.vtx) {
        for (const CTxIn& txin : tx.vin) {
            if (nHeight >= Params().ZerocoinStartHeight() && IsZerocoinSpendInput(txin)) {
                // This refusal returns false without touching the state here, unlike the double
                // spend below, which scores 100.
                if (!CheckPublicCoinSpendEnforced(nHeight, txin.IsZerocoinPublicSpend()))
                    return false;
                CBigNum bnSerial;
                if (!GetZerocoinSpendSerial(tx, txin, state, bnSerial))
                    return false;
                if (Contains(vBlockSerials, bnSerial))
                    return state.DoSUntold(100, LogError("%s: serial double spent on the same block", FUNC),
                                           "serial double spent on the same block");
                // Added only after the search, otherwise each serial would be found as its own
                // duplicate.
                vBlockSerials.push_back(bnSerial);
            }
            // The coinstake is left out because vPlainInputs was copied from it: its own inputs
            // would match and every plain stake would be refused.
            if (!tx.IsCoinStake()) {
                for (const CTxIn& stakeIn : vPlainInputs) {
                    if (stakeIn.prevout == txin.prevout)
                        return LogError("%s: double spent coinstake input inside block", FUNC);
                }
            }
        }
    }

    if (fFork && !CheckForkStakeSpends(block, state, pindex, vZerocoinInputs, vPlainInputs))
        return false;

    // Against the active chain's coins: the stake must be there, unspent.
    if (vZerocoinInputs.empty()) {
        CCoinsViewCache view(pcoinsTip);
        for (const CTxIn& txin : coinstake.vin) {
            const CCoins* coins = view.AccessCoins(txin.prevout.hash);
            // Tolerated on a fork, since the staked output may have been created on the branch,
            // where the active chain's coins do not show it.
            if (coins == nullptr && !fFork)
                return LogError("%s: coin stake inputs not available on main chain, received height %d vs current %d",
                                FUNC, nHeight, chainActive.Height());
            // On a fork coins can still be null at this point, hence the second test. An output
            // spent in the active chain is no failure there either, because that spend may lie
            // above the split.
            if (coins != nullptr && !coins->IsAvailable(txin.prevout.n) && !fFork)
                return LogError("%s: coin stake inputs already spent in main chain", FUNC);
        }
    } else if (!fFork) {
        // Fork blocks skip this loop because CheckForkStakeSpends has already made the contextual
        // check for each of their zerocoin inputs.
        for (const CTxIn& zcIn : vZerocoinInputs) {
            if (!GetStakeSpendChecks().ContextualCheckZerocoinSpend(coinstake, zcIn, pindex, true))
                return state.DoS(100,
                                 LogError("%s: main chain ContextualCheckZerocoinSpend failed for tx %s", FUNC,
                                          coinstake.GetHash().ToString()),
                                 REJECT_INVALID, "bad-txns-invalid-zzelq");
        }
    }
    return true;
}
