/*
 * Stores blocks as records in the block files and gets blocks, transactions and outputs back out
 * of them. WriteBlockToDisk reports the position that the block index later hands to the readers,
 * and the readers that take an index entry check the hash found there against it. GetTransaction
 * tries its sources from cheapest to slowest, and FindTransactionInChain and GetOutput are built
 * on it. The memory pool is reached through a replaceable slot, so this code needs no knowledge of
 * the pool itself.
 */
#include "blockrecords.h"

#include "blockfiles.h"
#include "blocktreedb.h"
#include "chain.h"
#include "chainparams.h"
#include "chainstate.h"
#include "clientversion.h"
#include "coins.h"
#include "logging.h"
#include "pow.h"
#include "seam.h"
#include "streams.h"
#include "validationstate.h"
#include "version.h"

#include <algorithm>

namespace {

// Stands in while no pool is installed, so callers of GetMempoolTxSource need no null check.
class CEmptyMempoolTxSource : public CMempoolTxSource
{
public:
    bool Lookup(const uint256&, CTransaction&) const override { return false; }
};

CEmptyMempoolTxSource emptyMempool;
// Must stay below emptyMempool, which it refers to: objects in one source file are constructed in
// the order of their definition.
CSeamSlot<CMempoolTxSource> mempoolSlot(emptyMempool);

} // namespace

CMempoolTxSource& GetMempoolTxSource()
{
    return mempoolSlot.Get();
}

void SetMempoolTxSource(CMempoolTxSource* source)
{
    mempoolSlot.Set(source);
}

bool WriteBlockToDisk(const CBlock& block, CDiskBlockPos& pos)
{
    // The stream object owns the file and closes it on every return path.
    CAutoFile fileout(OpenBlockFile(pos), SER_TYPE_DISK, nClientVersionNumber);
    if (fileout.IsNull())
        return LogError("WriteBlockToDisk : OpenBlockFile failed");

    // A failed write must reach the caller's fatal-error path as a false result: the
    // stream's buffer is handed to the system here, not by the close, whose failure
    // nobody would see.
    try {
        // The length counts the block alone, without the message start and the length field before
        // it.
        const unsigned int nSize = static_cast<unsigned int>(GetSerializeSize(fileout, block));
        fileout << FLATDATA(Params().MessageStart()) << nSize;

        const long fileOutPos = ftell(fileout.Get());
        // ftell reports failure as -1, which the cast below would turn into the offset 4294967295.
        if (fileOutPos < 0)
            return LogError("WriteBlockToDisk : ftell failed");
        // Taken after the 8 bytes of prefix: a record begun at offset 1000 gives nPos 1008. A
        // write that fails after this has already changed pos, so the caller must not use it when
        // the result is false.
        pos.nPos = static_cast<unsigned int>(fileOutPos);
        fileout << block;
    } catch (const std::exception& e) {
        return LogError("WriteBlockToDisk : write failed: %s", e.what());
    }
    if (fflush(fileout.Get()) != 0)
        return LogError("WriteBlockToDisk : write failed: %s", "fflush failed");
    return true;
}

bool ReadBlockFromDisk(CBlock& block, const CDiskBlockPos& pos)
{
    // A file that cannot be opened thus leaves a null block, not the caller's earlier contents.
    block.SetNull();

    CAutoFile filein(OpenBlockFile(pos, true), SER_TYPE_DISK, nClientVersionNumber);
    if (filein.IsNull())
        return LogError("ReadBlockFromDisk : OpenBlockFile failed");

    try {
        filein >> block;
    } catch (const std::exception& e) {
        return LogError("%s : Deserialize or I/O error - %s", "ReadBlockFromDisk", e.what());
    }

    // A proof-of-stake block's header carries no work to check here.
    if (block.IsProofOfWork() && !CheckProofOfWork(block.GetHash(), block.nBits))
        return LogError("ReadBlockFromDisk : Errors in block header");
    return true;
}

bool ReadBlockFromDisk(CBlock& block, const CBlockIndex* pindex)
{
    if (!ReadBlockFromDisk(block, pindex->GetBlockPos()))
        return false;
    // An intact block at the wrong position passes the checks of the other overload; only this
    // comparison with the entry notices it.
    if (block.GetHash() != pindex->GetBlockHash()) {
        LogFormatted("%s : block=%s index=%s\n", "ReadBlockFromDisk", block.GetHash().GetHex(),
                     pindex->GetBlockHash().GetHex());
        return LogError("ReadBlockFromDisk(CBlock&, CBlockIndex*) : GetHash() doesn't match index");
    }
    return true;
}

