/*
 * Maintains, on each block index entry, how many zerocoins of each denomination are unspent.
 * UpdateZZELQSupply() derives the counts for one block from its parent's, while the recalculation
 * passes rebuild them along the active chain. The minted pass has to run before the spent pass,
 * which adds up the denominations the first one left in memory and then writes the entries. These
 * passes and the wrapped-serial one share a runner that goes upwards from a start height and stops
 * when a step fails. ReindexAccumulators() walks the chain by itself and restores accumulator
 * values that match the checkpoints in the index.
 */
#include "zzelq/zerocoinsupply.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <stdexcept>

#include "abortnode.h"
#include "blockrecords.h"
#include "blocktreedb.h"
#include "chain.h"
#include "chainparams.h"
#include "chainstate.h"
#include "logging.h"
#include "shutdown.h"
#include "textformat.h"
#include "ui_interface.h"
#include "validationstate.h"
#include "wallet/walletinterface.h"
#include "wallet/zerocoinmint.h"
#include "zerocoin/denominations.h"
#include "zzelq/accumulatorvalues.h"
#include "zzelq/checkpointcalculation.h"
#include "zzelq/publiccoinspend.h"
#include "zzelq/zerocoinlookups.h"
#include "zzelq/zerocoinrecords.h"

namespace zzelq
{

namespace
{

/** The entry's block; an unreadable one ends the pass and the node, naming its height. */
bool ReadPassBlock(const char* pszPass, const CBlockIndex* pindex, CBlock& block)
{
    if (ReadBlockFromDisk(block, pindex))
        return true;
    return AbortNode(FormatToString("%s: cannot read the block at height %d", pszPass, pindex->nHeight));
}

// The entry is written with the values it holds now, so a step has to finish its changes before
// calling this.
void WritePassEntry(const char* pszPass, CBlockIndex* pindex)
{
    // A failed write throws out of the database wrapper; the pass cannot go on past it.
    if (!pblocktree->WriteBlockIndex(CDiskBlockIndex(pindex)))
        AbortNode(FormatToString("%s: cannot write the block index entry at height %d", pszPass, pindex->nHeight));
}

void ReportPassBlock(const char* pszPass, const std::string& strTitle, int h, int nStart)
    EXCLUSIVE_LOCKS_REQUIRED(cs_main)
{
    // Only multiples of 1000 report, whatever the start: a pass from height 2500 first reports at
    // 3000.
    if (h % 1000 != 0)
        return;
    LogFormatted("%s : block %d...\n", pszPass, h);
    uiSignals.ProgressUpdate(strTitle, PassProgress(h, nStart, chainActive.Height()));
}

/** Runs step on every active-chain entry from nStart on, with the pass's progress; a
 *  step that answers false ends the pass there, without the final report. */
template <typename Step>
void RunPass(const char* pszPass, const std::string& strTitle, int nStart, Step step) EXCLUSIVE_LOCKS_REQUIRED(cs_main)
{
    uiSignals.ProgressUpdate(strTitle, 0);
    // A start height above the tip yields null, so no step runs and the pass goes straight to its
    // final report.
    for (CBlockIndex* pindex = chainActive[nStart]; pindex != nullptr; pindex = chainActive.Next(pindex)) {
        ReportPassBlock(pszPass, strTitle, pindex->nHeight, nStart);
        if (!step(pindex))
            return;
    }
    // The only place where a pass reports 100, since PassProgress() stops at 99.
    uiSignals.ProgressUpdate("", 100);
}

} // namespace

int PassProgress(int h, int nStart, int nTip)
{
    // The division is done in floating point, so an empty range does not trap: with start, tip and
    // h all equal it is 0/0, a NaN, which must be caught before the cast to int. For h 1500, start
    // 1000 and tip 3000 the result is 50000/2000 = 25.
    const double dPercent = (h - nStart) * 100.0 / (nTip - nStart);
    if (std::isnan(dPercent) || dPercent < 1)
        return 1;
    if (dPercent >= 100)
        return 99;
    return static_cast<int>(dPercent);
}

// Sets the starting counts, adds the block's mints, takes off its spends, and finally applies the
// wrapped-serial correction. fJustCheck holds back only the wallet updates; the index entry is
// changed either way, and a refusal leaves it partly updated.
bool UpdateZZELQSupply(const CBlock& block, CBlockIndex* pindex, bool fJustCheck)
{
    const CChainParams& params = Params();
    const int nHeight = pindex->nHeight;
    // Both lists get the same flag. The recalculation passes use true at each height, so their
    // counts below this height can differ from the ones made here.
    const bool fFilter = nHeight >= params.ZerocoinRecalculationHeight();
    std::list<CZerocoinMint> listMints;
    BlockToZerocoinMintList(block, listMints, fFilter);
    const std::list<ZerocoinDenomination> listSpends = BlockToSpendDenominationList(block, fFilter);

    // The parent's counts are copied, not added, so connecting an entry again starts from the same
    // point. With 7 coins at the parent, two mints and one spend give 8. An entry without a parent
    // skips both this and the counting below.
    if (pindex->pprev != nullptr && pindex->pprev->nVersion >= 4) {
        for (ZerocoinDenomination denomination : zerocoinDenomList)
            pindex->mapZerocoinSupply[denomination] = pindex->pprev->mapZerocoinSupply.at(denomination);
    } else if (pindex->pprev != nullptr) {
        // Counts left from an earlier connection of this entry would otherwise be counted again.
        for (ZerocoinDenomination denomination : zerocoinDenomList)
            pindex->mapZerocoinSupply[denomination] = 0;
    }
    // Without this, connecting the entry a second time would list its mints twice.
    pindex->vMintDenominationsInBlock.clear();

    if (pindex->pprev != nullptr) {
        CWalletInterface& wallet = GetWalletInterface();
        // One transaction can hold several of the wallet's mints; the set makes sure it is handed
        // over once.
        std::set<uint256> setAddedTx;
        for (const CZerocoinMint& mint : listMints) {
            pindex->vMintDenominationsInBlock.push_back(mint.GetDenomination());
            pindex->mapZerocoinSupply.at(mint.GetDenomination())++;
            // The mint is already counted above, so leaving the loop body here skips only the
            // wallet's part.
            if (fJustCheck || !wallet.IsWalletLoaded() || !wallet.IsMyMint(mint.GetValue()))
                continue;
            wallet.UpdateMint(mint.GetValue(), nHeight, mint.GetTxHash(), ZerocoinDenominationToInt(mint.GetDenomination()));
            // The mint names its transaction only by hash, so the block is searched for it. The
            // hash comparison comes first, so the set is touched only on a match.
            for (const CTransaction& tx : block.vtx) {
                if (tx.GetHash() == mint.GetTxHash() && setAddedTx.insert(mint.GetTxHash()).second)
                    wallet.AddBlockTransaction(tx, block, block.nTime);
            }
        }
        for (ZerocoinDenomination denomination : listSpends) {
            // The count is lowered before it is tested: going from 1 to 0 is fine, from 0 to -1 is
            // refused. Since mints were added first, a block's spends can draw on the coins it
            // mints itself.
            if (--pindex->mapZerocoinSupply.at(denomination) < 0)
                return LogError("Block contains zerocoins that spend more than are in the available supply to spend");
        }
    }

    for (ZerocoinDenomination denomination : zerocoinDenomList)
        LogIfCategory("zero", "%s coins for denomination %d pubcoin %s\n", "UpdateZZELQSupply",
                      ZerocoinDenominationToInt(denomination), pindex->mapZerocoinSupply[denomination]);

    // Applies at a single height; later blocks inherit the addition through their parent's counts.
    // The threshold avoids adding it twice, as AddWrappedSerialsInflation() starts at the parent
    // and may have raised the copied counts already. With 100 before and 20 wrapped, a supply of
    // 105 is raised and one of 125 is left alone.
    if (params.NetworkID() == CBaseChainParams::MAIN && nHeight == params.FakeSerialEndHeight() + 1 &&
        pindex->GetZerocoinSupply() < params.SupplyBeforeFakeSerial() + GetWrapSerialInflationTotal()) {
        for (ZerocoinDenomination denomination : zerocoinDenomList)
            pindex->mapZerocoinSupply[denomination] += GetWrapSerialInflation(denomination);
    }
    return true;
}

// Parses the block's zerocoin spends and keeps none of the results; the outcome is whether it
// throws. A public spend that fails to parse becomes a runtime_error here.
void RecordInvalidZerocoinSpends(const CBlock& block)
{
    for (const CTransaction& tx : block.vtx) {
        if (!tx.HasZerocoinSpendInputs() && !tx.HasZerocoinPublicSpendInputs() && !tx.HasZerocoinMintOutputs())
            continue;
        for (const CTxIn& txin : tx.vin) {
            if (txin.IsZerocoinPublicSpend()) {
                PublicCoinSpend publicSpend(Params().GetZerocoinParams(false));
                CValidationState state;
                if (!ParseZerocoinPublicSpend(txin, tx, state, publicSpend))
                    throw std::runtime_error("Failed to parse public spend");
            } else if (txin.IsZerocoinSpend()) {
                // The result is dropped; the call matters only for an exception raised while
                // parsing.
                TxInToZerocoinSpend(txin);
            }
        }
    }
}

// Changes the entries in memory only. RecalculateZZELQSpent() has to follow, both to turn these
// lists into counts and to write the entries.
void RecalculateZZELQMinted()
{
    const char* const PASS = "RecalculateZZELQMinted";
    RunPass(PASS, TranslateText("Recalculating minted ZZELQ..."), Params().ZerocoinStartHeight(), [&](CBlockIndex* pindex) {
        CBlock block;
        if (!ReadPassBlock(PASS, pindex, block))
            return false;
        std::list<CZerocoinMint> listMints;
        BlockToZerocoinMintList(block, listMints, true);
        pindex->vMintDenominationsInBlock.clear();
        for (const CZerocoinMint& mint : listMints)
            pindex->vMintDenominationsInBlock.push_back(mint.GetDenomination());
        return true;
    });
}

// Needs the mint lists to be up to date, so it runs after RecalculateZZELQMinted().
void RecalculateZZELQSpent()
{
    const char* const PASS = "RecalculateZZELQSpent";
    const CChainParams& params = Params();
    RunPass(PASS, TranslateText("Recalculating spent ZZELQ..."), params.ZerocoinStartHeight(),
            [&](CBlockIndex* pindex) EXCLUSIVE_LOCKS_REQUIRED(cs_main) {
        CBlock block;
        if (!ReadPassBlock(PASS, pindex, block))
            return false;
        const std::list<ZerocoinDenomination> listSpends = BlockToSpendDenominationList(block, true);
        // The parent was finished in the previous step, which is why the pass must go upwards. The
        // first entry builds on a parent below the start height, whose counts are taken as they
        // stand.
        if (pindex->pprev != nullptr)
            pindex->mapZerocoinSupply = pindex->pprev->mapZerocoinSupply;
        else
            for (ZerocoinDenomination denomination : zerocoinDenomList)
                pindex->mapZerocoinSupply[denomination] = 0;
        for (ZerocoinDenomination denomination : pindex->vMintDenominationsInBlock)
            pindex->mapZerocoinSupply.at(denomination)++;
        for (ZerocoinDenomination denomination : listSpends)
            pindex->mapZerocoinSupply.at(denomination)--;
        // Added at this one height; the entries above receive it by copying their parent's counts.
        if (pindex->nHeight == params.FakeSerialEndHeight() + 1)
            for (ZerocoinDenomination denomination : zerocoinDenomList)
                pindex->mapZerocoinSupply.at(denomination) += GetWrapSerialInflation(denomination);
        WritePassEntry(PASS, pindex);
        return true;
    });
}

// Each entry holds a full count of its own, so the amount goes onto every one from the start
// height up: with 20 wrapped, 100 and 103 become 120 and 123. The old counts are raised in place,
// so a second run would add the amount again.
void AddWrappedSerialsInflation()
{
    const char* const PASS = "AddWrappedSerialsInflation";
    RunPass(PASS, TranslateText("Adding Wrapped Serials supply..."), Params().FakeSerialEndHeight(), [&](CBlockIndex* pindex) {
        for (ZerocoinDenomination denomination : zerocoinDenomList)
            pindex->mapZerocoinSupply.at(denomination) += GetWrapSerialInflation(denomination);
        WritePassEntry(PASS, pindex);
        return true;
    });
}

// Removes each checkpoint it restores from the list. False with strError untouched means a
// requested shutdown, false with a text means a failure. Entries that match no block stay in the
// list and do not change the true result.
bool ReindexAccumulators(std::list<uint256>& listCheckpoints, std::string& strError)
{
    const char* const FUNC = "ReindexAccumulators";
    if (listCheckpoints.empty())
        return true;
    const CChainParams& params = Params();
    const std::string strTitle = TranslateText("Calculating missing accumulators...");
    uiSignals.ProgressUpdate(strTitle, 0);
    LogFormatted("%s : finding missing checkpoints\n", FUNC);
    const int nStart = params.ZerocoinV2Height();
    for (CBlockIndex* pindex = chainActive[nStart]; pindex != nullptr; pindex = chainActive.Next(pindex)) {
        uiSignals.ProgressUpdate(strTitle, PassProgress(pindex->nHeight, nStart, chainActive.Height()));
        // Stopped, not done: false ends start-up, and the list stays for the next start.
        if (ShutdownRequested())
            return false;
        const uint256& nCheckpoint = pindex->nAccumulatorCheckpoint;
        // Successive blocks can carry the same checkpoint, so only the block where it changes is
        // worth a search and a calculation.
        if (pindex->pprev != nullptr && nCheckpoint == pindex->pprev->nAccumulatorCheckpoint)
            continue;
        const auto it = std::find(listCheckpoints.begin(), listCheckpoints.end(), nCheckpoint);
        if (it == listCheckpoints.end())
            continue;
        uint256 nCalculated;
        AccumulatorMap map(params.GetZerocoinParams(false));
        // The checkpoint at a height reads only the active chain below it.
        if (!zzelq::CalculateAccumulatorCheckpoint(pindex->nHeight, nCalculated, map)) {
            // A shutdown can also make the calculation give up, which must not be reported as an
            // error.
            if (ShutdownRequested())
                return false;
            strError = TranslateText("Failed to calculate accumulator checkpoint");
            return LogError("%s: %s", FUNC, strError);
        }
        // Compared before anything is stored, so values that disagree with the index never get
        // into the database.
        if (nCalculated != nCheckpoint) {
            LogFormatted("%s : height=%d calculated_checkpoint=%s actual=%s\n", FUNC, pindex->nHeight,
                         nCalculated.GetHex(), nCheckpoint.GetHex());
            strError = TranslateText("Calculated accumulator checkpoint is not what is recorded by block index");
            return LogError("%s: %s", FUNC, strError);
        }
        zzelq::StoreAccumulatorChecksums(map);
        // Erased only after its values are stored, so that a run stopped halfway still lists what
        // remains to be done.
        listCheckpoints.erase(it);
    }
    uiSignals.ProgressUpdate("", 100);
    return true;
}

} // namespace zzelq
