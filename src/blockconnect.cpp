#include "blockconnect.h"

#include <cassert>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "abortnode.h"
#include "blockchecks.h"
#include "blockfiles.h"
#include "blockreward.h"
#include "blocktreedb.h"
#include "blockundo.h"
#include "chain.h"
#include "chainparams.h"
#include "chainrules.h"
#include "chainstate.h"
#include "checkpoints.h"
#include "clientversion.h"
#include "coins.h"
#include "disktxpos.h"
#include "initialblockdownload.h"
#include "inputchecks.h"
#include "logging.h"
#include "masternode/masternodepayments.h"
#include "masternode/spork.h"
#include "payeerefusals.h"
#include "primitives/block.h"
#include "primitives/transaction.h"
#include "scriptcheck.h"
#include "shutdown.h"
#include "textformat.h"
#include "txchecks.h"
#include "ui_interface.h"
#include "utilmoneystr.h"
#include "utiltime.h"
#include "validationinterface.h"
#include "validationstate.h"
#include "wallet/walletinterface.h"
#include "zerocoin/bignum.h"
#include "zerocoindb.h"
#include "zzelq/accumulators.h"
#include "zzelq/zerocoinblockstate.h"
#include "zzelq/zerocoinchecks.h"

std::map<CBigNum, CAmount> mapInvalidSerials;
std::map<COutPoint, COutPoint> mapInvalidOutPoints;

