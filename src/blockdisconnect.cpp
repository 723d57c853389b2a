/*
 * Takes one block back out of a coins view by walking its transactions from last to first,
 * removing the outputs each created and restoring those it spent from the undo record. Zerocoin
 * serials and mint values are only collected during the walk; the database and wallet change after
 * it, so a failure midway leaves both untouched. Mismatched coins do not stop the walk but mark
 * the undo as unclean, whereas absent or wrongly sized undo data ends it at once.
 */
#include "blockdisconnect.h"

#include <cassert>
#include <stdexcept>
#include <utility>
#include <vector>

#include "blockundo.h"
#include "chain.h"
#include "chainstate.h"
#include "coins.h"
#include "logging.h"
#include "primitives/block.h"
#include "validationstate.h"
#include "wallet/walletinterface.h"
#include "zerocoin/bignum.h"
#include "zerocoindb.h"
#include "zzelq/accumulators.h"
#include "zzelq/zerocoinblockstate.h"
#include "zzelq/zerocoinchecks.h"

namespace {

/** The zerocoin records of one block: spend serials and mint values, in undo order. */
struct CBlockZerocoinRecords {
    // Transactions are visited backwards, but the spends inside one are read forwards: if
    // transaction 1 has serials a and b and transaction 2 has c, the list is c, a, b.
    std::vector<CBigNum> vSerials;
    std::vector<CBigNum> vMintValues;
};

/** Reads the serials of tx's zerocoin spends and the values of its mints. */
bool CollectZerocoinRecords(const CTransaction& tx, CValidationState& state, CBlockZerocoinRecords& records)
{
    if (tx.HasZerocoinSpendInputs()) {
        for (const CTxIn& txin : tx.vin) {
            if (!txin.IsZerocoinPublicSpend() && !txin.scriptSig.IsZerocoinSpend())
                continue;
            // Anything the serial reader reports goes into this scratch state and is dropped; the
            // mint reader below gets the caller's state instead.
            CValidationState stateScratch;
            CBigNum bnSerial;
            if (!GetZerocoinSpendSerial(tx, txin, stateScratch, bnSerial))
                return LogError(txin.IsZerocoinPublicSpend() ? "Failed to parse public spend"
                                                               : "DisconnectBlock() : failed to read zerocoin spend");
            records.vSerials.push_back(bnSerial);
        }
    }
    if (tx.HasZerocoinMintOutputs()) {
        for (const CTxOut& txout : tx.vout) {
            if (txout.scriptPubKey.empty() || !txout.IsZerocoinMint())
                continue;
            CBigNum bnValue;
            if (!GetZerocoinMintValue(txout, state, bnValue))
                return LogError("DisconnectBlock(): TxOutToPublicCoin() failed");
            records.vMintValues.push_back(bnValue);
        }
    }
    return true;
}

/** One erasure; a thrown database error counts as failed. */
template <typename Erase>
bool EraseRecord(const char* pszFailure, Erase erase)
{
    try {
        if (erase())
            return true;
    } catch (const std::runtime_error& e) {
        return LogError("%s: %s", pszFailure, e.what());
    }
    return LogError(pszFailure);
}

/** Erases the records and resets the wallet's own spent mints. */
bool EraseZerocoinRecords(const CBlockZerocoinRecords& records)
{
    // A block without zerocoin records returns here, so it does not need an open zerocoin
    // database.
    if (records.vSerials.empty() && records.vMintValues.empty())
        return true;
    assert(zerocoinDB != nullptr);
    CWalletInterface& wallet = GetWalletInterface();
    for (const CBigNum& bnSerial : records.vSerials) {
        if (!EraseRecord("failed to erase spent zerocoin in block", [&] { return zerocoinDB->EraseCoinSpend(bnSerial); }))
            return false;
        // A mint the wallet cannot reset is only logged: the spend record is already erased, and
        // the disconnection goes on.
        if (wallet.IsMyZerocoinSpend(bnSerial) && !wallet.SetMintUnspent(bnSerial))
            LogFormatted("%s: failed to automatically reset mint\n", "DisconnectBlock");
    }
    for (const CBigNum& bnValue : records.vMintValues)
        if (!EraseRecord("DisconnectBlock(): Failed to erase coin mint", [&] { return zerocoinDB->EraseCoinMint(bnValue); }))
            return false;
    return true;
}

/** Tracks whether the undo is clean; only the first inconsistency of a call is logged. */
class CUndoCleanliness
{
public:
    void Inconsistent(const char* pszText)
    {
        if (fClean)
            LogError(pszText);
        fClean = false;
    }
    bool IsClean() const { return fClean; }

private:
    bool fClean = true;
};

/** Puts one spent output back into view from its undo entry. */
void RestoreInput(const COutPoint& out, const CTxInUndo& undo, CCoinsViewCache& view, CUndoCleanliness& clean)
{
    CCoinsModifier coins = view.ModifyCoins(out.hash);
    // A nonzero height marks the entry that carries the record's metadata. If outputs 0 and 1 were
    // spent in that order, output 1 comes back first and rebuilds the record; output 0, with
    // height 0, then expects to find it there.
    if (undo.nHeight != 0) {
        // The spend emptied the record: it is rebuilt from the undo entry.
        if (!coins->IsPruned())
            clean.Inconsistent("DisconnectBlock() : undo data overwriting existing transaction");
        coins->Clear();
        coins->fCoinBase = undo.fCoinBase;
        coins->fCoinStake = undo.fCoinStake;
        coins->nHeight = static_cast<int>(undo.nHeight);
        coins->nVersion = undo.nVersion;
    } else if (coins->IsPruned()) {
        clean.Inconsistent("DisconnectBlock() : undo data adding output to missing transaction");
    }
    if (coins->IsAvailable(out.n))
        clean.Inconsistent("DisconnectBlock() : undo data overwriting existing output");
    // Grows the list just enough to hold the output: with out.n = 3 and one existing slot it
    // becomes 4 long, and slots 1 and 2 stay default-constructed unless other entries fill them.
    if (coins->vout.size() < out.n + 1)
        coins->vout.resize(out.n + 1);
    coins->vout[out.n] = undo.txout;
}

} // namespace

