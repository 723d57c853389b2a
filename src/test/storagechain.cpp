/*
 * Builds small deterministic blocks and takes them through storage and connection without full
 * validation. MakeTestBlock gives the block, StoreTestBlock writes it to a block file and returns
 * its index entry, and ConnectTestBlock then needs that entry to update the coins, undo data and
 * chain tip. Blocks must be connected in chain order, because each may spend an output of the
 * coinbase before it.
 */
#include "test/storagechain.h"

#include "blockfiles.h"
#include "blockrecords.h"
#include "blocktree.h"
#include "chainstate.h"
#include "clientversion.h"
#include "coins.h"
#include "validationstate.h"

namespace {

// The length includes the leading opcode, and a request for 0 bytes still gives one, so v[0]
// exists.
CScript FilledScript(size_t nBytes, unsigned char chFill)
{
    // OP_TRUE first, so the script is spendable and stored as it is.
    std::vector<unsigned char> v(nBytes == 0 ? 1 : nBytes, chFill);
    v[0] = 0x51;
    return CScript(v.begin(), v.end());
}

} // namespace

CBlock MakeTestBlock(const uint256& hashPrev, int nHeight, const CTransaction* prevCoinbase,
                     size_t nSpendScriptBytes, size_t nPaddingBytes)
{
    CBlock block;
    block.nVersion = 5;
    block.hashPrevBlock = hashPrev;
    block.nTime = 1600000000 + static_cast<uint32_t>(nHeight) * 60;
    block.nBits = 0x207fffff;
    block.nNonce = static_cast<uint32_t>(nHeight);

    CMutableTransaction coinbase;
    coinbase.vin.resize(1);
    // The height enters here and in the second output's value, so coinbases of different heights
    // have different hashes.
    coinbase.vin[0].scriptSig = CScript() << CScriptNum(nHeight) << OP_0;
    coinbase.vout.push_back(CTxOut(50 * 100000000LL, FilledScript(25, 0x01)));
    coinbase.vout.push_back(CTxOut(10 * 100000000LL + nHeight, FilledScript(nSpendScriptBytes, 0x02)));
    block.vtx.push_back(CTransaction(coinbase));

    if (prevCoinbase != nullptr) {
        CMutableTransaction spend;
        spend.vin.push_back(CTxIn(prevCoinbase->GetHash(), 1));
        spend.vout.push_back(CTxOut(prevCoinbase->vout[1].nValue - 1000, FilledScript(nPaddingBytes + 1, 0x03)));
        block.vtx.push_back(CTransaction(spend));
    }
    // Computed after the last transaction is added, since the root covers them all and the block
    // hash covers the root.
    block.hashMerkleRoot = block.BuildMerkleTree();
    return block;
}

CBlockIndex* StoreTestBlock(const CBlock& block, CBlockIndex* pprev)
{
    CValidationState state;
    const unsigned int nSize = static_cast<unsigned int>(block.GetSerializeSize(SER_TYPE_DISK, nClientVersionNumber));
    const int nHeight = pprev != nullptr ? pprev->nHeight + 1 : 0;
    CDiskBlockPos pos;
    if (!FindBlockPos(state, pos, nSize + 8, nHeight, block.nTime))
        return nullptr;
    if (!WriteBlockToDisk(block, pos))
        return nullptr;

    CBlockIndex* pindex = InsertBlockIndex(block.GetHash());
    // Assigning a whole new CBlockIndex below overwrites the hash pointer set by InsertBlockIndex,
    // so it is kept and put back.
    const uint256* phash = pindex->phashBlock;
    *pindex = CBlockIndex(block);
    pindex->phashBlock = phash;
    pindex->pprev = pprev;
    pindex->nHeight = nHeight;
    // Needs pprev and nHeight, so it follows both assignments.
    pindex->BuildSkip();
    pindex->nTx = static_cast<uint32_t>(block.vtx.size());
    pindex->nFile = pos.nFile;
    pindex->nDataPos = pos.nPos;
    pindex->nStatus |= BLOCK_HAVE_DATA;
    pindex->RaiseValidity(BLOCK_VALID_TRANSACTIONS);
    setDirtyBlockIndex.insert(pindex);
    return pindex;
}

bool ConnectTestBlock(const CBlock& block, CBlockIndex* pindex)
{
    CBlockUndo blockundo;
    // Starts at 1 because a coinbase spends nothing: a block of two transactions leaves one undo
    // entry.
    for (size_t i = 1; i < block.vtx.size(); ++i) {
        const CTransaction& tx = block.vtx[i];
        blockundo.vtxundo.push_back(CTxUndo());
        for (const CTxIn& txin : tx.vin) {
            CTxInUndo undo;
            CCoinsModifier coins = pcoinsTip->ModifyCoins(txin.prevout.hash);
            if (!coins->Spend(txin.prevout, undo))
                return false;
            blockundo.vtxundo.back().vprevout.push_back(undo);
        }
    }
    for (const CTransaction& tx : block.vtx)
        pcoinsTip->ModifyCoins(tx.GetHash())->FromTx(tx, pindex->nHeight);

    // The first block has no parent whose hash could go with the undo data, so it gets none.
    if (pindex->pprev != nullptr) {
        CValidationState state;
        CDiskBlockPos pos;
        const unsigned int nSize =
            static_cast<unsigned int>(GetSerializeSize(blockundo, SER_TYPE_DISK, nClientVersionNumber));
        // The undo data goes under the file number of the block itself, which StoreTestBlock has
        // set.
        if (!FindUndoPos(state, pindex->nFile, pos, nSize + 40))
            return false;
        if (!blockundo.WriteToDisk(pos, pindex->pprev->GetBlockHash()))
            return false;
        pindex->nUndoPos = pos.nPos;
        pindex->nStatus |= BLOCK_HAVE_UNDO;
    }
    pindex->RaiseValidity(BLOCK_VALID_SCRIPTS);
    setDirtyBlockIndex.insert(pindex);
    // The chain tip and the coins' best block move together, after the undo data is written.
    chainActive.SetTip(pindex);
    pcoinsTip->SetBestBlock(pindex->GetBlockHash());
    return true;
}
