#include "blockreward.h"

#include <algorithm>
#include <cstdlib>

#include "abortnode.h"
#include "blockrecords.h"
#include "blocktreedb.h"
#include "chain.h"
#include "chainparams.h"
#include "chainstate.h"
#include "coins.h"
#include "invalid.h"
#include "logging.h"
#include "primitives/block.h"
#include "textformat.h"
#include "ui_interface.h"
#include "utilmoneystr.h"

namespace {

const char* const RECOUNT = "RecalculateZELQSupply";

// A recount cannot go on without its data and must not leave half-rewritten supplies to
// be flushed as if they were whole: tell the user and the log, then stop at once.
[[noreturn]] void AbortRecount(const std::string& strMessage)
{
    AbortNode(strMessage);
    std::abort();
}

// The recount's progress figure at nHeight: 1 to 99 along the way from start to tip.
int RecountProgress(int nHeight, int nHeightStart, int nHeightTip)
{
    const int64_t nDone = static_cast<int64_t>(nHeight - nHeightStart) * 100;
    const int nRange = nHeightTip - nHeightStart;
    // A recount of the tip alone has no way to go.
    const int nPercent = nRange > 0 ? static_cast<int>(static_cast<double>(nDone) / nRange) : 99;
    return std::max(1, std::min(99, nPercent));
}

// What a stored block adds to the supply: its outputs (a coinstake's empty first output
// left out) minus the outputs its inputs spend, zerocoin spends at their denomination.
CAmount RecountBlockSupplyChange(const CBlock& block)
{
    CAmount nValueIn = 0;
    CAmount nValueOut = 0;
    for (const CTransaction& tx : block.vtx) {
        if (!tx.IsCoinBase()) {
            for (const CTxIn& txin : tx.vin) {
                if (txin.IsZerocoinSpend()) {
                    nValueIn += static_cast<CAmount>(txin.nSequence) * COIN;
                    continue;
                }
                CTransaction txPrev;
                uint256 hashBlock;
                if (!GetTransaction(txin.prevout.hash, txPrev, hashBlock, true) || txin.prevout.n >= txPrev.vout.size())
                    AbortRecount(FormatToString("%s : cannot find the output %s spent in block %s", RECOUNT,
                                                txin.prevout.ToString(), block.GetHash().ToString()));
                nValueIn += txPrev.vout[txin.prevout.n].nValue;
            }
        }
        for (size_t i = tx.IsCoinStake() ? 1 : 0; i < tx.vout.size(); i++)
            nValueOut += tx.vout[i].nValue;
    }
    return nValueOut - nValueIn;
}

// The two adjustments the entry at the supply recount height carries in its stored supply.
void AdjustRecountHeightSupply(CBlockIndex& index) EXCLUSIVE_LOCKS_REQUIRED(cs_main)
{
    LogFormatted("%s : Original money supply=%s\n", RECOUNT, FormatAmount(index.nMoneySupply));
    const CAmount nFiltered = Params().InvalidAmountFiltered();
    index.nMoneySupply += nFiltered;
    LogFormatted("%s : Adding filtered funds to supply + %s : supply=%s\n", RECOUNT, FormatAmount(nFiltered),
                 FormatAmount(index.nMoneySupply));
    const CAmount nLocked = GetInvalidUtxoValue();
    index.nMoneySupply -= nLocked;
    LogFormatted("%s : Removing locked from supply - %s : supply=%s\n", RECOUNT, FormatAmount(nLocked),
                 FormatAmount(index.nMoneySupply));
}

} // namespace

CAmount GetBlockValue(int nHeight)
{
    if (nHeight < 0)
        return 0;
    if (nHeight == 0)
        return 10000000 * COIN;
    if (nHeight <= Params().LastProofOfWorkHeight())
        return 1000 * COIN;
    return 500 * COIN;
}

CAmount GetMasternodeShare(int nHeight, CAmount nBlockValue)
{
    if (Params().NetworkID() == CBaseChainParams::TESTNET && nHeight <= 199)
        return 0;
    return static_cast<CAmount>(static_cast<double>(nBlockValue) * 0.6);
}

void ApplyBlockMoneySupply(CBlockIndex& index, CAmount nValueOut, CAmount nValueIn, CAmount nFees)
{
    const CAmount nSupplyPrev = index.pprev != nullptr ? index.pprev->nMoneySupply : 0;
    index.nMoneySupply = nSupplyPrev + nValueOut - nValueIn;
    index.nMint = index.nMoneySupply - nSupplyPrev + nFees;
}

bool RecalculateZELQSupply(int nHeightStart)
{
    AssertLockHeld(cs_main);
    CBlockIndex* pindex = chainActive[nHeightStart];
    if (pindex == nullptr)
        return false;

    // Only a network whose zerocoin start lies above genesis had a supply before it.
    const int nZerocoinStart = Params().ZerocoinStartHeight();
    CAmount nSupply = 0;
    if (nHeightStart == nZerocoinStart && nZerocoinStart > 0)
        nSupply = ZEROCOIN_START_MONEY_SUPPLY;
    else if (pindex->pprev != nullptr)
        nSupply = pindex->pprev->nMoneySupply;

    const std::string strProgressTitle = TranslateText("Recalculating ZELQ supply...");
    uiSignals.ProgressUpdate(strProgressTitle, 0);
    const int nHeightTip = chainActive.Height();
    const int nRecountHeight = Params().ZerocoinRecalculationHeight();

    while (true) {
        if (pindex->nHeight % 1000 == 0) {
            LogFormatted("%s : block %d...\n", RECOUNT, pindex->nHeight);
            uiSignals.ProgressUpdate(strProgressTitle, RecountProgress(pindex->nHeight, nHeightStart, nHeightTip));
        }

        CBlock block;
        if (!ReadBlockFromDisk(block, pindex))
            AbortRecount(FormatToString("%s : failed to read block %s", RECOUNT, pindex->GetBlockHash().ToString()));
        if (!block.vtx.empty())
            nSupply += RecountBlockSupplyChange(block);

        pindex->nMoneySupply = nSupply;
        if (pindex->nHeight == nRecountHeight)
            AdjustRecountHeightSupply(*pindex);

        if (!pblocktree->WriteBlockIndex(CDiskBlockIndex(pindex)))
            AbortRecount(FormatToString("%s : failed to write block index entry %s", RECOUNT,
                                        pindex->GetBlockHash().ToString()));

        if (pindex == chainActive.Tip())
            break;
        pindex = chainActive.Next(pindex);
    }

    uiSignals.ProgressUpdate("", 100);
    return true;
}

CAmount GetInvalidUtxoValue()
{
    AssertLockHeld(cs_main);
    CAmount nValue = 0;
    for (const COutPoint& out : setInvalidOutPoints) {
        // A fresh cache per lookup: what it loads is dropped with it.
        CCoinsViewCache cache(pcoinsTip);
        const CCoins* coins = cache.AccessCoins(out.hash);
        if (coins == nullptr || out.n >= coins->vout.size())
            continue;
        const CTxOut& txout = coins->vout[out.n];
        if (txout.IsNull() || txout.IsZerocoinMint())
            continue;
        nValue += txout.nValue;
    }
    return nValue;
}