namespace {

/** Cumulative phase times in microseconds, for the "bench" lines only. Owner: block
 *  connection; they only grow while the process runs. */
int64_t nTimeConnect GUARDED_BY(cs_main) = 0;
int64_t nTimeVerify GUARDED_BY(cs_main) = 0;
int64_t nTimeIndex GUARDED_BY(cs_main) = 0;
int64_t nTimeCallbacks GUARDED_BY(cs_main) = 0;

/** The first transaction of the block stored last; zero until then. Owner: block
 *  connection, which replaces it with every stored block. */
uint256 hashPrevBestCoinBase GUARDED_BY(cs_main);

typedef std::vector<std::pair<CBigNum, uint256>> ZerocoinRecordList;

/** A rejection of the block: score 100, the code and reason, one log line; without a
 *  reason for the sender, that line's text is the log reason. */
bool Reject(CValidationState& state, unsigned char chCode, const std::string& strReason, const std::string& strLog)
{
    state.DoS(100, LogError(strLog), chCode, strReason);
    if (strReason.empty())
        state.SetLogReason(strLog);
    return false;
}

/**
 * The duplicate-transaction rule exempts two (height, block hash) pairs. The hashes are
 * two fixed values that no block of this chain has (a header hashing to either would
 * take a SHA-256 preimage), so the exemptions never apply; they keep the rule's shape.
 */
bool IsDuplicateTransactionExempt(const CBlockIndex* pindex)
{
    if (pindex->phashBlock == nullptr)
        return false;
    if (pindex->nHeight == 91842)
        return pindex->GetBlockHash() == uint256("ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff1842");
    if (pindex->nHeight == 91880)
        return pindex->GetBlockHash() == uint256("ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff1880");
    return false;
}

/** The zerocoin spends of tx: each checked against the chain, its serial listed and its
 *  denomination counted as value in. */
bool ConnectZerocoinSpends(const CTransaction& tx, CValidationState& state, const CBlockIndex* pindex,
                           ZerocoinRecordList& vSpends, CAmount& nValueIn)
{
    const uint256& txid = tx.GetHash();
    int nHeightTx = 0;
    // While verifying, the transaction is found where it already lies in the chain.
    if (IsTransactionInChain(txid, nHeightTx) && (!fVerifyingBlocks || nHeightTx < pindex->nHeight))
        return Reject(state, REJECT_INVALID, "bad-txns-inputs-missingorspent",
                      FormatToString("%s : txid %s already exists in block %d , trying to include it again in block %d",
                                     "ConnectBlock", txid.ToString(), nHeightTx, pindex->nHeight));
    for (const CTxIn& txin : tx.vin) {
        const bool fPublic = txin.IsZerocoinPublicSpend();
        if (!fPublic && !txin.IsZerocoinSpend())
            continue;
        // The enforcement check only logs: a refusal is still an invalid block, not one
        // that every later activation tries again.
        if (!CheckPublicCoinSpendEnforced(pindex->nHeight, fPublic))
            return state.DoS(100, false, REJECT_INVALID, "bad-txns-invalid-zzelq");
        switch (GetZerocoinChecks().CheckZerocoinSpendInput(tx, txin, state, pindex)) {
        case ZerocoinSpendInputCheck::VALID:
            break;
        case ZerocoinSpendInputCheck::UNPARSABLE:
            return false;
        case ZerocoinSpendInputCheck::REFUSED:
            return Reject(state, REJECT_INVALID, "",
                          FormatToString(fPublic ? "%s: failed to add block %s with invalid public zc spend"
                                                 : "%s: failed to add block %s with invalid zerocoinspend",
                                         "ConnectBlock", txid.ToString()));
        }
        CBigNum bnSerial;
        if (!GetZerocoinSpendSerial(tx, txin, state, bnSerial))
            return false;
        // The context-free spend check has tied the sequence to the spend's denomination.
        nValueIn += static_cast<CAmount>(txin.nSequence) * COIN;
        vSpends.emplace_back(bnSerial, txid);
    }
    return true;
}

/**
 * The zerocoin mints of tx: each checked and its coin value listed. A coin value the
 * block mints already (setMinted) is refused too: the chain's rule only finds mints of
 * earlier blocks, and the supply and the checkpoint would count the coin twice.
 */
bool ConnectZerocoinMints(const CTransaction& tx, CValidationState& state, const CBlockIndex* pindex,
                          ZerocoinRecordList& vMints, std::set<CBigNum>& setMinted)
{
    if (!tx.HasZerocoinMintOutputs())
        return true;
    const std::string strFinal =
        FormatToString("%s: failed final check of zerocoinmint for tx %s", "ConnectBlock", tx.GetHash().ToString());
    for (const CTxOut& txout : tx.vout) {
        if (!txout.IsZerocoinMint())
            continue;
        switch (GetZerocoinChecks().CheckZerocoinMintOutput(tx, txout, state, pindex)) {
        case ZerocoinMintOutputCheck::VALID:
            break;
        case ZerocoinMintOutputCheck::NOT_A_COIN:
            return Reject(state, 0, "", strFinal);
        case ZerocoinMintOutputCheck::REFUSED:
            return Reject(state, 0, "", FormatToString("%s: zerocoin mint failed contextual check", "ConnectBlock"));
        }
        CBigNum bnValue;
        if (!GetZerocoinMintValue(txout, state, bnValue))
            return Reject(state, 0, "", strFinal);
        if (!setMinted.insert(bnValue).second)
            return Reject(state, 0, "",
                          FormatToString("%s: pubcoin %s is minted twice in the block, again in tx %s", "ConnectBlock",
                                         bnValue.GetHex().substr(0, 10), tx.GetHash().ToString()));
        vMints.emplace_back(bnValue, tx.GetHash());
    }
    return true;
}

/** Tells the wallet about its own serials spent in the block. */
void NotifyWalletOfZerocoinSpends(const CBlock& block, const CBlockIndex* pindex, const ZerocoinRecordList& vSpends)
{
    CWalletInterface& wallet = GetWalletInterface();
    std::set<uint256> setAdded;
    for (const auto& spend : vSpends) {
        if (!wallet.IsMyZerocoinSpend(spend.first))
            continue;
        const std::string strSerial = spend.first.GetHex();
        LogFormatted("%s: %s detected zerocoinspend in transaction %s \n", "ConnectBlock", strSerial,
                     spend.second.ToString());
        wallet.NotifyZerocoinChanged(strSerial, "Used", CHANGE_UPDATED);
        if (!setAdded.insert(spend.second).second)
            continue;
        for (const CTransaction& tx : block.vtx)
            if (tx.GetHash() == spend.second)
                wallet.AddBlockTransaction(tx, block, pindex->nTime);
    }
}

/** Writes the block's undo data where its block file's undo file has room. */
bool WriteUndoData(const CBlockUndo& blockundo, CValidationState& state, CBlockIndex* pindex, const uint256& hashPrev)
    EXCLUSIVE_LOCKS_REQUIRED(cs_main)
{
    CDiskBlockPos pos;
    const unsigned int nSize = static_cast<unsigned int>(BlockUndoSerializedSize(blockundo)) + 40;
    if (!FindUndoPos(state, pindex->nFile, pos, nSize))
        return LogError("ConnectBlock() : FindUndoPos failed");
    if (!blockundo.WriteToDisk(pos, hashPrev))
        return AbortNode(state, "Failed to write undo data");
    pindex->nUndoPos = pos.nPos;
    pindex->nStatus |= BLOCK_HAVE_UNDO;
    return true;
}

/** One database write of the block's records; a thrown database error counts as failed. */
template <typename Write>
bool StoreRecords(CValidationState& state, const char* pszFailure, Write write)
{
    try {
        if (write())
            return true;
    } catch (const std::runtime_error& e) {
        LogError("%s: %s", pszFailure, e.what());
    }
    return AbortNode(state, pszFailure);
}

/** The maker of a stored block of nHeight that a peer sent (mapBlockSource), for its refusal. */
std::optional<CBlockVariantKey> SourceMakerOf(const CBlock& block, int nHeight) EXCLUSIVE_LOCKS_REQUIRED(cs_main)
{
    const auto it = mapBlockSource.find(block.GetHash());
    return it != mapBlockSource.end() ? MakerOf(block, nHeight, it->second) : std::nullopt;
}

} // namespace

