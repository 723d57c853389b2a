/*
 * Refills the spend and mint records of the zerocoin database from the blocks on disk, either
 * completely after a wipe or just for the newest blocks. Both walks climb the active chain from a
 * start height, let RecordBlock gather serials and coin values with their transaction ids into two
 * batches, and store these through FlushBatches. Errors travel as text, where an empty string
 * means success. The full rebuild sets a pending marker before the wipe and erases it after the
 * last flush, which lets IsZerocoinReindexPending recognize an interrupted run.
 */
#include "zzelq/zerocoinreindex.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "blockrecords.h"
#include "chain.h"
#include "chainparams.h"
#include "chainstate.h"
#include "databasefailure.h"
#include "logging.h"
#include "textformat.h"
#include "ui_interface.h"
#include "validationstate.h"
#include "zerocoindb.h"
#include "zzelq/publiccoinspend.h"
#include "zzelq/zerocoinlookups.h"
#include "zzelq/zerocoinsupply.h"

namespace zzelq
{

namespace
{

// Only the presence of this key counts; IsZerocoinReindexPending never reads the value stored
// under it.
const char DB_REINDEX_PENDING = 'R';

typedef std::vector<std::pair<CBigNum, uint256>> RecordBatch;

/** What a failed write of the database is reported as: the database named, with the
 *  step that mends it, when the database says why. */
std::string WriteFailureText(const leveldb_error& e)
{
    LogError("%s: %s", "ReindexZerocoinDB", e.what());
    return DatabaseFailureText(e);
}

/** Writes and empties the pending batches; the failure's text, empty when written. */
std::string FlushBatches(RecordBatch& vSpends, RecordBatch& vMints)
{
    // Spends and mints are two separate writes, so spends may already be stored when the mints
    // fail. A failure can arrive as false or as an exception, and both become text.
    try {
        if ((!vSpends.empty() && !zerocoinDB->WriteCoinSpendBatch(vSpends)) ||
            (!vMints.empty() && !zerocoinDB->WriteCoinMintBatch(vMints)))
            return TranslateText("Error writing zerocoinDB to disk");
    } catch (const leveldb_error& e) {
        return WriteFailureText(e);
    }
    // Reached only when both writes went through; after a failure the batches keep their entries.
    vSpends.clear();
    vMints.clear();
    return "";
}

/** The failure's text, empty when wiped. */
std::string WipeRecords()
{
    try {
        // Written before anything is wiped: a rebuild cut short runs again at the next start.
        CLevelDBBatch batch;
        batch.Write(DB_REINDEX_PENDING, true);
        // The flag asks for a synced write, so the marker is on disk before the first record
        // disappears.
        zerocoinDB->WriteBatch(batch, true);
        if (zerocoinDB->WipeCoins("spends") && zerocoinDB->WipeCoins("mints"))
            return "";
    } catch (const leveldb_error& e) {
        return WriteFailureText(e);
    }
    return TranslateText("Failed to wipe zerocoinDB");
}

// Adds to the batches without writing them. A transaction with two spends and one mint gives two
// entries in vSpends and one in vMints, all under the same txid. Entries added before a parse
// failure stay in the batches, but both callers then return without flushing.
std::string RecordBlock(const CBlock& block, int nHeight, RecordBatch& vSpends, RecordBatch& vMints)
    EXCLUSIVE_LOCKS_REQUIRED(cs_main)
{
    const CChainParams& params = Params();
    for (const CTransaction& tx : block.vtx) {
        if (tx.IsCoinBase())
            continue;
        const bool fSpends = tx.HasZerocoinSpendInputs() || tx.HasZerocoinPublicSpendInputs();
        if (!fSpends && !tx.HasZerocoinMintOutputs())
            continue;
        const uint256 txid = tx.GetHash();
        if (fSpends) {
            for (const CTxIn& txin : tx.vin) {
                if (txin.IsZerocoinPublicSpend()) {
                    PublicCoinSpend publicSpend(params.GetZerocoinParams(false));
                    CValidationState state;
                    if (!ParseZerocoinPublicSpend(txin, tx, state, publicSpend))
                        return TranslateText("Failed to parse public spend");
                    vSpends.emplace_back(publicSpend.GetSerial(), txid);
                } else if (txin.IsZerocoinSpend()) {
                    vSpends.emplace_back(TxInToZerocoinSpend(txin).GetSerial(), txid);
                }
            }
        }
        if (tx.HasZerocoinMintOutputs()) {
            for (const CTxOut& txout : tx.vout) {
                if (!txout.IsZerocoinMint())
                    continue;
                zerocoin::PublicCoin pubCoin(params.GetZerocoinParams(nHeight < params.ZerocoinV2Height()));
                CValidationState state;
                // The record depends on the value alone; a block on the chain converts.
                TxOutToPublicCoin(txout, pubCoin, state);
                vMints.emplace_back(pubCoin.GetValue(), txid);
            }
        }
    }
    return "";
}

/** What a block that cannot be read means to the user: the block files are damaged, and a
 *  reindex rebuilds the index from what they hold. */
std::string UnreadableBlockText(int nHeight)
{
    return FormatToString(TranslateText("The block at height %d cannot be read from the block files; start with "
                                        "-reindex to rebuild the block index from the block files"),
                          nHeight);
}

} // namespace

bool IsZerocoinReindexPending()
{
    // With no database open the answer is false, so this may be asked before zerocoinDB exists.
    return zerocoinDB != nullptr && zerocoinDB->Exists(DB_REINDEX_PENDING);
}

std::string ReindexZerocoinDB()
{
    const std::string strWipeError = WipeRecords();
    if (!strWipeError.empty())
        return strWipeError;

    const std::string strTitle = TranslateText("Reindexing zerocoin database...");
    uiSignals.ProgressUpdate(strTitle, 0);
    const int nStart = Params().ZerocoinStartHeight();
    RecordBatch vSpends;
    RecordBatch vMints;
    // On a chain shorter than the start height the first lookup gives null, the loop does not run,
    // and the rebuild ends as a success with empty records.
    for (const CBlockIndex* pindex = chainActive[nStart]; pindex != nullptr; pindex = chainActive.Next(pindex)) {
        const int nHeight = pindex->nHeight;
        uiSignals.ProgressUpdate(strTitle, PassProgress(nHeight, nStart, chainActive.Height()));
        if (nHeight % 1000 == 0)
            LogFormatted("Reindexing zerocoin : block %d...\n", nHeight);
        CBlock block;
        if (!ReadBlockFromDisk(block, pindex)) {
            LogError("%s: cannot read the block at height %d", "ReindexZerocoinDB", nHeight);
            // This return, like the other failing ones in the loop, leaves the marker set and the
            // records incomplete.
            return UnreadableBlockText(nHeight);
        }
        const std::string strError = RecordBlock(block, nHeight, vSpends, vMints);
        if (!strError.empty())
            return strError;
        // Flushing at multiples of 100 bounds the batches to 100 blocks. A walk that starts at 250
        // first flushes at 300, after 51 blocks; what follows the last multiple is written after
        // the loop.
        if (nHeight % 100 == 0) {
            const std::string strFlushError = FlushBatches(vSpends, vMints);
            if (!strFlushError.empty())
                return strFlushError;
        }
    }
    uiSignals.ProgressUpdate("", 100);
    const std::string strFlushError = FlushBatches(vSpends, vMints);
    if (!strFlushError.empty())
        return strFlushError;
    // The marker may go only once the last batch is stored; erased earlier, a crash in between
    // would pass for a finished rebuild.
    try {
        CLevelDBBatch batch;
        batch.Erase(DB_REINDEX_PENDING);
        zerocoinDB->WriteBatch(batch, true);
    } catch (const leveldb_error& e) {
        return WriteFailureText(e);
    }
    uiSignals.ProgressUpdate("", 100);
    return "";
}

std::string RewriteRecentZerocoinRecords(int nDepth)
{
    // The + 1 makes nDepth count the tip itself: with the tip at 1000 and a depth of 10 the walk
    // covers 991 to 1000. A depth of 0 starts above the tip and records nothing.
    const int nStart = std::max(Params().ZerocoinStartHeight(), chainActive.Height() - nDepth + 1);
    RecordBatch vSpends;
    RecordBatch vMints;
    for (const CBlockIndex* pindex = chainActive[nStart]; pindex != nullptr; pindex = chainActive.Next(pindex)) {
        CBlock block;
        if (!ReadBlockFromDisk(block, pindex)) {
            LogError("%s: cannot read the block at height %d", "RewriteRecentZerocoinRecords", pindex->nHeight);
            return UnreadableBlockText(pindex->nHeight);
        }
        const std::string strError = RecordBlock(block, pindex->nHeight, vSpends, vMints);
        if (!strError.empty()) {
            LogError("%s: %s at height %d", "RewriteRecentZerocoinRecords", strError, pindex->nHeight);
            return strError;
        }
    }
    // The single flush comes after every block has been read, so a block that fails leaves the
    // database as it was. Nothing is wiped and no marker is set here; the batches grow with
    // nDepth.
    return FlushBatches(vSpends, vMints);
}

} // namespace zzelq