bool ReadRawBlockFromDisk(std::vector<unsigned char>& vchBlock, const CBlockIndex* pindex)
{
    const CDiskBlockPos pos = pindex->GetBlockPos();
    // The offsets are unsigned, so stepping back 4 bytes from offset 2 would wrap round to
    // 4294967294.
    if (pos.IsNull() || pos.nPos < 4)
        return LogError("%s : no block data for %s", "ReadRawBlockFromDisk", pindex->GetBlockHash().GetHex());
    // The record's length stands right before the block.
    CAutoFile filein(OpenBlockFile(CDiskBlockPos(pos.nFile, pos.nPos - 4), true), SER_TYPE_DISK, nClientVersionNumber);
    if (filein.IsNull())
        return LogError("ReadRawBlockFromDisk : OpenBlockFile failed");
    CBlockHeader header;
    try {
        uint32_t nSize;
        filein >> nSize;
        // Checked before the resize, so a damaged length field cannot demand up to 4 GB of memory.
        if (nSize > MAX_SIZE)
            return LogError("ReadRawBlockFromDisk : record of %u bytes", nSize);
        vchBlock.resize(nSize);
        filein.read(reinterpret_cast<char*>(vchBlock.data()), nSize);
        // The header alone: at most 112 bytes.
        const char* pchBlock = reinterpret_cast<const char*>(vchBlock.data());
        // The minimum keeps the end pointer inside a record shorter than 112 bytes; if that is too
        // short for a header, the read throws into the handler below.
        CDataStream ss(pchBlock, pchBlock + std::min<size_t>(vchBlock.size(), 112), SER_TYPE_NETWORK,
                       NETWORK_PROTOCOL_VERSION);
        ss >> header;
    } catch (const std::exception& e) {
        return LogError("%s : Deserialize or I/O error - %s", "ReadRawBlockFromDisk", e.what());
    }
    // Only the header is verified, and vchBlock is already filled: on false its bytes must not be
    // used.
    if (header.GetHash() != pindex->GetBlockHash())
        return LogError("ReadRawBlockFromDisk : the record at %d:%u is not block %s", pos.nFile, pos.nPos,
                        pindex->GetBlockHash().GetHex());
    return true;
}

bool GetTransaction(const uint256& hash, CTransaction& txOut, uint256& hashBlock, bool fAllowSlow,
                    const CBlockIndex* pindexSlow)
{
    LOCK(cs_main);

    if (pindexSlow == nullptr) {
        if (GetMempoolTxSource().Lookup(hash, txOut))
            return true;

        // The databases and the coins cache exist only once start-up has loaded the
        // chain state (and are replaced under cs_main while it loads).
        if (fTxIndex && pblocktree != nullptr) {
            CDiskTxPos postx;
            // While the index is in use a miss is final: the slower search through the coins is
            // not tried, even with fAllowSlow.
            if (!pblocktree->ReadTxIndex(hash, postx))
                return false;
            CAutoFile file(OpenBlockFile(postx, true), SER_TYPE_DISK, nClientVersionNumber);
            if (file.IsNull())
                return LogError("%s: OpenBlockFile failed", "GetTransaction");
            CBlockHeader header;
            try {
                file >> header;
                // nTxOffset counts from the end of the header, so the header has to be read first;
                // that read also supplies hashBlock.
                if (fseek(file.Get(), postx.nTxOffset, SEEK_CUR) != 0)
                    ThrowStreamFailure("fseek failed");
                file >> txOut;
            } catch (const std::exception& e) {
                return LogError("%s : Deserialize or I/O error - %s", "GetTransaction", e.what());
            }
            hashBlock = header.GetHash();
            if (txOut.GetHash() != hash)
                return LogError("%s : txid mismatch", "GetTransaction");
            return true;
        }

        if (fAllowSlow && pcoinsTip != nullptr) {
            const CCoins* coins = pcoinsTip->AccessCoins(hash);
            // The coins record gives only a height, which is looked up on the active chain. With
            // the tip at 100, heights 1 to 100 qualify.
            if (coins != nullptr && coins->nHeight > 0 && coins->nHeight < chainActive.Height() + 1)
                pindexSlow = chainActive[coins->nHeight];
        }
    }

    // Serves both the caller's entry and the one just found through the coins. A block that cannot
    // be read ends in the same false as a transaction that is not in it.
    if (pindexSlow != nullptr) {
        CBlock block;
        if (ReadBlockFromDisk(block, pindexSlow)) {
            for (const CTransaction& tx : block.vtx) {
                if (tx.GetHash() == hash) {
                    txOut = tx;
                    hashBlock = pindexSlow->GetBlockHash();
                    return true;
                }
            }
        }
    }
    return false;
}

bool FindTransactionInChain(const uint256& hash, int& nHeightTx)
{
    LOCK(cs_main);
    CTransaction tx;
    uint256 hashBlock;
    // A pool hit returns true but leaves hashBlock null, so the null hash tells an unconfirmed
    // transaction from a stored one.
    if (!GetTransaction(hash, tx, hashBlock, true) || hashBlock == uint256())
        return false;
    const CBlockIndex* pindex = LookupBlockIndex(hashBlock);
    if (pindex == nullptr)
        return false;
    nHeightTx = pindex->nHeight;
    return true;
}

bool GetOutput(const uint256& hash, unsigned int nIndex, CValidationState& state, CTxOut& out)
{
    CTransaction txPrev;
    uint256 hashBlock;
    // A transaction still in the memory pool counts as found here, since hashBlock is not
    // examined.
    if (!GetTransaction(hash, txPrev, hashBlock, true))
        return state.DoSUntold(100, LogError("Output not found"), "output not found");
    // With two outputs, indexes 0 and 1 pass and 2 is refused. The caller's out is written only
    // after this check.
    if (nIndex >= txPrev.vout.size())
        return state.DoSUntold(100, LogError("Output not found, invalid index %d for %s", nIndex, hash.GetHex()),
                               "output not found: invalid index");
    out = txPrev.vout[nIndex];
    return true;
}