uint64_t BlockUndoSerializedSize(const CBlockUndo& blockundo)
{
    return ::GetSerializeSize(blockundo, SER_TYPE_DISK, nClientVersionNumber);
}

bool ConnectBlock(const CBlock& block, CValidationState& state, CBlockIndex* pindex, CCoinsViewCache& view,
                  bool fJustCheck, bool fAlreadyChecked)
{
    AssertLockHeld(cs_main);
    const CChainParams& params = Params();

    // Only a block being connected for real has its payee refusal remembered.
    if (!fAlreadyChecked &&
        !CheckBlock(block, state, !fJustCheck, !fJustCheck, fJustCheck ? PayeeStep::JUDGE : PayeeStep::REMEMBER))
        return false;

    const uint256 hashPrev = pindex->pprev != nullptr ? pindex->pprev->GetBlockHash() : uint256();
    if (hashPrev != view.GetBestBlock())
        LogFormatted("%s: hashPrev=%s view=%s\n", "ConnectBlock", hashPrev.ToString(), view.GetBestBlock().ToString());
    assert(hashPrev == view.GetBestBlock());

    const uint256 hashBlock = block.GetHash();
    // The genesis transactions are never connected: its coinbase cannot be spent.
    if (hashBlock == params.HashGenesisBlock()) {
        if (!fJustCheck)
            view.SetBestBlock(hashBlock);
        return true;
    }

    const int nHeight = pindex->nHeight;
    if (!CheckProofKind(block, nHeight, state, "ConnectBlock()"))
        return false;

    const bool fScriptChecks = nHeight >= GetLastCheckpointHeight();
    unsigned int flags = SCRIPT_FLAG_P2SH | SCRIPT_FLAG_STRICT_DER;
    if (fScriptChecks && pindex->pprev != nullptr &&
        CBlockIndex::IsSuperMajority(5, pindex->pprev, params.EnforceBlockUpgradeMajority()))
        flags |= SCRIPT_FLAG_CHECK_LOCK_TIME;

    if (!IsDuplicateTransactionExempt(pindex)) {
        for (const CTransaction& tx : block.vtx) {
            const CCoins* coins = view.AccessCoins(tx.GetHash());
            if (coins != nullptr && !coins->IsPruned())
                return Reject(state, REJECT_INVALID, "bad-txns-BIP30",
                              "ConnectBlock() : tried to overwrite transaction");
        }
    }

    // The queued checks read the block's transactions; on every way out the control
    // waits until the queue has finished with them.
    const bool fParallel = fScriptChecks && nScriptCheckThreads != 0;
    CCheckQueueControl<CScriptCheck> control(fParallel ? &scriptcheckqueue : nullptr);

    const int64_t nTimeStart = GetTimeMicroseconds();
    CAmount nFees = 0;
    CAmount nValueIn = 0;
    CAmount nValueOut = 0;
    unsigned int nInputs = 0;
    unsigned int nSigOps = 0;
    CDiskTxPos pos(pindex->GetBlockPos(), static_cast<unsigned int>(GetSizeOfCompactSize(block.vtx.size())));
    std::vector<std::pair<uint256, CDiskTxPos>> vPos;
    vPos.reserve(block.vtx.size());
    CBlockUndo blockundo;
    blockundo.vtxundo.reserve(block.vtx.size() - 1);
    ZerocoinRecordList vSpends;
    ZerocoinRecordList vMints;
    std::set<CBigNum> setMinted;
    std::vector<uint256> vZerocoinSpendTxids;

    // A block that passed CheckBlock (here or before) carries its legacy counts.
    const bool fLegacySigOpsCounted = block.vLegacySigOps.size() == block.vtx.size();
    for (size_t i = 0; i < block.vtx.size(); i++) {
        const CTransaction& tx = block.vtx[i];

        nSigOps += fLegacySigOpsCounted ? block.vLegacySigOps[i] : GetLegacySigOpCount(tx);
        if (nSigOps > MAX_BLOCK_SIGOPS)
            return Reject(state, REJECT_INVALID, "bad-blk-sigops", "ConnectBlock() : too many sigops");

        const bool fZerocoin = tx.HasZerocoinSpendInputs() || tx.HasZerocoinMintOutputs();
        if (fZerocoin && block.nTime > GetSporkValue(SPORK_16_ZEROCOIN_MAINTENANCE_MODE) && !IsInitialBlockDownload())
            return Reject(state, 0, "", "ConnectBlock() : zerocoin transactions are currently in maintenance mode");

        if (tx.HasZerocoinSpendInputs()) {
            vZerocoinSpendTxids.push_back(tx.GetHash());
            if (!ConnectZerocoinSpends(tx, state, pindex, vSpends, nValueIn))
                return false;
            if (!ConnectZerocoinMints(tx, state, pindex, vMints, setMinted))
                return false;
        } else if (!tx.IsCoinBase()) {
            if (!view.HaveInputs(tx))
                return Reject(state, REJECT_INVALID, "bad-txns-inputs-missingorspent",
                              "ConnectBlock() : inputs missing/spent");
            for (const CTxIn& txin : tx.vin) {
                if (!ValidOutPoint(txin.prevout, nHeight))
                    return Reject(state, REJECT_INVALID, "bad-txns-invalid-inputs",
                                  FormatToString("%s : tried to spend invalid input %s in tx %s", "ConnectBlock",
                                                 txin.prevout.ToString(), tx.GetHash().ToString()));
            }
            if (!ConnectZerocoinMints(tx, state, pindex, vMints, setMinted))
                return false;

            nSigOps += GetP2SHSigOpCount(tx, view);
            if (nSigOps > MAX_BLOCK_SIGOPS)
                return Reject(state, REJECT_INVALID, "bad-blk-sigops", "ConnectBlock() : too many sigops");

            const CAmount nTxValueIn = view.GetValueIn(tx);
            if (!tx.IsCoinStake())
                nFees += nTxValueIn - tx.GetValueOut();
            nValueIn += nTxValueIn;

            std::vector<CScriptCheck> vChecks;
            // Verified signatures are not stored: the pool's entries would be pushed out
            // by signatures no later block asks for again.
            if (!CheckInputs(tx, state, view, fScriptChecks, flags, false, fParallel ? &vChecks : nullptr))
                return false;
            control.Add(vChecks);
        }

        nValueOut += tx.GetValueOut();

        CTxUndo undoCoinbase;
        if (i > 0)
            blockundo.vtxundo.emplace_back();
        UpdateCoins(tx, view, i > 0 ? blockundo.vtxundo.back() : undoCoinbase, nHeight);

        vPos.emplace_back(tx.GetHash(), pos);
        pos.nTxOffset += static_cast<unsigned int>(::GetSerializeSize(tx, SER_TYPE_DISK, nClientVersionNumber));
        nInputs += static_cast<unsigned int>(tx.vin.size());
    }

    if (nHeight == params.ZerocoinRecalculationHeight() + 1) {
        RecalculateZZELQMinted();
        RecalculateZZELQSpent();
        RecalculateZELQSupply(params.ZerocoinStartHeight());
    }

    // While verifying, the wallet already knows its mints in this block.
    if (!UpdateZZELQSupply(block, pindex, fJustCheck || fVerifyingBlocks))
        return Reject(state, REJECT_INVALID, "",
                      FormatToString("%s: Failed to calculate new zZELQ supply for block=%s height=%d", "ConnectBlock",
                                     hashBlock.ToString(), nHeight));

    ApplyBlockMoneySupply(*pindex, nValueOut, nValueIn, nFees);

    const int64_t nTime1 = GetTimeMicroseconds();
    nTimeConnect += nTime1 - nTimeStart;
    LogIfCategory("bench", "      - Connect %u transactions: %.2fms (%.3fms/tx, %.3fms/txin) [%.2fs]\n",
                  static_cast<unsigned int>(block.vtx.size()), 0.001 * (nTime1 - nTimeStart),
                  0.001 * (nTime1 - nTimeStart) / block.vtx.size(),
                  nInputs <= 1 ? 0 : 0.001 * (nTime1 - nTimeStart) / (nInputs - 1), nTimeConnect * 0.000001);

    // A proof-of-stake block may not claim its fees.
    CAmount nExpectedMint = GetBlockValue(nHeight - 1);
    if (!block.IsProofOfStake())
        nExpectedMint += nFees;
    const uint64_t nView = nPayeeView.load();
    if (!fJustCheck && RefuseWhileUnsynchronised(hashBlock, state))
        return false;
    if (!IsBlockValueValid(block, nExpectedMint, pindex->nMint)) {
        const std::string strLog = FormatToString("ConnectBlock() : reward pays too much (actual=%s vs limit=%s)",
                                                  FormatAmount(pindex->nMint), FormatAmount(nExpectedMint));
        // A node that counts no budget allows what any budget could pay at the height.
        if (!IsUnsyncedBlockValueValid(nHeight, nExpectedMint, pindex->nMint))
            return Reject(state, REJECT_INVALID, "bad-cb-amount", strLog);
        // Scored, an excess only this node's budget view refuses would ban honest peers on a superblock's branch.
        if (!fJustCheck)
            RememberPayeeRefusal(hashBlock, nView, CRefusedValue{nExpectedMint, pindex->nMint},
                                 SourceMakerOf(block, nHeight));
        LogFormatted("ConnectBlock() : block %s at height %d creates more than its value by what a budget could pay, "
                     "refused without a score; it is not fetched again until this node's budget or masternode view "
                     "changes\n",
                     hashBlock.ToString(), nHeight);
        return state.Invalid(LogError(strLog), REJECT_INVALID, "bad-cb-amount");
    }
    if (!fJustCheck)
        ForgetPayeeRefusal(hashBlock);

    AccumulatorMap mapAccumulators;
    switch (ValidateAccumulatorCheckpoint(block, pindex, mapAccumulators)) {
    case AccumulatorCheckpointCheck::VALID:
        break;
    case AccumulatorCheckpointCheck::UNAVAILABLE:
        // A checkpoint this node cannot compute says nothing about the block: no score, and
        // the block is not marked failed, so it connects once the values are back.
        if (ShutdownRequested())
            LogError("%s: Failed to validate accumulator checkpoint for block=%s height=%d because wallet is "
                     "shutting down",
                     "ConnectBlock", hashBlock.ToString(), nHeight);
        else
            LogError("%s: accumulator checkpoint of block=%s height=%d cannot be computed", "ConnectBlock",
                     hashBlock.ToString(), nHeight);
        return state.Error("acc-checkpoint-unavailable");
    case AccumulatorCheckpointCheck::MISMATCH:
        return Reject(state, REJECT_INVALID, "bad-acc-checkpoint",
                      FormatToString("%s: Failed to validate accumulator checkpoint for block=%s height=%d",
                                     "ConnectBlock", hashBlock.ToString(), nHeight));
    }

    if (!control.Wait())
        return Reject(state, REJECT_INVALID, "block-validation-failed",
                      FormatToString("%s: CheckQueue failed", "ConnectBlock"));

    const int64_t nTime2 = GetTimeMicroseconds();
    nTimeVerify += nTime2 - nTimeStart;
    LogIfCategory("bench", "    - Verify %u txins: %.2fms (%.3fms/txin) [%.2fs]\n", nInputs - 1,
                  0.001 * (nTime2 - nTimeStart), nInputs <= 1 ? 0 : 0.001 * (nTime2 - nTimeStart) / (nInputs - 1),
                  nTimeVerify * 0.000001);

    if (fJustCheck)
        return true;

    bool fUndoWritten = false;
    if (pindex->GetUndoPos().IsNull()) {
        if (!WriteUndoData(blockundo, state, pindex, hashPrev))
            return false;
        fUndoWritten = true;
    }
    if (fUndoWritten || !pindex->IsValid(BLOCK_VALID_SCRIPTS)) {
        pindex->RaiseValidity(BLOCK_VALID_SCRIPTS);
        setDirtyBlockIndex.insert(pindex);
    }

    // Verification connects blocks whose zerocoin records and wallet entries are stored.
    if (!fVerifyingBlocks) {
        NotifyWalletOfZerocoinSpends(block, pindex, vSpends);
        assert(zerocoinDB != nullptr);
        if (!StoreRecords(state, "Failed to record coin serials to database",
                          [&] { return zerocoinDB->WriteCoinSpendBatch(vSpends); }))
            return false;
        if (!StoreRecords(state, "Failed to record new mints to database",
                          [&] { return zerocoinDB->WriteCoinMintBatch(vMints); }))
            return false;
        StoreAccumulatorChecksums(mapAccumulators);
    }
    if (fTxIndex &&
        !StoreRecords(state, "Failed to write transaction index", [&] { return pblocktree->WriteTxIndex(vPos); }))
        return false;

    view.SetBestBlock(hashBlock);

    const int64_t nTime3 = GetTimeMicroseconds();
    nTimeIndex += nTime3 - nTime2;
    LogIfCategory("bench", "    - Index writing: %.2fms [%.2fs]\n", 0.001 * (nTime3 - nTime2), nTimeIndex * 0.000001);

    GetMainSignals().UpdatedTransaction(hashPrevBestCoinBase);
    hashPrevBestCoinBase = block.vtx[0].GetHash();

    const int64_t nTime4 = GetTimeMicroseconds();
    nTimeCallbacks += nTime4 - nTime3;
    LogIfCategory("bench", "    - Callbacks: %.2fms [%.2fs]\n", 0.001 * (nTime4 - nTime3), nTimeCallbacks * 0.000001);

    if (nHeight >= params.ZerocoinFirstFraudulentHeight() && nHeight <= params.ZerocoinRecalculationHeight() + 1)
        RecordInvalidZerocoinSpends(block);

    for (const uint256& txid : vZerocoinSpendTxids)
        mapZerocoinspends.erase(txid);
    return true;
}