bool DisconnectBlock(const CBlock& block, CValidationState& state, const CBlockIndex* pindex, CCoinsViewCache& view,
                     bool* pfClean)
{
    AssertLockHeld(cs_main);
    // Logged before the assert, which would stop the program without showing the two hashes.
    if (pindex->GetBlockHash() != view.GetBestBlock())
        LogFormatted("%s : pindex=%s view=%s\n", "DisconnectBlock", pindex->GetBlockHash().ToString(),
                     view.GetBestBlock().ToString());
    assert(pindex->GetBlockHash() == view.GetBestBlock());

    // Set early so that each error return below leaves the flag false.
    if (pfClean)
        *pfClean = false;
    CUndoCleanliness clean;

    const CDiskBlockPos pos = pindex->GetUndoPos();
    if (pos.IsNull())
        return LogError("DisconnectBlock() : no undo data available");
    // Used both to read the undo record and as the view's new best block; zero when there is no
    // predecessor.
    const uint256 hashPrev = pindex->pprev != nullptr ? pindex->pprev->GetBlockHash() : uint256();
    CBlockUndo blockUndo;
    if (!blockUndo.ReadFromDisk(pos, hashPrev))
        return LogError("DisconnectBlock() : failure reading undo data");
    // The first transaction has no undo entry, so a block of 5 transactions needs 4 entries, and
    // transaction i uses entry i - 1.
    if (blockUndo.vtxundo.size() + 1 != block.vtx.size())
        return LogError("DisconnectBlock() : block and undo data inconsistent");

    CBlockZerocoinRecords records;
    // Backwards, because a transaction may spend an output of an earlier one in the same block. If
    // transaction 2 spent from transaction 1, undoing 2 first puts that output back, and the
    // comparison for 1 then finds it complete.
    for (size_t i = block.vtx.size(); i-- > 0;) {
        const CTransaction& tx = block.vtx[i];
        const uint256& hash = tx.GetHash();

        if ((tx.HasZerocoinSpendInputs() || tx.HasZerocoinMintOutputs()) && !CollectZerocoinRecords(tx, state, records))
            return false;

        // The outputs the block created go, zerocoin ones included.
        {
            CCoinsModifier outs = view.ModifyCoins(hash);
            outs->ClearUnspendable();
            CCoins outsBlock;
            outsBlock.FromTx(tx, pindex->nHeight);
            // A negative version is copied over so that it cannot by itself make the comparison
            // below fail.
            if (outsBlock.nVersion < 0)
                outs->nVersion = outsBlock.nVersion;
            if (*outs != outsBlock)
                clean.Inconsistent("DisconnectBlock() : added transaction mismatch? database corrupted");
            outs->Clear();
        }

        // Transactions with zerocoin spends restore no inputs, yet they still occupy an undo
        // entry, as the count check above requires.
        if (i == 0 || tx.HasZerocoinSpendInputs())
            continue;
        const CTxUndo& txundo = blockUndo.vtxundo[i - 1];
        if (txundo.vprevout.size() != tx.vin.size())
            return LogError("DisconnectBlock() : transaction and undo data inconsistent - txundo.vprevout.siz=%d "
                            "tx.vin.siz=%d",
                            txundo.vprevout.size(), tx.vin.size());
        for (size_t j = tx.vin.size(); j-- > 0;)
            RestoreInput(tx.vin[j].prevout, txundo.vprevout[j], view, clean);
    }

    view.SetBestBlock(hashPrev);

    // Without the clean flag an unclean undo fails the disconnection: the caller keeps the
    // block connected, so its zerocoin records and checksums must stay.
    if (pfClean == nullptr && !clean.IsClean())
        return false;

    // Every coin is back: only now do the block's zerocoin records go.
    if (!fVerifyingBlocks && !EraseZerocoinRecords(records))
        return false;

    // An equal checkpoint means the block changed no accumulator values, so there is nothing to
    // forget; a block without a predecessor has none to compare with.
    if (!fVerifyingBlocks && pindex->pprev != nullptr &&
        pindex->nAccumulatorCheckpoint != pindex->pprev->nAccumulatorCheckpoint &&
        !ForgetChangedAccumulatorValues(pindex->nAccumulatorCheckpoint, pindex->pprev->nAccumulatorCheckpoint))
        return LogError("DisconnectBlock(): failed to erase checkpoint");

    // With the flag, an unclean undo still returns true and is reported only through the flag,
    // after the zerocoin records have been erased.
    if (pfClean) {
        *pfClean = clean.IsClean();
        return true;
    }
    return clean.IsClean();
}