bool CheckProofKind(const CBlock& block, int nHeight, CValidationState& state, const char* pszCaller)
{
    const int nLastWork = Params().LastProofOfWorkHeight();
    if (nHeight <= nLastWork && block.IsProofOfStake())
        return Reject(state, REJECT_INVALID, "PoS-early", FormatToString("%s : PoS period not active", pszCaller));
    if (nHeight > nLastWork && !block.IsProofOfStake())
        return Reject(state, REJECT_INVALID, "PoW-ended", FormatToString("%s : PoW period ended", pszCaller));
    return true;
}

bool TestBlockValidity(CValidationState& state, const CBlock& block, CBlockIndex* pindexPrev, bool fCheckPOW,
                       bool fCheckMerkleRoot)
{
    AssertLockHeld(cs_main);
    assert(pindexPrev);
    if (pindexPrev != chainActive.Tip()) {
        LogFormatted("%s : No longer working on chain tip\n", "TestBlockValidity");
        return false;
    }

    CCoinsViewCache viewNew(pcoinsTip);
    CBlockIndex indexDummy(static_cast<const CBlockHeader&>(block));
    indexDummy.pprev = pindexPrev;
    indexDummy.nHeight = pindexPrev->nHeight + 1;

    if (!ContextualCheckBlockHeader(block, state, pindexPrev))
        return false;
    if (!CheckBlock(block, state, fCheckPOW, fCheckMerkleRoot, PayeeStep::JUDGE))
        return false;
    if (!ContextualCheckBlock(block, state, pindexPrev))
        return false;
    if (!ConnectBlock(block, state, &indexDummy, viewNew, true))
        return false;
    assert(state.IsValid());
    return true;
}
